/*
 * Creates, serializes and uploads cubemaps stored as one run of square faces. Init checks the
 * request against the device before anything is created, while Transfer checks a stored header
 * against fixed limits and passes the verdict, with the expected byte count, to
 * TransferSlicedImageData. m_Depth counts cubemaps, not faces, so sizes and slice counts have to
 * multiply it by 6.
 */
#include "Runtime/Graphics/CubemapArray.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/MipMapGeneration.h"
#include "Runtime/Graphics/SlicedTextureTransfer.h"
#include "Runtime/Graphics/TextureImageSizes.h"

IMPLEMENT_OBJECT_CLASS(CubemapArray, kCubemapArrayClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(CubemapArray)

namespace
{
constexpr char kKindName[] = "TextureCubeArray";
} // namespace

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : SlicedTexture(label, mode) {}

// The height goes only to the creation check; after that the width sets both sides.
bool CubemapArray::Init(int width, int height, int count, TextureFormat format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!CheckArrayCreation(kKindName, caps.hasCubeArrayTextures, format, width, height))
        return false;
    // The product is formed in 64 bits because in 32 a count of 715827883 would wrap to 2 and
    // pass. With a limit of 2048 slices, 341 cubemaps (2046 faces) fit and 342 do not.
    if (count < 1 || int64_t(count) * 6 > caps.maxTextureArraySlices)
    {
        ErrorStringObject(GetInstanceID(), "TextureCubeArray has out of range cubemap count (got %i max supported %i)",
                          count, caps.maxTextureArraySlices / 6);
        return false;
    }
    const int mips = mipChain ? std::max(1, CalculateMipMapCount3D(width, width, 1)) : 1;
    return CreateArrayData(kKindName, width, width, count * 6, count, format, mips,
                           ComputeMipChainSize(width, width, format, mips));
}

bool CubemapArrayInit(CubemapArray& texture, int width, int height, int count, TextureFormat format, bool mipChain)
{
    return texture.Init(width, height, count, format, mipChain);
}

template <class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass concerns object references, and the fields below are plain values, settings and
    // pixels, so it stops after the base.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // The stored size is read into a local, so reading the header does not itself overwrite
        // m_DataSize.
        uint32_t dataSize = m_DataSize;
        transfer.Transfer(m_Width, "m_Width", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Depth, "m_CubemapCount", kSlicedSizeMetaFlags);
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(m_MipCount, "m_MipCount", kSlicedSizeMetaFlags);
        transfer.Transfer(dataSize, "m_DataSize", kSlicedSizeMetaFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        // When writing, the checks are skipped: bad stays null and needed stays 0.
        const char* bad = nullptr;
        uint64_t needed = 0;
        if constexpr (TransferFunction::IsReading())
        {
            m_TextureSettings.CheckConsistency();
            // Only the width is stored, so the height is rebuilt from it.
            m_Height = m_Width;
            const TextureFormat format = TextureFormat(m_Format);
            // The order matters: width, count and format are proved before the mip count and the
            // byte size are computed from them. The first failure names the field and leaves
            // needed at 0. A width or count of 0 passes; a width of 64 allows up to 7 levels.
            if (m_Width < 0 || m_Width > kMaxSlicedTextureSide)
                bad = "m_Width";
            else if (m_Depth < 0 || int64_t(m_Depth) * 6 > kMaxStoredTextureSlices)
                bad = "m_CubemapCount";
            else if (!IsValidTextureFormat(format))
                bad = "m_Format";
            else if (m_MipCount < 1 || m_MipCount > std::max(1, CalculateMipMapCount3D(m_Width, m_Width, 1)))
                bad = "m_MipCount";
            else
                needed = ComputeMipChainSize(m_Width, m_Width, format, m_MipCount) * uint64_t(m_Depth) * 6;
        }
        // The face count only of a header that passed its checks (a stored count may be anything).
        const int faces = bad == nullptr && m_Depth >= 0 && m_Depth <= kMaxStoredTextureSlices ? m_Depth * 6 : 0;
        TransferSlicedImageData(transfer, *this, "CubemapArray", bad, needed, dataSize, faces);
    }
}

void CubemapArray::FillUploadRequest(TextureUploadRequest& request) const
{
    SlicedTexture::FillUploadRequest(request);
    // Faces are square, so the width replaces whatever height the base filled in.
    request.height = m_Width;
}

bool CubemapArray::UploadPixels()
{
    // Without a device, cube array support or pixels, nothing is touched and the caller gets
    // false.
    if (!IsGfxDeviceCreated() || !GetGraphicsCaps().hasCubeArrayTextures || m_Data == nullptr || m_ImageSize == 0)
        return false;
    // The device takes the number of cubemaps here, not of faces.
    GetGfxDevice().UploadTextureCubeArray(m_TexID, m_Data, m_ImageSize, m_Width, m_Depth,
                                          GetUploadGraphicsFormat(true), m_MipCount, 0);
    FinishUpload();
    return true;
}

void CubemapArray::RebuildMipMaps()
{
    // Each face has its own chain, so the rebuild runs over faces rather than cubemaps.
    RebuildImageMipMaps(m_Depth * 6, m_Width, "Rebuilding mipmaps of compressed CubemapArray textures is not supported");
}
