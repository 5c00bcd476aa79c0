// Feeds arbitrary bytes to the PNG path of LoadImage (the first byte forced to 0x89), into textures
// of several starting formats; what loads must survive the engine's PNG encode and load back
// unchanged, what does not must leave the placeholder (Fuzz/ImageFuzzSupport.h).
//
// PNG_DECODE_SEED_DIR=DIR writes the seed corpus into DIR and exits: files of the engine's encoder
// (RGB and RGBA), of libpng's writer (16-bit, palette with transparency, grey with alpha, 2-bit
// grey, interlaced, a gamma chunk, a compressed text chunk) and the damaged shapes (cut short, a bad
// CRC, a header claiming too many pixels).
#include <png.h>

#include <string>
#include <vector>

#include "Fuzz/ImageFuzzSupport.h"
#include "Modules/ImageConversion/PngDecoder.h"

namespace
{
using Bytes = std::vector<uint8_t>;

void Append(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A libpng-written file: rows of `rowBytes` bytes made from the index.
Bytes LibpngFile(int width, int height, int depth, int colorType, bool interlaced, bool palette, bool gamma,
                 bool text)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colors[4] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 250}};
    png_byte alphas[4] = {0, 80, 160, 255};
    if (palette)
    {
        png_set_PLTE(png, info, colors, 4);
        png_set_tRNS(png, info, alphas, 4, nullptr);
    }
    if (gamma)
        png_set_gAMA(png, info, 0.45455);
    png_text comment{};
    std::string words(4000, 'w');
    if (text)
    {
        comment.compression = PNG_TEXT_COMPRESSION_zTXt;
        comment.key = const_cast<char*>("Comment");
        comment.text = words.data();
        comment.text_length = words.size();
        png_set_text(png, info, &comment, 1);
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    Bytes rows(rowBytes * size_t(height));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = palette ? uint8_t((i * 7) & (depth == 8 ? 3 : 0xFF)) : uint8_t(i * 29 + (i >> 4));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y)
        pointers.push_back(rows.data() + size_t(y) * rowBytes);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void WriteSeeds(const char* folder)
{
    std::vector<Bytes> seeds = {
        imagefuzz::EngineEncoded(7, 5, kTexFormatRGBA32, kImageEncodePNG, 0),
        imagefuzz::EngineEncoded(6, 6, kTexFormatRGB24, kImageEncodePNG, 0),
        LibpngFile(5, 4, 16, PNG_COLOR_TYPE_RGB, false, false, false, false),
        LibpngFile(6, 3, 8, PNG_COLOR_TYPE_PALETTE, false, true, false, false),
        LibpngFile(4, 4, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, false, false, false),
        LibpngFile(9, 3, 2, PNG_COLOR_TYPE_GRAY, false, false, false, false),
        LibpngFile(11, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, true, false, false, false),
        LibpngFile(4, 4, 8, PNG_COLOR_TYPE_RGB, false, false, true, true),
    };
    // Damaged shapes: cut short, a bad header CRC, a header claiming too large an image.
    const Bytes whole = seeds[1];
    seeds.push_back(Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    Bytes badCrc = whole;
    badCrc[29] ^= 0xFF;
    seeds.push_back(badCrc);
    Bytes tooWide = whole;
    tooWide[16] = 0x00;
    tooWide[17] = 0x01; // width 65536 + 6: past the side limit (the CRC is wrong too)
    seeds.push_back(tooWide);
    int index = 0;
    for (const Bytes& seed : seeds)
        FuzzWriteSeedBytes(folder, index++, seed);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    imagefuzz::SetUp();
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("PNG_DECODE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return imagefuzz::Run<PngDecoder>(data, size, 0x89);
}
