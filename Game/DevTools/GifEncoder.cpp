/*
 * Turns captured frames into GIF89a bytes between a Start and a Finish or Abort. AddFrame checks a
 * frame, copies it into pixels as top-down RGB, reduces that to colorTab and indexedPixels, and
 * lets the Write helpers append the blocks to frameBytes, which goes to output in one call.
 * firstFrame decides where the palette goes and whether the screen header is written, so it
 * changes only after a successful write. Finish and Abort both end in Reset, which drops the
 * stream but keeps the delay, the repeat count and the size.
 */
#include "Game/DevTools/GifEncoder.h"

#include <algorithm>
#include <cmath>

#include "Game/DevTools/GifFrame.h"
#include "Game/DevTools/GifOutput.h"
#include "Game/DevTools/LzwEncoder.h"
#include "Game/DevTools/NeuQuant.h"
#include "Runtime/Logging/LogAssert.h"

namespace Game
{
namespace
{
constexpr char kSignature[] = "GIF89a";
// The application extension's identifier and authentication code that decoders know as looping.
constexpr char kLoopingIdentifier[] = "NETSCAPE2.0";
constexpr std::uint8_t kTrailer = 0x3B;

// The nearest integer, halves to even.
std::int64_t RoundHalfEven(double value)
{
    return static_cast<std::int64_t>(std::nearbyint(value));
}
} // namespace

GifEncoder::GifEncoder(std::int32_t repeatCount, std::int32_t quality) : sample(std::clamp(quality, 1, 100))
{
    // A constructor has no result to answer with, so the refusal is remembered and CanStart turns
    // it into a failed start.
    if (repeatCount > kMaxField)
    {
        ErrorStringMsg("GIF repeat count %d is above %d; the encoder will not start", repeatCount, kMaxField);
        repeatRefused = true;
    }
    else if (repeatCount >= 0)
    {
        // A negative count never gets here and leaves the member at -1, so -5 also means no
        // looping extension.
        repeat = repeatCount;
    }
}

GifEncoder::~GifEncoder()
{
    // An open file is found here only when a run was neither finished nor aborted, since Reset
    // empties ownedOutput. No trailer is written.
    if (ownedOutput != nullptr)
        ownedOutput->Close();
}

bool GifEncoder::SetDelay(std::int32_t milliseconds)
{
    // 25 ms gives 2.5 and is stored as 2; 35 ms gives 3.5 and is stored as 4. The range check
    // follows the rounding, so -5 ms passes as 0 while -6 ms is refused.
    const std::int64_t hundredths = RoundHalfEven(milliseconds / 10.0);
    if (hundredths < 0 || hundredths > kMaxField)
    {
        ErrorStringMsg("GIF frame delay of %d ms is outside 0 to %d hundredths of a second", milliseconds,
                       kMaxField);
        return false;
    }
    delay = static_cast<std::int32_t>(hundredths);
    return true;
}

bool GifEncoder::SetFrameRate(float fps)
{
    // The negated comparison refuses NaN as well.
    if (!(fps > 0.0f))
        return false;
    // 30 fps gives 3.33 and is stored as 3; rates of 200 and above round to 0. The limit is
    // checked while the value is still a double, because a tiny rate gives a number too large to
    // cast.
    const double hundredths = std::nearbyint(100.0 / static_cast<double>(fps));
    if (hundredths > kMaxField)
    {
        ErrorStringMsg("GIF frame rate %g gives a delay above %d hundredths of a second",
                       static_cast<double>(fps), kMaxField);
        return false;
    }
    delay = static_cast<std::int32_t>(hundredths);
    return true;
}

bool GifEncoder::SetSize(std::int32_t w, std::int32_t h)
{
    if (w < 1 || h < 1 || w > kMaxField || h > kMaxField)
    {
        ErrorStringMsg("GIF size %d x %d is outside 1 to %d", w, h, kMaxField);
        return false;
    }
    width = w;
    height = h;
    sizeSet = true;
    return true;
}

bool GifEncoder::CanStart() const
{
    if (started)
    {
        ErrorString("GIF encoder started twice without Finish");
        return false;
    }
    if (repeatRefused)
    {
        ErrorString("GIF encoder has a repeat count above 65535 and does not start");
        return false;
    }
    return true;
}

bool GifEncoder::Start(GifOutput* stream)
{
    if (stream == nullptr)
    {
        ErrorString("GIF encoder started without a stream");
        return false;
    }
    if (!CanStart())
        return false;
    output = stream;
    closeStream = false;
    frameBytes.clear();
    // The screen header waits for AddFrame, because the size may not be known before the first
    // frame.
    WriteString(kSignature);
    if (!output->Write(frameBytes.data(), frameBytes.size()))
    {
        ErrorString("GIF encoder could not write the signature");
        output = nullptr;
        return false;
    }
    frameBytes.clear();
    started = true;
    return true;
}

bool GifEncoder::Start(const std::string& path)
{
    // Checked before the file is opened, because Open truncates it: a refused start must not empty
    // an existing file.
    if (!CanStart())
        return false;
    std::unique_ptr<GifFileOutput> file = GifFileOutput::Open(path);
    if (file == nullptr)
        return false;
    if (!Start(file.get()))
    {
        file->Close();
        return false;
    }
    // Set only after the inner Start, which clears closeStream. From here on Finish and Abort
    // close the file.
    ownedOutput = std::move(file);
    closeStream = true;
    return true;
}

bool GifEncoder::IsWritingRegularFile() const
{
    // Must be asked during the run: Finish and Abort drop ownedOutput, after which the answer is
    // false.
    return ownedOutput != nullptr && ownedOutput->IsRegularFile();
}

GifFrameProblem GifEncoder::ExamineFrame(const GifFrame& frame) const
{
    if (frame.width < 1 || frame.height < 1 || frame.width > kMaxField || frame.height > kMaxField)
        return GifFrameProblem::kBadSize;
    // The sides are widened before multiplying, since 65535 x 65535 does not fit a signed 32-bit
    // integer. Colours beyond the count are accepted and ignored.
    const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    if (frame.data.size() < count)
        return GifFrameProblem::kTooFewColours;
    // Every image descriptor states the screen size, so a frame of another size would make a file
    // whose image data does not match its descriptor.
    if (sizeSet && (frame.width != width || frame.height != height))
        return GifFrameProblem::kOtherSize;
    return GifFrameProblem::kNone;
}

bool GifEncoder::CheckFrame(const GifFrame& frame) const
{
    switch (ExamineFrame(frame))
    {
        case GifFrameProblem::kNone:
            return true;
        case GifFrameProblem::kBadSize:
            ErrorStringMsg("GIF frame size %d x %d is outside 1 to %d", frame.width, frame.height, kMaxField);
            return false;
        case GifFrameProblem::kTooFewColours:
            ErrorStringMsg("GIF frame of %d x %d has %zu colours, fewer than its pixels", frame.width,
                           frame.height, frame.data.size());
            return false;
        case GifFrameProblem::kOtherSize:
            ErrorStringMsg("GIF frame of %d x %d does not match the image size %d x %d", frame.width,
                           frame.height, width, height);
            return false;
    }
    return false;
}

bool GifEncoder::AddFrame(const GifFrame* frame)
{
    if (frame == nullptr)
    {
        ErrorString("GIF encoder was given no frame");
        return false;
    }
    if (!started)
    {
        ErrorString("GIF encoder was given a frame before Start");
        return false;
    }
    if (!CheckFrame(*frame))
        return false;
    // The size is taken only from a frame that passed the check, so a refused first frame does not
    // decide it.
    if (!sizeSet)
    {
        width = frame->width;
        height = frame->height;
        sizeSet = true;
    }
    GetImagePixels(*frame);
    AnalyzePixels();

    frameBytes.clear();
    // The global table has to follow the screen descriptor, while a local table follows its own
    // image descriptor, so WritePalette is called in two places.
    if (firstFrame)
    {
        WriteLsd();
        WritePalette();
        if (repeat >= 0)
            WriteNetscapeExt();
    }
    WriteGraphicCtrlExt();
    WriteImageDesc();
    if (!firstFrame)
        WritePalette();
    WritePixels();
    indexedPixels.clear();
    if (!output->Write(frameBytes.data(), frameBytes.size()))
    {
        ErrorString("GIF encoder could not write a frame");
        frameBytes.clear();
        return false;
    }
    frameBytes.clear();
    firstFrame = false;
    return true;
}

bool GifEncoder::Finish()
{
    if (!started)
    {
        ErrorString("GIF encoder finished without Start");
        return false;
    }
    started = false;
    bool ok = output->Write(&kTrailer, 1) && output->Flush();
    // Close stands first in the expression so that it runs even when the trailer failed. A
    // caller's stream is left open.
    if (closeStream)
        ok = output->Close() && ok;
    if (!ok)
        ErrorString("GIF encoder could not finish its stream");
    Reset();
    return ok;
}

void GifEncoder::Abort()
{
    started = false;
    if (closeStream && output != nullptr)
        output->Close();
    Reset();
}

void GifEncoder::Reset()
{
    closeStream = false;
    ownedOutput.reset();
    output = nullptr;
    colorTab.fill(0);
    pixels = {};
    indexedPixels = {};
    frameBytes = {};
    firstFrame = true;
}

void GifEncoder::GetImagePixels(const GifFrame& frame)
{
    const std::size_t w = static_cast<std::size_t>(frame.width);
    const std::size_t h = static_cast<std::size_t>(frame.height);
    pixels.resize(w * h * 3);
    std::uint8_t* out = pixels.data();
    // Testing before the decrement takes the unsigned row from h - 1 down to 0. A frame 3 wide and
    // 2 high gives colours 3 to 5 first, then 0 to 2; alpha is dropped.
    for (std::size_t row = h; row-- > 0;)
    {
        const ColorRGBA32* in = frame.data.data() + row * w;
        for (std::size_t x = 0; x < w; ++x)
        {
            *out++ = in[x].r;
            *out++ = in[x].g;
            *out++ = in[x].b;
        }
    }
}

void GifEncoder::AnalyzePixels()
{
    const std::size_t count = pixels.size() / 3;
    // The quantiser is handed the buffer by pointer, so pixels stays untouched until the last Map
    // call.
    NeuQuant quantiser(pixels.data(), pixels.size(), sample);
    colorTab = quantiser.Process();
    indexedPixels.resize(count);
    usedEntry.fill(false);
    const std::uint8_t* in = pixels.data();
    for (std::size_t i = 0; i < count; ++i, in += 3)
    {
        const std::int32_t index = quantiser.Map(in[0], in[1], in[2]);
        usedEntry[static_cast<std::size_t>(index)] = true;
        indexedPixels[i] = static_cast<std::uint8_t>(index);
    }
    pixels = {};
    // Eight bits per index and 2^(7 + 1) = 256 table entries describe the same palette, so these
    // two and the 768 bytes of colorTab must change together.
    colorDepth = 8;
    palSize = 7;
}

void GifEncoder::WriteLsd()
{
    WriteShort(width);
    WriteShort(height);
    // Global colour table, 8-bit colour resolution, not sorted, table size 2^(palSize + 1).
    WriteByte(0x80 | 0x70 | palSize);
    WriteByte(0); // background colour index
    WriteByte(0); // pixel aspect ratio
}

void GifEncoder::WritePalette()
{
    frameBytes.insert(frameBytes.end(), colorTab.begin(), colorTab.end());
    // This comes to 0 for the 768 bytes of colorTab. The table must fill all the entries palSize
    // announces, or a decoder would read the next block as colours.
    const std::size_t padding = 3 * 256 - colorTab.size();
    frameBytes.insert(frameBytes.end(), padding, 0);
}

void GifEncoder::WriteNetscapeExt()
{
    WriteByte(0x21);
    WriteByte(0xFF);
    // The length of kLoopingIdentifier without its terminating null; the two have to agree.
    WriteByte(11);
    WriteString(kLoopingIdentifier);
    // Three bytes follow in this sub-block: the 1 and the two bytes of repeat. The closing 0 ends
    // the extension.
    WriteByte(3);
    WriteByte(1);
    WriteShort(repeat);
    WriteByte(0);
}

void GifEncoder::WriteGraphicCtrlExt()
{
    WriteByte(0x21);
    WriteByte(0xF9);
    WriteByte(4);
    WriteByte(0); // no disposal method, no user input, no transparency
    WriteShort(delay);
    WriteByte(0); // transparent colour index
    WriteByte(0);
}

void GifEncoder::WriteImageDesc()
{
    WriteByte(0x2C);
    WriteShort(0);
    WriteShort(0);
    WriteShort(width);
    WriteShort(height);
    // The first frame uses the global table; later ones a local table of 2^(palSize + 1) entries.
    WriteByte(firstFrame ? 0 : (0x80 | palSize));
}

void GifEncoder::WritePixels()
{
    LzwEncoder encoder(indexedPixels.data(), indexedPixels.size(), colorDepth);
    encoder.Encode(frameBytes);
}

void GifEncoder::WriteShort(std::int32_t value)
{
    // Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01. Bits above the sixteenth
    // would be lost, so values are range-checked before they get here.
    WriteByte(value & 0xFF);
    WriteByte((value >> 8) & 0xFF);
}

void GifEncoder::WriteString(const char* text)
{
    for (; *text != '\0'; ++text)
        WriteByte(static_cast<unsigned char>(*text));
}
} // namespace Game
