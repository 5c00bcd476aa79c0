/*
 * Learns 256 colours from a picture, holding each component with four extra fractional bits while
 * it learns. For each sampled pixel, Contest picks an entry, AlterSingle pulls it towards the
 * pixel and AlterNeighbours pulls the entries beside it more weakly, with both pulls shrinking as
 * the run goes on. Unbias then drops the fractional bits and notes each entry's place, BuildIndex
 * sorts the entries, and Map and ColorMap translate back through the noted place so that their
 * indices agree. These steps rewrite the shared network array in place, so they must run in the
 * order Process gives them.
 */
#include "Game/DevTools/NeuQuant.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Game
{
namespace
{
// Positions stay 32-bit: a longer picture learns from its first ~2 GiB, which keeps position + step
// from overflowing.
constexpr std::size_t kMaxLearnBytes =
    (static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 3 * NeuQuant::prime4) / 3 * 3;
} // namespace

// A null picture counts as length 0, so Learn takes no samples and the starting grey ramp becomes
// the palette.
NeuQuant::NeuQuant(const std::uint8_t* picture, std::size_t count, std::int32_t sample)
    : thepicture(picture), lengthcount(static_cast<std::int32_t>(
                               picture != nullptr ? std::min(count / 3 * 3, kMaxLearnBytes) : 0)),
      samplefac(std::clamp(sample, 1, 100))
{
    for (std::int32_t i = 0; i < netsize; ++i)
    {
        // The shift is 12 and netsize 256, so entry i starts as grey i in scaled form: i = 100
        // gives 409600 / 256 = 1600, which is 100 << 4.
        const std::int32_t value = (i << (netbiasshift + 8)) / netsize;
        network[i] = {value, value, value, 0};
        freq[i] = intbias / netsize;
        bias[i] = 0;
    }
}

// Call it once per object: Unbias leaves the entries in 0..255, no longer in the scaled form that
// Learn works on.
std::array<std::uint8_t, NeuQuant::kPaletteBytes> NeuQuant::Process()
{
    Learn();
    Unbias();
    BuildIndex();
    return ColorMap();
}

// Fills the pull for each distance i from the winner, falling off as a parabola. With rad 32 and
// alpha 1024, distance 0 gets 262144 (equal to alpharadbias, a full move) and distance 16 gets 192
// * 1024 = 196608, three quarters of it. A rad of 0 skips the loop and so the division; rad must
// not exceed initrad, the size of radpower.
void NeuQuant::SetRadPower(std::int32_t rad, std::int32_t alpha)
{
    for (std::int32_t i = 0; i < rad; ++i)
        radpower[i] = alpha * (((rad * rad - i * i) * radbias) / (rad * rad));
}

void NeuQuant::Learn()
{
    if (lengthcount < minpicturebytes)
        samplefac = 1;
    alphadec = 30 + (samplefac - 1) / 3;
    const std::int32_t samplepixels = lengthcount / (3 * samplefac);
    std::int32_t delta = samplepixels / ncycles;
    std::int32_t alpha = initalpha;
    std::int32_t radius = initradius;
    std::int32_t rad = radius >> radiusbiasshift;
    if (rad <= 1)
        rad = 0;
    SetRadPower(rad, alpha);

    // The step is a multiple of 3, so position stays on a pixel's first byte. A prime that does
    // not divide the length makes the walk visit every pixel before it repeats one. The last
    // branch needs no test: a length divisible by all four primes would be far above
    // kMaxLearnBytes.
    if (lengthcount < minpicturebytes)
        learnStep = 3;
    else if (lengthcount % prime1 != 0)
        learnStep = 3 * prime1;
    else if (lengthcount % prime2 != 0)
        learnStep = 3 * prime2;
    else if (lengthcount % prime3 != 0)
        learnStep = 3 * prime3;
    else
        learnStep = 3 * prime4;

    std::int32_t position = 0;
    for (std::int32_t i = 0; i < samplepixels;)
    {
        const std::int32_t b = thepicture[position] << netbiasshift;
        const std::int32_t g = thepicture[position + 1] << netbiasshift;
        const std::int32_t r = thepicture[position + 2] << netbiasshift;
        const std::int32_t j = Contest(b, g, r);
        AlterSingle(alpha, j, b, g, r);
        if (rad != 0)
            AlterNeighbours(rad, j, b, g, r);
        position += learnStep;
        // One subtraction is enough, because the step is never longer than the picture.
        if (position >= lengthcount)
            position -= lengthcount;
        ++i;
        // Fewer than 100 samples give a delta of 0, which would divide by zero in the remainder
        // below.
        if (delta == 0)
            delta = 1;
        if (i % delta == 0)
        {
            // Both shrink by a fraction of themselves: with a sampling factor of 1 the first round
            // takes alpha from 1024 to 990 and radius from 2048 to 1980, so rad falls from 32 to
            // 30.
            alpha -= alpha / alphadec;
            radius -= radius / radiusdec;
            rad = radius >> radiusbiasshift;
            if (rad <= 1)
                rad = 0;
            SetRadPower(rad, alpha);
        }
    }
}

// Finds two winners in one pass: the entry truly nearest, whose freq and bias are charged, and the
// nearest after bias, which is returned to be moved. The bias holds back entries that win often,
// so that rarely used ones get a share of the colours. On a tie the lower index wins.
std::int32_t NeuQuant::Contest(std::int32_t b, std::int32_t g, std::int32_t r)
{
    std::int32_t bestd = std::numeric_limits<std::int32_t>::max();
    std::int32_t bestbiasd = bestd;
    std::int32_t bestpos = 0;
    std::int32_t bestbiaspos = 0;
    for (std::int32_t i = 0; i < netsize; ++i)
    {
        const std::array<std::int32_t, 4>& n = network[i];
        const std::int32_t dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
        if (dist < bestd)
        {
            bestd = dist;
            bestpos = i;
        }
        // The shift by 12 brings bias to the scale of the distances: one win costs betagamma =
        // 65536, which adds 16 to later distances, one full colour level.
        const std::int32_t biasdist = dist - (bias[i] >> (intbiasshift - netbiasshift));
        if (biasdist < bestbiasd)
        {
            bestbiasd = biasdist;
            bestbiaspos = i;
        }
        // The starting freq of 256 shifts to 0, so an entry begins to decay only after 12 wins of
        // 64 have taken it to 1024.
        const std::int32_t betafreq = freq[i] >> betashift;
        freq[i] -= betafreq;
        bias[i] += betafreq << gammashift;
    }
    freq[bestpos] += beta;
    bias[bestpos] -= betagamma;
    return bestbiaspos;
}

// Moves the entry by alpha / initalpha of its distance to the colour: at alpha 512, a component of
// 100 with target 200 becomes 150.
void NeuQuant::AlterSingle(std::int32_t alpha, std::int32_t i, std::int32_t b, std::int32_t g, std::int32_t r)
{
    std::array<std::int32_t, 4>& n = network[i];
    n[0] -= (alpha * (n[0] - b)) / initalpha;
    n[1] -= (alpha * (n[1] - g)) / initalpha;
    n[2] -= (alpha * (n[2] - r)) / initalpha;
}

void NeuQuant::AlterNeighbours(std::int32_t rad, std::int32_t i, std::int32_t b, std::int32_t g,
                               std::int32_t r)
{
    // Both bounds are exclusive, so the farthest neighbour is rad - 1 away and m stays inside the
    // part of radpower that SetRadPower filled. For i = 2 and rad = 30 the loop moves entries 3 to
    // 31 and 1 to 0.
    const std::int32_t lo = std::max(i - rad, -1);
    const std::int32_t hi = std::min(i + rad, netsize);
    std::int32_t j = i + 1;
    std::int32_t k = i - 1;
    std::int32_t m = 1;
    const auto move = [&](std::array<std::int32_t, 4>& p, std::int32_t a)
    {
        p[0] -= (a * (p[0] - b)) / alpharadbias;
        p[1] -= (a * (p[1] - g)) / alpharadbias;
        p[2] -= (a * (p[2] - r)) / alpharadbias;
    };
    while (j < hi || k > lo)
    {
        const std::int32_t a = radpower[m++];
        if (j < hi)
            move(network[j++], a);
        if (k > lo)
            move(network[k--], a);
    }
}

void NeuQuant::Unbias()
{
    for (std::int32_t i = 0; i < netsize; ++i)
    {
        // Rounded, not cut: learning leaves an entry a little below its colour as often as above it,
        // and cutting would turn a colour the picture holds exactly into its lower neighbour. The
        // clamp keeps the index tables in range.
        constexpr std::int32_t half = 1 << (netbiasshift - 1);
        for (std::int32_t c = 0; c < 3; ++c)
            network[i][c] = std::clamp((network[i][c] + half) >> netbiasshift, 0, 255);
        // The sort in BuildIndex carries this number along with the colour; it is the index
        // callers see.
        network[i][3] = i;
    }
}

// Selection sort on the second component. For each value, netindex holds the middle of the run of
// entries with that value, or the start of the next run if none has it. With value 5 at positions
// 0 to 3 and 9 from position 4, netindex[5] is 2 and netindex[6] to netindex[8] are 4.
void NeuQuant::BuildIndex()
{
    std::int32_t previouscol = 0;
    std::int32_t startpos = 0;
    for (std::int32_t i = 0; i < netsize; ++i)
    {
        std::int32_t smallpos = i;
        std::int32_t smallval = network[i][1];
        for (std::int32_t j = i + 1; j < netsize; ++j)
        {
            if (network[j][1] < smallval)
            {
                smallpos = j;
                smallval = network[j][1];
            }
        }
        if (smallpos != i)
            std::swap(network[i], network[smallpos]);
        if (smallval != previouscol)
        {
            netindex[previouscol] = (startpos + i) >> 1;
            for (std::int32_t j = previouscol + 1; j < smallval; ++j)
                netindex[j] = i;
            previouscol = smallval;
            startpos = i;
        }
    }
    // The last run has no successor to close it inside the loop.
    netindex[previouscol] = (startpos + maxnetpos) >> 1;
    for (std::int32_t j = previouscol + 1; j < 256; ++j)
        netindex[j] = maxnetpos;
}

// Walks outwards from the indexed position in both directions. As entries are sorted on the second
// component, a side is finished once that component's difference alone reaches the best distance
// so far.
std::int32_t NeuQuant::Map(std::int32_t b, std::int32_t g, std::int32_t r) const
{
    // Above 765, the largest distance between two colours in 0..255, so for such input some entry
    // is always accepted and -1 is never returned.
    std::int32_t bestd = 1000;
    std::int32_t best = -1;
    std::int32_t i = netindex[std::clamp(g, 0, 255)];
    std::int32_t j = i - 1;
    const auto consider = [&](const std::array<std::int32_t, 4>& p, std::int32_t dist)
    {
        dist += std::abs(p[0] - b);
        if (dist < bestd)
        {
            dist += std::abs(p[2] - r);
            if (dist < bestd)
            {
                bestd = dist;
                best = p[3];
            }
        }
    };
    while (i < netsize || j >= 0)
    {
        if (i < netsize)
        {
            const std::int32_t dist = std::abs(network[i][1] - g);
            if (dist >= bestd)
                i = netsize;
            else
                consider(network[i++], dist);
        }
        if (j >= 0)
        {
            const std::int32_t dist = std::abs(network[j][1] - g);
            if (dist >= bestd)
                j = -1;
            else
                consider(network[j--], dist);
        }
    }
    return best;
}

std::array<std::uint8_t, NeuQuant::kPaletteBytes> NeuQuant::ColorMap() const
{
    // Inverts the sort: if learned entry 7 now sits at position 40, index[7] is 40 and palette
    // bytes 21 to 23 come from network[40], matching the 7 that Map returns.
    std::array<std::int32_t, netsize> index{};
    for (std::int32_t i = 0; i < netsize; ++i)
        index[network[i][3]] = i;
    std::array<std::uint8_t, kPaletteBytes> palette{};
    std::size_t k = 0;
    for (std::int32_t j = 0; j < netsize; ++j)
        for (std::int32_t c = 0; c < 3; ++c)
            palette[k++] = static_cast<std::uint8_t>(network[index[j]][c]);
    return palette;
}
} // namespace Game
