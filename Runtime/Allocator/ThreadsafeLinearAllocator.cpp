#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Allocator/AllocatorPoisoning.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

// The 12 bytes in front of every block handed out.
struct ThreadsafeLinearAllocator::Header
{
    uint32_t size;           // requested size
    uint32_t offsetAndBlock; // (user pointer - raw area) << 9 | overflow bit | block index
    uint32_t frameAndGuard;  // frame index << 28 | live or freed guard; always accessed atomically
};

namespace
{
constexpr uint32_t kBlockIndexMask = 0xFF;
constexpr uint32_t kOverflowBit = 1u << 8;
constexpr uint32_t kOffsetShift = 9;
constexpr uint32_t kFrameShift = 28;
constexpr uint32_t kGuardMask = (1u << kFrameShift) - 1;
constexpr uint32_t kLiveBlockGuard = 0x0A11C8E;
constexpr uint32_t kFreedBlockGuard = 0x0F4EE0D;
static_assert(kLiveBlockGuard != kFreedBlockGuard && kLiveBlockGuard <= kGuardMask &&
              kFreedBlockGuard <= kGuardMask);
static_assert(kMaxLinearAlignment + kLinearHeaderSize < (size_t(1) << (32 - kOffsetShift)));
static_assert(kMaxLinearBlocks - 1 <= int(kBlockIndexMask));

constexpr uint64_t kOneLiveAllocation = uint64_t(1) << 32;

// Neighbouring allocations may share one of the sanitizer's 8-byte granules, and threads free and
// allocate neighbours at once. So a free poisons only the granules wholly inside its allocation (no
// one else writes their shadow), and an allocation unpoisons every granule it touches with whole-
// granule writes of "addressable", which a neighbour doing the same cannot spoil.
constexpr uintptr_t kPoisonGranule = 8;

void PoisonWholeGranules(const char* start, size_t size)
{
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + kPoisonGranule - 1) & ~(kPoisonGranule - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(kPoisonGranule - 1);
    if (end > begin)
        PoisonAllocatorRange(reinterpret_cast<const void*>(begin), end - begin);
}

void UnpoisonTouchedGranules(const char* start, size_t size)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(start) & ~(kPoisonGranule - 1);
    const uintptr_t end =
        (reinterpret_cast<uintptr_t>(start) + size + kPoisonGranule - 1) & ~(kPoisonGranule - 1);
    UnpoisonAllocatorRange(reinterpret_cast<const void*>(begin), end - begin);
}

const char kInvalidPointerMessage[] =
    "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
const char kInvalidReallocMessage[] =
    "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Reallocate!";
const char kOldAllocationsMessage[] =
    "Internal: JobTempAlloc has allocations that are more than 4 frames old - "
    "this is not allowed and likely a leak";
const char kRemainingAllocationsMessage[] =
    "Internal: There are remaining Allocations on the JobTempAlloc. This is "
    "a leak, and will impact performance";
const char kDebugHintMessage[] =
    "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator.cpp. "
    "This will output the callstacks of the leaked allocations";

uint32_t LiveOf(uint64_t state)
{
    return static_cast<uint32_t>(state >> 32);
}

size_t UsedOf(uint64_t state)
{
    return static_cast<uint32_t>(state);
}

bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

void LogWarningNoStack(const char* message)
{
    LogStringWithMode(kLogModeWarning | kLogModeDontExtractStackTrace, __LINE__, 0, "%s", message);
}
} // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks,
                                                     bool warnOnOldAllocations, const char* name,
                                                     MemoryManager* manager)
    : BaseAllocator(name), m_BlockSize(std::min(blockSize, kMaxLinearBlockSize)),
      m_MaxBlocks(std::clamp(maxBlocks, 1, kMaxLinearBlocks)), m_WarnOnOldAllocations(warnOnOldAllocations),
      m_Manager(manager)
{
    static_assert(sizeof(Header) == kLinearHeaderSize, "the header is 12 bytes");
    AssertMsg(blockSize <= kMaxLinearBlockSize,
              "ThreadsafeLinearAllocator %s: block size %zu exceeds %zu bytes", name, blockSize,
              kMaxLinearBlockSize);
    AssertMsg(maxBlocks >= 1 && maxBlocks <= kMaxLinearBlocks,
              "ThreadsafeLinearAllocator %s: %d blocks requested; 1 to %d are possible", name, maxBlocks,
              kMaxLinearBlocks);
    // The block table and the blocks come straight from the system heap: they are the memory behind
    // the labels this allocator serves.
    m_Blocks = static_cast<Block*>(malloc(sizeof(Block) * static_cast<size_t>(m_MaxBlocks)));
    if (m_Blocks == nullptr)
    {
        ErrorStringMsg("ThreadsafeLinearAllocator %s: could not allocate its block table", name);
        m_MaxBlocks = 0;
        return;
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block();
    AddBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        UnpoisonAllocatorRange(m_Blocks[i].start, m_BlockSize);
        free(m_Blocks[i].start);
    }
    for (int i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    free(m_Blocks);
    m_Blocks = nullptr;
    m_NumBlocks.store(0);
    m_CurrentBlock.store(-1);
}

size_t ThreadsafeLinearAllocator::NormalizeAlignment(size_t alignment) const
{
    if (alignment < kMinLinearAlignment)
        return kMinLinearAlignment;
    if (!IsPowerOfTwo(alignment) || alignment > kMaxLinearAlignment)
        return 0;
    return alignment;
}

// Resets an empty block's used bytes. Fails when an allocation reached the block since it was read,
// which is what makes the reset safe against threads still bumping a block they read earlier.
bool ThreadsafeLinearAllocator::TryResetBlock(int index)
{
    uint64_t state = m_Blocks[index].state.load();
    if (LiveOf(state) != 0)
        return false;
    return m_Blocks[index].state.compare_exchange_strong(state, 0);
}

// Makes an empty block current, or a new one while the limit allows. Called with the mutex held (or
// from the constructor); `full` is the block that just ran out of room (-1 for none).
bool ThreadsafeLinearAllocator::AddBlock(int full)
{
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (i != full && TryResetBlock(i))
        {
            m_CurrentBlock.store(i);
            return true;
        }
    }
    // The full block itself may have emptied; without this a single-block allocator would overflow for
    // ever once its block had filled up.
    if (full >= 0 && TryResetBlock(full))
    {
        m_CurrentBlock.store(full);
        return true;
    }
    if (count >= m_MaxBlocks)
        return false;
    char* start = static_cast<char*>(malloc(m_BlockSize));
    if (start == nullptr)
        return false;
    // Nothing of a block is usable until it is handed out.
    PoisonAllocatorRange(start, m_BlockSize);
    m_Blocks[count].start = start;
    m_Blocks[count].state.store(0);
    m_NumBlocks.store(count + 1);
    m_CurrentBlock.store(count);
    return true;
}

void ThreadsafeLinearAllocator::SwitchFullBlock(int full)
{
    Mutex::AutoLock lock(m_Mutex);
    // Only the first thread to find the block full replaces it.
    if (m_CurrentBlock.load() != full)
        return;
    if (!AddBlock(full))
    {
        int expected = full;
        m_CurrentBlock.compare_exchange_strong(expected, -1);
    }
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    const size_t a = NormalizeAlignment(alignment);
    if (a == 0)
    {
        ErrorStringMsg("ThreadsafeLinearAllocator %s: alignment %zu is not supported", m_Name, alignment);
        return nullptr;
    }
    // The header keeps the size in 32 bits.
    if (size > UINT32_MAX - a - kLinearHeaderSize)
    {
        ErrorStringMsg("ThreadsafeLinearAllocator %s: a request of %zu bytes is too large", m_Name, size);
        return nullptr;
    }
    const size_t need = size + a + kLinearHeaderSize - 1;
    if (need < m_BlockSize)
    {
        if (void* block = AllocateInBlocks(size, a, need))
            return block;
    }
    return AllocateOverflow(size, a, need);
}

void* ThreadsafeLinearAllocator::AllocateInBlocks(size_t size, size_t alignment, size_t need)
{
    for (;;)
    {
        const int current = m_CurrentBlock.load();
        if (current < 0)
            return nullptr;
        Block& block = m_Blocks[current];
        uint64_t state = block.state.load();
        while (UsedOf(state) + need <= m_BlockSize)
        {
            if (block.state.compare_exchange_weak(state, state + kOneLiveAllocation + need))
            {
                char* raw = block.start + UsedOf(state);
                // The header and the requested bytes; whole granules of padding stay poisoned.
                const uintptr_t u = UserAddressOf(raw, alignment);
                UnpoisonTouchedGranules(reinterpret_cast<char*>(u - kLinearHeaderSize),
                                        kLinearHeaderSize + size);
                return WriteHeader(raw, size, alignment, static_cast<uint32_t>(current));
            }
        }
        SwitchFullBlock(current);
    }
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t alignment, size_t need)
{
    // Failure is reported once, by the manager call that reached this allocator. The raw area is
    // aligned as the block is, so the block lies a fixed distance past it (OverflowOffsetOf).
    char* raw = static_cast<char*>(
        Manager().Allocate(need, std::max<size_t>(alignment, kDefaultMemoryAlignment), kMemTempOverflow,
                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (raw == nullptr)
        return nullptr;
    m_NumOverflowAllocations.fetch_add(1);
    return WriteHeader(raw, size, alignment, kOverflowBit);
}

uintptr_t ThreadsafeLinearAllocator::UserAddressOf(const char* raw, size_t alignment)
{
    const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    return (r + alignment + kLinearHeaderSize - 1) & ~uintptr_t(alignment - 1);
}

void* ThreadsafeLinearAllocator::WriteHeader(char* raw, size_t size, size_t alignment, uint32_t blockWord)
{
    const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t u = UserAddressOf(raw, alignment);
    Header* header = reinterpret_cast<Header*>(u - kLinearHeaderSize);
    header->size = static_cast<uint32_t>(size);
    header->offsetAndBlock = static_cast<uint32_t>(u - r) << kOffsetShift | blockWord;
    const uint32_t frame = m_FrameIndex.load();
    std::atomic_ref<uint32_t>(header->frameAndGuard).store(frame << kFrameShift | kLiveBlockGuard);
    m_FrameAllocations[frame].fetch_add(1);
    return reinterpret_cast<void*>(u);
}

// The guard says live and the rest of the header agrees with it. Reads only the 12 header bytes.
bool ThreadsafeLinearAllocator::HeaderIsLive(const char* block) const
{
    if (block == nullptr || reinterpret_cast<uintptr_t>(block) % kMinLinearAlignment != 0)
        return false;
    // A freed block's header is poisoned (sanitizer builds): it is not read, the block is not live.
    if (IsAllocatorRangePoisoned(block - kLinearHeaderSize, kLinearHeaderSize))
        return false;
    Header* header = reinterpret_cast<Header*>(const_cast<char*>(block) - kLinearHeaderSize);
    const uint32_t guard = std::atomic_ref<uint32_t>(header->frameAndGuard).load();
    if ((guard & kGuardMask) != kLiveBlockGuard || (guard >> kFrameShift) >= kLinearFrameCount)
        return false;
    const uint32_t word = header->offsetAndBlock;
    const size_t offset = word >> kOffsetShift;
    if (offset < kLinearHeaderSize || offset > kMaxLinearAlignment + kLinearHeaderSize)
        return false;
    if ((word & kOverflowBit) != 0)
        return (word & kBlockIndexMask) == 0 && m_NumOverflowAllocations.load() > 0;
    const int index = static_cast<int>(word & kBlockIndexMask);
    if (index >= m_NumBlocks.load())
        return false;
    const char* start = m_Blocks[index].start;
    return block >= start + offset && block + header->size <= start + m_BlockSize;
}

void ThreadsafeLinearAllocator::Deallocate(void* block)
{
    Release(block);
}

bool ThreadsafeLinearAllocator::Release(void* block)
{
    if (block == nullptr)
        return false;
    char* u = static_cast<char*>(block);
    Header* header = reinterpret_cast<Header*>(u - kLinearHeaderSize);
    // The exchange of the guard makes exactly one of two racing frees of one block succeed.
    uint32_t guard = HeaderIsLive(u) ? std::atomic_ref<uint32_t>(header->frameAndGuard).load() : 0;
    if ((guard & kGuardMask) != kLiveBlockGuard ||
        !std::atomic_ref<uint32_t>(header->frameAndGuard)
             .compare_exchange_strong(guard, (guard & ~kGuardMask) | kFreedBlockGuard))
    {
        ErrorString(kInvalidPointerMessage);
        return false;
    }
    m_FrameAllocations[guard >> kFrameShift].fetch_sub(1);
    const uint32_t word = header->offsetAndBlock;
    if ((word & kOverflowBit) != 0)
    {
        Manager().Free(u - (word >> kOffsetShift), kMemTempOverflow);
        m_NumOverflowAllocations.fetch_sub(1);
        return true;
    }
    // Poisoned before the live count drops: once it does, the block may be reset and handed out again.
    PoisonWholeGranules(reinterpret_cast<char*>(header), kLinearHeaderSize + header->size);
    ReleaseInBlock(static_cast<int>(word & kBlockIndexMask));
    return true;
}

void ThreadsafeLinearAllocator::ReleaseInBlock(int index)
{
    const uint64_t previous = m_Blocks[index].state.fetch_sub(kOneLiveAllocation);
    if (LiveOf(previous) != 1 || m_CurrentBlock.load() != -1)
        return;
    // Every block was full: the one that just emptied becomes current again.
    Mutex::AutoLock lock(m_Mutex);
    if (m_CurrentBlock.load() != -1)
        return;
    // When a late allocation reached the block meanwhile it keeps its used bytes; it is still
    // consistent and may become current as it is.
    TryResetBlock(index);
    m_CurrentBlock.store(index);
}

// True only when the block was freed here: one of this allocator's blocks, or an overflow block whose
// header checks out.
bool ThreadsafeLinearAllocator::FreeIfOwned(void* block)
{
    const char* p = static_cast<const char*>(block);
    if (!OwnsPointer(p))
        return false;
    return Release(block);
}

void* ThreadsafeLinearAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!HeaderIsLive(static_cast<char*>(block)))
    {
        ErrorString(kInvalidReallocMessage);
        return nullptr;
    }
    const size_t a = NormalizeAlignment(alignment);
    const size_t oldSize =
        reinterpret_cast<const Header*>(static_cast<char*>(block) - kLinearHeaderSize)->size;
    if (a != 0 && oldSize >= size && reinterpret_cast<uintptr_t>(block) % a == 0)
        return block;
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, block, std::min(size, oldSize));
    Deallocate(block);
    return moved;
}

bool ThreadsafeLinearAllocator::IsInsideBlocks(const char* pointer) const
{
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (pointer >= m_Blocks[i].start && pointer < m_Blocks[i].start + m_BlockSize)
            return true;
    }
    return false;
}

// Overflow blocks are recognised by IsOverflowBlock, which reads no header outside a block of the
// overflow label, since the pointer may belong to anyone.
bool ThreadsafeLinearAllocator::OwnsPointer(const void* pointer)
{
    if (pointer == nullptr)
        return false;
    const char* p = static_cast<const char*>(pointer);
    return IsInsideBlocks(p) || (m_NumOverflowAllocations.load() > 0 && IsOverflowBlock(p));
}

// An overflow block's raw area has the block's own alignment (at least the overflow label's 16), so
// the block starts 12 bytes past it at alignment 4 and max(alignment, 16) past it otherwise: one of
// 12, 16, 32, ... kMaxLinearAlignment, and only a power of two the block's address is a multiple of.
// Each such start is asked of the overflow label's allocator; the header is read only once that
// allocator holds a block there (so the 12 bytes lie inside it), and must name the same distance.
bool ThreadsafeLinearAllocator::IsOverflowBlock(const char* block) const
{
    const uintptr_t u = reinterpret_cast<uintptr_t>(block);
    if (block == nullptr || u % kMinLinearAlignment != 0)
        return false;
    for (size_t offset = kLinearHeaderSize; offset <= kMaxLinearAlignment;
         offset = offset == kLinearHeaderSize ? kDefaultMemoryAlignment : offset * 2)
    {
        if (offset != kLinearHeaderSize && u % offset != 0)
            break;
        if (u < offset || !OverflowLabelOwns(block - offset))
            continue;
        if (!HeaderIsLive(block))
            return false;
        const uint32_t word = reinterpret_cast<const Header*>(block - kLinearHeaderSize)->offsetAndBlock;
        const size_t recorded = word >> kOffsetShift;
        // An allocator that answers for every address (the system heap's) owns the first candidate
        // whatever the distance: the one the header names must be a block of it too.
        return (word & kOverflowBit) != 0 && recorded >= offset && recorded <= u &&
               (recorded == offset || OverflowLabelOwns(block - recorded));
    }
    return false;
}

bool ThreadsafeLinearAllocator::OverflowLabelOwns(const void* pointer) const
{
    BaseAllocator* overflow = Manager().GetAllocator(kMemTempOverflow);
    return overflow != nullptr && overflow->OwnsPointer(pointer);
}

MemoryManager& ThreadsafeLinearAllocator::Manager() const
{
    return m_Manager != nullptr ? *m_Manager : GetMemoryManager();
}

size_t ThreadsafeLinearAllocator::BlockSize(const void* block)
{
    const char* u = static_cast<const char*>(block);
    if (!HeaderIsLive(u))
        return 0;
    return reinterpret_cast<const Header*>(u - kLinearHeaderSize)->size;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    // Allocations counted in the slot made current now were made four calls ago.
    const uint32_t frame = (m_FrameIndex.load() + 1) % kLinearFrameCount;
    m_FrameIndex.store(frame);
    const int32_t old = m_FrameAllocations[frame].exchange(0);
    if (old > 0 && m_WarnOnOldAllocations)
    {
        LogWarningNoStack(kOldAllocationsMessage);
        LogWarningNoStack(kDebugHintMessage);
    }
    if (!cleanup)
        return;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (LiveOf(m_Blocks[i].state.load()) != 0)
        {
            LogWarningNoStack(kRemainingAllocationsMessage);
            LogWarningNoStack(kDebugHintMessage);
            return;
        }
    }
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t used = 0;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load();
        if (LiveOf(state) != 0)
            used += UsedOf(state);
    }
    return used;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_NumBlocks.load()) * m_BlockSize;
}
