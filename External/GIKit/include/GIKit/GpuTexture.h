#pragma once

// The kit's view of an output texture it writes a system's lighting into. The engine implements
// both: the updater tells the kit where the system's texels lie (start and row pitch) and which
// texture format it accepts; the texture only carries its updater. The kit owns what it is given
// and ends it through Release.
//
// Threads: the kit's update manager calls these on its worker; the engine keeps the texel memory
// in place until the manager is idle.

#include <cstdint>

#include "GIKit/GeoBase.h"

namespace GIKit
{
// The kit's texture format codes.
enum GeoTextureFormat : int32_t
{
    kGeoTextureFormatRGBA8 = 0,
    kGeoTextureFormatRGBA16F = 1,
    kGeoTextureFormatRGB9E5 = 2,
};

class IGpuTextureUpdater : public IGeoReleasable
{
public:
    virtual void* GetTexelData() = 0;
    virtual int32_t GetRowPitch() = 0;
    // Whether the texture must be read back before the kit writes it.
    virtual bool NeedsReadBack() = 0;
    // Whether the kit may write the texels from its worker.
    virtual bool AcceptsWorkerWrites() = 0;
    virtual void OnBeginUpdate() = 0;
    virtual void OnEndUpdate() = 0;
    virtual void OnRegionChanged(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void OnDetached() = 0;
    virtual bool SupportsFormat(int32_t format) = 0;
};

class IGpuTexture : public IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};
} // namespace GIKit
