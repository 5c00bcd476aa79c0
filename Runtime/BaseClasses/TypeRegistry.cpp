/*
 * Keeps a process-wide set of class records and turns their base pointers into numbered ranges.
 * Registration fills the ID, name and callback tables, then InitializeAllRuntimeTypes runs
 * IndexAssigner over the ID table and sets attribute bits from the resulting indices. The registry
 * object is reached through an atomic pointer, while the type array, the attribute list and both
 * counters are globals that outlive it. Create the registry first, register classes next, number
 * them after that; subtree queries find nothing for a class until it has been numbered.
 * Placeholders for unknown IDs live in a table of their own and never take part in numbering.
 */
#include "Runtime/BaseClasses/TypeRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/HashTable.h"

namespace
{
// One entry per class ID, and just for registrations that bring at least one callback. The ID is
// kept here so that the list can be searched and ordered without going through the records.
struct TypeCallbacks
{
    int32_t persistentTypeID;
    RuntimeTypeCallback initialize;
    RuntimeTypeCallback postInitialize;
    RuntimeTypeCallback cleanup;
};

using IDTable = HashTable<int32_t, RuntimeTypeRecord*>;
using NameTable = HashTable<const char*, RuntimeTypeRecord*, CStringHash, CStringEqual>;

struct TypeRegistry
{
    // Points at the global array and is not owned: destroying the registry empties the array but
    // does not free it.
    RuntimeTypeArray* typeArray = nullptr;
    dynamic_array<TypeCallbacks> callbacks{kMemBaseObject}; // ascending class ID
    // Keyed by the name pointer itself, hashed and compared by content, so a class name string
    // must stay alive and unchanged while the registry exists.
    NameTable nameTable{kMemHashMap};
    IDTable idTable{kMemHashMap};
    ReadWriteLock placeholderLock;
    // Separate from idTable so that FindRuntimeTypeByID never returns a placeholder and numbering
    // never meets one.
    IDTable placeholders{kMemHashMap};
    size_t indexedTypeCount = 0; // non-stripped records in idTable
};

constinit RuntimeTypeArray gTypeArray{};
// Constant initialisation matters here: static initialisers in other translation units may add to
// this list before any dynamic initialisation of this one has run.
constinit RegisteredRuntimeTypeAttribute* gAttributeTypes = nullptr;
std::atomic<TypeRegistry*> gRegistry{nullptr};
// Never reset when a registry goes away, so an answer cached from a destroyed registry cannot
// match the generation of its successor.
std::atomic<uint64_t> gRegistryGeneration{0};

void AdvanceRegistryGeneration()
{
    gRegistryGeneration.fetch_add(1, std::memory_order_acq_rel);
}
// Numbering runs so far in the process; never reset, so no two runs share a number (main thread).
constinit uint32_t gNumberingCount = 0;

// Marks a record whose base chain is being added, so a cycle is noticed instead of recursing.
constexpr uint32_t kTypeIndexAdding = kRuntimeTypeIndexNotAssigned + 1;
// Marks, for the rest of a numbering run, a record refused because its base chain reaches a class
// that is not registered.
constexpr uint32_t kTypeIndexRefused = kRuntimeTypeIndexNotAssigned + 2;

TypeRegistry* Registry()
{
    // The acquire load pairs with the release store in CreateTypeRegistry: a thread that sees the
    // pointer also sees the finished registry behind it.
    return gRegistry.load(std::memory_order_acquire);
}

TypeRegistry* RegistryOrError(const char* operation)
{
    TypeRegistry* registry = Registry();
    if (registry == nullptr)
        ErrorStringMsg("%s: the type registry does not exist", operation);
    return registry;
}

const char* SafeName(const char* name)
{
    return name != nullptr ? name : "";
}

// A null name sorts as the empty string, ahead of every non-empty one; strcmp itself must not be
// given null.
int CompareNames(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

// Folds A to Z only and ignores the locale, so 'Q' becomes 'q' while digits, punctuation and the
// bytes of non-ASCII characters stay as they are.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    }
    // At least one string has ended here, so the test holds only when both have: "Mesh" against
    // "MeshFilter" compares the terminator with 'F' and fails.
    return *a == *b;
}

void StoreCallbacks(TypeRegistry& registry, const RuntimeTypeRegistration& registration)
{
    if (registration.initialize == nullptr && registration.postInitialize == nullptr &&
        registration.cleanup == nullptr)
        return;
    const int32_t id = registration.record.persistentTypeID;
    TypeCallbacks entry{id, registration.initialize, registration.postInitialize, registration.cleanup};
    auto& list = registry.callbacks;
    // Finds the first entry whose ID is not smaller, which is either the entry to overwrite or the
    // place to insert. With IDs 1 and 4 stored, ID 2 lands before 4 and the list stays ascending,
    // as the callback runs and the next search rely on.
    auto it = std::lower_bound(list.begin(), list.end(), id,
                               [](const TypeCallbacks& c, int32_t key) { return c.persistentTypeID < key; });
    if (it != list.end() && it->persistentTypeID == id)
        *it = entry;
    else
        list.insert(it, entry);
}

// Works out the count as it would be after the registration, before anything is changed, so a
// refusal leaves the registry untouched. At 1024 indexed types, replacing a non-stripped record
// gives 1023 + 1 and passes, a new non-stripped class gives 1025 and fails, and a new stripped
// class leaves 1024 and passes.
bool CheckCapacity(const TypeRegistry& registry, const RuntimeTypeRecord* existing,
                   const RuntimeTypeRecord& record)
{
    size_t count = registry.indexedTypeCount;
    if (existing != nullptr && !existing->isStripped)
        --count;
    if (!record.isStripped)
        ++count;
    if (count <= kMaxRuntimeTypeCount)
        return true;
    ErrorStringMsg(
        "Cannot register class %s (ClassID %d): the type registry holds at most %zu runtime types.",
        record.className != nullptr ? record.className : "", record.persistentTypeID, kMaxRuntimeTypeCount);
    return false;
}

// Leaves the numbering field alone: with the index unassigned, IsDerivedFrom already answers false
// in both directions.
void ClearIndex(RuntimeTypeRecord* record)
{
    record->runtimeTypeIndex = kRuntimeTypeIndexNotAssigned;
    record->descendantCount = 0;
}

// ---- Index assignment ----

struct TypeNode
{
    RuntimeTypeRecord* record;
    // Both links are positions in the node array, with -1 as the end of a list. Positions stay
    // valid when the array grows and moves its elements; pointers would not.
    int32_t firstChild;
    int32_t nextSibling;
};

// Works in two phases that share runtimeTypeIndex. While the tree is built the field holds a node
// position or one of the two markers; ResetIndices then wipes it, and NumberSubtree writes the
// final index. Nothing may read indices or ranges while a run is in progress.
class IndexAssigner
{
public:
    explicit IndexAssigner(TypeRegistry& registry) : m_Registry(registry) {}

    void Run()
    {
        // A second run (after further registrations) numbers everything again: indices of the first
        // run are not node positions of this one.
        for (auto& entry : m_Registry.idTable)
            entry.second->runtimeTypeIndex = kRuntimeTypeIndexNotAssigned;
        // Incremented before use, so the first run is number 1 and the default 0 in a record means
        // it was never numbered.
        m_Numbering = ++gNumberingCount;
        // Adding class ID 0 first puts it at node 0 when it has no base, so its subtree takes the
        // indices from 0 upward wherever the hash table happens to hold it.
        if (RuntimeTypeRecord* object = FindByID(0); object != nullptr && !object->isStripped)
            AddRecord(object);
        for (auto& entry : m_Registry.idTable)
        {
            RuntimeTypeRecord* record = entry.second;
            // Skips records already added as the base of another one, and refused ones, whose
            // marker differs from the unassigned value. Stripped records get a node only when a
            // subclass needs them as a link.
            if (!record->isStripped && record->runtimeTypeIndex == kRuntimeTypeIndexNotAssigned)
                AddRecord(record);
        }
        // Must come before the numbering loop, which takes an unassigned index to mean "not
        // numbered yet"; a leftover node position would make it skip the record.
        ResetIndices();
        uint32_t total = 0;
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            const RuntimeTypeRecord* record = m_Nodes[i].record;
            // Outside a cycle or not, a base has a lower node position than its subclass, so a
            // root is met first and numbers its whole subtree, and the subclasses are passed over
            // later. Subclasses of a stripped root are still unassigned when reached and start
            // ranges of their own.
            if (!record->isStripped && record->runtimeTypeIndex == kRuntimeTypeIndexNotAssigned)
                total += NumberSubtree(int32_t(i), total);
        }
        if (m_Overflow)
            ErrorStringMsg("More than %zu runtime types: the types beyond the limit get no type index.",
                           kMaxRuntimeTypeCount);
        FillTypeArray(total);
    }

private:
    RuntimeTypeRecord* FindByID(int32_t id)
    {
        auto it = m_Registry.idTable.find(id);
        return it != m_Registry.idTable.end() ? it->second : nullptr;
    }

    bool IsRegistered(const RuntimeTypeRecord* record)
    {
        // Compares the pointer, not just the ID: a displaced record still carries an ID that is in
        // the table, but the table now points at the record that replaced it.
        return FindByID(record->persistentTypeID) == record;
    }

    // Leaves the record out of this run, logged; its index is cleared when the run ends.
    int32_t Refuse(RuntimeTypeRecord* record, const RuntimeTypeRecord* base, const char* reason)
    {
        ErrorStringMsg("The class %s gets no type index: its base class %s %s.", SafeName(record->className),
                       SafeName(base->className), reason);
        record->runtimeTypeIndex = kTypeIndexRefused;
        m_Refused.push_back(record);
        return -1;
    }

    // Appends a node for the record (its base first) and links it into its base's child list,
    // kept sorted by class name. Returns the node position, or -1 when the record is refused: a
    // base that is not registered carries no index of this run (at best a stale one of an earlier
    // run), so the record and its subclasses stay unnumbered.
    int32_t AddRecord(RuntimeTypeRecord* record)
    {
        int32_t parent = -1;
        RuntimeTypeRecord* base = const_cast<RuntimeTypeRecord*>(record->base);
        // A base marked as being added is further down the current call chain and was checked on
        // the way in, so it goes straight to the cycle report below.
        if (base != nullptr && base->runtimeTypeIndex != kTypeIndexAdding)
        {
            if (!IsRegistered(base))
                return Refuse(record, base, "is not registered");
            if (base->runtimeTypeIndex == kTypeIndexRefused)
                return Refuse(record, base, "got none");
        }
        // Set before the recursion into the base. With A deriving from B and B from A, adding A
        // marks it, adding B then meets the mark and becomes a root, and A is linked beneath B.
        record->runtimeTypeIndex = kTypeIndexAdding;
        if (base != nullptr)
        {
            if (base->runtimeTypeIndex == kTypeIndexAdding)
                ErrorStringMsg("The base classes of %s form a cycle; it is numbered as a root.",
                               SafeName(record->className));
            else if (base->runtimeTypeIndex == kRuntimeTypeIndexNotAssigned)
                parent = AddRecord(base);
            else
                parent = int32_t(base->runtimeTypeIndex);
            // The recursive call may have just refused the base. A cycle also leaves parent at -1,
            // so the marker is what tells the two apart. If C derives from B and B from an
            // unregistered A, B is refused first and C follows here.
            if (parent < 0 && base->runtimeTypeIndex == kTypeIndexRefused)
                return Refuse(record, base, "got none");
        }
        // Taken only after the base has been added, since that call appends nodes too.
        const int32_t position = int32_t(m_Nodes.size());
        m_Nodes.push_back(TypeNode{record, -1, -1});
        record->runtimeTypeIndex = uint32_t(position);
        if (parent >= 0)
            LinkChild(parent, position);
        return position;
    }

    void LinkChild(int32_t parent, int32_t child)
    {
        const char* name = m_Nodes[size_t(child)].record->className;
        int32_t* link = &m_Nodes[size_t(parent)].firstChild;
        // Walks by link address, so inserting at the head needs no special case. Sorting makes the
        // order of differently named siblings independent of hash table order.
        while (*link >= 0 && CompareNames(m_Nodes[size_t(*link)].record->className, name) < 0)
            link = &m_Nodes[size_t(*link)].nextSibling;
        m_Nodes[size_t(child)].nextSibling = *link;
        *link = child;
    }

    // Every record that took part loses its temporary node position; refused records end the run
    // without an index.
    void ResetIndices()
    {
        for (RuntimeTypeRecord* record : m_Refused)
            ClearIndex(record);
        for (auto& entry : m_Registry.idTable)
            entry.second->runtimeTypeIndex = kRuntimeTypeIndexNotAssigned;
        for (TypeNode& node : m_Nodes)
        {
            node.record->runtimeTypeIndex = kRuntimeTypeIndexNotAssigned;
            node.record->descendantCount = 0;
        }
    }

    // Numbers the subtree from start; returns how many indices it took. A stripped record takes
    // none, its subclasses are numbered in its place.
    uint32_t NumberSubtree(int32_t nodeIndex, uint32_t start)
    {
        RuntimeTypeRecord* record = m_Nodes[size_t(nodeIndex)].record;
        const bool numbered = !record->isStripped;
        if (numbered && start >= kMaxRuntimeTypeCount)
        {
            m_Overflow = true;
            // Zero keeps the caller's running index in place, and the children are not visited
            // from here, so this record and its subclasses stay unassigned.
            return 0;
        }
        uint32_t next = numbered ? start + 1 : start;
        if (numbered)
        {
            record->runtimeTypeIndex = start;
            record->numbering = m_Numbering;
        }
        for (int32_t child = m_Nodes[size_t(nodeIndex)].firstChild; child >= 0;
             child = m_Nodes[size_t(child)].nextSibling)
            next += NumberSubtree(child, next);
        if (numbered)
            record->descendantCount = next - start;
        return next - start;
    }

    void FillTypeArray(uint32_t total)
    {
        RuntimeTypeArray& array = *m_Registry.typeArray;
        std::fill(std::begin(array.types), std::end(array.types), nullptr);
        array.count = std::min<uint32_t>(total, uint32_t(kMaxRuntimeTypeCount));
        for (TypeNode& node : m_Nodes)
        {
            // Also filters out stripped and overflowing records: the unassigned value 0x80000000
            // is far above any possible count.
            if (node.record->runtimeTypeIndex < array.count)
                array.types[node.record->runtimeTypeIndex] = node.record;
        }
    }

    TypeRegistry& m_Registry;
    dynamic_array<TypeNode> m_Nodes{kMemBaseObject};
    dynamic_array<RuntimeTypeRecord*> m_Refused{kMemBaseObject};
    bool m_Overflow = false;
    uint32_t m_Numbering = 0;
};

// Needs final indices, so it runs after IndexAssigner. Each bit set is rebuilt from zero, because
// a bit from an earlier run may now stand for another class.
void BuildAttributeIndex(TypeRegistry& registry)
{
    HashTable<const void*, RegisteredRuntimeTypeAttribute*> byKey{kMemHashMap};
    for (RegisteredRuntimeTypeAttribute* a = gAttributeTypes; a != nullptr; a = a->next)
    {
        std::fill(std::begin(a->typeBits), std::end(a->typeBits), 0u);
        byKey.insert(a->key, a);
    }
    if (byKey.empty())
        return;
    for (auto& entry : registry.idTable)
    {
        const RuntimeTypeRecord* record = entry.second;
        if (record->isStripped || record->runtimeTypeIndex >= kMaxRuntimeTypeCount ||
            record->attributes == nullptr)
            continue;
        for (uint32_t i = 0; i < record->attributeCount; ++i)
        {
            auto it = byKey.find(record->attributes[i].key);
            if (it == byKey.end())
                continue;
            const uint32_t index = record->runtimeTypeIndex;
            // One bit per type, 32 to a word: index 37 sets bit 5 of word 1, the same split
            // HasType uses to read it.
            it->second->typeBits[index / 32] |= 1u << (index % 32);
        }
    }
}

// Apart from the ID the record keeps its defaults, including the "[UNREGISTERED]" name and the
// unassigned index, so IsDerivedFrom is false for it even against itself.
RuntimeTypeRecord* NewPlaceholder(int32_t persistentTypeID)
{
    RuntimeTypeRecord* record = NEW_WITH_LABEL(RuntimeTypeRecord, kMemBaseObject)();
    if (record == nullptr)
        return nullptr;
    record->persistentTypeID = persistentTypeID;
    return record;
}

const RuntimeTypeRecord* FindPlaceholder(TypeRegistry& registry, int32_t persistentTypeID)
{
    ReadWriteLock::AutoReadLock lock(registry.placeholderLock);
    auto it = registry.placeholders.find(persistentTypeID);
    return it != registry.placeholders.end() ? it->second : nullptr;
}
} // namespace

// ---- Life cycle ----

bool CreateTypeRegistry()
{
    if (Registry() != nullptr)
    {
        ErrorString("CreateTypeRegistry: the type registry already exists");
        return false;
    }
    TypeRegistry* registry = NEW_WITH_LABEL(TypeRegistry, kMemBaseObject)();
    if (registry == nullptr)
        return false;
    registry->typeArray = &gTypeArray;
    gTypeArray.count = 0;
    gRegistry.store(registry, std::memory_order_release);
    AdvanceRegistryGeneration();
    return true;
}

void DestroyTypeRegistry()
{
    // Unpublishes the registry before freeing anything, so later lookups find null and a second
    // call returns early. A pointer loaded earlier is not protected by this; lookups on other
    // threads must have ended.
    TypeRegistry* registry = gRegistry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry == nullptr)
        return;
    AdvanceRegistryGeneration();
    // Placeholders are the only records the registry allocates. Registered records belong to their
    // classes and are left in place.
    for (auto& entry : registry->placeholders)
        DeleteWithLabel(entry.second, kMemBaseObject);
    registry->placeholders.clear();
    registry->typeArray->count = 0;
    std::fill(std::begin(registry->typeArray->types), std::end(registry->typeArray->types), nullptr);
    DeleteWithLabel(registry, kMemBaseObject);
}

bool IsTypeRegistryCreated()
{
    return Registry() != nullptr;
}

// ---- Registration ----

bool RegisterRuntimeType(const RuntimeTypeRegistration& registration)
{
    TypeRegistry* registry = RegistryOrError("RegisterRuntimeType");
    if (registry == nullptr)
        return false;
    RuntimeTypeRecord* storage = registration.storage;
    const RuntimeTypeRecord& record = registration.record;
    if (storage == nullptr)
    {
        ErrorStringMsg("RegisterRuntimeType: class %s (ClassID %d) has no storage record",
                       SafeName(record.className), record.persistentTypeID);
        return false;
    }
    auto existingIt = registry->idTable.find(record.persistentTypeID);
    RuntimeTypeRecord* existing = existingIt != registry->idTable.end() ? existingIt->second : nullptr;
    if (!CheckCapacity(*registry, existing, record))
        return false;
    if (existing != nullptr && existing != storage)
        ErrorStringMsg(
            "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
            record.persistentTypeID, SafeName(record.className), SafeName(existing->className));

    // Only numbering assigns ranges: a displaced record and a copied-in index keep none.
    if (existing != nullptr && existing != storage)
        ClearIndex(existing);
    *storage = record;
    ClearIndex(storage);
    if (existing != nullptr && !existing->isStripped)
        --registry->indexedTypeCount;
    if (!storage->isStripped)
        ++registry->indexedTypeCount;
    registry->idTable[storage->persistentTypeID] = storage;
    // Advanced after the table write, so a caller that looks up again because the number changed
    // finds the new record.
    AdvanceRegistryGeneration();
    StoreCallbacks(*registry, registration);
    // Stripped classes stay out of the name table, which is what hides them from lookups by name.
    // When two classes share a name, the later registration takes the entry.
    if (!storage->isStripped && storage->className != nullptr)
        registry->nameTable[storage->className] = storage;
    return true;
}

bool RegisterPlainRuntimeType(int32_t persistentTypeID, RuntimeTypeRecord* storage, const char* name,
                              const char* classNamespace)
{
    RuntimeTypeRegistration registration;
    registration.record.className = name;
    // A null namespace becomes the empty string, matching the default of the field, so readers
    // need no null check for it.
    registration.record.classNamespace = classNamespace != nullptr ? classNamespace : "";
    registration.record.persistentTypeID = persistentTypeID;
    registration.record.size = 0;
    registration.storage = storage;
    return RegisterRuntimeType(registration);
}

void RegisterRuntimeTypeAttribute(RegisteredRuntimeTypeAttribute* attribute)
{
    if (attribute == nullptr)
        return;
    // Adding a listed entry again would overwrite its next pointer; for the entry at the head that
    // would make it point at itself, and every walk of the list would loop forever.
    for (RegisteredRuntimeTypeAttribute* a = gAttributeTypes; a != nullptr; a = a->next)
    {
        if (a == attribute)
            return;
    }
    attribute->next = gAttributeTypes;
    gAttributeTypes = attribute;
}

void UnregisterRuntimeTypeAttribute(RegisteredRuntimeTypeAttribute* attribute)
{
    // Walks the address of each next pointer, so removing the head works like removing any other
    // entry. Clearing next afterwards lets the entry be registered again.
    for (RegisteredRuntimeTypeAttribute** link = &gAttributeTypes; *link != nullptr; link = &(*link)->next)
    {
        if (*link == attribute)
        {
            *link = attribute->next;
            attribute->next = nullptr;
            return;
        }
    }
}

void InitializeAllRuntimeTypes()
{
    TypeRegistry* registry = RegistryOrError("InitializeAllRuntimeTypes");
    if (registry == nullptr)
        return;
    // The order is fixed: attribute bits are stored by type index, so the indices have to be final
    // first.
    IndexAssigner(*registry).Run();
    BuildAttributeIndex(*registry);
}

void CallRuntimeTypeInitializers()
{
    if (TypeRegistry* registry = Registry())
    {
        // A callback must not register a class that has callbacks of its own, since that would
        // change the list during this walk.
        for (const TypeCallbacks& c : registry->callbacks)
        {
            if (c.initialize != nullptr)
                c.initialize();
        }
    }
}

void CallRuntimeTypePostInitializers()
{
    if (TypeRegistry* registry = Registry())
    {
        for (const TypeCallbacks& c : registry->callbacks)
        {
            if (c.postInitialize != nullptr)
                c.postInitialize();
        }
    }
}

void CallRuntimeTypeCleanups()
{
    if (TypeRegistry* registry = Registry())
    {
        // The test reads i before decrementing it, so three entries are visited as 2, 1, 0 and an
        // empty list ends at once without wrapping. Classes are thereby cleaned up in the reverse
        // of their initialisation order.
        for (size_t i = registry->callbacks.size(); i-- > 0;)
        {
            if (registry->callbacks[i].cleanup != nullptr)
                registry->callbacks[i].cleanup();
        }
    }
}

// ---- Lookups ----

const RuntimeTypeRecord* FindRuntimeTypeByID(int32_t persistentTypeID)
{
    TypeRegistry* registry = Registry();
    if (registry == nullptr)
        return nullptr;
    auto it = registry->idTable.find(persistentTypeID);
    return it != registry->idTable.end() ? it->second : nullptr;
}

uint64_t GetTypeRegistryGeneration()
{
    return gRegistryGeneration.load(std::memory_order_acquire);
}

const RuntimeTypeRecord* FindRuntimeTypeByName(const char* name, FindTypeNameMode mode)
{
    TypeRegistry* registry = Registry();
    if (registry == nullptr || name == nullptr)
        return nullptr;
    if (mode != kFindTypeNameCaseInsensitive)
    {
        auto it = registry->nameTable.find(name);
        return it != registry->nameTable.end() ? it->second : nullptr;
    }
    // The hash depends on letter case, so this mode scans the whole table and costs time in
    // proportion to the number of names.
    for (auto& entry : registry->nameTable)
    {
        if (EqualIgnoringAsciiCase(entry.first, name))
            return entry.second;
    }
    return nullptr;
}

const RuntimeTypeRecord* GetOrCreateUnregisteredRuntimeType(int32_t persistentTypeID)
{
    TypeRegistry* registry = RegistryOrError("GetOrCreateUnregisteredRuntimeType");
    if (registry == nullptr)
        return nullptr;
    // The common case, an ID seen before, needs only the shared read lock.
    if (const RuntimeTypeRecord* found = FindPlaceholder(*registry, persistentTypeID))
        return found;

    ReadWriteLock::AutoWriteLock lock(registry->placeholderLock);
    // Looked up again under the write lock, because another thread may have added the same ID
    // after the read lock was released. This keeps one record per ID, so callers may compare
    // pointers.
    auto it = registry->placeholders.find(persistentTypeID);
    if (it != registry->placeholders.end())
        return it->second;
    RuntimeTypeRecord* record = NewPlaceholder(persistentTypeID);
    if (record == nullptr)
        return nullptr;
    auto inserted = registry->placeholders.insert(persistentTypeID, record);
    // Nothing was stored, so the new record has no other owner and is freed here.
    if (inserted.first == registry->placeholders.end())
    {
        DeleteWithLabel(record, kMemBaseObject);
        return nullptr;
    }
    return record;
}

void FindAllDerivedTypes(const RuntimeTypeRecord* type, dynamic_array<const RuntimeTypeRecord*>& output,
                         FindDerivedTypesMode mode)
{
    // Stripped, placeholder and not yet numbered records have no range, so the output stays as it
    // was.
    if (type == nullptr || !type->HasAssignedIndex())
        return;
    const RuntimeTypeArray& array = gTypeArray;
    const uint32_t first = type->runtimeTypeIndex;
    if (first >= array.count || array.types[first] != type)
        return; // numbered by an earlier run: its range means nothing now
    // With index 1 and a descendant count of 2 the loop visits 1 and 2. The type itself comes
    // first, and it too is left out when it is abstract and abstract types are skipped.
    const uint32_t last = std::min<uint32_t>(first + type->descendantCount, array.count);
    output.reserve(output.size() + type->descendantCount);
    for (uint32_t i = first; i < last; ++i)
    {
        const RuntimeTypeRecord* t = array.types[i];
        if (t == nullptr || (mode == kFindDerivedTypesSkipAbstract && t->isAbstract))
            continue;
        output.push_back(t);
    }
}

// The reference stays valid across destroying and recreating the registry, as the array is a
// global; only its contents change.
const RuntimeTypeArray& GetRuntimeTypeArray()
{
    return gTypeArray;
}

const RuntimeTypeRecord* GetRuntimeTypeByIndex(uint32_t runtimeTypeIndex)
{
    // The count is 0 before the first numbering and after destruction, so every index, the
    // unassigned value included, then gives null.
    return runtimeTypeIndex < gTypeArray.count ? gTypeArray.types[runtimeTypeIndex] : nullptr;
}
