#pragma once
// RenamedFieldRegistry: the former names under which a class's fields may still be stored. Classes register
// (type name, former field name, current field name) at start-up; the type-checked reader consults the
// registry when a field is not found under its current name.
//
// The registry keeps the callers' text pointers (type names, current names and, unless the copy-names flag is
// set, former names): pass texts that outlive the registry, such as literals or runtime type names. With
// copy-names set, each former name is copied under the Serialization label and freed with the registry.
//
// Threads: filled during start-up registration, then only read (loading threads). Not locked.

#include <map>
#include <set>
#include <utility>

#include "Runtime/Allocator/STLAllocator.h"

// Orders texts by strcmp.
struct SerializeTextLess
{
    bool operator()(const char* a, const char* b) const;
};

// Orders (first, second) text pairs by strcmp on the first text, then on the second.
struct SerializeTextPairLess
{
    bool operator()(const std::pair<const char*, const char*>& a,
                    const std::pair<const char*, const char*>& b) const;
};

using RenamedFieldNameSet =
    std::set<const char*, SerializeTextLess, stl_allocator<const char*, kMemSerializationId>>;

class RenamedFieldRegistry
{
public:
    explicit RenamedFieldRegistry(bool copyNames = false) : m_CopyNames(copyNames) {}
    ~RenamedFieldRegistry();
    RenamedFieldRegistry(const RenamedFieldRegistry&) = delete;
    RenamedFieldRegistry& operator=(const RenamedFieldRegistry&) = delete;

    // Adds formerName to the set of (typeName, currentName). Returns whether the former name was new; null
    // texts are refused with an error and give false.
    bool Register(const char* typeName, const char* formerName, const char* currentName);
    // The set of former names of (typeName, fieldName), or null when none was registered.
    const RenamedFieldNameSet* Find(const char* typeName, const char* fieldName) const;
    bool IsCopyingNames() const { return m_CopyNames; }
    // Changes with every former name added, so that what was concluded from the registry can be
    // checked for still holding.
    uint64_t GetGeneration() const { return m_Generation; }

private:
    using Key = std::pair<const char*, const char*>;
    using Map = std::map<Key, RenamedFieldNameSet, SerializeTextPairLess,
                         stl_allocator<std::pair<const Key, RenamedFieldNameSet>, kMemSerializationId>>;

    Map m_Map;
    bool m_CopyNames;
    uint64_t m_Generation = 0;
};

// The global registry (a runtime static created under the Serialization label); null only when it could not
// be created (logged).
RenamedFieldRegistry* GetRenamedFieldRegistry();
// Registers a rename in the global registry; see RenamedFieldRegistry::Register.
bool RegisterRenamedField(const char* typeName, const char* formerName, const char* currentName);
// The set of former names of (typeName, fieldName) in registry; null for a null registry or when nothing is
// registered.
const RenamedFieldNameSet* FindRenamedFieldSet(const RenamedFieldRegistry* registry, const char* typeName,
                                               const char* fieldName);
