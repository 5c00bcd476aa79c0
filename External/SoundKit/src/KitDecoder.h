#pragma once
// Decoders of encoded sounds over Debian's audio libraries: WAV and AIFF (libsndfile), Ogg Vorbis
// (libvorbisfile), MPEG layers 2 and 3 (libmpg123), AAC in ADTS or M4A (libavformat/libavcodec) and
// tracker modules (libxmp). The container is found from its bytes; a suggested type is only a hint.
// A decoder reads from encoded bytes in memory that it shares with its sound.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SoundKit/SoundKitTypes.h"

namespace SoundKit::detail
{
using EncodedBytes = std::shared_ptr<const std::vector<uint8_t>>;

enum class Container
{
    None,
    Wav,
    Aiff,
    Vorbis,
    Mpeg,
    Aac,
    Module,
};

// The container the bytes hold (None when nothing matches).
Container Sniff(const uint8_t* data, size_t size);

class Decoder
{
public:
    virtual ~Decoder() = default;
    // Frames decoded into `out` (interleaved, in `format`); 0 at the end; -1 when the data is bad.
    virtual int64_t Read(void* out, unsigned int frames) = 0;
    virtual bool Seek(uint64_t frame) = 0;

    int channels = 0;
    int rate = 0;
    SoundFormat format = SoundFormat::PcmFloat;
    uint64_t lengthFrames = 0; // as the container tells it (modules: from their play time)
    SoundType type = SoundType::Unknown;
    int BytesPerFrame() const { return channels * (format == SoundFormat::Pcm16 ? 2 : 4); }
};

// Opens a decoder on the bytes; null when they are not a sound the kit can decode.
std::unique_ptr<Decoder> OpenDecoder(const EncodedBytes& bytes);

} // namespace SoundKit::detail
