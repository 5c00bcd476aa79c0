/*
 * Checks a parsed JSON object against limits the caller names and copies its members into C++
 * values. A caller makes one EntryReader per object, calls Keys first, then the typed readers, and
 * stops at the first false. ReadList does the same for an array, giving each element a reader
 * whose path extends the parent's. Parent and element readers write to one shared error string, so
 * a fault deep in a list reaches the outermost caller with its whole path.
 */
#pragma once
// Reading one object of a description (a sprite, an atlas, an animation clip, a key) member by member:
// the known keys, texts, booleans and numbers within bounds. The first fault sets the caller's error
// text ("<where>.<member>: what") and every reader answers false from then on.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/DescriptionText.h"

// Reads one entry's members; the first fault sets `error` ("<where>.<member>: what").
class EntryReader
{
public:
    EntryReader(const rapidjson::Value& entry, std::string where, std::string& error)
        : m_Entry(entry), m_Where(std::move(where)), m_Error(error)
    {
    }

    // Must pass before the other readers run: they look members up by name, which rapidjson allows
    // only on an object.
    bool Keys(std::initializer_list<const char*> keys)
    {
        if (!m_Entry.IsObject())
            return Fail("", "must be an object");
        // The message quotes at most 64 bytes of the unknown key, so a huge key cannot flood it;
        // escaped as \xNN, those come to 256 characters at worst.
        for (auto member = m_Entry.MemberBegin(); member != m_Entry.MemberEnd(); ++member)
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const char* key)
                             { return std::strcmp(key, member->name.GetString()) == 0; }))
                return Fail("", "has an unknown key \"" +
                                    PrintableDescriptionText(std::string_view(
                                        member->name.GetString(),
                                        std::min<size_t>(member->name.GetStringLength(), 64))) +
                                    "\"");
        return true;
    }
    // A text of 1 to 1024 bytes without NUL; a missing member fails only when required.
    bool Text(const char* member, std::string& out, bool required)
    {
        // An absent optional member answers true and leaves `out` untouched, so the caller's
        // default stands.
        if (!m_Entry.HasMember(member))
            return !required || Fail(member, "is missing");
        return TextValue(m_Entry[member], member, out);
    }
    // Appends to `out` without clearing it. An absent member or an empty array adds nothing and
    // passes; after a bad element the texts before it are already in `out`.
    bool Texts(const char* member, std::vector<std::string>& out, size_t most)
    {
        if (!m_Entry.HasMember(member))
            return true;
        const rapidjson::Value& value = m_Entry[member];
        if (!value.IsArray() || value.Size() > most)
            return Fail(member, "must be an array of at most " + std::to_string(most) + " texts");
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        {
            std::string text;
            if (!TextValue(value[i], member, text))
                return false;
            out.push_back(std::move(text));
        }
        return true;
    }
    // The length must be exactly N: with N = 4, an array of three numbers fails. Elements are
    // written as they pass, so a fault at index 2 leaves the first two replaced.
    template <size_t N>
    bool Numbers(const char* member, std::array<float, N>& out, float low, float high, bool required = false)
    {
        if (!m_Entry.HasMember(member))
            return !required || Fail(member, "is missing");
        const rapidjson::Value& value = m_Entry[member];
        if (!value.IsArray() || value.Size() != N)
            return Fail(member, "must be an array of " + std::to_string(N) + " numbers");
        for (rapidjson::SizeType i = 0; i < N; ++i)
            if (!NumberValue(value[i], member, low, high, out[i]))
                return false;
        return true;
    }
    bool Number(const char* member, float& out, float low, float high)
    {
        return !m_Entry.HasMember(member) || NumberValue(m_Entry[member], member, low, high, out);
    }
    bool Bool(const char* member, bool& out)
    {
        if (!m_Entry.HasMember(member))
            return true;
        if (!m_Entry[member].IsBool())
            return Fail(member, "must be true or false");
        out = m_Entry[member].GetBool();
        return true;
    }
    // For the path "clips[2]" and the member "rate" the text begins "clips[2].rate: "; an empty
    // member gives "clips[2]: ". Each call overwrites the text, hence the need to stop at the
    // first false.
    bool Fail(const char* member, const std::string& what)
    {
        m_Error = m_Where + (*member != '\0' ? std::string(".") + member : std::string()) + ": " + what;
        return false;
    }
    const rapidjson::Value& Entry() const { return m_Entry; }
    std::string& ErrorSink() { return m_Error; }
    const std::string& Where() const { return m_Where; }

private:
    bool TextValue(const rapidjson::Value& value, const char* member, std::string& out)
    {
        // The limit counts bytes, not characters: 512 two-byte UTF-8 letters fit, 513 do not.
        if (!value.IsString() || value.GetStringLength() == 0 || value.GetStringLength() > 1024 ||
            std::memchr(value.GetString(), 0, value.GetStringLength()) != nullptr)
            return Fail(member, "must be a text of 1 to 1024 bytes");
        out.assign(value.GetString(), value.GetStringLength());
        return true;
    }
    bool NumberValue(const rapidjson::Value& value, const char* member, float low, float high, float& out)
    {
        // Finiteness is tested by itself because a NaN compares false with both bounds and would
        // slip through. The range is checked on the double, before it is narrowed to float.
        if (!value.IsNumber() || !std::isfinite(value.GetDouble()) || value.GetDouble() < low ||
            value.GetDouble() > high)
            return Fail(member,
                        "must hold numbers from " + std::to_string(low) + " to " + std::to_string(high));
        out = float(value.GetDouble());
        return true;
    }

    // Both references are borrowed: the JSON value and the error string must outlive the reader.
    const rapidjson::Value& m_Entry;
    std::string m_Where;
    std::string& m_Error;
};

// A list member of the entry, each element read by `readOne` with its own reader
// ("<where>.<member>[i]").
template <class T, class ReadOne>
bool ReadList(EntryReader& entry, const char* member, size_t most, std::vector<T>& out, ReadOne readOne)
{
    const rapidjson::Value& value = entry.Entry();
    if (!value.HasMember(member))
        return true;
    const rapidjson::Value& list = value[member];
    if (!list.IsArray() || list.Size() > most)
        return entry.Fail(member, "must be an array of at most " + std::to_string(most) + " entries");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        // The element reader shares the parent's error string. An element joins `out` only once
        // `readOne` has accepted it, so a fault at [3] leaves three finished elements there.
        EntryReader reader(list[i], entry.Where() + "." + member + "[" + std::to_string(i) + "]",
                           entry.ErrorSink());
        T element;
        if (!readOne(reader, element))
            return false;
        out.push_back(std::move(element));
    }
    return true;
}
