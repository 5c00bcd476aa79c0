/*
 * Fills the storage's custom data arrays from curves or a colour at each particle's age, and
 * exposes the module's settings as a flat list of animatable floats. CustomDataModuleUpdate picks
 * a writer per stream: WriteVectorStream goes particle by particle over the given range,
 * WriteColorStream goes in groups of four over the whole storage. Random factors depend on the
 * particle's seed and a stream number, so repeated updates need no stored state. The property
 * functions share one index layout, which the name table, PropertyCurve and ColorChannel must
 * agree on.
 */
#include "Runtime/ParticleSystem/modules/CustomDataModule.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
// "CustomDataModule.enabled", the curves' "vector%d_%d.scalar" / ".minScalar", then the colours'
// "color%d.minColor.r" … "color%d.maxColor.a".
struct PropertyNameTable
{
    // The longest name, CustomDataModule.vector1_3.minScalar, takes 36 characters and a
    // terminator; snprintf would cut one that did not fit.
    char names[kCustomDataModulePropertyCount][48];
    PropertyNameTable()
    {
        std::snprintf(names[0], sizeof names[0], "CustomDataModule.enabled");
        // The order of the writes below is the layout that the lookups decode: 0 is the flag, 1 to
        // 16 the curves, 17 to 32 the colours.
        int index = 1;
        for (int i = 0; i < kCustomDataStreamCount; ++i)
            for (int c = 0; c < 4; ++c)
            {
                std::snprintf(names[index++], sizeof names[0], "CustomDataModule.vector%d_%d.scalar", i, c);
                std::snprintf(names[index++], sizeof names[0], "CustomDataModule.vector%d_%d.minScalar", i,
                              c);
            }
        const char* const sides[2] = {"minColor", "maxColor"};
        const char channels[4] = {'r', 'g', 'b', 'a'};
        for (int i = 0; i < kCustomDataStreamCount; ++i)
            for (const char* side : sides)
                for (char channel : channels)
                    std::snprintf(names[index++], sizeof names[0], "CustomDataModule.color%d.%s.%c", i, side,
                                  channel);
    }
};

const PropertyNameTable& Names()
{
    static const PropertyNameTable table;
    return table;
}

float* ColorChannel(CustomDataModule& m, int index)
{
    if (index < 17 || index > 32)
        return nullptr;
    // Eight channels per stream, minColor's four first: index 30 gives k = 13, so color[1],
    // maxColor (13 % 8 = 5) and g (13 % 4 = 1).
    const int k = index - 17;
    MinMaxGradient& g = m.color[k / 8];
    ColorRGBAf& color =
        (k % 8) < 4 ? static_cast<ColorRGBAf&>(g.minColor) : static_cast<ColorRGBAf&>(g.maxColor);
    float* channels[4] = {&color.r, &color.g, &color.b, &color.a};
    return channels[k % 4];
}

MinMaxCurve* PropertyCurve(CustomDataModule& m, int index, bool& minSide)
{
    if (index < 1 || index > 16)
        return nullptr;
    // Two indices per curve, scalar first: index 12 gives k = 5, so vectors[1][1], and 11 % 2 = 1
    // selects minScalar.
    const int k = (index - 1) / 2;
    minSide = ((index - 1) % 2) == 1;
    return &m.vectors[k / 4][k % 4];
}

void WriteVectorStream(const CustomDataModule& module, ParticleStorage& storage, int i, size_t from,
                       size_t to)
{
    // Components at or past the count are not written and keep what their arrays held.
    const int count = ClampParticleInt(module.vectorComponentCount[i], 1, 4);
    for (int c = 0; c < count; ++c)
    {
        const MinMaxCurve& curve = module.vectors[i][c];
        // Each component adds its own offset, so the components of one particle draw different
        // factors: stream 1, component 2 uses the base + 6. Colour streams count down from a lower
        // base, so the two ranges do not meet.
        const uint32_t stream = kCustomDataVectorStream + uint32_t(4 * i + c);
        const bool random =
            curve.minMaxState == kCurveModeRandomConstants || curve.minMaxState == kCurveModeRandomCurves;
        float* out = storage.customData[i][c].data();
        for (size_t p = from; p < to; ++p)
        {
            const float r = random ? ParticleRandom01(storage.randomSeed[p], stream) : 0.0f;
            out[p] = MinMaxCurveEvaluate(curve, storage.agePercent[p] * 0.01f, r);
        }
    }
}

void WriteColorStream(const CustomDataModule& module, ParticleStorage& storage, int i)
{
    const MinMaxGradient& g = module.color[i];
    const size_t count = storage.GetParticleCount();
    const uint32_t stream = kCustomDataColorStream - uint32_t(i);
    const uint16_t mode = g.minMaxState;
    // A mode the stored form cannot give still finds its gradients: a missing one reads as white.
    const Gradient fallback;
    const Gradient& high = g.maxGradient != nullptr ? *g.maxGradient : fallback;
    const Gradient& low = g.minGradient != nullptr ? *g.minGradient : fallback;
    float* out[4] = {storage.customData[i][0].data(), storage.customData[i][1].data(),
                     storage.customData[i][2].data(), storage.customData[i][3].data()};
    for (size_t group = 0; group < count; group += 4)
    {
        // The last group may be short: six particles give 4 lanes, then 2. Unused lanes are
        // evaluated at 0 and not copied out.
        const size_t lanes = std::min<size_t>(4, count - group);
        float t[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < lanes; ++k)
        {
            t[k] = storage.agePercent[group + k] * 0.01f;
            // One factor serves the four channels, so a random colour lies on the straight blend
            // between its two ends.
            r[k] = ParticleRandom01(storage.randomSeed[group + k], stream);
        }
        float value[16];
        if (mode == kGradientModeColor)
        {
            const float c[4] = {g.maxColor.r, g.maxColor.g, g.maxColor.b, g.maxColor.a};
            for (int ch = 0; ch < 4; ++ch)
                for (int k = 0; k < 4; ++k)
                    value[ch * 4 + k] = c[ch];
        }
        else if (mode == kGradientModeRandomColors)
        {
            const float lo[4] = {g.minColor.r, g.minColor.g, g.minColor.b, g.minColor.a};
            const float hi[4] = {g.maxColor.r, g.maxColor.g, g.maxColor.b, g.maxColor.a};
            for (int ch = 0; ch < 4; ++ch)
                for (int k = 0; k < 4; ++k)
                    value[ch * 4 + k] = lo[ch] + (hi[ch] - lo[ch]) * r[k];
        }
        else if (mode == kGradientModeGradient)
        {
            GradientEvaluateFloat4(value, high, t);
        }
        else if (mode == kGradientModeRandomGradients)
        {
            float lo[16];
            GradientEvaluateFloat4(lo, low, t);
            GradientEvaluateFloat4(value, high, t);
            // Blends the two gradients in place: low 0.2, high 0.6 and r 0.25 give 0.3.
            for (int ch = 0; ch < 4; ++ch)
                for (int k = 0; k < 4; ++k)
                    value[ch * 4 + k] = lo[ch * 4 + k] + (value[ch * 4 + k] - lo[ch * 4 + k]) * r[k];
        }
        else
        {
            // The remaining modes sample the gradient at the random factor instead of the age, so
            // the colour does not change as the particle gets older.
            GradientEvaluateFloat4(value, high, r);
        }
        for (size_t k = 0; k < lanes; ++k)
            for (int ch = 0; ch < 4; ++ch)
                out[ch][group + k] = value[ch * 4 + int(k)];
    }
}
} // namespace

void GradientEvaluateFloat4(float out[16], const Gradient& gradient, const float times[4])
{
    if (gradient.m_Mode != 0)
        GradientEvaluateFixed4(out, gradient, times);
    else
        GradientEvaluateBlend4(out, gradient, times);
}

void CustomDataModule::Reset()
{
    CustomDataModuleReset(*this);
}

void CustomDataModuleReset(CustomDataModule& module)
{
    module.enabled = false;
    for (int i = 0; i < kCustomDataStreamCount; ++i)
    {
        module.mode[i] = kCustomDataModeDisabled;
        module.vectorComponentCount[i] = 4;
        MinMaxGradientInit(module.color[i], kGradientModeColor);
        for (MinMaxCurve& curve : module.vectors[i])
            MinMaxCurveInit(curve, kCurveModeConstant, 0.0f);
    }
}

void CustomDataModuleUpdate(const CustomDataModule& module, ParticleStorage& storage, size_t from, size_t to)
{
    to = std::min(to, storage.GetParticleCount());
    for (int i = 0; i < kCustomDataStreamCount; ++i)
    {
        // The bound is tested first, so usesCustomData is not indexed past its own stream count.
        if (i >= kParticleCustomDataStreams || !storage.usesCustomData[i])
            continue;
        // Only the vector writer needs a non-empty range; a colour stream is rewritten even when
        // from and to enclose nothing.
        if (module.mode[i] == kCustomDataModeVector && from < to)
            WriteVectorStream(module, storage, i, from, to);
        else if (module.mode[i] == kCustomDataModeColor)
            WriteColorStream(module, storage, i);
    }
}

const char* CustomDataModulePropertyName(int index)
{
    return index >= 0 && index < kCustomDataModulePropertyCount ? Names().names[index] : nullptr;
}

float CustomDataModulePropertyGet(const CustomDataModule& module, int index)
{
    // The cast lets this function share the mutable lookups; nothing is written through it.
    CustomDataModule& m = const_cast<CustomDataModule&>(module);
    if (index == 0)
        return module.enabled ? 1.0f : 0.0f;
    bool minSide = false;
    if (const MinMaxCurve* curve = PropertyCurve(m, index, minSide))
        return minSide ? curve->minScalar : curve->scalar;
    // An index outside the layout gets null from both lookups and reads as 0.
    const float* channel = ColorChannel(m, index);
    return channel != nullptr ? *channel : 0.0f;
}

void CustomDataModulePropertySet(CustomDataModule& module, int index, float value)
{
    if (index == 0)
    {
        // A float counts as on once it is more than 0.001 away from 0: 0.0005 is off, -1 is on,
        // and NaN is off.
        module.enabled = value > 0.001f || value < -0.001f;
        return;
    }
    bool minSide = false;
    if (MinMaxCurve* curve = PropertyCurve(module, index, minSide))
    {
        (minSide ? curve->minScalar : curve->scalar) = value;
        // The curve's optimized flag is derived from its values, so it would be stale without this
        // call.
        MinMaxCurveUpdateOptimized(*curve);
        return;
    }
    if (float* channel = ColorChannel(module, index))
        *channel = value;
}
