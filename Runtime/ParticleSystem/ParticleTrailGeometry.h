#pragma once
// The trail geometry of a particle renderer, drawn with its second material. Per-particle trails
// (trail mode 0) join each particle to the points its trail recorded; ribbons (the other modes)
// join the living particles themselves, oldest first, into ribbonCount ribbons. Every trail is one
// strip widened in camera space by the line builder's point preparation (facing the camera, no
// corners or caps) and written back in world space; all strips of a row form one non-indexed
// triangle strip, each strip's first and last vertex repeated so neighbouring strips join through
// degenerate triangles. A strip of c points takes 2c + 2 vertices.
//
// Lifetime: a trail record holds one reference to the system's particle storage, released by the
// job. The modules record is not counted (the system waits for the renderer fences before freeing
// it).
//
// Threads: FillTrailJobData on the main thread; BuildParticleTrails and ParticleTrailJob on
// workers, reading only the storage, the modules and the record and writing only their row.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct ParticleFrameParams;
struct ParticleModuleSet;
struct ParticleStorage;

inline constexpr size_t kParticleTrailVertexBytes = 24;    // position, colour, u, v
inline constexpr size_t kParticleTrailLitVertexBytes = 52; // position, normal, tangent, colour, u, v

// The random streams of a trail's two per-particle values (colour over lifetime; width and colour
// over the trail).
inline constexpr uint32_t kTrailLifetimeColorSeedOffset = 0x5F1E9D03u;
inline constexpr uint32_t kTrailAlongSeedOffset = 0x9C3B7A41u;

struct ParticleTrailJobData
{
    uint32_t labelIdentifier = 0;
    // One reference held until the job ends (null: nothing to build).
    ParticleStorage* particles = nullptr;
    const ParticleModuleSet* modules = nullptr;
    // C·M, or C for world-space points of a locally simulated system.
    Matrix4x4f toCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f localToWorld;
    Vector3f scale{1.0f, 1.0f, 1.0f};
    uint8_t meshRenderMode = 0;
    // The recorded points are in world space while the particles are not.
    uint8_t worldSpacePoints = 0;
};

// Main thread: copies the camera matrices and scale from params (prepared for this frame), sets the
// two bytes and takes one storage reference. A null storage records nothing.
void FillTrailJobData(ParticleTrailJobData& record, ParticleStorage* particles,
                      const ParticleModuleSet* modules, uint32_t labelIdentifier,
                      const ParticleFrameParams& params, const Matrix4x4f& localToWorld,
                      bool simulatesInWorldSpace, bool meshRenderMode);
// Releases the storage reference (a record without one is left alone).
void ReleaseTrailJobData(ParticleTrailJobData& record);

// The vertices a row needs for the particles' trails: per-particle trails 2(k + 1) + 2 for every
// particle with k >= 1 recorded points; ribbons 2n + 2·min(n, ribbonCount), doubled when sub-emitter
// ribbons are split. 0 when the trail module is off. Computed in 64 bits.
uint64_t ParticleTrailVertexCount(const ParticleStorage& particles, const ParticleModuleSet& modules);
// 52 with lighting data, else 24.
size_t ParticleTrailVertexStride(const ParticleModuleSet& modules);
// The channels of the two layouts in the default stream order: position, colour and the first
// texture coordinates, with normal and tangent when lit.
uint32_t ParticleTrailChannelMask(bool lit);

// One particle's trail values.
struct TrailParticleValues
{
    float random[2] = {0.0f, 0.0f};
    float width = 1.0f;
    ColorRGBA32 color{255, 255, 255, 255};
};
// colors holds the particle colours through the colour modules (null: white), as the job prepares
// them when inheritParticleColor is set.
void ComputeTrailParticleValues(TrailParticleValues& out, const ParticleStorage& particles, size_t index,
                                const ParticleTrailJobData& record, const ColorRGBA32* colors,
                                float widthScale);

// One ribbon record: sorted descending by ribbon key, then descending by the age key's bits.
struct RibbonRecord
{
    uint32_t particle = 0;
    uint32_t ageKey = 0; // bits of agePercent / invStartLifetime
    uint32_t ribbonKey = 0;
};
static_assert(sizeof(RibbonRecord) == 12, "ribbon records are 12 bytes");
// Equal keys keep their order (the particle order, as the builder makes them).
void SortRibbonRecords(RibbonRecord* records, size_t count);

// Which vertices a strip point writes (offset o: h·E at the ends, h·N inside, h the half width):
//   first point: P + o (v 1), P + o (v 1), P − o (v 0);
//   interior point: P − o (v 1), P + o (v 0);
//   last point: P + o (v 1), P − o (v 0), P − o (v 0).
enum class TrailPointKind : uint8_t
{
    kFirst = 0,
    kInterior = 1,
    kLast = 2,
};
// The vertices of one strip point at camera-space p, advancing cursor; positions, the normal and
// the tangent (from the segment normal d) go through cameraToWorld.
void WriteTrailPointLit(uint8_t*& cursor, const Matrix4x4f& cameraToWorld, TrailPointKind kind,
                        const float p[3], const float offset[2], const float d[2], ColorRGBA32 color,
                        float u);
void WriteTrailPoint(uint8_t*& cursor, const Matrix4x4f& cameraToWorld, TrailPointKind kind, const float p[3],
                     const float offset[2], ColorRGBA32 color, float u);

// Writes the row's strips at vertices, never more than vertexBudget of them (a strip that would
// pass the budget is not started); whatever the strips leave of the row is zeroed. Returns the
// vertices the strips wrote.
size_t BuildParticleTrails(const ParticleTrailJobData& record, void* vertices, size_t vertexBudget);

// The worker's job for one row: builds the trails, then releases the record's storage reference.
void ParticleTrailJob(ParticleTrailJobData& record, void* vertices, size_t vertexBudget);
