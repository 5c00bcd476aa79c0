#pragma once
// Texture3D: a volume. Level 0 is the whole width x height x depth block, followed by the smaller
// levels (each side halved, at least 1). Volumes never take compressed formats or the sRGB format.
//
// Stored form (class version 2, after the Texture fields): "m_Width", "m_Height", "m_Depth",
// "m_Format", "m_MipCount" (version 1: "m_MipMap", bool, true for the full chain), aligned,
// "m_DataSize", "m_TextureSettings", "m_IsReadable" (aligned), "image data" and "m_StreamData".
// Threads: as SlicedTexture.

#include "Runtime/Graphics/SlicedTexture.h"
#include "Runtime/Math/Color.h"

inline constexpr int32_t kTexture3DClassID = 117;

class Texture3D : public SlicedTexture
{
    DECLARE_OBJECT_CLASS(Texture3D, SlicedTexture)
    DECLARE_OBJECT_TRANSFER(Texture3D)
public:
    Texture3D(MemLabelId label, ObjectCreationMode mode);

    // A volume whose bytes are all 0xCD. False (logged, nothing changed) for unsupported
    // non-power-of-two sides, a bad or compressed format, a side above 2048, or 2 GB or more; false
    // without a message when the pixels cannot be allocated.
    bool Init(int width, int height, int depth, TextureFormat format, bool mipChain);

    int GetSliceCount() const override { return m_Depth; }
    int GetDimension() const override { return kTexDim3D; }
    int GetDepth() const { return m_Depth; }
    void RebuildMipMaps() override;
    // Byte offset of a level in the data.
    uint64_t GetLevelOffset(int level) const;

protected:
    bool UploadPixels() override;
    int GetStoredImageCount() const override { return 0; } // no per-slice image size
};

bool Texture3DInit(Texture3D& texture, int width, int height, int depth, TextureFormat format, bool mipChain);
// The native side of Texture3D.SetPixels: false (no message) without colours; "Texture has no data"
// and "Invalid mip level" are errors.
bool Texture3DSetPixelsCheck(const Texture3D& texture, bool colorsPresent, int mipLevel);
// Writes count colours into the level (seen as width x (height x depth) pixels); counts an update.
bool Texture3DSetPixels(Texture3D& texture, const ColorRGBAf* colors, int64_t count, int mipLevel);
