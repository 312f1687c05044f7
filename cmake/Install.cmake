# What a clinic installs: the two programs and the data tool, the shipped database files and the
# user guide (copied into the data folder on first start, read-only here), a menu entry and icons
# for each program, and the AppStream description. `scripts/package` turns it into a .deb.

install(TARGETS Pelvarinostrum Start pelv-data pelv-export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(PELV_SHIPPED_FILES Start.sjk Adjust.mdb New.mdb baobiao.mdb)
list(TRANSFORM PELV_SHIPPED_FILES PREPEND ${PELV_SHARE_DIR}/)
# The build writes them owner-only; installed they are the same for every user of the machine.
install(FILES ${PELV_SHIPPED_FILES}
  ${PELV_SHARE_DIR}/help.html ${PELV_SHARE_DIR}/main-page.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/pelvarinostrum
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(PELV_INSTALL_RES ${CMAKE_SOURCE_DIR}/resources/install)
install(FILES ${PELV_INSTALL_RES}/io.github.pelvarinostrum.Pelvarinostrum.desktop
  ${PELV_INSTALL_RES}/io.github.pelvarinostrum.Start.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PELV_INSTALL_RES}/io.github.pelvarinostrum.Pelvarinostrum.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon pelvarinostrum pelvarinostrum-start)
  foreach(size 48 128 256)
    install(FILES ${PELV_INSTALL_RES}/icons/${icon}-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${icon}.png)
  endforeach()
  install(FILES ${PELV_INSTALL_RES}/icons/${icon}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelvarinostrum)
set(CPACK_PACKAGE_VENDOR "Pelvarinostrum")
set(CPACK_PACKAGE_CONTACT "Pelvarinostrum developers <pelvarinostrum@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Records of a children's immunization clinic")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The clinic registers each child on a card; the program works out the day each vaccine dose is
due, prints the schedule for the parents, records the doses given, prints appointment and missed
notices and the statistical reports, and exports lists and reports as CSV or XLSX. Each user's
data lives in ~/.local/share/Pelvarinostrum, copied daily into dated backups.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY pelvarinostrum)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries come from what the programs link; the SQLite driver of Qt SQL is a plugin, which
# dpkg-shlibdeps cannot see, so it is named here, and so are the CJK faces that the windows and
# every printed page ask for by name: without them each Chinese character prints as a box.
# The user guide opens through xdg-open; an fcitx5 input method needs its Qt 6 module.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-frontend-qt6")
include(CPack)

# A manual page for each program and tool.
install(FILES ${PELV_INSTALL_RES}/man/Pelvarinostrum.1 ${PELV_INSTALL_RES}/man/Start.1
              ${PELV_INSTALL_RES}/man/pelv-data.1 ${PELV_INSTALL_RES}/man/pelv-export.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
