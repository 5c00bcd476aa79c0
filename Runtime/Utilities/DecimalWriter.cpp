/*
 * Formats 32-bit integers in a stack buffer and hands the characters, without the terminator, to
 * the chunked writer, whose result is returned.
 */
#include "Runtime/Utilities/DecimalWriter.h"

#include <cstdio>

#include "Runtime/Utilities/ChunkedWriter.h"
#include "Runtime/Utilities/StringUtility.h"

bool AppendDecimal(ChunkedWriter& writer, int32_t value)
{
    char text[kMaxDecimalInt32Length + 1];
    const int length = std::snprintf(text, sizeof(text), "%i", static_cast<int>(value));
    return WriteToChunkedWriter(writer, text, static_cast<size_t>(length));
}

bool AppendUnsignedDecimal(ChunkedWriter& writer, uint32_t value)
{
    // The signed bound fits here too: 4294967295 takes 10 characters of the 11.
    char text[kMaxDecimalInt32Length + 1];
    const int length = std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
    return WriteToChunkedWriter(writer, text, static_cast<size_t>(length));
}
