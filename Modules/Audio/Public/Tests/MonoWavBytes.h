#pragma once
// The bytes of a mono 16-bit PCM WAV file, for the audio tests' clips: `frames` samples at `rate`,
// sample i being sample(i).

#include <cstdint>
#include <string>

namespace audiotests
{
inline void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

template <class Sample>
std::string MonoWav16(int rate, int frames, Sample sample)
{
    std::string out = "RIFF";
    PutLittleEndian(out, uint32_t(36 + frames * 2), 4);
    out += "WAVEfmt ";
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, uint32_t(rate), 4);
    PutLittleEndian(out, uint32_t(rate * 2), 4);
    PutLittleEndian(out, 2, 2);
    PutLittleEndian(out, 16, 2);
    out += "data";
    PutLittleEndian(out, uint32_t(frames * 2), 4);
    for (int i = 0; i < frames; ++i)
        PutLittleEndian(out, uint32_t(uint16_t(int16_t(sample(i)))), 2);
    return out;
}
} // namespace audiotests
