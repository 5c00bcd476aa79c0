#pragma once
// Emission on the shapes of the shape module: the driver (ShapeModule::Emit) builds the shape's own
// transform from its position, rotation and scale, picks the emitter of the module's type (for the
// cone, cone volume, circle, donut and edge also the instance of the arc's or radius's spawn mode),
// and every emitter fills groups of four particles at once and finishes each group the same way
// (FinishShapeBatch): direction blends, random position offset, shape transform, emitter matrix,
// storage, rotation alignment and rotation axis; then the optional texture colouring.
//
// All shape arithmetic is four-lane single precision (ShapeLaneMath.h): polynomial sine, cosine, cube
// root and arc tangent, square roots and reciprocals from refined estimates, so results do not depend
// on the host's maths library. The random draws come from the module's four-lane generator, one step
// per draw in the order each emitter names them.
//
// The surface types (mesh, renderers, sprites) sample the surface data that the module's mesh cache
// builds; its samplers are reached through ShapeSurfaceData.
//
// Threads: the emitting system's update thread; touches only that system's module and storage.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/modules/ShapeLaneMath.h"

class ShapeModule;
struct ParticleStorage;

// The time fractions of one emission call: particle k has f = clamp(step × (first + k), 0, 1).
struct EmissionTiming
{
    float step = 0.0f;
    float first = 0.0f;
};

// A 3×3 (the emitter's) or 3×4 (the shape's, with its translation last) column-major transform.
struct ShapeTransform
{
    float column[4][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
};

// The temporaries of one group of four: positions and directions as x, y and z lanes, and the texture
// coordinates for the texture colouring.
struct ShapeBatch
{
    FloatLanes position[3];
    FloatLanes direction[3];
    FloatLanes u;
    FloatLanes v;
};

// What every group of one emission shares.
struct ShapeFinishSettings
{
    ShapeTransform emitter;
    ShapeTransform shape;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    float randomPositionAmount = 0.0f;
    bool alignToDirection = false;
    int rotationAxisFlag = 0;
    // Set (by EmitShape) only when the 3×3 part of the transform is the identity: its products are
    // skipped.
    bool shapeLinearIsIdentity = false;
    bool emitterIsIdentity = false;
};

// The texture colour source of one emission: the module's texels (null: none) and its texture settings.
struct ShapeTextureSampler
{
    const ColorRGBA32* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    // 0 red, 1 green, 2 blue, 3 alpha.
    int32_t clipChannel = 3;
    // The clip threshold × 256, truncated.
    int32_t clipThreshold = 0;
    bool colorAffects = true;
    bool alphaAffects = true;
    bool bilinear = false;
};

// Four surface points of one group as a surface sampler gives them.
struct ShapeSurfaceSample
{
    FloatLanes position[3];
    FloatLanes normal[3];
    ColorRGBA32 color[4];
};

// The white that stands in for a surface without colours (or with "m_UseMeshColors" off), in the
// surface's own colour format.
struct ShapeSurfaceWhite
{
    bool colors32 = false;
    uint32_t white32 = 0xffffffffu;
    float whiteFloat[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct ShapeSurfaceData;
// Places four points on the surface and draws from random as it needs.
using ShapeSurfaceSampler = void (*)(const ShapeModule& module, const ShapeSurfaceData& surface,
                                     const ShapeSurfaceWhite& white, const ShapeTextureSampler* texture,
                                     XorshiftRandomX4& random, ShapeSurfaceSample& out);

// The sampling data of a mesh or sprite surface, built by the module's mesh cache: whether its colours
// are 32-bit, and its samplers by "placementMode" (0 vertices, 1 edges, 2 triangles).
struct ShapeSurfaceData
{
    bool colors32 = false;
    ShapeSurfaceSampler samplers[3] = {nullptr, nullptr, nullptr};
    const void* owner = nullptr;
};

// One step of the four lanes, as RandomX4Step, and its outputs as uniform values in [0, 1].
LANE_INLINE __m128i ShapeRandomStep(XorshiftRandomX4& random)
{
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(random.x));
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(random.w));
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    _mm_store_si128(reinterpret_cast<__m128i*>(random.x),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(random.y)));
    _mm_store_si128(reinterpret_cast<__m128i*>(random.y),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(random.z)));
    _mm_store_si128(reinterpret_cast<__m128i*>(random.z), w);
    const __m128i next =
        _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    _mm_store_si128(reinterpret_cast<__m128i*>(random.w), next);
    return next;
}
inline constexpr uint32_t kShapeRandomUnitBits = 0x34000001u; // nearest float to 1/8388607
LANE_INLINE FloatLanes ShapeRandomUnit(__m128i word)
{
    const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(word, _mm_set1_epi32(0x7fffff)));
    return _mm_mul_ps(low, _mm_castsi128_ps(_mm_set1_epi32(int32_t(kShapeRandomUnitBits))));
}
LANE_INLINE FloatLanes ShapeRandomDraw(XorshiftRandomX4& random)
{
    return ShapeRandomUnit(ShapeRandomStep(random));
}

// Whether the 3×3 part of m is exactly the identity.
bool ShapeTransformLinearIsIdentity(const ShapeTransform& m);

// The shape matrix of position, Euler rotation (degrees; z first, then x, then y) and scale, each scale
// component also multiplied by the matching component of shapeScale.
ShapeTransform ShapeMatrix(const Vector3f& position, const Vector3f& rotation, const Vector3f& scale,
                           const Vector3f& shapeScale);

// Finishes the group starting at index: normalised directions blended towards a random direction and
// towards the outward one, positions moved by a random offset, both taken through the shape and
// emitter transforms into the storage (positions increased, velocities set), then the rotation
// alignment and the rotation axes.
void FinishShapeBatch(const ShapeFinishSettings& settings, ParticleStorage& storage, size_t index,
                      ShapeBatch& batch, XorshiftRandomX4& random);

// The sampler of the module's cached texels; pixels stays null when there is no usable texture.
void SetupTextureSampler(ShapeTextureSampler& sampler, const ShapeModule& module);
// Four texels at (u, v), point or bilinear, each then clipped (ApplyTextureClip).
void SampleTexture(const ShapeTextureSampler& sampler, const float u[4], const float v[4],
                   ColorRGBA32 out[4]);
// A texel whose clip channel is below the threshold loses its alpha; otherwise the flags that are off
// make their channels white.
void ApplyTextureClip(ColorRGBA32& color, const ShapeTextureSampler& sampler);
// The particle colours of the group multiplied by the texels at (u, v); with a clip threshold above 0,
// each particle below the count whose alpha became 0 is aged past its lifetime.
void ApplyShapeTextureColor(const ShapeTextureSampler& sampler, ParticleStorage& storage, size_t index,
                            const float u[4], const float v[4]);
// value × r for one draw r, or with step spread > 0 a multiple of spread in [0, spread × ⌈value ÷ spread⌉].
FloatLanes RandomWithSpread(XorshiftRandomX4& random, FloatLanes value, FloatLanes spread);

// 8-bit channel product with rounding: (c·t + 128 + ((c·t + 128) >> 8)) >> 8.
inline uint8_t ShapeMultiplyChannel(uint8_t c, uint8_t t)
{
    const uint32_t m = uint32_t(c) * t + 128u;
    return uint8_t((m + (m >> 8)) >> 8);
}
inline ColorRGBA32 ShapeMultiplyColor(ColorRGBA32 c, ColorRGBA32 t)
{
    return ColorRGBA32(ShapeMultiplyChannel(c.r, t.r), ShapeMultiplyChannel(c.g, t.g),
                       ShapeMultiplyChannel(c.b, t.b), ShapeMultiplyChannel(c.a, t.a));
}

// The age that has the system remove a particle at its next update.
inline constexpr float kShapeRemovedAgePercent = 100.00001f;

// The emission of one call over its groups (the dispatch of ShapeModule::Emit once the settings are
// built; exposed for the tests and benchmarks).
struct ShapeEmitCall
{
    ShapeFinishSettings settings;
    ShapeTextureSampler texture;
    EmissionTiming timing;
    size_t first = 0;
    uint32_t emissionCount = 0;
};
// The storage's arrays need room for its count rounded up to a multiple of four.
void EmitShape(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
// The surface loop, in the instance of the surface's colour format.
template <bool Colors32>
void EmitFromSurface(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);

// The emitters, one call per emission (the walked ones once per spawn mode).
void EmitSphere(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
void EmitHemisphere(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
void EmitBox(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
void EmitBoxShell(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
void EmitBoxEdge(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
template <bool Textured>
void EmitRectangle(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
template <int Mode>
void EmitCone(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
template <int Mode>
void EmitConeVolume(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
template <int Mode>
void EmitCircle(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
template <int Mode>
void EmitDonut(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
template <int Mode>
void EmitEdge(ShapeModule& module, ParticleStorage& storage, const ShapeEmitCall& call);
