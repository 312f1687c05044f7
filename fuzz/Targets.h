#pragma once
// The fuzz targets: each takes any bytes, feeds them to one piece of the programs that reads what
// a user typed, and checks what must hold whatever the input. A broken promise aborts, so that
// libFuzzer keeps the input; the same functions replay every kept input in the normal tests.

#include <cstddef>
#include <cstdint>

namespace fuzz {

/// The system date parser, and its round trip through the three date forms.
int dateParser(const uint8_t* data, size_t size);
/// The number test, the leading-number reading and the two number forms.
int numberTest(const uint8_t* data, size_t size);
/// The print surface's fitting of a text into a field of cells.
int fitting(const uint8_t* data, size_t size);
/// The condition builder over a fixed card table, the SQL it makes run by SQLite, and the check
/// that a write of each value into its column would meet.
int conditionBuilder(const uint8_t* data, size_t size);

/// The trace-code reader: any text is read or refused with a reason, and what reads is a code whose
/// stored form reads back to itself, with a right GTIN check digit and a real expiry.
int traceCode(const uint8_t* data, size_t size);

} // namespace fuzz
