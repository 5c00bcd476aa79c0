// The PNG and JPEG encoders of textures (see ImageEncode.h).

#include "Modules/ImageConversion/ImageEncode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "Runtime/GfxDevice/Formats/ImageBlit.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// EncodeTo turns a texture into file bytes: it fetches the level 0 image, hands it to
// EncodeImageToPNG or EncodeImageToJPG, and takes an empty byte array as failure. Both encoders
// clear the output, bring the pixels into the library's layout through InLayout, then run WritePng
// or WriteJpeg, whose library callbacks append to that same array. A library error logs and
// long-jumps to the writer's setjmp, which destroys the library structures and answers false. The
// arrays, buffers and scratch images belong to the writers' callers, so a jump skips none of their
// destructors.
constexpr const char* kPngInterfaceVersionText = "1.6.10";
constexpr int kJpegLibraryVersion = 62;

// ---- PNG ----

struct PngWriteState
{
    // Borrowed from the caller of the encoder; PngAppend grows it while the library writes.
    dynamic_array<uint8_t>* out;
    size_t limit;
};

// The library requires that its error handler never returns; the jump lands in WritePng's setjmp.
[[noreturn]] void PngWriteError(png_structp png, png_const_charp message)
{
    ErrorStringMsg("PNG encode failed: %s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

void PngWriteWarning(png_structp, png_const_charp message)
{
    WarningStringMsg("PNG encode warning: %s", message != nullptr ? message : "");
}

// Write callback: the library hands over the file in consecutive pieces, and each goes to the end
// of the array found through the io pointer. png_error does not return, so a failed check leaves
// the function at that point.
void PngAppend(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    dynamic_array<uint8_t>& out = *state->out;
    // Subtracting from the limit avoids an overflow in size + length. The subtraction cannot wrap,
    // because the array starts empty and every append passes this test first.
    if (length > state->limit - out.size())
        png_error(png, "Write Error: the file would pass the output limit");
    const size_t needed = out.size() + length;
    if (needed > out.capacity())
    {
        // From a capacity of 4096, a need of 5000 reserves 6144, while a need of 9000 reserves
        // exactly 9000. Growing by half keeps many small appends from reallocating each time.
        const size_t grown = std::max(needed, out.capacity() + out.capacity() / 2);
        if (!out.reserve(grown))
            png_error(png, "Write Error");
    }
    const size_t at = out.size();
    if (!out.resize_uninitialized(needed))
        png_error(png, "Write Error");
    std::memcpy(out.data() + at, data, length);
}

// Nothing is held back, so there is nothing to flush. The empty function is still needed: given a
// null flush callback, the library falls back to its default, which treats the io pointer as a
// FILE.
void PngFlush(png_structp) {}

// The rows of `image` (already RGB24 or RGBA32) into `out`; false after a library error.
bool WritePng(const ImageReference& image, PngWriteState& state)
{
    png_structp png =
        png_create_write_struct(kPngInterfaceVersionText, nullptr, PngWriteError, PngWriteWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // png and info are assigned before this point and stay unchanged until they are destroyed, so
    // both are still valid when a jump returns here.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, PngAppend, PngFlush);
    png_set_compression_level(png, kPngCompressionLevel);
    const int colorType = image.format == kTexFormatRGBA32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // An image of height 4 is written as rows 3, 2, 1, 0. Stepping by rowBytes rather than by
    // width also copes with padded rows.
    for (int row = image.height - 1; row >= 0; --row)
        png_write_row(png, image.data + size_t(row) * size_t(image.rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG ----

struct JpegErrorManager
{
    // Must stay the first member: JpegWriteErrorExit casts the library's jpeg_error_mgr pointer
    // back to this struct to reach the jump buffer.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

struct JpegDestination
{
    // Must stay first, since the destination callbacks cast info->dest back to this struct.
    jpeg_destination_mgr pub;
    dynamic_array<uint8_t>* out;
    std::vector<uint8_t> buffer;
};

[[noreturn]] void JpegWriteErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    ErrorStringMsg("JPEG encode failed: %s", message);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void JpegWriteMessage(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    WarningStringMsg("JPEG encode warning: %s", message);
}

// Moves the first `count` staged bytes to the end of the output. False means the array could not
// grow; the callbacks turn that into a library error.
bool AppendPiece(JpegDestination& destination, size_t count)
{
    dynamic_array<uint8_t>& out = *destination.out;
    const size_t at = out.size();
    if (!out.resize_uninitialized(at + count))
        return false;
    std::memcpy(out.data() + at, destination.buffer.data(), count);
    return true;
}

void JpegInitDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    destination->pub.next_output_byte = destination->buffer.data();
    destination->pub.free_in_buffer = destination->buffer.size();
}

// Called when the staging buffer is full. The whole buffer is moved out whatever free_in_buffer
// says, because the library does not keep that field current at this call; both fields are then
// reset for the next piece.
boolean JpegEmptyBuffer(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    if (!AppendPiece(*destination, destination->buffer.size()))
    {
        // Ends in JpegWriteErrorExit through error_exit, so control does not come back here.
        ERREXIT(info, JERR_FILE_WRITE);
    }
    destination->pub.next_output_byte = destination->buffer.data();
    destination->pub.free_in_buffer = destination->buffer.size();
    return TRUE;
}

// Moves out the last, partly filled piece: with 65000 bytes still free, 65535 - 65000 = 535 bytes
// are appended. jpeg_finish_compress triggers this, so without that call the end of the file would
// be lost.
void JpegTermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    if (!AppendPiece(*destination, destination->buffer.size() - destination->pub.free_in_buffer))
    {
        ERREXIT(info, JERR_FILE_WRITE);
    }
}

// `image` (already RGB24) into the destination's output; false after a library error.
bool WriteJpeg(const ImageReference& image, int quality, JpegDestination& destination)
{
    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    // The error manager is installed before jpeg_CreateCompress because creation itself can report
    // an error through it.
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegWriteErrorExit;
    errors.pub.output_message = JpegWriteMessage;
    // info starts zeroed, so jpeg_destroy_compress is harmless even if the jump comes before
    // creation has finished.
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_CreateCompress(&info, kJpegLibraryVersion, sizeof(info));
    destination.pub.init_destination = JpegInitDestination;
    destination.pub.empty_output_buffer = JpegEmptyBuffer;
    destination.pub.term_destination = JpegTermDestination;
    info.dest = &destination.pub;
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so the input description comes first. The quality
    // follows, because the defaults install quantization tables of their own that would replace
    // it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // next_scanline counts file rows from the top: for height 4, scanline 0 reads stored row 3
        // and scanline 3 reads row 0. The library advances the counter, which ends the loop.
        JSAMPROW row =
            image.data + size_t(image.height - 1 - int(info.next_scanline)) * size_t(image.rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// `image` in `format`: the image itself when it already is, else a converted copy in `scratch`; null
// when the blit has no conversion from the image's format (it would leave the copy blank).
const ImageReference* InLayout(const ImageReference& image, TextureFormat format, Image& scratch)
{
    // No copy is made here, so the result points at the caller's image; otherwise it points at
    // `scratch`, which must outlive its use.
    if (image.format == format)
        return &image;
    if (image.format == kTexFormatYUV16 || image.format == kTexFormatR16 ||
        IsCompressedTextureFormat(image.format))
    {
        ErrorStringMsg("Image encode failed: no conversion from texture format %d", int(image.format));
        return nullptr;
    }
    scratch = ImageConstruct(image.width, image.height, format);
    // The image could not be allocated; the callers treat this null like a missing conversion.
    if (scratch.data == nullptr)
        return nullptr;
    BlitImageWhole(scratch, image, kImageBlitNoScale);
    return &scratch;
}
} // namespace

const ImageEncodeResult& FailedImageEncodeResult()
{
    static const ImageEncodeResult failed{};
    return failed;
}

int ClampJpegQuality(int quality)
{
    // For example, -5 becomes 0 and 150 becomes 100.
    return std::clamp(quality, 0, 100);
}

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& out, size_t outputLimit)
{
    out.clear();
    // Empty images are refused here without a log; EncodeTo reports them through the empty output.
    if (image.data == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    Image scratch;
    const TextureFormat target = HasAlphaTextureFormat(image.format) ? kTexFormatRGBA32 : kTexFormatRGB24;
    const ImageReference* source = InLayout(image, target, scratch);
    if (source == nullptr || !out.reserve(kPngOutputReserve))
        return false;
    PngWriteState state{&out, outputLimit};
    if (!WritePng(*source, state))
    {
        // Drops the partial file, so a failed encode leaves the array empty, which EncodeTo relies
        // on.
        out.clear();
        return false;
    }
    return true;
}

bool EncodeImageToJPG(const ImageReference& image, int quality, dynamic_array<uint8_t>& out)
{
    out.clear();
    if (image.data == nullptr || image.width <= 0 || image.height <= 0)
        return false;
    Image scratch;
    const ImageReference* source = InLayout(image, kTexFormatRGB24, scratch);
    if (source == nullptr)
        return false;
    JpegDestination destination{};
    destination.out = &out;
    destination.buffer.resize(kJpegOutputChunkBytes);
    if (!WriteJpeg(*source, ClampJpegQuality(quality), destination))
    {
        out.clear();
        return false;
    }
    return true;
}

ImageEncodeResult EncodeTo(Texture2D& texture, ImageEncodeKind kind, int quality)
{
    // Tested before the image is fetched, so a compressed texture gets its own message rather than
    // the encoder's general one.
    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
    {
        ErrorStringObject(texture.GetInstanceID(),
                          "Unsupported texture format - Texture2D::EncodeTo functions do "
                          "not support compressed texture formats.");
        return FailedImageEncodeResult();
    }
    ImageReference image;
    if (!Texture2DGetWriteImageReference(texture, image, 0, 0))
    {
        ErrorStringObject(texture.GetInstanceID(), "Unable to retrieve image reference");
        return FailedImageEncodeResult();
    }
    ImageEncodeResult result;
    if (kind == kImageEncodeJPG)
        EncodeImageToJPG(image, quality, result.bytes);
    else
        EncodeImageToPNG(image, result.bytes);
    // The encoders' return values are not needed: they leave the array empty on failure, and a
    // successful file has at least its header bytes.
    if (result.bytes.size() == 0)
    {
        ErrorStringObject(texture.GetInstanceID(), "Failed to encode to %s",
                          kind == kImageEncodeJPG ? "JPG" : "PNG");
        return FailedImageEncodeResult();
    }
    // A result starts out as failed, so this is the one place that marks success.
    result.failed = false;
    return result;
}
