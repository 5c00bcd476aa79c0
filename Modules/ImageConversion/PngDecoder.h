#pragma once
// PngDecoder: a PNG file read by the system's PNG library into a 32-bit engine image (formats
// RGBA32, ARGB32 and BGRA32). Every sample becomes 8 bits: 16-bit samples are stripped, bit depths
// below 8 unpacked, palettes and grey expanded to RGB, a transparency chunk turned into alpha, and
// images without alpha get an opaque filler. A gamma chunk is corrected for a screen gamma of 2.0;
// interlaced files are read pass by pass.
//
// The library's errors jump back here (nothing propagates): the error flag is set, the size zeroed
// and the library's structures destroyed. A short read raises the library's "Read Error". The CRC
// option (on by default) keeps the library's checks, so a critical chunk with a bad CRC fails the
// decode; off, chunks with bad CRCs are used quietly. Header limits: kMaxDecodedImageSide a side
// (the library's user limits), kMaxDecodedImageBytes of pixels, and ancillary chunks capped at
// kMaxPngChunkBytes (the library's chunk-memory limit), so a compressed text chunk cannot inflate
// without bound.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Modules/ImageConversion/ImageDecoder.h"

struct png_struct_def;
struct png_info_def;

inline constexpr size_t kMaxPngChunkBytes = size_t(8) << 20;
// The library interface version this decoder is written against (the library accepts any 1.6).
inline constexpr const char* kPngInterfaceVersion = "1.6.10";

class PngDecoder : public ImageDecoder
{
public:
    explicit PngDecoder(bool checkCrc = true) : m_CheckCrc(checkCrc ? 1 : 0) {}
    ~PngDecoder() override;

    void ReadHeader() override;
    // Formats 4 (RGBA32), 5 (ARGB32) and 14 (BGRA32); any other sets the error flag.
    void Decode(uint8_t* destination, size_t stride, bool flip, TextureFormat format) override;

private:
    static void ReadCallback(png_struct_def* png, uint8_t* data, size_t length);
    void Fail();
    void Destroy();
    // The per-format and always-on transforms; false for a format this decoder does not write.
    bool SetTransforms(TextureFormat format);
    void ReadRows(size_t stride);

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    uint8_t m_CheckCrc = 1;
    std::vector<uint8_t*> m_Rows; // one pointer per image row, kept outside the jumping frames
};
