#pragma once
// ZuvEvovado.KeyValueListDictionary<K, V>: a dictionary that can be stored. It keeps a list of keys
// and a list of values (the stored form) and the dictionary built from them (the live form): before
// it is written the lists are made from the dictionary, and after it is read the dictionary is
// rebuilt from the lists. A stored key without a value (the value list is shorter) or a key that
// appeared before is skipped with one warning each; the pairs after it are still read.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <type_traits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
inline constexpr const char* kSkippedStoredPairWarning = "KeyValueListDictionary: skipped stored pair ";

struct KeyValueListDictionaryDefinition : scripting::Object
{
    SCRIPTING_OBJECT(KeyValueListDictionaryDefinition, scripting::Object)
};

template <class K, class V>
struct KeyValueListDictionary : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(KeyValueListDictionary, scripting::Object, KeyValueListDictionaryDefinition)

    using KeyList = scripting::List<K>;
    using ValueList = scripting::List<V>;
    using Map = scripting::Dictionary<K, V>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/KeyValueListDictionary.members.inc"

    static KeyValueListDictionary* New()
    {
        auto* made = static_cast<KeyValueListDictionary*>(scripting::ObjectNew(ManagedClass()));
        if (made == nullptr)
            scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        made->Construct();
        return made;
    }

    static void Describe(scripting::ClassBuilder<KeyValueListDictionary>& builder)
    {
        builder.GenericArguments(
            {scripting::collections::ElementClassOf<K>(), scripting::collections::ElementClassOf<V>()});
        builder.template Implements<RazezAraruz::ISerializationCallbackReceiver>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/KeyValueListDictionary.members.inc"
    }
};

template <class K, class V>
scripting::ClassRecord* KeyValueListDictionary<K, V>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<KeyValueListDictionary>::RegisterObjectClass(
            kZuvEvovadoNamespace, "KeyValueListDictionary`2", kZuvEvovadoFileName, nullptr,
            scripting::ClassKind::kClass,
            &scripting::ClassBuilder<KeyValueListDictionary>::template DescribeThunk<&KeyValueListDictionary::Describe>);
    return record;
}

template <class K, class V>
void KeyValueListDictionary<K, V>::Construct()
{
    m_Keys = KeyList::New();
    m_Values = ValueList::New();
    m_Dictionary = Map::New();
}

template <class K, class V>
auto KeyValueListDictionary<K, V>::get_dictionary() -> Map*
{
    return m_Dictionary;
}

template <class K, class V>
void KeyValueListDictionary<K, V>::OnBeforeSerialize()
{
    KeyList* keys = KeyList::New(m_Dictionary != nullptr ? m_Dictionary->GetCount() : 0);
    ValueList* values = ValueList::New(m_Dictionary != nullptr ? m_Dictionary->GetCount() : 0);
    if (m_Dictionary != nullptr)
    {
        for (auto it = m_Dictionary->GetEnumerator(); it.MoveNext();)
        {
            keys->Add(it.Key());
            values->Add(it.Value());
        }
    }
    m_Keys = keys;
    m_Values = values;
}

template <class K, class V>
void KeyValueListDictionary<K, V>::OnAfterDeserialize()
{
    Map* rebuilt = Map::New();
    const std::int32_t keyCount = m_Keys != nullptr ? m_Keys->GetCount() : 0;
    const std::int32_t valueCount = m_Values != nullptr ? m_Values->GetCount() : 0;
    for (std::int32_t i = 0; i < keyCount; ++i)
    {
        K key = m_Keys->GetItem(i);
        const char* reason = nullptr;
        if constexpr (std::is_pointer_v<K>)
        {
            if (key == nullptr)
                reason = "no key";
        }
        if (reason == nullptr && i >= valueCount)
            reason = "no value";
        else if (reason == nullptr && rebuilt->ContainsKey(key))
            reason = "a repeated key";
        if (reason != nullptr)
        {
            const std::string message = std::string(kSkippedStoredPairWarning) + std::to_string(i) + " (" + reason + ")";
            RazezAraruz::Debug::LogWarning(reinterpret_cast<scripting::Object*>(scripting::StringNew(message.c_str())));
            continue;
        }
        rebuilt->Add(key, m_Values->GetItem(i));
    }
    m_Dictionary = rebuilt;
}
} // namespace ZuvEvovado
