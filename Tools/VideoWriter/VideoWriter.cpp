// video-writer: a test video from fixed formulas (colour bars, a moving block, the frame number in
// a strip of cells, optional alpha and a tone), the same bytes on every run: WebM with VP8 and
// Vorbis; with --mp4 an MP4 with H.264 and AAC; with --mov-alpha a QuickTime movie with ProRes 4444
// (alpha always) and AAC.
//
//   video-writer OUT [--mp4 | --mov-alpha] [--size WxH] [--frames N] [--rate NUM/DEN]
//                [--keyframes K] [--alpha] [--tone HZ] [--audio-rate R] [--channels C]
//
// Prints the file written and its size; exits 1 when it cannot be encoded or written, 64 on a bad
// command line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: video-writer OUT [--mp4 | --mov-alpha] [--size WxH] [--frames N] [--rate NUM/DEN] "
                 "[--keyframes K] [--alpha] [--tone HZ] [--audio-rate R] [--channels C]\n");
    return 64;
}

bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 1000000000)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool ParsePair(const char* text, char separator, int& a, int& b)
{
    const char* at = std::strchr(text, separator);
    if (!at)
        return false;
    const std::string first(text, at);
    return ParseInt(first.c_str(), a) && ParseInt(at + 1, b);
}
} // namespace

int main(int argc, char** argv)
{
    using namespace videowriter;
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    VideoDescription d;
    VideoContainer container = VideoContainer::kWebM;
    bool containerGiven = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (option == "--alpha")
            d.alpha = true;
        else if (option == "--mp4" || option == "--mov-alpha")
        {
            ok = !containerGiven;
            containerGiven = true;
            container = option == "--mp4" ? VideoContainer::kMp4 : VideoContainer::kMovAlpha;
        }
        else if (!value)
            ok = false;
        else if (option == "--size")
            ok = ParsePair(value, 'x', d.width, d.height), ++i;
        else if (option == "--frames")
            ok = ParseInt(value, d.frames), ++i;
        else if (option == "--rate")
            ok = ParsePair(value, '/', d.rateNumerator, d.rateDenominator), ++i;
        else if (option == "--keyframes")
            ok = ParseInt(value, d.keyframeInterval), ++i;
        else if (option == "--tone")
            ok = ParseInt(value, d.toneHz), d.tone = true, ++i;
        else if (option == "--audio-rate")
            ok = ParseInt(value, d.sampleRate), ++i;
        else if (option == "--channels")
            ok = ParseInt(value, d.channels), ++i;
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    const std::vector<uint8_t> bytes = EncodeVideo(d, container);
    if (bytes.empty() || !WriteFile(argv[1], bytes))
    {
        std::fprintf(stderr, "video-writer: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("video-writer: wrote %s (%zu bytes)\n", argv[1], bytes.size());
    return 0;
}
