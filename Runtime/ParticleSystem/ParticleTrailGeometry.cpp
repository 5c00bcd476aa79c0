/*
 * Turns recorded trail points, or particles linked into ribbons, into camera-facing strips of
 * world-space vertices in a caller-supplied buffer. FillTrailJobData packs the inputs on a record
 * and takes a storage reference, BuildParticleTrails writes the vertices, and ParticleTrailJob
 * drops the reference afterwards. The buffer is sized by ParticleTrailVertexCount, whose
 * arithmetic has to stay in step with the builder: a strip of c points takes 2c + 2 vertices. The
 * builder prepares points in camera space, widens them there and writes them back through
 * cameraToWorld. Whatever part of the budget stays unused is zeroed, so it adds no area.
 */
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
uint32_t PackColor(ColorRGBA32 c)
{
    uint32_t word;
    std::memcpy(&word, &c, sizeof(word));
    return word;
}

// For non-negative floats the bit patterns order like the values (1.0 is 0x3F800000, 2.0 is
// 0x40000000), so an age can be compared as an integer sort key.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Reduces a 3D size to one width by a geometric mean: x = 1, y = 4 gives sqrt(4) = 2 for
// billboards, and with z = 16 a mesh gives cbrt(64) = 4. Without 3D sizes y and z are ignored.
float SizeFactor(float x, float y, float z, bool sizes3D, bool meshMode)
{
    if (!sizes3D)
        return x;
    return meshMode ? std::cbrt(x * y * z) : std::sqrt(x * y);
}

float EvaluateCurve(const MinMaxCurve& curve, float t, float r)
{
    return MinMaxCurveEvaluate(curve, t, r);
}

// The gradient kernel works on four lanes, so one value is copied to all four and the first result
// is taken.
ColorRGBA32 EvaluateGradient(const MinMaxGradient& gradient, float t, float r)
{
    const float tt[4] = {t, t, t, t};
    const float rr[4] = {r, r, r, r};
    ColorRGBA32 out[4];
    MinMaxGradientEvaluateColor32x4<false, false>(out, gradient, tt, rr);
    return out[0];
}

// The trail's curves as the builder reads them: a constant curve or a single-colour gradient is
// evaluated once (neither reads t or the random value), and the random values are drawn only when a
// random mode reads them.
struct TrailForms
{
    explicit TrailForms(const TrailModule& trail)
    {
        widthConstant = trail.widthOverTrail.minMaxState == kCurveModeConstant;
        if (widthConstant)
            width = EvaluateCurve(trail.widthOverTrail, 0.0f, 0.0f);
        trailColorConstant = trail.colorOverTrail.minMaxState == kGradientModeColor;
        if (trailColorConstant)
            trailColor = EvaluateGradient(trail.colorOverTrail, 0.0f, 0.0f);
        lifetimeColorConstant = trail.colorOverLifetime.minMaxState == kGradientModeColor;
        if (lifetimeColorConstant)
            lifetimeColor = EvaluateGradient(trail.colorOverLifetime, 0.0f, 0.0f);
        // When this is false ComputeValues stores zeros as random values, so a mode that reads
        // them has to be listed here. The colour tests use >= and so also take in modes numbered
        // above kGradientModeRandomColors.
        needsRandom = trail.widthOverTrail.minMaxState == kCurveModeRandomCurves ||
                      trail.widthOverTrail.minMaxState == kCurveModeRandomConstants ||
                      trail.colorOverTrail.minMaxState >= kGradientModeRandomColors ||
                      trail.colorOverLifetime.minMaxState >= kGradientModeRandomColors;
    }
    bool widthConstant = false;
    bool trailColorConstant = false;
    bool lifetimeColorConstant = false;
    bool needsRandom = true;
    float width = 1.0f;
    ColorRGBA32 trailColor{255, 255, 255, 255};
    ColorRGBA32 lifetimeColor{255, 255, 255, 255};
};

bool IsWhite(ColorRGBA32 c)
{
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

// (a × (b + 1)) >> 8 leaves a channel as it is when b is 255.
ColorRGBA32 Modulate(ColorRGBA32 a, ColorRGBA32 b)
{
    return IsWhite(b) ? a : Color32ModulateFast(a, b);
}

// Works out what stays the same along a particle's trail: its random values, width and base
// colour. With forms null nothing is taken from the precomputed constants; the result is the same,
// at the cost of extra evaluations.
void ComputeValues(TrailParticleValues& out, const ParticleStorage& particles, size_t index,
                   const ParticleTrailJobData& record, const ColorRGBA32* colors, float widthScale,
                   const TrailForms* forms)
{
    const TrailModule& trail = record.modules->trail;
    const uint32_t seed = particles.randomSeed[index];
    if (forms == nullptr || forms->needsRandom)
    {
        // random[0] picks within the colour over lifetime; random[1] is shared by width and colour
        // along the trail, so those two vary together.
        out.random[0] = ParticleRandom01(seed, kTrailLifetimeColorSeedOffset);
        out.random[1] = ParticleRandom01(seed, kTrailAlongSeedOffset);
    }
    else
        out.random[0] = out.random[1] = 0.0f;
    float f = 1.0f;
    if (trail.sizeAffectsWidth)
    {
        // The current size is used when something changes it over the particle's life, otherwise
        // the start size.
        const ParticleFloatArray* sizes = particles.usesSize ? particles.size : particles.startSize;
        // The y and z sets exist only with 3D sizes.
        const bool sizes3D = particles.uses3DSize;
        f = SizeFactor(sizes[0][index], sizes3D ? sizes[1][index] : 1.0f, sizes3D ? sizes[2][index] : 1.0f,
                       sizes3D, record.meshRenderMode != 0);
    }
    out.width = widthScale * f;
    ColorRGBA32 color(255, 255, 255, 255);
    if (trail.inheritParticleColor && colors != nullptr)
        color = colors[index];
    // agePercent runs from 0 to 100 while the gradient takes 0 to 1, so an age of 50 is read at
    // 0.5.
    const ColorRGBA32 overLifetime =
        forms != nullptr && forms->lifetimeColorConstant
            ? forms->lifetimeColor
            : EvaluateGradient(trail.colorOverLifetime, particles.agePercent[index] * 0.01f, out.random[0]);
    out.color = Modulate(color, overLifetime);
}

// The builder's scratch: the line preparation for up to capacity points and the input points.
struct TrailScratch
{
    LinePreparation prep;
    // Backs the arrays prep points into. There is no destructor to free it, so BuildParticleTrails
    // has to call FreeLinePreparation once it is allocated.
    void* block = nullptr;
    dynamic_array<Vector3f> points{kMemTempAlloc};
    // Particle indices of the ribbon strip being gathered, in strip order.
    dynamic_array<uint32_t> members{kMemTempAlloc};
};

// Output state for one build. The write calls advance cursor; Strip and Degenerate do not check
// the space left, so callers must compare 2c + 2 with Room() first.
struct TrailWriter
{
    const ParticleTrailJobData& record;
    const TrailModule& trail;
    const ParticleStorage& particles;
    const ColorRGBA32* colors;
    float widthScale;
    const TrailForms& forms;
    size_t stride;
    uint8_t* cursor;
    uint8_t* end;

    size_t Room() const { return size_t(end - cursor) / stride; }

    // Stands in for a ribbon too short to have a direction. It writes as many vertices as a real
    // strip of that many points (4 for one point), all at the same position, so they cover no area
    // and the count still agrees with ParticleTrailVertexCount.
    void Degenerate(size_t pointCount)
    {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        const float flat[2] = {0.0f, 0.0f};
        for (size_t i = 0; i < 2 * pointCount + 2; ++i)
        {
            if (stride == kParticleTrailLitVertexBytes)
                WriteLineVertexLit(cursor, record.cameraToWorld, zero[0], zero[1], zero[2], 0xFFFFFFFFu, 0.0f,
                                   0.0f, flat);
            else
                WriteLineVertex(cursor, record.cameraToWorld, zero[0], zero[1], zero[2], 0xFFFFFFFFu, 0.0f,
                                0.0f);
        }
    }

    // points[0, c) in the record's particle (or world) space; particleOf(j) the particle whose
    // values point j takes.
    template <class ParticleOf>
    void Strip(TrailScratch& scratch, const Vector3f* points, size_t c, float stripWidth,
               ParticleOf particleOf)
    {
        LinePreparation& prep = scratch.prep;
        // The scratch was allocated for the largest strip; the count is lowered to this strip's
        // points and must not exceed that capacity.
        prep.pointCount = c;
        float total = 0.0f;
        // One nominal width per strip goes into the preparation. The real width of a point is
        // applied later, through h.
        PrepareLinePoints(prep, total, record.toCamera, points, stripWidth);
        const int32_t mode = trail.textureMode;
        const bool perPoint = mode == 2 || mode == 3;
        // Needs c of at least 2, or the per-point modes would divide by zero. Both callers
        // guarantee it.
        const float lastIndex = float(c - 1);
        // Coincident points give a zero length and bad positions a non-finite one. Dividing by
        // either would spoil t, so t stays 0 for the whole strip.
        const bool measurable = total != 0.0f && std::isfinite(total);
        float running = 0.0f;
        TrailParticleValues values;
        size_t valuesOf = SIZE_MAX;
        for (size_t j = 0; j < c; ++j)
        {
            const size_t particle = particleOf(j);
            // In a per-particle trail all points share one particle, so this runs once per strip;
            // in a ribbon it runs for each point. SIZE_MAX marks that nothing has been computed
            // yet.
            if (particle != valuesOf)
            {
                ComputeValues(values, particles, particle, record, colors, widthScale, &forms);
                valuesOf = particle;
            }
            // Position along the strip from 0 to 1, which also drives the width and colour curves.
            // Modes 2 and 3 count points, the others measure distance: with 5 points, point 2 has
            // t = 0.5 in the former, wherever the points lie.
            float t;
            if (perPoint)
                t = float(j) / lastIndex;
            else
            {
                running += prep.lengths[j];
                t = measurable ? running / total : 0.0f;
            }
            // Mode 1 turns t back into distance, so the texture repeats by length; mode 3 advances
            // u by one per point; the other modes stretch one 0 to 1 range over the strip.
            float u = t;
            if (mode == 1)
                u = t * total;
            else if (mode == 3)
                u = float(j);
            const float along =
                forms.widthConstant ? forms.width : EvaluateCurve(trail.widthOverTrail, t, values.random[1]);
            // Half the width, because the offset is applied to both sides of the point: a curve
            // value of 0.5 on a width of 2 gives h = 0.5 and a strip 1 wide.
            const float h = 0.5f * (along * values.width);
            const ColorRGBA32 color =
                Modulate(values.color, forms.trailColorConstant
                                           ? forms.trailColor
                                           : EvaluateGradient(trail.colorOverTrail, t, values.random[1]));
            const float* p = prep.positions + j * 4;
            TrailPointKind kind = TrailPointKind::kInterior;
            const float* normal;
            const float* direction;
            // Ends have a single neighbour, so they use the perpendicular of their one segment:
            // entry 1 at the start, c - 1 at the end. Entry 0 is never read.
            if (j == 0 || j == c - 1)
            {
                kind = j == 0 ? TrailPointKind::kFirst : TrailPointKind::kLast;
                normal = prep.perpendiculars + (j == 0 ? 1 : c - 1) * 2;
                direction = normal;
            }
            else
            {
                // Join offsets exist for interior points alone, so point 1 uses entry 0. The
                // lighting direction comes from the perpendicular of the segment that follows the
                // point.
                normal = prep.joinOffsets + (j - 1) * 2;
                direction = prep.perpendiculars + (j + 1) * 2;
            }
            const float offset[2] = {h * normal[0], h * normal[1]};
            if (stride == kParticleTrailLitVertexBytes)
                WriteTrailPointLit(cursor, record.cameraToWorld, kind, p, offset, direction, color, u);
            else
                WriteTrailPoint(cursor, record.cameraToWorld, kind, p, offset, color, u);
        }
    }
};

// The offset is added in camera space, where x and y span the view plane, so the strip faces the
// camera; depth is left alone. The line writer then applies toWorld and moves the cursor.
void WriteTrailVertex(uint8_t*& cursor, const Matrix4x4f& toWorld, bool lit, const float p[3], float sign,
                      const float offset[2], const float d[2], uint32_t color, float u, float v)
{
    const float x = p[0] + sign * offset[0];
    const float y = p[1] + sign * offset[1];
    if (lit)
        WriteLineVertexLit(cursor, toWorld, x, y, p[2], color, u, v, d);
    else
        WriteLineVertex(cursor, toWorld, x, y, p[2], color, u, v);
}

// Writes 3 vertices for an end point and 2 for an interior one, so c points take 3 + 2(c - 2) + 3
// = 2c + 2. The repeated outermost vertices let neighbouring strips join through zero-area
// triangles.
void WriteTrailPointVertices(uint8_t*& cursor, const Matrix4x4f& toWorld, bool lit, TrailPointKind kind,
                             const float p[3], const float offset[2], const float d[2], ColorRGBA32 color,
                             float u)
{
    const uint32_t packed = PackColor(color);
    switch (kind)
    {
        case TrailPointKind::kFirst:
            WriteTrailVertex(cursor, toWorld, lit, p, 1.0f, offset, d, packed, u, 1.0f);
            WriteTrailVertex(cursor, toWorld, lit, p, 1.0f, offset, d, packed, u, 1.0f);
            WriteTrailVertex(cursor, toWorld, lit, p, -1.0f, offset, d, packed, u, 0.0f);
            break;
        case TrailPointKind::kInterior:
            // The signs are swapped compared with the ends: here v = 1 lies at minus the offset.
            // Join offsets therefore have to point opposite to the end perpendiculars, or the
            // strip would twist.
            WriteTrailVertex(cursor, toWorld, lit, p, -1.0f, offset, d, packed, u, 1.0f);
            WriteTrailVertex(cursor, toWorld, lit, p, 1.0f, offset, d, packed, u, 0.0f);
            break;
        case TrailPointKind::kLast:
            WriteTrailVertex(cursor, toWorld, lit, p, 1.0f, offset, d, packed, u, 1.0f);
            WriteTrailVertex(cursor, toWorld, lit, p, -1.0f, offset, d, packed, u, 0.0f);
            WriteTrailVertex(cursor, toWorld, lit, p, -1.0f, offset, d, packed, u, 0.0f);
            break;
    }
}

// Masking wraps an index correctly only when the slot count is a power of two. A store with fewer
// slots than the default is treated as having the default number.
uint32_t RingMask(const TrailStore& trails)
{
    return uint32_t(std::max(trails.slots, kParticleTrailDefaultSlots)) - 1u;
}

// The particle colours the trails inherit: through colour over lifetime and colour by speed.
void PrepareInheritedColors(const ParticleStorage& particles, const ParticleModuleSet& modules,
                            dynamic_array<ColorRGBA32, 16>& colors)
{
    const size_t n = particles.GetParticleCount();
    // Rounded up to a multiple of four (5 particles get 8 entries) to leave room for updates that
    // work in groups of four; the spare entries are set to white so none is read uninitialized.
    colors.resize_uninitialized((n + 3) & ~size_t(3));
    std::copy(particles.color.begin(), particles.color.end(), colors.begin());
    for (size_t i = n; i < colors.size(); ++i)
        colors[i] = ColorRGBA32(255, 255, 255, 255);
    // Both modules modify the array in place, and colour by speed works on the result of colour
    // over lifetime.
    if (modules.color.enabled)
        ColorModuleUpdate(modules.color, particles, colors.data());
    if (modules.colorBySpeed.enabled)
        ColorBySpeedModuleUpdate(modules.colorBySpeed, particles, colors.data());
}
} // namespace

void FillTrailJobData(ParticleTrailJobData& record, ParticleStorage* particles,
                      const ParticleModuleSet* modules, uint32_t labelIdentifier,
                      const ParticleFrameParams& params, const Matrix4x4f& localToWorld,
                      bool simulatesInWorldSpace, bool meshRenderMode)
{
    // Overwrites the record without releasing what it held, so a record that still owns a storage
    // reference must go through ReleaseTrailJobData first.
    record = ParticleTrailJobData();
    if (particles == nullptr || modules == nullptr)
        return;
    record.labelIdentifier = labelIdentifier;
    record.particles = particles;
    // Keeps the storage alive until the job has run. The modules are held by plain pointer, so the
    // caller has to keep them alive that long.
    ParticleStorageAddRef(*particles);
    record.modules = modules;
    const TrailModule& trail = modules->trail;
    // Set when trail points are in world space but particles are not. The head then needs
    // localToWorld and the strip needs worldToCamera. A system that simulates in world space needs
    // no such conversion, as its particle space is already the world.
    record.worldSpacePoints =
        trail.mode == kTrailModePerParticle && trail.worldSpace && !simulatesInWorldSpace ? 1 : 0;
    record.toCamera = record.worldSpacePoints != 0 ? params.worldToCamera : params.particleToCamera;
    record.cameraToWorld = params.cameraToWorld;
    record.localToWorld = localToWorld;
    record.scale = params.scale;
    record.meshRenderMode = meshRenderMode ? 1 : 0;
}

void ReleaseTrailJobData(ParticleTrailJobData& record)
{
    if (record.particles != nullptr)
        ParticleStorageRelease(record.particles);
    // Cleared so that a second release does nothing.
    record.particles = nullptr;
}

// Upper bound on the vertices BuildParticleTrails writes for the same state. It must not fall
// below the builder's need, because the builder drops strips that do not fit.
uint64_t ParticleTrailVertexCount(const ParticleStorage& particles, const ParticleModuleSet& modules)
{
    const TrailModule& trail = modules.trail;
    if (!trail.enabled)
        return 0;
    const uint64_t n = particles.GetParticleCount();
    if (trail.mode == kTrailModePerParticle)
    {
        if (!particles.usesTrails || particles.trails.pointCount.size() < n)
            return 0;
        uint64_t total = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const int32_t k = particles.trails.pointCount[i];
            // The k recorded points plus the particle's current position make k + 1 points, so k =
            // 3 takes 2 × 4 + 2 = 10 vertices. Particles without a recorded point take none.
            if (k >= 1)
                total += 2 * (uint64_t(k) + 1) + 2;
        }
        return total;
    }
    const uint64_t ribbons = std::min<uint64_t>(n, uint64_t(std::max(trail.ribbonCount, int32_t(1))));
    const uint64_t count = 2 * n + 2 * ribbons;
    // Splitting by group can cut ribbons into more strips, at worst one per particle, or 4n
    // vertices. Doubling covers that: 10 particles in 3 ribbons give 2 × 26 = 52, against a worst
    // case of 40.
    return trail.splitSubEmitterRibbons ? 2 * count : count;
}

size_t ParticleTrailVertexStride(const ParticleModuleSet& modules)
{
    return modules.trail.generateLightingData ? kParticleTrailLitVertexBytes : kParticleTrailVertexBytes;
}

// Has to name the same channels the lit and unlit vertex writers emit, or the buffer would be read
// with the wrong layout.
uint32_t ParticleTrailChannelMask(bool lit)
{
    auto bit = [](VertexChannel c) { return 1u << uint32_t(c); };
    uint32_t mask =
        bit(VertexChannel::kPosition) | bit(VertexChannel::kColor) | bit(VertexChannel::kTexCoord0);
    if (lit)
        mask |= bit(VertexChannel::kNormal) | bit(VertexChannel::kTangent);
    return mask;
}

void ComputeTrailParticleValues(TrailParticleValues& out, const ParticleStorage& particles, size_t index,
                                const ParticleTrailJobData& record, const ColorRGBA32* colors,
                                float widthScale)
{
    ComputeValues(out, particles, index, record, colors, widthScale, nullptr);
}

void SortRibbonRecords(RibbonRecord* records, size_t count)
{
    if (records == nullptr || count < 2)
        return;
    // Groups come in descending key order, and within a group the oldest particle comes first. The
    // particle index settles ties, which makes the order repeatable even though std::sort is not
    // stable.
    auto before = [](const RibbonRecord& a, const RibbonRecord& b)
    {
        if (a.ribbonKey != b.ribbonKey)
            return a.ribbonKey > b.ribbonKey;
        if (a.ageKey != b.ageKey)
            return a.ageKey > b.ageKey;
        return a.particle < b.particle;
    };
    // Particles are appended as they are born, so the records usually come oldest first already.
    if (std::is_sorted(records, records + count, before))
        return;
    std::sort(records, records + count, before);
}

void WriteTrailPointLit(uint8_t*& cursor, const Matrix4x4f& cameraToWorld, TrailPointKind kind,
                        const float p[3], const float offset[2], const float d[2], ColorRGBA32 color, float u)
{
    WriteTrailPointVertices(cursor, cameraToWorld, true, kind, p, offset, d, color, u);
}

void WriteTrailPoint(uint8_t*& cursor, const Matrix4x4f& cameraToWorld, TrailPointKind kind, const float p[3],
                     const float offset[2], ColorRGBA32 color, float u)
{
    const float none[2] = {0.0f, 0.0f};
    WriteTrailPointVertices(cursor, cameraToWorld, false, kind, p, offset, none, color, u);
}

// Returns the vertices written; vertexBudget counts vertices, not bytes. Strips are written whole
// or not at all, and building stops at the first that does not fit. Early exits past the null and
// zero-budget test zero the whole buffer.
size_t BuildParticleTrails(const ParticleTrailJobData& record, void* vertices, size_t vertexBudget)
{
    if (vertices == nullptr || vertexBudget == 0)
        return 0;
    const size_t stride =
        record.modules != nullptr ? ParticleTrailVertexStride(*record.modules) : kParticleTrailVertexBytes;
    uint8_t* const start = static_cast<uint8_t*>(vertices);
    uint8_t* const end = start + vertexBudget * stride;
    if (record.particles == nullptr || record.modules == nullptr || !record.modules->trail.enabled)
    {
        std::memset(start, 0, vertexBudget * stride);
        return 0;
    }
    const ParticleStorage& particles = *record.particles;
    const ParticleModuleSet& modules = *record.modules;
    const TrailModule& trail = modules.trail;
    const size_t n = particles.GetParticleCount();
    const bool perParticle = trail.mode == kTrailModePerParticle;
    if (perParticle && (!particles.usesTrails || particles.trails.pointCount.size() < n))
    {
        std::memset(start, 0, vertexBudget * stride);
        return 0;
    }
    // The longest possible strip: a full ring plus the head for a trail, or all particles in one
    // ribbon.
    const size_t capacity = perParticle ? size_t(RingMask(particles.trails)) + 2 : n;

    TrailScratch scratch;
    scratch.prep.alignment = LineAlignment::kView;
    scratch.prep.loop = false;
    scratch.prep.pointCount = std::max<size_t>(capacity, 2);
    scratch.block = AllocateLinePreparation(scratch.prep);
    if (scratch.block == nullptr)
    {
        std::memset(start, 0, vertexBudget * stride);
        return 0;
    }
    scratch.points.resize_uninitialized(std::max<size_t>(capacity, 1));

    dynamic_array<ColorRGBA32, 16> colors(kMemTempAlloc);
    if (trail.inheritParticleColor)
        PrepareInheritedColors(particles, modules, colors);
    // The cube root of the scale's volume gives one uniform factor, and fabs keeps mirrored
    // systems positive: (1, 2, -4) gives cbrt(8) = 2.
    const float widthScale = std::cbrt(std::fabs(record.scale.x * record.scale.y * record.scale.z));
    const TrailForms forms(trail);
    TrailWriter writer{record, trail, particles, colors.empty() ? nullptr : colors.data(), widthScale, forms,
                       stride, start, end};

    if (!perParticle)
    {
        dynamic_array<RibbonRecord> records(n, kMemTempAlloc);
        const bool keyed = trail.splitSubEmitterRibbons && particles.usesRibbonGroup;
        for (size_t i = 0; i < n; ++i)
        {
            // Percent of life divided by inverse lifetime is age in seconds times 100: 50 percent
            // of a 4 second life gives 50 / 0.25 = 200. This orders particles by true age even
            // when their lifetimes differ.
            const float key = particles.agePercent[i] / particles.invStartLifetime[i];
            records[i] = {uint32_t(i), FloatBits(key), keyed ? particles.ribbonGroup[i] : 0u};
        }
        SortRibbonRecords(records.data(), n);

        // Particles in a ribbon may differ in size, so the nominal strip width uses the largest
        // start size instead of any one particle's.
        float z = 1.0f;
        if (trail.sizeAffectsWidth)
        {
            const InitialModule& initial = modules.initial;
            if (initial.size3D)
                z = SizeFactor(MinMaxCurveMaxScalar(initial.startSize),
                               MinMaxCurveMaxScalar(initial.startSizeY),
                               MinMaxCurveMaxScalar(initial.startSizeZ), true, record.meshRenderMode != 0);
            else
                z = MinMaxCurveMaxScalar(initial.startSize);
        }
        const float stripWidth = z * widthScale * trail.widthOverTrail.scalar;
        const size_t R = size_t(std::max(trail.ribbonCount, int32_t(1)));
        auto emit = [&](size_t count) -> bool
        {
            if (2 * count + 2 > writer.Room())
                return false;
            if (count < 2)
            {
                writer.Degenerate(count);
                return true;
            }
            for (size_t j = 0; j < count; ++j)
            {
                const uint32_t p = scratch.members[j];
                scratch.points[j] =
                    Vector3f(particles.position[0][p], particles.position[1][p], particles.position[2][p]);
            }
            writer.Strip(scratch, scratch.points.data(), count, stripWidth,
                         [&](size_t j) { return size_t(scratch.members[j]); });
            return true;
        };
        bool room = true;
        for (size_t r = 0; r < R && r < n && room; ++r)
        {
            scratch.members.resize_uninitialized(0);
            // Records are dealt out in turn: with 7 records and 3 ribbons, ribbon 0 links records
            // 0, 3 and 6, ribbon 1 links 1 and 4, ribbon 2 links 2 and 5. Each strip thus runs
            // from oldest to newest.
            for (size_t i = r; i < n && room; i += R)
            {
                // A change of group ends the strip and starts another. members being non-empty
                // means an earlier step was taken, so i - R is a valid index.
                if (keyed && !scratch.members.empty() && records[i].ribbonKey != records[i - R].ribbonKey)
                {
                    room = emit(scratch.members.size());
                    scratch.members.resize_uninitialized(0);
                }
                scratch.members.push_back(records[i].particle);
            }
            if (room && !scratch.members.empty())
                room = emit(scratch.members.size());
        }
    }
    else
    {
        const TrailStore& trails = particles.trails;
        const uint32_t mask = RingMask(trails);
        const size_t ring = size_t(mask) + 1;
        const float now = trail.GetClock();
        for (size_t i = 0; i < n; ++i)
        {
            // Clamped to the ring so that k + 1 points fit the scratch arrays and no slot is read
            // twice.
            const int32_t k = std::min<int32_t>(trails.pointCount[i], int32_t(ring));
            if (k < 1)
                continue;
            const size_t c = size_t(k) + 1;
            if (2 * c + 2 > writer.Room())
                break;
            const ParticleTrailPoint* own = trails.points.data() + i * ring;
            const uint32_t newest = uint32_t(trails.newest[i]) & mask;
            Vector3f* pts = scratch.points.data();
            // Copies from newest to oldest, after the head at index 0. The unsigned subtraction
            // wraps and the mask brings it back into the ring: with 8 slots, newest = 1 and j = 3
            // give slot 6.
            for (int32_t j = 0; j < k; ++j)
                pts[1 + j] = own[(newest - uint32_t(j)) & mask].position;
            Vector3f head(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
            // A particle past the end of its life no longer leads its world-space trail, so the
            // head rests on the newest recorded point.
            if (record.worldSpacePoints != 0)
                head = particles.agePercent[i] > 100.0f ? pts[1] : record.localToWorld.MultiplyPoint3(head);
            pts[0] = head;
            // Needs two recorded points to interpolate between; with one, the trail keeps its full
            // segment.
            if (c >= 3)
            {
                // The trail ends where its point of age L would lie, between the oldest point and
                // the one recorded after it.
                const float a = own[(newest - uint32_t(k - 1)) & mask].time;
                const float b = own[(newest - uint32_t(k - 2)) & mask].time;
                const float L = trail.ComputeTrailLifetime(particles, i);
                const float span = b - a;
                // With now = 10, L = 2, a = 7.5 and b = 8.5, the end time 8 gives f = 0.5, halfway
                // between the two points. If even the oldest point is younger than L, f clamps to
                // 0 and it stays put. Just the scratch copy moves, not the stored point.
                const float f = span != 0.0f ? std::clamp(((now - L) - a) / span, 0.0f, 1.0f) : 0.0f;
                const Vector3f p = pts[c - 1];
                const Vector3f q = pts[c - 2];
                pts[c - 1] = p + (q - p) * f;
            }
            TrailParticleValues values;
            ComputeValues(values, particles, i, record, writer.colors, widthScale, &forms);
            writer.Strip(scratch, pts, c, values.width, [i](size_t) { return i; });
        }
    }
    FreeLinePreparation(scratch.block);
    const size_t written = size_t(writer.cursor - start) / stride;
    // Clears the space left by dropped strips or a generous count, so a draw over the whole budget
    // finds coincident vertices there and not old data.
    std::memset(writer.cursor, 0, size_t(end - writer.cursor));
    return written;
}

// Job entry point: consumes the reference FillTrailJobData took, so a filled record is good for
// one run. The vertex count is discarded because the rest of the buffer is zeroed.
void ParticleTrailJob(ParticleTrailJobData& record, void* vertices, size_t vertexBudget)
{
    BuildParticleTrails(record, vertices, vertexBudget);
    ReleaseTrailJobData(record);
}
