// The liveness walk. While the world is stopped nothing here may call malloc (a suspended thread
// may hold its lock), so the walk's stack and visited set live in anonymous mappings that grow with
// mremap.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Liveness.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/StaticFields.h"

#include <atomic>
#include <cstring>
#include <sys/mman.h>

namespace scripting
{
namespace
{
// Walks the managed object graph from given roots or from static fields and reports, in batches,
// the reachable objects that match a class filter. LivenessBegin allocates the working memory,
// takes the statics lock and stops the world; LivenessFromRoot and LivenessFromStatics may then be
// called repeatedly, and LivenessEnd undoes it all. Push marks an object visited and stacks it,
// while Drain pops, reports and pushes its children. The visited set lasts for the whole walk, so
// an object shared by several roots is reported once.
constexpr std::size_t kInitialMappingBytes = 64 * 1024;
// Largest mapping a walk asks for; beyond it a request fails instead of overflowing the size.
constexpr std::size_t kMaxMappingBytes = std::size_t(1) << 40;
// Batches larger than this are reported in chunks of this size (still at most the caller's count).
constexpr std::size_t kMaxBatchObjects = std::size_t(1) << 20;

// A growable array of words in its own mapping. Failure to grow is remembered and ends the walk early
// (logged at the end) instead of crashing.
class MappedWords
{
public:
    ~MappedWords() { Release(); }

    // Makes room for at least the given number of words, doubling from 64 KiB. With 8-byte words,
    // 8192 words fit the first mapping and asking for 8193 grows it to 128 KiB. Fresh anonymous
    // pages read as zero, which VisitedSet depends on for its free slots.
    bool Reserve(std::size_t words)
    {
        if (words > kMaxMappingBytes / sizeof(std::uintptr_t))
            return false;
        const std::size_t bytes = words * sizeof(std::uintptr_t);
        if (bytes <= m_Bytes)
            return true;
        std::size_t grown = m_Bytes == 0 ? kInitialMappingBytes : m_Bytes * 2;
        while (grown < bytes)
            grown *= 2;
        // mremap may move the block, so a pointer taken from Data() before a successful Reserve
        // must not be used afterwards.
        void* data = m_Data == nullptr
                         ? mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                         : mremap(m_Data, m_Bytes, grown, MREMAP_MAYMOVE);
        // On failure the old mapping and its size stay as they were, so the words already stored
        // remain usable.
        if (data == MAP_FAILED)
            return false;
        m_Data = static_cast<std::uintptr_t*>(data);
        m_Bytes = grown;
        return true;
    }
    std::uintptr_t* Data() { return m_Data; }

private:
    void Release()
    {
        if (m_Data != nullptr)
            munmap(m_Data, m_Bytes);
        m_Data = nullptr;
        m_Bytes = 0;
    }

    std::uintptr_t* m_Data = nullptr;
    std::size_t m_Bytes = 0;
};

// Open-addressing set of object addresses (0 marks a free slot), kept at most half full.
class VisitedSet
{
public:
    bool Init() { return Rehash(kInitialMappingBytes / sizeof(std::uintptr_t)); }

    // True when the address was not in the set yet; false also when the set cannot grow (`failed`).
    bool Insert(std::uintptr_t address)
    {
        // Growing before the table passes half full guarantees that a probe meets a free slot and
        // ends. At capacity 8192, 4096 addresses fit; the next call asks for (4096 + 1) * 2 = 8194
        // slots and doubles the table first.
        if ((m_Count + 1) * 2 > m_Capacity && !Rehash(m_Capacity * 2))
        {
            m_Failed = true;
            return false;
        }
        if (!Place(m_Table.Data(), m_Capacity, address))
            return false;
        ++m_Count;
        return true;
    }
    bool Failed() const { return m_Failed; }

private:
    // The shift drops the low four address bits, which differ little between aligned objects, and
    // the multiplication spreads the rest.
    static std::size_t Hash(std::uintptr_t address) { return (address >> 4) * 0x9E3779B97F4A7C15ull; }

    static bool Place(std::uintptr_t* table, std::size_t capacity, std::uintptr_t address)
    {
        // Linear probing that wraps with a mask, so capacity must be a power of two. With capacity
        // 8, a probe starting at slot 7 goes on at slot 0.
        for (std::size_t i = Hash(address) & (capacity - 1);; i = (i + 1) & (capacity - 1))
        {
            if (table[i] == address)
                return false;
            if (table[i] == 0)
            {
                table[i] = address;
                return true;
            }
        }
    }

    bool Rehash(std::size_t capacity)
    {
        MappedWords next;
        if (!next.Reserve(capacity))
            return false;
        // Each address must be placed again, because its slot depends on the capacity mask.
        for (std::size_t i = 0; i < m_Capacity; ++i)
            if (m_Table.Data()[i] != 0)
                Place(next.Data(), capacity, m_Table.Data()[i]);
        std::swap(m_Table, next);
        m_Capacity = capacity;
        return true;
    }

    MappedWords m_Table;
    std::size_t m_Capacity = 0;
    std::size_t m_Count = 0;
    bool m_Failed = false;
};

// Set for the whole span from LivenessBegin to LivenessEnd, so a second walk is refused rather
// than stopping an already stopped world.
std::atomic<bool> g_WalkRunning{false};
} // namespace

struct LivenessState
{
    ClassRecord* filter = nullptr;
    std::size_t maxCount = 0;
    LivenessReportCallback report = nullptr;
    void* userData = nullptr;
    LivenessWorldCallback afterStart = nullptr;

    MappedWords batch; // up to maxCount objects
    std::size_t batchCount = 0;
    MappedWords stack;
    std::size_t stackCount = 0;
    VisitedSet visited;
    bool outOfMemory = false;
};

namespace
{
// Without a filter every class matches. Otherwise the class itself or any ancestor must be the
// filter; interfaces are not considered.
bool Matches(const LivenessState& state, ClassRecord* klass)
{
    if (state.filter == nullptr)
        return true;
    for (ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
        if (current == state.filter)
            return true;
    return false;
}

void Flush(LivenessState& state)
{
    if (state.batchCount == 0)
        return;
    // The callback runs while the world is stopped and receives the batch buffer itself. The
    // buffer is refilled from the start afterwards, so the callback must copy what it wants to
    // keep.
    state.report(reinterpret_cast<Object**>(state.batch.Data()), state.batchCount, state.userData);
    state.batchCount = 0;
}

void Push(LivenessState& state, Object* object)
{
    if (object == nullptr || state.outOfMemory)
        return;
    // Marking on push rather than on pop keeps duplicates off the stack and makes cycles end: if A
    // and B refer to each other, the second push of A is dropped here.
    if (!state.visited.Insert(reinterpret_cast<std::uintptr_t>(object)))
    {
        // Insert returns false both for an address seen before and for a failed growth; only the
        // latter may end the walk.
        state.outOfMemory = state.visited.Failed();
        return;
    }
    if (!state.stack.Reserve(state.stackCount + 1))
    {
        state.outOfMemory = true;
        return;
    }
    state.stack.Data()[state.stackCount++] = reinterpret_cast<std::uintptr_t>(object);
}

// Copying the bytes reads the slot without assuming that it is aligned or typed as an Object
// pointer.
Object* ReadReference(const unsigned char* address)
{
    Object* object;
    std::memcpy(&object, address, sizeof(object));
    return object;
}

bool IsValueClass(const ClassRecord* klass)
{
    return klass->m_Kind == ClassKind::kValueType || klass->m_Kind == ClassKind::kEnum;
}

void PushChildren(LivenessState& state, Object* object)
{
    ClassRecord* klass = object->m_Class;
    auto* base = reinterpret_cast<unsigned char*>(object);
    if (klass->m_Kind == ClassKind::kArray)
    {
        auto* array = static_cast<Array*>(object);
        const ClassRecord* element = klass->m_ElementClass;
        const std::size_t length = ArrayLength(array);
        // Elements of a reference class are the references themselves. Value elements lie inline,
        // so they are searched through the element class's offsets, and skipped altogether when it
        // has none.
        if (!IsValueClass(element))
        {
            for (std::size_t i = 0; i < length; ++i)
                Push(state, ReadReference(base + kArrayHeaderSize + i * kReferenceSize));
        }
        else if (!element->m_ReferenceOffsets.empty())
        {
            for (std::size_t i = 0; i < length; ++i)
            {
                const unsigned char* item = base + kArrayHeaderSize + i * element->m_ElementSize;
                // Reference offsets are counted from the start of a boxed object, but array
                // elements have no box header. An offset equal to kBoxedDataOffset thus lands on
                // the element's first byte.
                for (std::size_t offset : element->m_ReferenceOffsets)
                    Push(state, ReadReference(item + offset - kBoxedDataOffset));
            }
        }
        return;
    }
    // Climbing the parents covers inherited reference fields. A reference met twice does no harm,
    // since Push drops repeats.
    for (const ClassRecord* current = klass; current != nullptr; current = current->m_Parent)
        for (std::size_t offset : current->m_ReferenceOffsets)
            Push(state, ReadReference(base + offset));
}

void Drain(LivenessState& state)
{
    // An explicit stack replaces recursion, so a long linked list cannot exhaust the thread's call
    // stack. After a memory failure Push adds nothing more, and the loop still finishes the
    // objects already stacked.
    while (state.stackCount > 0)
    {
        auto* object = reinterpret_cast<Object*>(state.stack.Data()[--state.stackCount]);
        if (object->m_Class == nullptr)
            continue;
        if (Matches(state, object->m_Class))
        {
            state.batch.Data()[state.batchCount++] = reinterpret_cast<std::uintptr_t>(object);
            // Flushing as soon as the batch is full leaves room for the next store. With a batch
            // of 4, ten matches are reported as 4, 4 and, at LivenessEnd, 2.
            if (state.batchCount == state.maxCount)
                Flush(state);
        }
        // Children are followed even when the object itself did not match, since a match may be
        // reachable only through it.
        PushChildren(state, object);
    }
}

void VisitStatic(Object* object, void* userData)
{
    Push(*static_cast<LivenessState*>(userData), object);
}
} // namespace

LivenessState* LivenessBegin(ClassRecord* filter, std::size_t maxCount, LivenessReportCallback report,
                             void* userData, LivenessWorldCallback beforeStop,
                             LivenessWorldCallback afterStart)
{
    detail::EnsureRuntimeInitialized();
    if (report == nullptr || maxCount == 0)
    {
        detail::Log(LogLevel::kError, "LivenessBegin: %s",
                    report == nullptr ? "no report callback" : "zero batch size");
        return nullptr;
    }
    if (!ThreadIsAttached())
    {
        detail::Log(LogLevel::kError, "LivenessBegin called on a thread not attached to the runtime");
        return nullptr;
    }
    if (g_WalkRunning.exchange(true))
    {
        detail::Log(LogLevel::kError, "LivenessBegin: a liveness walk is already running");
        return nullptr;
    }
    auto* state = new LivenessState;
    state->filter = filter;
    state->maxCount = maxCount < kMaxBatchObjects ? maxCount : kMaxBatchObjects;
    state->report = report;
    state->userData = userData;
    state->afterStart = afterStart;
    // All first allocations happen here, while other threads still run. If one fails, the state is
    // deleted and the flag cleared, and neither world callback is called.
    if (!state->batch.Reserve(state->maxCount) || !state->visited.Init() || !state->stack.Reserve(1))
    {
        detail::Log(LogLevel::kError, "LivenessBegin: out of memory for a batch of %zu objects", maxCount);
        delete state;
        g_WalkRunning.store(false);
        return nullptr;
    }
    if (beforeStop != nullptr)
        beforeStop(userData);
    // The statics lock is taken before the stop. Were a suspended thread holding it, waiting for
    // it afterwards would never end.
    LockStatics();
    GC_stop_world_external();
    return state;
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (state == nullptr)
        return;
    Push(*state, root);
    Drain(*state);
}

void LivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    ForEachStaticReference(&VisitStatic, state);
    Drain(*state);
}

void LivenessEnd(LivenessState* state)
{
    if (state == nullptr)
        return;
    // Hands over the last partial batch while the world is still stopped, so the reported objects
    // cannot change under the callback.
    Flush(*state);
    GC_start_world_external();
    UnlockStatics();
    if (state->afterStart != nullptr)
        state->afterStart(state->userData);
    // Logging and deleting wait until the threads run again, because either may need the malloc
    // lock.
    if (state->outOfMemory)
        detail::Log(LogLevel::kError, "Liveness walk stopped early: out of memory for its visited set");
    delete state;
    // Cleared last, so a new walk can begin only once this one has given up its state.
    g_WalkRunning.store(false);
}
} // namespace scripting
