#pragma once
// Small text helpers shared by the whole engine: printf-style formatting into
// engine strings and fixed buffers, number <-> text conversions, ASCII
// case-insensitive comparison, prefix/suffix tests, splitting, trimming and
// joining, a "{N}" placeholder formatter, hexadecimal conversion and
// human-readable byte sizes.
//
// Case folding is ASCII only: 'A'..'Z' fold to 'a'..'z', every other byte is
// compared unchanged. All functions are pure (or write only to what the caller
// passes in) and may be called from any thread.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArrayFwd.h"

class ChunkedWriter;

// Stack buffer of FormatToString; longer output is cut to one byte less.
inline constexpr size_t kFormatToStringBufferSize = 10240;
// FormatWithPlaceholders takes at most this many arguments ("{0}".."{9}").
inline constexpr size_t kMaxPlaceholderArguments = 10;
// Output below this many bytes is assembled on the stack, longer output in TempAlloc.
inline constexpr size_t kPlaceholderStackBufferSize = 2000;

// ---- Formatting -----------------------------------------------------------

void FormatToString(core::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void VFormatToString(core::string& out, const char* format, va_list args);
// Writes at most size - 1 characters and always terminates (when size > 0).
// Returns min(size, formatted length); 0 when size is 0 or formatting failed.
size_t FormatToBuffer(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
size_t VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args);

core::string IntToString(int32_t value);
core::string UIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string FloatToString(float value);

// "Unknown" for negative counts, then B / KB / MB / GB as the count grows.
core::string FormatBytes(int64_t bytes);

// Replaces "{N}" with argument N (the argument list ends at the first null).
// "{{" and "}}" write single braces; "{N}" with N past the arguments is copied
// unchanged; "{" followed by a non-digit drops everything through the next
// "}"; a "{" with no closing "}" ends the output. Only the first digit counts.
void FormatWithPlaceholders(core::string& out, const char* format, const char* arg0 = nullptr,
                            const char* arg1 = nullptr, const char* arg2 = nullptr,
                            const char* arg3 = nullptr, const char* arg4 = nullptr,
                            const char* arg5 = nullptr, const char* arg6 = nullptr,
                            const char* arg7 = nullptr, const char* arg8 = nullptr,
                            const char* arg9 = nullptr);

// ---- Parsing --------------------------------------------------------------

// Skip leading whitespace (bytes 9..13 and 32), an optional sign, then decimal
// digits up to the first non-digit. Empty or all-blank text gives 0. A value
// past the type's range saturates at its minimum or maximum and logs an error.
int32_t StringToInt(const core::string& text);
int64_t StringToInt64(const core::string& text);
// As above; a leading "-" gives 0.
uint64_t StringToUInt64(const core::string& text);
// No whitespace skipping and no exponent: sign, digits, optional "." and
// fraction digits. *charsRead (when not null) receives the bytes consumed.
float StringToFloat(const char* text, size_t* charsRead);

// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);
// Decodes textLength hex digits ("0"-"9", "A"-"F", "a"-"f") into
// textLength / 2 bytes. Fails with a logged error, leaving the output
// untouched, on odd length, a non-hex character or too little output capacity.
bool HexToBytes(const char* text, size_t textLength, void* output, size_t outputCapacity);
// Writes 2 * count lower-case hex digits, no terminator.
void BytesToHex(const void* bytes, size_t count, char* output);

// ---- Comparison and search -----------------------------------------------

// Difference of the first differing bytes (as unsigned), 0 when equal.
int CStringCompare(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
// Over at most n bytes, stopping at a NUL.
int StrNCmp(const char* a, const char* b, size_t n);
int StrNICmp(const char* a, const char* b, size_t n);
// 'A'..'Z' folded to 'a'..'z'; every other byte unchanged.
inline char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Whether the two hold the same bytes once folded (a NUL is a byte like the others here).
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

bool BeginsWith(const char* text, const char* prefix);
bool StrStartsWith(const char* text, const char* prefix);
bool StrEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
bool StringEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);

const char* StrStr(const char* text, const char* pattern);
// Looks at no more than the first n bytes of text (stopping at a NUL); an
// empty pattern matches at the start.
const char* StrNStr(const char* text, const char* pattern, size_t n);

// First position at or after from where pattern starts; from for an empty
// pattern (when from <= size); npos when absent.
size_t CoreStringFind(const core::string& text, const char* pattern, size_t from, size_t patternLength);
size_t FindFirstOf(const core::string& text, const char* set, size_t pos = 0);
size_t FindFirstNotOf(const core::string& text, const char* set, size_t pos = 0);
size_t FindLastOf(const core::string& text, const char* set, size_t pos = core::string::npos);
size_t FindLastNotOf(const core::string& text, const char* set, size_t pos = core::string::npos);

bool IsAsciiUtf16(const char16_t* units, size_t count);
// True when the text is one or more ASCII letters followed by "://".
bool HasUrlScheme(const core::string& text);

// ---- Building strings -----------------------------------------------------

core::string CoreStringConcat(const core::string& a, const char* b);
core::string CoreStringConcat(const char* a, const char* b);
// a, then separator only when both a and b are non-empty, then b.
core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b);
void AppendRange(core::string& target, const char* first, const char* last);
// The part between the first and last characters not in set.
core::string TrimCharacters(const core::string& text, const char* set);
// Appends the non-empty pieces of text between separators to out. limit 0:
// no limit; limit L >= 1: at most L - 1 pieces are split off and the rest (if
// not empty, separators included) is the last piece.
void SplitString(dynamic_array<core::string>& out, const core::string& text, char separator,
                 size_t limit = 0);
// Copies min(sourceLength, capacity - 1) bytes and terminates; nothing when
// capacity is 0. Returns the bytes copied.
size_t CopyBoundedCString(char* destination, const char* source, size_t capacity, size_t sourceLength);

// Copies count bytes into the writer's chunks; false (error logged) when a
// block could not be had, in which case the bytes before it are kept.
bool WriteToChunkedWriter(ChunkedWriter& writer, const void* bytes, size_t count);
