#pragma once
// AtlasedSystem: the kit system the engine's update manager (HLRTManager) hands out. It adds the
// atlas the system writes into and its two output textures to the kit's CpuSystem, and tells the
// atlas when new output was written.
//
// AtlasRecord: one per atlas hash (allocated under "GI", 16-aligned): the three texture slots'
// instance ids (0 irradiance, 1 directionality, 2 the systems' RGBX images), per slot whether its
// CPU texels await upload and whether they hold a solved result, and the number of (system,
// output slot) attachments. A destroyed AtlasedSystem gives back its two attachments; the record
// itself is freed by its owner once nobody uses it.
//
// Threads: the kit's workers call OnOutputCommitted, which writes only the record's byte flags
// (atomic bytes: the systems of one atlas commit at the same time); everything else runs on the
// main thread. users and holds change atomically.

#include <atomic>
#include <cstdint>

#include "GIKit/CpuSystem.h"

class DurezGPUTexture;

inline constexpr int32_t kGIAtlasSlotCount = 3;

struct AtlasRecord
{
    int32_t textures[kGIAtlasSlotCount] = {0, 0, 0};
    // Bytes the kit's workers set (several systems of one atlas at once) and the main thread reads
    // and clears between steps.
    std::atomic<uint8_t> pendingApply[kGIAtlasSlotCount] = {0, 0, 0};
    std::atomic<uint8_t> updated[kGIAtlasSlotCount] = {0, 0, 0};
    std::atomic<int32_t> users{0};
    std::atomic<int32_t> holds{0};
};

// A new record under "GI": textures 0, flags 0, one user, holds back at 0; null when out of memory.
AtlasRecord* CreateAtlasRecord();
void FreeAtlasRecord(AtlasRecord* record);

class AtlasedSystem final : public GIKit::CpuSystem
{
public:
    AtlasedSystem() = default;
    // Gives back one user per output slot and releases the output textures it holds.
    ~AtlasedSystem() override;

    AtlasRecord* atlasRecord = nullptr;
    DurezGPUTexture* outputTextures[2] = {nullptr, nullptr};

    // Marks the irradiance and directionality slots of the atlas pending and updated.
    void OnOutputCommitted() override;
};
