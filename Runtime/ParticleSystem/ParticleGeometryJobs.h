#pragma once
// The particle renderer's per-camera geometry step. Once per camera the render loop hands the
// visible particle renderers to ParticleRendererPrepareGeometry (registered in
// kGlobalCallbackParticleGeometry). On the main thread it completes each system's update, plans one
// row per renderer (vertex and index counts, stride, index size) in one chunk of the device's
// dynamic vertex buffer, and schedules one geometry job per row; the jobs write the vertices with
// the writer the render mode, alignment and particle features select, and one more row holds the
// quad indices every quad renderer shares.
//
// The writers themselves live in their own units and reach the jobs through the dispatch table
// below (RegisterParticleQuadWriter, RegisterParticleMeshWriter, RegisterParticleLayoutBuilder);
// a slot left empty writes nothing (the row's memory is then zeroed, so a draw reads no garbage).
//
// Lifetime: every scheduled row holds one reference to the system's particle storage and each
// mesh's shared vertex data, released by the job, so a system or mesh destroyed meanwhile stays
// readable. The modules record is not counted: a particle system waits for the manager's renderer
// fences before it frees it.
//
// Threads: ParticleRendererPrepareGeometry, PrepareMeshParticleSet and the planning on the main
// thread; ParticleGeometryJob and GenerateParticleGeometry on workers, writing only their row.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleGeometryTypes.h"
#include "Runtime/ParticleSystem/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

class BaseRenderer;
class GfxDevice;
class ParticleSystem;
class ParticleSystemRenderer;
struct ParticleModuleSet;
struct ParticleStorage;
struct RendererGeometryContext;

// The record the device fills for each job: counts and strides asked for, write pointers given.
using GeometryJobRow = DynamicVBOGeometryJobEntry;

// The stored stream list with its end marker (ParticleVertexLayout, ParticleVertexStreams.h).
inline constexpr int kParticleLayoutStreamCapacity = kParticleStreamListBytes;

struct ParticleGeometryJobData
{
    uint32_t labelIdentifier = 0;
    ParticleFrameParams params;
    MeshParticleSet meshSet;
    ParticleRenderSettingsCopy settings;
    ParticleVertexLayout layout;
    // One reference held while the job runs (null: no particles, as in the shared index row).
    ParticleStorage* particles = nullptr;
    const ParticleModuleSet* modules = nullptr;
};

// What a writer may fill: at most this many vertices and indices (its row's counts).
struct ParticleGeometryLimits
{
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

// ---- The dispatch table ----

enum class ParticleQuadWriterKind : uint32_t
{
    kBillboard = 0,       // view, world or local alignment, z rotation
    kBillboardFacing,     // alignment 3, z rotation
    kBillboardVelocity,   // alignment 4, z rotation
    kBillboard3D,         // view, world or local alignment, 3D rotation
    kBillboardFacing3D,   // alignment 3, 3D rotation
    kBillboardVelocity3D, // alignment 4, 3D rotation
    kStretched,
    kHorizontal,
    kVertical,
    kCount,
};
// The two sets of quad writers: the simple one, and the general one for pivots, 3D sizes and
// sprite-list sheets.
enum class ParticleQuadWriterSet : uint32_t
{
    kSimple = 0,
    kGeneral = 1,
};
enum class ParticleMeshAlignment : uint32_t
{
    kView = 0,
    kWorld = 1,
    kLocal = 2,
    kFacing = 3,
    kVelocity = 4,
    kCount = 5,
};

// Quad writers have the form ParticleQuadWriterFunction (ParticleQuadWriters.h): they write at the
// row's start and stop before settings.maxVertices, which the job sets to the row's vertex count.
using ParticleMeshWriter = void (*)(const MeshParticleSet& meshes, const ParticleFrameParams& params,
                                    const ParticleStorage& particles, const PreparedParticleData& prepared,
                                    const ParticleRenderSettingsCopy& settings,
                                    const ParticleVertexLayout& layout, const ParticleModuleSet& modules,
                                    void* vertices, void* indices, const ParticleGeometryLimits& limits);
// Brings the renderer's layout up to date (force: rebuild even when its key is not 0) and answers
// it. Main thread.
using ParticleLayoutBuilder = ParticleVertexLayout (*)(ParticleSystemRenderer& renderer, bool force);
// Whether the renderer's mesh particles are drawn instanced this frame. Main thread.
using ParticleInstancingQuery = bool (*)(const ParticleSystemRenderer& renderer);

// Main thread, at start-up (or in tests); a null writer empties the slot.
void RegisterParticleQuadWriter(ParticleQuadWriterKind kind, ParticleQuadWriterSet set,
                                ParticleQuadWriterFunction writer);
void RegisterParticleMeshWriter(ParticleMeshAlignment alignment, bool severalMeshes,
                                ParticleMeshWriter writer);
void RegisterParticleLayoutBuilder(ParticleLayoutBuilder builder);
// Null (the default) asks ParticleRendererCanInstance.
void RegisterParticleInstancingQuery(ParticleInstancingQuery query);
// Empties every slot.
void ClearParticleGeometryWriters();
// Fills the quad slots with the engine's quad writers and the layout slot with the renderer's own
// layout build (the mesh slots are left as they are). The renderer class does so when it starts.
void RegisterParticleQuadWritersAndLayout();
// Empties the quad and layout slots again.
void UnregisterParticleQuadWritersAndLayout();

// The quad writer a frame uses: render mode above 3 answers kCount (nothing written).
ParticleQuadWriterKind SelectParticleQuadWriter(uint16_t renderMode, bool rotates3D, int32_t alignment);
// Whether the general set is needed: a pivot longer than about 0.003, 3D sizes or a sprite-list sheet.
ParticleQuadWriterSet SelectParticleQuadWriterSet(const ParticleRenderSettingsCopy& settings,
                                                  const ParticleStorage& particles,
                                                  const ParticleModuleSet& modules);
// Alignments outside 0 to 4 take the velocity writers, as stored values past the last one do.
ParticleMeshAlignment SelectParticleMeshAlignment(int32_t alignment);

// ---- Jobs ----

// Records the system's storage (one reference taken), modules and label identifier; a null system
// records none. The mesh count is cleared.
void InitParticleGeometryJobData(ParticleGeometryJobData& job, ParticleSystem* system);
// Releases the mesh vertex-data references and the storage reference.
void ReleaseParticleGeometryJobData(ParticleGeometryJobData& job);
// The dispatcher: prepares the colours, frames and order, then the selected writer. indices may be
// null (quads); limits bound mesh writes.
void GenerateParticleGeometry(ParticleGeometryJobData& job, void* vertices, void* indices,
                              const ParticleGeometryLimits& limits);
// The shared quad index block: for q in [0, quads) the six indices 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3,
// 16-bit or 32-bit by indexSize (2 or 4).
void WriteSharedQuadIndices(void* indices, uint32_t quads, uint32_t indexSize);

// The mesh a particle draws with when the set holds several (meshCount >= 1).
uint32_t ChooseParticleMesh(uint32_t randomSeed, uint32_t meshCount);

// The mesh geometry a renderer needs for its particles, the instance counts cleared. Takes one
// vertex-data reference per counted mesh into the set. Answers false when it needs 32-bit indices
// the platform lacks.
bool PrepareMeshParticleSet(ParticleSystemRenderer& renderer, MeshParticleSet& set,
                            const ParticleStorage& particles, bool has32BitIndices);

// The instance stride and custom size of instanced mesh particles from an effective stream list.
struct ParticleInstanceLayout
{
    uint32_t stride = 0;
    uint32_t customSize = 0;
};
ParticleInstanceLayout ComputeParticleInstanceLayout(const uint8_t* streams, int capacity);
// The four sheet shift values of instanced mesh particles.
void ComputeParticleUVShift(const ParticleModuleSet& modules, uint32_t sheetWord, uint32_t meshUVSetCount,
                            float out[4]);

// The instanced branch of the mesh set (its instanced flag set, the meshes counted): each mesh's
// instance count (every particle counts for the mesh it chooses), the record stride of the layout,
// the renderer's instance buffer made or kept for count records, the sheet shift and whether the
// first mesh's colours are used. False, with an error logged, when no buffer holds the records; the
// renderer then draws no mesh particles this frame.
bool SetupParticleInstancing(ParticleSystemRenderer& renderer, MeshParticleSet& set,
                             const ParticleStorage& particles, const ParticleModuleSet& modules,
                             uint32_t sheetWord, const ParticleVertexLayout& layout, bool useCustomVertexStreams,
                             GfxDevice& device);
// Keeps the buffer when it holds at least count records of stride bytes on this device, else makes
// it anew (false, nothing held, when the device gives none). Main thread.
bool EnsureParticleInstanceBuffer(ParticleInstanceBuffer& buffer, GfxDevice& device, uint32_t count,
                                  uint32_t stride);
// Gives the device buffer and its identity back; safe to repeat. Main thread.
void ReleaseParticleInstanceBuffer(ParticleInstanceBuffer& buffer);

// Whether the renderer draws its mesh particles instanced: GPU instancing on, the device can
// instance and read compute buffers in vertex programs, and the first material's shader has an
// instanced pass.
bool ParticleRendererCanInstance(const ParticleSystemRenderer& renderer);

// ---- The planning of one camera's rows ----

// One renderer as the planning sees it.
struct ParticleRowRequest
{
    uint16_t renderMode = 0;
    uint32_t particleCount = 0;
    uint32_t vertexStride = 0;
    // Mesh mode: the set's totals and index format; drawable false when it needs 32-bit indices
    // the platform lacks.
    uint32_t meshVertexCount = 0;
    uint32_t meshIndexCount = 0;
    MeshParticleIndexFormat meshIndexFormat = MeshParticleIndexFormat::k16Bit;
    bool drawable = true;
};
// Where each renderer's geometry goes. rowOf[i] is its row or -1; the last row is the shared quad
// index row when sharedIndexRow >= 0. Every row uses indexSize (4 when a mesh row needs 32-bit
// indices, else 2).
struct ParticleRowPlan
{
    uint32_t rowCount = 0;
    int32_t sharedIndexRow = -1;
    uint32_t indexSize = 2;
    uint32_t sharedQuads = 0;
};
// Fills rows (count + 1 entries), rowOf, vertexOffsets and indexOffsets (count entries each).
ParticleRowPlan PlanParticleGeometryRows(const ParticleRowRequest* requests, size_t count,
                                         GeometryJobRow* rows, int32_t* rowOf, uint32_t* vertexOffsets,
                                         uint32_t* indexOffsets);

// ---- The per-camera callback ----

// Main thread, once per camera: renderers are the visible particle renderers (their base-renderer
// parts). Writes each renderer's frame block; schedules nothing when no renderer has particles.
void ParticleRendererPrepareGeometry(ParticleSystemRenderer* const* renderers, size_t count,
                                     const ParticleRenderContext& context, GfxDevice& device);
// The form registered in kGlobalCallbackParticleGeometry: the visible renderers of kind 8 as the
// cull gathered them, the camera's values, the current device.
void ParticleRendererPrepareGeometryCallback(BaseRenderer* const* renderers, size_t count,
                                             const RendererGeometryContext* context);
// Registers (and removes) that callback; the renderer class does so when it starts and stops.
void RegisterParticleGeometryCallback();
void UnregisterParticleGeometryCallback();
