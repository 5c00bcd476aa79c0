#pragma once
// DurezPropertySheet: the property values a material's author chose, as the material stores them
// ("m_SavedProperties"): texture environments (texture, scale, offset), floats and colours, each
// keyed by property name. In memory the maps are ordered by property ID; in files a key is its name
// string (read back by registering the name), and writing orders each map's entries by name.
//
// A material builds its runtime ShaderPropertySheet from its shader's declared properties and then
// applies these values (ApplyToSheet); before it writes itself it completes them from the sheet
// (UpdateFromSheet). Readers insert entries in stored order and keep the first value of a repeated
// key. Stored node version 3; version 2 and below named the key type "FastPropertyName" (a record
// holding the "name" string).
//
// Also here: the element form of a material's "stringTagMap" (a map of strings to strings, first
// value of a repeated key kept). One thread at a time, like the material.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ShaderPropertySheet;

// The meta flag the texture environment's two vectors carry in the type tree.
inline constexpr uint32_t kDurezTexEnvVectorMetaFlag = 0x200000;

struct DurezTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "DurezTexEnv"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", kDurezTexEnvVectorMetaFlag);
        transfer.Transfer(m_Offset, "m_Offset", kDurezTexEnvVectorMetaFlag);
    }
};

// The stored colour: "ColorRGBA" with "r", "g", "b", "a".
struct DurezSavedColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// The key record of files written before node version 3.
struct DurezLegacyPropertyName
{
    core::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

// DurezSavedMap: an ordered map of property ID to saved value that also keeps a structural version:
// a process-wide unique number, taken afresh when the map is made, copied, moved, assigned, swapped
// and whenever an entry is added or removed (value changes through an iterator or a reference keep
// it). Something that keeps a pointer to an entry (MaterialPropertyIndex) may trust it only while
// the map's address and version are the ones it saw. The map interface callers use is kept; the
// operations that could change the structure without a new version are not offered.
namespace durez_property_sheet_detail
{
uint64_t NextSavedMapVersion();
}

template <class Value>
class DurezSavedMap : private std::map<int32_t, Value>
{
    using Base = std::map<int32_t, Value>;

public:
    using Base::at;
    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::contains;
    using Base::count;
    using Base::empty;
    using Base::end;
    using Base::equal_range;
    using Base::find;
    using Base::lower_bound;
    using Base::rbegin;
    using Base::rend;
    using Base::size;
    using Base::upper_bound;
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::key_type;
    using typename Base::mapped_type;
    using typename Base::size_type;
    using typename Base::value_type;

    DurezSavedMap() = default;
    DurezSavedMap(std::initializer_list<value_type> values) : Base(values) {}
    DurezSavedMap(const DurezSavedMap& other) : Base(other) {}
    DurezSavedMap(DurezSavedMap&& other) noexcept : Base(std::move(other)) { other.Bump(); }
    DurezSavedMap& operator=(const DurezSavedMap& other)
    {
        Base::operator=(other);
        Bump();
        return *this;
    }
    DurezSavedMap& operator=(DurezSavedMap&& other) noexcept
    {
        Base::operator=(std::move(other));
        Bump();
        other.Bump();
        return *this;
    }
    DurezSavedMap& operator=(std::initializer_list<value_type> values)
    {
        Base::operator=(values);
        Bump();
        return *this;
    }

    Value& operator[](int32_t key)
    {
        const size_type before = size();
        Value& value = Base::operator[](key);
        if (size() != before)
            Bump();
        return value;
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(Args&&... args)
    {
        auto result = Base::emplace(std::forward<Args>(args)...);
        if (result.second)
            Bump();
        return result;
    }
    template <class... Args>
    std::pair<iterator, bool> try_emplace(int32_t key, Args&&... args)
    {
        auto result = Base::try_emplace(key, std::forward<Args>(args)...);
        if (result.second)
            Bump();
        return result;
    }
    template <class V>
    std::pair<iterator, bool> insert_or_assign(int32_t key, V&& value)
    {
        auto result = Base::insert_or_assign(key, std::forward<V>(value));
        if (result.second)
            Bump();
        return result;
    }
    std::pair<iterator, bool> insert(const value_type& value)
    {
        auto result = Base::insert(value);
        if (result.second)
            Bump();
        return result;
    }
    template <class It>
    void insert(It first, It last)
    {
        Base::insert(first, last);
        Bump();
    }
    size_type erase(int32_t key)
    {
        const size_type erased = Base::erase(key);
        if (erased != 0)
            Bump();
        return erased;
    }
    iterator erase(const_iterator position)
    {
        Bump();
        return Base::erase(position);
    }
    iterator erase(iterator position)
    {
        Bump();
        return Base::erase(position);
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        Bump();
        return Base::erase(first, last);
    }
    void clear() noexcept
    {
        Base::clear();
        Bump();
    }
    void swap(DurezSavedMap& other) noexcept
    {
        Base::swap(other);
        Bump();
        other.Bump();
    }

    friend bool operator==(const DurezSavedMap& a, const DurezSavedMap& b)
    {
        return static_cast<const Base&>(a) == static_cast<const Base&>(b);
    }
    // The entries as a plain ordered map (read only).
    const Base& Entries() const { return *this; }
    uint64_t GetVersion() const { return m_Version; }

private:
    void Bump() { m_Version = durez_property_sheet_detail::NextSavedMapVersion(); }

    uint64_t m_Version = durez_property_sheet_detail::NextSavedMapVersion();
};

class DurezPropertySheet
{
public:
    using TexEnvMap = std::map<int32_t, DurezTexEnv>;
    using FloatMap = DurezSavedMap<float>;
    using ColorMap = std::map<int32_t, ColorRGBAf>;

    static const char* GetTypeString() { return "DurezPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Saved values into a runtime sheet, for the names it already holds of the same kind.
    void ApplyToSheet(ShaderPropertySheet& sheet) const;
    // Offers every property of the sheet; only missing keys are added. True when anything was added.
    bool UpdateFromSheet(const ShaderPropertySheet& sheet);
    // Copies in the other sheet's entries whose keys this one lacks.
    void AddMissing(const DurezPropertySheet& other);
    DurezTexEnv& GetOrAddTexEnv(int32_t name);
    const DurezTexEnv* FindTexEnv(int32_t name) const;
    const float* FindFloat(int32_t name) const;
    const ColorRGBAf* FindColor(int32_t name) const;

private:
    template <class Key, class TransferFunction>
    void TransferMaps(TransferFunction& transfer);
};

namespace durez_property_sheet_detail
{
// Marks an entry the checked read did not fill (a key record whose "name" is not stored).
inline constexpr const char kUnreadName[] = "\x01<unread>";

inline const char* KeyText(const core::string& key)
{
    return key.c_str();
}
inline const char* KeyText(const DurezLegacyPropertyName& key)
{
    return key.name.c_str();
}
inline void SetKeyText(core::string& key, const char* text)
{
    key = text;
}
inline void SetKeyText(DurezLegacyPropertyName& key, const char* text)
{
    key.name = text;
}

// One map as the stored "map" of ("first" name, "second" value) pairs. Writing sorts by name;
// remapping visits map order and stores back; reading inserts in stored order keeping the first of
// a repeated key and, for a checked read, leaves the map alone when the field is not stored.
template <class Key, class Stored, class Map, class TransferFunction, class ToStored, class FromStored>
void TransferNamedMap(TransferFunction& transfer, Map& map, const char* field, ToStored toStored,
                      FromStored fromStored)
{
    using Entry = std::pair<Key, Stored>;
    dynamic_array<Entry> entries(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        entries.reserve(map.size());
        for (const auto& [id, value] : map)
        {
            Entry entry;
            SetKeyText(entry.first, FastPropertyNameGetName(FastPropertyName{id}));
            entry.second = toStored(value);
            entries.push_back(entry);
        }
        if constexpr (TransferFunction::IsWriting())
            std::stable_sort(entries.begin(), entries.end(),
                             [](const Entry& a, const Entry& b)
                             { return std::strcmp(KeyText(a.first), KeyText(b.first)) < 0; });
        transfer.TransferWithTypeString(entries, field, CommonString::kMap);
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            size_t i = 0;
            for (auto& [id, value] : map)
                value = fromStored(entries[i++].second);
        }
        return;
    }
    else
    {
        // A stand-in entry tells an absent field (it stays) from a stored empty map (it goes).
        Entry sentinel;
        SetKeyText(sentinel.first, kUnreadName);
        entries.push_back(sentinel);
        transfer.TransferWithTypeString(entries, field, CommonString::kMap);
        if (entries.size() == 1 && std::strcmp(KeyText(entries[0].first), kUnreadName) == 0)
            return;
        map.clear();
        for (const Entry& entry : entries)
        {
            if (std::strcmp(KeyText(entry.first), kUnreadName) == 0)
                continue;
            FastPropertyName id;
            FastPropertyNameInit(&id, KeyText(entry.first));
            map.emplace(id.index, fromStored(entry.second));
        }
    }
}
} // namespace durez_property_sheet_detail

template <class Key, class TransferFunction>
void DurezPropertySheet::TransferMaps(TransferFunction& transfer)
{
    using namespace durez_property_sheet_detail;
    TransferNamedMap<Key, DurezTexEnv>(
        transfer, m_TexEnvs, "m_TexEnvs", [](const DurezTexEnv& v) { return v; },
        [](const DurezTexEnv& v) { return v; });
    TransferNamedMap<Key, float>(
        transfer, m_Floats, "m_Floats", [](float v) { return v; }, [](float v) { return v; });
    TransferNamedMap<Key, DurezSavedColor>(
        transfer, m_Colors, "m_Colors",
        [](const ColorRGBAf& c) {
            return DurezSavedColor{c.r, c.g, c.b, c.a};
        },
        [](const DurezSavedColor& c) { return ColorRGBAf(c.r, c.g, c.b, c.a); });
}

template <class TransferFunction>
void DurezPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            TransferMaps<DurezLegacyPropertyName>(transfer);
            return;
        }
    }
    TransferMaps<core::string>(transfer);
}

// A material's "stringTagMap": strings to strings, ordered byte-wise; readers keep the first value of
// a repeated key.
template <class TransferFunction>
void TransferStringTagMap(TransferFunction& transfer, std::map<core::string, core::string>& map,
                          const char* field)
{
    using Entry = std::pair<core::string, core::string>;
    dynamic_array<Entry> entries(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        for (const auto& entry : map)
            entries.push_back(entry);
        transfer.TransferWithTypeString(entries, field, CommonString::kMap);
    }
    else
    {
        transfer.TransferWithTypeString(entries, field, CommonString::kMap);
        map.clear();
        for (const Entry& entry : entries)
            map.emplace(entry.first, entry.second);
    }
}
