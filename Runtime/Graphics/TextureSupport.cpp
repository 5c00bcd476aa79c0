/*
 * Answers the format and device questions whose inputs need the format tables or the graphics
 * caps; the device test forwards to the header's pure overload.
 */
#include "Runtime/Graphics/TextureSupport.h"

#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

int GetUncompressedBytesPerPixel(TextureFormat format)
{
    if (IsCompressedTextureFormat(format) || IsCrunchedTextureFormat(format))
        return 0;
    return GetTextureFormatBytesPerPixel(format);
}

bool HasCapabilityLevel(bool strict)
{
    return HasCapabilityLevel(GetGraphicsCaps().npot, strict);
}
