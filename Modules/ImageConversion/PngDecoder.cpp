// The PNG decoder over the system's PNG library (see PngDecoder.h).

#include "Modules/ImageConversion/PngDecoder.h"

#include <png.h>

#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// ReadHeader creates the library's read structures and parses up to the pixel data; Decode then
// builds a table of row pointers, registers the conversions for the target format and lets
// ReadRows fill the caller's memory. The library pulls input through ReadCallback and takes its
// memory from the budget functions, which count into m_Budget. Errors long-jump to the setjmp of
// the running method, where Fail destroys the structures and sets the error flag. A finished
// Decode destroys them too, so each decode needs its own header read.
[[noreturn]] void PngErrorExit(png_structp png, png_const_charp message)
{
    ErrorStringMsg("PNG decode failed: %s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message)
{
    WarningStringMsg("PNG decode warning: %s", message != nullptr ? message : "");
}
// Each block carries its size in front, so the free callback can keep the live total.
constexpr size_t kBudgetHeaderBytes = alignof(std::max_align_t);

// Answers null when refusing, as the library expects of an allocator. On success the caller gets
// the address just behind the size header, which PngBudgetFree steps back over.
png_voidp PngBudgetMalloc(png_structp png, png_alloc_size_t size)
{
    auto* budget = static_cast<PngMemoryBudget*>(png_get_mem_ptr(png));
    const size_t request = size_t(size);
    // Neither test can overflow: liveBytes never passes its limit, so the subtraction does not
    // wrap, and the 9 MiB request cap keeps the later header addition small. With 25 MiB live, a
    // request of 8 MiB is refused because only 7 MiB remain.
    const bool tooLarge = request > kMaxPngAllocationBytes || request > kMaxPngLiveBytes - budget->liveBytes;
    void* block = tooLarge ? nullptr : std::malloc(kBudgetHeaderBytes + request);
    if (block == nullptr)
    {
        if (request > budget->largestRefused)
            budget->largestRefused = request;
        WarningStringMsg("PNG decode warning: refused a library request of %zu bytes (%zu live; limits "
                         "%zu a request, %zu live)",
                         request, budget->liveBytes, kMaxPngAllocationBytes, kMaxPngLiveBytes);
        return nullptr;
    }
    *static_cast<size_t*>(block) = request;
    budget->liveBytes += request;
    if (budget->liveBytes > budget->peakLiveBytes)
        budget->peakLiveBytes = budget->liveBytes;
    if (request > budget->largestGranted)
        budget->largestGranted = request;
    // The header is as long as the strictest fundamental alignment, so the returned pointer is
    // aligned as malloc's would be.
    return static_cast<uint8_t*>(block) + kBudgetHeaderBytes;
}

void PngBudgetFree(png_structp png, png_voidp pointer)
{
    if (pointer == nullptr)
        return;
    auto* budget = static_cast<PngMemoryBudget*>(png_get_mem_ptr(png));
    void* block = static_cast<uint8_t*>(pointer) - kBudgetHeaderBytes;
    // Subtracts the size stored at allocation; header bytes are not counted on either side, so the
    // total returns to 0 once all blocks are freed.
    budget->liveBytes -= *static_cast<size_t*>(block);
    std::free(block);
}
} // namespace

PngDecoder::~PngDecoder()
{
    // Runs while m_Budget is still alive, which the library's frees need for their accounting.
    Destroy();
}

void PngDecoder::Destroy()
{
    // m_Info can still be null when creating it failed, so it is passed only when there is one.
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
    m_Rows.clear();
    m_Rows.shrink_to_fit();
}

void PngDecoder::Fail()
{
    Destroy();
    SetError();
}

void PngDecoder::ReadCallback(png_structp png, png_bytep data, size_t length)
{
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    // The library asks for exact lengths, so a short read means the file ended early; png_error
    // does not return.
    if (self->ReadSource(data, length) != length)
        png_error(png, "Read Error");
}

void PngDecoder::ReadHeader()
{
    if (m_Error)
        return;
    m_Png = png_create_read_struct_2(kPngInterfaceVersion, this, PngErrorExit, PngWarning, &m_Budget,
                                     PngBudgetMalloc, PngBudgetFree);
    if (m_Png == nullptr)
    {
        ErrorString("PNG decode failed: the read structure could not be made");
        Fail();
        return;
    }
    m_Info = png_create_info_struct(m_Png);
    if (m_Info == nullptr)
    {
        ErrorString("PNG decode failed: the info structure could not be made");
        Fail();
        return;
    }
    // Comes after both structures exist: the jump buffer lives inside the read structure, and the
    // two creation calls report failure by returning null.
    if (setjmp(png_jmpbuf(m_Png)))
    {
        Fail();
        return;
    }
    // These limits must be in place before png_read_info, which applies them while parsing.
    png_set_user_limits(m_Png, kMaxDecodedImageSide, kMaxDecodedImageSide);
    png_set_chunk_malloc_max(m_Png, kMaxPngChunkBytes);
    if (!m_CheckCrc)
        png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_read_fn(m_Png, this, ReadCallback);
    png_read_info(m_Png, m_Info);
    const png_uint_32 width = png_get_image_width(m_Png, m_Info);
    const png_uint_32 height = png_get_image_height(m_Png, m_Info);
    // The side limit alone would admit 16384 x 16384, which is 1 GiB at four bytes a pixel, so the
    // shared size check follows.
    if (!CheckDecodedImageSize("PNG", width, height))
    {
        Fail();
        return;
    }
    m_Width = width;
    m_Height = height;
}

// Only registers the conversions; the library applies them in its own fixed order as rows are
// read. It needs the header chunks already parsed, and must run before ReadRows calls
// png_read_update_info.
bool PngDecoder::SetTransforms(TextureFormat format)
{
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(m_Png, m_Info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    const bool hasTransparency = png_get_valid(m_Png, m_Info, PNG_INFO_tRNS) != 0;
    // A transparency chunk counts as alpha because it is expanded below. Adding a filler as well
    // would be wrong for such a file, so the filler depends on this flag.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(m_Png);
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            // ARGB32 wants alpha first: an opaque pixel gets 0xFF in front of its colour, while an
            // existing alpha is moved from last to first.
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_BEFORE);
            else
                png_set_swap_alpha(m_Png);
            break;
        default:
            return false;
    }
    png_set_strip_16(m_Png);
    png_set_packing(m_Png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(m_Png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_Png);
    double fileGamma = 0.0;
    if (png_get_gAMA(m_Png, m_Info, &fileGamma) != 0)
        png_set_gamma(m_Png, 2.0, fileGamma);
    return true;
}

void PngDecoder::ReadRows(size_t stride)
{
    // Answers the number of passes, 7 for an interlaced file and 1 otherwise. It must be called
    // before the update, which fixes the final row layout.
    const int passes = png_set_interlace_handling(m_Png);
    png_read_update_info(m_Png, m_Info);
    // Checked after the update, so the row size includes the conversions: 100 pixels of four bytes
    // need a stride of at least 400. An error here jumps to Decode's setjmp, whose frame is still
    // active.
    if (png_get_rowbytes(m_Png, m_Info) > stride || png_get_image_height(m_Png, m_Info) != m_Height)
        png_error(m_Png, "the decoded rows do not fit the destination");
    // Every pass gets the same row pointers, since each later pass fills in pixels among those
    // already written.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(m_Png, m_Rows.data(), nullptr, m_Height);
    // Reads the chunks after the pixels, so an error there, such as a missing end, still fails the
    // decode.
    png_read_end(m_Png, nullptr);
}

void PngDecoder::Decode(uint8_t* destination, size_t stride, bool flip, TextureFormat format)
{
    if (m_Error)
        return;
    if (m_Png == nullptr || destination == nullptr)
    {
        ErrorString("PNG decode failed: no header was read");
        Fail();
        return;
    }
    // The row table is made before the library may jump, and lives in the decoder.
    m_Rows.resize(m_Height);
    // Flipping is done purely by the table: with height 4, file row 0 points at destination row 3.
    for (uint32_t row = 0; row < m_Height; ++row)
        m_Rows[row] = destination + size_t(flip ? m_Height - 1 - row : row) * stride;
    // Set again because ReadHeader's frame, where the earlier jump target lay, has returned.
    if (setjmp(png_jmpbuf(m_Png)))
    {
        Fail();
        return;
    }
    if (!SetTransforms(format))
    {
        ErrorStringMsg("PNG decode failed: texture format %d is not a decoder target", int(format));
        Fail();
        return;
    }
    ReadRows(stride);
    Destroy();
}
