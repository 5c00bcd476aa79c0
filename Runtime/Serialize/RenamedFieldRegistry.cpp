/*
 * Stores, for each pair of type name and current field name, a set of former names, all compared
 * by their text and not by pointer. Registration adds to a set and lookup returns a pointer to it,
 * so callers see the registry's own data. The free functions do the same on a global instance or
 * on a registry passed in, and tolerate a null one.
 */
#include "Runtime/Serialize/RenamedFieldRegistry.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

bool SerializeTextLess::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

bool SerializeTextPairLess::operator()(const std::pair<const char*, const char*>& a,
                                       const std::pair<const char*, const char*>& b) const
{
    // The second text decides only between equal first texts: (A, z) comes before (B, a).
    int first = std::strcmp(a.first, b.first);
    if (first != 0)
        return first < 0;
    return std::strcmp(a.second, b.second) < 0;
}

namespace
{
const char* CopyName(const char* name)
{
    // Counts the terminating zero, so the copy is a complete C string.
    size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(MALLOC_WITH_LABEL(kMemSerialization, length));
    if (copy != nullptr)
        std::memcpy(copy, name, length);
    return copy;
}

RuntimeStatic<RenamedFieldRegistry> gRenamedFieldRegistry(kMemSerialization);
} // namespace

RenamedFieldRegistry::~RenamedFieldRegistry()
{
    if (!m_CopyNames)
        return;
    // Only the former names were copied; the key texts still belong to the callers and are not
    // freed.
    for (auto& entry : m_Map)
        for (const char* name : entry.second)
            FREE_WITH_LABEL(kMemSerialization, const_cast<char*>(name));
}

bool RenamedFieldRegistry::Register(const char* typeName, const char* formerName, const char* currentName)
{
    if (typeName == nullptr || formerName == nullptr || currentName == nullptr)
    {
        ErrorString("RegisterRenamedField: type name, former name and current name "
                    "must all be given");
        return false;
    }
    RenamedFieldNameSet& names = m_Map[Key(typeName, currentName)];
    const char* stored = m_CopyNames ? CopyName(formerName) : formerName;
    if (stored == nullptr)
        return false;
    // The set keeps its existing pointer when an equal text is present, so the new copy would have
    // no owner and is freed here. Registering the same rename twice returns true, then false, and
    // raises the generation once.
    bool inserted = names.insert(stored).second;
    if (!inserted && m_CopyNames)
        FREE_WITH_LABEL(kMemSerialization, const_cast<char*>(stored));
    if (inserted)
        ++m_Generation;
    return inserted;
}

const RenamedFieldNameSet* RenamedFieldRegistry::Find(const char* typeName, const char* fieldName) const
{
    // strcmp needs two real strings, so null must be stopped before the map compares keys.
    if (typeName == nullptr || fieldName == nullptr)
        return nullptr;
    auto found = m_Map.find(Key(typeName, fieldName));
    return found == m_Map.end() ? nullptr : &found->second;
}

RenamedFieldRegistry* GetRenamedFieldRegistry()
{
    return gRenamedFieldRegistry.Get();
}

bool RegisterRenamedField(const char* typeName, const char* formerName, const char* currentName)
{
    RenamedFieldRegistry* registry = GetRenamedFieldRegistry();
    return registry != nullptr && registry->Register(typeName, formerName, currentName);
}

const RenamedFieldNameSet* FindRenamedFieldSet(const RenamedFieldRegistry* registry, const char* typeName,
                                               const char* fieldName)
{
    return registry == nullptr ? nullptr : registry->Find(typeName, fieldName);
}
