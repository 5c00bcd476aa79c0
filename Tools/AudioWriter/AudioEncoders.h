#pragma once
// Encoders of sounds over the Debian libraries the sound kit decodes with (libsndfile, libvorbisenc,
// libavcodec/libavformat), with fixed settings so a signal always encodes to the same bytes, and a
// small tracker module built by hand. Reference decodes read a file back through each library's
// plain file API, for tests that compare the kit's decode with the library's own. Signals are
// interleaved floats. Used by the audio writer tool, the kit's tests and the decoder fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace audiowriter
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

constexpr Encoding kAllEncodings[] = {Encoding::Wav16,       Encoding::Wav24,      Encoding::WavFloat,
                                      Encoding::WavImaAdpcm, Encoding::WavMsAdpcm, Encoding::Wav8,
                                      Encoding::Aiff16,      Encoding::Vorbis,     Encoding::Mp2,
                                      Encoding::Mp3,         Encoding::AacAdts,    Encoding::AacM4a};
// A short name ("wav16", "vorbis", ...) and the file extension of an encoding.
const char* EncodingName(Encoding encoding);
const char* EncodingExtension(Encoding encoding);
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
} // namespace audiowriter
