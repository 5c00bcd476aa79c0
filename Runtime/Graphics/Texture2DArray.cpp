/*
 * Creates, loads and uploads a texture made of equally sized 2D slices, leaving storage and checks
 * common to sliced textures to SlicedTexture. Init validates a request and allocates the slices,
 * while Transfer moves the same fields through serialization and, when reading, works out how many
 * bytes they call for. UploadPixels then hands the whole block to the graphics device in one call
 * and needs m_Data and m_ImageSize set by one of those paths.
 */
#include "Runtime/Graphics/Texture2DArray.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/MipMapGeneration.h"
#include "Runtime/Graphics/SlicedTextureTransfer.h"
#include "Runtime/Graphics/TextureImageSizes.h"

IMPLEMENT_OBJECT_CLASS(Texture2DArray, kTexture2DArrayClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Texture2DArray)

namespace
{
constexpr char kKindName[] = "Texture2DArray";
} // namespace

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : SlicedTexture(label, mode) {}

// The device, format and side checks run first, so the size arithmetic below sees only accepted
// values. CreateArrayData receives the byte size of one slice with its mip chain: a 4x4 texture
// with 4 bytes per pixel and full mips has 3 levels, 64 + 16 + 4 = 84 bytes per slice.
bool Texture2DArray::Init(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!CheckArrayCreation(kKindName, caps.has2DArrayTextures, format, width, height))
        return false;
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        ErrorStringObject(GetInstanceID(), "Texture2DArray has out of range depth (got %i max supported %i)", depth,
                          caps.maxTextureArraySlices);
        return false;
    }
    const int mips = mipChain ? std::max(1, CalculateMipMapCount3D(width, height, 1)) : 1;
    return CreateArrayData(kKindName, width, height, depth, depth, format, mips,
                           ComputeMipChainSize(width, height, format, mips));
}

bool Texture2DArrayInit(Texture2DArray& texture, int width, int height, int depth, TextureFormat format, bool mipChain)
{
    return texture.Init(width, height, depth, format, mipChain);
}

template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(1);
        // The size goes through a local, so a loaded value reaches TransferSlicedImageData without
        // being stored in the member here.
        uint32_t dataSize = m_DataSize;
        transfer.Transfer(m_Width, "m_Width", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Height, "m_Height", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Depth, "m_Depth", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(m_MipCount, "m_MipCount", kSlicedSizeMetaFlags);
        transfer.Transfer(dataSize, "m_DataSize", kSlicedSizeMetaFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        const char* bad = nullptr;
        uint64_t needed = 0;
        if constexpr (TransferFunction::IsReading())
        {
            // The order of these tests matters: sides and format must pass before they feed the
            // mip count and chain size. The first field out of range is named in bad and leaves
            // needed at 0. Otherwise needed covers all slices, so 84 bytes per slice and 6 slices
            // give 504.
            m_TextureSettings.CheckConsistency();
            const TextureFormat format = TextureFormat(m_Format);
            if (m_Width < 0 || m_Width > kMaxSlicedTextureSide)
                bad = "m_Width";
            else if (m_Height < 0 || m_Height > kMaxSlicedTextureSide)
                bad = "m_Height";
            else if (m_Depth < 0 || m_Depth > kMaxStoredTextureSlices)
                bad = "m_Depth";
            else if (!IsValidTextureFormat(format))
                bad = "m_Format";
            else if (m_MipCount < 1 || m_MipCount > std::max(1, CalculateMipMapCount3D(m_Width, m_Height, 1)))
                bad = "m_MipCount";
            else
                needed = ComputeMipChainSize(m_Width, m_Height, format, m_MipCount) * uint64_t(m_Depth);
        }
        TransferSlicedImageData(transfer, *this, "Texture2DArray", bad, needed, dataSize, m_Depth);
    }
}

bool Texture2DArray::UploadPixels()
{
    // Returning false here skips FinishUpload, which runs only after data was really handed to the
    // device.
    if (!IsGfxDeviceCreated() || !GetGraphicsCaps().has2DArrayTextures || m_Data == nullptr || m_ImageSize == 0)
        return false;
    GetGfxDevice().UploadTexture2DArray(m_TexID, m_Data, m_ImageSize, m_Width, m_Height, m_Depth,
                                        GetUploadGraphicsFormat(true), m_MipCount, 0);
    FinishUpload();
    return true;
}

void Texture2DArray::RebuildMipMaps()
{
    RebuildImageMipMaps(m_Depth, m_Height, "Rebuilding mipmaps of compressed 2DArray textures is not supported");
}
