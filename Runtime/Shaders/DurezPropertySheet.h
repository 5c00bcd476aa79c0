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
#include <cstring>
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

class DurezPropertySheet
{
public:
    using TexEnvMap = std::map<int32_t, DurezTexEnv>;
    using FloatMap = std::map<int32_t, float>;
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
template <class Key, class Stored, class Value, class TransferFunction, class ToStored, class FromStored>
void TransferNamedMap(TransferFunction& transfer, std::map<int32_t, Value>& map, const char* field,
                      ToStored toStored, FromStored fromStored)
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
