#pragma once
// Appending integers as decimal text to a ChunkedWriter (report and dump writers). The text has no
// padding, no terminator and a leading "-" only for negative values. Same thread rules as the writer:
// one thread at a time per writer.

#include <cstdint>

class ChunkedWriter;

// Longest text of a 32-bit value: "-2147483648".
inline constexpr int kMaxDecimalInt32Length = 11;

// False (error logged by the writer) when the writer could not take the bytes.
bool AppendDecimal(ChunkedWriter& writer, int32_t value);
bool AppendUnsignedDecimal(ChunkedWriter& writer, uint32_t value);
