/*
 * Creates, loads, uploads and edits volume textures whose levels lie one after another in a single
 * CPU buffer. Init and the reading side of Transfer check the sides and the format before they
 * work out a size, because level offsets are later derived from those same fields. Pixel writes
 * and mip rebuilding change only the CPU bytes and count an update, while UploadPixels hands the
 * whole chain to the device. Texture3DSetPixels treats a level as one tall 2D image, so the 2D
 * pixel routine can write it.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Graphics/MipMapGeneration.h"
#include "Runtime/Graphics/SlicedTextureTransfer.h"
#include "Runtime/Graphics/TextureImageSizes.h"

IMPLEMENT_OBJECT_CLASS(Texture3D, kTexture3DClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Texture3D)

namespace
{
// Subtracting 1 flips the lowest set bit and those below it, so only a single-bit value gives 0: 8
// & 7 is 0, but 6 & 5 is 4. Zero and negative sides pass here; Init's later range check refuses
// the negative ones.
bool IsPowerOfTwoOrZero(int value)
{
    return value <= 0 || (value & (value - 1)) == 0;
}

// Never below 1, so a volume with a zero side still has one level and the range Transfer accepts
// for m_MipCount is not empty.
int FullVolumeChain(int width, int height, int depth)
{
    return std::max(1, CalculateMipMapCount3D(width, height, depth));
}
} // namespace

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : SlicedTexture(label, mode) {}

bool Texture3D::Init(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    const int id = GetInstanceID();
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height) || !IsPowerOfTwoOrZero(depth))
    {
        const int npot = GetGraphicsCaps().npot;
        // A capability of 1 is enough for such sides with a single level, but a mip chain needs 2.
        if (mipChain ? npot < 2 : npot < 1)
        {
            ErrorStringObject(id, "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
            return false;
        }
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(id, "Invalid texture format (%d) for Texture3D", int(format));
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(id, "Texture3D does not support compressed formats (format %d)", int(format));
        return false;
    }
    // The casts turn a negative side into a huge unsigned number (-1 becomes 4294967295), so one
    // comparison covers both ends of the range. It has to come before the level count and the size
    // are computed from the sides.
    if (uint32_t(width) > uint32_t(kMaxVolumeTextureSide) || uint32_t(height) > uint32_t(kMaxVolumeTextureSide) ||
        uint32_t(depth) > uint32_t(kMaxVolumeTextureSide))
    {
        ErrorStringObject(id, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width,
                          height, depth, kMaxVolumeTextureSide);
        return false;
    }
    const int mips = mipChain ? FullVolumeChain(width, height, depth) : 1;
    const uint64_t dataSize = ComputeVolumeMipChainSize(width, height, depth, format, mips);
    if (dataSize >= kMaxSlicedTextureBytes)
    {
        ErrorStringObject(id, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height,
                          depth);
        return false;
    }
    // Room for one more pixel is allocated behind the data but is not part of m_DataSize, so
    // bounds checks against the data size never count it.
    const uint64_t spare = uint64_t(std::max(0, GetTextureFormatBytesPerPixel(format)));
    // This is the last step that can fail. The size fields are assigned only after it, so a
    // refused Init leaves the texture describing its old data.
    if (!ReplaceData(dataSize + spare, 0xCD, false))
        return false;
    m_DataSize = uint32_t(dataSize);
    UnloadFromGfxDevice(true);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mips;
    m_ImageSize = 0;
    SetStoredTexelSize(width > 0 ? 1.0f / float(width) : 1.0f, height > 0 ? 1.0f / float(height) : 1.0f);
    return true;
}

bool Texture3DInit(Texture3D& texture, int width, int height, int depth, TextureFormat format, bool mipChain)
{
    return texture.Init(width, height, depth, format, mipChain);
}

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        uint32_t dataSize = m_DataSize;
        transfer.Transfer(m_Width, "m_Width", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Height, "m_Height", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Depth, "m_Depth", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Format, "m_Format");
        bool versionOne = false;
        bool mipMap = false;
        if constexpr (TransferFunction::IsReading())
            versionOne = transfer.IsOldVersion(1);
        if (versionOne)
            transfer.Transfer(mipMap, "m_MipMap");
        else
            transfer.Transfer(m_MipCount, "m_MipCount", kSlicedSizeMetaFlags);
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize", kSlicedSizeMetaFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        // Names the first stored field found out of range. Each later step runs only while it is
        // still null, because the full chain and the data size can only be worked out from sides
        // and a format already checked. When writing, it stays null and needed stays 0.
        const char* bad = nullptr;
        uint64_t needed = 0;
        if constexpr (TransferFunction::IsReading())
        {
            m_TextureSettings.CheckConsistency();
            const TextureFormat format = TextureFormat(m_Format);
            const auto outOfRange = [](int side) { return side < 0 || side > kMaxVolumeTextureSide; };
            if (outOfRange(m_Width))
                bad = "m_Width";
            else if (outOfRange(m_Height))
                bad = "m_Height";
            else if (outOfRange(m_Depth))
                bad = "m_Depth";
            else if (!IsValidTextureFormat(format) || IsCompressedTextureFormat(format))
                bad = "m_Format";
            // Version 1 stored only a bool, so the level count is rebuilt from the sides, after
            // their range check and before the count itself is checked.
            if (bad == nullptr && versionOne)
                m_MipCount = mipMap ? FullVolumeChain(m_Width, m_Height, m_Depth) : 1;
            if (bad == nullptr && (m_MipCount < 1 || m_MipCount > FullVolumeChain(m_Width, m_Height, m_Depth)))
                bad = "m_MipCount";
            if (bad == nullptr)
                needed = ComputeVolumeMipChainSize(m_Width, m_Height, m_Depth, format, m_MipCount);
        }
        TransferSlicedImageData(transfer, *this, "Texture3D", bad, needed, dataSize, 0);
    }
}

// The offset of a level is the size of the levels before it. For 4x4x4 pixels of 4 bytes, level 1
// starts at 256 and level 2 at 256 + 32 = 288.
uint64_t Texture3D::GetLevelOffset(int level) const
{
    return ComputeVolumeMipChainSize(m_Width, m_Height, m_Depth, TextureFormat(m_Format), level);
}

bool Texture3D::UploadPixels()
{
    if (!IsGfxDeviceCreated() || !GetGraphicsCaps().has3DTextures)
        return false;
    // The whole chain goes up in one call. Init refuses 2 GB or more, so the size it stores fits
    // the int.
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth,
                                   GetUploadGraphicsFormat(false), m_MipCount, 0);
    FinishUpload();
    return true;
}

void Texture3D::RebuildMipMaps()
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return;
    const TextureFormat format = TextureFormat(m_Format);
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    CreateMipMaps(m_Data, m_Width, m_Height, m_Depth, format);
    CountUpdate();
}

bool Texture3DSetPixelsCheck(const Texture3D& texture, bool colorsPresent, int mipLevel)
{
    if (!colorsPresent)
        return false;
    if (texture.GetData() == nullptr)
    {
        ErrorStringObject(texture.GetInstanceID(), "Texture has no data");
        return false;
    }
    if (mipLevel < 0 || mipLevel >= texture.GetMipmapCount())
    {
        ErrorStringObject(texture.GetInstanceID(), "Invalid mip level");
        return false;
    }
    return true;
}

bool Texture3DSetPixels(Texture3D& texture, const ColorRGBAf* colors, int64_t count, int mipLevel)
{
    if (!Texture3DSetPixelsCheck(texture, colors != nullptr, mipLevel))
        return false;
    const int width = MipSize(texture.GetDataWidth(), mipLevel);
    // The slices of a level are stacked into one image. For an 8x8x4 volume, level 1 is 4x4x2 and
    // is written as 4 pixels wide and 4 * 2 = 8 rows high.
    const int rows = MipSize(texture.GetDataHeight(), mipLevel) * MipSize(std::max(texture.GetDepth(), 1), mipLevel);
    const TextureFormat format = texture.GetTextureFormat();
    const uint64_t offset = texture.GetLevelOffset(mipLevel);
    // Refuses, without a message, a level that would end beyond the stored bytes, so the write
    // below stays inside the data.
    if (offset + ComputeImageSize(width, rows, format) > texture.GetDataSize())
        return false;
    const bool written =
        SetImagePixels(texture.GetData() + offset, width, rows, format, 0, 0, width, rows, colors, count);
    texture.CountUpdate();
    return written;
}
