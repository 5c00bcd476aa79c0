#pragma once
// What the two halves of the tag parser share (TagParser.cpp: the scan, the style, colour, font,
// material and size tags; TagParserLayout.cpp: spacing, margins, alignment, pages, transforms, links,
// actions, sprites and the tags known by hash). Private to the text components' folder.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"

namespace TextMesh::tagdetail
{
enum class TagAnswer
{
    Unknown, // not a tag of this table
    Valid,
    Invalid,
};

inline TagAnswer ValidIf(bool condition)
{
    return condition ? TagAnswer::Valid : TagAnswer::Invalid;
}

// One scanned tag: the tag buffer's units, the eight records and the unit of its number.
struct ScannedTag
{
    scripting::Array* buffer; // char16_t[kTagBufferLength]
    const char16_t* units;
    TMP_TagAttribute* records;
    std::int32_t length; // units between the brackets
    TMP_TagUnit unit;
    std::int32_t start; // index of the first unit after "<" in the character codes

    std::int32_t NameHash() const { return records[0].nameHash; }
    const TMP_TagAttribute& Tag() const { return records[0]; }
};

// Unit masks of the tags that take a number.
inline constexpr unsigned kPixels = 1u << static_cast<unsigned>(TMP_TagUnit::Pixels);
inline constexpr unsigned kEm = 1u << static_cast<unsigned>(TMP_TagUnit::Em);
inline constexpr unsigned kPercent = 1u << static_cast<unsigned>(TMP_TagUnit::Percent);
inline constexpr unsigned kAnyUnit = kPixels | kEm | kPercent;

inline bool UnitAllowed(const ScannedTag& tag, unsigned allowed)
{
    return (allowed & (1u << static_cast<unsigned>(tag.unit))) != 0;
}

// The number of a record's value span; false when the span does not exist.
bool RecordNumber(const ScannedTag& tag, const TMP_TagAttribute& record, float& number);
// The tag's own number, when it has one in an allowed unit.
bool TagNumber(const ScannedTag& tag, unsigned allowedUnits, float& number);
// The width of one space of the main font at the current scale (0 without a usable face).
float EmWidth(TMP_TextBase& text);
// A value in the tag's unit: pixels as they are, em times EmWidth, percent of `percentOf`.
float InUnit(TMP_TextBase& text, const ScannedTag& tag, float number, float percentOf);
// After a size or font change.
void RecomputeFontScale(TMP_TextBase& text);

// The settings' `folder` followed by the record's value text; null without settings or a folder.
scripting::String* TagAssetPath(scripting::String* folder, const ScannedTag& tag,
                                const TMP_TagAttribute& record);
// The asset of type T at that path; null when there is no path or nothing of that type is there.
template <class T>
T* LoadTagAsset(scripting::String* folder, const ScannedTag& tag, const TMP_TagAttribute& record)
{
    scripting::String* path = TagAssetPath(folder, tag, record);
    if (path == nullptr)
        return nullptr;
    T* found = RazezAraruz::Resources::Load<T>(path);
    return RazezAraruz::Object::IsAlive(found) ? found : nullptr;
}

TagAnswer ApplyStyleTag(TMP_TextBase& text, const ScannedTag& tag);
TagAnswer ApplyLayoutTag(TMP_TextBase& text, const ScannedTag& tag);
} // namespace TextMesh::tagdetail
