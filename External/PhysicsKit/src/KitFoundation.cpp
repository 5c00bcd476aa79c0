// The foundation, the kit's error reports and its allocation through the host's allocator.

#include "PhysicsKit/KitFoundation.h"

#include "PhysicsKit/KitPhysics.h"
#include "src/KitInternal.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace PhysicsKit
{
namespace
{
// The one live foundation, or null. Allocation and error reporting read it on each call, hence the
// atomic.
std::atomic<KitFoundation*> gFoundation{nullptr};

// Every block carries a header: the allocator it came from (null for the C heap) and the offset
// back to the start of the raw block, so a block is always freed where it was made.
struct BlockHeader
{
    KitAllocatorCallback* allocator;
    std::uint32_t offset;
    std::uint32_t magic;
};
// A 16-byte header keeps a 16-aligned raw block 16-aligned after the header as well.
static_assert(sizeof(BlockHeader) == 16);
constexpr std::uint32_t kBlockMagic = 0x4B544D42u;

void* AllocateAligned(std::size_t size, std::size_t alignment, const char* typeName)
{
    if (alignment < 16)
    {
        alignment = 16;
    }
    // The cap keeps the sum below from wrapping around for huge sizes.
    if (size > (std::size_t(1) << 40))
    {
        return nullptr;
    }
    // The extra room covers the worst shift for a raw block that is 16-aligned. For size 100 and
    // alignment 64 the total is 164: a raw block at 0x1010 gives a user address of 0x1040 and an
    // offset of 48.
    const std::size_t total = size + sizeof(BlockHeader) + alignment - 16;
    KitFoundation* foundation = gFoundation.load(std::memory_order_acquire);
    KitAllocatorCallback* allocator = foundation != nullptr ? &foundation->getAllocatorCallback() : nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment, so the total is rounded up
    // to 16.
    void* raw = allocator != nullptr ? allocator->allocate(total, typeName, __FILE__, __LINE__)
                                     : std::aligned_alloc(16, (total + 15) & ~std::size_t(15));
    if (raw == nullptr)
    {
        return nullptr;
    }
    std::uintptr_t user = reinterpret_cast<std::uintptr_t>(raw) + sizeof(BlockHeader);
    // The mask works only for an alignment that is a power of two.
    user = (user + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    BlockHeader header{allocator, std::uint32_t(user - reinterpret_cast<std::uintptr_t>(raw)), kBlockMagic};
    // The header sits directly before the user address, not at the raw start, so FreeAligned()
    // finds it at a fixed distance whatever the shift.
    std::memcpy(reinterpret_cast<void*>(user - sizeof(BlockHeader)), &header, sizeof(header));
    return reinterpret_cast<void*>(user);
}

void FreeAligned(void* pointer)
{
    if (pointer == nullptr)
    {
        return;
    }
    BlockHeader header;
    std::memcpy(&header, static_cast<char*>(pointer) - sizeof(BlockHeader), sizeof(header));
    void* raw = static_cast<char*>(pointer) - header.offset;
    // Uses the allocator stored in the header, not the current foundation's, so a block made
    // before the foundation existed goes back to the C heap. The stored allocator must therefore
    // outlive its blocks.
    if (header.allocator != nullptr)
    {
        header.allocator->deallocate(raw);
    }
    else
    {
        std::free(raw);
    }
}

void* BulletAlignedAlloc(std::size_t size, int alignment)
{
    return AllocateAligned(size, alignment > 0 ? std::size_t(alignment) : 16, "bullet");
}

void BulletAlignedFree(void* pointer)
{
    FreeAligned(pointer);
}

void* BulletAlloc(std::size_t size)
{
    return AllocateAligned(size, 16, "bullet");
}

void BulletFree(void* pointer)
{
    FreeAligned(pointer);
}
} // namespace

void* KitAllocate(std::size_t size, const char* typeName)
{
    return AllocateAligned(size, 16, typeName);
}

void KitFree(void* pointer)
{
    FreeAligned(pointer);
}

void InstallBulletAllocator()
{
    // Bullet's hooks are global to the process, so they are set once and stay after a foundation
    // is released. BulletFree() expects a BlockHeader, so Bullet must not free blocks here that it
    // allocated before the hooks were set.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       btAlignedAllocSetCustom(BulletAlloc, BulletFree);
                       btAlignedAllocSetCustomAligned(BulletAlignedAlloc, BulletAlignedFree);
                   });
}

void ReportKitError(KitErrorCode code, const char* file, int line, const char* format, ...)
{
    KitFoundation* foundation = gFoundation.load(std::memory_order_acquire);
    // The level is a bit mask of error codes. A masked report, or one made without a foundation,
    // is dropped before any formatting.
    if (foundation == nullptr || (foundation->getErrorLevel() & static_cast<std::uint32_t>(code)) == 0)
    {
        return;
    }
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    foundation->getErrorCallback().reportError(code, text, file, line);
}

KitFoundation* CreateKitFoundation(std::uint32_t version, KitAllocatorCallback& allocatorCallback,
                                   KitErrorCallback& errorCallback)
{
    if (version != kKitVersion)
    {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "CreateKitFoundation: version 0x%08X does not match the kit's 0x%08X", version,
                      kKitVersion);
        // Goes straight to the caller's callback, since ReportKitError() drops reports while no
        // foundation exists.
        errorCallback.reportError(KitErrorCode::kInvalidParameter, text, __FILE__, __LINE__);
        return nullptr;
    }
    if (gFoundation.load() != nullptr)
    {
        errorCallback.reportError(KitErrorCode::kInvalidOperation,
                                  "CreateKitFoundation: a foundation already exists", __FILE__, __LINE__);
        return nullptr;
    }
    InstallBulletAllocator();
    // This block comes directly from the callback and has no BlockHeader, so it must go back
    // through deallocate() and never through KitFree().
    void* memory = allocatorCallback.allocate(sizeof(KitFoundation), "KitFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
    {
        errorCallback.reportError(KitErrorCode::kOutOfMemory, "CreateKitFoundation: out of memory", __FILE__,
                                  __LINE__);
        return nullptr;
    }
    auto* foundation = new (memory) KitFoundation(allocatorCallback, errorCallback);
    // Published only after construction, so other threads cannot see a half-built foundation.
    gFoundation.store(foundation, std::memory_order_release);
    return foundation;
}

KitFoundation* GetKitFoundation()
{
    return gFoundation.load(std::memory_order_acquire);
}

void KitFoundation::release()
{
    // The physics object has to be released first; otherwise the call reports the error and
    // changes nothing.
    if (GetKitPhysics() != nullptr)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation,
                   "KitFoundation::release: the physics object still exists");
        return;
    }
    // The allocator is copied out because the member is gone once the destructor has run. The
    // global is cleared before that, so later calls no longer find this foundation.
    KitAllocatorCallback* allocatorCallback = allocator;
    gFoundation.store(nullptr, std::memory_order_release);
    this->~KitFoundation();
    allocatorCallback->deallocate(this);
}

} // namespace PhysicsKit
