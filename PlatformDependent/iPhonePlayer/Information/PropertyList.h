#pragma once
// PropertyList: a reader of XML property lists (the text form of the phone's plist files, such as
// the dictionary inside a provisioning profile). It reads dictionaries, arrays, strings, keys,
// integers, reals, dates, data and the two booleans into a small tree; the entities of text are
// decoded (&lt; &gt; &amp; &quot; &apos;), comments, the XML declaration and the document type are
// skipped.
//
// The input is outside data: at most kMaxPropertyListSize bytes and kMaxPropertyListDepth nested
// containers, every element checked to close where it opened; anything else is refused with the
// reason (the reader logs nothing, its callers decide).
//
// Threads: any; no shared state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kMaxPropertyListSize = 1024u * 1024u;
inline constexpr int kMaxPropertyListDepth = 32;

struct PropertyListValue
{
    enum class Kind
    {
        kString,
        kInteger,
        kReal,
        kBool,
        kDate,
        kData,
        kArray,
        kDictionary,
    };
    Kind kind = Kind::kString;
    std::string text; // strings, dates, data, and the digits of numbers
    bool boolean = false;
    std::vector<PropertyListValue> items; // array elements, or dictionary values
    std::vector<std::string> keys;        // dictionary keys, one per item

    // A dictionary's value for the key; null for a missing key or a value that is no dictionary.
    const PropertyListValue* Find(std::string_view key) const;
    // True for the boolean true only.
    bool IsTrue() const { return kind == Kind::kBool && boolean; }
};

// Reads "<plist ...> value </plist>" (with an optional declaration and document type before it).
// False, with the reason in error, for anything else.
bool ParsePropertyList(std::string_view text, PropertyListValue& out, std::string& error);
