// The frame values of the particle geometry: the prepared block's layout, the sheet word with its
// clamped tile counts, the size limits, the quad axes and normal values against a double-precision
// model, the main-thread preparation over a renderer and the job's first step.
#include "Runtime/ParticleSystem/ParticleFrameParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// The offsets checked are bytes per padded slot: colours start the block, frame positions follow 4
// bytes a slot later, and sort pairs start at 8 bytes a slot without frame positions or 12 with
// them. A wrong offset would let one array overwrite another.
TEST(PreparedParticleData, BlockLayoutFollowsTheCountAndFlags)
{
    // padded is the count rounded up to a multiple of 4. For 13 particles with both arrays it is
    // 16, so the frame positions start at byte 64, the sort pairs at byte 192, and the block ends
    // at byte 320.
    const struct
    {
        size_t count;
        bool frames;
        bool sorts;
        size_t padded;
    } cases[] = {{1, false, false, 4},
                 {5, true, false, 8},
                 {5, false, true, 8},
                 {8, true, true, 8},
                 {13, true, true, 16}};
    for (const auto& c : cases)
    {
        PreparedParticleData record;
        ASSERT_TRUE(CreatePreparedParticleData(record, c.count, c.frames, c.sorts));
        EXPECT_EQ(record.paddedCount, c.padded) << c.count;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record.colors) % 16, 0u);
        const auto* base = reinterpret_cast<const uint8_t*>(record.colors);
        if (c.frames)
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(record.framePositions), base + 4 * c.padded);
        else
            EXPECT_EQ(record.framePositions, nullptr);
        if (c.sorts)
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(record.sortPairs),
                      base + (c.frames ? 12 : 8) * c.padded);
        else
            EXPECT_EQ(record.sortPairs, nullptr);
        // Every byte of the block is writable (the sanitizer checks the extent).
        std::memset(static_cast<void*>(record.colors), 0xAB,
                    (8 + (c.frames ? 4 : 0) + (c.sorts ? 8 : 0)) * c.padded);
        ReleasePreparedParticleData(record);
        EXPECT_EQ(record.colors, nullptr);
    }
    // A count of zero makes no block: creation returns false with the pointers null, and the
    // record can still be passed to release.
    PreparedParticleData empty;
    EXPECT_FALSE(CreatePreparedParticleData(empty, 0, true, true));
    EXPECT_EQ(empty.colors, nullptr);
    EXPECT_EQ(empty.framePositions, nullptr);
    EXPECT_EQ(empty.sortPairs, nullptr);
    ReleasePreparedParticleData(empty);
}

// Each tile count has 12 bits of the word. Packed without the clamp, 4096 would leave 0 in its
// field and 5000 would leave 904, so both must come out as 4095.
TEST(ParticleSheetValues, TileCountsAreClampedBeforePacking)
{
    const struct
    {
        bool enabled;
        int32_t mode;
        int32_t tilesX, tilesY;
        int32_t channels;
        float flipU;
        int32_t wantX, wantY;
        bool animated, flipped;
    } cases[] = {
        {false, 0, 4, 4, -1, 1.0f, 1, 1, false, false},
        {true, 0, 1, 1, -1, 0.0f, 1, 1, false, false},
        {true, 0, 2, 2, -1, 0.0f, 2, 2, true, false},
        {true, 0, 1, 3, 1, 0.5f, 1, 3, true, true},
        {true, 1, 1, 1, -1, 0.0f, 1, 1, true, false},
        {true, 0, 4096, 2, -1, 0.0f, 4095, 2, true, false},
        {true, 0, 5000, 70000, -1, 0.0f, 4095, 4095, true, false},
        {true, 0, 4095, 1, -1, 0.0f, 4095, 1, true, false},
        // No channel animated: neither the animation nor the flip bit.
        {true, 0, 2, 2, 0, 1.0f, 2, 2, false, false},
    };
    for (const auto& c : cases)
    {
        UVModule uv;
        uv.enabled = c.enabled;
        uv.mode = c.mode;
        uv.tilesX = c.tilesX;
        uv.tilesY = c.tilesY;
        uv.uvChannelMask = c.channels;
        uv.flipU = c.flipU;
        // Three sprites are set in every case, though only mode 1 counts them: a 1 x 1 sheet in
        // that mode has 3 frames and is animated.
        uv.spriteFrames.resize(3);
        const ParticleSheetValues v = ComputeParticleSheetValues(&uv);
        SCOPED_TRACE(testing::Message() << "tiles " << c.tilesX << " x " << c.tilesY << " mode " << c.mode
                                        << (c.enabled ? " on" : " off"));
        EXPECT_EQ(v.word & 0xFFFu, uint32_t(c.wantX));
        EXPECT_EQ((v.word >> 12) & 0xFFFu, uint32_t(c.wantY));
        // The channel mask keeps its low six bits, so -1 packs as 0x3F. It is expected for the
        // disabled module as well, whose tile counts fall back to 1 x 1.
        EXPECT_EQ((v.word >> 24) & 0x3Fu, uint32_t(c.channels) & 0x3Fu);
        EXPECT_EQ((v.word & kParticleSheetAnimatedBit) != 0, c.animated);
        EXPECT_EQ((v.word & kParticleSheetFlipBit) != 0, c.flipped);
        const double frames = c.enabled && c.mode == 1 ? 3.0 : double(c.wantX) * double(c.wantY);
        // Exact comparison holds at the largest sheet too: 4095 x 4095 is 16769025, below 2^24, so
        // a float stores it without rounding.
        EXPECT_EQ(v.totalFrames, float(frames));
        EXPECT_EQ(v.invTilesX, 1.0f / float(c.wantX));
        EXPECT_EQ(v.invTilesY, 1.0f / float(c.wantY));
        EXPECT_GT(v.invTilesX, 0.0f);
    }
    // Without a UV module the word holds a 1 x 1 sheet with no flags, and here the channel bits
    // are zero too.
    const ParticleSheetValues none = ComputeParticleSheetValues(nullptr);
    EXPECT_EQ(none.word, 1u | (1u << 12));
    EXPECT_EQ(none.totalFrames, 1.0f);
}

// A perspective camera fills slots 0 and 1 with -(a · size) / b, an orthographic one slots 2 and 3
// with a · size; the other pair is 0. With a = 2, b = -1 and sizes 0.1 and 0.5 both give 0.2 and
// 1.0, in different slots.
TEST(ParticleSizeLimits, PerspectiveOrthographicAndNonFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        bool ortho;
        float a, b, minSize, maxSize;
        float want[4];
    } cases[] = {
        {false, 2.0f, -1.0f, 0.1f, 0.5f, {0.2f, 1.0f, 0.0f, 0.0f}},
        {false, 1.5f, 0.5f, 0.2f, 0.4f, {-0.6f, -1.2f, 0.0f, 0.0f}},
        {true, 2.0f, -1.0f, 0.1f, 0.5f, {0.0f, 0.0f, 0.2f, 1.0f}},
        // b = 0 divides to infinity (0 / 0 to NaN): the minimum is then 0, the maximum -1 (none).
        {false, 2.0f, 0.0f, 0.1f, 0.5f, {0.0f, -1.0f, 0.0f, 0.0f}},
        {false, 2.0f, 0.0f, 0.0f, 0.0f, {0.0f, -1.0f, 0.0f, 0.0f}},
        {true, inf, 1.0f, 0.1f, 0.5f, {0.0f, 0.0f, 0.0f, -1.0f}},
    };
    for (const auto& c : cases)
    {
        ParticleRenderContext context;
        context.orthographic = c.ortho;
        context.projectionA = c.a;
        context.projectionB = c.b;
        float out[4];
        ComputeParticleSizeLimits(c.minSize, c.maxSize, context, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], c.want[i]) << "a " << c.a << " b " << c.b << " slot " << i;
    }
}

// Builds the quaternion from the half angle, in radians. The axis must have unit length, or the
// result is not a unit quaternion.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
}

// C: a camera at (3, 1, -2) turned about a tilted axis; C⁻¹ beside it.
void MakeCamera(Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld)
{
    const Vector3f axis = Normalize(Vector3f(0.3f, 1.0f, 0.2f));
    // The rotation and the translation both differ from the identity, so a computation that mixed
    // up the two matrices or dropped the translation would give different numbers.
    Matrix4x4fSetTR(cameraToWorld, Vector3f(3.0f, 1.0f, -2.0f), AxisAngle(axis, 0.8f));
    Matrix4x4InvertAffine(cameraToWorld, worldToCamera);
}

struct Vec3d
{
    double x, y, z;
};
// Applies the upper 3 x 3 part alone, as directions and velocities need; the translation in column
// 3 does not enter.
Vec3d Mul3(const Matrix4x4f& m, Vec3d v)
{
    return {m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
            m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
            m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z};
}
Vec3d Normalised(Vec3d v)
{
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 1e-5 ? Vec3d{v.x / l, v.y / l, v.z / l} : Vec3d{0, 0, 0};
}
Vec3d CrossD(Vec3d a, Vec3d b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
void ExpectNear(const Vector3f& got, Vec3d want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

TEST(ParticleQuadValues, AxesAndNormalsMatchTheModelInEveryMode)
{
    ParticleFrameParams base;
    MakeCamera(base.worldToCamera, base.cameraToWorld);
    const float directions[] = {0.0f, 0.35f, 1.0f};
    for (uint16_t mode = 0; mode <= 5; ++mode)
        for (float direction : directions)
        {
            ParticleRenderSettingsCopy settings;
            settings.renderMode = mode;
            settings.normalDirection = direction;
            // A fresh copy for each case, because the call rewrites its input in place:
            // cameraVelocity goes in as a world-space vector and comes out in camera space, so a
            // second call would rotate it twice.
            ParticleFrameParams params = base;
            params.cameraVelocity = Vector3f(1.0f, -2.0f, 0.5f);
            PrepareParticleQuadValues(settings, params);
            SCOPED_TRACE(testing::Message() << "mode " << mode << " direction " << direction);

            const Matrix4x4f& c = base.worldToCamera;
            ExpectNear(params.cameraVelocity, Mul3(c, {1.0, -2.0, 0.5}), "velocity");
            // The quad's axes start in world space, along -x and +z, and are turned into camera
            // space below. Mode 3 alone replaces them before that step.
            Vec3d x{-1, 0, 0}, y{0, 0, 1};
            if (mode == 3)
            {
                y = {0, 1, 0};
                const Vec3d r = Mul3(c, {0, 0, 1});
                // (r.z, 0, -r.x) is perpendicular to r and to the up axis, since r.z · r.x - r.x ·
                // r.z = 0, so the quad stands upright with its side axis level.
                x = Normalised({r.z, 0, -r.x});
            }
            x = Mul3(c, x);
            y = Mul3(c, y);
            ExpectNear(params.quadAxisX, x, "axis x");
            ExpectNear(params.quadAxisY, y, "axis y");

            // The direction runs from 0 to 1 over a quarter turn. 0.35 gives 31.5 degrees, about
            // 0.55 radians, whose cosine 0.853 becomes a bend of 0.603 in mode 0 and stays 0.853
            // in the other modes.
            const double theta = double(direction) * 90.0 * 0.017453292;
            const double k = mode == 0 ? 0.70710677 : 1.0;
            EXPECT_NEAR(params.normalBend, k * std::cos(theta), 1e-6);
            Vec3d e{0, 0, 1};
            if (mode == 3)
                e = Mul3(c, Normalised(CrossD(x, y)));
            else if (mode == 2)
                e = Mul3(c, Normalised(CrossD(y, x)));
            // The normal's constant part is weighted by the sine, the bend by the cosine:
            // direction 0 leaves the bend alone, direction 1 the base normal alone.
            Vec3d b = Mul3(base.cameraToWorld, e);
            b = {b.x * std::sin(theta), b.y * std::sin(theta), b.z * std::sin(theta)};
            ExpectNear(params.baseNormal, b, "base normal");
        }
}

TEST(ParticleQuadValues, NormalDirectionEdgeCases)
{
    ParticleFrameParams base;
    MakeCamera(base.worldToCamera, base.cameraToWorld);
    for (uint16_t mode : {uint16_t(0), uint16_t(1)})
    {
        ParticleRenderSettingsCopy settings;
        settings.renderMode = mode;
        settings.normalDirection = 1.0f;
        ParticleFrameParams params = base;
        PrepareParticleQuadValues(settings, params);
        // The cosine of a quarter turn is not exactly zero in floating point, so direction 1 is
        // compared with a tolerance, while direction 0 below gives an exactly zero base normal.
        EXPECT_NEAR(params.normalBend, 0.0f, 1e-6f) << mode;
        // The camera's z axis in world space: column 2 of C⁻¹.
        const Vector3f z = base.cameraToWorld.GetAxisZ();
        EXPECT_NEAR(params.baseNormal.x, z.x, 1e-6f) << mode;
        EXPECT_NEAR(params.baseNormal.y, z.y, 1e-6f) << mode;
        EXPECT_NEAR(params.baseNormal.z, z.z, 1e-6f) << mode;

        settings.normalDirection = 0.0f;
        // Start again from the unprepared values, as the first call changed params.
        params = base;
        PrepareParticleQuadValues(settings, params);
        EXPECT_FLOAT_EQ(params.normalBend, mode == 0 ? 0.70710677f : 1.0f);
        EXPECT_EQ(params.baseNormal.x, 0.0f);
        EXPECT_EQ(params.baseNormal.y, 0.0f);
        EXPECT_EQ(params.baseNormal.z, 0.0f);
    }
}

TEST(ParticlePrepareForGeometry, ColoursArePaddedAndTheOrderIsMadeOnlyForSortingModes)
{
    ParticleStorage* particles = ParticleStorageCreate(kMemParticles);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    // Five particles pad to eight slots; the check below expects slots 5 to 7 to repeat the colour
    // of particle 4.
    ASSERT_TRUE(ParticleStorageResize(*particles, 5));
    for (size_t i = 0; i < 5; ++i)
    {
        particles->color[i] = ColorRGBA32(uint8_t(10 * i), 20, 30, 255);
        particles->agePercent[i] = float(i) * 10.0f;
        // With this reciprocal the start lifetime is 1, so the remaining lifetime depends on
        // agePercent alone: 1.0, 0.9, 0.8, 0.7 and 0.6 for the five particles.
        particles->invStartLifetime[i] = 1.0f;
    }
    // Mode 0 does not sort, mode 2 does, and 4 lies above the sorting modes and must behave like
    // 0.
    for (uint16_t sortMode : {uint16_t(0), uint16_t(2), uint16_t(4)})
    {
        ParticleFrameParams params;
        MakeCamera(params.worldToCamera, params.cameraToWorld);
        Matrix4x4fSetIdentity(params.particleToWorld);
        params.particleToCamera = params.worldToCamera;
        ParticleRenderSettingsCopy settings;
        settings.sortMode = sortMode;
        PreparedParticleData prepared;
        // The block must be made for the same sort mode that the preparation is given, since that
        // mode decides whether there is room for the pairs.
        ASSERT_TRUE(CreatePreparedParticleData(prepared, 5, false, ParticleSortModeSorts(sortMode)));
        PrepareParticlesForGeometry(*modules, prepared, *particles, params, settings);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(prepared.colors[i], particles->color[i < 5 ? i : 4])
                << "mode " << sortMode << " slot " << i;
        if (sortMode == 2)
        {
            // Most remaining lifetime first: the youngest particle, index 0.
            ASSERT_NE(prepared.sortPairs, nullptr);
            for (size_t i = 0; i < 5; ++i)
                EXPECT_EQ(prepared.sortPairs[i].index, uint32_t(i));
        }
        else
        {
            EXPECT_EQ(prepared.sortPairs, nullptr) << sortMode;
        }
        ReleasePreparedParticleData(prepared);
    }
    ParticleModuleSetDestroy(modules);
    ParticleStorageRelease(particles);
}

class ParticleFrameParamsTest : public enginetests::EngineTest
{
protected:
    ParticleSystemRenderer* NewRenderer()
    {
        GameObject* gameObject = NewGameObject("Particles");
        core::string error;
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            AddComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType(), nullptr, &error));
        // A helper that returns a value cannot use ASSERT_NE, which returns nothing on failure, so
        // the failure is noted here and callers check for null before going on.
        EXPECT_NE(renderer, nullptr) << error.c_str();
        return renderer;
    }
};

TEST_F(ParticleFrameParamsTest, QuadRenderersCopyTheirBuiltStreamLayout)
{
    const struct
    {
        ParticleRenderMode mode;
        bool custom;
        uint16_t stride;
    } cases[] = {{ParticleRenderMode::kBillboard, false, 8},
                 {ParticleRenderMode::kStretch, true, 8 + 4 + 12},
                 {ParticleRenderMode::kMesh, false, 0}};
    for (const auto& c : cases)
    {
        // A new renderer for each case keeps a layout built for one mode out of the next, above
        // all for the zero layout word expected of meshes.
        ParticleSystemRenderer* renderer = NewRenderer();
        ASSERT_NE(renderer, nullptr);
        // The streams are set in every case but count only with custom streams on: the second
        // stream read back is then 4, otherwise the default 1.
        const uint8_t streams[] = {0, 4, 21, 10};
        renderer->SetVertexStreams(streams, 4);
        renderer->SetRenderMode(c.mode);
        renderer->SetUseCustomVertexStreams(c.custom);
        ParticleRenderContext context;
        ParticleFrameSource source;
        ParticleFrameParams params;
        ParticleRenderSettingsCopy settings;
        PrepareParticleFrameParams(*renderer, source, context, params, settings);
        EXPECT_EQ(settings.useCustomVertexStreams, c.custom);
        EXPECT_EQ(settings.blockStride, c.stride) << int(c.mode);
        if (c.mode == ParticleRenderMode::kMesh)
        {
            EXPECT_EQ(renderer->GetVertexLayoutWord(), 0u)
                << "the mesh layout waits for the instancing choice";
            continue;
        }
        EXPECT_EQ(std::memcmp(settings.vertexStreams, renderer->GetVertexLayout().streams, 46), 0);
        EXPECT_EQ(settings.vertexStreams[1], c.custom ? 4 : 1);
    }
}

TEST_F(ParticleFrameParamsTest, TheMainThreadStepFillsMatricesLimitsSheetAndCopy)
{
    ParticleSystemRenderer* renderer = NewRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->SetRenderMode(ParticleRenderMode::kMesh);
    renderer->SetSortMode(3);
    renderer->SetMinParticleSize(0.1f);
    renderer->SetMaxParticleSize(0.6f);
    renderer->SetNormalDirection(0.25f);
    renderer->SetRenderAlignment(0);

    ParticleRenderContext context;
    Matrix4x4f cameraToWorld;
    MakeCamera(context.worldToCamera, cameraToWorld);
    // A depth matrix unlike C, so that the plane shows which one was used.
    Matrix4x4fSetTR(context.depthMatrix, Vector3f(0.5f, -1.0f, 2.0f),
                    AxisAngle(Vector3f(1.0f, 0.0f, 0.0f), 0.4f));
    context.projectionA = 1.7f;
    context.projectionB = -0.9f;
    context.cameraVelocity = Vector3f(0.25f, 0.0f, -1.0f);

    UVModule uv;
    uv.enabled = true;
    // One over the 12-bit limit, so the word, the frame count 4095 x 3 = 12285 and the reciprocal
    // must agree on the clamped value.
    uv.tilesX = 4096;
    uv.tilesY = 3;
    bool keepAxes = false;
    ParticleFrameSource source;
    source.simulatesInWorldSpace = false;
    const Quaternionf rotation = AxisAngle(Normalize(Vector3f(0.0f, 1.0f, 1.0f)), 1.1f);
    Matrix4x4fSetTRS(source.localToWorld, Vector3f(-4.0f, 2.0f, 1.0f), rotation, Vector3f(2.0f, 2.0f, 2.0f));
    source.worldRotation = rotation;
    source.scale = Vector3f(2.0f, 2.0f, 2.0f);
    source.shapeAlignsToDirection = true;
    source.linearColorSpace = true;
    source.uv = &uv;
    // The step writes through this pointer, so keepAxes must outlive the call; it starts false so
    // that a true can only come from the step.
    source.keepRotationAxes = &keepAxes;

    ParticleFrameParams params;
    ParticleRenderSettingsCopy settings;
    PrepareParticleFrameParams(*renderer, source, context, params, settings);

    EXPECT_TRUE(keepAxes) << "mesh particles keep their rotation axes";
    EXPECT_EQ(settings.renderMode, uint16_t(ParticleRenderMode::kMesh));
    EXPECT_EQ(settings.sortMode, 3);
    EXPECT_EQ(settings.renderAlignment, 2) << "the shape module's alignment to direction makes it local";
    EXPECT_EQ(params.linearColor, 1);
    EXPECT_EQ(params.sheetWord & 0xFFFu, 4095u);
    EXPECT_EQ(params.totalFrames, 4095.0f * 3.0f);
    EXPECT_EQ(params.invTilesX, 1.0f / 4095.0f);

    Matrix4x4f rotationOnly;
    // The alignment matrix is expected to carry the rotation alone; the scale of 2 and the
    // translation stay in particleToWorld.
    QuaternionToMatrix(rotation, rotationOnly);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(params.particleToWorld[i], source.localToWorld[i]) << i;
        EXPECT_EQ(params.worldToCamera[i], context.worldToCamera[i]) << i;
        EXPECT_EQ(params.alignment[i], rotationOnly[i]) << i;
        // The context is given world-to-camera only, so the step has to invert it, and the result
        // matches the original within rounding.
        EXPECT_NEAR(params.cameraToWorld[i], cameraToWorld[i], 1e-5f) << i;
    }
    EXPECT_EQ(params.alignment[12], 0.0f);
    // C·M and the depth plane (row 2 of D·M) in double precision.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // M's bottom row is (0, 0, 0, 1), so C's translation enters in column 3 alone and the
            // loop needs three terms.
            double cm = column == 3 ? context.worldToCamera.Get(row, 3) : 0.0;
            for (int k = 0; k < 3; ++k)
            {
                cm += double(context.worldToCamera.Get(row, k)) * source.localToWorld.Get(k, column);
            }
            EXPECT_NEAR(params.particleToCamera.Get(row, column), cm, 1e-5) << row << ", " << column;
            if (row == 2)
            {
                double plane = 0.0;
                for (int k = 0; k < 4; ++k)
                    plane += double(context.depthMatrix.Get(2, k)) * source.localToWorld.Get(k, column);
                EXPECT_NEAR(params.depthPlane[column], plane, 1e-5) << column;
            }
        }
    // Perspective limits: -(a · size) / b.
    EXPECT_FLOAT_EQ(params.sizeLimits[0], -(1.7f * 0.1f) / -0.9f);
    // The minus signs cancel because b is negative: the minimum is 0.17 / 0.9, about 0.189, and
    // the maximum 1.02 / 0.9, about 1.133.
    EXPECT_FLOAT_EQ(params.sizeLimits[1], -(1.7f * 0.6f) / -0.9f);
    EXPECT_EQ(params.sizeLimits[2], 0.0f);
    EXPECT_EQ(params.sizeLimits[3], 0.0f);
    EXPECT_EQ(params.cameraVelocity.z, -1.0f) << "world-space until the job prepares it";
    EXPECT_EQ(params.scale.x, 2.0f);

    // World simulation: M is the identity; without the shape alignment the stored alignment stays
    // and A is the identity; the colour byte needs both the renderer's flag and a linear player.
    const struct
    {
        bool apply, linear;
        uint8_t want;
    } colourCases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto& c : colourCases)
    {
        renderer->SetApplyActiveColorSpace(c.apply);
        renderer->SetRenderMode(ParticleRenderMode::kBillboard);
        source.simulatesInWorldSpace = true;
        source.shapeAlignsToDirection = false;
        source.linearColorSpace = c.linear;
        source.uv = nullptr;
        // Cleared because the mesh pass above set it; the billboard pass must leave it false.
        keepAxes = false;
        PrepareParticleFrameParams(*renderer, source, context, params, settings);
        EXPECT_EQ(params.linearColor, c.want);
        EXPECT_FALSE(keepAxes);
        EXPECT_EQ(settings.renderAlignment, 0);
        EXPECT_EQ(params.totalFrames, 1.0f);
        for (int i = 0; i < 16; ++i)
        {
            // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity even though
            // source.localToWorld still holds the old transform.
            EXPECT_EQ(params.particleToWorld[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
            EXPECT_EQ(params.alignment[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
        }
    }
}
} // namespace
