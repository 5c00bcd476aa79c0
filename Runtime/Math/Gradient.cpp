/*
 * Stores, sorts and evaluates gradients whose colour and alpha keys share slots but have separate
 * times and counts. The setters quantise times to 16 bits, sort the keys and fall back to two keys
 * when given fewer; evaluation scales positions to the same 0..65535 range and searches the colour
 * and alpha times separately. Four positions are evaluated per call, into channel-grouped floats
 * that are then packed into words. The optimised build merges both time lists and samples the
 * gradient at each merged time, so it must run again after the keys change.
 */
#include "Runtime/Math/Gradient.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"

namespace
{
constexpr uint16_t kLastTime = 65535;

// Adjacent pairs swapped while the left time is greater, stepping back after each swap (stable).
template <class Swap>
void ExchangeSort(uint16_t* times, size_t count, Swap swapSlots)
{
    size_t i = 1;
    while (i < count)
    {
        // The strict comparison keeps equal times in their input order. Times 30, 10, 20 become
        // 10, 30, 20, then 10, 20, 30; the step back lets a small time travel further left.
        if (times[i - 1] > times[i])
        {
            std::swap(times[i - 1], times[i]);
            swapSlots(i - 1, i);
            if (i > 1)
                --i;
        }
        else
            ++i;
    }
}

// Moves times only, so it has to run before colours are computed for them.
void ExchangeSortFloats(float* times, size_t count)
{
    size_t i = 1;
    while (i < count)
    {
        if (times[i - 1] > times[i])
        {
            std::swap(times[i - 1], times[i]);
            if (i > 1)
                --i;
        }
        else
            ++i;
    }
}

size_t LimitCount(int count)
{
    if (count < 0)
    {
        ErrorStringMsg("Gradient key count %d is negative", count);
        return 0;
    }
    // The limit applies before sorting: keys past the eighth in input order are ignored, whatever
    // their times.
    return std::min(static_cast<size_t>(count), kGradientMaxKeys);
}

// Index of the segment [times[i], times[i+1]) holding t and the blend factor within it.
void FindBlendSegment(const uint16_t* times, size_t count, float t, size_t& index, float& blend)
{
    if (!(t > times[0]))
    {
        index = 0;
        blend = 0.0f;
        return;
    }
    for (size_t i = 0; i + 1 < count; ++i)
    {
        // For times 0, 100, 200 and t = 150 this stops at i = 1 with blend 0.5. Two keys at the
        // same time form a hard step: t at that time already passes both and starts from the later
        // one.
        if (t < times[i + 1])
        {
            const float span = static_cast<float>(times[i + 1] - times[i]);
            index = i;
            blend = span > 0.0f ? (t - times[i]) / span : 0.0f;
            return;
        }
    }
    // At or past the last key; callers limit the next index to the last slot, so its value holds.
    index = count - 1;
    blend = 0.0f;
}

// The first key at or after t (the last key past the end).
size_t FindFixedKey(const uint16_t* times, size_t count, float t)
{
    // A key's value covers the stretch that ends at its own time: with times 0 and 100, t = 50
    // gives key 1.
    for (size_t i = 0; i < count; ++i)
        if (t <= times[i])
            return i;
    return count - 1;
}

float ScaledTime(float t)
{
    if (std::isnan(t))
        return 0.0f;
    return std::clamp(t, 0.0f, 1.0f) * kGradientTimeScale;
}

uint32_t PackChannel(float v)
{
    // clamp passes a NaN through, and converting that to an integer is undefined.
    if (std::isnan(v))
        v = 0.0f;
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

size_t ColorCount(const Gradient& g)
{
    // At least 1 keeps the evaluators' count - 1 from wrapping; at most 8 keeps indices inside the
    // arrays.
    return std::clamp<size_t>(g.m_NumColorKeys, 1, kGradientMaxKeys);
}
size_t AlphaCount(const Gradient& g)
{
    return std::clamp<size_t>(g.m_NumAlphaKeys, 1, kGradientMaxKeys);
}
} // namespace

Gradient::Gradient()
{
    // Transfer handles all eight slots whatever the counts, so unused ones need defined values
    // too.
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
    {
        m_Keys[i] = StoredColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = StoredColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_ColorTimes[1] = m_AlphaTimes[1] = kLastTime;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kGradientModeBlend;
}

void Gradient::ValidateKeyCounts()
{
    if (m_NumColorKeys > kGradientMaxKeys || m_NumAlphaKeys > kGradientMaxKeys)
    {
        ErrorStringMsg("Gradient has %u colour and %u alpha keys; at most %zu are kept", m_NumColorKeys,
                       m_NumAlphaKeys, kGradientMaxKeys);
        m_NumColorKeys = static_cast<uint8_t>(std::min<size_t>(m_NumColorKeys, kGradientMaxKeys));
        m_NumAlphaKeys = static_cast<uint8_t>(std::min<size_t>(m_NumAlphaKeys, kGradientMaxKeys));
    }
    // Needed even when neither count was too high, since a count of 0 or 1 passes the check above.
    GradientEnsureColorKeys(*this);
    GradientEnsureAlphaKeys(*this);
}

void GradientInitStub(Gradient& gradient)
{
    new (&gradient) Gradient();
}

uint16_t GradientQuantizeTime(float time)
{
    if (std::isnan(time))
        return 0;
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 32768, and 1 gives 65535, which
    // still fits.
    return static_cast<uint16_t>(std::clamp(time, 0.0f, 1.0f) * kGradientTimeScale + 0.5f);
}

void GradientEnsureColorKeys(Gradient& g)
{
    if (g.m_NumColorKeys >= 2)
        return;
    // A single key becomes a constant over the whole range, its own time discarded. With no keys,
    // slot 0 still holds its earlier colour and that is spread instead. Alpha in slot 1 belongs to
    // the alpha keys and stays as it is.
    g.m_Keys[1].r = g.m_Keys[0].r;
    g.m_Keys[1].g = g.m_Keys[0].g;
    g.m_Keys[1].b = g.m_Keys[0].b;
    g.m_ColorTimes[0] = 0;
    g.m_ColorTimes[1] = kLastTime;
    g.m_NumColorKeys = 2;
}

void GradientEnsureAlphaKeys(Gradient& g)
{
    if (g.m_NumAlphaKeys >= 2)
        return;
    g.m_Keys[1].a = g.m_Keys[0].a;
    g.m_AlphaTimes[0] = 0;
    g.m_AlphaTimes[1] = kLastTime;
    g.m_NumAlphaKeys = 2;
}

void GradientSetColorKeys(Gradient& g, const GradientColorKey* keys, int count)
{
    size_t n = LimitCount(count);
    if (keys == nullptr)
        n = 0;
    for (size_t i = 0; i < n; ++i)
    {
        g.m_Keys[i].r = keys[i].color.r;
        g.m_Keys[i].g = keys[i].color.g;
        g.m_Keys[i].b = keys[i].color.b;
        g.m_ColorTimes[i] = GradientQuantizeTime(keys[i].time);
    }
    g.m_NumColorKeys = static_cast<uint8_t>(n);
    // Swaps only r, g and b: the alpha in the same slot is ordered by its own time list.
    ExchangeSort(g.m_ColorTimes, n,
                 [&g](size_t a, size_t b)
                 {
                     std::swap(g.m_Keys[a].r, g.m_Keys[b].r);
                     std::swap(g.m_Keys[a].g, g.m_Keys[b].g);
                     std::swap(g.m_Keys[a].b, g.m_Keys[b].b);
                 });
    GradientEnsureColorKeys(g);
}

void GradientSetAlphaKeys(Gradient& g, const GradientAlphaKey* keys, int count)
{
    size_t n = LimitCount(count);
    if (keys == nullptr)
        n = 0;
    for (size_t i = 0; i < n; ++i)
    {
        g.m_Keys[i].a = keys[i].alpha;
        g.m_AlphaTimes[i] = GradientQuantizeTime(keys[i].time);
    }
    g.m_NumAlphaKeys = static_cast<uint8_t>(n);
    ExchangeSort(g.m_AlphaTimes, n, [&g](size_t a, size_t b) { std::swap(g.m_Keys[a].a, g.m_Keys[b].a); });
    GradientEnsureAlphaKeys(g);
}

void GradientSetKeys(Gradient& g, const GradientColorKey* colorKeys, int colorCount,
                     const GradientAlphaKey* alphaKeys, int alphaCount)
{
    GradientSetColorKeys(g, colorKeys, colorCount);
    GradientSetAlphaKeys(g, alphaKeys, alphaCount);
}

void GradientEvaluateBlend4(float out[16], const Gradient& g, const float times[4])
{
    const size_t nc = ColorCount(g);
    const size_t na = AlphaCount(g);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float t = ScaledTime(times[lane]);
        size_t i;
        float f;
        FindBlendSegment(g.m_ColorTimes, nc, t, i, f);
        // On the last key both ends are the same slot, so the lerp returns that key.
        const size_t j = std::min(i + 1, nc - 1);
        out[lane] = Lerp(g.m_Keys[i].r, g.m_Keys[j].r, f);
        out[4 + lane] = Lerp(g.m_Keys[i].g, g.m_Keys[j].g, f);
        out[8 + lane] = Lerp(g.m_Keys[i].b, g.m_Keys[j].b, f);
        FindBlendSegment(g.m_AlphaTimes, na, t, i, f);
        out[12 + lane] = Lerp(g.m_Keys[i].a, g.m_Keys[std::min(i + 1, na - 1)].a, f);
    }
}

void GradientEvaluateFixed4(float out[16], const Gradient& g, const float times[4])
{
    const size_t nc = ColorCount(g);
    const size_t na = AlphaCount(g);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float t = ScaledTime(times[lane]);
        const size_t i = FindFixedKey(g.m_ColorTimes, nc, t);
        out[lane] = g.m_Keys[i].r;
        out[4 + lane] = g.m_Keys[i].g;
        out[8 + lane] = g.m_Keys[i].b;
        out[12 + lane] = g.m_Keys[FindFixedKey(g.m_AlphaTimes, na, t)].a;
    }
}

void GradientEvaluate4(const Gradient& g, const float times[4], uint32_t out[4])
{
    float soa[16];
    if (g.m_Mode != kGradientModeBlend)
        GradientEvaluateFixed4(soa, g, times);
    else
        GradientEvaluateBlend4(soa, g, times);
    // Regroups by position: lane 2 takes floats 2, 6, 10 and 14. Opaque red packs to 0xFF0000FF.
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = PackChannel(soa[lane]) | PackChannel(soa[4 + lane]) << 8 |
                    PackChannel(soa[8 + lane]) << 16 | PackChannel(soa[12 + lane]) << 24;
}

void OptimizedGradientBuild(const Gradient& g, OptimizedGradient& out)
{
    const size_t nc = ColorCount(g);
    const size_t na = AlphaCount(g);
    size_t n = 0;
    for (size_t i = 0; i < nc; ++i)
        out.times[n++] = g.m_ColorTimes[i] / kGradientTimeScale;
    for (size_t i = 0; i < na; ++i)
        out.times[n++] = g.m_AlphaTimes[i] / kGradientTimeScale;
    // Drops repeated times by moving the last entry into the gap, so k stays put to test the moved
    // value, and the order is lost until the sort below. Exact comparison works because equal
    // 16-bit times divide to equal floats.
    for (size_t j = 0; j < n; ++j)
        for (size_t k = j + 1; k < n;)
        {
            if (out.times[k] == out.times[j])
                out.times[k] = out.times[--n];
            else
                ++k;
        }
    if (g.m_Mode == kGradientModeFixed)
        for (size_t i = 0; i < n; ++i)
            out.times[i] -= 1.0f / kGradientTimeScale;
    if (n >= 2)
        ExchangeSortFloats(out.times, n);
    // The list ends at 1 in either case; when full, the last time is replaced. The default
    // gradient merges to 0, 1 and becomes 0, 1, 1.
    if (n == kOptimizedGradientMaxKeys)
        out.times[n - 1] = 1.0f;
    else
        out.times[n++] = 1.0f;
    // Rounds up to whole groups of four, at most 16: three times fill four slots, while count
    // stays 3.
    const size_t filled = (n + 3) / 4 * 4;
    for (size_t i = n; i < filled; ++i)
        out.times[i] = 1.0f;
    for (size_t group = 0; group < filled; group += 4)
        GradientEvaluate4(g, out.times + group, out.colors + group);
    out.count = static_cast<int32_t>(n);
    if (n >= 2)
        for (size_t k = 1; k < filled; ++k)
        {
            const float span = out.times[k] - out.times[k - 1];
            out.inverseSpans[k] = span > 0.0f ? 1.0f / span : 0.0f;
        }
}
