/*
 * Turns particles into camera-facing, aligned, stretched or flat quads, four particles at a time
 * in SSE lanes. The selection functions pick a writer from the render mode, the need for a pivot
 * and, for billboards, the rotation form and alignment; each writer pairs the shared loop in
 * RunQuadWriter with one builder type. The loop gathers a group, computes its sizes, lets the
 * builder make corners and edge vectors, and passes the result with the output cursor to
 * WriteQuadCorners. A builder's Setup has to run before its first Build, because it stores the
 * values that stay constant over the groups. The gather and corner functions at the end expose the
 * same templates to other callers.
 */
#include "Runtime/ParticleSystem/ParticleQuadWriters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleLaneVectors.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"

namespace
{
using V = ParticleLaneVector;

// Compared with the squared pivot length: (0.003, 0, 0) gives 9e-6 and counts as no pivot, (0.004,
// 0, 0) gives 1.6e-5 and counts as one.
constexpr float kPivotLengthSquaredLimit = 1e-5f;
// Lower bound of the larger side in ComputeSizes, which divides by that side; a particle of size
// zero could otherwise produce 0 / 0.
constexpr float kMinimumSize = 9.99999997e-07f;
// This is π/4, or 45 degrees. PlaneBuilder adds it to the particle's rotation so that its vectors
// point at corners and not at the middle of a side.
constexpr float kQuarterTurn = 0.785398185f;
// The bare reciprocal-square-root estimate is scaled by this to centre its error.
constexpr float kEstimateScale = 1.00195694f;
// Applied to the determinant of the normalised camera matrix, which is close to 1 or -1 for a
// rotation with uniform scale, so the scale itself does not decide the outcome.
constexpr float kDeterminantLimit = 1e-6f;
constexpr uint32_t kRandomMultiplier = 0x6AB51B9Du;

using namespace particle_lanes;

// ---- Gather ----

const uint32_t* SortTable(const PreparedParticleData& prepared, const ParticleRenderSettingsCopy& settings)
{
    // A stored mode that sorts nothing leaves the table unfilled: such a renderer draws unsorted.
    if (prepared.sortPairs == nullptr || !ParticleSortModeSorts(settings.sortMode))
        return nullptr;
    // The pairs are read as a flat run of 32-bit words. Gather takes word 2 × entry as the
    // particle index, so a pair has to be two words with the index first.
    return reinterpret_cast<const uint32_t*>(prepared.sortPairs);
}

// Loads the four particles at drawing positions first to first + 3. Positions, rotations and
// velocities stay in simulation space; sizeX and sizeY may point to the same array when the size
// is uniform.
template <bool k3D>
void Gather(const uint32_t* sortTable, size_t first, const ParticleStorage& particles, const float* sizeX,
            const float* sizeY, const float* frames, ParticleGatheredGroup& out)
{
    const size_t count = particles.GetParticleCount();
    const float* multiplier = particles.usesSpeedMultiplier ? particles.speedMultiplier.data() : nullptr;
    // Four consecutive particles can be loaded directly when nothing is sorted and the group is
    // full. With 6 particles, the group at 0 comes this way and the group at 4 takes the lane loop
    // below, since 4 + 4 is more than 6.
    if (sortTable == nullptr && first + 4 <= count)
    {
        auto load = [&](const ParticleFloatArray& a) { return _mm_loadu_ps(a.data() + first); };
        out.position =
            V{load(particles.position[0]), load(particles.position[1]), load(particles.position[2])};
        out.rotation.z = load(particles.rotation[2]);
        if (k3D && particles.uses3DRotation)
        {
            out.rotation.x = load(particles.rotation[0]);
            out.rotation.y = load(particles.rotation[1]);
        }
        else
        {
            // Without the per-axis rotation arrays the x and y angles are zero, which leaves a
            // plain turn about z.
            out.rotation.x = out.rotation.y = _mm_setzero_ps();
        }
        const __m128 m = multiplier != nullptr ? _mm_loadu_ps(multiplier + first) : Set(1.0f);
        // The velocity used for drawing is the particle's own plus the animated one, times the
        // speed multiplier, which counts as 1 when its array is not in use.
        for (int c = 0; c < 3; ++c)
        {
            const __m128 v = _mm_add_ps(load(particles.velocity[c]), load(particles.animatedVelocity[c]));
            (c == 0 ? out.velocity.x : c == 1 ? out.velocity.y : out.velocity.z) = _mm_mul_ps(v, m);
        }
        out.sizeX = _mm_loadu_ps(sizeX + first);
        out.sizeY = _mm_loadu_ps(sizeY + first);
        out.agePercent = load(particles.agePercent);
        out.randomSeed =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(particles.randomSeed.data() + first));
        out.framePosition = frames != nullptr ? _mm_loadu_ps(frames + first) : _mm_setzero_ps();
        return;
    }
    // One row per value: 0 to 2 position, 3 to 5 rotation, 6 to 8 velocity, 9 and 10 size, 11 age,
    // 12 frame position. The zero fill matters, because lanes without a particle are skipped and
    // keep it.
    alignas(16) float lanes[17][4] = {};
    alignas(16) uint32_t seeds[4] = {};
    for (int l = 0; l < 4; ++l)
    {
        const size_t entry = first + size_t(l);
        // The table is read for all four entries of the group, so it has to be readable up to the
        // count rounded up to a multiple of four.
        const size_t p = sortTable != nullptr ? size_t(sortTable[2 * entry]) : entry;
        // A lane past the end keeps size zero. ComputeSizes then gives it half sizes of zero, so
        // its quad has no area.
        if (p >= count)
            continue;
        const float m = multiplier != nullptr ? multiplier[p] : 1.0f;
        for (int c = 0; c < 3; ++c)
        {
            lanes[c][l] = particles.position[c][p];
            lanes[6 + c][l] = (particles.velocity[c][p] + particles.animatedVelocity[c][p]) * m;
        }
        lanes[5][l] = particles.rotation[2][p];
        if (k3D && particles.uses3DRotation)
        {
            lanes[3][l] = particles.rotation[0][p];
            lanes[4][l] = particles.rotation[1][p];
        }
        lanes[9][l] = sizeX[p];
        lanes[10][l] = sizeY[p];
        lanes[11][l] = particles.agePercent[p];
        lanes[12][l] = frames != nullptr ? frames[p] : 0.0f;
        seeds[l] = particles.randomSeed[p];
    }
    out.position = V{_mm_load_ps(lanes[0]), _mm_load_ps(lanes[1]), _mm_load_ps(lanes[2])};
    out.rotation = V{_mm_load_ps(lanes[3]), _mm_load_ps(lanes[4]), _mm_load_ps(lanes[5])};
    out.velocity = V{_mm_load_ps(lanes[6]), _mm_load_ps(lanes[7]), _mm_load_ps(lanes[8])};
    out.sizeX = _mm_load_ps(lanes[9]);
    out.sizeY = _mm_load_ps(lanes[10]);
    out.agePercent = _mm_load_ps(lanes[11]);
    out.framePosition = _mm_load_ps(lanes[12]);
    out.randomSeed = _mm_load_si128(reinterpret_cast<const __m128i*>(seeds));
}

// ---- The frame every quad writer shares ----

struct QuadSizes
{
    // Half the drawn width and height, after the depth limits and the end-of-life test.
    __m128 halfX, halfY;
    // As gathered, and scaled by the sprite's size (equal outside sprite mode).
    __m128 sizeX, sizeY, scaledSizeX, scaledSizeY;
    // The sprite's pivot offset (zeros outside sprite mode).
    __m128 spritePivotX, spritePivotY;
};

// Values that hold for all groups of one call. The pointers are borrowed from the arguments of
// RunQuadWriter, so a builder must not keep them beyond that call.
struct QuadFrame
{
    const ParticleFrameParams* params;
    const ParticleRenderSettingsCopy* settings;
    const UVModule* uv;
    bool spriteMode;
    V scale;
    LaneMatrix simulationToWorld;
    V simulationTranslation;
};

// Gives the half sizes of four quads. The larger side is held between two limits that grow
// linearly with depth, and both sides are scaled by the same ratio, so the proportions survive.
// For a 2 × 1 particle with limits 0 and 1.5, m is 2, h becomes 0.75 and the ratio 0.375, which
// gives halves of 0.75 and 0.375: a quad of 1.5 × 0.75.
QuadSizes ComputeSizes(const QuadFrame& frame, const ParticleGatheredGroup& g)
{
    const ParticleFrameParams& params = *frame.params;
    QuadSizes s;
    s.sizeX = s.scaledSizeX = g.sizeX;
    s.sizeY = s.scaledSizeY = g.sizeY;
    s.spritePivotX = s.spritePivotY = _mm_setzero_ps();
    if (frame.spriteMode)
    {
        alignas(16) float frames[4], scaleX[4], scaleY[4], pivotX[4], pivotY[4];
        // Frame positions are fractions of the whole sheet: position 0.6 of 4 frames gives 2.4,
        // which selects sprite 2 below.
        _mm_store_ps(frames, _mm_mul_ps(Set(params.totalFrames), g.framePosition));
        const size_t spriteCount = frame.uv->spriteFrames.size();
        for (int l = 0; l < 4; ++l)
        {
            // With an empty sprite list these neutral values stand, and the sizes equal those
            // outside sprite mode.
            scaleX[l] = scaleY[l] = 1.0f;
            pivotX[l] = pivotY[l] = 0.0f;
            if (spriteCount == 0)
                continue;
            // A NaN fails both comparisons of the next step and selects sprite 0, so it never
            // reaches the integer conversion.
            const float f = std::floor(frames[l]);
            // Frame positions outside [0, 1) read the nearest sprite.
            const size_t e = f >= float(spriteCount) ? spriteCount - 1 : (f > 0.0f ? size_t(f) : 0);
            const SpriteFrame& sprite = frame.uv->spriteFrames[e];
            scaleX[l] = sprite.relativeSize.x;
            scaleY[l] = sprite.relativeSize.y;
            pivotX[l] = sprite.pivotOffset.x;
            pivotY[l] = sprite.pivotOffset.y;
        }
        s.scaledSizeX = _mm_mul_ps(g.sizeX, _mm_load_ps(scaleX));
        s.scaledSizeY = _mm_mul_ps(g.sizeY, _mm_load_ps(scaleY));
        s.spritePivotX = _mm_load_ps(pivotX);
        s.spritePivotY = _mm_load_ps(pivotY);
    }
    const V& p = g.position;
    const float* plane = params.depthPlane;
    // The depth is the plane equation evaluated at the gathered position, so the plane has to be
    // given in simulation space, not in world space.
    const __m128 depth =
        _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(Set(plane[0]), p.x), _mm_mul_ps(Set(plane[1]), p.y)),
                              _mm_mul_ps(Set(plane[2]), p.z)),
                   Set(plane[3]));
    const float* limits = params.sizeLimits;
    const __m128 minLimit = _mm_add_ps(Set(limits[2]), _mm_mul_ps(Set(limits[0]), depth));
    const __m128 maxLimit = _mm_add_ps(Set(limits[3]), _mm_mul_ps(Set(limits[1]), depth));
    // The larger side is measured after the sprite's scale, so the limits apply to the shape that
    // is drawn.
    const __m128 m = _mm_max_ps(_mm_max_ps(s.scaledSizeX, s.scaledSizeY), Set(kMinimumSize));
    const __m128 zero = _mm_setzero_ps();
    // A negative lower limit masks h to zero and the quad collapses. A negative upper limit works
    // differently: it leaves h uncapped.
    __m128 h = _mm_and_ps(_mm_cmpge_ps(minLimit, zero), _mm_mul_ps(Set(0.5f), _mm_max_ps(m, minLimit)));
    h = LaneSelect({_mm_cmpge_ps(maxLimit, zero)}, _mm_min_ps(h, _mm_mul_ps(Set(0.5f), maxLimit)), h);
    const __m128 ratio = _mm_div_ps(h, m);
    // The end of life (and a NaN age) draws with zero size.
    const __m128 alive = _mm_cmplt_ps(g.agePercent, Set(100.0f));
    s.halfX = _mm_and_ps(alive, _mm_mul_ps(s.scaledSizeX, ratio));
    s.halfY = _mm_and_ps(alive, _mm_mul_ps(s.scaledSizeY, ratio));
    return s;
}

// One step of a xorshift generator whose x and w words are derived directly from the seed, so no
// state is stored: the same seed and offsets give the same 23-bit result in each call.
uint32_t FlipDraw(uint32_t seed, uint32_t xOffset, uint32_t wOffset)
{
    const uint32_t x = seed + xOffset;
    const uint32_t w = seed * kRandomMultiplier + wOffset;
    const uint32_t t = x ^ (x << 11);
    return ((w ^ (w >> 19)) ^ (t ^ (t >> 8))) & 0x7FFFFFu;
}

// Chooses for each lane whether its texture is mirrored in u, in v or in both, by changing which
// corner record each corner reads. The choice depends on the particle's seed and the two flip
// chances alone, so it does not flicker between frames while these stay the same.
void RandomFlipMap(__m128i seeds, const UVModule& uv, ParticleCornerRecordMap& map)
{
    // Indexed by flip, then corner. Bit 0 mirrors u and swaps records 0 with 1 and 2 with 3; bit 1
    // mirrors v and swaps 0 with 3 and 1 with 2; with both set, opposite corners trade places.
    static constexpr int32_t kMaps[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
    // These bits are the float just above 2^-23, which brings a 23-bit draw into the range 0 to 1.
    const float unit = std::bit_cast<float>(0x34000001u);
    alignas(16) uint32_t s[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), seeds);
    alignas(16) int32_t records[4][4];
    for (int l = 0; l < 4; ++l)
    {
        // The two draws use different offsets, so that mirroring in u does not decide mirroring in
        // v.
        const float u = float(FlipDraw(s[l], 0x294FB5C7u, 0x1B0C434Au)) * unit;
        const float v = float(FlipDraw(s[l], 0x00D4CB82u, 0x1C2C4FF9u)) * unit;
        // The comparison is strict, so a chance of 0 never flips. A chance of 0.25 flips for a
        // draw of 0x100000, which scales to about 0.125.
        const int flip = (uv.flipU > u ? 1 : 0) + (uv.flipV > v ? 2 : 0);
        for (int c = 0; c < 4; ++c)
            records[c][l] = kMaps[flip][c];
    }
    for (int c = 0; c < 4; ++c)
        map.record[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(records[c]));
}

// The common frame: setup, groups, the release. Builder::Build makes the corners and edge
// directions of one group.
template <bool k3D, class Builder>
void RunQuadWriter(uint8_t*& cursor, const ParticleFrameParams& params,
                   const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                   const ParticleStorage& particles, const PreparedParticleData& prepared, Builder& builder)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    // The prepared arrays are indexed by particle, so they must have been made for exactly this
    // count. On a mismatch nothing is written and the cursor stays where it was.
    if (prepared.colors == nullptr || prepared.count != count)
    {
        ErrorStringMsg("Particle geometry for %zu particles has prepared data for %zu", count,
                       prepared.count);
        return;
    }
    // Denormal results are flushed to zero while this object lives, that is, until the function
    // returns.
    LaneFlushToZeroScope flushToZero;
    // The count rounded up to whole groups of four: 6 particles give 8.
    const size_t padded = (count + 3) & ~size_t(3);
    const bool custom = settings.useCustomVertexStreams;
    // The fixed layout needs no staged streams, so its stride, and with it the block size, is
    // zero.
    const size_t stride = custom ? settings.blockStride : 0;
    ParticleStagingBlock block(stride * padded);
    if (block.Data() == nullptr)
    {
        ErrorStringMsg("No room for the particle stream block of %zu particles", count);
        return;
    }
    ParticleStreamSlots slots = {};
    // The custom streams of all particles are staged before the first quad is made; if that fails,
    // the call ends with the cursor unmoved.
    if (custom && !WriteParticleStreams(settings.vertexStreams, block.Data(), stride, k3D, params, particles,
                                        prepared, slots, false))
        return;

    ParticleUV0Records uv0;
    ParticleUV1Records uv1;
    ParticleCornerRecordMap map;
    // Sets the records up once. Without a sheet or random flips nothing in the loop changes them,
    // and all groups share these values.
    InitParticleQuadRecords(uv0, uv1, map);

    const uint32_t word = params.sheetWord;
    // An animated sheet also needs its prepared frame positions; without them the quads keep the
    // initial texture records.
    const bool sheet = (word & kParticleSheetAnimatedBit) != 0 && prepared.framePositions != nullptr;
    const bool flip = (word & kParticleSheetFlipBit) != 0;
    const uint32_t sheetFlags = (word >> kParticleSheetChannelShift) & kParticleSheetChannelMask;

    QuadFrame frame;
    frame.params = &params;
    frame.settings = &settings;
    frame.uv = &modules.uv;
    frame.spriteMode = sheet && modules.uv.mode == kUVModeSpriteList;
    frame.scale = Broadcast(params.scale);
    float m[9];
    Upper3x3(params.particleToWorld, m);
    frame.simulationToWorld = BroadcastMatrix(m);
    frame.simulationTranslation = Broadcast(params.particleToWorld.GetPosition());
    // Comes after the frame's fields are filled, because the builders read the parameters,
    // settings and scale through it.
    builder.Setup(frame);

    ParticleQuadCornerSetup setup;
    // Gather and WriteQuadCorners receive the same table, so both follow one drawing order.
    setup.sortTable = SortTable(prepared, settings);
    setup.fixedLayout = !custom;
    setup.slots = &slots;
    setup.blockBase = block.Data();
    setup.blockStride = stride;
    // Equals the number of records the staging block was sized for.
    setup.indexLimit = padded;
    std::memcpy(setup.simulationToWorld, m, sizeof(m));
    setup.normalBend = params.normalBend;
    setup.baseNormal[0] = params.baseNormal.x;
    setup.baseNormal[1] = params.baseNormal.y;
    setup.baseNormal[2] = params.baseNormal.z;
    setup.colors = reinterpret_cast<const uint32_t*>(prepared.colors);

    // Without the array of current sizes a particle keeps its start size throughout its life.
    const ParticleFloatArray* sizes = particles.usesSize ? particles.size : particles.startSize;
    const float* sizeX = sizes[0].data();
    // Without 3D sizes the x size also serves as the height.
    const float* sizeY = particles.uses3DSize ? sizes[1].data() : sizes[0].data();
    const float* frames = sheet ? prepared.framePositions : nullptr;

    // A group takes 4 × 4 = 16 vertices, and a partly filled one counts in full. A limit of 100
    // vertices allows 6 groups, so drawing stops after 24 particles.
    const size_t maxGroups = settings.maxVertices / 16;
    for (size_t i = 0; i < count && i / 4 < maxGroups; i += 4)
    {
        ParticleGatheredGroup g;
        Gather<k3D>(setup.sortTable, i, particles, sizeX, sizeY, frames, g);
        // The centre is moved to world space here, but g.position stays in simulation space, where
        // ComputeSizes needs it.
        const V world = Add(frame.simulationToWorld.Apply(g.position), frame.simulationTranslation);
        const QuadSizes sizesOfGroup = ComputeSizes(frame, g);
        ParticleQuadGroup quad;
        builder.Build(frame, g, world, sizesOfGroup, quad);
        // Set after Build, which fills the corners and edges only; the velocities passed on are
        // still in simulation space.
        quad.centers = world;
        quad.velocities = g.velocity;
        // The map is rewritten for each group because it depends on the seeds of the four
        // particles.
        if (flip)
            RandomFlipMap(g.randomSeed, modules.uv, map);
        if (sheet)
            ComputeSheetUVs(params, _mm_mul_ps(Set(params.totalFrames), g.framePosition), sheetFlags,
                            modules.uv, !custom, uv0, uv1);
        WriteQuadCorners(setup, i, quad, uv0, uv1, map, cursor);
    }
}

// ---- Billboards ----

template <bool k3D>
void RotationColumns(const V& rotation, V (&columns)[3])
{
    // Each output holds the x, y and z weights for mixing the alignment axes into one rotated quad
    // axis. With x and y angles of zero this branch gives the same result as the other one.
    if constexpr (k3D)
    {
        // The three-angle form turns by the negated angles: the polynomial's second output is −sin.
        __m128 sx, cx, sy, cy, sz, cz;
        const __m128 zero = _mm_setzero_ps();
        LaneSinCos(_mm_sub_ps(zero, rotation.x), sx, cx);
        LaneSinCos(_mm_sub_ps(zero, rotation.y), sy, cy);
        LaneSinCos(_mm_sub_ps(zero, rotation.z), sz, cz);
        sx = _mm_sub_ps(zero, sx);
        sy = _mm_sub_ps(zero, sy);
        sz = _mm_sub_ps(zero, sz);
        const __m128 sxsy = _mm_mul_ps(sx, sy);
        const __m128 sxcy = _mm_mul_ps(sx, cy);
        columns[0] =
            V{_mm_sub_ps(_mm_mul_ps(cy, cz), _mm_mul_ps(sxsy, sz)), _mm_sub_ps(zero, _mm_mul_ps(cx, sz)),
              _mm_add_ps(_mm_mul_ps(sy, cz), _mm_mul_ps(sxcy, sz))};
        columns[1] = V{_mm_add_ps(_mm_mul_ps(cy, sz), _mm_mul_ps(sxsy, cz)), _mm_mul_ps(cx, cz),
                       _mm_sub_ps(_mm_mul_ps(sy, sz), _mm_mul_ps(sxcy, cz))};
        columns[2] = V{_mm_sub_ps(zero, _mm_mul_ps(cx, sy)), sx, _mm_mul_ps(cx, cy)};
    }
    else
    {
        __m128 sz, cz;
        LaneSinCos(rotation.z, sz, cz);
        const __m128 zero = _mm_setzero_ps();
        // A positive angle turns the quad's x axis towards -y: at 90 degrees the weights are (0,
        // -1, 0), and the y axis then takes the place of x with (1, 0, 0).
        columns[0] = V{cz, _mm_sub_ps(zero, sz), zero};
        columns[1] = V{sz, cz, zero};
        columns[2] = V{zero, zero, Set(1.0f)};
    }
}

// Corners from the alignment basis (columns X, Y, Z, already scaled).
template <bool k3D>
void BillboardCornersFromBasis(const BillboardCornerInputs& in, const V& axisX, const V& axisY,
                               const V& axisZ, ParticleQuadGroup& out)
{
    // The rotation is applied within the alignment basis, so the particle's angles are relative to
    // the camera, world, local, facing or velocity axes that were passed in.
    V r[3];
    RotationColumns<k3D>(in.rotation, r);
    const V ex = Combine(axisX, r[0].x, axisY, r[0].y, axisZ, r[0].z);
    const V ey = Combine(axisX, r[1].x, axisY, r[1].y, axisZ, r[1].z);
    const V ez = Combine(axisX, r[2].x, axisY, r[2].y, axisZ, r[2].z);
    // The pivot is measured along the rotated axes, so the offset turns with the quad.
    const V pivot = Combine(ex, in.pivot.x, ey, in.pivot.y, ez, in.pivot.z);
    const V dx = Mul(ex, in.halfX);
    const V dy = Mul(ey, in.halfY);
    // Corners run from (-x, +y) over (+x, +y) and (+x, -y) to (-x, -y). With halves of 1 and 0.5
    // and no pivot, corner 0 lies at (-1, 0.5) in the quad's axes. The two stored edges are the
    // offsets of corners 0 and 1 from the particle, pivot included.
    out.edge0 = Add(Sub(pivot, dx), dy);
    out.edge1 = Add(Add(pivot, dx), dy);
    const V edge2 = Sub(Add(pivot, dx), dy);
    const V edge3 = Sub(Sub(pivot, dx), dy);
    out.corners[0] = Add(in.world, out.edge0);
    out.corners[1] = Add(in.world, out.edge1);
    out.corners[2] = Add(in.world, edge2);
    out.corners[3] = Add(in.world, edge3);
}

// Builds a basis per particle whose z axis runs from the camera to the particle, so quads away
// from the screen centre turn towards the camera position and are not parallel to the screen.
template <bool k3D>
void FacingCorners(const BillboardCornerInputs& in, const Vector3f& cameraPosition, const Vector3f& cameraUp,
                   const Vector3f& scale, ParticleQuadGroup& out)
{
    // A particle exactly at the camera position has no direction and takes the z axis.
    const V f = NormalizeOr(Sub(in.world, Broadcast(cameraPosition)), Vector3f(0.0f, 0.0f, 1.0f));
    // The cross product vanishes when the particle lies straight along the camera's up axis; the
    // world x axis then stands in.
    const V x = NormalizeOr(Cross(Broadcast(cameraUp), f), Vector3f(1.0f, 0.0f, 0.0f));
    // Needs no normalising, since f and x are perpendicular unit vectors.
    const V y = Cross(f, x);
    BillboardCornersFromBasis<k3D>(in, Mul(x, Set(scale.x)), Mul(y, Set(scale.y)), Mul(f, Set(scale.z)), out);
}

// Builds a basis per particle with z along the velocity, so an unrotated quad stands across the
// direction of travel. The velocity comes in simulation space and the axes leave in world space.
template <bool k3D>
void VelocityCorners(const BillboardCornerInputs& in, const float (&simulationToWorld)[9], const V& velocity,
                     const Vector3f& scale, ParticleQuadGroup& out)
{
    const LaneMatrix m = BroadcastMatrix(simulationToWorld);
    const V d = NormalizeOr(velocity, Vector3f(0.0f, 0.0f, 1.0f));
    // A quarter turn of the direction within the simulation's XY plane, so it is perpendicular to
    // d. It is zero for motion purely along z, where the next line falls back to the world x axis.
    const V side{_mm_sub_ps(_mm_setzero_ps(), d.y), d.x, _mm_setzero_ps()};
    const V x = NormalizeOr(m.Apply(side), Vector3f(1.0f, 0.0f, 0.0f));
    // Not normalised again: a scale in the matrix stays in z and, through the cross product, in y
    // as well, while x has unit length.
    const V z = m.Apply(d);
    const V y = Cross(z, x);
    BillboardCornersFromBasis<k3D>(in, Mul(x, Set(scale.x)), Mul(y, Set(scale.y)), Mul(z, Set(scale.z)), out);
}

// Billboards for one combination of pivot, rotation form and alignment. The choices are template
// arguments, so the per-group code holds no branches for them.
template <bool kPivot, bool k3D, BillboardAlignmentGroup kAlignment>
struct BillboardBuilder
{
    V axes[3];
    Vector3f cameraPosition, cameraUp, scale;
    float simulationToWorld[9];

    void Setup(const QuadFrame& frame)
    {
        const ParticleFrameParams& params = *frame.params;
        scale = params.scale;
        cameraPosition = params.cameraToWorld.GetPosition();
        cameraUp = params.cameraToWorld.GetAxisY();
        Upper3x3(params.particleToWorld, simulationToWorld);
        // The shared axes are filled for this group alone; the facing and velocity forms compute
        // axes per particle and leave these unset.
        if constexpr (kAlignment == BillboardAlignmentGroup::kViewWorldLocal)
        {
            // The camera axes are the default: a renderAlignment other than 1 (world) or 2 (the
            // alignment matrix) keeps them.
            Vector3f x = params.cameraToWorld.GetAxisX(), y = cameraUp, z = params.cameraToWorld.GetAxisZ();
            if (frame.settings->renderAlignment == 1)
            {
                x = Vector3f(1.0f, 0.0f, 0.0f);
                y = Vector3f(0.0f, 1.0f, 0.0f);
                z = Vector3f(0.0f, 0.0f, 1.0f);
            }
            else if (frame.settings->renderAlignment == 2)
            {
                x = params.alignment.GetAxisX();
                y = params.alignment.GetAxisY();
                z = params.alignment.GetAxisZ();
            }
            axes[0] = MulComponents(Broadcast(x), frame.scale);
            axes[1] = MulComponents(Broadcast(y), frame.scale);
            axes[2] = MulComponents(Broadcast(z), frame.scale);
        }
    }

    void Build(const QuadFrame& frame, const ParticleGatheredGroup& g, const V& world, const QuadSizes& s,
               ParticleQuadGroup& out) const
    {
        BillboardCornerInputs in;
        in.world = world;
        in.rotation = g.rotation;
        in.halfX = s.halfX;
        in.halfY = s.halfY;
        in.pivot = V{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        if constexpr (kPivot)
        {
            const Vector3f& pivot = frame.settings->pivot;
            // The renderer's pivot scales with the gathered size, the sprite's with the
            // sprite-scaled size. Both are sizes from before the depth limits, so a quad shrunk by
            // a limit keeps its full offset.
            in.pivot.x =
                _mm_add_ps(_mm_mul_ps(Set(pivot.x), s.sizeX), _mm_mul_ps(s.scaledSizeX, s.spritePivotX));
            in.pivot.y =
                _mm_add_ps(_mm_mul_ps(Set(pivot.y), s.sizeY), _mm_mul_ps(s.scaledSizeY, s.spritePivotY));
            // Quads have no depth of their own, so the z pivot is measured in units of the x size.
            in.pivot.z = _mm_mul_ps(Set(pivot.z), s.sizeX);
        }
        if constexpr (kAlignment == BillboardAlignmentGroup::kFacing)
            FacingCorners<k3D>(in, cameraPosition, cameraUp, scale, out);
        else if constexpr (kAlignment == BillboardAlignmentGroup::kVelocity)
            VelocityCorners<k3D>(in, simulationToWorld, g.velocity, scale, out);
        else
            BillboardCornersFromBasis<k3D>(in, axes[0], axes[1], axes[2], out);
    }
};

// ---- Stretched quads ----

template <bool kPivot>
struct StretchedBuilder
{
    // Stretched quads are laid out in camera space, with the camera at the origin, and moved back
    // to world space at the end. There the position of a point is also its viewing direction,
    // which is what finding the width direction in Build relies on.
    LaneMatrix cameraToWorld, cameraFromWorld, particleToCamera;
    V cameraPosition, cameraVelocity;
    float headScale, velocityScale, lengthScale, pivotX;

    void Setup(const QuadFrame& frame)
    {
        const ParticleFrameParams& params = *frame.params;
        const ParticleRenderSettingsCopy& settings = *frame.settings;
        float r[9];
        Upper3x3(params.cameraToWorld, r);
        cameraToWorld = BroadcastMatrix(r);
        cameraPosition = Broadcast(params.cameraToWorld.GetPosition());
        float inverse[9];
        InvertCameraRotation(r, inverse);
        cameraFromWorld = BroadcastMatrix(inverse);
        float mc[9];
        Upper3x3(params.particleToCamera, mc);
        particleToCamera = BroadcastMatrix(mc);
        // Subtracted in Build from a velocity already in camera space, so the camera's velocity
        // has to be expressed in that space as well.
        cameraVelocity = Broadcast(params.cameraVelocity * (settings.cameraVelocityScale * params.scale.x));
        // The y pivot shifts the streak along its motion and the x pivot sideways. The x pivot is
        // doubled because it multiplies a half width: 0.5 shifts by half the drawn width.
        headScale = 2.0f * settings.pivot.y;
        velocityScale = settings.velocityScale;
        lengthScale = settings.lengthScale * params.scale.x;
        pivotX = 2.0f * settings.pivot.x;
    }

    // The inverse of the camera rotation through its normalised form; a near-singular one takes the
    // pseudo-inverse, a zero one gives zeros.
    static void InvertCameraRotation(const float (&r)[9], float (&out)[9])
    {
        float q = 0.0f;
        for (float v : r)
            q += v * v;
        // About a third of the sum of squares, the mean squared column length. A rotation scaled
        // by 2 has a sum of 12, so q is about 4 and s about 0.5.
        q *= 0.333332986f;
        std::fill(std::begin(out), std::end(out), 0.0f);
        // Written as a negated comparison so that a NaN also leaves through here, with the zeros
        // filled in above.
        if (!(q >= 1e-30f))
            return;
        alignas(16) float estimate[4];
        _mm_store_ps(estimate, LaneReciprocalSqrtEstimate(Set(q)));
        // An estimate is good enough: the same factor scales n and multiplies its inverse again at
        // the end, so its error cancels.
        const float s = estimate[0] * kEstimateScale;
        Matrix3x3f n;
        for (int i = 0; i < 9; ++i)
            n[i] = r[i] * s;
        const float a = n.Get(0, 0), b = n.Get(0, 1), c = n.Get(0, 2);
        const float d = n.Get(1, 0), e = n.Get(1, 1), f = n.Get(1, 2);
        const float g = n.Get(2, 0), h = n.Get(2, 1), k = n.Get(2, 2);
        // The adjugate, that is, the cofactors already transposed; divided by the determinant it
        // is the inverse of n.
        const float adj[3][3] = {{e * k - f * h, c * h - b * k, b * f - c * e},
                                 {f * g - d * k, a * k - c * g, c * d - a * f},
                                 {d * h - e * g, b * g - a * h, a * e - b * d}};
        const float det = a * adj[0][0] + b * adj[1][0] + c * adj[2][0];
        if (std::fabs(det) > kDeterminantLimit)
        {
            // Since n is r times s, the inverse of r is the inverse of n times s. Both factors go
            // into one multiplication.
            const float factor = s / det;
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    out[3 * column + row] = adj[row][column] * factor;
            return;
        }
        // Reached when the axes nearly lie in one plane, where dividing by the determinant would
        // blow up. The result needs the same factor s.
        Matrix3x3f pseudo;
        Matrix3x3fPseudoInverse(n, pseudo);
        for (int i = 0; i < 9; ++i)
            out[i] = pseudo[i] * s;
    }

    void Build(const QuadFrame& frame, const ParticleGatheredGroup& g, const V& world, const QuadSizes& s,
               ParticleQuadGroup& out) const
    {
        // The motion as seen by the camera, which sets both the direction and the length of the
        // streak.
        const V u = Sub(particleToCamera.Apply(g.velocity), cameraVelocity);
        const __m128 uu = Dot(u, u);
        // The reciprocal speed, masked to zero for a particle that hardly moves; an infinite
        // estimate times a zero velocity would otherwise give NaN.
        const __m128 r = _mm_and_ps(SquaredLengthAboveGuard(uu),
                                    _mm_mul_ps(LaneReciprocalSqrtEstimate(uu), Set(kEstimateScale)));
        const V p = cameraFromWorld.Apply(Sub(world, cameraPosition));
        V head = p;
        if constexpr (kPivot)
            head = Add(p, Mul(u, _mm_mul_ps(_mm_mul_ps(Set(headScale), s.scaledSizeY), r)));
        // The tail trails the head by speed × velocityScale plus size × lengthScale. A speed of 3
        // with a velocity scale of 0.1, a size of 1 and a length scale of 2 gives 0.3 + 2 = 2.3.
        const V tail =
            Sub(head, Mul(u, _mm_add_ps(Set(velocityScale),
                                        _mm_mul_ps(_mm_mul_ps(Set(lengthScale), s.scaledSizeY), r))));
        // Perpendicular to the plane through the camera and the streak, which makes the width run
        // across the streak on screen.
        const V across = Cross(tail, head);
        const __m128 squared = _mm_add_ps(_mm_mul_ps(across.x, across.x), _mm_mul_ps(across.y, across.y));
        // A streak of no length, or one pointing straight at the camera, has no across direction.
        // The mask then gives a width of zero and the quad has no area.
        const __m128 keep = SquaredLengthAboveGuard(squared);
        const __m128 inverse = LaneReciprocalSqrt(squared);
        const __m128 nx = _mm_and_ps(keep, _mm_mul_ps(across.x, inverse));
        const __m128 ny = _mm_and_ps(keep, _mm_mul_ps(across.y, inverse));
        // The z part is dropped, so the width runs parallel to the camera's XY plane.
        const V e{_mm_mul_ps(s.halfX, nx), _mm_mul_ps(s.halfX, ny), _mm_setzero_ps()};
        const V width = MulComponents(cameraToWorld.Apply(e), frame.scale);
        // Without a pivot the head is the particle's centre, so its world position is used
        // directly and only the tail needs converting.
        V headWorld = world;
        V tailWorld = Add(cameraPosition, cameraToWorld.Apply(tail));
        if constexpr (kPivot)
        {
            const V o = Mul(e, Set(pivotX));
            headWorld = Add(cameraPosition, cameraToWorld.Apply(Add(head, o)));
            tailWorld = Add(cameraPosition, cameraToWorld.Apply(Add(tail, o)));
        }
        // The order runs around the quad: head, tail, then tail and head on the other side. Both
        // edges are the same width vector, since the two ends are equally wide.
        out.corners[0] = Add(headWorld, width);
        out.corners[1] = Add(tailWorld, width);
        out.corners[2] = Sub(tailWorld, width);
        out.corners[3] = Sub(headWorld, width);
        out.edge0 = width;
        out.edge1 = width;
    }
};

// ---- Horizontal and vertical quads ----

template <bool kPivot, bool kVertical>
struct PlaneBuilder
{
    // A quad in the plane of the frame's two quad axes, which are given in camera space. The
    // particle's z rotation turns it within that plane.
    LaneMatrix cameraToWorld;
    V axisX, axisY;
    Vector3f pivot;

    void Setup(const QuadFrame& frame)
    {
        float r[9];
        Upper3x3(frame.params->cameraToWorld, r);
        cameraToWorld = BroadcastMatrix(r);
        axisX = Broadcast(frame.params->quadAxisX);
        axisY = Broadcast(frame.params->quadAxisY);
        pivot = frame.settings->pivot;
    }

    void Build(const QuadFrame& frame, const ParticleGatheredGroup& g, const V& world, const QuadSizes& s,
               ParticleQuadGroup& out) const
    {
        __m128 sine, cosine;
        // The extra 45 degrees make b point at a corner: at rotation 0 both sine and cosine are
        // about 0.707, so b mixes the two axes equally.
        LaneSinCos(_mm_add_ps(g.rotation.z, Set(kQuarterTurn)), sine, cosine);
        const V b = Add(Mul(axisX, _mm_mul_ps(cosine, s.halfX)), Mul(axisY, _mm_mul_ps(sine, s.halfY)));
        // The same formula as b with the angle a quarter turn further on, which gives the next
        // corner. The other two corners are the negatives of these.
        const V a = Sub(Mul(axisY, _mm_mul_ps(cosine, s.halfY)), Mul(axisX, _mm_mul_ps(sine, s.halfX)));
        // The frame's scale is applied per component after the turn to world space, so it
        // stretches along the world axes and not along the quad's own.
        const V bw = MulComponents(cameraToWorld.Apply(b), frame.scale);
        const V aw = MulComponents(cameraToWorld.Apply(a), frame.scale);
        V base = world;
        if constexpr (kPivot)
        {
            __m128 sr, cr;
            // The pivot turns by the particle's own angle, without the 45 degrees that serve the
            // corners.
            LaneSinCos(g.rotation.z, sr, cr);
            const __m128 px =
                _mm_add_ps(_mm_mul_ps(Set(pivot.x), s.sizeX), _mm_mul_ps(s.scaledSizeX, s.spritePivotX));
            const __m128 py =
                _mm_add_ps(_mm_mul_ps(Set(pivot.y), s.sizeY), _mm_mul_ps(s.scaledSizeY, s.spritePivotY));
            const __m128 pz = _mm_mul_ps(Set(pivot.z), s.sizeX);
            V local;
            // The vertical form turns px and py in the camera's XY plane; the horizontal one keeps
            // px and turns py and pz in its YZ plane. At rotation 0 an offset of (0, 1, 0) stays
            // as it is in the first and becomes (0, 0, 1) in the second.
            if constexpr (kVertical)
                local = V{_mm_add_ps(_mm_mul_ps(px, cr), _mm_mul_ps(py, sr)),
                          _mm_sub_ps(_mm_mul_ps(py, cr), _mm_mul_ps(px, sr)), pz};
            else
                local = V{px, _mm_sub_ps(_mm_mul_ps(pz, cr), _mm_mul_ps(py, sr)),
                          _mm_add_ps(_mm_mul_ps(py, cr), _mm_mul_ps(pz, sr))};
            base = Add(world, MulComponents(cameraToWorld.Apply(local), frame.scale));
        }
        out.corners[0] = Add(base, bw);
        out.corners[1] = Add(base, aw);
        out.corners[2] = Sub(base, bw);
        out.corners[3] = Sub(base, aw);
        // Measured from the quad's centre, so the pivot shift is not part of these edges.
        out.edge0 = bw;
        out.edge1 = aw;
    }
};

template <bool k3D, class Builder>
void RunWithBuilder(uint8_t*& cursor, const ParticleFrameParams& params,
                    const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                    const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    // The builder starts without values; RunQuadWriter calls its Setup before the first group.
    Builder builder;
    RunQuadWriter<k3D>(cursor, params, settings, modules, particles, prepared, builder);
}
} // namespace

// Decides between the writers with and without pivot code. Sprite lists need the pivot form even
// when the renderer's pivot is zero, because sprites carry offsets of their own.
bool ParticleQuadWriterUsesPivot(const ParticleRenderSettingsCopy& settings, const ParticleStorage& particles,
                                 const ParticleModuleSet& modules)
{
    return SqrMagnitude(settings.pivot) > kPivotLengthSquaredLimit || particles.uses3DSize ||
           (modules.uv.enabled && modules.uv.mode == kUVModeSpriteList);
}

// Joins the alignments whose axes are the same for all particles into one group; the exact one
// among them is resolved later, in BillboardBuilder::Setup. Unknown values end up in that group
// too.
BillboardAlignmentGroup GetBillboardAlignmentGroup(int32_t renderAlignment)
{
    if (renderAlignment == 3)
        return BillboardAlignmentGroup::kFacing;
    if (renderAlignment == 4)
        return BillboardAlignmentGroup::kVelocity;
    return BillboardAlignmentGroup::kViewWorldLocal;
}

template <bool kPivot, bool kRotation3D, BillboardAlignmentGroup kAlignment>
void WriteBillboardQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                         const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                         const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    RunWithBuilder<kRotation3D, BillboardBuilder<kPivot, kRotation3D, kAlignment>>(
        cursor, params, settings, modules, particles, prepared);
}

// The template is defined in this source file, so the forms other files may link against are
// instantiated explicitly: three alignments for each of the four pairs below, twelve in all.
#define INSTANTIATE_BILLBOARDS(kPivot, kRotation3D)                                                          \
    template void WriteBillboardQuads<kPivot, kRotation3D, BillboardAlignmentGroup::kViewWorldLocal>(        \
        uint8_t*&, const ParticleFrameParams&, const ParticleRenderSettingsCopy&, const ParticleModuleSet&,  \
        const ParticleStorage&, const PreparedParticleData&);                                                \
    template void WriteBillboardQuads<kPivot, kRotation3D, BillboardAlignmentGroup::kFacing>(                \
        uint8_t*&, const ParticleFrameParams&, const ParticleRenderSettingsCopy&, const ParticleModuleSet&,  \
        const ParticleStorage&, const PreparedParticleData&);                                                \
    template void WriteBillboardQuads<kPivot, kRotation3D, BillboardAlignmentGroup::kVelocity>(              \
        uint8_t*&, const ParticleFrameParams&, const ParticleRenderSettingsCopy&, const ParticleModuleSet&,  \
        const ParticleStorage&, const PreparedParticleData&);
INSTANTIATE_BILLBOARDS(true, true)
INSTANTIATE_BILLBOARDS(true, false)
INSTANTIATE_BILLBOARDS(false, true)
INSTANTIATE_BILLBOARDS(false, false)
#undef INSTANTIATE_BILLBOARDS

ParticleQuadWriterFunction SelectBillboardQuadWriter(bool pivot, bool rotation3D,
                                                     BillboardAlignmentGroup alignment)
{
    using A = BillboardAlignmentGroup;
    // Indexed by pivot, rotation form and alignment. The last index is the enum's value, so the
    // enumerators must count from 0 in the order view/world/local, facing, velocity.
    static constexpr ParticleQuadWriterFunction kWriters[2][2][3] = {
        {{&WriteBillboardQuads<false, false, A::kViewWorldLocal>,
          &WriteBillboardQuads<false, false, A::kFacing>, &WriteBillboardQuads<false, false, A::kVelocity>},
         {&WriteBillboardQuads<false, true, A::kViewWorldLocal>,
          &WriteBillboardQuads<false, true, A::kFacing>, &WriteBillboardQuads<false, true, A::kVelocity>}},
        {{&WriteBillboardQuads<true, false, A::kViewWorldLocal>,
          &WriteBillboardQuads<true, false, A::kFacing>, &WriteBillboardQuads<true, false, A::kVelocity>},
         {&WriteBillboardQuads<true, true, A::kViewWorldLocal>, &WriteBillboardQuads<true, true, A::kFacing>,
          &WriteBillboardQuads<true, true, A::kVelocity>}},
    };
    return kWriters[pivot ? 1 : 0][rotation3D ? 1 : 0][int(alignment)];
}

// Uses the gather with a single angle; the direction of a streak comes from its velocity, so the
// particle's rotation plays no part.
void WriteStretchedQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                         const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                         const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    RunWithBuilder<false, StretchedBuilder<true>>(cursor, params, settings, modules, particles, prepared);
}

void WriteStretchedQuadsNoPivot(uint8_t*& cursor, const ParticleFrameParams& params,
                                const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                                const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    RunWithBuilder<false, StretchedBuilder<false>>(cursor, params, settings, modules, particles, prepared);
}

void WriteHorizontalQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                          const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                          const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    RunWithBuilder<false, PlaneBuilder<true, false>>(cursor, params, settings, modules, particles, prepared);
}

void WriteHorizontalQuadsNoPivot(uint8_t*& cursor, const ParticleFrameParams& params,
                                 const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                                 const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    RunWithBuilder<false, PlaneBuilder<false, false>>(cursor, params, settings, modules, particles, prepared);
}

void WriteVerticalQuads(uint8_t*& cursor, const ParticleFrameParams& params,
                        const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                        const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    RunWithBuilder<false, PlaneBuilder<true, true>>(cursor, params, settings, modules, particles, prepared);
}

void WriteVerticalQuadsNoPivot(uint8_t*& cursor, const ParticleFrameParams& params,
                               const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                               const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    // The plane lies wholly in the frame's quad axes: without a pivot both modes share one code.
    WriteHorizontalQuadsNoPivot(cursor, params, settings, modules, particles, prepared);
}

// Picks the writer for a renderer. The storage flags and modules should be in the state they will
// have when the writer runs, because they decide the form chosen here.
ParticleQuadWriterFunction SelectParticleQuadWriter(const ParticleRenderSettingsCopy& settings,
                                                    const ParticleStorage& particles,
                                                    const ParticleModuleSet& modules)
{
    const bool pivot = ParticleQuadWriterUsesPivot(settings, particles, modules);
    switch (ParticleRenderMode(settings.renderMode))
    {
        case ParticleRenderMode::kBillboard:
            // Billboards are the one mode that distinguishes between one and three rotation
            // angles.
            return SelectBillboardQuadWriter(pivot, particles.uses3DRotation,
                                             GetBillboardAlignmentGroup(settings.renderAlignment));
        case ParticleRenderMode::kStretch:
            return pivot ? &WriteStretchedQuads : &WriteStretchedQuadsNoPivot;
        case ParticleRenderMode::kHorizontalBillboard:
            return pivot ? &WriteHorizontalQuads : &WriteHorizontalQuadsNoPivot;
        case ParticleRenderMode::kVerticalBillboard:
            return pivot ? &WriteVerticalQuads : &WriteVerticalQuadsNoPivot;
        default:
            // Modes that are not drawn as quads have no writer here, so a caller has to check for
            // null before calling.
            return nullptr;
    }
}

// Unlike the writers, this does not look at the sort mode: a table that is present is used. A
// caller whose table is unfilled has to pass null pairs to get the storage order.
void GatherParticleGroup(const PreparedParticleData& prepared, size_t first, const ParticleStorage& particles,
                         const float* sizeX, const float* sizeY, bool framePositions,
                         ParticleGatheredGroup& out)
{
    Gather<false>(reinterpret_cast<const uint32_t*>(prepared.sortPairs), first, particles, sizeX, sizeY,
                  framePositions ? prepared.framePositions : nullptr, out);
}

// The form with three angles; x and y still come out as zero when the storage has no 3D rotation.
void GatherParticleGroup3D(const PreparedParticleData& prepared, size_t first,
                           const ParticleStorage& particles, const float* sizeX, const float* sizeY,
                           bool framePositions, ParticleGatheredGroup& out)
{
    Gather<true>(reinterpret_cast<const uint32_t*>(prepared.sortPairs), first, particles, sizeX, sizeY,
                 framePositions ? prepared.framePositions : nullptr, out);
}

// The corner step of the facing billboards for one group whose centres, half sizes and pivot the
// caller has already computed. The z angle alone turns the quad.
void FacingBillboardCorners(const BillboardCornerInputs& in, const Vector3f& cameraPosition,
                            const Vector3f& cameraUp, const Vector3f& scale, ParticleQuadGroup& out)
{
    FacingCorners<false>(in, cameraPosition, cameraUp, scale, out);
}

void FacingBillboardCorners3D(const BillboardCornerInputs& in, const Vector3f& cameraPosition,
                              const Vector3f& cameraUp, const Vector3f& scale, ParticleQuadGroup& out)
{
    FacingCorners<true>(in, cameraPosition, cameraUp, scale, out);
}

// The velocity is expected in simulation space, as the gather returns it, with the matrix that
// takes it to world space.
void VelocityBillboardCorners(const BillboardCornerInputs& in, const float (&simulationToWorld)[9],
                              const ParticleLaneVector& velocity, const Vector3f& scale,
                              ParticleQuadGroup& out)
{
    VelocityCorners<false>(in, simulationToWorld, velocity, scale, out);
}

void VelocityBillboardCorners3D(const BillboardCornerInputs& in, const float (&simulationToWorld)[9],
                                const ParticleLaneVector& velocity, const Vector3f& scale,
                                ParticleQuadGroup& out)
{
    // Applies all three angles, relative to the basis built around the velocity.
    VelocityCorners<true>(in, simulationToWorld, velocity, scale, out);
}
