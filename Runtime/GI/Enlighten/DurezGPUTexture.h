#pragma once
// The engine's side of the kit's output textures. DurezGPUTextureUpdater points the kit at one
// system's rectangle in the CPU-side texels of a GI output texture (start and row pitch) and
// accepts one kit texture format; DurezGPUTexture only carries its updater. Both live in kit
// memory: the realtime GI manager creates the updater, then the texture around it, and hands the
// texture to the kit's update manager, which owns it from then on and ends it through Release
// (the texture's Release also releases its updater).
//
// Threads: created on the main thread; the kit's worker calls the queries while it writes.

#include <cstdint>

#include "GIKit/GpuTexture.h"

// The GI output a texture serves.
enum class GIOutputTextureKind : int32_t
{
    kIrradiance = 0,
    kDirectionality = 1,
};

class DurezGPUTextureUpdater final : public GIKit::IGpuTextureUpdater
{
public:
    DurezGPUTextureUpdater(int32_t format, int32_t rowPitch, void* data, int32_t width, int32_t height,
                           int32_t colorSpace, GIOutputTextureKind textureType);

    void Release() override;
    void* GetTexelData() override { return m_Data; }
    int32_t GetRowPitch() override { return m_RowPitch; }
    bool NeedsReadBack() override { return false; }
    bool AcceptsWorkerWrites() override { return true; }
    void OnBeginUpdate() override {}
    void OnEndUpdate() override {}
    void OnRegionChanged(int32_t, int32_t, int32_t, int32_t) override {}
    void OnDetached() override {}
    bool SupportsFormat(int32_t format) override { return format == m_Format; }

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    GIOutputTextureKind GetTextureType() const { return m_TextureType; }

private:
    ~DurezGPUTextureUpdater() override = default;

    int32_t m_Format;
    int32_t m_RowPitch;
    int32_t m_Width;
    int32_t m_Height;
    void* m_Data;
    int32_t m_ColorSpace;
    GIOutputTextureKind m_TextureType;
};

class DurezGPUTexture final : public GIKit::IGpuTexture
{
public:
    explicit DurezGPUTexture(GIKit::IGpuTextureUpdater* updater) : m_Updater(updater) {}

    // Releases the updater (when it still has one), then the texture.
    void Release() override;
    GIKit::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }
    // Hands the updater to the caller, who ends it; the texture forgets it.
    GIKit::IGpuTextureUpdater* DetachUpdater();

private:
    ~DurezGPUTexture() override = default;

    GIKit::IGpuTextureUpdater* m_Updater;
};

// colorSpace: the player's colour space at creation (-1 without a player configuration).
// Null when the kit's allocator refuses.
DurezGPUTextureUpdater* CreateDurezGPUTextureUpdater(int32_t format, int32_t rowPitch, void* data,
                                                     int32_t width, int32_t height, int32_t colorSpace,
                                                     GIOutputTextureKind textureType);
// Null for a null updater (nothing allocated) or when the allocator refuses.
DurezGPUTexture* CreateDurezGPUTexture(GIKit::IGpuTextureUpdater* updater);
