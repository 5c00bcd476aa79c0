#pragma once
// Encoders of the kit's test sounds over the same Debian libraries the decoders use (libsndfile,
// libvorbisenc, libavcodec/libavformat) and a tiny tracker module built by hand, plus reference
// decodes through each library's plain file API. Signals are interleaved floats.

#include <cstdint>
#include <string>
#include <vector>

namespace kittest
{
enum class Encoding
{
    Wav16,
    Wav24,
    WavFloat,
    WavImaAdpcm,
    WavMsAdpcm,
    Wav8,
    Aiff16,
    Vorbis,
    Mp2,
    Mp3,
    AacAdts,
    AacM4a,
};

const char* EncodingName(Encoding encoding);
// The encoded file, empty when the encoder failed.
std::vector<uint8_t> Encode(Encoding encoding, const std::vector<float>& frames, int channels, int rate);
// A four-channel module with one square-wave instrument and a short pattern.
std::vector<uint8_t> MakeModule();

// Reference decodes of a file on disk: interleaved floats (16-bit decodes scaled by 1/32768).
struct Decoded
{
    int channels = 0;
    int rate = 0;
    std::vector<float> frames;
};
bool ReferenceDecode(Encoding encoding, const std::string& path, Decoded& out);
bool ReferenceDecodeModule(const std::string& path, Decoded& out);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace kittest
