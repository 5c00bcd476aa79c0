#pragma once
// Row-by-row pixel conversion between the uncompressed texture formats. A pair of formats is
// resolved once into an ImageRowConverter (one row function, or two through an ARGB32 hub row),
// then rows are converted without per-pixel dispatch. Integer formats (the 8-bit families, the
// packed 16-bit ones and the conversion formats 1000..1002) convert among themselves; float
// formats (float, half, RGB9E5) among themselves; the two kinds meet through ARGB32.
//
// Row functions trust their job: the caller guarantees `count` readable source pixels and
// writable destination pixels. The tables are constant; the luminance table is built once on first
// use (std::call_once); any thread may convert.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Formats/ImageReference.h"

struct ImageRowJob
{
    void* dst = nullptr;
    const void* src = nullptr;
    const void* src2 = nullptr;  // scalers: the lower source row
    uint8_t dstBytesPerPixel = 0;
    uint8_t srcBytesPerPixel = 0;
    int32_t count = 0;
    int32_t srcWidth = 0;    // scalers: source pixels in a row (the last one is read at the edge)
    int32_t x = 0;           // scalers: source x of the first pixel, 16.16
    int32_t xStep = 0;       // scalers: source step per destination pixel, 16.16
    uint32_t yFraction = 0;  // scalers: weight of the lower row (16-bit fraction)
    float yFractionFloat = 0.0f;
};

using ImageRowFunction = void (*)(const ImageRowJob& job, uintptr_t user);

class ImageRowConverter
{
public:
    ImageRowConverter() = default;
    ~ImageRowConverter();
    ImageRowConverter(const ImageRowConverter&) = delete;
    ImageRowConverter& operator=(const ImageRowConverter&) = delete;
    ImageRowConverter(ImageRowConverter&& other) noexcept;
    ImageRowConverter& operator=(ImageRowConverter&& other) noexcept;

    // True when every step has a row function.
    bool HasPath() const { return first != nullptr && (!twoStep || second != nullptr); }

    bool twoStep = false;
    ImageRowFunction first = nullptr;
    uintptr_t firstUser = 0;
    ImageRowFunction second = nullptr;
    uintptr_t secondUser = 0;
    uint8_t* hubRow = nullptr;  // owned
    int hubCapacity = 0;
    int hubBytesPerPixel = 0;
};

// The integer list, the float list and whether a format is in them.
bool IsIntegerImageFormat(TextureFormat format);
bool IsFloatImageFormat(TextureFormat format);

ImageRowConverter GetImageRowConverter(TextureFormat srcFormat, TextureFormat dstFormat);
// Integer to float from ARGB32, float to integer into ARGB32, and within the float list.
ImageRowConverter GetImageRowConverterFloat(TextureFormat srcFormat, TextureFormat dstFormat);
ImageRowConverter GetImageRowConverterIntegerToFloat(TextureFormat srcFormat, TextureFormat dstFormat);
ImageRowConverter GetImageRowConverterFloatToInteger(TextureFormat srcFormat, TextureFormat dstFormat);
// Makes sure the hub row holds `pixels` pixels (plus one zeroed spare). False when it cannot.
bool ReserveHubRow(ImageRowConverter& converter, int pixels);
void ConvertImageRow(ImageRowConverter& converter, const ImageRowJob& job);
// min(heights) rows of min(widths) pixels. Nothing when the converter has no path or a view no data.
void ConvertImageRows(const ImageReference& src, const ImageReference& dst, ImageRowConverter& converter);
bool ConvertImageRowsInteger(const ImageReference& src, const ImageReference& dst);
bool ConvertImageRowsFloat(const ImageReference& src, const ImageReference& dst);
bool ConvertImageRowsIntegerToFloat(const ImageReference& src, const ImageReference& dst);
bool ConvertImageRowsFloatToInteger(const ImageReference& src, const ImageReference& dst);

// 8-bit luminance of an 8-bit colour through the weight table: trunc(r × 0.299) + trunc(g × 0.587)
// + trunc(b × 0.114).
uint8_t LuminanceFromRGB(uint8_t r, uint8_t g, uint8_t b);
