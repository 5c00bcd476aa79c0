#pragma once
// The neural-network colour quantiser: a one-dimensional self-organising map of 256 colours learns
// from a sample of the picture's pixels (a prime step through them, so the sample is spread over the
// whole picture), then the entries are sorted on their second component with an index over it for
// fast nearest-colour searches. All arithmetic is 32-bit integer arithmetic with truncating division,
// so the palette is the same on every machine.
//
// The three components are taken in the order of the input bytes (R, G, B for the GIF encoder).
// The picture stays the caller's and must outlive Process.
//
// Threads: one thread at a time; instances share nothing.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Game
{
class NeuQuant
{
public:
    static constexpr std::int32_t netsize = 256;
    static constexpr std::int32_t prime1 = 499;
    static constexpr std::int32_t prime2 = 491;
    static constexpr std::int32_t prime3 = 487;
    static constexpr std::int32_t prime4 = 503;
    static constexpr std::int32_t minpicturebytes = 3 * prime4;
    static constexpr std::int32_t maxnetpos = netsize - 1;
    static constexpr std::int32_t netbiasshift = 4;
    static constexpr std::int32_t ncycles = 100;
    static constexpr std::int32_t intbiasshift = 16;
    static constexpr std::int32_t intbias = 1 << intbiasshift;
    static constexpr std::int32_t gammashift = 10;
    static constexpr std::int32_t gamma = 1 << gammashift;
    static constexpr std::int32_t betashift = 10;
    static constexpr std::int32_t beta = intbias >> betashift;
    static constexpr std::int32_t betagamma = intbias << (gammashift - betashift);
    static constexpr std::int32_t initrad = netsize >> 3;
    static constexpr std::int32_t radiusbiasshift = 6;
    static constexpr std::int32_t radiusbias = 1 << radiusbiasshift;
    static constexpr std::int32_t initradius = initrad * radiusbias;
    static constexpr std::int32_t radiusdec = 30;
    static constexpr std::int32_t alphabiasshift = 10;
    static constexpr std::int32_t initalpha = 1 << alphabiasshift;
    static constexpr std::int32_t radbiasshift = 8;
    static constexpr std::int32_t radbias = 1 << radbiasshift;
    static constexpr std::int32_t alpharadbshift = alphabiasshift + radbiasshift;
    static constexpr std::int32_t alpharadbias = 1 << alpharadbshift;
    static constexpr std::size_t kPaletteBytes = 3 * netsize;

    // `count` bytes of 3-byte pixels (a trailing partial pixel is not read); the sampling factor is
    // clamped to 1..100 (1 learns from every pixel).
    NeuQuant(const std::uint8_t* picture, std::size_t count, std::int32_t sample);

    // Learns, then returns the palette: palette position j holds the colour of the entry that was
    // entry j before sorting, the index Map answers.
    std::array<std::uint8_t, kPaletteBytes> Process();
    // The palette index of the entry nearest to the colour (after Process).
    std::int32_t Map(std::int32_t c0, std::int32_t c1, std::int32_t c2) const;

    // What Learn used, for tests: the sampling factor and the step through the bytes.
    std::int32_t GetSampleFactor() const { return samplefac; }
    std::int32_t GetLearnStep() const { return learnStep; }

    void Learn();
    void Unbias();
    void BuildIndex();
    std::array<std::uint8_t, kPaletteBytes> ColorMap() const;

private:
    std::int32_t Contest(std::int32_t b, std::int32_t g, std::int32_t r);
    void AlterSingle(std::int32_t alpha, std::int32_t i, std::int32_t b, std::int32_t g, std::int32_t r);
    void AlterNeighbours(std::int32_t rad, std::int32_t i, std::int32_t b, std::int32_t g, std::int32_t r);
    void SetRadPower(std::int32_t rad, std::int32_t alpha);

    std::int32_t alphadec = 0;
    const std::uint8_t* thepicture;
    std::int32_t lengthcount;
    std::int32_t samplefac;
    std::int32_t learnStep = 0;
    std::array<std::array<std::int32_t, 4>, netsize> network{};
    std::array<std::int32_t, 256> netindex{};
    std::array<std::int32_t, netsize> bias{};
    std::array<std::int32_t, netsize> freq{};
    std::array<std::int32_t, initrad> radpower{};
};
} // namespace Game
