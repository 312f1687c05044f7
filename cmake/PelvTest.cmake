# pelv_add_test(name [POSTGRESQL] SOURCES ... LIBS ...): one Qt Test executable registered with CTest.
# Widget tests run offscreen, so no display is needed. POSTGRESQL registers it a second time as
# name_postgresql, labelled postgresql, with the clinic on the throwaway server that
# scripts/with-postgres starts (ctest -L postgresql under it; ctest -LE postgresql without).
# POSTGRESQL_ONLY registers only that second one, for a test of several desks on one server.
function(pelv_add_test name)
  cmake_parse_arguments(T "POSTGRESQL;POSTGRESQL_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport Qt6::Test pelv_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_POSTGRESQL_ONLY)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;LC_ALL=C.UTF-8"
      TIMEOUT 600)
  endif()
  if(T_POSTGRESQL OR T_POSTGRESQL_ONLY)
    add_test(NAME ${name}_postgresql COMMAND ${name})
    set_tests_properties(${name}_postgresql PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;LC_ALL=C.UTF-8;PELV_TEST_ENGINE=postgresql"
      LABELS postgresql
      TIMEOUT 900)
  endif()
endfunction()
