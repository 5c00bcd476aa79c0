/*
 * Loads an image from a chunked stream: a form header, a version chunk, then further chunks up to
 * the form's end, of which one must be the body with size, two values and four bytes per texel.
 * Load checks every declared size against the space left in the form before using it, and any
 * failure inside the chunk loop ends in Clear, so no partial image remains.
 */
#include "GIKit/GeoRGBXTexture.h"

#include <cstdio>

namespace GIKit
{
namespace
{
// Assembles the value lowest byte first, so the result does not depend on the machine's byte
// order.
bool ReadU32(IGeoInputStream& stream, uint32_t& value)
{
    uint8_t b[4];
    if (stream.Read(b, 4, 1) != 1)
        return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool SkipBytes(IGeoInputStream& stream, uint64_t count)
{
    return stream.SetPosition(stream.GetPosition() + count);
}
} // namespace

GeoRGBXTexture* CreateGeoRGBXTexture()
{
    return GEO_NEW(GeoRGBXTexture, "GeoRGBXTexture");
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    Clear();
}

// Destroys the object itself; the pointer is dead afterwards.
void GeoRGBXTexture::Release()
{
    GEO_DELETE(this, "GeoRGBXTexture");
}

void GeoRGBXTexture::Clear()
{
    GEO_FREE(m_Texels, "GeoRGBXTexture texels");
    m_Texels = nullptr;
    m_Width = 0;
    m_Height = 0;
    m_ValueA = 0;
    m_ValueB = 0;
}

bool GeoRGBXTexture::ReadBody(IGeoInputStream& stream, uint32_t size)
{
    uint32_t width = 0, height = 0, a = 0, b = 0;
    if (size < kRGBXBodyHeaderSize || !ReadU32(stream, width) || !ReadU32(stream, height) ||
        !ReadU32(stream, a) || !ReadU32(stream, b))
        return false;
    const uint64_t texelBytes = uint64_t(width) * height * 4;
    // With both sides at most 0x7FFFFFFF the byte count stays below 2^64, so the product can be
    // trusted in the size comparison. A 2x2 image needs 16 bytes after the header.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || texelBytes > size - kRGBXBodyHeaderSize)
        return false;
    // The old image is released only once the new header has proved consistent.
    Clear();
    if (texelBytes != 0)
    {
        m_Texels = static_cast<uint8_t*>(GEO_ALLOCATE(size_t(texelBytes), 16, "GeoRGBXTexture texels"));
        // A failed read leaves the texels allocated with the size still 0; Load then releases them
        // through Clear.
        if (m_Texels == nullptr || stream.Read(m_Texels, size_t(texelBytes), 1) != 1)
            return false;
    }
    m_Width = int32_t(width);
    m_Height = int32_t(height);
    m_ValueA = a;
    m_ValueB = b;
    // Bytes after the texels are skipped so that the stream stands at the next chunk.
    return SkipBytes(stream, size - kRGBXBodyHeaderSize - texelBytes);
}

bool GeoRGBXTexture::Load(IGeoInputStream& stream)
{
    Clear();
    uint32_t id = 0, formSize = 0, formType = 0, versSize = 0;
    if (!ReadU32(stream, id) || id != kRGBXFormId || !ReadU32(stream, formSize))
        return false;
    const uint64_t left = GeoStreamBytesLeft(stream);
    if (left != kGeoStreamLengthUnknown && formSize > left)
        return false;
    // All later bounds are measured against this absolute end, which includes the 4-byte form
    // type.
    const uint64_t formEnd = stream.GetPosition() + formSize;
    if (formSize < 4 || !ReadU32(stream, formType))
        return false;
    if (formType != kRGBXTextureType)
    {
        GeoLogMessage(kGeoLogMessageError, "Stream is not a GeoRGBXTexture object");
        return false;
    }
    // The version chunk must come first and hold at least 4 bytes; anything beyond them is
    // skipped.
    if (stream.GetPosition() + 8 > formEnd || !ReadU32(stream, id) || id != kRGBXVersionId ||
        !ReadU32(stream, versSize) || versSize < 4 || versSize > formEnd - stream.GetPosition() ||
        !ReadU32(stream, m_Version) || !SkipBytes(stream, versSize - 4))
        return false;
    bool haveBody = false;
    bool failed = false;
    while (!failed && stream.GetPosition() < formEnd)
    {
        uint32_t chunk = 0, size = 0;
        // The 8-byte check comes before the two reads, so a chunk header cannot reach past the
        // form.
        failed = formEnd - stream.GetPosition() < 8 || !ReadU32(stream, chunk) || !ReadU32(stream, size) ||
                 size > formEnd - stream.GetPosition();
        if (failed)
            break;
        if (chunk == kRGBXBodyId)
        {
            // A second body chunk replaces the first, because ReadBody clears the earlier image.
            failed = !ReadBody(stream, size);
            haveBody = !failed;
            continue;
        }
        // The identifier comes from the file: a byte that is not a printable character is shown
        // as '?', so a file cannot send control sequences to the terminal.
        auto shown = [](uint32_t byte) { return byte >= 0x20 && byte < 0x7f ? char(byte) : '?'; };
        std::printf("Unknown block : %c%c%c%c\n", shown(chunk & 0xff), shown((chunk >> 8) & 0xff),
                    shown((chunk >> 16) & 0xff), shown(chunk >> 24));
        SkipBytes(stream, size);
    }
    // Chunks must end exactly at the form's end, and a form without a body is a failure.
    if (failed || !stream.IsOk() || stream.GetPosition() != formEnd || !haveBody)
    {
        Clear();
        return false;
    }
    return true;
}
} // namespace GIKit
