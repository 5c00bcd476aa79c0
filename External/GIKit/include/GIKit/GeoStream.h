#pragma once

// The kit's stream interface: every kit record and texture is read from (and may be written to) a
// stream the caller supplies. IGeoInputStream reads; IGeoStream adds writing. GeoMemoryStream is
// the kit's own stream over bytes in memory (the data writer's output, tests).
//
// Read answers the number of whole elements read; 0 on failure or when size × count is 0. A
// stream that failed stays failed (IsOk false). GetLength tells readers how far the stream goes,
// so they can check a stored count against the bytes that remain before allocating for it.
//
// Threads: a stream is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GIKit
{
inline constexpr uint64_t kGeoStreamLengthUnknown = ~uint64_t(0);

class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    virtual size_t Read(void* destination, size_t elementSize, size_t elementCount) = 0;
    // Reads 1,024 bytes at a time into out until the stream reports its end or a read delivers
    // nothing; answers the bytes appended.
    virtual size_t ReadToEnd(std::vector<uint8_t>& out);
    virtual uint64_t GetPosition() = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
    // The stream's total length in bytes, or kGeoStreamLengthUnknown.
    virtual uint64_t GetLength() { return kGeoStreamLengthUnknown; }
};

class IGeoStream : public IGeoInputStream
{
public:
    virtual size_t Write(const void* source, size_t elementSize, size_t elementCount) = 0;
};

// The bytes a reader may still take: 0 past the end, kGeoStreamLengthUnknown when unknown.
uint64_t GeoStreamBytesLeft(IGeoInputStream& stream);

// Reads one value of a plain type; false (stream failed or short) leaves value unspecified.
template <class T>
bool GeoReadValue(IGeoInputStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}

// A stream over a byte vector it owns: reads serve from it (a read past the end delivers the whole
// elements that remain), writes overwrite or extend it.
class GeoMemoryStream final : public IGeoStream
{
public:
    GeoMemoryStream() = default;
    explicit GeoMemoryStream(std::vector<uint8_t> bytes) : m_Bytes(static_cast<std::vector<uint8_t>&&>(bytes))
    {
    }

    size_t Read(void* destination, size_t elementSize, size_t elementCount) override;
    uint64_t GetPosition() override { return m_Position; }
    bool SetPosition(uint64_t position) override;
    bool IsEof() override { return m_Position >= m_Bytes.size(); }
    bool IsOk() override { return m_Ok; }
    uint64_t GetLength() override { return m_Bytes.size(); }
    size_t Write(const void* source, size_t elementSize, size_t elementCount) override;

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace GIKit
