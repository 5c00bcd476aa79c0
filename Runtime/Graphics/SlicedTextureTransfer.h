#pragma once
// The stored pixels of the sliced texture kinds ("image data" and "m_StreamData"), written and read
// the same way by CubemapArray, Texture2DArray and Texture3D. Included by their units only.

#include <algorithm>

#include "Runtime/Graphics/SlicedTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

inline constexpr uint32_t kSlicedSizeMetaFlags = 16u;
inline constexpr uint32_t kSlicedFormatMetaFlags = 1u;

// Writing: the data's bytes, or none when streamed. Reading: badField is the first header field the
// kind refused (null when the header is sound); neededBytes the size of the stored images the header
// describes. The data is allocated only when the header and the byte counts agree; otherwise the
// texture loads without data and the error names it and the field.
template <class TransferFunction>
void TransferSlicedImageData(TransferFunction& transfer, SlicedTexture& texture, const char* className,
                             const char* badField, uint64_t neededBytes, uint32_t storedDataSize, int storedImages)
{
    if constexpr (!TransferFunction::IsReading())
    {
        uint32_t byteCount = texture.m_StreamData.size != 0 || texture.m_Data == nullptr ? 0u : texture.m_DataSize;
        transfer.TransferTypeless(&byteCount, "image data", kSlicedFormatMetaFlags);
        transfer.TransferTypelessData(byteCount, texture.m_Data);
        transfer.Transfer(texture.m_StreamData, "m_StreamData");
    }
    else
    {
        const bool crunched = IsCrunchedTextureFormat(TextureFormat(texture.m_Format));
        if (badField == nullptr && !crunched && uint64_t(storedDataSize) < neededBytes)
            badField = "m_DataSize";
        if (badField == nullptr && storedDataSize >= kMaxSlicedTextureBytes)
            badField = "m_DataSize";
        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data", kSlicedFormatMetaFlags);
        if (badField == nullptr && byteCount != 0 && byteCount != storedDataSize)
            badField = "image data";
        const bool take = badField == nullptr && byteCount != 0;
        if (take && !texture.ReplaceData(byteCount, 0, true))
            badField = "image data";
        transfer.TransferTypelessData(byteCount, take && badField == nullptr ? texture.m_Data : nullptr);
        if (take && badField == nullptr && transfer.ConvertEndianess())
            SwapTextureDataBytes(TextureFormat(texture.m_Format), texture.m_Data, byteCount);
        texture.m_StreamData = StreamingInfo();
        transfer.Transfer(texture.m_StreamData, "m_StreamData");
        if (badField == nullptr && byteCount == 0)
        {
            if (texture.m_StreamData.size != 0 && texture.m_StreamData.size != storedDataSize)
                badField = "m_StreamData";
            else if (texture.m_StreamData.size == 0 && storedDataSize != 0)
                badField = "image data";
            else
                texture.FreeData();
        }
        const bool storedEmpty = texture.m_Width == 0 && storedDataSize == 0 && byteCount == 0 &&
                                 texture.m_StreamData.size == 0;
        if (badField != nullptr)
        {
            if (!storedEmpty)
                ErrorStringObject(texture.GetInstanceID(),
                                  "%s '%s': the stored %s does not match the texture's header (%d x %d x %d, format "
                                  "%d, %d mips, %u bytes, %u bytes of image data, %u streamed); the texture was "
                                  "loaded without data",
                                  className, texture.GetName(), badField, texture.m_Width, texture.m_Height,
                                  texture.m_Depth, texture.m_Format, texture.m_MipCount, storedDataSize, byteCount,
                                  texture.m_StreamData.size);
            texture.ClearAfterRefusedRead();
            return;
        }
        texture.m_DataSize = storedDataSize;
        texture.m_ImageSize = storedImages > 0 ? uint32_t(storedDataSize / uint32_t(storedImages)) : 0;
        texture.m_IsUploaded = false;
        texture.SetStoredTexelSize(texture.m_Width > 0 ? 1.0f / float(texture.m_Width) : 1.0f,
                                   texture.m_Height > 0 ? 1.0f / float(texture.m_Height) : 1.0f);
    }
}
