// Feeds arbitrary bytes to the JPEG path of LoadImage (the first byte forced to 0xFF), into textures
// of several starting formats; what loads must survive the engine's PNG encode and load back
// unchanged, what does not must leave the placeholder (Fuzz/ImageFuzzSupport.h).
//
// JPEG_DECODE_SEED_DIR=DIR writes the seed corpus into DIR and exits: files of the engine's encoder
// (qualities 10, 75 and 100), of the JPEG library's own compressor (progressive, grey, restart
// intervals, 4:4:4, CMYK), and the damaged shapes (cut short, garbled entropy data, a header
// claiming too many pixels).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "Fuzz/ImageFuzzSupport.h"
#include "Modules/ImageConversion/JpegDecoder.h"

namespace
{
using Bytes = std::vector<uint8_t>;

struct Options
{
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    bool progressive = false;
    int restartRows = 0;
    bool fullChroma = false;
};

// A file written by the JPEG library's compressor into memory.
Bytes LibraryFile(int width, int height, const Options& options)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = options.components;
    info.in_color_space = options.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = options.restartRows;
    if (options.fullChroma && options.components == 3)
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    Bytes row(size_t(width) * size_t(options.components));
    while (info.next_scanline < info.image_height)
    {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 11 + info.next_scanline * 5);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return out;
}

void WriteSeeds(const char* folder)
{
    Options progressive;
    progressive.progressive = true;
    Options grey;
    grey.components = 1;
    grey.space = JCS_GRAYSCALE;
    Options restarts;
    restarts.restartRows = 1;
    restarts.fullChroma = true;
    Options cmyk;
    cmyk.components = 4;
    cmyk.space = JCS_CMYK;
    std::vector<Bytes> seeds = {
        imagefuzz::EngineEncoded(16, 16, kTexFormatRGB24, kImageEncodeJPG, 75),
        imagefuzz::EngineEncoded(9, 7, kTexFormatRGBA32, kImageEncodeJPG, 100),
        imagefuzz::EngineEncoded(24, 8, kTexFormatRGB24, kImageEncodeJPG, 10),
        LibraryFile(20, 12, progressive),
        LibraryFile(8, 8, grey),
        LibraryFile(17, 9, restarts),
        LibraryFile(8, 8, cmyk),
    };
    const Bytes whole = seeds[0];
    seeds.push_back(Bytes(whole.begin(), whole.begin() + whole.size() * 2 / 3));
    Bytes garbled = whole;
    for (size_t i = garbled.size() / 2; i < garbled.size() - 2; i += 7)
        garbled[i] ^= 0x5A;
    seeds.push_back(garbled);
    // The frame header's height and width made 0xFFF0 each (too many pixels).
    Bytes huge = whole;
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
        {
            huge[i + 5] = huge[i + 7] = 0xFF;
            huge[i + 6] = huge[i + 8] = 0xF0;
            break;
        }
    seeds.push_back(huge);
    int index = 0;
    for (const Bytes& seed : seeds)
        FuzzWriteSeedBytes(folder, index++, seed);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    imagefuzz::SetUp();
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("JPEG_DECODE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return imagefuzz::Run<JpegDecoder>(data, size, 0xFF);
}
