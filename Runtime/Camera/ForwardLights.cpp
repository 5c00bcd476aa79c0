/*
 * Sorts the lights affecting one object into main, pixel, vertex and spherical-harmonic roles,
 * then turns the result into built-in shader values, keywords and a light texture.
 * BuildForwardLightsBlock runs first and appends a block to a byte array. SetupForwardBaseLights
 * or SetupVertexLights later reads that block through ForwardLightsBlockAt. The base set-up passes
 * its main light through SetupForwardAddLight, which also serves single additional lights. Blocks
 * hold pointers to the culled records instead of copies, so the records must stay in place until
 * the set-ups have run. The scissor functions at the end stand apart and work from a light's
 * screen rectangles.
 */
#include "Runtime/Camera/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// Score gaps of this size or more between a light's neighbours switch the fade off in
// ForwardLightFade.
constexpr float kFadeRangeLimit = 1000.0f;
// Below this squared distance a light counts as sitting on the bounds' centre, where no direction
// can be normalised.
constexpr float kMinSquaredDistance = 1e-30f;

// The static local is initialised on the first call under the language's own guard, so jobs or
// threads that arrive together still run the lookup once.
int32_t LightTexturePropertyID()
{
    // Resolved once: the name never changes its ID.
    static const int32_t id = []
    {
        FastPropertyName name;
        FastPropertyNameInit(&name, "_LightTexture0");
        return name.index;
    }();
    return id;
}

// Keywords are packed 32 to a word: index 21 is bit 21 of word 0, and index 35 would be bit 3 of
// word 1. The other bits of the word keep their state.
void SetKeyword(ShaderKeywordSet& set, int index, bool on)
{
    uint32_t& word = set.words[index / 32];
    const uint32_t bit = 1u << (index % 32);
    word = on ? (word | bit) : (word & ~bit);
}

bool IsDirectional(const CulledLight& light)
{
    return light.type == static_cast<int32_t>(LightType::kDirectional);
}

// The range a light reaches: the area range for area lights.
float LightReach(const SharedLightData& light)
{
    return light.m_Type == static_cast<int32_t>(LightType::kArea) ? light.m_AreaRange : light.m_Range;
}

// Column 2 of the local-to-world matrix is the light's local z axis in world space. It is not
// normalised here, so any scale in the matrix carries through to the callers.
Vector3f ForwardAxis(const SharedLightData& light)
{
    const Vector4f axis = light.m_LocalToWorld.GetColumn(2);
    return Vector3f(axis.x, axis.y, axis.z);
}

Vector3f LightPosition(const SharedLightData& light)
{
    const Vector4f p = light.m_LocalToWorld.GetColumn(3);
    return Vector3f(p.x, p.y, p.z);
}

ColorRGBAf Scaled(const ColorRGBAf& c, float f)
{
    return ColorRGBAf(c.r * f, c.g * f, c.b * f, c.a * f);
}

Vector4f AsVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

// The distance factor for a falloff of the form 1 / (1 + d² · k), the curve AddLightToSH evaluates
// itself. A reach of 10 gives k = 0.25, so at d = 10 the falloff is 1/26. A reach of zero gives 0
// instead of a division by zero.
float InverseSquaredReach25(float reach)
{
    return reach != 0.0f ? 25.0f / (reach * reach) : 0.0f;
}

// A list of at most `capacity` entries, on the stack for the usual few lights an object has.
template <class T, size_t N>
class ScratchList
{
public:
    // The capacity is fixed here: pushing neither checks nor grows, so the caller must pass the
    // most entries it can ever add. Up to N entries stay in the local bytes, and a larger capacity
    // moves the whole list to temporary memory.
    explicit ScratchList(size_t capacity) : m_Heap(kMemTempAlloc)
    {
        if (capacity > N)
        {
            m_Heap.resize_uninitialized(capacity);
            m_Data = m_Heap.data();
        }
    }
    // m_Data may point into the object's own m_Local, so a member-wise copy would refer to the
    // source's storage.
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    void push_back(const T& value) { m_Data[m_Size++] = value; }
    void push_front(const T& value)
    {
        std::copy_backward(m_Data, m_Data + m_Size, m_Data + m_Size + 1);
        m_Data[0] = value;
        ++m_Size;
    }
    void pop_back() { --m_Size; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T* data() { return m_Data; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }

private:
    static_assert(std::is_trivially_copyable_v<T>, "entries are copied as bytes");
    // Left unconstructed: entries are written before they are read.
    alignas(T) unsigned char m_Local[N * sizeof(T)];
    dynamic_array<T> m_Heap;
    T* m_Data = reinterpret_cast<T*>(m_Local);
    size_t m_Size = 0;
};

// The pass set-ups call this after their last write to the values.
void MarkDirty(BuiltinShaderParamValues& builtins)
{
    builtins.dirty = 1;
}

// The occlusion factor of one light (step 8): the custom vector's channel in probe mode 5, the
// renderer's probe occlusion in modes 2 and above when enabled, else 1 without the bias.
struct OcclusionSource
{
    int32_t probeMode = 0;
    bool hasCustom = false;
    Vector4f custom;
    const ForwardLightProbes* probes = nullptr;
    bool probeOcclusion = false;
    float bias = 0.0f;

    // The custom vector is tried first. Mode 5 without one falls through to the probe hook, since
    // 5 also satisfies the "2 and above" test. The caller's `occluded` test repeats these
    // conditions and must change with them.
    float Factor(const CulledLight* light) const
    {
        float factor;
        if (probeMode == 5 && hasCustom)
        {
            const int32_t channel = light != nullptr ? light->bakingOutput.occlusionMaskChannel : -1;
            // A light without a valid channel counts as unoccluded, yet still takes the bias
            // below: channel -1 with a bias of -0.2 gives 0.8.
            factor = channel >= 0 && channel < 4 ? custom[channel] : 1.0f;
        }
        else if (probeMode >= 2 && probeOcclusion && probes != nullptr && probes->probeOcclusion != nullptr)
        {
            const int32_t index = light != nullptr ? light->bakingOutput.probeOcclusionLightIndex : -1;
            factor = probes->probeOcclusion(probes->userData, index);
        }
        else
            return 1.0f;
        return std::clamp(factor + bias, 0.0f, 1.0f);
    }
};
} // namespace

// Measures where the light's score lies between its neighbours' scores. With scores 10, 6 and 2
// the middle light gets 4 / 8.001, about 0.5. As its score sinks towards the next one the result
// nears 0, so the light is already dim when the two swap places.
float ForwardLightFade(const ForwardLightPair* pairs, size_t count, size_t m)
{
    // The first and last pairs lack a neighbour on one side. Writing m + 1 >= count also covers an
    // empty list without the wrap-around that count - 1 would cause.
    if (pairs == nullptr || m == 0 || m + 1 >= count)
        return 1.0f;
    const float range = pairs[m - 1].score - pairs[m + 1].score;
    // Written as a negated comparison so that a NaN range, such as infinity minus infinity, also
    // ends up here and gives full strength.
    if (!(range < kFadeRangeLimit))
        return 1.0f;
    // The small addend keeps the divisor above zero when both neighbours have equal scores.
    return std::clamp((pairs[m].score - pairs[m + 1].score) / (range + 0.001f), 0.0f, 1.0f);
}

void AddLightToSH(const Vector3f& boundsCenter, const Vector3f& boundsExtents, const SharedLightData& light,
                  float weight, SphericalHarmonicsL2& sh)
{
    if (light.m_Type == static_cast<int32_t>(LightType::kDirectional))
    {
        // The axis is negated because the SH call takes the direction towards the light, matching
        // toLight in the local case below.
        SphericalHarmonicsL2AddDirectionalLight(sh, -ForwardAxis(light), Scaled(light.m_FinalColor, weight));
        return;
    }
    const Vector3f toLight = LightPosition(light) - boundsCenter;
    const float d2 = SqrMagnitude(toLight);
    // A light at the centre passes a zero vector instead of dividing by a vanishing length.
    const Vector3f direction = d2 > kMinSquaredDistance ? toLight / std::sqrt(d2) : Vector3f(0.0f, 0.0f, 0.0f);
    const float e2 = SqrMagnitude(boundsExtents);
    const float reach = LightReach(light);
    const float r2 = reach * reach;
    // The distance is not allowed to count as less than the extents' length, so a light inside a
    // large object does not reach full strength. With reach 10, d2 = 25 and e2 = 1 this is 1 / (1
    // + 6.25), about 0.14. With e2 = 400 it is 1/101, and the step below multiplies that by
    // 100/400.
    float attenuation = r2 > 0.0f ? 1.0f / (1.0f + 25.0f * std::max(d2, e2) / r2) : 0.0f;
    // Bounds larger than the light's reach take less of it.
    if (e2 > r2 && e2 > 0.0f)
        attenuation *= r2 / e2;
    SphericalHarmonicsL2AddDirectionalLight(sh, direction, Scaled(light.m_FinalColor, attenuation * weight));
}

// Works in one walk over the pairs, which must arrive sorted by decreasing score because both the
// role choice and the fades rely on that order. Pixel lights are written straight into the block,
// while vertex lights wait in local arrays until the pixel count is known. The result is an offset
// and not a pointer, since a later append may move the array's storage.
size_t BuildForwardLightsBlock(const CulledLights& lights, const ObjectLightingSetup& object,
                               ForwardLightBlockArray& out)
{
    const uint32_t flags = object.flags;
    // Bits 2 to 4 hold the mode: flags of 0x14 give (0x14 & 0x1C) >> 2 = 5.
    const int32_t probeMode = int32_t((flags & kForwardLightsProbeModeMask) >> kForwardLightsProbeModeShift);
    const size_t recordCount = lights.lights.size();
    const bool vertexLit = (flags & kForwardLightsVertexLit) != 0;
    const bool noVertexOrSH = (flags & kForwardLightsNoVertexLightsOrSH) != 0;

    // The pairs the walk considers: records that exist and hold a light, off-screen ones dropped on
    // request. Usually every pair qualifies and the caller's list is walked as it is.
    const size_t givenCount = object.pairs != nullptr ? object.pairCount : 0;
    // The vertex-lit path keeps off-screen lights even when the object asks for the filter.
    const bool dropOffScreen = !vertexLit && object.filterOffScreen;
    // The walks below index the records and follow lightData without further tests, so a pair must
    // pass here first. The sign is checked before the cast, because a negative record would turn
    // into a huge unsigned index.
    auto usable = [&](const ForwardLightPair& pair)
    {
        if (pair.record < 0 || size_t(pair.record) >= recordCount)
            return false;
        const CulledLight& light = lights.lights[size_t(pair.record)];
        return light.lightData != nullptr && !(dropOffScreen && light.offScreen);
    };
    bool allUsable = true;
    for (size_t i = 0; i < givenCount && allUsable; ++i)
        allUsable = usable(object.pairs[i]);
    ScratchList<ForwardLightPair, 32> filtered(allUsable ? 0 : givenCount);
    const ForwardLightPair* pairs = object.pairs;
    size_t pairCount = givenCount;
    if (!allUsable)
    {
        for (size_t i = 0; i < givenCount; ++i)
            if (usable(object.pairs[i]))
                filtered.push_back(object.pairs[i]);
        pairs = filtered.data();
        pairCount = filtered.size();
    }

    // Room for the largest block: every pair listed, and the faded pixel light listed twice.
    const size_t offset = (out.size() + 15) & ~size_t(15);
    // One pointer and one float per listed light. The pointers come first in the block, so the
    // floats after them are aligned as well.
    const size_t entrySize = sizeof(const CulledLight*) + sizeof(float);
    const size_t maxEntries = pairCount + 1;
    out.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + maxEntries * entrySize);
    // Default-initialised only: every field is written below (value-initialising it zeroes the
    // whole header first, a measurable part of the block's cost).
    ForwardLightsBlock& header = *new (out.data() + offset) ForwardLightsBlock;
    // The header reference, this pointer and the factors pointer all refer to the array's storage,
    // so nothing may grow the array until the block is complete.
    const CulledLight** pixel = reinterpret_cast<const CulledLight**>(out.data() + offset + sizeof(ForwardLightsBlock));
    size_t pixelCount = 0;
    // The spare slot lets the faded pixel light be shifted in at the front before the count is cut
    // back.
    const CulledLight* vertex[kMaxVertexLitLights + 1];
    // Each vertex light's position among the pairs (for its fade).
    size_t vertexPosition[kMaxVertexLitLights + 1];
    size_t vertexCount = 0;

    const CulledLight* mainLight = nullptr;
    float pixelFade = 1.0f;
    float vertexFade = 1.0f;

    if (vertexLit)
    {
        // The vertex-lit path takes no SH: the constants of an empty probe.
        std::memcpy(header.sh, SphericalHarmonicsDefaultPackedConstants(), sizeof(header.sh));
        // Takes the first eight pairs in score order. Both fades stay 1 on this path and no main
        // light is chosen.
        for (size_t i = 0; i < pairCount && vertexCount < size_t(kMaxVertexLitLights); ++i)
            vertex[vertexCount++] = &lights.lights[size_t(pairs[i].record)];
    }
    else
    {
        // Bits 3 and 4 are both clear just for probe modes 0 and 1, so modes 2 and above do not
        // start from the ambient SH.
        const bool fromAmbient = (flags & (3u << 3)) == 0 && object.ambientSH != nullptr;
        SphericalHarmonicsL2 sh = fromAmbient ? *object.ambientSH : SphericalHarmonicsL2();
        bool skipFirstRecord = false;
        // When the culling result names a main light, it is record 0. It is used even if the
        // object's pairs do not list it, provided its mask accepts the object's layer and it has
        // no cookie.
        if (lights.hasMainLight && recordCount != 0)
        {
            const CulledLight& first = lights.lights[0];
            // A layer outside 0 to 31 yields an empty bit and fails the mask test. It also avoids
            // a shift by an invalid amount.
            const uint32_t layerBit = object.layer >= 0 && object.layer < 32 ? 1u << object.layer : 0u;
            if ((first.cullingMask & layerBit) != 0 && !first.hasCookie && first.lightData != nullptr)
            {
                mainLight = &first;
                skipFirstRecord = true;
            }
        }
        // Pair position of the automatic light that filled the last pixel slot, or -1 when there
        // is none to fade.
        ptrdiff_t lastAutoPixel = -1;
        if ((flags & kForwardLightsNone) == 0)
        {
            // A negative limit is raised to zero before the cast, which would otherwise make it
            // enormous.
            const size_t limit = size_t(std::max(object.pixelLightLimit, 0));
            const bool pixelAllowed = (flags & kForwardLightsNoPixelLights) == 0;
            for (size_t i = 0; i < pairCount; ++i)
            {
                // Record 0 already is the main light; listing it again would light the object
                // twice. When it was not adopted above, it is sorted like the others.
                if (skipFirstRecord && pairs[i].record == 0)
                    continue;
                const CulledLight& light = lights.lights[size_t(pairs[i].record)];
                const bool directional = IsDirectional(light);
                // The first match in score order wins. This comes before the pixel test, so the
                // main light uses up none of the pixel limit, and a directional light marked
                // important can take the role too.
                if (mainLight == nullptr && directional && light.renderMode != kLightRenderModeNotImportant &&
                    !light.hasCookie)
                {
                    mainLight = &light;
                    continue;
                }
                // Important lights ignore the limit but still count towards it. With a limit of 2
                // and the order important, automatic, automatic, the third light is no longer
                // drawn per pixel.
                const bool perPixel = pixelAllowed && (light.renderMode == kLightRenderModeImportant ||
                                                       (light.renderMode != kLightRenderModeNotImportant &&
                                                        pixelCount < limit));
                if (perPixel)
                {
                    pixel[pixelCount++] = &light;
                    // Holds just when an automatic light itself brings the count to the limit. If
                    // an important light fills that slot, no pixel light fades.
                    if (light.renderMode == kLightRenderModeAuto && pixelCount == limit)
                        lastAutoPixel = ptrdiff_t(i);
                    continue;
                }
                if (noVertexOrSH)
                    continue;
                // The four vertex slots carry positions, which a directional light does not use,
                // so it goes to the SH. Local lights join it there once the slots are full.
                if (directional || vertexCount == size_t(kMaxForwardVertexLights))
                    AddLightToSH(object.boundsCenter, object.boundsExtents, *light.lightData, 1.0f, sh);
                else
                {
                    vertexPosition[vertexCount] = i;
                    vertex[vertexCount++] = &light;
                }
            }
        }

        // The last automatic pixel light fades out; what it loses is kept per vertex or in the SH.
        const size_t vertexBefore = vertexCount;
        bool fadedIntoVertex = false;
        // Position 0 is left out along with -1, as the first pair has no neighbour before it and
        // its fade would be 1.
        if (lastAutoPixel > 0)
        {
            pixelFade = ForwardLightFade(pairs, pairCount, size_t(lastAutoPixel));
            const CulledLight& faded = lights.lights[size_t(pairs[size_t(lastAutoPixel)].record)];
            if (!noVertexOrSH && pixelFade < 1.0f)
            {
                if (IsDirectional(faded))
                    AddLightToSH(object.boundsCenter, object.boundsExtents, *faded.lightData, 1.0f - pixelFade, sh);
                else
                {
                    // Both arrays shift together so that each light keeps its pair position. With
                    // vertex lights A, B, C, D and faded light P, the result is P, A, B, C, and
                    // the vertex fade is then taken at C's position.
                    std::copy_backward(vertex, vertex + vertexCount, vertex + vertexCount + 1);
                    std::copy_backward(vertexPosition, vertexPosition + vertexCount, vertexPosition + vertexCount + 1);
                    vertex[0] = &faded;
                    vertexPosition[0] = size_t(lastAutoPixel);
                    fadedIntoVertex = true;
                    if (++vertexCount > size_t(kMaxForwardVertexLights))
                        --vertexCount; // the fifth is dropped
                }
            }
        }
        // The last vertex light fades against its own neighbours among the pairs (the one before
        // the dropped fifth when the faded pixel light pushed it out).
        if (vertexBefore != 0)
            vertexFade = ForwardLightFade(pairs, pairCount, vertexPosition[vertexCount - 1]);
        // Tells SetupForwardBaseLights whether slot 0 should take 1 - pixelFade. The fade value
        // alone cannot, because a faded directional light leaves its remainder in the SH.
        header.firstVertexIsFadedPixel = fadedIntoVertex ? 1 : 0;

        // The renderer's probes.
        const ForwardLightProbes* probes = object.probes;
        if (probeMode >= 2 && probeMode <= 4 && probes != nullptr && probes->probeSH != nullptr)
        {
            // Added on top of the lights already folded in, so it must happen before the SH is
            // packed.
            SphericalHarmonicsL2 probeSH;
            if (probes->probeSH(probes->userData, probeMode, probeSH))
                SphericalHarmonicsL2Add(sh, probeSH);
        }
        // Probe mode 5 takes the property block's constants when it has them.
        const bool custom = probeMode == 5 && probes != nullptr && probes->customSH != nullptr &&
                            probes->customSH(probes->userData, header.sh);
        // Custom constants replace the whole accumulated SH, including the folded lights. If the
        // hook answers false, packing fills header.sh instead.
        if (!custom)
            SphericalHarmonicsL2PackForShaders(sh, header.sh);
    }

    OcclusionSource occlusion;
    occlusion.probeMode = probeMode;
    occlusion.probes = object.probes;
    occlusion.probeOcclusion = object.probeOcclusion;
    occlusion.bias = object.occlusionBias;
    if (probeMode == 5 && object.probes != nullptr && object.probes->customOcclusion != nullptr)
        occlusion.hasCustom = object.probes->customOcclusion(object.probes->userData, occlusion.custom);

    header.probeMode = probeMode;
    // The main light is kept apart from the light list, so it is in neither count and has its own
    // occlusion factor.
    header.mainLight = mainLight;
    header.mainLightFactor = mainLight != nullptr ? occlusion.Factor(mainLight) : 1.0f;
    header.pixelLightCount = int32_t(pixelCount);
    header.vertexLightCount = int32_t(vertexCount);
    header.pixelFade = pixelFade;
    header.vertexFade = vertexFade;

    const size_t count = pixelCount + vertexCount;
    std::copy(vertex, vertex + vertexCount, pixel + pixelCount);
    // The factors begin right after the entries in use, not after the reserved maximum, because
    // OcclusionFactors() finds them from the two counts. Both counts must therefore be final by
    // now.
    float* factors = reinterpret_cast<float*>(pixel + count);
    // Mirrors the two branches of Factor, so that without a source the per-light calls are
    // skipped.
    const bool occluded = (probeMode == 5 && occlusion.hasCustom) ||
                          (probeMode >= 2 && object.probeOcclusion && object.probes != nullptr &&
                           object.probes->probeOcclusion != nullptr);
    if (occluded)
    {
        for (size_t i = 0; i < count; ++i)
            factors[i] = occlusion.Factor(pixel[i]);
    }
    else
        std::fill(factors, factors + count, 1.0f); // no occlusion source: every light in full
    // Gives back the unused reserve. With 6 pairs, one of them the main light and no remainder
    // listed twice, 5 of the 7 reserved entries remain.
    out.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + count * entrySize);
    return offset;
}

// The reference points into the array and is valid until the array is resized or freed. The offset
// must be one that BuildForwardLightsBlock returned.
const ForwardLightsBlock& ForwardLightsBlockAt(const ForwardLightBlockArray& blocks, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(blocks.data() + offset);
}

// ---- the passes ----

void SetupForwardAddLight(const SharedLightData& light, float colorFactor,
                          const ForwardLightPassTarget& target, const TextureBindingInfo* cookie,
                          const ForwardLightDefaultTextures& defaults)
{
    BuiltinShaderParamValues& builtins = *target.builtins;
    ShaderKeywordSet& keywords = *target.keywords;
    const LightType type = static_cast<LightType>(light.m_Type);
    const Vector3f position = LightPosition(light);
    const Vector3f forward = ForwardAxis(light);
    // w tells the two forms apart: 0 for a direction towards the light, 1 for a position.
    builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] =
        type == LightType::kDirectional ? Vector4f(-forward.x, -forward.y, -forward.z, 0.0f)
                                        : Vector4f(position.x, position.y, position.z, 1.0f);

    const float reach = LightReach(light);
    const float inverseReach = reach != 0.0f ? 1.0f / reach : 0.0f;
    Matrix4x4f& worldToLight = builtins.matrices[kBuiltinMatrixWorldToLight];
    Matrix4x4f scale;
    switch (type)
    {
        case LightType::kSpot:
        {
            Matrix4x4fSetScale(scale, Vector3f(inverseReach, inverseReach, inverseReach));
            Matrix4x4f projection;
            Matrix4x4fSetIdentity(projection);
            // After the projection w is 2z / m_SpotCotangent, so dividing x by w gives x ·
            // m_SpotCotangent / (2z). With a cotangent of 1, a point at x = z lands on 0.5.
            projection.Get(3, 2) = light.m_SpotCotangent != 0.0f ? 2.0f / light.m_SpotCotangent : 0.0f;
            projection.Get(3, 3) = 0.0f;
            Matrix4x4f scaled;
            Matrix4x4fMultiply(scale, light.m_WorldToLocal, scaled);
            Matrix4x4fMultiply(projection, scaled, worldToLight);
            break;
        }
        case LightType::kDirectional:
            if (cookie != nullptr)
            {
                // Dividing by the cookie size and then shifting by half puts the light's axis in
                // the middle of the texture. With size 10, a point 5 units along the light's x
                // axis maps to 0.5 + 0.5 = 1. The z scale of 0 flattens depth.
                const float size = light.m_CookieSize != 0.0f ? 1.0f / light.m_CookieSize : 0.0f;
                Matrix4x4fSetScale(scale, Vector3f(size, size, 0.0f));
                Matrix4x4f translate;
                Matrix4x4SetTranslate(translate, Vector3f(0.5f, 0.5f, 0.0f));
                Matrix4x4f scaled;
                Matrix4x4fMultiply(scale, light.m_WorldToLocal, scaled);
                Matrix4x4fMultiply(translate, scaled, worldToLight);
            }
            break; // without a cookie the matrix stays as it was
        default:
            Matrix4x4fSetScale(scale, Vector3f(inverseReach, inverseReach, inverseReach));
            Matrix4x4fMultiply(scale, light.m_WorldToLocal, worldToLight);
            break;
    }

    // Clears the five type bits first, so exactly one is set afterwards whatever the previous
    // light was. The vertex-light keyword, bit 21, is outside the mask and survives.
    keywords.words[0] &= ~kForwardLightTypeKeywordMask;
    if (type == LightType::kSpot)
        SetKeyword(keywords, kKeywordSpot, true);
    else if (type == LightType::kDirectional)
        SetKeyword(keywords, cookie != nullptr ? kKeywordDirectionalCookie : kKeywordDirectional, true);
    else
        SetKeyword(keywords, cookie != nullptr ? kKeywordPointCookie : kKeywordPoint, true);

    builtins.vectors[kBuiltinVectorLightColor0] = AsVector(Scaled(light.m_GpuLight.color, colorFactor));

    ShaderPropertySheet& textures = target.textures != nullptr ? *target.textures : GetGlobalShaderProperties();
    const TextureBindingInfo* texture = cookie;
    // Spot lights have no separate cookie keyword, so a texture is bound for them in either case.
    // A directional light without a cookie leaves the texture property untouched.
    if (texture == nullptr && type == LightType::kSpot)
        texture = &defaults.spotCookie;
    else if (texture == nullptr && type != LightType::kDirectional)
        texture = &defaults.attenuation;
    if (texture != nullptr)
        textures.SetTextureRaw(LightTexturePropertyID(), texture->textureID, texture->dimension);
    MarkDirty(builtins);
}

void SetupForwardBaseLights(const ForwardLightsBlock& block, const ForwardLightPassTarget& target,
                            const ForwardLightDefaultTextures& defaults)
{
    BuiltinShaderParamValues& builtins = *target.builtins;
    // Clamped because a vertex-lit block can list up to eight lights, while the arrays below hold
    // four.
    const int32_t count = std::min(block.vertexLightCount, kMaxForwardVertexLights);
    const CulledLight* const* lights = block.VertexLights();
    const float* occlusion = block.VertexOcclusionFactors();
    // Positions are stored by component: one vector takes the x of all four lights, the next the
    // y, and so on. Unused slots keep these defaults and get a black colour.
    float x[4] = {}, y[4] = {}, z[4] = {}, atten[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < kMaxForwardVertexLights; ++i)
    {
        Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
        if (i < count)
        {
            const SharedLightData& light = *lights[i]->lightData;
            const Vector3f p = LightPosition(light);
            x[i] = p.x, y[i] = p.y, z[i] = p.z;
            atten[i] = InverseSquaredReach25(LightReach(light));
            float factor = 1.0f;
            // Only the faded pixel light's own remainder takes what its pixel pass lacks: a
            // directional light's went to the SH, and the first vertex light is another light.
            if (i == 0 && block.pixelFade != 1.0f && block.firstVertexIsFadedPixel != 0)
                factor = 1.0f - block.pixelFade;
            else if (i == count - 1)
                factor = block.vertexFade;
            // With a pixelFade of 0.3, the remainder in slot 0 is weighted 0.7 before occlusion.
            // If it is also the last light, the earlier branch wins and vertexFade is not applied
            // to it.
            color = AsVector(Scaled(light.m_GpuLight.color, factor * occlusion[i]));
        }
        builtins.vectors[kBuiltinVectorLightColor + i] = color;
    }
    builtins.vectors[kBuiltinVector4LightPosX0] = Vector4f(x[0], x[1], x[2], x[3]);
    builtins.vectors[kBuiltinVector4LightPosY0] = Vector4f(y[0], y[1], y[2], y[3]);
    builtins.vectors[kBuiltinVector4LightPosZ0] = Vector4f(z[0], z[1], z[2], z[3]);
    builtins.vectors[kBuiltinVector4LightAtten0] = Vector4f(atten[0], atten[1], atten[2], atten[3]);
    SetKeyword(*target.keywords, kKeywordVertexLightOn, count > 0);

    if (block.mainLight != nullptr && block.mainLight->lightData != nullptr)
    {
        const CulledLight& main = *block.mainLight;
        // This call also writes the light position vector, so the assignment of the direction
        // below has to come after it. The main light thus ends up in direction form whatever its
        // type.
        SetupForwardAddLight(*main.lightData, block.mainLightFactor, target,
                             main.hasCookie ? &main.cookieTexture : nullptr, defaults);
        const Vector3f forward = ForwardAxis(*main.lightData);
        builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
    }
    else
    {
        // Without a main light, black and a zero vector replace the values an earlier object may
        // have left in these slots.
        builtins.vectors[kBuiltinVectorLightColor0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    MarkDirty(builtins);
}

// Reads the block's complete list, pixel lights included, and not just the vertex part. Positions
// and axes are moved into view space, so the matrix must belong to the camera being drawn.
void SetupVertexLights(const ForwardLightsBlock& block, const Matrix4x4f& worldToView,
                       const ForwardLightPassTarget& target)
{
    BuiltinShaderParamValues& builtins = *target.builtins;
    const int32_t count = std::min(block.LightCount(), kMaxVertexLitLights);
    const CulledLight* const* lights = block.Lights();
    const float* occlusion = block.OcclusionFactors();
    bool anySpot = false, anyLocal = false;
    for (int32_t i = 0; i < kMaxVertexLitLights; ++i)
    {
        if (i >= count || lights[i]->lightData == nullptr)
        {
            // Slots past the count are blacked out so that lights of the previous object do not
            // linger.
            builtins.vectors[kBuiltinVectorLightColor + i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
            builtins.vectors[kBuiltinVectorVertexLightPosition + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
            continue;
        }
        const SharedLightData& light = *lights[i]->lightData;
        float weight = occlusion[i];
        if (i == count - 1)
            weight *= block.vertexFade;
        builtins.vectors[kBuiltinVectorLightColor + i] = AsVector(Scaled(light.m_GpuLight.color, weight));
        const LightType type = static_cast<LightType>(light.m_Type);
        // Transformed as a vector, so the camera's translation does not affect it, unlike the
        // position below.
        const Vector3f forward = worldToView.MultiplyVector3(ForwardAxis(light));
        if (type == LightType::kDirectional)
            builtins.vectors[kBuiltinVectorVertexLightPosition + i] =
                Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
        else
        {
            const Vector3f p = worldToView.MultiplyPoint3(LightPosition(light));
            builtins.vectors[kBuiltinVectorVertexLightPosition + i] = Vector4f(p.x, p.y, p.z, 1.0f);
            anyLocal = true;
        }
        const float reach = LightReach(light);
        const float r2 = reach * reach;
        if (type == LightType::kSpot)
        {
            anySpot = true;
            const float angle = light.m_SpotAngle * 3.14159265358979f / 180.0f;
            const float outer = std::cos(angle * 0.5f);
            // The cone fades between the half angle and the quarter angle, and the vector stores
            // the reciprocal of this gap. For 60 degrees, outer is cos 30° = 0.866 and the gap to
            // cos 15° is about 0.1, giving a factor near 10. A zero angle has no gap and uses 1.
            const float difference = std::cos(angle * 0.25f) - outer;
            builtins.vectors[kBuiltinVectorSpotDirection + i] = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
            builtins.vectors[kBuiltinVectorLightAtten + i] =
                Vector4f(outer, difference != 0.0f ? 1.0f / difference : 1.0f, InverseSquaredReach25(reach), r2);
        }
        else
        {
            builtins.vectors[kBuiltinVectorSpotDirection + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
            // No cosine is below -1, so lights other than spots have no cone edge.
            builtins.vectors[kBuiltinVectorLightAtten + i] = Vector4f(-1.0f, 1.0f, InverseSquaredReach25(reach), r2);
        }
    }
    builtins.vectors[kBuiltinVectorVertexLightParams] = Vector4f(float(count), 0.0f, 1.0f, 0.0f);
    ShaderKeywordSet& keywords = *target.keywords;
    keywords.words[0] &= ~kForwardLightTypeKeywordMask;
    // One spot among the lights selects the spot keyword for the whole set, even beside point
    // lights. With directional lights alone, all type keywords stay off.
    if (anySpot)
        SetKeyword(keywords, kKeywordSpot, true);
    else if (anyLocal)
        SetKeyword(keywords, kKeywordPoint, true);
    MarkDirty(builtins);
}

// ---- the scissor ----

RectInt LightScissorPixelRect(const Rectf& rect, const RectInt& viewport)
{
    const float x0 = float(viewport.x) + rect.x * float(viewport.width);
    const float y0 = float(viewport.y) + rect.y * float(viewport.height);
    const float x1 = float(viewport.x) + (rect.x + rect.width) * float(viewport.width);
    const float y1 = float(viewport.y) + (rect.y + rect.height) * float(viewport.height);
    RectInt pixels;
    // Edges round outwards so that partly covered pixels stay inside. In a viewport at 0 and 100
    // wide, a span from 10.5 to 30.5 becomes x = 10 with a width of 21.
    pixels.x = int32_t(std::floor(x0));
    pixels.y = int32_t(std::floor(y0));
    // An inverted rectangle is reduced to zero width instead of a negative one.
    pixels.width = std::max(int32_t(std::ceil(x1)) - pixels.x, 0);
    pixels.height = std::max(int32_t(std::ceil(y1)) - pixels.y, 0);
    return pixels;
}

void SetLightScissorRect(GfxDevice& device, const CulledLight& light, const RectInt& viewport,
                         const LightScissorStereo& stereo)
{
    if (stereo.bothEyesAtOnce)
    {
        const RectInt left = LightScissorPixelRect(light.screenRects[0], viewport);
        const RectInt right = LightScissorPixelRect(light.screenRects[1], viewport);
        // One draw covers both eyes, so the rectangle has to enclose the light in each. Spans 100
        // to 150 and 80 to 120 combine to x = 80 with a width of 70.
        RectInt both;
        both.x = std::min(left.x, right.x);
        both.y = std::min(left.y, right.y);
        both.width = std::max(left.x + left.width, right.x + right.width) - both.x;
        both.height = std::max(left.y + left.height, right.y + right.height) - both.y;
        RectInt second = both;
        // Side by side, the second eye uses the right half of a shared texture, so its rectangle
        // moves by half the width: x = 80 becomes 1080 for a texture 2000 wide.
        if (stereo.sideBySide)
            second.x += stereo.eyeTextureWidth / 2;
        device.GetStereoSupport().SetScissorRects(both, second);
        return;
    }
    // A light culled for one eye (each eye of a multi-pass render culls on its own) keeps its
    // rectangle in the first slot, whichever eye is drawing.
    const int eye = light.stereo && device.GetStereoActiveEye() == 1 ? 1 : 0;
    device.SetScissorRect(LightScissorPixelRect(light.screenRects[eye], viewport));
}

// The rectangle is in pixels already and is ignored when the scissor is being turned off.
void SetLightScissorEnabled(GfxDevice& device, bool enabled, const RectInt& rect)
{
    if (enabled)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
