/*
 * Colours particles from gradients, four at a time with SSE2, by multiplying into packed 8-bit
 * colours in place. A batch entry point pairs a source, which turns age or speed into a gradient
 * position, with a strategy, which turns that position into four colours; ApplyKernel runs both
 * over the storage. Random blends come from the particle's seed and a stream number, so no
 * generator state is kept. The functions ending in Reference repeat the arithmetic in scalar code,
 * so a change to rounding, clamping or comparison on one side must be made on the other.
 */
#include "Runtime/ParticleSystem/modules/ColorKernels.h"

#include <emmintrin.h>

#include <cmath>

#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
constexpr uint32_t kSeedMultiplier = 1812433253u;
// w of a generator seeded with x: x·K³ + (K² + K + 1).
constexpr uint32_t kSeedW = kSeedMultiplier * kSeedMultiplier * kSeedMultiplier;
// Follows from applying v·K + 1 three times: x·K + 1, then x·K² + K + 1, then x·K³ + K² + K + 1.
// Unsigned wrap-around makes the folded constants give the same 32 bits as the separate steps.
constexpr uint32_t kSeedWAdd = kSeedMultiplier * kSeedMultiplier + kSeedMultiplier + 1u;
// The divisor is 0x7FFFFF, the largest value the 23-bit mask lets through, so the random range
// includes both 0 and 1.
constexpr float kRandomFloatScale = 1.0f / 8388607.0f;

// ---- Scalar pieces (the reference arithmetic) ----

inline float MaxLikeVector(float a, float b)
{
    // Written as a > b ? a : b to match _mm_max_ps, which yields its second operand when either
    // one is NaN. A NaN passed as `a` therefore becomes the bound `b`; std::max(a, b) would keep
    // the NaN.
    return a > b ? a : b;
}
inline float MinLikeVector(float a, float b)
{
    // The same operand order as _mm_min_ps: a NaN in `a` gives `b`.
    return a < b ? a : b;
}

inline uint8_t BlendChannel(uint8_t a, uint8_t b, int32_t f)
{
    // Works modulo 65536 like the 16-bit vector lanes. For a = 200, b = 100, f = 128 the product
    // is -12800, plus 128 is -12672, shifted down is -50, and the result is 150.
    const uint16_t d = uint16_t(int32_t(b) - int32_t(a));
    const uint16_t x = uint16_t(uint32_t(d) * uint32_t(uint16_t(f)) + 128u);
    // The product can wrap past the int16_t range, which shifts the result by a multiple of 256
    // that the final uint8_t drops. For a = 0, b = 255, f = 128, 32768 becomes -32768, then -128,
    // and as a byte 128.
    const int16_t s = int16_t(int16_t(x) >> 8);
    return uint8_t(int32_t(a) + s);
}

uint32_t PackFloats(float r, float g, float b, float a)
{
    // Red goes into the lowest byte and alpha into the highest, the same layout that PackChannels4
    // builds.
    return uint32_t(ColorFromFloat(r)) | uint32_t(ColorFromFloat(g)) << 8 |
           uint32_t(ColorFromFloat(b)) << 16 | uint32_t(ColorFromFloat(a)) << 24;
}

// ---- Vector pieces ----

inline __m128i Mul32(__m128i a, __m128i b)
{
    // SSE2 has no 32-bit multiply that keeps the low halves, so lanes 0 and 2 and lanes 1 and 3
    // are multiplied separately into 64-bit products. The low words are then interleaved back into
    // lane order.
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128 Random01x4(__m128i seeds, uint32_t stream)
{
    // The stream is added to the seed before mixing, so one particle gets a different number per
    // stream and the same number again each time the same stream is asked for.
    const __m128i x = _mm_add_epi32(seeds, _mm_set1_epi32(int32_t(stream)));
    __m128i w = _mm_add_epi32(Mul32(x, _mm_set1_epi32(int32_t(kSeedW))), _mm_set1_epi32(int32_t(kSeedWAdd)));
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    // One xorshift step on the seeded state. The intermediate state words are not needed, because
    // w was computed directly from x.
    w = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    // 23 bits convert to float exactly, so the scaling below is the one place where rounding
    // occurs.
    const __m128i bits = _mm_and_si128(w, _mm_set1_epi32(0x7FFFFF));
    return _mm_mul_ps(_mm_cvtepi32_ps(bits), _mm_set1_ps(kRandomFloatScale));
}

inline __m128i ColorFromFloat4(__m128 c)
{
    // The channel value must be the first operand of the max: a NaN then turns into 0 and does not
    // reach the integer conversion.
    const __m128 v = _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    // Adding 0.5 before truncating rounds to the nearest byte: 0.5 becomes 127.5, then 128.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

inline __m128i PackChannels4(__m128 r, __m128 g, __m128 b, __m128 a)
{
    __m128i out = ColorFromFloat4(r);
    // The clamp keeps each channel within 0 to 255, so the shifted channels cannot run into each
    // other and a plain OR joins them.
    out = _mm_or_si128(out, _mm_slli_epi32(ColorFromFloat4(g), 8));
    out = _mm_or_si128(out, _mm_slli_epi32(ColorFromFloat4(b), 16));
    return _mm_or_si128(out, _mm_slli_epi32(ColorFromFloat4(a), 24));
}

// Per channel of four packed colours: a + ((b − a)·f + 128) >> 8 in 16-bit lanes; f per colour.
inline __m128i Blend4(__m128i a, __m128i b, __m128i f)
{
    const __m128i zero = _mm_setzero_si128();
    // Copies the low 16 bits of each colour's factor to its four channels. fLo holds the factors
    // of colours 0 and 1, and fHi those of colours 2 and 3, matching how the bytes are unpacked
    // below.
    const __m128i fLo = _mm_unpacklo_epi16(_mm_shufflelo_epi16(f, _MM_SHUFFLE(2, 2, 0, 0)),
                                           _mm_shufflelo_epi16(f, _MM_SHUFFLE(2, 2, 0, 0)));
    const __m128i fHiWords = _mm_shufflehi_epi16(f, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i fHi = _mm_unpackhi_epi16(fHiWords, fHiWords);
    const __m128i round = _mm_set1_epi16(128);
    const __m128i mask = _mm_set1_epi16(0x00FF);
    const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
    const __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
    // The multiply keeps just the low 16 bits and may wrap, as in BlendChannel. The arithmetic
    // shift is needed because b - a can be negative.
    __m128i lo = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(bLo, aLo), fLo), round), 8);
    __m128i hi = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(bHi, aHi), fHi), round), 8);
    // The mask removes the multiples of 256 left by wrapping. Without it the saturating pack would
    // turn such values into 0 or 255.
    lo = _mm_and_si128(_mm_add_epi16(aLo, lo), mask);
    hi = _mm_and_si128(_mm_add_epi16(aHi, hi), mask);
    return _mm_packus_epi16(lo, hi);
}

inline __m128i Modulate4(__m128i c, __m128i g)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(128);
    auto half = [&](__m128i c16, __m128i g16)
    {
        // Computes c·g / 255 rounded, without a division. The largest sum is 65153 + 254 = 65407,
        // which still fits an unsigned 16-bit lane, hence the logical shifts. A gradient channel
        // of 255 leaves the colour unchanged.
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(c16, g16), round);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(g, zero)),
                            half(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(g, zero)));
}

inline __m128i Load4(const ColorRGBA32* c)
{
    // Uses an unaligned load, so the colour pointer needs no 16-byte alignment, but four whole
    // colours must be readable there.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
}
inline void Store4(ColorRGBA32* c, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c), v);
}
inline __m128i Splat(uint32_t word)
{
    return _mm_set1_epi32(int32_t(word));
}

__m128i SearchBlend4(const OptimizedGradient& form, __m128 t)
{
    const int n = form.count;
    // Opaque white is what remains if no segment is evaluated: with fewer than two keys, or when
    // all four positions lie past the last key.
    __m128i result = _mm_set1_epi32(-1);
    __m128 done = _mm_setzero_ps();
    int i = 1;
    // Segment i runs from key i - 1 to key i. Segments that all four lanes have passed are skipped
    // without blending; the walk then continues from the first segment that some lane still needs.
    if (n >= 2)
        while (i < n && _mm_movemask_ps(_mm_cmpgt_ps(t, _mm_set1_ps(form.times[i]))) == 0xF)
            ++i;
    while (i < n && _mm_movemask_ps(done) != 0xF)
    {
        __m128 d = _mm_sub_ps(t, _mm_set1_ps(form.times[i - 1]));
        // The lower clamp serves positions before the first key: their factor is 0, which gives
        // the first key's colour exactly.
        d = _mm_min_ps(_mm_max_ps(d, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        // Truncates to a byte factor. With a distance of 0.25 into the segment and an inverse span
        // of 2, 0.25 · 2 · 255 = 127.5 gives 127.
        const __m128i f = _mm_cvttps_epi32(
            _mm_mul_ps(_mm_mul_ps(d, _mm_set1_ps(form.inverseSpans[i])), _mm_set1_ps(255.0f)));
        const __m128i c = Blend4(Splat(form.colors[i - 1]), Splat(form.colors[i]), f);
        const __m128i keep = _mm_castps_si128(done);
        // Finished lanes keep their colour. The others take this segment's colour provisionally
        // and have it replaced if they belong to a later one.
        result = _mm_or_si128(_mm_and_si128(keep, result), _mm_andnot_si128(keep, c));
        // The test is strict, so a position exactly on a key stays open and takes its colour from
        // the start of the next segment. On the last key no segment follows and the end of the
        // last one stands.
        done = _mm_or_ps(done, _mm_cmpgt_ps(_mm_set1_ps(form.times[i]), t));
        ++i;
    }
    return result;
}

__m128i SearchFixed4(const OptimizedGradient& form, __m128 t)
{
    const int n = form.count;
    __m128i result = _mm_set1_epi32(-1);
    __m128 done = _mm_setzero_ps();
    int i = 0;
    while (i < n && _mm_movemask_ps(_mm_cmpgt_ps(t, _mm_set1_ps(form.times[i]))) == 0xF)
        ++i;
    while (i < n && _mm_movemask_ps(done) != 0xF)
    {
        const __m128i keep = _mm_castps_si128(done);
        result = _mm_or_si128(_mm_and_si128(keep, result), _mm_andnot_si128(keep, Splat(form.colors[i])));
        done = _mm_or_ps(done, _mm_cmpgt_ps(_mm_set1_ps(form.times[i]), t));
        ++i;
    }
    return result;
}

// Picks the search at compile time, so the two gradients of a pair can use different modes without
// a branch for each group of particles.
template <bool kFixed>
inline __m128i Search4(const OptimizedGradient& form, __m128 t)
{
    if constexpr (kFixed)
        return SearchFixed4(form, t);
    else
        return SearchBlend4(form, t);
}

inline __m128i RandomByte4(__m128 r)
{
    // Truncates, so the factor 255 is reached only when r is 1. The reference path does the same
    // through TruncateToInt32.
    return _mm_cvttps_epi32(_mm_mul_ps(r, _mm_set1_ps(255.0f)));
}

// ---- Scalar searches ----

void SearchBlendReference(const OptimizedGradient& form, const float t[4], uint32_t out[4])
{
    const int n = form.count;
    bool done[4] = {false, false, false, false};
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = 0xFFFFFFFFu;
    // The four lanes advance through the keys together, as in the vector search. This matters past
    // the last key: a group that is wholly beyond it stays white, while a lane sharing a group
    // with an earlier position gets the last segment's colour.
    auto allAbove = [&](float time) { return t[0] > time && t[1] > time && t[2] > time && t[3] > time; };
    auto allDone = [&]() { return done[0] && done[1] && done[2] && done[3]; };
    int i = 1;
    if (n >= 2)
        while (i < n && allAbove(form.times[i]))
            ++i;
    while (i < n && !allDone())
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // The position difference is the first argument of both helpers, in keeping with the
            // operand order of the vector clamp, so a NaN gives 0 here too.
            const float d = MinLikeVector(MaxLikeVector(t[lane] - form.times[i - 1], 0.0f), 1.0f);
            const int32_t f = TruncateToInt32(d * form.inverseSpans[i] * 255.0f);
            const ColorRGBA32 c =
                Color32Blend(ColorRGBA32FromWord(form.colors[i - 1]), ColorRGBA32FromWord(form.colors[i]), f);
            if (!done[lane])
                out[lane] = ColorRGBA32ToWord(c);
        }
        // Runs after the colours are written, so the segment that finishes a lane still supplies
        // its colour.
        for (int lane = 0; lane < 4; ++lane)
            done[lane] = done[lane] || form.times[i] > t[lane];
        ++i;
    }
}

void SearchFixedReference(const OptimizedGradient& form, const float t[4], uint32_t out[4])
{
    const int n = form.count;
    bool done[4] = {false, false, false, false};
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = 0xFFFFFFFFu;
    int i = 0;
    while (i < n && t[0] > form.times[i] && t[1] > form.times[i] && t[2] > form.times[i] &&
           t[3] > form.times[i])
        ++i;
    while (i < n && !(done[0] && done[1] && done[2] && done[3]))
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // Writes before updating `done`, which lets the key that finishes a lane provide its
            // colour. A lane whose position equals the key time goes on to the next key.
            if (!done[lane])
                out[lane] = form.colors[i];
            done[lane] = done[lane] || form.times[i] > t[lane];
        }
        ++i;
    }
}

template <bool kFixed>
void SearchReference(const OptimizedGradient& form, const float t[4], uint32_t out[4])
{
    if constexpr (kFixed)
        SearchFixedReference(form, t, out);
    else
        SearchBlendReference(form, t, out);
}

const Gradient& GradientOrDefault(const Gradient* gradient)
{
    // A null gradient is replaced by one default-constructed Gradient. It is a function-local
    // static, created on first use and shared by later calls, so the returned reference stays
    // valid.
    static const Gradient fallback;
    return gradient != nullptr ? *gradient : fallback;
}

// Fills `soa` by channel: four reds, then four greens, blues and alphas. The callers rely on these
// offsets of 0, 4, 8 and 12.
template <bool kFixed>
void GradientFloats4(const Gradient& gradient, const float t[4], float soa[16])
{
    if constexpr (kFixed)
        GradientEvaluateFixed4(soa, gradient, t);
    else
        GradientEvaluateBlend4(soa, gradient, t);
}
} // namespace

// The scalar twin of ColorFromFloat4: values outside 0 to 1 are clamped, NaN gives 0, and halves
// round up.
uint8_t ColorFromFloat(float c)
{
    const float v = MinLikeVector(MaxLikeVector(c, 0.0f), 1.0f);
    return uint8_t(TruncateToInt32(v * 255.0f + 0.5f));
}

// A factor of 0 returns `a` exactly, but 255 need not reach `b`, because the shift divides by 256:
// from 0 to 255 with f = 255, 65025 + 128 = 65153 ends as 254.
ColorRGBA32 Color32Blend(ColorRGBA32 a, ColorRGBA32 b, int32_t f)
{
    return ColorRGBA32(BlendChannel(a.r, b.r, f), BlendChannel(a.g, b.g, f), BlendChannel(a.b, b.b, f),
                       BlendChannel(a.a, b.a, f));
}

ColorRGBA32 Color32Modulate(ColorRGBA32 c, ColorRGBA32 g)
{
    auto channel = [](uint8_t x, uint8_t y)
    {
        // The same rounded division by 255 as in Modulate4. For 128 and 128, 16384 + 128 = 16512,
        // adding its upper byte 64 gives 16576, and the result is 64.
        const uint32_t v = uint32_t(x) * y + 128u;
        return uint8_t((v + (v >> 8)) >> 8);
    };
    return ColorRGBA32(channel(c.r, g.r), channel(c.g, g.g), channel(c.b, g.b), channel(c.a, g.a));
}

// Cheaper than Color32Modulate and rounds down, so the two are not interchangeable bit for bit:
// channels 1 and 200 give 201 >> 8 = 0 here but 1 there. A gradient channel of 255 still keeps the
// colour and 0 still gives 0.
ColorRGBA32 Color32ModulateFast(ColorRGBA32 c, ColorRGBA32 g)
{
    auto channel = [](uint8_t x, uint8_t y) { return uint8_t((uint32_t(x) * (uint32_t(y) + 1u)) >> 8); };
    return ColorRGBA32(channel(c.r, g.r), channel(c.g, g.g), channel(c.b, g.b), channel(c.a, g.a));
}

void ParticleRandom01x4(const uint32_t seeds[4], uint32_t stream, float out[4])
{
    _mm_storeu_ps(out, Random01x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds)), stream));
}

void OptimizedGradientEvaluateBlend4(const OptimizedGradient& form, const float t[4], ColorRGBA32 out[4])
{
    Store4(out, SearchBlend4(form, _mm_loadu_ps(t)));
}

void OptimizedGradientEvaluateFixed4(const OptimizedGradient& form, const float t[4], ColorRGBA32 out[4])
{
    Store4(out, SearchFixed4(form, _mm_loadu_ps(t)));
}

void OptimizedGradientEvaluateBlend4Reference(const OptimizedGradient& form, const float t[4],
                                              ColorRGBA32 out[4])
{
    uint32_t words[4];
    SearchBlendReference(form, t, words);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = ColorRGBA32FromWord(words[lane]);
}

void OptimizedGradientEvaluateFixed4Reference(const OptimizedGradient& form, const float t[4],
                                              ColorRGBA32 out[4])
{
    uint32_t words[4];
    SearchFixedReference(form, t, words);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = ColorRGBA32FromWord(words[lane]);
}

namespace
{
template <bool kMinFixed, bool kMaxFixed>
inline __m128i Pair4(const OptimizedGradient forms[2], __m128 t, __m128 r)
{
    // The forms are stored maximum first: forms[1] is the low end of the blend and forms[0] the
    // high end. Swapping them would invert the meaning of the random factor.
    const __m128i low = Search4<kMinFixed>(forms[1], t);
    const __m128i high = Search4<kMaxFixed>(forms[0], t);
    return Blend4(low, high, RandomByte4(r));
}
} // namespace

template <bool kMinFixed, bool kMaxFixed>
void OptimizedGradientPairEvaluate4(ColorRGBA32 out[4], const OptimizedGradient forms[2], const float t[4],
                                    const float r[4])
{
    Store4(out, Pair4<kMinFixed, kMaxFixed>(forms, _mm_loadu_ps(t), _mm_loadu_ps(r)));
}

template <bool kMinFixed, bool kMaxFixed>
void OptimizedGradientPairEvaluate4Reference(ColorRGBA32 out[4], const OptimizedGradient forms[2],
                                             const float t[4], const float r[4])
{
    uint32_t low[4], high[4];
    SearchReference<kMinFixed>(forms[1], t, low);
    SearchReference<kMaxFixed>(forms[0], t, high);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = Color32Blend(ColorRGBA32FromWord(low[lane]), ColorRGBA32FromWord(high[lane]),
                                 TruncateToInt32(r[lane] * 255.0f));
}

template <bool kMinFixed, bool kMaxFixed>
void MinMaxGradientEvaluateColor32x4(ColorRGBA32 out[4], const MinMaxGradient& g, const float t[4],
                                     const float r[4])
{
    __m128i result;
    switch (g.minMaxState)
    {
        // Position and random number are ignored; all four lanes get the same colour.
        case kGradientModeColor:
            result = PackChannels4(_mm_set1_ps(g.maxColor.r), _mm_set1_ps(g.maxColor.g),
                                   _mm_set1_ps(g.maxColor.b), _mm_set1_ps(g.maxColor.a));
            break;
        case kGradientModeGradient:
        {
            // The aligned loads below require this 16-byte alignment.
            alignas(16) float soa[16];
            GradientFloats4<kMaxFixed>(GradientOrDefault(g.maxGradient), t, soa);
            result = PackChannels4(_mm_load_ps(soa), _mm_load_ps(soa + 4), _mm_load_ps(soa + 8),
                                   _mm_load_ps(soa + 12));
            break;
        }
        case kGradientModeRandomColors:
        {
            const __m128 rv = _mm_loadu_ps(r);
            // One random number per particle drives all four channels, so the colour lies on the
            // straight line between the two end colours. The blend is done in float and rounded to
            // bytes once.
            auto lerp = [&](float lo, float hi) {
                return _mm_add_ps(_mm_set1_ps(lo),
                                  _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(hi), _mm_set1_ps(lo)), rv));
            };
            result = PackChannels4(lerp(g.minColor.r, g.maxColor.r), lerp(g.minColor.g, g.maxColor.g),
                                   lerp(g.minColor.b, g.maxColor.b), lerp(g.minColor.a, g.maxColor.a));
            break;
        }
        case kGradientModeRandomGradients:
        {
            alignas(16) float low[16], high[16];
            GradientFloats4<kMinFixed>(GradientOrDefault(g.minGradient), t, low);
            GradientFloats4<kMaxFixed>(GradientOrDefault(g.maxGradient), t, high);
            // Unlike the two-colour case, both gradient colours are rounded to bytes first and
            // then blended in integers. Blending in float instead would change the resulting
            // bytes.
            const __m128i a = PackChannels4(_mm_load_ps(low), _mm_load_ps(low + 4), _mm_load_ps(low + 8),
                                            _mm_load_ps(low + 12));
            const __m128i b = PackChannels4(_mm_load_ps(high), _mm_load_ps(high + 4), _mm_load_ps(high + 8),
                                            _mm_load_ps(high + 12));
            result = Blend4(a, b, RandomByte4(_mm_loadu_ps(r)));
            break;
        }
        // Any other state lands here. The random number, not `t`, is used as the gradient
        // position, so a particle's colour is picked from the maximum gradient and does not follow
        // its age or speed.
        default:
        {
            alignas(16) uint32_t words[4];
            GradientEvaluate4(GradientOrDefault(g.maxGradient), r, words);
            result = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
            break;
        }
    }
    Store4(out, result);
}

// Repeats the cases of the vector version with the same gradient evaluators, so the two can differ
// only in how colours are packed and blended.
template <bool kMinFixed, bool kMaxFixed>
void MinMaxGradientEvaluateColor32x4Reference(ColorRGBA32 out[4], const MinMaxGradient& g, const float t[4],
                                              const float r[4])
{
    switch (g.minMaxState)
    {
        case kGradientModeColor:
            for (int lane = 0; lane < 4; ++lane)
                out[lane] =
                    ColorRGBA32FromWord(PackFloats(g.maxColor.r, g.maxColor.g, g.maxColor.b, g.maxColor.a));
            return;
        case kGradientModeGradient:
        {
            float soa[16];
            GradientFloats4<kMaxFixed>(GradientOrDefault(g.maxGradient), t, soa);
            for (int lane = 0; lane < 4; ++lane)
                out[lane] =
                    ColorRGBA32FromWord(PackFloats(soa[lane], soa[4 + lane], soa[8 + lane], soa[12 + lane]));
            return;
        }
        case kGradientModeRandomColors:
            for (int lane = 0; lane < 4; ++lane)
            {
                // Keeps the vector form's order, lo + (hi - lo) · r. A rearranged formula could
                // round differently.
                auto lerp = [&](float lo, float hi) { return lo + (hi - lo) * r[lane]; };
                out[lane] = ColorRGBA32FromWord(
                    PackFloats(lerp(g.minColor.r, g.maxColor.r), lerp(g.minColor.g, g.maxColor.g),
                               lerp(g.minColor.b, g.maxColor.b), lerp(g.minColor.a, g.maxColor.a)));
            }
            return;
        case kGradientModeRandomGradients:
        {
            float low[16], high[16];
            GradientFloats4<kMinFixed>(GradientOrDefault(g.minGradient), t, low);
            GradientFloats4<kMaxFixed>(GradientOrDefault(g.maxGradient), t, high);
            for (int lane = 0; lane < 4; ++lane)
            {
                const uint32_t a = PackFloats(low[lane], low[4 + lane], low[8 + lane], low[12 + lane]);
                const uint32_t b = PackFloats(high[lane], high[4 + lane], high[8 + lane], high[12 + lane]);
                // Blends after packing to bytes, as the vector version does.
                out[lane] = Color32Blend(ColorRGBA32FromWord(a), ColorRGBA32FromWord(b),
                                         TruncateToInt32(r[lane] * 255.0f));
            }
            return;
        }
        default:
        {
            uint32_t words[4];
            GradientEvaluate4(GradientOrDefault(g.maxGradient), r, words);
            for (int lane = 0; lane < 4; ++lane)
                out[lane] = ColorRGBA32FromWord(words[lane]);
            return;
        }
    }
}

// The template bodies are in this source file, so the combinations that other files link against
// must be instantiated here. A changed signature has to be changed in this macro too.
#define INSTANTIATE_COLOR_MEMBERS(MIN, MAX)                                                                  \
    template void OptimizedGradientPairEvaluate4<MIN, MAX>(ColorRGBA32*, const OptimizedGradient*,           \
                                                           const float*, const float*);                      \
    template void OptimizedGradientPairEvaluate4Reference<MIN, MAX>(ColorRGBA32*, const OptimizedGradient*,  \
                                                                    const float*, const float*);             \
    template void MinMaxGradientEvaluateColor32x4<MIN, MAX>(ColorRGBA32*, const MinMaxGradient&,             \
                                                            const float*, const float*);                     \
    template void MinMaxGradientEvaluateColor32x4Reference<MIN, MAX>(ColorRGBA32*, const MinMaxGradient&,    \
                                                                     const float*, const float*);
INSTANTIATE_COLOR_MEMBERS(false, false)
INSTANTIATE_COLOR_MEMBERS(false, true)
INSTANTIATE_COLOR_MEMBERS(true, false)
INSTANTIATE_COLOR_MEMBERS(true, true)
#undef INSTANTIATE_COLOR_MEMBERS

// ---- Batch kernels ----

namespace
{
// Turns the stored age, a percentage, into a gradient position by multiplying by 0.01: 50 becomes
// 0.5. There is no clamp here, in contrast to the speed source. It holds a reference, so the
// storage must outlive it.
struct AgeSource
{
    const ParticleStorage& storage;
    __m128 operator()(size_t i) const
    {
        return _mm_mul_ps(_mm_loadu_ps(storage.agePercent.data() + i), _mm_set1_ps(0.01f));
    }
    static constexpr uint32_t kStream = kColorOverLifetimeRandomStream;
};

// Maps speed to a gradient position through scale and offset. Velocity (3, 4, 0) has a squared
// length of 25 and a speed of 5, so scale 0.1 and offset 0 give 0.5.
struct SpeedSource
{
    const ParticleStorage& storage;
    float scale;
    float offset;
    __m128 operator()(size_t i) const
    {
        __m128 s2 = _mm_setzero_ps();
        for (int c = 0; c < 3; ++c)
        {
            // The speed counts the animated velocity as well as the stored one.
            const __m128 v = _mm_add_ps(_mm_loadu_ps(storage.velocity[c].data() + i),
                                        _mm_loadu_ps(storage.animatedVelocity[c].data() + i));
            s2 = c == 0 ? _mm_mul_ps(v, v) : _mm_add_ps(s2, _mm_mul_ps(v, v));
        }
        // The exact single-precision 1/√x, then two Newton steps: the same bits on every host.
        __m128 y = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(s2));
        for (int step = 0; step < 2; ++step)
        {
            // One Newton step for the inverse square root: y · (3 - s2 · y²) / 2. The order of the
            // multiplications is repeated in the scalar reference, since regrouping them could
            // change the last bit.
            __m128 a = _mm_mul_ps(_mm_mul_ps(s2, y), y);
            a = _mm_sub_ps(_mm_set1_ps(3.0f), a);
            y = _mm_mul_ps(_mm_mul_ps(y, a), _mm_set1_ps(0.5f));
        }
        // A particle at rest gives 1 / 0 = infinity and then 0 · infinity = NaN. The mask forces
        // its speed to 0, so its position is just the clamped offset.
        const __m128 zero = _mm_cmpeq_ps(s2, _mm_setzero_ps());
        const __m128 speed = _mm_andnot_ps(zero, _mm_mul_ps(s2, y));
        const __m128 t = _mm_add_ps(_mm_mul_ps(speed, _mm_set1_ps(scale)), _mm_set1_ps(offset));
        return _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    }
    static constexpr uint32_t kStream = kColorBySpeedRandomStream;
};

// Source and strategy are template parameters, so their calls can be inlined into the loop. The
// strategy also receives the index, which the random variants need to fetch the seeds.
template <class Source, class Strategy>
void ApplyKernel(const ParticleStorage& storage, ColorRGBA32* colors, const Source& source, Strategy strategy)
{
    const size_t count = storage.GetParticleCount();
    // The last group is processed whole: with 5 particles, elements 0 to 7 are read, and colours 0
    // to 7 written. The particle arrays and `colors` must therefore extend to a multiple of four
    // elements.
    for (size_t i = 0; i < count; i += 4)
    {
        const __m128 t = source(i);
        const __m128i g = strategy(t, i);
        Store4(colors + i, Modulate4(Load4(colors + i), g));
    }
}

inline __m128 SeedsRandom(const ParticleStorage& storage, size_t i, uint32_t stream)
{
    // Reads four consecutive seeds, again including the padding elements of the last group.
    return Random01x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(storage.randomSeed.data() + i)),
                      stream);
}

template <class Source>
void ApplyBlend(const ParticleStorage& storage, ColorRGBA32* colors, const Source& source,
                const OptimizedGradient forms[2])
{
    // A single gradient is taken from forms[0], the slot that holds the maximum gradient in a
    // pair. forms[1] is not read.
    ApplyKernel(storage, colors, source, [&](__m128 t, size_t) { return SearchBlend4(forms[0], t); });
}

template <class Source>
void ApplyFixed(const ParticleStorage& storage, ColorRGBA32* colors, const Source& source,
                const OptimizedGradient forms[2])
{
    ApplyKernel(storage, colors, source, [&](__m128 t, size_t) { return SearchFixed4(forms[0], t); });
}

template <bool kMinFixed, bool kMaxFixed, class Source>
void ApplyTwo(const ParticleStorage& storage, ColorRGBA32* colors, const Source& source,
              const OptimizedGradient forms[2])
{
    // The stream comes from the source type, so age and speed colouring draw from their own
    // streams even for the same particle seed.
    ApplyKernel(storage, colors, source,
                [&](__m128 t, size_t i)
                { return Pair4<kMinFixed, kMaxFixed>(forms, t, SeedsRandom(storage, i, Source::kStream)); });
}

template <class Source>
void ApplyGeneric(const ParticleStorage& storage, ColorRGBA32* colors, const Source& source,
                  const MinMaxGradient& gradient)
{
    ApplyKernel(storage, colors, source,
                [&](__m128 t, size_t i)
                {
                    // The evaluator takes arrays, so position and random number pass through
                    // memory here. This path reads the MinMaxGradient directly and needs no
                    // optimized forms.
                    alignas(16) float tt[4], rr[4];
                    _mm_store_ps(tt, t);
                    _mm_store_ps(rr, SeedsRandom(storage, i, Source::kStream));
                    alignas(16) ColorRGBA32 out[4];
                    // Both flags are false, so this path evaluates the gradients with the blend
                    // routine.
                    MinMaxGradientEvaluateColor32x4<false, false>(out, gradient, tt, rr);
                    return Load4(out);
                });
}
} // namespace

void ColorOverLifetimeApplyGradientBlend(const ParticleStorage& storage, ColorRGBA32* colors,
                                         const OptimizedGradient forms[2])
{
    // The source is a temporary, which is sufficient because the kernel finishes before this call
    // returns.
    ApplyBlend(storage, colors, AgeSource{storage}, forms);
}

void ColorOverLifetimeApplyGradientFixed(const ParticleStorage& storage, ColorRGBA32* colors,
                                         const OptimizedGradient forms[2])
{
    ApplyFixed(storage, colors, AgeSource{storage}, forms);
}

template <bool kMinFixed, bool kMaxFixed>
void ColorOverLifetimeApplyTwoGradients(const ParticleStorage& storage, ColorRGBA32* colors,
                                        const OptimizedGradient forms[2])
{
    ApplyTwo<kMinFixed, kMaxFixed>(storage, colors, AgeSource{storage}, forms);
}

void ColorOverLifetimeApplyMinMaxGradient(const ParticleStorage& storage, ColorRGBA32* colors,
                                          const MinMaxGradient& gradient)
{
    ApplyGeneric(storage, colors, AgeSource{storage}, gradient);
}

void ColorBySpeedApplyGradientBlend(const ParticleStorage& storage, ColorRGBA32* colors,
                                    const OptimizedGradient forms[2], float scale, float offset)
{
    // Scale and offset must already describe the module's speed range; the source just applies
    // them and clamps the result to 0 to 1.
    ApplyBlend(storage, colors, SpeedSource{storage, scale, offset}, forms);
}

void ColorBySpeedApplyGradientFixed(const ParticleStorage& storage, ColorRGBA32* colors,
                                    const OptimizedGradient forms[2], float scale, float offset)
{
    ApplyFixed(storage, colors, SpeedSource{storage, scale, offset}, forms);
}

template <bool kMinFixed, bool kMaxFixed>
void ColorBySpeedApplyTwoGradients(const ParticleStorage& storage, ColorRGBA32* colors,
                                   const OptimizedGradient forms[2], float scale, float offset)
{
    ApplyTwo<kMinFixed, kMaxFixed>(storage, colors, SpeedSource{storage, scale, offset}, forms);
}

void ColorBySpeedApplyMinMaxGradient(const ParticleStorage& storage, ColorRGBA32* colors,
                                     const MinMaxGradient& gradient, float scale, float offset)
{
    ApplyGeneric(storage, colors, SpeedSource{storage, scale, offset}, gradient);
}

// Covers the four blend and fixed combinations of both two-gradient kernels, whose template bodies
// are likewise defined in this file.
#define INSTANTIATE_TWO_GRADIENT_KERNELS(MIN, MAX)                                                           \
    template void ColorOverLifetimeApplyTwoGradients<MIN, MAX>(const ParticleStorage&, ColorRGBA32*,         \
                                                               const OptimizedGradient*);                    \
    template void ColorBySpeedApplyTwoGradients<MIN, MAX>(const ParticleStorage&, ColorRGBA32*,              \
                                                          const OptimizedGradient*, float, float);
INSTANTIATE_TWO_GRADIENT_KERNELS(false, false)
INSTANTIATE_TWO_GRADIENT_KERNELS(false, true)
INSTANTIATE_TWO_GRADIENT_KERNELS(true, false)
INSTANTIATE_TWO_GRADIENT_KERNELS(true, true)
#undef INSTANTIATE_TWO_GRADIENT_KERNELS

void ColorBySpeedParameters4Reference(const ParticleStorage& storage, size_t i, float scale, float offset,
                                      float t[4])
{
    // Follows SpeedSource operation by operation, including the two Newton steps. Replacing them
    // with a plain square root could give slightly different positions.
    for (int lane = 0; lane < 4; ++lane)
    {
        float s2 = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            const float v = storage.velocity[c][i + lane] + storage.animatedVelocity[c][i + lane];
            s2 = c == 0 ? v * v : s2 + v * v;
        }
        float y = 1.0f / std::sqrt(s2);
        for (int step = 0; step < 2; ++step)
        {
            float a = s2 * y * y;
            a = 3.0f - a;
            y = y * a * 0.5f;
        }
        // The zero test comes after the iteration, as in the vector code, and discards the NaN
        // that a resting particle produces.
        const float speed = s2 == 0.0f ? 0.0f : s2 * y;
        t[lane] = MinLikeVector(MaxLikeVector(speed * scale + offset, 0.0f), 1.0f);
    }
}

// Runs a whole batch in scalar code, with the parameter and strategy chosen at run time. Scale and
// offset matter only for speed; `gradient` is read only by kMinMaxGradient, and `forms` by the
// other strategies.
void ColorKernelApplyReference(const ParticleStorage& storage, ColorRGBA32* colors,
                               const MinMaxGradient& gradient, const OptimizedGradient forms[2],
                               ColorKernelParameter parameter, ColorKernelStrategy strategy, float scale,
                               float offset)
{
    const size_t count = storage.GetParticleCount();
    const uint32_t stream =
        parameter == ColorKernelParameter::kAge ? kColorOverLifetimeRandomStream : kColorBySpeedRandomStream;
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], r[4];
        if (parameter == ColorKernelParameter::kAge)
            for (int lane = 0; lane < 4; ++lane)
                t[lane] = storage.agePercent[i + lane] * 0.01f;
        else
            ColorBySpeedParameters4Reference(storage, i, scale, offset, t);
        // Random numbers are computed for every strategy, though the single-gradient ones ignore
        // them.
        for (int lane = 0; lane < 4; ++lane)
            r[lane] = ParticleRandom01(storage.randomSeed[i + lane], stream);
        ColorRGBA32 g[4];
        switch (strategy)
        {
            case ColorKernelStrategy::kGradientBlend:
                OptimizedGradientEvaluateBlend4Reference(forms[0], t, g);
                break;
            case ColorKernelStrategy::kGradientFixed:
                OptimizedGradientEvaluateFixed4Reference(forms[0], t, g);
                break;
            case ColorKernelStrategy::kTwoGradientsBlendBlend:
                OptimizedGradientPairEvaluate4Reference<false, false>(g, forms, t, r);
                break;
            // The first word after kTwoGradients names the minimum gradient's mode and the second
            // the maximum's, in the order of the template arguments.
            case ColorKernelStrategy::kTwoGradientsBlendFixed:
                OptimizedGradientPairEvaluate4Reference<false, true>(g, forms, t, r);
                break;
            case ColorKernelStrategy::kTwoGradientsFixedBlend:
                OptimizedGradientPairEvaluate4Reference<true, false>(g, forms, t, r);
                break;
            case ColorKernelStrategy::kTwoGradientsFixedFixed:
                OptimizedGradientPairEvaluate4Reference<true, true>(g, forms, t, r);
                break;
            case ColorKernelStrategy::kMinMaxGradient:
                MinMaxGradientEvaluateColor32x4Reference<false, false>(g, gradient, t, r);
                break;
        }
        // Modulates all four lanes, so the last group touches the padding colours here as well.
        for (int lane = 0; lane < 4; ++lane)
            colors[i + lane] = Color32Modulate(colors[i + lane], g[lane]);
    }
}
