#pragma once

// GeoRGBXTexture: a kit texture of 4-byte texels (R, G, B, X) with two further values the kit
// keeps beside it. Made empty by CreateGeoRGBXTexture, filled by Load from a chunked stream, ended
// by Release. Texels live in kit memory.
//
// Stored form (little-endian): "FORM", u32 size, "RTEX", then chunks of a 4-letter id, a u32 size
// and that many bytes: "VERS" (u32 version first) and "BODY" (u32 width, u32 height, the two
// values, width × height texels); any other chunk is reported on the standard output and skipped.
// Every chunk size is checked against the form and the stream's remaining bytes before it is
// used, so a damaged stream fails the load instead of allocating for it.

#include <cstdint>

#include "GIKit/GeoBase.h"
#include "GIKit/GeoStream.h"

namespace GIKit
{
inline constexpr uint32_t kRGBXFormId = 0x4D524F46u;      // "FORM"
inline constexpr uint32_t kRGBXTextureType = 0x58455452u; // "RTEX"
inline constexpr uint32_t kRGBXVersionId = 0x53524556u;   // "VERS"
inline constexpr uint32_t kRGBXBodyId = 0x59444F42u;      // "BODY"
inline constexpr uint32_t kRGBXBodyHeaderSize = 16;

class GeoRGBXTexture : public IGeoReleasable
{
public:
    // Reads the texture from the stream. False (the texture left empty) on a damaged stream; a
    // form type other than "RTEX" logs "Stream is not a GeoRGBXTexture object".
    bool Load(IGeoInputStream& stream);
    // Frees the texels and the object.
    void Release() override;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t GetVersion() const { return m_Version; }
    uint32_t GetValueA() const { return m_ValueA; }
    uint32_t GetValueB() const { return m_ValueB; }
    const uint8_t* GetTexels() const { return m_Texels; }

private:
    friend GeoRGBXTexture* CreateGeoRGBXTexture();
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override;
    template <class T>
    friend void GeoDelete(T*, const char*, int, const char*);
    template <class T>
    friend T* GeoNew(const char*, int, const char*);

    void Clear();
    bool ReadBody(IGeoInputStream& stream, uint32_t size);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_Version = 0;
    uint32_t m_ValueA = 0;
    uint32_t m_ValueB = 0;
    uint8_t* m_Texels = nullptr;
};

// An empty texture in kit memory; null when the allocation fails.
GeoRGBXTexture* CreateGeoRGBXTexture();
} // namespace GIKit
