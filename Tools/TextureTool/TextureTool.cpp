/*
 * Turns block-compressed images into PNG files and PNG files into raw uncompressed texture data.
 * For decoding, ReadBlockFile picks a parser by extension, the parser fills a BlockImage through
 * TakeBlocks, and DecodeBlockImage expands that to RGBA8 for WritePng. For converting, ReadPng
 * yields an RGBA8 image that ConvertImage blits into the target format for WriteFile. Run chains
 * these steps and stops at the first that returns false, printing the message it left in the error
 * string. Output structures may be partly filled after a failure, so they are valid only when the
 * call returned true.
 */
#include "Tools/TextureTool/TextureTool.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureImageSizes.h"

namespace texturetool
{
namespace
{
// The caller must have two readable bytes at p: 7F 08 gives 32520.
uint32_t BigEndian16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

// ASTC sizes are three bytes, lowest first: 06 00 00 gives 6. The largest value, 16777215, still
// fits an int.
uint32_t Little24(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Besides refusing empty images, the upper bound keeps later arithmetic in range: 16384 x 16384 x
// 4 is 2^30, which an int can hold.
bool CheckSize(int w, int h, std::string& error)
{
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
    {
        error = "image size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1.." +
                std::to_string(kMaxSide);
        return false;
    }
    return true;
}

// The blocks of a level that follow a header of `offset` bytes.
bool TakeBlocks(const std::vector<uint8_t>& file, size_t offset, BlockImage& out, std::string& error)
{
    // The size must be within bounds before it goes into the byte count below.
    if (!CheckSize(out.width, out.height, error))
        return false;
    const uint64_t needed = ComputeImageSize(out.width, out.height, out.format);
    // The file size is compared with the offset before the subtraction, which would otherwise wrap
    // to a huge unsigned number. A needed size of 0 also counts as a failure.
    if (needed == 0 || file.size() < offset || file.size() - offset < needed)
    {
        error = "the file holds " + std::to_string(file.size() < offset ? 0 : file.size() - offset) +
                " bytes of blocks; the image needs " + std::to_string(needed);
        return false;
    }
    // Bytes after the first level are ignored, so blocks ends up with exactly the size BlockImage
    // promises.
    out.blocks.assign(file.begin() + long(offset), file.begin() + long(offset + needed));
    return true;
}

// Lets unique_ptr close the file on every return path. The deleter is not called for a null
// pointer, so a failed fopen needs no special case.
struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

bool ParsePkm(const std::vector<uint8_t>& file, BlockImage& out, std::string& error)
{
    // The length test comes first, so the fixed header offsets read below lie inside the file.
    if (file.size() < 16 || std::memcmp(file.data(), "PKM ", 4) != 0)
    {
        error = "not a PKM file";
        return false;
    }
    const bool version1 = file[4] == '1' && file[5] == '0';
    const bool version2 = file[4] == '2' && file[5] == '0';
    const uint32_t type = BigEndian16(&file[6]);
    // Indexed by the header's type number, so the order is part of the file format. kTexFormatNone
    // marks type 2, which is refused.
    static constexpr TextureFormat kTypes[] = {kTexFormatETC_RGB,       kTexFormatETC2_RGB,  kTexFormatNone,
                                               kTexFormatETC2_RGBA,     kTexFormatETC2Punchthrough_RGBA,
                                               kTexFormatEAC_R,         kTexFormatEAC_RG,    kTexFormatEAC_R_SNorm,
                                               kTexFormatEAC_RG_SNorm};
    // The range test must stand before the table lookup. Version 10 carries type 0 only, while
    // version 20 may use the other entries.
    if ((!version1 && !version2) || (version1 && type != 0) || type >= 9 || kTypes[type] == kTexFormatNone)
    {
        error = "unsupported PKM version or type";
        return false;
    }
    out.format = kTypes[type];
    out.width = int(BigEndian16(&file[12]));
    out.height = int(BigEndian16(&file[14]));
    // The stored (padded) size must cover the image's blocks.
    if (BigEndian16(&file[8]) < uint32_t((out.width + 3) / 4 * 4) || BigEndian16(&file[10]) < uint32_t((out.height + 3) / 4 * 4))
    {
        error = "PKM padded size is smaller than the image";
        return false;
    }
    // Zero sizes and sides above kMaxSide pass the padding test and are refused in here.
    return TakeBlocks(file, 16, out, error);
}

bool ParseAstc(const std::vector<uint8_t>& file, BlockImage& out, std::string& error)
{
    if (file.size() < 16 || file[0] != 0x13 || file[1] != 0xAB || file[2] != 0xA1 || file[3] != 0x5C)
    {
        error = "not an ASTC file";
        return false;
    }
    const int bx = file[4], by = file[5], bz = file[6];
    // The position in this list is also the distance from kTexFormatASTC4X4_RGBA, so the list and
    // the enum must keep the same order: a 6 x 6 block gives index 2.
    static constexpr int kSizes[6] = {4, 5, 6, 8, 10, 12};
    int index = -1;
    for (int i = 0; i < 6; ++i)
        if (kSizes[i] == bx && bx == by && bz == 1)
            index = i;
    // A block that is not square, such as 8 x 5, or that has depth leaves the index at -1. The
    // image itself must be one slice deep.
    if (index < 0 || Little24(&file[13]) != 1)
    {
        error = "unsupported ASTC block size or depth";
        return false;
    }
    out.format = TextureFormat(kTexFormatASTC4X4_RGBA + index);
    out.width = int(Little24(&file[7]));
    out.height = int(Little24(&file[10]));
    return TakeBlocks(file, 16, out, error);
}

bool ParseRaw(const std::vector<uint8_t>& file, TextureFormat format, int width, int height, BlockImage& out,
              std::string& error)
{
    // Crunched formats are turned away although they count as compressed, because their data is
    // not a plain array of blocks.
    if (!IsCompressedTextureFormat(format) || IsCrunchedTextureFormat(format))
    {
        error = "format " + std::to_string(int(format)) + " is not a block format";
        return false;
    }
    out.format = format;
    out.width = width;
    out.height = height;
    // There is no header, so the blocks start at 0. Width and height are still 0 when the options
    // were left out, and the size check then reports it.
    return TakeBlocks(file, 0, out, error);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error)
{
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f)
    {
        error = "cannot open " + path;
        return false;
    }
    // Cleared only after the file has opened, so a failed open leaves the caller's bytes as they
    // were.
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f.get())) > 0)
    {
        out.insert(out.end(), buffer, buffer + n);
        // Checked after each chunk, so a file can exceed the 2 GiB limit by at most one buffer
        // before reading stops. Exactly 2^31 bytes are still accepted.
        if (out.size() > (size_t(1) << 31))
        {
            error = path + " is too large";
            return false;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(f.get()))
    {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// Replaces an existing file. A short write is reported as a failure but leaves the partial file in
// place; an empty vector succeeds and leaves an empty file.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Case-sensitive, so "A.PKM" does not match ".pkm" and is read as raw blocks. The length test
// keeps the subtraction from wrapping on short names.
static bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool ReadBlockFile(const std::string& path, TextureFormat rawFormat, int rawWidth, int rawHeight, BlockImage& out,
                   std::string& error)
{
    std::vector<uint8_t> file;
    if (!ReadFile(path, file, error))
        return false;
    // Files with a header name their own format and size; the raw parameters are ignored for them.
    if (EndsWith(path, ".pkm"))
        return ParsePkm(file, out, error);
    if (EndsWith(path, ".astc"))
        return ParseAstc(file, out, error);
    return ParseRaw(file, rawFormat, rawWidth, rawHeight, out, error);
}

bool DecodeBlockImage(const BlockImage& image, RGBAImage& out, std::string& error)
{
    if (!CheckSize(image.width, image.height, error))
        return false;
    // Checked again although the parsers guarantee it, because a caller can fill a BlockImage by
    // hand, and the decoder gets only a pointer without a length.
    if (image.blocks.size() < ComputeImageSize(image.width, image.height, image.format))
    {
        error = "the blocks do not cover the image";
        return false;
    }
    out.width = image.width;
    out.height = image.height;
    out.pixels.assign(size_t(image.width) * size_t(image.height) * 4, 0);
    // The buffer holds 4 bytes per pixel, so a format that would decompress to something other
    // than RGBA32 must be refused before the decoder writes into it.
    if (GetDecompressedFormat(image.format, kTexFormatRGBA32) != kTexFormatRGBA32 ||
        !DecompressTextureBlocks(image.format, kTexFormatRGBA32, image.width, image.height, image.blocks.data(),
                                 image.width, image.height, out.pixels.data()))
    {
        error = "no decoder for texture format " + std::to_string(int(image.format));
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const RGBAImage& image, std::string& error)
{
    if (!CheckSize(image.width, image.height, error) ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
    {
        // CheckSize has already set the message when it failed; otherwise the pixel count is
        // wrong. The test relies on error being empty on entry.
        if (error.empty())
            error = "image pixels do not match its size";
        return false;
    }
    png_image png;
    // libpng's simplified interface requires a zeroed structure with the version set before any
    // call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The first 0 writes the samples as 8-bit without conversion, and the second, the row stride,
    // means rows are packed.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
    {
        error = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}

void FlipRows(RGBAImage& image, int first, int count)
{
    // A range outside the image changes nothing and is not reported. The sum is taken in 64 bits
    // so that large arguments cannot overflow.
    if (image.width <= 0 || first < 0 || count <= 1 || int64_t(first) + count > image.height)
        return;
    const size_t rowBytes = size_t(image.width) * 4;
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from both ends towards the middle: with first 0 and count 5, rows 0 and 4 and
    // rows 1 and 3 change places while row 2 stays.
    for (int top = first, bottom = first + count - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = image.pixels.data() + size_t(top) * rowBytes;
        uint8_t* b = image.pixels.data() + size_t(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

bool ReadPng(const std::string& path, RGBAImage& out, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    // PNG sides are unsigned 32-bit. Clamping to kMaxSide + 1 before the cast keeps a side of
    // 3000000000 from turning negative; it is refused as 16385.
    if (!CheckSize(int(std::min<png_uint_32>(png.width, kMaxSide + 1)), int(std::min<png_uint_32>(png.height, kMaxSide + 1)),
                   error))
    {
        png_image_free(&png);
        return false;
    }
    // Must be set between the two read calls: it asks libpng for RGBA8 whatever the file stores,
    // and PNG_IMAGE_SIZE depends on it.
    png.format = PNG_FORMAT_RGBA;
    out.width = int(png.width);
    out.height = int(png.height);
    out.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr))
    {
        error = "cannot decode " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool ConvertImage(const RGBAImage& image, TextureFormat format, std::vector<uint8_t>& out, std::string& error)
{
    if (!CheckSize(image.width, image.height, error))
        return false;
    // The two Convert formats are named because IsValidImageFormat alone is not relied on to
    // exclude them.
    if (!IsValidImageFormat(format) || format == kTexFormatConvertABGR32 || format == kTexFormatConvertA1RGB5)
    {
        error = "format " + std::to_string(int(format)) + " is not an uncompressed texture format";
        return false;
    }
    const ImageReference src = ImageReferenceInit(image.width, image.height, image.width * 4, kTexFormatRGBA32,
                                                  const_cast<uint8_t*>(image.pixels.data()));
    // Sized before dst is made, since dst points into this buffer.
    out.assign(size_t(ComputeImageSize(image.width, image.height, format)), 0);
    const ImageReference dst =
        ImageReferenceInit(image.width, image.height, GetTextureFormatRowBytes(image.width, format), format, out.data());
    if (src.data == nullptr || dst.data == nullptr)
    {
        error = "invalid image";
        return false;
    }
    // Formats without a conversion path (R16, YUV16) are refused with the blit's message.
    if (format == kTexFormatR16 || format == kTexFormatYUV16)
    {
        error = "no conversion into texture format " + std::to_string(int(format));
        return false;
    }
    // Both images have the same size, so no scaling is needed. The blit's outcome is not examined
    // here, which is why unsupported formats have to be refused beforehand.
    BlitImage(src, dst, kImageBlitNoScale);
    return true;
}

int Run(int argc, char** argv)
{
    auto usage = [] {
        std::fprintf(stderr, "usage: texture-tool decode <in.pkm|in.astc|in.raw> <out.png> [--format N --width W "
                             "--height H]\n       texture-tool convert <in.png> <out.raw> --format N\n");
        return 64;
    };
    if (argc < 4)
        return usage();
    const std::string command = argv[1], input = argv[2], output = argv[3];
    int format = 0, width = 0, height = 0;
    // Options come in name and value pairs, and a repeated option overrides the earlier one.
    for (int i = 4; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        char* end = nullptr;
        const long value = std::strtol(argv[i + 1], &end, 10);
        // Refuses values with no digits or with trailing text such as "12x". The range makes the
        // casts to int lossless; negative sizes pass and are refused later by CheckSize.
        if (end == argv[i + 1] || *end != '\0' || value < -1000000 || value > 1000000)
            return usage();
        if (option == "--format")
            format = int(value);
        else if (option == "--width")
            width = int(value);
        else if (option == "--height")
            height = int(value);
        else
            return usage();
    }
    // The loop leaves an unpaired last argument unread: "--format" without a value makes argc 5,
    // and the remainder 1 leads to the usage text.
    if ((argc - 4) % 2 != 0)
        return usage();
    std::string error;
    if (command == "decode")
    {
        BlockImage blocks;
        RGBAImage image;
        // Short-circuiting means the output file is not touched unless reading and decoding
        // succeeded.
        if (!ReadBlockFile(input, TextureFormat(format), width, height, blocks, error) ||
            !DecodeBlockImage(blocks, image, error) || !WritePng(output, image, error))
        {
            std::fprintf(stderr, "texture-tool: %s\n", error.c_str());
            return 1;
        }
        // The format is taken from the parsed image rather than the option, so files with headers
        // report what their header said.
        const int graphics = GetGraphicsFormat(blocks.format, false);
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(graphics);
        std::printf("format %s, block %d x %d, %d pixels\n", GetGraphicsFormatName(graphics).c_str(), desc.blockX,
                    desc.blockY, image.width * image.height);
        return 0;
    }
    if (command == "convert")
    {
        RGBAImage image;
        std::vector<uint8_t> bytes;
        if (!ReadPng(input, image, error) || !ConvertImage(image, TextureFormat(format), bytes, error) ||
            !WriteFile(output, bytes, error))
        {
            std::fprintf(stderr, "texture-tool: %s\n", error.c_str());
            return 1;
        }
        std::printf("%d x %d into texture format %d, %zu bytes\n", image.width, image.height, format, bytes.size());
        return 0;
    }
    // An unknown command ends here, after its options have been parsed.
    return usage();
}
}  // namespace texturetool
