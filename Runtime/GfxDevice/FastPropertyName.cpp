/*
 * Maps shader property names to integer IDs and back. A name the built-in lookups know gets its
 * group's bits combined with its index; other names get consecutive dynamic IDs, starting with the
 * empty name at 0. InitName searches under the shared lock and inserts under the exclusive one;
 * before CreatePropertyNameRegistry has run, requests wait in a fixed queue that it answers.
 * Companion IDs, for a texture name with a suffix, are built on the same path and remembered per
 * dynamic name.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderSpinLock.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ShaderPropertySheetView.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// The math layer's sheet view names built-in vectors the way this registry does.
static_assert(uint32_t(ShaderBuiltinVectorNameId(0)) == kFastPropertyNameBuiltinVector);
// Both sides split an ID with this mask, so they have to agree on where the index ends and the
// group bits begin.
static_assert(uint32_t(kShaderBuiltinIndexMask) == kFastPropertyNameIndexMask);

namespace
{
struct NameEntry
{
    const char* name; // owned by the registry (shader label)
    int32_t id;
};

// Built-in names appear only in nameToIndex, while dynamic ones are in names as well. Both arrays
// point to the same copy of the text.
struct PropertyNameRegistry
{
    dynamic_array<NameEntry> nameToIndex{kMemShader};   // sorted by strcmp
    dynamic_array<const char*> names{kMemDynamicArray}; // by dynamic ID
    // Companion IDs by dynamic ID * 3 + companion; kCompanionUnknown until first asked.
    dynamic_array<int32_t> companions{kMemDynamicArray};
    // The next dynamic ID. It stays equal to names.size(), which is what makes an ID a valid index
    // into names.
    int32_t nextIndex = 0;
};

// Holds bare pointers, so the record and the text both have to live until the registry is made and
// the queue is answered.
struct PendingRequest
{
    FastPropertyName* out;
    const char* name;
};

// Guards the registry's contents, its publication and the pending queue. Lookups take it shared;
// inserting, queueing, publishing and taking down take it exclusively.
constinit ShaderSpinLock g_Lock;
// Null before creation and after destruction. The pointer is loaded again after each locking,
// because the registry can come or go while no lock is held.
constinit std::atomic<PropertyNameRegistry*> g_Registry{nullptr};
// Moved on (under the exclusive lock) as the registry is published and as it is taken down.
constinit std::atomic<uint32_t> g_RegistryGeneration{0};
// The graphics device core's name maps, installed from the start.
int32_t DeviceFind(bool (*find)(const char*, int&), const char* name)
{
    int index = -1;
    return find(name, index) ? int32_t(index) : -1;
}
const char* DeviceName(const char* (*name)(int), int32_t index)
{
    const char* text = name(int(index));
    // The device's placeholder text counts as no name, so callers see null for it as they do for
    // an unknown index.
    return text != nullptr && std::strcmp(text, kFastPropertyNameNoninit) != 0 ? text : nullptr;
}
constexpr BuiltinPropertyNameLookups kDeviceBuiltinLookups = {
    [](const char* name) { return DeviceFind(&FindBuiltinVectorParam, name); },
    [](const char* name) { return DeviceFind(&FindBuiltinMatrixParam, name); },
    [](const char* name) { return DeviceFind(&FindBuiltinTextureParam, name); },
    [](int32_t index) { return DeviceName(&GetBuiltinVectorParamName, index); },
    [](int32_t index) { return DeviceName(&GetBuiltinMatrixParamName, index); },
    [](int32_t index) { return DeviceName(&GetBuiltinTextureParamName, index); },
};
// SetBuiltinPropertyNameLookups replaces null with the device's table, so this always points to a
// table.
constinit std::atomic<const BuiltinPropertyNameLookups*> g_Builtins{&kDeviceBuiltinLookups};
constinit PendingRequest g_Pending[kFastPropertyNamePendingCapacity] = {};
constinit size_t g_PendingCount = 0; // under the exclusive lock

void LockShared()
{
    g_Lock.LockShared();
}
void UnlockShared()
{
    g_Lock.UnlockShared();
}
void LockExclusive()
{
    g_Lock.LockExclusive();
}
void UnlockExclusive()
{
    g_Lock.UnlockExclusive();
}

// The first entry whose name is not less than name.
const NameEntry* LowerBound(const PropertyNameRegistry& registry, const char* name)
{
    // The order is strcmp's byte order, the same that InsertLocked keeps; a different comparison
    // here would make the binary search miss names.
    return std::lower_bound(registry.nameToIndex.begin(), registry.nameToIndex.end(), name,
                            [](const NameEntry& entry, const char* key)
                            { return std::strcmp(entry.name, key) < 0; });
}

const NameEntry* FindEntry(const PropertyNameRegistry& registry, const char* name)
{
    const NameEntry* found = LowerBound(registry, name);
    return found != registry.nameToIndex.end() && std::strcmp(found->name, name) == 0 ? found : nullptr;
}

// The built-in ID of a name, or -1.
int32_t FindBuiltinID(const char* name)
{
    const BuiltinPropertyNameLookups* lookups = g_Builtins.load(std::memory_order_acquire);
    if (lookups == nullptr)
        return kFastPropertyNameUninitialized;
    const struct
    {
        int32_t (*find)(const char*);
        uint32_t bits;
    } groups[] = {{lookups->findVector, kFastPropertyNameBuiltinVector},
                  {lookups->findMatrix, kFastPropertyNameBuiltinMatrix},
                  {lookups->findTexture, kFastPropertyNameBuiltinTexture}};
    // The groups are asked in the order vector, matrix, texture, and the first hit wins. A vector
    // at index 3 becomes kFastPropertyNameBuiltinVector | 3; an index too large for the mask would
    // spill into the group bits and is passed over.
    for (const auto& group : groups)
    {
        const int32_t index = group.find != nullptr ? group.find(name) : -1;
        if (index >= 0 && uint32_t(index) <= kFastPropertyNameIndexMask)
            return int32_t(group.bits | uint32_t(index));
    }
    return kFastPropertyNameUninitialized;
}

char* CopyName(const char* name)
{
    // The terminator is counted and copied with the text.
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(MALLOC_ALIGNED(kMemShader, length, 16));
    if (copy != nullptr)
        std::memcpy(copy, name, length);
    return copy;
}

void FreeName(const char* name)
{
    FREE_WITH_LABEL(kMemShader, const_cast<char*>(name));
}

// Enters copy (owned from here on) under builtinID or a new dynamic ID and returns the ID; when the
// name is there already, frees copy and returns the existing ID. The caller holds the exclusive lock
// or owns the unpublished registry.
int32_t InsertLocked(PropertyNameRegistry& registry, char* copy, int32_t builtinID, bool& freeCopy)
{
    // The copy is not freed here: the flag tells the caller to do it, which lets InitName free
    // outside the lock.
    freeCopy = false;
    // Searched again although InitName has just looked, because another thread may have entered
    // the name between the two locks.
    const NameEntry* at = LowerBound(registry, copy);
    if (at != registry.nameToIndex.end() && std::strcmp(at->name, copy) == 0)
    {
        freeCopy = true;
        return at->id;
    }
    const bool dynamic = builtinID == kFastPropertyNameUninitialized;
    // A dynamic ID past the index mask would run into the group bits and read as a built-in one.
    if (dynamic && uint32_t(registry.nextIndex) > kFastPropertyNameIndexMask)
    {
        freeCopy = true;
        return kFastPropertyNameUninitialized;
    }
    const int32_t id = dynamic ? registry.nextIndex : builtinID;
    // With "", "_A" and "_C" present, "_B" goes to position 2 and "_C" moves to 3. Positions shift
    // but IDs do not, as each entry carries its own.
    const size_t position = size_t(at - registry.nameToIndex.begin());
    if (dynamic && !registry.names.push_back(copy))
    {
        freeCopy = true;
        return kFastPropertyNameUninitialized;
    }
    // A successful insert returns the new entry, so end() means there was no memory. The name
    // pushed just before is then taken off again, or names would run one ahead of nextIndex.
    if (registry.nameToIndex.insert(registry.nameToIndex.begin() + position, NameEntry{copy, id}) ==
        registry.nameToIndex.end())
    {
        if (dynamic)
            registry.names.pop_back();
        freeCopy = true;
        return kFastPropertyNameUninitialized;
    }
    // Counted only after both arrays hold the name, so a failed insert uses up no ID.
    if (dynamic)
        ++registry.nextIndex;
    return id;
}

// Registers a name into a registry nobody else sees yet.
int32_t RegisterUnpublished(PropertyNameRegistry& registry, const char* name)
{
    // The placeholder is the text FastPropertyNameGetName gives for "no ID", so it maps back to
    // that and is never entered.
    if (std::strcmp(name, kFastPropertyNameNoninit) == 0)
        return kFastPropertyNameUninitialized;
    char* copy = CopyName(name);
    if (copy == nullptr)
        return kFastPropertyNameUninitialized;
    bool freeCopy = false;
    const int32_t id = InsertLocked(registry, copy, FindBuiltinID(name), freeCopy);
    if (freeCopy)
        FreeName(copy);
    return id;
}

void CreateRegistryStatic(void*)
{
    // The registry may have been created directly before the runtime statics run, and then there
    // is nothing to do.
    if (!IsPropertyNameRegistryCreated())
        CreatePropertyNameRegistry();
}

void DestroyRegistryStatic(void*)
{
    DestroyPropertyNameRegistry();
}

// Ties the registry to the runtime statics from this global's construction to its destruction. The
// record is a member, so it lives as long as the registration.
struct RegistryStaticRegistration
{
    RegistryStaticRegistration()
    {
        RegisterRuntimeStatic(&record, &CreateRegistryStatic, &DestroyRegistryStatic, 0, nullptr);
    }
    ~RegistryStaticRegistration() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
RegistryStaticRegistration g_RegistryStatic;
} // namespace

void SetBuiltinPropertyNameLookups(const BuiltinPropertyNameLookups* lookups)
{
    // Null puts the device's own lookups back. Names already registered keep the IDs they have.
    g_Builtins.store(lookups != nullptr ? lookups : &kDeviceBuiltinLookups, std::memory_order_release);
}

namespace
{
// Before start-up a record is queued and given its ID when the registry is made; `mayQueue` false
// (a caller whose record does not outlive the call) answers uninitialised with an error instead.
void InitName(FastPropertyName* out, const char* name, bool mayQueue)
{
    if (out == nullptr || name == nullptr)
    {
        ErrorString("FastPropertyNameInit: no name record or no name");
        return;
    }
    // The first check costs no lock. It is repeated under the exclusive lock because the registry
    // may have been published in between; the request then takes the normal path below and does
    // not land in a queue that has already been answered.
    if (g_Registry.load(std::memory_order_acquire) == nullptr)
    {
        LockExclusive();
        if (g_Registry.load(std::memory_order_relaxed) == nullptr)
        {
            if (!mayQueue)
            {
                UnlockExclusive();
                out->index = kFastPropertyNameUninitialized;
                ErrorStringMsg("FastPropertyNameFromString: '%s' asked before the property names start; "
                               "it has no ID",
                               name);
                return;
            }
            const bool queued = g_PendingCount < kFastPropertyNamePendingCapacity;
            // Nothing is written to the record yet; its index is filled in when
            // CreatePropertyNameRegistry works through the queue.
            if (queued)
                g_Pending[g_PendingCount++] = PendingRequest{out, name};
            UnlockExclusive();
            if (!queued)
                ErrorStringMsg(
                    "FastPropertyNameInit: more than %zu names registered before start-up; '%s' is left "
                    "without an ID",
                    kFastPropertyNamePendingCapacity, name);
            return;
        }
        UnlockExclusive();
    }
    // "" is the registry's first name, ID 0; the render state asks for it for every unnamed value.
    if (name[0] == '\0')
    {
        // Answered without lock or search, which relies on CreatePropertyNameRegistry registering
        // "" before any other name.
        out->index = 0;
        return;
    }
    if (std::strcmp(name, kFastPropertyNameNoninit) == 0)
    {
        out->index = kFastPropertyNameUninitialized;
        return;
    }

    // The common case, a name already known, needs only the shared lock, so such lookups can run
    // side by side.
    LockShared();
    if (PropertyNameRegistry* registry = g_Registry.load(std::memory_order_acquire))
    {
        if (const NameEntry* found = FindEntry(*registry, name))
        {
            out->index = found->id;
            UnlockShared();
            return;
        }
    }
    UnlockShared();

    // Not known: the built-in lookups and the copy run without the lock.
    const int32_t builtinID = FindBuiltinID(name);
    char* copy = CopyName(name);
    if (copy == nullptr)
    {
        ErrorStringMsg("FastPropertyNameInit: could not store the name '%s'", name);
        return;
    }
    // Starts as true so that the copy is freed when the registry has gone by the time the
    // exclusive lock is held. InsertLocked clears it when it takes the copy over.
    bool freeCopy = true;
    int32_t id = kFastPropertyNameUninitialized;
    LockExclusive();
    if (PropertyNameRegistry* registry = g_Registry.load(std::memory_order_relaxed))
        id = InsertLocked(*registry, copy, builtinID, freeCopy);
    UnlockExclusive();
    if (freeCopy)
        FreeName(copy);
    if (id == kFastPropertyNameUninitialized)
        ErrorStringMsg("FastPropertyNameInit: the name '%s' could not be registered", name);
    out->index = id;
}
} // namespace

void FastPropertyNameInit(FastPropertyName* out, const char* name)
{
    InitName(out, name, true);
}

int32_t FastPropertyNameFromString(const char* name)
{
    FastPropertyName result;
    InitName(&result, name, false);
    return result.index;
}

namespace
{
constexpr int32_t kCompanionUnknown = -2;
// Indexed by the value of FastPropertyCompanion and also the order of the remembered slots, so the
// two orders have to match.
constexpr const char* kCompanionSuffixes[3] = {"_ST", "_TexelSize", "_HDR"};

// The joined name's ID; names that fit are joined on the stack.
int32_t JoinedCompanionID(int32_t textureName, const char* suffix)
{
    const char* base = FastPropertyNameGetName(FastPropertyName{textureName});
    const size_t baseLength = std::strlen(base);
    const size_t suffixLength = std::strlen(suffix);
    FastPropertyName registered;
    char joined[256];
    // The strict comparison leaves a byte for the terminator, so at most 255 characters are joined
    // here. "_MainTex" with "_ST" is 8 + 3 characters, and copying 4 bytes of the suffix puts the
    // terminator at index 11.
    if (baseLength + suffixLength < sizeof(joined))
    {
        std::memcpy(joined, base, baseLength);
        std::memcpy(joined + baseLength, suffix, suffixLength + 1);
        FastPropertyNameInit(&registered, joined);
        return registered.index;
    }
    core::string name(base);
    name += suffix;
    FastPropertyNameInit(&registered, name.c_str());
    return registered.index;
}
} // namespace

int32_t FastPropertyNameCompanion(int32_t textureName, FastPropertyCompanion which)
{
    const int32_t slot = int32_t(which);
    if (slot < 0 || slot > 2)
    {
        ErrorStringMsg("FastPropertyNameCompanion: no companion %d", int(slot));
        return kFastPropertyNameUninitialized;
    }
    // Only dynamic names have slots in the companion table; built-in and negative IDs are joined
    // anew at each call.
    const bool dynamic = textureName >= 0 && !FastPropertyName{textureName}.IsBuiltin();
    // Three slots per name: texture 7 with companion 1 has key 7 * 3 + 1 = 22.
    const size_t key = dynamic ? size_t(textureName) * 3u + size_t(slot) : 0;
    PropertyNameRegistry* asked = nullptr;
    if (dynamic)
    {
        LockShared();
        asked = g_Registry.load(std::memory_order_acquire);
        // The table grows only when an ID is remembered, so it can be shorter than names need; a
        // key past its end counts as not asked yet.
        const int32_t known = asked != nullptr && key < asked->companions.size() ? asked->companions[key]
                                                                                 : kCompanionUnknown;
        UnlockShared();
        if (known != kCompanionUnknown)
            return known;
    }
    // Called without the lock, because both the name lookup and the registration inside it take
    // the lock themselves.
    const int32_t id = JoinedCompanionID(textureName, kCompanionSuffixes[slot]);
    // Remembered only for a name of this registry that got an ID (the registry may have gone).
    if (dynamic && asked != nullptr && id != kFastPropertyNameUninitialized)
    {
        LockExclusive();
        PropertyNameRegistry* registry = g_Registry.load(std::memory_order_relaxed);
        // The lock was released while the name was joined, so the registry is compared with the
        // one asked before anything is written.
        if (registry == asked && size_t(textureName) < registry->names.size())
        {
            const size_t old = registry->companions.size();
            // Grows to cover each name known now: with 10 names that is 30 slots. The new ones are
            // uninitialised and have to be filled with the unknown mark, or stray values would be
            // returned as IDs.
            if (old <= key && registry->companions.resize_uninitialized(registry->names.size() * 3u))
                std::fill(registry->companions.begin() + old, registry->companions.end(), kCompanionUnknown);
            // Fails when the table could not grow; the ID is then returned but not remembered.
            if (key < registry->companions.size())
                registry->companions[key] = id;
        }
        UnlockExclusive();
    }
    return id;
}

// The text of a dynamic name belongs to the registry, so the pointer holds until
// DestroyPropertyNameRegistry frees it. An ID without a name gives the placeholder, never null.
const char* FastPropertyNameGetName(FastPropertyName name)
{
    if (name.index == kFastPropertyNameUninitialized)
        return kFastPropertyNameNoninit;
    if (name.IsBuiltin())
    {
        const BuiltinPropertyNameLookups* lookups = g_Builtins.load(std::memory_order_acquire);
        // Splits the ID the way FindBuiltinID joined it: the low bits are the index, the rest is
        // the group.
        const int32_t index = int32_t(uint32_t(name.index) & kFastPropertyNameIndexMask);
        const uint32_t group = uint32_t(name.index) & ~kFastPropertyNameIndexMask;
        const char* (*lookup)(int32_t) = nullptr;
        if (lookups != nullptr)
            lookup = group == kFastPropertyNameBuiltinVector   ? lookups->vectorName
                     : group == kFastPropertyNameBuiltinMatrix ? lookups->matrixName
                                                               : lookups->textureName;
        const char* text = lookup != nullptr ? lookup(index) : nullptr;
        return text != nullptr ? text : kFastPropertyNameNoninit;
    }
    const char* text = kFastPropertyNameNoninit;
    LockShared();
    if (PropertyNameRegistry* registry = g_Registry.load(std::memory_order_acquire))
    {
        // The cast turns a negative index into a huge one, so this one test covers both ends of
        // the range.
        if (size_t(name.index) < registry->names.size())
            text = registry->names[size_t(name.index)];
    }
    UnlockShared();
    return text;
}

bool CreatePropertyNameRegistry()
{
    // The device's built-in name maps come first, so queued built-in names get their built-in IDs
    // (outside the lock: they allocate; building twice does nothing).
    BuildBuiltinParamNameMaps();
    void* memory = MALLOC_ALIGNED(kMemShader, sizeof(PropertyNameRegistry), 16);
    if (memory == nullptr)
    {
        ErrorString("CreatePropertyNameRegistry: out of memory");
        return false;
    }
    PropertyNameRegistry* registry = new (memory) PropertyNameRegistry();
    // The queue is answered before the registry is published, so queued names get the IDs right
    // after "" whatever other threads register meanwhile (they wait for the lock).
    LockExclusive();
    // Another caller published first. This registry is dropped while still empty, and false means
    // only that this call did not create one.
    if (g_Registry.load(std::memory_order_relaxed) != nullptr)
    {
        UnlockExclusive();
        registry->~PropertyNameRegistry();
        FREE_WITH_LABEL(kMemShader, registry);
        return false;
    }
    // Has to come first: it gives "" the ID 0 that InitName returns without looking.
    RegisterUnpublished(*registry, "");
    // The exclusive lock is already held, so the names go through RegisterUnpublished, which takes
    // no lock. If none is built in, the queue "_A", "_B", "_A" gets 1, 2, 1.
    for (size_t i = 0; i < g_PendingCount; ++i)
        g_Pending[i].out->index = RegisterUnpublished(*registry, g_Pending[i].name);
    g_PendingCount = 0;
    // The release store comes after the queue is answered and pairs with the acquire loads, so a
    // thread that sees the pointer also sees the filled registry.
    g_Registry.store(registry, std::memory_order_release);
    g_RegistryGeneration.fetch_add(1, std::memory_order_acq_rel);
    UnlockExclusive();
    return true;
}

void DestroyPropertyNameRegistry()
{
    LockExclusive();
    // Taking the pointer under the exclusive lock waits for readers still inside and lets no new
    // one in, so the memory can be freed after unlocking.
    PropertyNameRegistry* registry = g_Registry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry != nullptr)
        g_RegistryGeneration.fetch_add(1, std::memory_order_acq_rel);
    UnlockExclusive();
    if (registry == nullptr)
        return;
    DestroyBuiltinParamNameMaps();
    // nameToIndex holds each copy exactly once, built-in names included. Going through names would
    // miss those.
    for (const NameEntry& entry : registry->nameToIndex)
        FreeName(entry.name);
    registry->~PropertyNameRegistry();
    FREE_WITH_LABEL(kMemShader, registry);
}

bool IsPropertyNameRegistryCreated()
{
    return g_Registry.load(std::memory_order_acquire) != nullptr;
}

// Moves by one at publication and by one at removal, so a holder of IDs can tell that they may
// belong to an earlier registry.
uint32_t PropertyNameRegistryGeneration()
{
    return g_RegistryGeneration.load(std::memory_order_acquire);
}

size_t GetPropertyNameCount()
{
    size_t count = 0;
    LockShared();
    // Counts dynamic names, the empty one included. Built-in names have no place in names and are
    // left out.
    if (PropertyNameRegistry* registry = g_Registry.load(std::memory_order_acquire))
        count = registry->names.size();
    UnlockShared();
    return count;
}

uint32_t FastPropertyNameHash(const char* name)
{
    if (name == nullptr)
        return 0;
    // The CRC is cut to the mask, so different names can share a hash.
    return ComputeCrc32(name, std::strlen(name)) & kFastPropertyNameHashMask;
}

void FastPropertyNameFindByHash(FastPropertyName* out, uint32_t hash)
{
    if (out == nullptr)
        return;
    // Set first, so that a missing registry or a hash without a match leaves the record
    // uninitialised.
    out->index = kFastPropertyNameUninitialized;
    LockShared();
    if (PropertyNameRegistry* registry = g_Registry.load(std::memory_order_acquire))
    {
        // Ascending name order; the last match wins.
        for (const NameEntry& entry : registry->nameToIndex)
        {
            // Hashes each stored name on every call, so the cost grows with the registry. Built-in
            // names are found only if they were registered by name before.
            if (FastPropertyNameHash(entry.name) == hash)
                out->index = entry.id;
        }
    }
    UnlockShared();
}
