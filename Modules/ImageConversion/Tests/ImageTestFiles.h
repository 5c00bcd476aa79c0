#pragma once
// Test files made by the libraries' own writers (libpng's write API, TurboJPEG's compressor), so the
// decoders are checked against files the engine did not write, and readers (libpng's simplified
// reader, TurboJPEG's decoder) that check the engine's encoders. Pixels are given and returned top
// row first, as the files store them.

#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imagetest
{
using Bytes = std::vector<uint8_t>;

struct PngSpec
{
    int width = 4;
    int height = 3;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency; // tRNS alphas of the palette entries
    double gamma = 0.0;                // a gAMA chunk when not 0
    // Rows top first, packed as the file's bit depth and colour type (16-bit samples big-endian).
    std::vector<Bytes> rows;
    std::string compressedText; // a zTXt chunk's text when not empty
};

inline void AppendTo(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline Bytes WritePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendTo, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    if (spec.gamma != 0.0)
        png_set_gAMA(png, info, spec.gamma);
    png_text text{};
    if (!spec.compressedText.empty())
    {
        text.compression = PNG_TEXT_COMPRESSION_zTXt;
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>(spec.compressedText.c_str());
        text.text_length = spec.compressedText.size();
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& row : spec.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGB or RGBA PNG of the given pixels (top row first, `channels` bytes each).
inline Bytes WritePng8(int width, int height, int channels, const Bytes& pixels, bool interlaced = false)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    spec.interlaced = interlaced;
    for (int y = 0; y < height; ++y)
        spec.rows.emplace_back(pixels.begin() + y * width * channels,
                               pixels.begin() + (y + 1) * width * channels);
    return WritePng(spec);
}

// Deterministic varied pixels: channel c of (x, y).
inline uint8_t Sample(int x, int y, int c)
{
    return uint8_t((x * 37 + y * 71 + c * 113 + (x * y) % 7 * 19) & 0xFF);
}
inline Bytes Pattern(int width, int height, int channels)
{
    Bytes pixels(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)] =
                    Sample(x, y, c);
    return pixels;
}
// A smooth gradient, the kind of image JPEG keeps well.
inline Bytes Smooth(int width, int height)
{
    Bytes pixels(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            p[2] = uint8_t((x + y) * 255 / (width + height - 2));
        }
    return pixels;
}

// A JPEG of the pixels (top row first) in `format` (TJPF_*), written by TurboJPEG.
inline Bytes WriteJpeg(int width, int height, const Bytes& pixels, int pixelFormat, int quality,
                       int subsampling = TJSAMP_444, int flags = 0)
{
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    Bytes out;
    if (tjCompress2(handle, pixels.data(), width, 0, height, pixelFormat, &jpeg, &size, subsampling, quality,
                    flags) == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// TurboJPEG's decode into `pixelFormat` (top row first); empty on failure.
inline Bytes DecodeJpeg(const Bytes& jpeg, int pixelFormat, int& width, int& height)
{
    tjhandle handle = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    Bytes out;
    if (tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colorspace) == 0)
    {
        out.resize(size_t(width) * size_t(height) * size_t(tjPixelSize[pixelFormat]));
        if (tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), out.data(), width, 0,
                          height, pixelFormat, 0) != 0)
            out.clear();
    }
    tjDestroy(handle);
    return out;
}

// libpng's simplified reader: the file's pixels as 8-bit RGB (or RGBA with alpha), top row first,
// and whether the file had colour and alpha.
struct SimplePng
{
    bool ok = false;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool hasColor = false;
    int channels = 0;
    Bytes pixels;
};
inline SimplePng ReadPngSimple(const uint8_t* data, size_t size)
{
    SimplePng result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return result;
    result.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    result.hasColor = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    image.format = result.hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    result.channels = result.hasAlpha ? 4 : 3;
    result.width = int(image.width);
    result.height = int(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    result.ok = png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return result;
}

// The colour type byte of a PNG's header (offset 25), -1 when too short.
inline int PngColorType(const uint8_t* data, size_t size)
{
    return size > 25 ? data[25] : -1;
}
} // namespace imagetest
