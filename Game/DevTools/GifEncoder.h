#pragma once
// Writes animated GIF files (GIF89a) from captured frames. Each frame is quantised to a palette of
// its own (NeuQuant) and compressed (LzwEncoder); the first frame's palette is the global colour
// table, later frames carry local tables. The logical screen size comes from the first frame
// unless SetSize gave one, and every frame must have that size.
//
// Use: Start (a stream, or a file path), AddFrame for each frame, Finish (writes the trailer, closes
// a file the encoder opened, and makes the encoder ready to start again).
//
// Failures are logged and answered with false. A frame is checked whole before any of its bytes are
// written, so a refused frame leaves the stream as it was. Sizes, the repeat count and the delay
// are 16-bit in the file: values that do not fit are refused, never cut.
//
// Threads: one thread at a time (the worker's, GifWorker); no locks.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game
{
struct GifFrame;
class GifOutput;
class GifFileOutput;

// Why AddFrame would refuse a frame.
enum class GifFrameProblem
{
    kNone,
    kBadSize,       // a side below 1 or above 65535
    kTooFewColours, // fewer colours than width × height
    kOtherSize,     // not the size of the encoder's image (set, or taken from the first frame)
};

class GifEncoder
{
public:
    static constexpr std::int32_t kMaxField = 65535;

    // repeat: −1 writes no looping extension, 0 loops forever, n > 0 loops n times; above 65535 it is
    // refused (logged) and the encoder will not start. quality: the sampling factor, clamped to 1..100.
    explicit GifEncoder(std::int32_t repeat = -1, std::int32_t quality = 10);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // The frame delay in milliseconds, stored in hundredths of a second (halves rounded to even).
    bool SetDelay(std::int32_t milliseconds);
    // The delay of a frame rate; nothing changes unless fps > 0.
    bool SetFrameRate(float fps);
    // The logical screen size, 1..65535 on each side.
    bool SetSize(std::int32_t width, std::int32_t height);

    // Writes the signature into the stream, which stays the caller's (it must outlive Finish).
    bool Start(GifOutput* stream);
    // Opens (creates or truncates) the file and writes the signature into it.
    bool Start(const std::string& path);
    bool AddFrame(const GifFrame* frame);
    // What AddFrame would refuse the frame for, without logging.
    GifFrameProblem ExamineFrame(const GifFrame& frame) const;
    bool Finish();
    // Ends a run without the trailer: closes a file the encoder opened and resets, as Finish does.
    void Abort();

    bool IsStarted() const { return started; }
    std::int32_t GetDelay() const { return delay; }
    std::int32_t GetRepeat() const { return repeat; }
    std::int32_t GetSample() const { return sample; }
    // Whether the file the running encoder opened is a regular file (a failed run may remove it).
    bool IsWritingRegularFile() const;

private:
    bool CanStart() const;
    bool CheckFrame(const GifFrame& frame) const;
    void GetImagePixels(const GifFrame& frame);
    void AnalyzePixels();
    void WriteLsd();
    void WritePalette();
    void WriteNetscapeExt();
    void WriteGraphicCtrlExt();
    void WriteImageDesc();
    void WritePixels();
    void WriteShort(std::int32_t value);
    void WriteByte(std::int32_t value) { frameBytes.push_back(static_cast<std::uint8_t>(value)); }
    void WriteString(const char* text);
    void Reset();

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t repeat = -1;
    std::int32_t delay = 0;
    bool started = false;
    bool repeatRefused = false;
    GifOutput* output = nullptr;
    std::unique_ptr<GifFileOutput> ownedOutput;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> indexedPixels;
    std::int32_t colorDepth = 0;
    std::array<std::uint8_t, 768> colorTab{};
    std::array<bool, 256> usedEntry{};
    std::int32_t palSize = 7;
    bool closeStream = false;
    bool firstFrame = true;
    bool sizeSet = false;
    std::int32_t sample = 10;
    // The bytes of the frame being written, sent to the stream in one write.
    std::vector<std::uint8_t> frameBytes;
};
} // namespace Game
