#pragma once
// What a text component asks of the style sheet, as a table of functions. The table starts filled
// from the current style sheet (TMP_StyleSheet::Find); tests and the fuzzer put their own styles in
// its place and put the saved table back when they are done.
//
// Style codes are read in place from the style's own arrays for the length of one conversion.
//
// Threads: main thread only.

#include <cstdint>

namespace TextMesh
{
// One style's codes.
struct TMP_StyleCodes
{
    std::int32_t hashCode;
    const std::int32_t* opening;
    std::int32_t openingLength;
    const std::int32_t* closing;
    std::int32_t closingLength;
};

struct TMP_StyleQueries
{
    // The style of the name hash in the current style sheet; false when there is none.
    bool (*find)(std::int32_t hashCode, TMP_StyleCodes* out);
};

// The style query answering from the current style sheet.
TMP_StyleQueries SheetStyleQueries();
// The process's table (SheetStyleQueries until replaced).
TMP_StyleQueries& StyleQueries();
} // namespace TextMesh
