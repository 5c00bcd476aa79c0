#pragma once
// ImageDecoder: the base of the PNG and JPEG readers that write a file held in memory straight into
// an engine image. A decoder is driven in two steps: SetSource stores the byte source and reads the
// header (width and height), then Decode writes every row into a destination of the caller's format.
// Any library error sets the error flag; once set, every later operation does nothing, and a decoder
// in error reports a size of 0 x 0.
//
// Image bombs are refused at the header, before any pixel buffer exists: a side above
// kMaxDecodedImageSide or more than kMaxDecodedImageBytes of 32-bit pixels.
//
// Threads: a decoder is used by one thread at a time; decoders share nothing.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat.h"

inline constexpr uint32_t kMaxDecodedImageSide = 16384;
inline constexpr uint64_t kMaxDecodedImageBytes = uint64_t(256) << 20;

// Reads up to `count` bytes into `destination`; answers how many it read (0 at the end).
using ImageByteReadFunction = size_t (*)(void* userData, void* destination, size_t count);

// A byte source over memory: a read copies min(requested, remaining) bytes and advances.
struct MemoryByteSource
{
    const uint8_t* data = nullptr;
    size_t remaining = 0;
};
size_t MemoryByteSourceRead(void* source, void* destination, size_t count);

// Whether a header's size passes the bomb limits (false, with an error naming `kind` logged, else).
bool CheckDecodedImageSize(const char* kind, uint64_t width, uint64_t height);

class ImageDecoder
{
public:
    ImageDecoder() = default;
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the source, then reads the header.
    virtual void SetSource(void* userData, ImageByteReadFunction read);
    virtual void ReadHeader() = 0;
    // Writes the image into `destination` (rows `stride` bytes apart) in `format`; with `flip` the
    // file's first row lands in the last row.
    virtual void Decode(uint8_t* destination, size_t stride, bool flip, TextureFormat format) = 0;

    bool HasError() const { return m_Error != 0; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }

protected:
    void SetError()
    {
        m_Error = 1;
        m_Width = 0;
        m_Height = 0;
    }
    // Reads from the stored source; 0 without one.
    size_t ReadSource(void* destination, size_t count)
    {
        return m_Read != nullptr ? m_Read(m_UserData, destination, count) : 0;
    }

    uint8_t m_Error = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    void* m_UserData = nullptr;
    ImageByteReadFunction m_Read = nullptr;
};
