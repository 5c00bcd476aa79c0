/*
 * Turns managed strings into UTF-16 copies or views and back, and wraps a text component's layout
 * arrays so that an index can be tested before a record is read. A Layout takes its pointers and
 * counts once, in its constructor, and its line queries go through HasChar and HasLine, so a null
 * or dead component answers 0 instead of causing a read. Both ViewOf and Layout borrow memory they
 * do not own: fetch them again after the string or the layout has changed.
 */
#pragma once
// Helpers the input field's sources share: managed strings as UTF-16 units, liveness, clamping and
// bounded views of the text component's layout records. Not part of the field's interface.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/InputField/InputFieldValidation.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh::inputfielddetail
{
using Units = std::u16string;

// The pointer is recast through void, so it must be the address of the Object itself.
inline bool Alive(const void* object)
{
    return RazezAraruz::Object::IsAlive(static_cast<RazezAraruz::Object*>(const_cast<void*>(object)));
}

inline scripting::String* NewString(const Units& units)
{
    return scripting::StringNewUtf16(units.data(), units.size());
}

inline Units UnitsOf(scripting::String* text)
{
    const char16_t* chars = scripting::StringChars(text);
    // The copy stays valid when the managed string is replaced, which the editing code relies on.
    return chars != nullptr ? Units(chars, static_cast<std::size_t>(scripting::StringLength(text))) : Units();
}

inline std::u16string_view ViewOf(scripting::String* text)
{
    const char16_t* chars = scripting::StringChars(text);
    return chars != nullptr
               ? std::u16string_view(chars, static_cast<std::size_t>(scripting::StringLength(text)))
               : std::u16string_view();
}

// A string whose characters come back null compares equal to an empty one.
inline bool SameText(scripting::String* a, scripting::String* b)
{
    return ViewOf(a) == ViewOf(b);
}

// low is tested first, so keep low <= high: ClampTo(0, 0, -1) gives -1.
inline std::int32_t ClampTo(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

inline float ClampTo01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

inline Units WordSeparators()
{
    return Units(u" \t\r\n.,-");
}

// The graphic as one of the package's text components, or null.
inline TMP_TextBase* AsTextComponent(void* graphic)
{
    auto* object = static_cast<scripting::Object*>(graphic);
    if (!Alive(object) ||
        !scripting::ClassIsSubclassOf(scripting::ObjectGetClass(object), TMP_TextBase::ManagedClass(), false))
        return nullptr;
    return static_cast<TMP_TextBase*>(object);
}

// The text component's layout records, bounded by their arrays (empty without a component).
struct Layout
{
    const TMP_CharacterInfo* chars = nullptr;
    std::int32_t characterCount = 0;
    const TMP_LineInfo* lines = nullptr;
    std::int32_t lineCount = 0;

    explicit Layout(TMP_TextBase* text)
    {
        if (!Alive(text) || text->m_TextInfo == nullptr)
            return;
        TMP_TextInfo* info = text->m_TextInfo;
        if (info->characterInfo != nullptr)
        {
            // The stored count may disagree with the array: a count of 12 over 8 records becomes
            // 8, a negative one 0.
            const auto capacity = static_cast<std::int32_t>(scripting::ArrayLength(info->characterInfo));
            characterCount = ClampTo(info->characterCount, 0, capacity);
            chars = info->Characters();
        }
        if (info->lineInfo != nullptr)
        {
            const auto capacity = static_cast<std::int32_t>(scripting::ArrayLength(info->lineInfo));
            lineCount = ClampTo(info->lineCount, 0, capacity);
            lines = info->Lines();
        }
    }
    bool HasChar(std::int32_t i) const { return chars != nullptr && i >= 0 && i < characterCount; }
    bool HasLine(std::int32_t n) const { return lines != nullptr && n >= 0 && n < lineCount; }
    // The record's line, clamped to the lines there are (0 without lines).
    std::int32_t LineOf(std::int32_t i) const
    {
        // Without lines the upper bound would be -1 and line number 0 would come back as -1.
        if (!HasChar(i) || lineCount == 0)
            return 0;
        return ClampTo(chars[i].lineNumber, 0, lineCount - 1);
    }
    std::int32_t FirstOf(std::int32_t n) const
    {
        // May equal characterCount, one past the last record, so test with HasChar before
        // indexing.
        return HasLine(n) ? ClampTo(lines[n].firstCharacterIndex, 0, characterCount) : 0;
    }
    std::int32_t LastOf(std::int32_t n) const
    {
        // -1 stands for a line that ends before the first character; 0 is also the answer for a
        // missing line.
        return HasLine(n) ? ClampTo(lines[n].lastCharacterIndex, -1, characterCount - 1) : 0;
    }
};
} // namespace TextMesh::inputfielddetail
