#pragma once
// Texture2DArray: equally sized 2D slices in one device array texture; the data holds the slices one
// after another, each with its mip chain (m_ImageSize bytes).
//
// Stored form (class version 1, after the Texture fields): "m_Width", "m_Height", "m_Depth",
// "m_Format", "m_MipCount", "m_DataSize", "m_TextureSettings", "m_ColorSpace", "m_IsReadable"
// (aligned), "image data" and "m_StreamData". Threads: as SlicedTexture.

#include "Runtime/Graphics/SlicedTexture.h"

inline constexpr int32_t kTexture2DArrayClassID = 187;

class Texture2DArray : public SlicedTexture
{
    DECLARE_OBJECT_CLASS(Texture2DArray, SlicedTexture)
    DECLARE_OBJECT_TRANSFER(Texture2DArray)
public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);

    // depth slices of width x height, all bytes 0xFF. False (logged, nothing changed) on a device
    // without 2D arrays, a bad format, sides or depth out of range, or 2 GB or more.
    bool Init(int width, int height, int depth, TextureFormat format, bool mipChain);

    int GetSliceCount() const override { return m_Depth; }
    int GetDimension() const override { return kTexDim2DArray; }
    void RebuildMipMaps() override;

protected:
    bool UploadPixels() override;
    int GetStoredImageCount() const override { return m_Depth; }
};

bool Texture2DArrayInit(Texture2DArray& texture, int width, int height, int depth, TextureFormat format, bool mipChain);
