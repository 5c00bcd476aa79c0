// The JPEG decoder over the system's JPEG library (see JpegDecoder.h).

#include "Modules/ImageConversion/JpegDecoder.h"

#include <new>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// ReadHeader sets up the library with this decoder's error, progress and source callbacks and
// stops after the header; Decode then picks the output colour space and pulls scanlines into the
// caller's memory. Input flows from ReadSource through m_Buffer, refilled by FillSource whenever
// the library runs dry or skips past its end. Fatal errors long-jump to the setjmp of whichever of
// the two methods is running, and Fail releases everything. A successful Decode also releases the
// library state, so one header read serves one decode.
constexpr int kJpegLibraryVersion = 62;

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    ErrorStringMsg("JPEG decode failed: %s", message);
    // The cast holds because `pub` is the first member of ErrorManager.
    std::longjmp(reinterpret_cast<JpegDecoder::ErrorManager*>(info->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    WarningStringMsg("JPEG decode warning: %s", message);
}

// The library calls this regularly while it works. A file with very many tiny scans raises no
// library error by itself, so the count is checked here and the jump taken directly.
void JpegProgress(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans)
    {
        ErrorStringMsg("JPEG decode failed: more than %d scans", kMaxJpegScans);
        std::longjmp(reinterpret_cast<JpegDecoder::ErrorManager*>(info->err)->jump, 1);
    }
}

// Nothing to prepare: ReadHeader leaves the source with zero bytes, which makes the library's
// first read call FillInputBuffer.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Leaves `space` untouched when it answers false. For the four-channel layouts the library writes
// the alpha byte as 0xFF, since a JPEG carries none.
bool TargetColorSpace(TextureFormat format, J_COLOR_SPACE& space)
{
    switch (format)
    {
        case kTexFormatRGB24:
            space = JCS_RGB;
            return true;
        case kTexFormatRGBA32:
            space = JCS_EXT_RGBA;
            return true;
        case kTexFormatARGB32:
            space = JCS_EXT_ARGB;
            return true;
        case kTexFormatBGR24:
            space = JCS_EXT_BGR;
            return true;
        case kTexFormatBGRA32:
            space = JCS_EXT_BGRA;
            return true;
        default:
            return false;
    }
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    Destroy();
}

// Can be called repeatedly: m_Created guards the library call, and it is still false if creation
// itself jumped out.
void JpegDecoder::Destroy()
{
    if (m_Created)
        jpeg_destroy_decompress(&m_Info);
    m_Created = false;
    m_Buffer.reset();
}

void JpegDecoder::Fail()
{
    Destroy();
    SetError();
}

void JpegDecoder::FillSource(SourceManager& source)
{
    JpegDecoder& self = *source.owner;
    size_t count = self.ReadSource(self.m_Buffer.get(), kJpegSourceBufferBytes);
    // A short read of 100 bytes gives 102 with the marker. At most 65535 bytes reach this branch,
    // so the marker ends at index 65536, inside the two spare bytes. An exhausted source still
    // yields 2 bytes.
    if (count < kJpegSourceBufferBytes)
    {
        self.m_Buffer[count] = 0xFF;
        self.m_Buffer[count + 1] = 0xD9;
        count += 2;
    }
    source.pub.next_input_byte = self.m_Buffer.get();
    source.pub.bytes_in_buffer = count;
}

boolean JpegDecoder::FillInputBuffer(j_decompress_ptr info)
{
    FillSource(*reinterpret_cast<SourceManager*>(info->src));
    return TRUE;
}

void JpegDecoder::SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto& source = *reinterpret_cast<SourceManager*>(info->src);
    size_t left = size_t(count);
    // A skip may run past the buffer: skipping 10 with 4 bytes left drops those 4, refills, and
    // skips 6 more. Each refill supplies at least the two marker bytes, so the loop ends even when
    // the count exceeds the file.
    while (left > source.pub.bytes_in_buffer)
    {
        left -= source.pub.bytes_in_buffer;
        FillSource(source);
    }
    source.pub.next_input_byte += left;
    source.pub.bytes_in_buffer -= left;
}

void JpegDecoder::ReadHeader()
{
    if (m_Error)
        return;
    m_Buffer.reset(new (std::nothrow) uint8_t[kJpegSourceBufferBytes + 2]);
    if (m_Buffer == nullptr)
    {
        ErrorString("JPEG decode failed: no memory for the input buffer");
        Fail();
        return;
    }
    m_Info.err = jpeg_std_error(&m_ErrorManager.pub);
    m_ErrorManager.pub.error_exit = JpegErrorExit;
    m_ErrorManager.pub.output_message = JpegOutputMessage;
    // Armed before creation, because the library can already report an error there.
    if (setjmp(m_ErrorManager.jump))
    {
        Fail();
        return;
    }
    jpeg_CreateDecompress(&m_Info, kJpegLibraryVersion, sizeof(m_Info));
    m_Created = true;
    // 512 MiB, which still fits a 32-bit long. It has to follow creation, which makes the memory
    // manager.
    m_Info.mem->max_memory_to_use = long(kMaxDecodedImageBytes * 2);
    m_Progress.progress_monitor = JpegProgress;
    m_Info.progress = &m_Progress;
    m_Source.owner = this;
    m_Source.pub.init_source = InitSource;
    m_Source.pub.fill_input_buffer = FillInputBuffer;
    m_Source.pub.skip_input_data = SkipInputData;
    m_Source.pub.resync_to_restart = jpeg_resync_to_restart;
    m_Source.pub.term_source = TermSource;
    m_Source.pub.next_input_byte = nullptr;
    m_Source.pub.bytes_in_buffer = 0;
    m_Info.src = &m_Source.pub;
    if (jpeg_read_header(&m_Info, TRUE) != JPEG_HEADER_OK || m_Info.image_height == 0 ||
        m_Info.image_width == 0)
    {
        ErrorString("JPEG decode failed: the header is incomplete or the image is empty");
        Fail();
        return;
    }
    if (!CheckDecodedImageSize("JPEG", m_Info.image_width, m_Info.image_height))
    {
        Fail();
        return;
    }
    m_Width = m_Info.image_width;
    m_Height = m_Info.image_height;
}

void JpegDecoder::Decode(uint8_t* destination, size_t stride, bool flip, TextureFormat format)
{
    if (m_Error)
        return;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    if (!m_Created || destination == nullptr || !TargetColorSpace(format, space))
    {
        ErrorStringMsg("JPEG decode failed: texture format %d is not a decoder target", int(format));
        Fail();
        return;
    }
    // The jump buffer filled in ReadHeader belongs to a frame that has returned, so it must be set
    // again before any library call here.
    if (setjmp(m_ErrorManager.jump))
    {
        Fail();
        return;
    }
    m_Info.out_color_space = space;
    jpeg_start_decompress(&m_Info);
    // The output size and component count are known only after the start call. A row 100 pixels
    // wide in RGBA32 needs a stride of at least 400; this check keeps the scanline writes inside
    // their rows.
    if (m_Info.output_width != m_Width || m_Info.output_height != m_Height ||
        size_t(m_Info.output_width) * size_t(m_Info.output_components) > stride)
    {
        ErrorString("JPEG decode failed: the decoded rows do not fit the destination");
        Fail();
        return;
    }
    while (m_Info.output_scanline < m_Info.output_height)
    {
        const size_t line = m_Info.output_scanline;
        JSAMPROW row = destination + (flip ? size_t(m_Height) - 1 - line : line) * stride;
        if (jpeg_read_scanlines(&m_Info, &row, 1) != 1)
        {
            ErrorString("JPEG decode failed: a scanline could not be read");
            Fail();
            return;
        }
    }
    jpeg_finish_decompress(&m_Info);
    Destroy();
}
