#pragma once
// CubemapArray: a number of cubemaps held in one device array texture. Its data holds count x 6
// square faces, face after face, each with its mip chain; m_Depth is the cubemap count.
//
// Stored form (after the Texture fields): "m_Width", "m_CubemapCount", "m_Format", "m_MipCount",
// "m_DataSize", "m_TextureSettings", "m_ColorSpace", "m_IsReadable" (aligned), "image data" and
// "m_StreamData". Threads: as SlicedTexture.

#include "Runtime/Graphics/SlicedTexture.h"

inline constexpr int32_t kCubemapArrayClassID = 188;

class CubemapArray : public SlicedTexture
{
    DECLARE_OBJECT_CLASS(CubemapArray, SlicedTexture)
    DECLARE_OBJECT_TRANSFER(CubemapArray)
public:
    CubemapArray(MemLabelId label, ObjectCreationMode mode);

    // Width x width faces of `count` cubemaps, all bytes 0xFF. False (logged, nothing changed) on a
    // device without cube arrays, a bad format, sides or count out of range, or 2 GB or more.
    bool Init(int width, int height, int count, TextureFormat format, bool mipChain);

    int GetDataHeight() const override { return m_Width; }
    int GetSliceCount() const override { return m_Depth * 6; }
    int GetDimension() const override { return kTexDimCubeArray; }
    int GetCubemapCount() const { return m_Depth; }
    void FillUploadRequest(TextureUploadRequest& request) const override;
    void RebuildMipMaps() override;

protected:
    bool UploadPixels() override;
    int GetStoredImageCount() const override { return m_Depth * 6; }
};

bool CubemapArrayInit(CubemapArray& texture, int width, int height, int count, TextureFormat format, bool mipChain);
