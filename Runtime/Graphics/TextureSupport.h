#pragma once
// Small pure tests the texture kinds and texture operations share.
//
// TextureDataIsStreamed: whether a texture's image bytes would stay in its streamed data rather than
// travel with the object in a transfer. A readable texture always carries its bytes; any other does
// not, unless the transfer is of the built-in resources file (option kTransferBuiltinResources,
// bit 24), whose textures always carry them. Every transfer kind (type-tree generation, checked
// read, streamed read and write, reference remapping) gives the same answer.
//
// The stored forms decide streaming from the record itself (a non-empty "m_StreamData" range): the
// engine has no writer of streamed resources, so the image bytes of every texture it writes travel
// with the object, and the readers accept either form.
//
// GetUncompressedBytesPerPixel: the bytes of one pixel of a format stored pixel by pixel; 0 for the
// block-compressed and crunched formats, whose pixels have no size of their own.
//
// HasCapabilityLevel: the device's non-power-of-two texture level (GraphicsCaps::npot: 0 none,
// 1 restricted, 2 full); strict asks for the full level, otherwise any support.
//
// Threads: any; HasCapabilityLevel reads the graphics capabilities, which the main thread fills.

#include <cstdint>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferOptions.h"

inline constexpr bool TextureDataIsStreamed(bool readable, uint32_t transferOptions)
{
    return !readable && (transferOptions & kTransferBuiltinResources) == 0;
}

template <class TransferFunction>
bool TextureDataIsStreamed(const Texture& texture, const TransferFunction& transfer)
{
    return TextureDataIsStreamed(texture.IsReadable(), transfer.GetOptions());
}

int GetUncompressedBytesPerPixel(TextureFormat format);

inline constexpr bool HasCapabilityLevel(int level, bool strict)
{
    return strict ? level == 2 : level > 0;
}
bool HasCapabilityLevel(bool strict);
