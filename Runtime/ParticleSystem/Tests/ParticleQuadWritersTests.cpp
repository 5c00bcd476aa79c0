// The quad writers against a model written here in double precision: every writer over 1,001
// particles, sorted and unsorted, with custom streams off (36-byte vertices) and on (every corner
// stream and a few particle streams), then the edge cases of the corner constructions.
//
// The model follows the writers' rules in doubles. Two things it computes in floats on purpose: the
// texture coordinates and frame choices (so that they compare exactly), and the stretched quads'
// approximate 1/|u|, a table estimate whose value steps with the bits of its input.
#include "Runtime/ParticleSystem/ParticleQuadWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleDoubleVectors.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"
#include "Tests/LogCapture.h"

namespace
{
using S = ParticleSystemVertexStream;

// ---- Doubles ----

using namespace particle_test;

// The inverse of the upper 3 × 3, applied.
D3 ApplyInverse3(const Matrix4x4f& m, D3 v)
{
    // Requires a non-zero determinant, since the result is divided by it. The model passes
    // cameraToWorld, a rotation with a translation, whose determinant is 1 up to rounding.
    const D3 a = Column(m, 0), b = Column(m, 1), c = Column(m, 2);
    const double det = Dot(a, Cross(b, c));
    // Rows of the inverse are the cross products of the columns over the determinant.
    return D3{Dot(Cross(b, c), v), Dot(Cross(c, a), v), Dot(Cross(a, b), v)} * (1.0 / det);
}

// ---- The scene ----

struct WriterCase
{
    const char* name;
    ParticleQuadWriterFunction writer;
    // Stored as renderMode and used by Model to choose the corner construction: 0 billboard, 1
    // stretched, 2 horizontal, 3 vertical.
    uint16_t mode;
    // Matters to Model in mode 0: 1 takes the world axes, 2 params.alignment, 3 faces the camera,
    // 4 follows the velocity, and any other value uses the camera's axes.
    int32_t alignment;
    // Does more than set a pivot: the scene then also gets separate y sizes and a sprite list
    // instead of a tile grid.
    bool pivot;
    bool rotation3D;
};

// 1,001 is 4 × 250 + 1, so the last group of four holds one real particle and three padding ones.
// That exercises the padding as hard as possible.
constexpr size_t kCount = 1001;
// The order of this list, the byte sizes summed in kCustomBlock and the order of reads in
// CompareWithModel describe one layout. Change one and the other two must follow.
const uint8_t kCustomList[] = {0, 1, 2, 3, 4, 5, 10, 11, 19, 20, 13, 34, 15, 45};
// In the order they are read back: uv0, uv1, centre, corner index, velocity, speed, size, custom
// A, rotation. The sum is 76 bytes.
constexpr size_t kCustomBlock = 8 + 8 + 12 + 4 + 12 + 4 + 8 + 16 + 4;

struct Scene
{
    // The scene owns both raw pointers. They are created before the constructor body runs and
    // released in the destructor.
    ParticleStorage* particles = ParticleStorageCreate(kMemParticles);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    ParticleFrameParams params;
    ParticleRenderSettingsCopy settings;
    PreparedParticleData prepared;
    bool sorted = false;

    Scene(const WriterCase& c, bool sortedScene, bool custom, size_t count = kCount) : sorted(sortedScene)
    {
        // A fixed seed makes each run repeat the same particles, so a reported quad can be found
        // again.
        std::mt19937 rng(1234);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        ParticleStorage& s = *particles;
        // The storage gets its particles before the optional arrays are enabled; the fill loop
        // below then writes those arrays up to count.
        EXPECT_TRUE(ParticleStorageResize(s, count));
        EnableSize(s);
        EnableSpeedMultiplier(s);
        EnableCustomData(s, 0);
        // The arrays enabled here have to match the template arguments of the case's writer; the
        // dispatcher test relies on the same pairing.
        if (c.rotation3D)
            Enable3DRotation(s);
        if (c.pivot)
            Enable3DSize(s);
        // Arrays the storage does not keep are skipped (their draws still made, so every scene has the
        // same particles).
        auto put = [](ParticleFloatArray& array, size_t p, float value)
        {
            if (p < array.size())
                array[p] = value;
        };
        for (size_t p = 0; p < count; ++p)
        {
            for (int k = 0; k < 3; ++k)
            {
                s.position[k][p] = uniform(-3.0f, 3.0f);
                s.velocity[k][p] = uniform(-2.0f, 2.0f);
                s.animatedVelocity[k][p] = uniform(-0.5f, 0.5f);
                put(s.startSize[k], p, uniform(0.05f, 1.5f));
                put(s.size[k], p, uniform(0.05f, 1.5f));
                put(s.rotation[k], p, uniform(-4.0f, 4.0f));
            }
            for (int k = 0; k < 4; ++k)
                s.customData[0][k][p] = uniform(-1.0f, 1.0f);
            s.speedMultiplier[p] = uniform(0.5f, 1.5f);
            // Staying below 100 keeps every drawn particle alive; the one dead particle is set by
            // hand further down.
            s.agePercent[p] = uniform(0.0f, 99.0f);
            s.invStartLifetime[p] = uniform(0.1f, 1.0f);
            s.randomSeed[p] = uint32_t(rng());
        }

        const Quaternionf cameraTurn = NormalizeSafe(Quaternionf(0.05f, 0.2f, 0.02f, 0.97f));
        Matrix4x4fSetTR(params.cameraToWorld, Vector3f(1.0f, 2.0f, -8.0f), cameraTurn);
        // The order matters: worldToCamera is derived from cameraToWorld, and particleToCamera
        // needs worldToCamera and particleToWorld to be final.
        Matrix4x4InvertAffine(params.cameraToWorld, params.worldToCamera);
        // The half angle is 0.15, so this is a turn of 0.3 radians about x.
        Matrix4x4fSetTR(params.particleToWorld, Vector3f(0.5f, -1.0f, 2.0f),
                        Quaternionf(std::sin(0.15f), 0.0f, 0.0f, std::cos(0.15f)));
        Matrix4x4fMultiplyAffine(params.worldToCamera, params.particleToWorld, params.particleToCamera);
        QuaternionToMatrix(NormalizeSafe(Quaternionf(0.3f, -0.1f, 0.2f, 0.9f)), params.alignment);
        // Depth is 0.1x + 0.2y + 0.9z + 6. The limits that follow give a minimum size of 0.02 ×
        // depth and a maximum of 0.1 + 0.15 × depth.
        const float plane[4] = {0.1f, 0.2f, 0.9f, 6.0f};
        const float limits[4] = {0.02f, 0.15f, 0.0f, 0.1f};
        std::memcpy(params.depthPlane, plane, sizeof(plane));
        std::memcpy(params.sizeLimits, limits, sizeof(limits));
        params.normalBend = 0.7f;
        params.baseNormal = Vector3f(0.1f, -0.2f, 0.3f);
        // Three different factors, so that scaling the wrong axis, or scaling before a rotation
        // instead of after it, moves the corners.
        params.scale = Vector3f(1.0f, 1.5f, 0.75f);
        params.quadAxisX = Vector3f(0.8f, 0.1f, -0.59f);
        params.quadAxisY = Vector3f(0.1f, 0.95f, 0.3f);
        params.cameraVelocity = Vector3f(0.2f, -0.1f, 0.3f);

        // The awkward particles: at rest, at the end of life, of size 0, too near for its limits.
        for (int k = 0; k < 3; ++k)
        {
            s.velocity[k][0] = s.animatedVelocity[k][0] = 0.0f;
            put(s.startSize[k], 3, 0.0f);
            put(s.size[k], 3, 0.0f);
        }
        s.agePercent[2] = 100.0f;
        // With z at -9 the depth is about -2.1 (x and y shift it by at most 0.9), so the minimum
        // limit is negative and the quad collapses. Because index 4 is written here, a scene needs
        // at least five particles.
        s.position[2][4] = -9.0f;

        UVModule& uv = modules->uv;
        uv.enabled = true;
        uv.flipU = 0.5f;
        uv.flipV = 0.3f;
        if (c.pivot)
        {
            uv.mode = kUVModeSpriteList;
            uv.spriteFrames.resize(3);
            for (size_t e = 0; e < 3; ++e)
            {
                // Rectangles, pivots and relative sizes differ per frame, so a wrong frame index
                // shows up in both the texture coordinates and the corners. Frame 2, for example,
                // is scaled by (3, 0.6).
                uv.spriteFrames[e].uvRect = Vector4f(0.1f * float(e), 0.2f, 0.1f * float(e) + 0.3f, 0.7f);
                uv.spriteFrames[e].pivotOffset = Vector2f(0.25f - 0.1f * float(e), 0.05f * float(e));
                uv.spriteFrames[e].relativeSize = Vector2f(1.0f + float(e), 1.0f - 0.2f * float(e));
            }
        }
        else
        {
            uv.tilesX = 3;
            uv.tilesY = 2;
        }
        // Has to follow the uv setup above, because the sheet values are computed from it.
        SetParticleSheetValues(params, ComputeParticleSheetValues(&uv));

        settings.renderMode = c.mode;
        settings.renderAlignment = c.alignment;
        settings.pivot = c.pivot ? Vector3f(0.3f, -0.2f, 0.15f) : Vector3f(0.0f, 0.0f, 0.0f);
        settings.cameraVelocityScale = 0.5f;
        settings.velocityScale = 0.3f;
        settings.lengthScale = 1.5f;
        settings.sortMode = sorted ? 1 : 0;
        settings.useCustomVertexStreams = custom;
        std::memcpy(settings.vertexStreams, kCustomList, sizeof(kCustomList));
        // Must equal the size of the stream block chosen by the list; Stride() adds the same
        // constant to the 44 bytes of the fixed part.
        settings.blockStride = uint16_t(kCustomBlock);

        EXPECT_TRUE(CreatePreparedParticleData(prepared, count, true, sorted));
        // Runs to paddedCount rather than count, since the writers emit whole groups of four and
        // the padding entries must hold defined values too.
        for (size_t p = 0; p < prepared.paddedCount; ++p)
        {
            // The compiler may evaluate these four draws in any order. That is harmless, because
            // the model reads the colours back from prepared instead of predicting them.
            prepared.colors[p] = ColorRGBA32(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
            prepared.framePositions[p] = uniform(0.0f, 1.0f);
        }
        // A position past 1 points beyond the last frame. With 3 sprites in total, 1.4 gives 4.2,
        // floor 4, which has to be clamped to sprite 2.
        prepared.framePositions[5] = 1.4f;
        if (sorted)
        {
            std::vector<uint32_t> order(count);
            std::iota(order.begin(), order.end(), 0u);
            std::shuffle(order.begin(), order.end(), rng);
            // Entries past the end repeat the last index of the shuffled order, so the padding
            // quads also refer to an existing particle: for 1,001 particles, entries 1001 to 1003
            // equal entry 1000.
            for (size_t q = 0; q < prepared.paddedCount; ++q)
                prepared.sortPairs[q] = ParticleSortPair{order[std::min(q, count - 1)], 0.0f};
        }
    }
    ~Scene()
    {
        ReleasePreparedParticleData(prepared);
        ParticleModuleSetDestroy(modules);
        ParticleStorageRelease(particles);
    }
    // Not copyable, because two copies would release the same storage and modules twice.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // 36 bytes are position 12, normal 12, colour 4 and uv 8. With custom streams the fixed part
    // is position, normal, a 16-byte tangent and colour, 44 bytes, and the uvs move into the
    // 76-byte block: 120 in all.
    size_t Stride() const { return settings.useCustomVertexStreams ? 44 + kCustomBlock : 36; }
    // Maps the position in the vertex buffer to the particle drawn there. Sorting changes just
    // this mapping, so the model itself needs no knowledge of it.
    size_t DrawnIndex(size_t q) const { return sorted ? prepared.sortPairs[q].index : q; }
};

// Runs the writer into a buffer with guard bytes; checks it wrote exactly (count rounded up to 4) × 4
// vertices.
std::vector<uint8_t> RunWriter(ParticleQuadWriterFunction writer, const Scene& scene)
{
    const size_t count = scene.particles->GetParticleCount();
    // For 1,001 particles the count rounds up to 1,004 quads: 4,016 vertices, or 144,576 bytes at
    // a stride of 36.
    const size_t bytes = ((count + 3) & ~size_t(3)) * 4 * scene.Stride();
    std::vector<uint8_t> out(bytes + 64, 0xCD);
    // The writer advances this cursor itself; the distance it moved is the claimed size, while the
    // guard bytes after the range show whether it wrote further.
    uint8_t* cursor = out.data();
    writer(cursor, scene.params, scene.settings, *scene.modules, *scene.particles, scene.prepared);
    EXPECT_EQ(size_t(cursor - out.data()), bytes);
    for (size_t i = bytes; i < out.size(); ++i)
        if (out[i] != 0xCD)
        {
            ADD_FAILURE() << "written past the vertex range at " << i;
            break;
        }
    // Drops the guard bytes, so callers can compare the size with the vertex count directly.
    out.resize(bytes);
    return out;
}

// ---- The model ----

struct ModelVertex
{
    D3 position, normal;
    D3 tangent;
    uint8_t color[4];
    // Floats, unlike the rest, because CompareWithModel checks texture coordinates for equality,
    // not closeness.
    float u0, v0, u1, v1;
};

struct ModelParticle
{
    // The velocity is in particle space with the speed multiplier applied; speedVector is the same
    // vector turned into world space, as the custom streams carry it.
    D3 world, velocity;
    ModelVertex corners[4];
    D3 speedVector;
};

float Floor(float v)
{
    return std::floor(v);
}

void GridRecord(const ParticleFrameParams& params, float g, float (&u)[4], float (&v)[4])
{
    const float columns = float(params.sheetWord & kParticleSheetTileMask);
    // Frames run along rows from the top of the sheet. With 3 × 2 tiles and g = 4, the row is
    // floor(1.33) = 1 and the column 4 - 3 = 1, so u runs from 1/3 to 2/3 and v from 0.5 down to
    // 0.
    const float row = Floor(g * (1.0f / columns));
    const float column = g - row * columns;
    const float u0 = column * params.invTilesX;
    const float u1 = u0 + params.invTilesX;
    const float top = 1.0f - row * params.invTilesY;
    const float bottom = top - params.invTilesY;
    // Records go top left, top right, bottom right, bottom left, the same order as the billboard
    // corners.
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {top, top, bottom, bottom};
    std::memcpy(u, us, sizeof(us));
    std::memcpy(v, vs, sizeof(vs));
}

void SpriteRecord(const UVModule& uv, int64_t index, float (&u)[4], float (&v)[4])
{
    // The list must not be empty: last would be -1 and the clamp below would get an upper bound
    // under its lower one. Any other index is pulled to the nearest sprite.
    const int64_t last = int64_t(uv.spriteFrames.size()) - 1;
    const Vector4f& r = uv.spriteFrames[size_t(std::clamp<int64_t>(index, 0, last))].uvRect;
    const float us[4] = {r.x, r.z, r.z, r.x}, vs[4] = {r.w, r.w, r.y, r.y};
    std::memcpy(u, us, sizeof(us));
    std::memcpy(v, vs, sizeof(vs));
}

uint32_t FlipDraw(uint32_t seed, uint32_t xOffset, uint32_t wOffset)
{
    // One xorshift step with its state taken straight from the particle's seed, so a particle
    // keeps its flips from frame to frame. The unsigned arithmetic wraps on purpose, and the mask
    // leaves a value from 0 to 0x7FFFFF.
    const uint32_t x = seed + xOffset;
    const uint32_t w = seed * 0x6AB51B9Du + wOffset;
    const uint32_t t = x ^ (x << 11);
    return ((w ^ (w >> 19)) ^ (t ^ (t >> 8))) & 0x7FFFFFu;
}

// The float 1/|u| of a stretched particle, made as the writer makes it.
float StretchedInverseLength(const Scene& scene, size_t p)
{
    const ParticleStorage& s = *scene.particles;
    const Matrix4x4f& mc = scene.params.particleToCamera;
    const float m = s.speedMultiplier[p];
    float v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = (s.velocity[k][p] + s.animatedVelocity[k][p]) * m;
    const Vector3f camera =
        scene.params.cameraVelocity * (scene.settings.cameraVelocityScale * scene.params.scale.x);
    float u[3];
    // Kept in float, with the additions bracketed in a fixed order: another order can round
    // differently, and the estimate below would then step to another value.
    for (int r = 0; r < 3; ++r)
        u[r] = ((mc.Get(r, 0) * v[0] + mc.Get(r, 1) * v[1]) + mc.Get(r, 2) * v[2]) - (&camera.x)[r];
    const float uu = (u[0] * u[0] + u[1] * u[1]) + u[2] * u[2];
    // Written as a negated comparison so that NaN takes this branch too. A length of 0 makes the
    // size-dependent part of the stretch vanish.
    if (!(uu > 1e-30f))
        return 0.0f;
    // _mm_store_ps requires 16-byte alignment.
    alignas(16) float estimate[4];
    _mm_store_ps(estimate, LaneReciprocalSqrtEstimate(_mm_set1_ps(uu)));
    return estimate[0] * 1.00195694f;
}

// Works out one particle on its own in doubles: sizes and limits first, then the four corners for
// the mode, then texture coordinates, normals and tangent. The branches leave behind the corners
// and two edge vectors, and the shared end of the function needs nothing else from them.
ModelParticle Model(const Scene& scene, const WriterCase& c, size_t p)
{
    const ParticleStorage& s = *scene.particles;
    const ParticleFrameParams& params = *&scene.params;
    const ParticleRenderSettingsCopy& settings = scene.settings;
    const UVModule& uv = scene.modules->uv;
    const bool custom = settings.useCustomVertexStreams;
    const D3 scale = FromF(params.scale);

    const D3 position{s.position[0][p], s.position[1][p], s.position[2][p]};
    const double multiplier = s.speedMultiplier[p];
    const D3 velocity{(double(s.velocity[0][p]) + s.animatedVelocity[0][p]) * multiplier,
                      (double(s.velocity[1][p]) + s.animatedVelocity[1][p]) * multiplier,
                      (double(s.velocity[2][p]) + s.animatedVelocity[2][p]) * multiplier};
    // Without the size array the start sizes are the current sizes; without separate axes y
    // repeats x.
    const ParticleFloatArray* sizes = s.usesSize ? s.size : s.startSize;
    const double sizeX = sizes[0][p];
    const double sizeY = s.uses3DSize ? sizes[1][p] : sizes[0][p];
    // Stays in float so that the floor falls on the same side of a whole number as in the writer.
    const float frame = params.totalFrames * scene.prepared.framePositions[p];
    const bool sprites = uv.mode == kUVModeSpriteList;

    double scaledX = sizeX, scaledY = sizeY, spritePivotX = 0, spritePivotY = 0;
    if (sprites)
    {
        // The clamp is needed because frame positions may exceed 1, as that of particle 5 does.
        const int64_t e = std::clamp<int64_t>(int64_t(Floor(frame)), 0, int64_t(uv.spriteFrames.size()) - 1);
        const SpriteFrame& sprite = uv.spriteFrames[size_t(e)];
        scaledX *= sprite.relativeSize.x;
        scaledY *= sprite.relativeSize.y;
        spritePivotX = sprite.pivotOffset.x;
        spritePivotY = sprite.pivotOffset.y;
    }
    const double depth = params.depthPlane[0] * position.x + params.depthPlane[1] * position.y +
                         params.depthPlane[2] * position.z + params.depthPlane[3];
    const double minLimit = params.sizeLimits[2] + params.sizeLimits[0] * depth;
    const double maxLimit = params.sizeLimits[3] + params.sizeLimits[1] * depth;
    // The tiny lower bound keeps h / m finite for a particle of size 0, whose halves then come out
    // as 0 even under a positive minimum.
    const double m = std::max(std::max(scaledX, scaledY), double(9.99999997e-07f));
    // h is half the larger side after limiting, and both sides are scaled by h / m, which keeps
    // the aspect. For 1 × 4 with a maximum of 2, m is 4 and h is 1, so the halves are 0.25 and 1.
    // A negative minimum gives 0, a negative maximum means no maximum, and the maximum is applied
    // last, so it wins when the two cross.
    double h = minLimit >= 0 ? 0.5 * std::max(m, minLimit) : 0.0;
    if (maxLimit >= 0)
        h = std::min(h, 0.5 * maxLimit);
    // A particle at the end of its life still takes up four vertices, collapsed to no area, so the
    // quads after it keep their place.
    const bool alive = s.agePercent[p] < 100.0f;
    const double halfX = alive ? scaledX * (h / m) : 0.0;
    const double halfY = alive ? scaledY * (h / m) : 0.0;
    const D3 pivot = FromF(settings.pivot);

    ModelParticle out;
    out.world = ApplyPoint(params.particleToWorld, position);
    out.velocity = velocity;
    const D3 w = out.world;
    D3 corners[4], edge0, edge1;
    const D3 cameraPosition = Column(params.cameraToWorld, 3);

    if (c.mode == 0)
    {
        D3 pv;
        // The settings' pivot scales with the particle's own size, the sprite's pivot with the
        // size after the sprite's relative scale. Neither uses the limited halves, so limits
        // shrink a quad without moving its pivot offset.
        if (c.pivot)
            pv = D3{pivot.x * sizeX + scaledX * spritePivotX, pivot.y * sizeY + scaledY * spritePivotY,
                    pivot.z * sizeX};
        D3 r0, r1, r2;
        const double rz = s.rotation[2][p];
        if (c.rotation3D)
        {
            const double rx = s.rotation[0][p], ry = s.rotation[1][p];
            const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry);
            const double cz = std::cos(rz), sz = std::sin(rz);
            // Images of the three axes under the rotation. With rx and ry at 0 they reduce to the
            // flat case below, where a positive angle turns x towards -y: at pi/2 the corner
            // (-0.5, 0.5) goes to (0.5, 0.5).
            r0 = {cy * cz - sx * sy * sz, -cx * sz, sy * cz + sx * cy * sz};
            r1 = {cy * sz + sx * sy * cz, cx * cz, sy * sz - sx * cy * cz};
            r2 = {-cx * sy, sx, cx * cy};
        }
        else
        {
            r0 = {std::cos(rz), -std::sin(rz), 0};
            r1 = {std::sin(rz), std::cos(rz), 0};
            r2 = {0, 0, 1};
        }
        D3 ax, ay, az;
        if (c.alignment == 3)
        {
            // At the camera position the direction has no length and falls back to +z. The next
            // line does the same for X when the particle lies exactly along the camera's up axis.
            const D3 f = NormalizeOr(w - cameraPosition, D3{0, 0, 1});
            const D3 x = NormalizeOr(Cross(Column(params.cameraToWorld, 1), f), D3{1, 0, 0});
            ax = x * scale.x;
            // Facing and velocity quads scale each quad axis by one factor. The last branch
            // instead scales the world components of every axis, so the two agree just when the
            // scale is uniform.
            ay = Cross(f, x) * scale.y;
            az = f * scale.z;
        }
        else if (c.alignment == 4)
        {
            const D3 d = NormalizeOr(velocity, D3{0, 0, 1});
            // (-d.y, d.x, 0) is z × d, built in particle space and then turned to world space. A
            // motion along z makes it zero, hence the fallback to (1, 0, 0).
            const D3 x = NormalizeOr(Apply3(params.particleToWorld, D3{-d.y, d.x, 0}), D3{1, 0, 0});
            const D3 z = Apply3(params.particleToWorld, d);
            ax = x * scale.x;
            ay = Cross(z, x) * scale.y;
            az = z * scale.z;
        }
        else
        {
            // Everything other than 1, 2, 3 and 4 ends here with the camera's axes, which is what
            // the case with alignment 9 relies on.
            const Matrix4x4f* basis = c.alignment == 2 ? &params.alignment : &params.cameraToWorld;
            ax = c.alignment == 1 ? D3{1, 0, 0} : Column(*basis, 0);
            ay = c.alignment == 1 ? D3{0, 1, 0} : Column(*basis, 1);
            az = c.alignment == 1 ? D3{0, 0, 1} : Column(*basis, 2);
            ax = Times(ax, scale);
            ay = Times(ay, scale);
            az = Times(az, scale);
        }
        const D3 offsets[4] = {{pv.x - halfX, pv.y + halfY, pv.z},
                               {pv.x + halfX, pv.y + halfY, pv.z},
                               {pv.x + halfX, pv.y - halfY, pv.z},
                               {pv.x - halfX, pv.y - halfY, pv.z}};
        for (int k = 0; k < 4; ++k)
        {
            const D3 local = r0 * offsets[k].x + r1 * offsets[k].y + r2 * offsets[k].z;
            corners[k] = w + ax * local.x + ay * local.y + az * local.z;
        }
        // Measured from the particle's centre, not the quad's, so a pivot also tilts the bent
        // normals. The horizontal and vertical quads below leave the pivot out of their edges.
        edge0 = corners[0] - w;
        edge1 = corners[1] - w;
    }
    else if (c.mode == 1)
    {
        const Matrix4x4f& rw = params.cameraToWorld;
        // Motion relative to the camera, in camera space; the stretch follows this vector instead
        // of the particle's own velocity.
        const D3 u = Apply3(params.particleToCamera, velocity) -
                     FromF(params.cameraVelocity) * (double(settings.cameraVelocityScale) * scale.x);
        const double r = StretchedInverseLength(scene, p);
        const D3 pc = ApplyInverse3(rw, w - cameraPosition);
        const D3 head = c.pivot ? pc + u * (2.0 * pivot.y * scaledY * r) : pc;
        // One part grows with speed, the other has a fixed length along the motion because u × r
        // is close to a unit vector. For u = (0, 2, 0), a velocity scale of 1, a length scale of 2
        // and size 1, the factor is 1 + 2 × 0.5 = 2 and the tail lies 4 behind the head.
        const D3 tail =
            head - u * (settings.velocityScale + double(settings.lengthScale) * scale.x * scaledY * r);
        // In camera space the eye is the origin, so this product is perpendicular to both sight
        // lines, and its x and y give the direction of the width. Motion straight along the line
        // of sight makes it zero, and the quad gets no width.
        const D3 across = Cross(tail, head);
        const double squared = across.x * across.x + across.y * across.y;
        const double nx = squared > 1e-30 ? across.x / std::sqrt(squared) : 0.0;
        const double ny = squared > 1e-30 ? across.y / std::sqrt(squared) : 0.0;
        const D3 e{halfX * nx, halfX * ny, 0};
        const D3 o = c.pivot ? e * (2.0 * pivot.x) : D3{};
        const D3 width = Times(Apply3(rw, e), scale);
        const D3 headWorld = c.pivot ? cameraPosition + Apply3(rw, head + o) : w;
        const D3 tailWorld = cameraPosition + Apply3(rw, tail + o);
        corners[0] = headWorld + width;
        corners[1] = tailWorld + width;
        corners[2] = tailWorld - width;
        corners[3] = headWorld - width;
        // One vector serves both edges: the two corners on one side bend their normals along the
        // width and the other two against it.
        edge0 = edge1 = width;
    }
    else
    {
        const Matrix4x4f& rw = params.cameraToWorld;
        const double rz = s.rotation[2][p];
        // The extra pi/4 is there because a and b point to corners, not to the middles of sides.
        // At rotation 0 and size 1 the corners lie at 0.5 × cos(pi/4) = 0.354 along each axis, so
        // the side is about 0.71 of the size.
        const double theta = rz + double(0.785398185f);
        const D3 x = FromF(params.quadAxisX), y = FromF(params.quadAxisY);
        const D3 b = x * (std::cos(theta) * halfX) + y * (std::sin(theta) * halfY);
        const D3 a = y * (std::cos(theta) * halfY) - x * (std::sin(theta) * halfX);
        const D3 bw = Times(Apply3(rw, b), scale);
        const D3 aw = Times(Apply3(rw, a), scale);
        D3 base = w;
        if (c.pivot)
        {
            const double cr = std::cos(rz), sr = std::sin(rz);
            const double px = pivot.x * sizeX + scaledX * spritePivotX;
            const double py = pivot.y * sizeY + scaledY * spritePivotY;
            const double pz = pivot.z * sizeX;
            // The pivot turns with the quad in camera space: vertical quads rotate its x and y,
            // horizontal ones its y and z. It is then taken to world space and scaled like the
            // corner vectors.
            const D3 g = c.mode == 3 ? D3{px * cr + py * sr, py * cr - px * sr, pz}
                                     : D3{px, pz * cr - py * sr, py * cr + pz * sr};
            base = w + Times(Apply3(rw, g), scale);
        }
        // Opposite corners mirror each other through the base, so two vectors describe the whole
        // quad.
        corners[0] = base + bw;
        corners[1] = base + aw;
        corners[2] = base - bw;
        corners[3] = base - aw;
        edge0 = bw;
        edge1 = aw;
    }

    // Texture coordinates, in floats.
    float u0[4] = {0, 1, 1, 0}, v0[4] = {1, 1, 0, 0}, u1[4] = {0, 1, 1, 0}, v1[4] = {1, 1, 0, 0};
    const float g = Floor(frame);
    if (sprites)
    {
        SpriteRecord(uv, int64_t(g), u0, v0);
        if (custom)
        {
            // After the last sprite the next frame is the first one again. The grid branch passes
            // g + 1 on as it is: in a 3 × 2 sheet, frame 6 becomes row 2 with v from 0 to -0.5.
            const int64_t next = int64_t(g) + 1;
            SpriteRecord(uv, next >= int64_t(uv.spriteFrames.size()) ? 0 : next, u1, v1);
        }
    }
    else
    {
        GridRecord(params, g, u0, v0);
        if (custom)
            GridRecord(params, g + 1.0f, u1, v1);
    }
    // Indexed by the flip bits: 1 swaps left and right, 2 swaps top and bottom, 3 does both.
    // Flipping changes which texture record a corner reads and leaves the positions alone.
    static constexpr int kMaps[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
    // The next float above 2^-23, so the largest draw, 0x7FFFFF, rounds to exactly 1.0 and draws
    // cover 0 to 1 inclusive.
    const float unit = std::bit_cast<float>(0x34000001u);
    const uint32_t seed = s.randomSeed[p];
    // The comparison is strict, so a chance of 0 flips nothing, even for a draw of 0. The
    // different offsets give u and v separate draws from one seed.
    const int flip = (uv.flipU > float(FlipDraw(seed, 0x294FB5C7u, 0x1B0C434Au)) * unit ? 1 : 0) +
                     (uv.flipV > float(FlipDraw(seed, 0x00D4CB82u, 0x1C2C4FF9u)) * unit ? 2 : 0);

    // A collapsed quad has no edge direction; the zero fallback leaves it with the plain base
    // normal instead of NaN.
    const D3 n0 = NormalizeOr(edge0, D3{}), n1 = NormalizeOr(edge1, D3{});
    const D3 baseNormal = FromF(params.baseNormal);
    const double bend = params.normalBend;
    const D3 normals[4] = {baseNormal + n0 * bend, baseNormal + n1 * bend, baseNormal - n0 * bend,
                           baseNormal - n1 * bend};
    const D3 tangent = NormalizeOr(corners[1] - corners[0], D3{});
    for (int k = 0; k < 4; ++k)
    {
        ModelVertex& v = out.corners[k];
        v.position = corners[k];
        v.normal = normals[k];
        v.tangent = tangent;
        // Colours, like frame positions, are looked up by particle and not by place in the draw
        // order, which the sorted scenes verify.
        std::memcpy(v.color, &scene.prepared.colors[p], 4);
        const int record = kMaps[flip][k];
        v.u0 = u0[record];
        v.v0 = v0[record];
        v.u1 = u1[record];
        v.v1 = v1[record];
    }
    out.speedVector = Apply3(params.particleToWorld, velocity);
    return out;
}

// ---- Comparison ----

struct VertexReader
{
    // Each read moves this pointer on, so the sequence of calls is the vertex layout. A read left
    // out or added shifts everything behind it.
    const uint8_t* at;
    float F()
    {
        float v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    }
    D3 F3()
    {
        // x and y are read in statements of their own order, and the braces evaluate F() after
        // them, so the components cannot get mixed up.
        const double x = F(), y = F();
        return D3{x, y, F()};
    }
};

bool Near(double got, double want)
{
    // The tolerance is absolute up to 1 and relative above it: a wanted 0.01 may be off by 1e-5, a
    // wanted 5 by 5e-5. NaN fails, because the comparison is then false.
    return std::fabs(got - want) <= 1e-5 * std::max(1.0, std::fabs(want));
}

::testing::AssertionResult NearVector(const char* what, D3 got, D3 want)
{
    if (Near(got.x, want.x) && Near(got.y, want.y) && Near(got.z, want.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " (" << got.x << ", " << got.y << ", " << got.z
                                         << ") want (" << want.x << ", " << want.y << ", " << want.z << ")";
}

// Compares every drawn quad; returns the number of mismatching vertices (the first few reported).
int CompareWithModel(const Scene& scene, const WriterCase& c, const std::vector<uint8_t>& vertices)
{
    const ParticleStorage& s = *scene.particles;
    const bool custom = scene.settings.useCustomVertexStreams;
    const size_t stride = scene.Stride();
    int failures = 0;
    // Stops at the real particles. The padding quads are covered by the size check in RunWriter,
    // not by their contents.
    for (size_t q = 0; q < s.GetParticleCount(); ++q)
    {
        const size_t p = scene.DrawnIndex(q);
        const ModelParticle model = Model(scene, c, p);
        for (int k = 0; k < 4; ++k)
        {
            const ModelVertex& want = model.corners[k];
            // From here on, every check runs only while ok still holds. After a mismatch the
            // reader may stand in the middle of the vertex, so later fields would be misread.
            VertexReader r{vertices.data() + (4 * q + size_t(k)) * stride};
            ::testing::AssertionResult ok = NearVector("position", r.F3(), want.position);
            if (ok)
                ok = NearVector("normal", r.F3(), want.normal);
            if (ok && custom)
            {
                ok = NearVector("tangent", r.F3(), want.tangent);
                // The read sits inside the condition on purpose: it consumes the fourth tangent
                // component that must follow the three above.
                if (ok && r.F() != -1.0f)
                    ok = ::testing::AssertionFailure() << "tangent w";
            }
            if (ok && std::memcmp(r.at, want.color, 4) != 0)
                ok = ::testing::AssertionFailure() << "colour";
            r.at += 4;
            if (ok)
            {
                const float u = r.F(), v = r.F();
                // Exact comparison is possible because the model computes these with float
                // arithmetic as well.
                if (u != want.u0 || v != want.v0)
                    ok = ::testing::AssertionFailure()
                         << "uv0 (" << u << ", " << v << ") want (" << want.u0 << ", " << want.v0 << ")";
            }
            if (ok && custom)
            {
                const float u = r.F(), v = r.F();
                if (u != want.u1 || v != want.v1)
                    ok = ::testing::AssertionFailure() << "uv1";
                if (ok)
                    ok = NearVector("centre", r.F3(), model.world);
                if (ok && r.F() != float(k))
                    ok = ::testing::AssertionFailure() << "corner index";
                if (ok)
                    ok = NearVector("velocity", r.F3(), model.speedVector);
                if (ok && !Near(r.F(), std::sqrt(Dot(model.speedVector, model.speedVector))))
                    ok = ::testing::AssertionFailure() << "speed";
                const ParticleFloatArray* sizes = s.usesSize ? s.size : s.startSize;
                // The second read happens just when the first value matched; otherwise the vertex
                // has already failed and the position of the reader no longer matters.
                if (ok && (r.F() != sizes[0][p] || r.F() != (s.uses3DSize ? sizes[1][p] : sizes[0][p])))
                    ok = ::testing::AssertionFailure() << "size";
                for (int j = 0; ok && j < 4; ++j)
                    if (r.F() != s.customData[0][j][p])
                        ok = ::testing::AssertionFailure() << "custom A";
                if (ok && r.F() != s.rotation[2][p])
                    ok = ::testing::AssertionFailure() << "rotation";
            }
            // Every mismatch is counted but just the first three are printed, so a broken writer
            // does not flood the log with thousands of corners.
            if (!ok && ++failures <= 3)
                ADD_FAILURE() << c.name << ": quad " << q << " (particle " << p << ") corner " << k << ": "
                              << ok.message();
        }
    }
    return failures;
}

// The last four values must describe the writer in the same row: mode, alignment, pivot and 3D
// rotation. They select the arrays the scene enables, the branch Model takes and the settings from
// which the dispatcher must find this very function.
const WriterCase kWriters[] = {
    {"billboard pivot 3D facing", &WriteBillboardQuads<true, true, BillboardAlignmentGroup::kFacing>, 0, 3,
     true, true},
    {"billboard pivot 3D velocity", &WriteBillboardQuads<true, true, BillboardAlignmentGroup::kVelocity>, 0,
     4, true, true},
    {"billboard pivot 3D local", &WriteBillboardQuads<true, true, BillboardAlignmentGroup::kViewWorldLocal>,
     0, 2, true, true},
    {"billboard pivot facing", &WriteBillboardQuads<true, false, BillboardAlignmentGroup::kFacing>, 0, 3,
     true, false},
    {"billboard pivot velocity", &WriteBillboardQuads<true, false, BillboardAlignmentGroup::kVelocity>, 0, 4,
     true, false},
    {"billboard pivot view", &WriteBillboardQuads<true, false, BillboardAlignmentGroup::kViewWorldLocal>, 0,
     0, true, false},
    {"billboard 3D facing", &WriteBillboardQuads<false, true, BillboardAlignmentGroup::kFacing>, 0, 3, false,
     true},
    {"billboard 3D velocity", &WriteBillboardQuads<false, true, BillboardAlignmentGroup::kVelocity>, 0, 4,
     false, true},
    {"billboard 3D world", &WriteBillboardQuads<false, true, BillboardAlignmentGroup::kViewWorldLocal>, 0, 1,
     false, true},
    {"billboard facing", &WriteBillboardQuads<false, false, BillboardAlignmentGroup::kFacing>, 0, 3, false,
     false},
    {"billboard velocity", &WriteBillboardQuads<false, false, BillboardAlignmentGroup::kVelocity>, 0, 4,
     false, false},
    {"billboard view", &WriteBillboardQuads<false, false, BillboardAlignmentGroup::kViewWorldLocal>, 0, 0,
     false, false},
    {"billboard alignment 9 draws as view",
     &WriteBillboardQuads<false, false, BillboardAlignmentGroup::kViewWorldLocal>, 0, 9, false, false},
    {"stretched", &WriteStretchedQuads, 1, 0, true, false},
    {"stretched no pivot", &WriteStretchedQuadsNoPivot, 1, 0, false, false},
    {"horizontal", &WriteHorizontalQuads, 2, 0, true, false},
    {"horizontal no pivot", &WriteHorizontalQuadsNoPivot, 2, 0, false, false},
    {"vertical", &WriteVerticalQuads, 3, 0, true, false},
    {"vertical no pivot", &WriteVerticalQuadsNoPivot, 3, 0, false, false},
};

TEST(ParticleQuadWriters, EveryWriterMatchesTheModelSortedAndUnsortedWithAndWithoutCustomStreams)
{
    for (const WriterCase& c : kWriters)
        for (bool sorted : {false, true})
            for (bool custom : {false, true})
            {
                // Rebuilt for each combination from the same seed, so all four start from
                // identical particles and differ in draw order and layout.
                Scene scene(c, sorted, custom);
                const std::vector<uint8_t> vertices = RunWriter(c.writer, scene);
                EXPECT_EQ(CompareWithModel(scene, c, vertices), 0)
                    << c.name << (sorted ? " sorted" : "") << (custom ? " custom" : "");
            }
}

TEST(ParticleQuadWriters, SmallSystemsKeepTheirStreamBlockInTheWritersFrame)
{
    // Five particles of 76-byte blocks: 608 bytes, under the frame's 1,984.
    for (const WriterCase& c : kWriters)
    {
        Scene scene(c, false, true, 5);
        const std::vector<uint8_t> vertices = RunWriter(c.writer, scene);
        // Five particles round up to 8 quads, which is 32 vertices. Four of the five are the
        // awkward particles set up by the scene.
        EXPECT_EQ(vertices.size(), 32u * scene.Stride());
        EXPECT_EQ(CompareWithModel(scene, c, vertices), 0) << c.name;
    }
}

TEST(ParticleQuadWriters, TheDispatcherPicksTheInstanceOfTheSettings)
{
    for (const WriterCase& c : kWriters)
    {
        Scene scene(c, false, false, 8);
        // Function pointers are compared, so choosing an instance that merely draws the same
        // picture still fails.
        EXPECT_EQ(SelectParticleQuadWriter(scene.settings, *scene.particles, *scene.modules), c.writer)
            << c.name;
    }
    Scene scene(kWriters[0], false, false, 8);
    // There is no quad writer for this mode, and the dispatcher has to say so with null instead of
    // falling back to a billboard.
    scene.settings.renderMode = 4;
    EXPECT_EQ(SelectParticleQuadWriter(scene.settings, *scene.particles, *scene.modules), nullptr);
}
// ---- Edge cases on a plain scene: identity matrices, camera at the origin, no size limits ----

struct PlainScene
{
    ParticleStorage* particles = ParticleStorageCreate(kMemParticles);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    ParticleFrameParams params;
    ParticleRenderSettingsCopy settings;
    PreparedParticleData prepared;

    explicit PlainScene(size_t count, uint16_t mode = 0)
    {
        EXPECT_TRUE(ParticleStorageResize(*particles, count));
        for (size_t p = 0; p < count; ++p)
        {
            particles->startSize[0][p] = 1.0f;
            // Five units in front of the camera, so facing directions and stretched quads have a
            // sight line; tests that want the particle at the camera set z back to 0.
            particles->position[2][p] = 5.0f;
        }
        for (Matrix4x4f* m : {&params.worldToCamera, &params.cameraToWorld, &params.particleToWorld,
                              &params.particleToCamera, &params.alignment})
            Matrix4x4fSetIdentity(*m);
        settings.renderMode = mode;
        settings.renderAlignment = 1;
        // Needs the render mode set first, since the quad axes of mode 2 come from this call.
        // Tests that change the pivot or scales afterwards do so without calling it again.
        PrepareParticleQuadValues(settings, params);
        params.cameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        // With no particles prepared keeps its initial state, and the destructor releases it all
        // the same.
        if (count != 0)
        {
            // Neither frame positions nor sort pairs are requested. Tests that need one of them
            // release this data and create it again.
            EXPECT_TRUE(CreatePreparedParticleData(prepared, count, false, false));
            for (size_t p = 0; p < prepared.paddedCount; ++p)
                prepared.colors[p] = ColorRGBA32(1, 2, 3, 4);
        }
    }
    ~PlainScene()
    {
        ReleasePreparedParticleData(prepared);
        ParticleModuleSetDestroy(modules);
        ParticleStorageRelease(particles);
    }
    PlainScene(const PlainScene&) = delete;
    PlainScene& operator=(const PlainScene&) = delete;

    // Runs the writer; the 36-byte vertices' positions, quad by quad.
    std::vector<Vector3f> Corners(ParticleQuadWriterFunction writer, size_t* written = nullptr)
    {
        const size_t count = particles->GetParticleCount();
        // The spare 36 bytes keep the buffer from being empty when there are no particles.
        std::vector<uint8_t> out(((count + 3) & ~size_t(3)) * 4 * 36 + 36, 0);
        uint8_t* cursor = out.data();
        writer(cursor, params, settings, *modules, *particles, prepared);
        if (written != nullptr)
            *written = size_t(cursor - out.data());
        std::vector<Vector3f> corners;
        // The count comes from how far the writer moved, so the result includes padding quads and
        // gets shorter when a vertex limit cuts the output.
        for (size_t v = 0; v < size_t(cursor - out.data()) / 36; ++v)
        {
            Vector3f c;
            std::memcpy(&c, out.data() + 36 * v, 12);
            corners.push_back(c);
        }
        return corners;
    }
};

void ExpectCorners(const std::vector<Vector3f>& got, size_t quad, const Vector3f (&want)[4], float tolerance,
                   const char* what)
{
    // Guards the indexing below. An ASSERT in a helper leaves just the helper, so the calling test
    // carries on with its next check.
    ASSERT_GE(got.size(), 4 * quad + 4) << what;
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f& g = got[4 * quad + size_t(k)];
        EXPECT_NEAR(g.x, want[k].x, tolerance) << what << " corner " << k;
        EXPECT_NEAR(g.y, want[k].y, tolerance) << what << " corner " << k;
        EXPECT_NEAR(g.z, want[k].z, tolerance) << what << " corner " << k;
    }
}

// This group covers view, world and local alignment; the plain scene's alignment of 1 makes it
// draw on the world axes, so the expected corners can be read off directly.
constexpr ParticleQuadWriterFunction kWorldBillboards =
    &WriteBillboardQuads<false, false, BillboardAlignmentGroup::kViewWorldLocal>;
constexpr ParticleQuadWriterFunction kWorldBillboardsPivot =
    &WriteBillboardQuads<true, false, BillboardAlignmentGroup::kViewWorldLocal>;

TEST(ParticleBillboards, SizeLimitsKeepTheAspect)
{
    const struct
    {
        const char* name;
        float sizeX, sizeY;
        // In the order slope of the minimum, slope of the maximum, minimum, maximum. Both slopes
        // are 0 in all cases, so depth has no influence.
        float limits[4];
        float halfX, halfY;
    } cases[] = {
        {"no limits: exact halves", 0.75f, 0.75f, {0.0f, 0.0f, 0.0f, 1e9f}, 0.375f, 0.375f},
        {"1 x 4 under a maximum of 2", 1.0f, 4.0f, {0.0f, 0.0f, 0.0f, 2.0f}, 0.25f, 1.0f},
        {"size 0 under a positive minimum", 0.0f, 0.0f, {0.0f, 0.0f, 3.0f, -1.0f}, 0.0f, 0.0f},
        {"a minimum of 3 grows both", 1.0f, 0.5f, {0.0f, 0.0f, 3.0f, -1.0f}, 1.5f, 0.75f},
        {"a negative minimum draws nothing", 1.0f, 1.0f, {0.0f, 0.0f, -0.1f, 5.0f}, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        PlainScene scene(1);
        // Comes first, because startSize[1] is written two lines below.
        Enable3DSize(*scene.particles);
        scene.particles->startSize[0][0] = c.sizeX;
        scene.particles->startSize[1][0] = c.sizeY;
        std::memcpy(scene.params.sizeLimits, c.limits, sizeof(c.limits));
        const Vector3f want[4] = {{-c.halfX, c.halfY, 5.0f},
                                  {c.halfX, c.halfY, 5.0f},
                                  {c.halfX, -c.halfY, 5.0f},
                                  {-c.halfX, -c.halfY, 5.0f}};
        // A tolerance of 0 is meant: all these values are exact in float, so any stray rounding in
        // the limit code shows.
        ExpectCorners(scene.Corners(kWorldBillboardsPivot), 0, want, 0.0f, c.name);
    }
}

TEST(ParticleBillboards, PivotRotationAndFallbackAxes)
{
    {
        PlainScene scene(1);
        scene.particles->startSize[0][0] = 2.0f;
        scene.settings.pivot = Vector3f(0.5f, 0.0f, 0.0f);
        const Vector3f want[4] = {
            {0.0f, 1.0f, 5.0f}, {2.0f, 1.0f, 5.0f}, {2.0f, -1.0f, 5.0f}, {0.0f, -1.0f, 5.0f}};
        ExpectCorners(scene.Corners(kWorldBillboardsPivot), 0, want, 0.0f,
                      "pivot x 0.5 of size 2 moves by 1");
    }
    {
        PlainScene scene(1);
        scene.particles->rotation[2][0] = 1.57079637f;
        scene.particles->position[2][0] = 0.0f;
        const Vector3f want[4] = {
            {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
        ExpectCorners(scene.Corners(kWorldBillboards), 0, want, 1e-6f, "rotation pi/2");
    }
    {
        // At the camera the quad faces +z: X = up × +z = +x, Y = +z × X = +y.
        PlainScene scene(1);
        scene.particles->position[2][0] = 0.0f;
        const Vector3f want[4] = {
            {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}};
        ExpectCorners(scene.Corners(&WriteBillboardQuads<false, false, BillboardAlignmentGroup::kFacing>), 0,
                      want, 1e-6f, "facing at the camera");
    }
    {
        // Zero velocity: X (1, 0, 0), Z (0, 0, 1), Y = Z × X = (0, 1, 0).
        PlainScene scene(1);
        const Vector3f want[4] = {
            {-0.5f, 0.5f, 5.0f}, {0.5f, 0.5f, 5.0f}, {0.5f, -0.5f, 5.0f}, {-0.5f, -0.5f, 5.0f}};
        ExpectCorners(scene.Corners(&WriteBillboardQuads<false, false, BillboardAlignmentGroup::kVelocity>),
                      0, want, 1e-6f, "velocity at rest");
    }
    {
        // A sprite scaled (2, 1) with pivot offset (0.25, 0): twice as wide, shifted by a quarter of that.
        PlainScene scene(1);
        UVModule& uv = scene.modules->uv;
        uv.enabled = true;
        uv.mode = kUVModeSpriteList;
        uv.spriteFrames.resize(1);
        uv.spriteFrames[0].uvRect = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        uv.spriteFrames[0].relativeSize = Vector2f(2.0f, 1.0f);
        uv.spriteFrames[0].pivotOffset = Vector2f(0.25f, 0.0f);
        SetParticleSheetValues(scene.params, ComputeParticleSheetValues(&uv));
        // The first allocation was made without frame positions, which a sprite list needs. It is
        // released before the same struct is filled anew.
        ReleasePreparedParticleData(scene.prepared);
        ASSERT_TRUE(CreatePreparedParticleData(scene.prepared, 1, true, false));
        for (size_t p = 0; p < 4; ++p)
        {
            scene.prepared.colors[p] = ColorRGBA32(1, 2, 3, 4);
            scene.prepared.framePositions[p] = 0.0f;
        }
        // A huge maximum, so that the doubled width is not cut down.
        scene.params.sizeLimits[3] = 1e9f;
        // Half the width is 1 and the shift 0.25 × 2 = 0.5, so x runs from -0.5 to 1.5 while y
        // keeps its half of 0.5.
        const Vector3f want[4] = {
            {-0.5f, 0.5f, 5.0f}, {1.5f, 0.5f, 5.0f}, {1.5f, -0.5f, 5.0f}, {-0.5f, -0.5f, 5.0f}};
        ExpectCorners(scene.Corners(kWorldBillboardsPivot), 0, want, 0.0f, "sprite scale and pivot");
    }
}

TEST(ParticleBillboards, GroupsPaddingFlipsAndBadInput)
{
    size_t written = 0;
    {
        PlainScene scene(5);
        scene.Corners(kWorldBillboards, &written);
        EXPECT_EQ(written, 32u * 36u) << "two groups of 16 vertices";
    }
    {
        PlainScene scene(0);
        scene.Corners(kWorldBillboards, &written);
        EXPECT_EQ(written, 0u);
    }
    {
        // A row of 47 vertices takes two whole groups of the three.
        PlainScene scene(9);
        scene.settings.maxVertices = 47;
        scene.Corners(kWorldBillboards, &written);
        EXPECT_EQ(written, 32u * 36u);
    }
    {
        // Prepared data made for another count: logged, nothing written.
        PlainScene scene(5);
        ASSERT_TRUE(ParticleStorageResize(*scene.particles, 9));
        // Must exist before the writer runs so that it catches the message; the single entry also
        // shows that the mismatch is logged once, not per group.
        LogCapture capture;
        scene.Corners(kWorldBillboards, &written);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(capture.entries().size(), 1u);
    }
    {
        // flipU 0 flips nothing; flipU 1 flips every particle in u (a draw reaches 1.0 only at
        // 0x7FFFFF, which none of these seeds gives).
        PlainScene scene(8);
        for (size_t p = 0; p < 8; ++p)
            scene.particles->randomSeed[p] = uint32_t(p * 0x9E3779B9u);
        // The word holds the flip bit alone; without it the chances set in the loop might not be
        // looked at.
        scene.params.sheetWord = kParticleSheetFlipBit;
        for (float flipU : {0.0f, 1.0f})
        {
            scene.modules->uv.flipU = flipU;
            scene.modules->uv.flipV = 0.0f;
            std::vector<uint8_t> out(8 * 4 * 36);
            uint8_t* cursor = out.data();
            WriteBillboardQuads<false, false, BillboardAlignmentGroup::kViewWorldLocal>(
                cursor, scene.params, scene.settings, *scene.modules, *scene.particles, scene.prepared);
            for (size_t v = 0; v < 32; ++v)
            {
                float uv[2];
                // The uv starts at byte 28 of a 36-byte vertex, after position, normal and colour.
                std::memcpy(uv, out.data() + 36 * v + 28, 8);
                const float wantU[4] = {0, 1, 1, 0}, wantV[4] = {1, 1, 0, 0};
                EXPECT_EQ(uv[0], flipU == 0.0f ? wantU[v % 4] : 1.0f - wantU[v % 4]) << flipU << " " << v;
                EXPECT_EQ(uv[1], wantV[v % 4]) << flipU << " " << v;
            }
        }
    }
}

TEST(ParticleBillboards, ASortModeThatSortsNothingDrawsUnsorted)
{
    PlainScene scene(6);
    for (size_t p = 0; p < 6; ++p)
        scene.particles->position[0][p] = float(p);
    // Drawn first, with no sort table at all, as the reference for the second run.
    const std::vector<Vector3f> unsorted = scene.Corners(kWorldBillboards);
    ReleasePreparedParticleData(scene.prepared);
    ASSERT_TRUE(CreatePreparedParticleData(scene.prepared, 6, false, true));
    for (size_t p = 0; p < scene.prepared.paddedCount; ++p)
    {
        scene.prepared.colors[p] = ColorRGBA32(1, 2, 3, 4);
        // A table no sort filled.
        scene.prepared.sortPairs[p] = ParticleSortPair{0xFFFFFFF0u, 0.0f};
    }
    scene.settings.sortMode = 5;
    const std::vector<Vector3f> stored5 = scene.Corners(kWorldBillboards);
    ASSERT_EQ(stored5.size(), unsorted.size());
    // Compares the six real quads and leaves out the two padding ones. Each particle has its own
    // x, so a changed order would show.
    for (size_t v = 0; v < 6 * 4; ++v)
        EXPECT_EQ(stored5[v].x, unsorted[v].x) << v;
}

TEST(ParticleStretchedQuads, CornersFollowTheMotionAndTheCamera)
{
    {
        PlainScene scene(1, 1);
        scene.particles->velocity[1][0] = 2.0f;
        scene.settings.velocityScale = 1.0f;
        scene.settings.lengthScale = 2.0f;
        // The width points to -x: the tail (0, -4, 5) crossed with the head (0, 0, 5) is (-20, 0,
        // 0). The 0.01 tolerance allows for the estimated 1/|u|.
        const Vector3f want[4] = {
            {-0.5f, 0.0f, 5.0f}, {-0.5f, -4.0f, 5.0f}, {0.5f, -4.0f, 5.0f}, {0.5f, 0.0f, 5.0f}};
        ExpectCorners(scene.Corners(&WriteStretchedQuadsNoPivot), 0, want, 0.01f, "the worked example");
        scene.settings.pivot = Vector3f(0.0f, 0.5f, 0.0f);
        // The head moves by 2 × 0.5 × size 1 along the direction of motion, and the tail moves
        // with it, so the length of 4 stays the same.
        const Vector3f forward[4] = {
            {-0.5f, 1.0f, 5.0f}, {-0.5f, -3.0f, 5.0f}, {0.5f, -3.0f, 5.0f}, {0.5f, 1.0f, 5.0f}};
        ExpectCorners(scene.Corners(&WriteStretchedQuads), 0, forward, 0.01f,
                      "pivot y 0.5 moves one size forward");
    }
    {
        // A camera moving with the particle: no relative motion, all corners on the head point.
        PlainScene scene(1, 1);
        scene.particles->velocity[0][0] = 1.0f;
        scene.particles->velocity[2][0] = -2.0f;
        scene.settings.cameraVelocityScale = 1.0f;
        scene.settings.velocityScale = 1.0f;
        scene.params.cameraVelocity = Vector3f(1.0f, 0.0f, -2.0f);
        // With u at 0, head and tail coincide and their cross product vanishes, so the width is 0
        // as well. The result is exact, hence the zero tolerance.
        const Vector3f want[4] = {{0, 0, 5}, {0, 0, 5}, {0, 0, 5}, {0, 0, 5}};
        ExpectCorners(scene.Corners(&WriteStretchedQuadsNoPivot), 0, want, 0.0f, "camera moving along");
    }
}

TEST(ParticlePlaneQuads, HorizontalQuadsTurnAndScaleInTheGroundPlane)
{
    // Half the size times cos(pi/4), the distance of an unrotated corner along each axis.
    const float a = 0.35355339f;
    {
        PlainScene scene(1, 2);
        scene.particles->position[2][0] = 0.0f;
        // Mode 2 quad axes: X = world −x, Y = world +z.
        const Vector3f want[4] = {{-a, 0, a}, {a, 0, a}, {a, 0, -a}, {-a, 0, -a}};
        ExpectCorners(scene.Corners(&WriteHorizontalQuadsNoPivot), 0, want, 1e-6f, "rotation 0");
        // Cancels the built-in pi/4, which puts the corners on the axes themselves at the full
        // half size of 0.5.
        scene.particles->rotation[2][0] = -0.785398185f;
        const Vector3f diamond[4] = {{-0.5f, 0, 0}, {0, 0, 0.5f}, {0.5f, 0, 0}, {0, 0, -0.5f}};
        ExpectCorners(scene.Corners(&WriteHorizontalQuadsNoPivot), 0, diamond, 1e-6f, "rotation -pi/4");
        // Scaling follows the world axes after the rotation: z grows from 0.5 to 1.5, x stays, and
        // the factor 2 has no effect because the quad lies in the plane y = 0.
        scene.params.scale = Vector3f(1.0f, 2.0f, 3.0f);
        const Vector3f scaled[4] = {{-0.5f, 0, 0}, {0, 0, 1.5f}, {0.5f, 0, 0}, {0, 0, -1.5f}};
        ExpectCorners(scene.Corners(&WriteHorizontalQuadsNoPivot), 0, scaled, 1e-6f, "scale (1, 2, 3)");
    }
}
} // namespace
