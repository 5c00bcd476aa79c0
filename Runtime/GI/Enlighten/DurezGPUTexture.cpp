/*
 * Creates and ends the two objects that describe an output texture to the GI kit. Both are built
 * by placement new in memory from the kit's allocator, so each ends itself through Release and not
 * through delete. A texture releases the updater it carries, unless DetachUpdater has taken that
 * updater away first.
 */
#include "Runtime/GI/Enlighten/DurezGPUTexture.h"

#include <new>

DurezGPUTextureUpdater::DurezGPUTextureUpdater(int32_t format, int32_t rowPitch, void* data, int32_t width,
                                               int32_t height, int32_t colorSpace,
                                               GIOutputTextureKind textureType)
    : m_Format(format), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Data(data),
      m_ColorSpace(colorSpace), m_TextureType(textureType)
{
}

void DurezGPUTextureUpdater::Release()
{
    // Placement new needs the destructor called by hand before the memory goes back; no member may
    // be touched after this.
    this->~DurezGPUTextureUpdater();
    GEO_FREE(this, "DurezGPUTextureUpdater this");
}

void DurezGPUTexture::Release()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~DurezGPUTexture();
    GEO_FREE(this, "DurezGPUTexture this");
}

GIKit::IGpuTextureUpdater* DurezGPUTexture::DetachUpdater()
{
    GIKit::IGpuTextureUpdater* updater = m_Updater;
    m_Updater = nullptr;
    return updater;
}

DurezGPUTextureUpdater* CreateDurezGPUTextureUpdater(int32_t format, int32_t rowPitch, void* data,
                                                     int32_t width, int32_t height, int32_t colorSpace,
                                                     GIOutputTextureKind textureType)
{
    void* memory = GEO_ALLOCATE(sizeof(DurezGPUTextureUpdater), 16, "DurezGPUTextureUpdater");
    return memory != nullptr
               ? new (memory)
                     DurezGPUTextureUpdater(format, rowPitch, data, width, height, colorSpace, textureType)
               : nullptr;
}

DurezGPUTexture* CreateDurezGPUTexture(GIKit::IGpuTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = GEO_ALLOCATE(sizeof(DurezGPUTexture), 16, "DurezGPUTexture");
    // When the allocation fails the updater has not been released and still belongs to the caller.
    return memory != nullptr ? new (memory) DurezGPUTexture(updater) : nullptr;
}
