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
//
// The library's own allocations for a read go through the decoder's memory budget, not straight to
// malloc: the library's chunk limit alone does not bound them, because an ancillary chunk whose
// length passes that limit is only warned about and its whole claimed length is then allocated. A
// single request above kMaxPngAllocationBytes, or one that would take the live total past
// kMaxPngLiveBytes, is refused with a logged warning; the library then skips that chunk or fails the
// decode ("Out of Memory" and the like), so a small file cannot make it allocate gigabytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Modules/ImageConversion/ImageDecoder.h"

struct png_struct_def;
struct png_info_def;

inline constexpr size_t kMaxPngChunkBytes = size_t(8) << 20;
// One library request may hold a whole capped chunk plus a little; the live total a compressed chunk
// and its inflated text at once, besides rows and inflate state.
inline constexpr size_t kMaxPngAllocationBytes = kMaxPngChunkBytes + (size_t(1) << 20);
inline constexpr size_t kMaxPngLiveBytes = size_t(32) << 20;

// What the library has asked a decoder for: live and peak granted bytes, the largest request
// granted and the largest refused (0 if none was).
struct PngMemoryBudget
{
    size_t liveBytes = 0;
    size_t peakLiveBytes = 0;
    size_t largestGranted = 0;
    size_t largestRefused = 0;
};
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

    const PngMemoryBudget& GetMemoryBudget() const { return m_Budget; }

private:
    static void ReadCallback(png_struct_def* png, uint8_t* data, size_t length);
    void Fail();
    void Destroy();
    // The per-format and always-on transforms; false for a format this decoder does not write.
    bool SetTransforms(TextureFormat format);
    void ReadRows(size_t stride);

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    PngMemoryBudget m_Budget;
    uint8_t m_CheckCrc = 1;
    std::vector<uint8_t*> m_Rows; // one pointer per image row, kept outside the jumping frames
};
