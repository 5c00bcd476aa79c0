#pragma once
// JpegDecoder: a JPEG file read by the system's JPEG library (its version-62 interface) into an
// engine image of format RGB24, RGBA32, ARGB32, BGR24 or BGRA32, the library converting the colour
// space. Scanlines are written one at a time, from the last row up when flipping.
//
// The byte source is read through a 65536-byte buffer; whenever a fill returns fewer bytes, the end
// marker 0xFF 0xD9 is appended, so a truncated file ends cleanly (its missing part as the library
// fills it). The library's fatal errors log its message and jump back here: the error flag is set
// and the decompressor destroyed. A colour space the target cannot take (CMYK into RGB) is such an
// error. Header limits as ImageDecoder's, and at most kMaxJpegScans scans, so a progressive file
// cannot make the decoder spin over endless scans.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "Modules/ImageConversion/ImageDecoder.h"

inline constexpr size_t kJpegSourceBufferBytes = 65536;
inline constexpr int kMaxJpegScans = 1000;

class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;

    void ReadHeader() override;
    void Decode(uint8_t* destination, size_t stride, bool flip, TextureFormat format) override;

    struct ErrorManager
    {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
    };
    struct SourceManager
    {
        jpeg_source_mgr pub;
        JpegDecoder* owner;
    };

private:
    static void FillSource(SourceManager& source);
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long count);
    void Fail();
    void Destroy();

    jpeg_decompress_struct m_Info{};
    ErrorManager m_ErrorManager{};
    SourceManager m_Source{};
    jpeg_progress_mgr m_Progress{};
    std::unique_ptr<uint8_t[]> m_Buffer; // kJpegSourceBufferBytes and room for the end marker
    bool m_Created = false;
};
