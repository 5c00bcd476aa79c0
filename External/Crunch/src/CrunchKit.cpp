#include "Crunch/CrunchKit.h"

#include <atomic>

namespace
{
void* StandInBegin(const void*, uint32_t)
{
    return nullptr;
}

bool StandInInfo(const void*, uint32_t, CrunchTextureInfo*)
{
    return false;
}

bool StandInUnpack(void*, void**, uint32_t, uint32_t, uint32_t)
{
    return false;
}

bool StandInEnd(void*)
{
    return false;
}

constexpr CrunchKit kStandIn{&StandInBegin, &StandInInfo, &StandInUnpack, &StandInEnd};
std::atomic<const CrunchKit*> g_Kit{&kStandIn};
}  // namespace

const CrunchKit& GetCrunchKit()
{
    return *g_Kit.load(std::memory_order_acquire);
}

void SetCrunchKit(const CrunchKit* kit)
{
    // Only the pointer is stored, so the caller's table must outlive its use here.
    g_Kit.store(kit != nullptr ? kit : &kStandIn, std::memory_order_release);
}

uint32_t CrunchBitsPerTexel(uint32_t blockFormat)
{
    switch (blockFormat)
    {
    case kCrunchBlockDXT1:
    case kCrunchBlockOneChannel:
    case kCrunchBlockETC1:
    case kCrunchBlockETC2:
        return 4;
    default:
        // Unlisted values land here: 12 gives 8, while 13, the count itself, gives 0.
        return blockFormat < kCrunchBlockFormatCount ? 8 : 0;
    }
}
