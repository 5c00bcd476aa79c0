/*
 * Keeps preferences in six live dictionaries, one per value type, and mirrors them into key and
 * value lists for storage. Construct creates the dictionaries, and the other members use them
 * without a null check, so it has to run first. Typed getters and setters each go to a single
 * dictionary, while HasKey, DeleteKey and Clear span all six. OnBeforeSerialize writes the lists
 * from the dictionaries, and OnAfterDeserialize adds the listed pairs back, warning about those it
 * cannot use.
 */
#include "Managed/ZuvEvovado/Settings/PreferenceStore.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringFormat.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Material;
using scripting::String;

// A null text gives an empty string, so a warning about a missing key can still be written.
std::string Utf8(String* text)
{
    std::string out;
    if (text != nullptr)
        scripting::StringToUtf8(text, out);
    return out;
}

void Warn(const std::string& message)
{
    RazezAraruz::Debug::LogWarning(
        reinterpret_cast<scripting::Object*>(scripting::StringNew(message.c_str())));
}

// The fallback depends on whether the key is present, not on the value. A stored false is returned
// even when the fallback is true, and a stored null reference is returned as null.
template <class V>
V ValueOr(scripting::Dictionary<String*, V>* map, String* key, V fallback)
{
    V value{};
    return map->TryGetValue(key, value) ? value : fallback;
}

// KeysOf and ValuesOf walk the map in the same enumeration order, so entry i of one list belongs
// to entry i of the other as long as the map does not change between the two calls.
template <class K, class V>
scripting::List<K>* KeysOf(scripting::Dictionary<K, V>* map)
{
    auto* keys = scripting::List<K>::New(map->GetCount());
    for (auto it = map->GetEnumerator(); it.MoveNext();)
        keys->Add(it.Key());
    return keys;
}

template <class K, class V>
scripting::List<V>* ValuesOf(scripting::Dictionary<K, V>* map)
{
    auto* values = scripting::List<V>::New(map->GetCount());
    for (auto it = map->GetEnumerator(); it.MoveNext();)
        values->Add(it.Value());
    return values;
}

// Adds every sound pair of the stored lists; a bad pair is skipped with one warning naming the list
// and the key, and the pairs after it are still read.
template <class V>
void AddStoredPairs(scripting::Dictionary<String*, V>* map, PreferenceKeyList* keys,
                    scripting::List<V>* values, const char* listName)
{
    if (keys == nullptr)
        return;
    // A missing value list counts as length 0, so each non-null key is then reported as having no
    // value.
    const std::int32_t valueCount = values != nullptr ? values->GetCount() : 0;
    for (std::int32_t i = 0; i < keys->GetCount(); ++i)
    {
        String* key = keys->GetItem(i);
        const char* reason = nullptr;
        // The order of the tests matters: a null key must be caught before ContainsKey, which
        // raises on one, and the index before GetItem. With keys a, null, a, b and values 1, 2, 3,
        // only a = 1 is added; the others are skipped as "no key", "a repeated key" and "no
        // value".
        if (key == nullptr)
            reason = "no key";
        else if (i >= valueCount)
            reason = "no value";
        else if (map->ContainsKey(key))
            reason = "a repeated key";
        if (reason != nullptr)
        {
            Warn(std::string(kPreferenceSkippedWarning) + listName + " (" + reason + "): \"" + Utf8(key) +
                 "\"");
            continue;
        }
        // The first pair for a key wins, and a key already in the live map keeps its live value.
        // Values beyond the last key are not looked at.
        map->Add(key, values->GetItem(i));
    }
}

void RequireKey(String* key)
{
    if (key == nullptr)
        scripting::Raise(scripting::ExceptionNewArgumentNull("key"));
}
} // namespace

// Null raises NullReferenceException, so the generic Set with a null reference ends here and
// neither stores nor warns.
std::string PreferenceValueText(scripting::Object* value)
{
    if (value == nullptr)
        RaiseMissingObject();
    return Utf8(scripting::ObjectToString(value));
}

// For a System.Double 1.5 under "speed" the text ends: System.Double are not stored (key "speed",
// value 1.5). HasKeyOf and Get have no value to show and pass null, which drops that part.
void PreferenceStore::WarnUnsupported(const char* typeName, String* key, const std::string* value)
{
    std::string message =
        std::string(kPreferenceTypeWarning) + typeName + " are not stored (key \"" + Utf8(key) + "\"";
    if (value != nullptr)
        message += ", value " + *value;
    message += ").";
    Warn(message);
}

void PreferenceStore::Construct()
{
    ScriptableObject::Construct();
    // The maps are created empty here, before stored pairs can be added to them in
    // OnAfterDeserialize.
    boolMap = BoolPreferenceMap::New();
    intMap = IntPreferenceMap::New();
    floatMap = FloatPreferenceMap::New();
    stringMap = StringPreferenceMap::New();
    colorMap = ColorPreferenceMap::New();
    materialMap = MaterialPreferenceMap::New();
}

PreferenceStore* PreferenceStore::New()
{
    return ScriptableObject::CreateInstance<PreferenceStore>();
}

void PreferenceStore::OnBeforeSerialize()
{
    // Each call builds new lists from the maps and replaces the old ones, so direct edits to the
    // lists are lost here. The maps are only read.
    m_BoolKeys = KeysOf(boolMap);
    m_IntKeys = KeysOf(intMap);
    m_FloatKeys = KeysOf(floatMap);
    m_StringKeys = KeysOf(stringMap);
    m_ColorKeys = KeysOf(colorMap);
    m_MaterialKeys = KeysOf(materialMap);
    m_BoolValues = ValuesOf(boolMap);
    m_IntValues = ValuesOf(intMap);
    m_FloatValues = ValuesOf(floatMap);
    m_StringValues = ValuesOf(stringMap);
    m_ColorValues = ValuesOf(colorMap);
    m_MaterialValues = ValuesOf(materialMap);
}

void PreferenceStore::OnAfterDeserialize()
{
    // The maps are not cleared first, so stored pairs are merged into what they already hold. The
    // last argument is the list name shown in warnings.
    AddStoredPairs(boolMap, m_BoolKeys, m_BoolValues, "m_BoolKeys");
    AddStoredPairs(intMap, m_IntKeys, m_IntValues, "m_IntKeys");
    AddStoredPairs(floatMap, m_FloatKeys, m_FloatValues, "m_FloatKeys");
    AddStoredPairs(stringMap, m_StringKeys, m_StringValues, "m_StringKeys");
    AddStoredPairs(colorMap, m_ColorKeys, m_ColorValues, "m_ColorKeys");
    AddStoredPairs(materialMap, m_MaterialKeys, m_MaterialValues, "m_MaterialKeys");
}

// True if at least one map has the key, whatever its type; HasKeyOf answers for a single type.
bool PreferenceStore::HasKey(String* key)
{
    RequireKey(key);
    return boolMap->ContainsKey(key) || intMap->ContainsKey(key) || floatMap->ContainsKey(key) ||
           stringMap->ContainsKey(key) || colorMap->ContainsKey(key) || materialMap->ContainsKey(key);
}

// Removes the key's value of every type at once. A map without the key is no error, so the results
// are discarded.
void PreferenceStore::DeleteKey(String* key)
{
    RequireKey(key);
    (void)boolMap->Remove(key);
    (void)intMap->Remove(key);
    (void)floatMap->Remove(key);
    (void)stringMap->Remove(key);
    (void)colorMap->Remove(key);
    (void)materialMap->Remove(key);
}

void PreferenceStore::Clear()
{
    ClearValues();
    materialMap->Clear();
}

// Leaves the materials in place; Clear is the one that empties them as well.
void PreferenceStore::ClearValues()
{
    boolMap->Clear();
    intMap->Clear();
    floatMap->Clear();
    stringMap->Clear();
    colorMap->Clear();
}

// Each getter looks in its own type's map and does not convert. After SetInt("size", 3),
// GetFloat("size", 1) gives 1 if no float was stored under that key.
bool PreferenceStore::GetBool(String* key, bool fallback)
{
    return ValueOr(boolMap, key, fallback);
}
std::int32_t PreferenceStore::GetInt(String* key, std::int32_t fallback)
{
    return ValueOr(intMap, key, fallback);
}
float PreferenceStore::GetFloat(String* key, float fallback)
{
    return ValueOr(floatMap, key, fallback);
}
String* PreferenceStore::GetString(String* key, String* fallback)
{
    return ValueOr(stringMap, key, fallback);
}
Color PreferenceStore::GetColor(String* key, Color fallback)
{
    return ValueOr(colorMap, key, fallback);
}
Material* PreferenceStore::GetMaterial(String* key, Material* fallback)
{
    return ValueOr(materialMap, key, fallback);
}

// Setters change the live map only; the stored lists follow at the next OnBeforeSerialize.
void PreferenceStore::SetBool(String* key, bool value)
{
    boolMap->Set(key, value);
}
void PreferenceStore::SetInt(String* key, std::int32_t value)
{
    intMap->Set(key, value);
}
void PreferenceStore::SetFloat(String* key, float value)
{
    floatMap->Set(key, value);
}
void PreferenceStore::SetString(String* key, String* value)
{
    stringMap->Set(key, value);
}
void PreferenceStore::SetColor(String* key, Color value)
{
    colorMap->Set(key, value);
}
void PreferenceStore::SetMaterial(String* key, Material* value)
{
    materialMap->Set(key, value);
}

// The map getters return the live dictionary and not a copy, so a caller's changes take effect in
// the store at once, and changing it while enumerating it is the caller's concern.
BoolPreferenceMap* PreferenceStore::GetBoolMap()
{
    return boolMap;
}
IntPreferenceMap* PreferenceStore::GetIntMap()
{
    return intMap;
}
FloatPreferenceMap* PreferenceStore::GetFloatMap()
{
    return floatMap;
}
StringPreferenceMap* PreferenceStore::GetStringMap()
{
    return stringMap;
}
ColorPreferenceMap* PreferenceStore::GetColorMap()
{
    return colorMap;
}
MaterialPreferenceMap* PreferenceStore::GetMaterialMap()
{
    return materialMap;
}

// This table is also included in the class body and in the registration block, each time under
// another macro, so an edit to it reaches all three.
#define SCRIPTING_MEMBERS_DEFINE PreferenceStore
#include "Managed/ZuvEvovado/Settings/PreferenceStore.members.inc"

namespace
{
// A stored private field of the asset.
scripting::FieldRecord& StoredPreferenceField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::PreferenceStore;

// Registration stands outside the namespace, so the using declaration above supplies the
// unqualified class name.
SCRIPTING_CLASS(PreferenceStore, ZuvEvovado::kZuvEvovadoNamespace, "PreferenceStore",
                ZuvEvovado::kZuvEvovadoFileName)
{
    // Declares the interface through which the engine calls OnBeforeSerialize and
    // OnAfterDeserialize. Without it the lists would not follow the maps when the asset is saved
    // or loaded.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Settings/PreferenceStore.members.inc"
}
