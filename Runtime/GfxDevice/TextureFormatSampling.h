#pragma once
// Whether a texture format can be sampled as it is on the current device, or has to be decoded on
// the CPU first.
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// False for every uncompressed format. A compressed one needs decoding when the device's
// capabilities do not report sampling for its graphics format (the sRGB one when sRGB is set and
// the format has one, else the linear one).
inline bool TextureFormatNeedsDecompression(TextureFormat format, bool sRGB)
{
    if (!IsCompressedTextureFormat(format))
        return false;
    return !GraphicsCapsIsFormatSupported(GetGraphicsCaps(), GetGraphicsFormat(format, sRGB),
                                          0 /* the sampling usage bit */, 0);
}
