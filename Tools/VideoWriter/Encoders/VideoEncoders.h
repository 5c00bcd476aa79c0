#pragma once
// Test videos from fixed formulas, encoded through libavformat's muxers with libavcodec's encoders:
// WebM with VP8 (libvpx) and Vorbis (libvorbis); MP4 with H.264 (libx264, 4:2:0) and AAC; a QuickTime
// movie with ProRes 4444 (4:4:4 at 10 bits with a 16-bit alpha plane) and AAC. Bit-exact flags, one
// encoder thread and fixed settings make one description encode to the same bytes on every run, so
// the files serve as test inputs, fuzz seeds and goldens' sources.
//
// A picture holds eight colour bars across its width, a white block that moves one step a frame,
// and along the bottom a strip of sixteen cells that spell the frame number in binary (lowest bit
// on the left, white for 1). With alpha, the picture's alpha falls from 255 at the left edge to 0
// at the right one (the encoder stores it as the block additions of each frame). With a tone, a
// sine of the given pitch plays for the length of the video.

#include <cstdint>
#include <string>
#include <vector>

namespace videowriter
{
struct VideoDescription
{
    int width = 64;
    int height = 48;
    int frames = 8;
    // Frames per second as a fraction (30000/1001 for 29.97).
    int rateNumerator = 30;
    int rateDenominator = 1;
    // A keyframe at least every this many frames.
    int keyframeInterval = 4;
    bool alpha = false;
    bool tone = false;
    int toneHz = 440;
    int sampleRate = 44100;
    int channels = 1;
};

// The picture of a frame as RGBA, row after row (width * height * 4 bytes).
std::vector<uint8_t> FramePixels(const VideoDescription& description, int frame);
// The tone's samples, interleaved floats, for the whole video.
std::vector<float> ToneSamples(const VideoDescription& description);
enum class VideoContainer
{
    kWebM,     // VP8 (alpha as block additions), Vorbis
    kMp4,      // H.264 4:2:0 (no alpha), AAC; width and height even
    kMovAlpha, // ProRes 4444 with alpha, AAC
};

// The file of the description in the container; empty (with a message on stderr) when it cannot be
// encoded. kMp4 encodes no alpha (the description's alpha is refused); kMovAlpha always carries
// the alpha ramp.
std::vector<uint8_t> EncodeVideo(const VideoDescription& description, VideoContainer container);
inline std::vector<uint8_t> EncodeWebM(const VideoDescription& description)
{
    return EncodeVideo(description, VideoContainer::kWebM);
}
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace videowriter
