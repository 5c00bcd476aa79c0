/*
 * Takes RGBA frames through Present, which checks and counts each one, makes a single opaque copy
 * with tight rows when a ring or a file needs it, and feeds the ring, the numbered PNG and a
 * pending snapshot from that copy before it calls the listener. The ring is a fixed array with a
 * write position and a fill count, from which Recent works out its slot. The PNG functions use
 * libpng's simplified API and keep to the same size limits as the sink.
 */
#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"

#include <cstdio>
#include <cstring>

#include <png.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// `what` starts each message, so the sink and the PNG writer can share these checks. The size is
// tested before the stride, so the width is known to be positive when it is cast to size_t.
bool ValidImage(const char* what, const uint8_t* rgba, int width, int height, size_t stride)
{
    if (rgba == nullptr)
    {
        ErrorStringMsg("%s: no image", what);
        return false;
    }
    if (width < 1 || height < 1 || width > kFrameSinkMaxSide || height > kFrameSinkMaxSide)
    {
        ErrorStringMsg("%s: image size %d x %d is outside 1..%d", what, width, height, kFrameSinkMaxSide);
        return false;
    }
    if (stride < size_t(width) * 4)
    {
        ErrorStringMsg("%s: row stride %zu is shorter than a row of %d pixels", what, stride, width);
        return false;
    }
    return true;
}

// Replaces the first marker by hand instead of using the pattern as a format string, so other
// percent signs in a path stay literal. "frame-%llu.png" with index 12 gives "frame-12.png";
// without a marker every frame gets the same path.
core::string PathForFrame(const core::string& pattern, uint64_t index)
{
    const char* marker = std::strstr(pattern.c_str(), "%llu");
    if (marker == nullptr)
        return pattern;
    // The largest 64-bit number has 20 digits, so it fits with its terminator.
    char number[24];
    std::snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(index));
    core::string path(pattern.c_str(), size_t(marker - pattern.c_str()));
    path += number;
    path += marker + 4;
    return path;
}

} // namespace

uint32_t FrameImage::PixelAt(int x, int y) const
{
    // An image whose buffer is shorter than its width and height claim also answers 0.
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() < size_t(width) * size_t(height) * 4)
        return 0;
    const uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

FrameSink::FrameSink(size_t ringCapacity) : m_Capacity(ringCapacity)
{
    m_Ring.resize(ringCapacity);
}

void FrameSink::SetRingCapacity(size_t capacity)
{
    // Swapping with an empty temporary frees the old pixel buffers. Pointers that Recent gave out
    // earlier are invalid from here on.
    dynamic_array<FrameImage>().swap(m_Ring);
    m_Ring.resize(capacity);
    m_Capacity = capacity;
    m_Next = 0;
    m_Stored = 0;
}

void FrameSink::StartOver()
{
    SetRingCapacity(0);
    m_Count = 0;
    m_PngPath.clear();
    m_SnapshotPath.clear();
    m_Snapshot = SnapshotState::kNone;
}

void FrameSink::WriteNextFrameTo(const core::string& path)
{
    m_SnapshotPath = path;
    m_Snapshot = SnapshotState::kPending;
}

FrameSink::SnapshotState FrameSink::TakeSnapshotState()
{
    const SnapshotState state = m_Snapshot;
    // A pending state is left alone, so polling does not cancel the request.
    if (state != SnapshotState::kPending)
        m_Snapshot = SnapshotState::kNone;
    return state;
}

namespace
{
// Copies the frame's rows into `out` (tight rows) with alpha 255: what the opaque layer shows.
bool CopyOpaque(dynamic_array<uint8_t>& out, const uint8_t* rgba, int width, int height, size_t stride)
{
    const size_t row = size_t(width) * 4;
    if (!out.resize_uninitialized(row * size_t(height)))
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + row * size_t(y), rgba + stride * size_t(y), row);
    for (size_t alpha = 3; alpha < out.size(); alpha += 4)
        out[alpha] = 255;
    return true;
}
} // namespace

bool FrameSink::Present(const uint8_t* rgba, int width, int height, size_t stride)
{
    if (!ValidImage("FrameSink", rgba, width, height, stride))
        return false;
    // Counted before any copying: a frame that later finds no memory, or whose file cannot be
    // written, still has its number, and Present still answers true.
    ++m_Count;
    // The opaque copy the files are written from: the ring's slot when there is a ring, else a
    // buffer of this call's own.
    const uint8_t* opaque = nullptr;
    dynamic_array<uint8_t> unkept;
    if (m_Capacity > 0)
    {
        // Once the ring is full, this slot holds the oldest frame, which the new one replaces.
        FrameImage& slot = m_Ring[m_Next];
        if (!CopyOpaque(slot.pixels, rgba, width, height, stride))
        {
            ErrorStringMsg("FrameSink: no memory for a %d x %d frame", width, height);
            slot = FrameImage();
        }
        else
        {
            slot.width = width;
            slot.height = height;
            slot.index = m_Count;
            opaque = slot.pixels.data();
            m_Next = (m_Next + 1) % m_Capacity;
            if (m_Stored < m_Capacity)
                ++m_Stored;
        }
    }
    // With no ring and no file to write, the frame is counted without copying a pixel.
    const bool writes = !m_PngPath.empty() || m_Snapshot == SnapshotState::kPending;
    if (writes && opaque == nullptr)
    {
        if (CopyOpaque(unkept, rgba, width, height, stride))
            opaque = unkept.data();
        else
            ErrorStringMsg("FrameSink: no memory for a %d x %d frame", width, height);
    }
    // The copy has no padding, so the files are written with this row length and not the caller's
    // stride.
    const size_t row = size_t(width) * 4;
    if (!m_PngPath.empty() && opaque != nullptr)
        WriteFramePNG(PathForFrame(m_PngPath, m_Count).c_str(), opaque, width, height, row);
    if (m_Snapshot == SnapshotState::kPending)
    {
        // A missing copy fails the snapshot too. The path is cleared either way, so a failed
        // snapshot is not tried again on the next frame.
        m_Snapshot = opaque != nullptr && WriteFramePNG(m_SnapshotPath.c_str(), opaque, width, height, row)
                         ? SnapshotState::kWritten
                         : SnapshotState::kFailed;
        m_SnapshotPath.clear();
    }
    // Called last, when the ring, the files and the snapshot state are already settled for this
    // frame.
    if (m_Listener != nullptr)
        m_Listener(*this, m_ListenerUser);
    return true;
}

const FrameImage* FrameSink::Recent(size_t back) const
{
    // Also covers a sink without a ring: nothing is stored, so the modulo by a zero capacity is
    // never reached.
    if (back >= m_Stored)
        return nullptr;
    // The capacity is added first so the unsigned sum cannot wrap below zero. With capacity 3
    // after four frames m_Next is 1: back 0 gives slot 0 (frame 4), back 1 gives slot 2 (frame 3).
    const size_t slot = (m_Next + m_Capacity - 1 - back) % m_Capacity;
    return &m_Ring[slot];
}

bool WriteFramePNG(const char* path, const uint8_t* rgba, int width, int height, size_t stride)
{
    if (path == nullptr || path[0] == '\0')
    {
        ErrorString("PNG: no file name");
        return false;
    }
    if (!ValidImage("PNG", rgba, width, height, stride))
        return false;
    png_image image;
    // libpng requires the structure zeroed, with its version set, before the first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path, 0, rgba, png_int_32(stride), nullptr) == 0)
    {
        ErrorStringMsg("PNG: could not write '%s': %s", path, image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ReadFramePNG(const char* path, FrameImage& out)
{
    // Emptied first and filled only after decoding has succeeded, so a failed read leaves an empty
    // image.
    out = FrameImage();
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (path == nullptr || png_image_begin_read_from_file(&image, path) == 0)
    {
        ErrorStringMsg("PNG: could not read '%s': %s", path != nullptr ? path : "", image.message);
        png_image_free(&image);
        return false;
    }
    // The header's size is checked before a buffer is sized from it, which bounds the allocation
    // to 16384 x 16384 x 4 bytes, 1 GiB.
    if (image.width < 1 || image.height < 1 || image.width > png_uint_32(kFrameSinkMaxSide) ||
        image.height > png_uint_32(kFrameSinkMaxSide))
    {
        ErrorStringMsg("PNG: '%s' is %u x %u, outside 1..%d", path, unsigned(image.width),
                       unsigned(image.height), kFrameSinkMaxSide);
        png_image_free(&image);
        return false;
    }
    // Replaces the file's own format, so libpng converts to RGBA. It must be set before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGBA;
    dynamic_array<uint8_t> pixels;
    if (!pixels.resize_uninitialized(PNG_IMAGE_SIZE(image)))
    {
        ErrorStringMsg("PNG: no memory for '%s'", path);
        png_image_free(&image);
        return false;
    }
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        ErrorStringMsg("PNG: '%s' is damaged: %s", path, image.message);
        png_image_free(&image);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels = std::move(pixels);
    return true;
}
