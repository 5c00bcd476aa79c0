#pragma once
// JSONParser: the reader of JSON text into a document tree for the JSON transfer kinds (JSONRead.h).
//
// Syntax: exactly one JSON value with space, tab, line feed and carriage return around it; the
// literals true, false and null; strings with the escapes \" \\ \/ \b \f \n \r \t and \uXXXX
// (surrogate pairs joined into one code point); numbers in JSON's grammar. The three number words
// NaN, Infinity and -Infinity are accepted as doubles, so that a document the JSON writer made from
// non-finite floats reads back; every other word, comments, single quotes and trailing commas are
// syntax errors. A NUL byte ends the text. Bytes of strings are not checked as UTF-8.
//
// Number kinds follow the tree's classification: a literal without fraction or exponent is stored as
// the smallest of 32-bit signed, 32-bit unsigned, 64-bit signed, 64-bit unsigned that holds it (the
// tree then answers for every kind that holds the value); any other literal, or an integer beyond the
// 64-bit ranges, is a double. A double literal past the double range is refused ("Number too big to
// be stored in double."); one below the smallest denormal reads as zero of its sign.
//
// Errors carry the tree library's parse-error codes (0 to 17) and the byte offset at which parsing
// stopped; JSONParseErrorMessage gives the English text of a code. On failure the document is null.
//
// Bounds: the parser never recurses. Nesting deeper than kMaxJSONNestingDepth or a text longer than
// kMaxJSONTextBytes is refused with a logged error and code 16 ("Terminate parsing due to Handler
// error."). Memory is linear in the text's length.
//
// In place: strings are decoded into the text buffer itself (a decoded string is never longer than
// its escaped form) and NUL-terminated there; the document's string values point into the buffer,
// which the caller keeps alive and unchanged while the document lives. Copying: every string is
// copied into the document's allocator.
//
// Threads: one parse per document; no shared state.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <rapidjson/document.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/JSONNodeTypes.h"

// Every value, member table, array and copied string of a document comes from the engine memory
// manager under the temporary label, 16-byte aligned, through the document's pool.
class JSONEngineAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size != 0 ? MALLOC_ALIGNED(kMemTempAlloc, size, 16) : nullptr; }
    void* Realloc(void* block, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(block);
            return nullptr;
        }
        return block == nullptr ? Malloc(newSize) : REALLOC_ALIGNED(kMemTempAlloc, block, newSize, 16);
    }
    static void Free(void* block)
    {
        if (block != nullptr)
            FREE_WITH_LABEL(kMemTempAlloc, block);
    }
    bool operator==(const JSONEngineAllocator&) const { return true; }
    bool operator!=(const JSONEngineAllocator&) const { return false; }
};

inline constexpr size_t kMaxJSONNestingDepth = 1u << 20;
inline constexpr size_t kMaxJSONTextBytes = 256u << 20;
// The highest parse-error code with an English message.
inline constexpr int kMaxJSONParseErrorCode = 17;

// The text is read up to `length` bytes or its first NUL, whichever comes first.
JSONParseResult ParseJSONTextCopying(const char* text, size_t length, JSONDocument& document);
JSONParseResult ParseJSONTextInPlace(char* text, size_t length, JSONDocument& document);

// The English message of a parse-error code, or "Unknown error." for a code outside 0 to 17.
const char* JSONParseErrorMessage(int code);
