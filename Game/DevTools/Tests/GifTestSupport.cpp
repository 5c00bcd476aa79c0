/*
 * Reads GIF bytes held in memory through giflib and copies the result into plain structures that
 * tests can compare. DecodeGif drives it: giflib pulls its input through ReadBytes, and Table and
 * LoopCount turn giflib's own records into colours and a number. Everything is copied out before
 * the giflib handle is closed, so a DecodedGif stands on its own. WrapImageData works the other
 * way, putting bare image data into a minimal file so that it can be decoded by itself.
 */
#include "Game/DevTools/Tests/GifTestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gif_lib.h>

namespace devtoolstests
{
namespace
{
// The read position giflib gets back through UserData; it points at the caller's bytes, which must
// stay alive until the handle is closed.
struct Reader
{
    const std::vector<std::uint8_t>* bytes;
    std::size_t offset;
};

// At the end of the bytes it returns fewer than asked, down to 0, which giflib takes as a read
// error; a cut-off file therefore fails to decode and is never read past its end.
int ReadBytes(GifFileType* file, GifByteType* out, int count)
{
    auto* reader = static_cast<Reader*>(file->UserData);
    const std::size_t left = reader->bytes->size() - reader->offset;
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(count));
    std::memcpy(out, reader->bytes->data() + reader->offset, n);
    reader->offset += n;
    return static_cast<int>(n);
}

// A null map gives an empty table. GIF tables hold no alpha, so 255 is filled in to compare equal
// with opaque source colours.
std::vector<ColorRGBA32> Table(const ColorMapObject* map)
{
    std::vector<ColorRGBA32> colours;
    if (map == nullptr)
        return colours;
    for (int i = 0; i < map->ColorCount; ++i)
        colours.emplace_back(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255);
    return colours;
}

// giflib keeps the application block and its data sub-block as two neighbouring entries, so they
// are matched as a pair. The length is tested before memcmp so that no shorter block is compared.
// The count is low byte first: 7, 0 gives 7.
int LoopCount(const SavedImage& image)
{
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e)
    {
        const ExtensionBlock& block = image.ExtensionBlocks[e];
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && data.Function == CONTINUE_EXT_FUNC_CODE &&
            data.ByteCount == 3 && data.Bytes[0] == 1)
            return data.Bytes[1] | (data.Bytes[2] << 8);
    }
    return -1;
}
} // namespace

// An index beyond the table gives a default colour; the frame number and the position are not
// checked, so callers must keep them in range.
ColorRGBA32 DecodedGif::Pixel(std::size_t f, int x, int y) const
{
    const DecodedFrame& frame = frames[f];
    const std::uint8_t index = frame.indices[static_cast<std::size_t>(y) * frame.width + x];
    const std::vector<ColorRGBA32>& table = frame.hasLocalTable ? frame.localTable : globalTable;
    return index < table.size() ? table[index] : ColorRGBA32{};
}

DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes)
{
    DecodedGif result;
    Reader reader{&bytes, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, &ReadBytes, &error);
    if (file == nullptr)
    {
        result.error = GifErrorString(error) != nullptr ? GifErrorString(error) : "open failed";
        return result;
    }
    if (DGifSlurp(file) != GIF_OK)
    {
        // The error code lives in the handle, so it is read before the close call frees it.
        result.error = GifErrorString(file->Error) != nullptr ? GifErrorString(file->Error) : "slurp failed";
        DGifCloseFile(file, &error);
        return result;
    }
    result.width = file->SWidth;
    result.height = file->SHeight;
    result.globalTable = Table(file->SColorMap);
    for (int i = 0; i < file->ImageCount; ++i)
    {
        const SavedImage& image = file->SavedImages[i];
        DecodedFrame frame;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        const std::size_t count =
            static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
        // A copy, because closing the file frees the raster.
        frame.indices.assign(image.RasterBits, image.RasterBits + count);
        frame.hasLocalTable = image.ImageDesc.ColorMap != nullptr;
        frame.localTable = Table(image.ImageDesc.ColorMap);
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK)
            frame.delay = control.DelayTime;
        // The looping extension stands before the first image, and giflib attaches extensions to
        // the image that follows them.
        if (i == 0)
            result.loopCount = LoopCount(image);
        result.frames.push_back(std::move(frame));
    }
    DGifCloseFile(file, &error);
    result.ok = true;
    return result;
}

// A file that cannot be opened reads as an empty vector, without an error.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expects the data as LzwEncoder::Encode appends it, from the minimum code size to the 0
// terminator. The colour table is all black, so only the decoded indices carry meaning, not the
// colours.
std::vector<std::uint8_t> WrapImageData(int width, int height, const std::vector<std::uint8_t>& imageData)
{
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    const auto u16 = [&](int value)
    {
        // Low byte first: 300 is stored as 44, 1.
        gif.push_back(static_cast<std::uint8_t>(value & 0xFF));
        gif.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    u16(width);
    u16(height);
    gif.insert(gif.end(), {0xF7, 0, 0});
    gif.insert(gif.end(), 768, 0);
    gif.push_back(0x2C);
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    gif.push_back(0);
    gif.insert(gif.end(), imageData.begin(), imageData.end());
    gif.push_back(0x3B);
    return gif;
}
} // namespace devtoolstests
