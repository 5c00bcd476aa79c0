#pragma once
// PreferenceStore: the modelling package's preferences asset: six maps from text keys (ordinal) to
// bools, ints, floats, texts, colours and materials. One key may hold a value in several maps at
// once, one per type. The engine's asset serialization cannot store maps, so each map is mirrored
// into a key list and a parallel value list before the asset is written (OnBeforeSerialize) and
// rebuilt from them after it is read (OnAfterDeserialize). The lists are stored as m_BoolKeys,
// m_BoolValues, m_IntKeys, ... m_MaterialValues; the maps are the live state.
//
// Reading never gives up on a stored asset: a pair whose key is missing or already present (or
// listed twice), or a key without a value, is skipped with one warning naming its list and key,
// and every other pair is kept. An absent list reads as empty.
//
// The generic forms (HasKey<T>, Get<T>, Set<T>) choose the map by type: int, float, bool, text,
// Color, Material. Another type logs one warning naming it (and the key) and answers false, the
// fallback, or stores nothing. A null key raises ArgumentNullException, as the maps do.
//
// Main thread only (an engine asset object).

#include <cstdint>
#include <string>
#include <type_traits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"

// Colours in lists compare channel by channel, as floats.
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::Color>
{
    static bool Equals(const RazezAraruz::Color& a, const RazezAraruz::Color& b)
    {
        using F = EqualityComparer<float>;
        return F::Equals(a.r, b.r) && F::Equals(a.g, b.g) && F::Equals(a.b, b.b) && F::Equals(a.a, b.a);
    }
    static std::int32_t Hash(const RazezAraruz::Color& c)
    {
        using F = EqualityComparer<float>;
        return F::Hash(c.r) ^ (F::Hash(c.g) << 2) ^ (F::Hash(c.b) >> 2) ^ (F::Hash(c.a) >> 1);
    }
};

namespace ZuvEvovado
{
using BoolPreferenceMap = scripting::Dictionary<scripting::String*, bool>;
using IntPreferenceMap = scripting::Dictionary<scripting::String*, std::int32_t>;
using FloatPreferenceMap = scripting::Dictionary<scripting::String*, float>;
using StringPreferenceMap = scripting::Dictionary<scripting::String*, scripting::String*>;
using ColorPreferenceMap = scripting::Dictionary<scripting::String*, RazezAraruz::Color>;
using MaterialPreferenceMap = scripting::Dictionary<scripting::String*, RazezAraruz::Material*>;
using PreferenceKeyList = scripting::List<scripting::String*>;
using PreferenceMaterialList = scripting::List<RazezAraruz::Material*>;

// The warnings' texts (the type's name, the key and, for Set, the value follow).
inline constexpr const char* kPreferenceTypeWarning = "PreferenceStore: values of type ";
inline constexpr const char* kPreferenceSkippedWarning = "PreferenceStore: skipped a stored pair of ";

struct PreferenceStore : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(PreferenceStore, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Settings/PreferenceStore.members.inc"

    // A new asset, as asset creation makes it.
    static PreferenceStore* New();

    template <class T>
    bool HasKeyOf(scripting::String* key);
    template <class T>
    T Get(scripting::String* key, T fallback);
    template <class T>
    void Set(scripting::String* key, T value);

private:
    // The warning of the generic forms for an unsupported type.
    static void WarnUnsupported(const char* typeName, scripting::String* key, const std::string* value);
};

// The managed name of a type ("System.Double"), for the warnings.
template <class T>
std::string PreferenceTypeName()
{
    scripting::ClassRecord* klass = scripting::ManagedClassOf<std::remove_pointer_t<T>>::Get();
    return std::string(scripting::ClassGetNamespace(klass)) + "." + scripting::ClassGetName(klass);
}

std::string PreferenceValueText(scripting::Object* value);

template <class T>
bool PreferenceStore::HasKeyOf(scripting::String* key)
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        return intMap->ContainsKey(key);
    else if constexpr (std::is_same_v<T, float>)
        return floatMap->ContainsKey(key);
    else if constexpr (std::is_same_v<T, bool>)
        return boolMap->ContainsKey(key);
    else if constexpr (std::is_same_v<T, scripting::String*>)
        return stringMap->ContainsKey(key);
    else if constexpr (std::is_same_v<T, RazezAraruz::Color>)
        return colorMap->ContainsKey(key);
    else if constexpr (std::is_same_v<T, RazezAraruz::Material*>)
        return materialMap->ContainsKey(key);
    else
    {
        WarnUnsupported(PreferenceTypeName<T>().c_str(), key, nullptr);
        return false;
    }
}

template <class T>
T PreferenceStore::Get(scripting::String* key, T fallback)
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        return GetInt(key, fallback);
    else if constexpr (std::is_same_v<T, float>)
        return GetFloat(key, fallback);
    else if constexpr (std::is_same_v<T, bool>)
        return GetBool(key, fallback);
    else if constexpr (std::is_same_v<T, scripting::String*>)
        return GetString(key, fallback);
    else if constexpr (std::is_same_v<T, RazezAraruz::Color>)
        return GetColor(key, fallback);
    else if constexpr (std::is_same_v<T, RazezAraruz::Material*>)
        return GetMaterial(key, fallback);
    else
    {
        WarnUnsupported(PreferenceTypeName<T>().c_str(), key, nullptr);
        return fallback;
    }
}

template <class T>
void PreferenceStore::Set(scripting::String* key, T value)
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        SetInt(key, value);
    else if constexpr (std::is_same_v<T, float>)
        SetFloat(key, value);
    else if constexpr (std::is_same_v<T, bool>)
        SetBool(key, value);
    else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<scripting::Object, std::remove_pointer_t<T>>)
    {
        // References go by their run-time class: a text, or a material (a subclass included).
        auto* object = reinterpret_cast<scripting::Object*>(value);
        if (object != nullptr && scripting::ObjectIsInstance(object, scripting::StringClass()) != nullptr)
            SetString(key, reinterpret_cast<scripting::String*>(object));
        else if (object != nullptr &&
                 scripting::ObjectIsInstance(object, RazezAraruz::Material::ManagedClass()) != nullptr)
            SetMaterial(key, reinterpret_cast<RazezAraruz::Material*>(object));
        else
        {
            const std::string text = PreferenceValueText(object);
            WarnUnsupported(PreferenceTypeName<T>().c_str(), key, &text);
        }
    }
    else if constexpr (std::is_same_v<T, RazezAraruz::Color>)
        SetColor(key, value);
    else
    {
        const std::string text = PreferenceValueText(reinterpret_cast<scripting::Object*>(
            scripting::ValueBox(scripting::ManagedClassOf<T>::Get(), &value)));
        WarnUnsupported(PreferenceTypeName<T>().c_str(), key, &text);
    }
}
} // namespace ZuvEvovado
