#pragma once
// The frame sink: where presented frames go on a machine without a display. It counts the frames
// presented, keeps the most recent ones in a memory ring (for tests, tools and a window that takes
// frames from it) and writes PNG files. A frame is RGBA8 with rows top first. The sink keeps and
// writes what the player sees: the phone's layer is opaque, so the display shows the colour channels
// alone, and every frame the sink stores or writes has alpha 255 whatever the drawing left there.
// Readers of PNG files check the image's size before taking its rows.
//
// One frame can also be written to a path of its own (a snapshot), once.
//
// A listener, when set, hears of every frame the sink took, right after the ring stored it: a
// program that runs the player in its own process (a test) reads the frames it wants from the ring
// as they arrive, so a small ring bounds the memory however many frames a run presents.
//
// Threads: one thread presents; Recent and the count may be read from the same thread (the
// listener is called on it).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The largest side the sink accepts (anything larger is a caller's error).
inline constexpr int kFrameSinkMaxSide = 16384;

struct FrameImage
{
    int width = 0;
    int height = 0;
    uint64_t index = 0;            // the frame's number in presentation order, from 1
    dynamic_array<uint8_t> pixels; // width * height * 4 bytes, rows top first

    // The RGBA of a pixel (x from the left, y from the top); zero outside the image.
    uint32_t PixelAt(int x, int y) const;
};

class FrameSink;
// Called after each frame the sink took (the ring, if any, already holds it as Recent(0)).
using FramePresentedListener = void (*)(const FrameSink& sink, void* user);

class FrameSink
{
public:
    // A sink that keeps up to `ringCapacity` recent frames (0 keeps none, only counts).
    explicit FrameSink(size_t ringCapacity);

    // Whether anything would be done with a frame beyond counting it (a ring, a PNG path or a
    // snapshot waiting for its frame).
    bool WantsFrames() const
    {
        return m_Capacity > 0 || !m_PngPath.empty() || m_Snapshot == SnapshotState::kPending;
    }
    // Every presented frame is written to this path ("%llu" in it, if any, becomes the frame's
    // number); empty writes none.
    void SetPngPath(const core::string& path) { m_PngPath = path; }
    // Keeps up to `capacity` recent frames from now on (0 keeps none); the frames stored so far
    // are dropped and their memory released. The count goes on.
    void SetRingCapacity(size_t capacity);
    size_t RingCapacity() const { return m_Capacity; }
    // As made with no ring: no frames stored or counted (the next frame taken is number 1), no PNG
    // path, no snapshot asked for. A program that presents into one sink more than once (the player
    // run again in one process) starts each run with this. The listener stays.
    void StartOver();
    // The next frame taken is written also to `path` (once; a later call before that frame
    // replaces the path). SnapshotState then tells what became of it.
    enum class SnapshotState
    {
        kNone,
        kPending, // no frame taken since
        kWritten,
        kFailed, // the file could not be written (logged)
    };
    void WriteNextFrameTo(const core::string& path);
    // The state of the last WriteNextFrameTo; a written or failed state is answered once, then none.
    SnapshotState TakeSnapshotState();
    // Hears of every frame taken (null: nobody); `user` is handed back.
    void SetPresentedListener(FramePresentedListener listener, void* user)
    {
        m_Listener = listener;
        m_ListenerUser = user;
    }

    // Takes one frame: `stride` bytes between rows (at least width * 4). False, with the reason
    // logged, for a null image, a size outside 1..kFrameSinkMaxSide or a short stride; the frame is
    // still counted only when it was taken.
    bool Present(const uint8_t* rgba, int width, int height, size_t stride);

    uint64_t FrameCount() const { return m_Count; }
    size_t StoredCount() const { return m_Stored; }
    // The frame `back` frames before the latest (0: the latest); null when the ring holds no such.
    const FrameImage* Recent(size_t back = 0) const;

private:
    size_t m_Capacity;
    size_t m_Next = 0;
    size_t m_Stored = 0;
    uint64_t m_Count = 0;
    core::string m_PngPath;
    core::string m_SnapshotPath;
    SnapshotState m_Snapshot = SnapshotState::kNone;
    dynamic_array<FrameImage> m_Ring;
    FramePresentedListener m_Listener = nullptr;
    void* m_ListenerUser = nullptr;
};

// Writes an RGBA8 image (rows top first, `stride` bytes apart) as a PNG file. False, with the
// reason logged, when the image is invalid or the file cannot be written.
bool WriteFramePNG(const char* path, const uint8_t* rgba, int width, int height, size_t stride);
// Reads a PNG file as RGBA8 into `out`. False, with the reason logged, for a missing or damaged
// file or one larger than kFrameSinkMaxSide on a side.
bool ReadFramePNG(const char* path, FrameImage& out);
