// The particle renderer's per-camera rows, the shared quad indices, the writer dispatch, the
// instance layout, the draw records of a node, the draw tables and the renderer's bounds.
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleMeshWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// A billboard request as the row planner takes it. The mesh fields and the drawable flag keep
// their defaults, which the planner tests rely on when they expect a row for it.
ParticleRowRequest Quads(uint32_t particles, uint32_t stride)
{
    ParticleRowRequest r;
    r.renderMode = uint16_t(ParticleRenderMode::kBillboard);
    r.particleCount = particles;
    r.vertexStride = stride;
    return r;
}

// A mesh request gives its totals for the whole set, not for one particle: the planner test with 3
// particles, 72 vertices and 108 indices expects a row of exactly 72 and 108.
ParticleRowRequest Meshes(uint32_t particles, uint32_t stride, uint32_t vertices, uint32_t indices,
                          MeshParticleIndexFormat format)
{
    ParticleRowRequest r;
    r.renderMode = uint16_t(ParticleRenderMode::kMesh);
    r.particleCount = particles;
    r.vertexStride = stride;
    r.meshVertexCount = vertices;
    r.meshIndexCount = indices;
    r.meshIndexFormat = format;
    return r;
}

// The planner's outputs side by side. rowOf and the two offset arrays are indexed by request,
// while rows is indexed by row; rowOf links them and holds -1 for a request that got no row.
struct PlannedRows
{
    std::vector<GeometryJobRow> rows;
    std::vector<int32_t> rowOf;
    std::vector<uint32_t> vertexOffsets, indexOffsets;
    ParticleRowPlan plan;
};

PlannedRows Plan(const std::vector<ParticleRowRequest>& requests)
{
    PlannedRows out;
    // One row more than there are requests, because the quad renderers' shared indices take a row
    // of their own: two quad requests fill three rows.
    out.rows.resize(requests.size() + 1);
    out.rowOf.resize(requests.size());
    out.vertexOffsets.resize(requests.size());
    out.indexOffsets.resize(requests.size());
    out.plan = PlanParticleGeometryRows(requests.data(), requests.size(), out.rows.data(), out.rowOf.data(),
                                        out.vertexOffsets.data(), out.indexOffsets.data());
    return out;
}

void ExpectRow(const GeometryJobRow& row, uint32_t vertices, uint32_t indices, uint32_t stride,
               uint32_t indexSize)
{
    EXPECT_EQ(row.vertexCount, vertices);
    EXPECT_EQ(row.indexCount, indices);
    EXPECT_EQ(row.vertexStride, stride);
    EXPECT_EQ(row.indexStride, indexSize);
}

// Particle counts are padded to a multiple of 4: 5 becomes 8 and 9 becomes 12, giving 32 and 48
// vertices. The shared block is sized for the larger renderer, 12 quads of 6 indices, and both
// renderers start at its beginning.
TEST(ParticleGeometryRows, TwoQuadRenderersShareOneIndexBlock)
{
    const PlannedRows p = Plan({Quads(5, 36), Quads(9, 44)});
    ASSERT_EQ(p.plan.rowCount, 3u);
    ExpectRow(p.rows[0], 32, 0, 36, 2);
    ExpectRow(p.rows[1], 48, 0, 44, 2);
    ExpectRow(p.rows[2], 0, 72, 1, 2);
    // The shared indices have the last row. It carries no vertices, and its vertex stride of 1
    // keeps it from asking for any alignment in the vertex buffer.
    EXPECT_EQ(p.plan.sharedIndexRow, 2);
    EXPECT_EQ(p.vertexOffsets[0], 0u);
    // 32 x 36 = 1152, rounded up to a multiple of 44.
    EXPECT_EQ(p.vertexOffsets[1], 1188u);
    EXPECT_EQ(p.indexOffsets[0], 0u);
    EXPECT_EQ(p.indexOffsets[1], 0u);
}

// A chunk is 16384 quads because their 65536 vertices are the most a 16-bit index can address.
// That caps the shared block at 16384 x 6 = 98304 indices, while the vertex row still holds all
// particles: 20000 of them need 80000 vertices.
TEST(ParticleGeometryRows, TheSharedBlockHoldsAtMostOneChunkOfQuads)
{
    const struct
    {
        uint32_t particles;
        uint32_t indices;
    } cases[] = {{1, 24}, {16384, 98304}, {20000, 98304}};
    for (const auto& c : cases)
    {
        const PlannedRows p = Plan({Quads(c.particles, 36)});
        ASSERT_EQ(p.plan.rowCount, 2u);
        EXPECT_EQ(p.rows[1].indexCount, c.indices) << c.particles;
        // Four vertices a particle, the count rounded up to a multiple of 4.
        EXPECT_EQ(p.rows[0].vertexCount, 4 * 4 * ((c.particles + 3) / 4)) << c.particles;
    }
}

// One index size holds for the whole chunk, so a mesh set with 32-bit indices also widens the
// quads' shared indices to 4 bytes. The rows keep request order for vertices, but the shared quad
// indices come after the mesh indices.
TEST(ParticleGeometryRows, MeshRowsComeBeforeTheSharedIndicesAndSetTheIndexSize)
{
    const struct
    {
        MeshParticleIndexFormat format;
        uint32_t indexSize;
    } cases[] = {{MeshParticleIndexFormat::k16Bit, 2}, {MeshParticleIndexFormat::k32Bit, 4}};
    for (const auto& c : cases)
    {
        const PlannedRows p = Plan({Quads(6, 36), Meshes(3, 48, 72, 108, c.format), Quads(0, 36)});
        ASSERT_EQ(p.plan.rowCount, 3u);
        EXPECT_EQ(p.plan.indexSize, c.indexSize);
        ExpectRow(p.rows[0], 32, 0, 36, c.indexSize);
        ExpectRow(p.rows[1], 72, 108, 48, c.indexSize);
        ExpectRow(p.rows[2], 0, 48, 1, c.indexSize);
        // The request with zero particles gets no row, so the shared indices take row 2 directly
        // after the mesh.
        EXPECT_EQ(p.rowOf[2], -1);
        // 32 x 36 = 1152 is a multiple of 48.
        EXPECT_EQ(p.vertexOffsets[1], 1152u);
        EXPECT_EQ(p.indexOffsets[1], 0u);
        // The quads' indices follow the mesh's.
        EXPECT_EQ(p.indexOffsets[0], 108u * c.indexSize);
    }
}

TEST(ParticleGeometryRows, RenderersThatDrawNothingGetNoRow)
{
    // Three ways of drawing nothing are put together: the render mode kNone, a mesh set marked as
    // not drawable, and a mesh set without vertices or indices. With no quad row left there is no
    // shared index row either.
    ParticleRowRequest none = Quads(10, 36);
    none.renderMode = uint16_t(ParticleRenderMode::kNone);
    ParticleRowRequest undrawable = Meshes(4, 36, 24, 36, MeshParticleIndexFormat::k32Bit);
    undrawable.drawable = false;
    const PlannedRows p = Plan({none, undrawable, Meshes(4, 36, 0, 0, MeshParticleIndexFormat::k16Bit)});
    EXPECT_EQ(p.plan.rowCount, 0u);
    EXPECT_EQ(p.plan.sharedIndexRow, -1);
    // An undrawable mesh set does not force 32-bit indices on the others.
    EXPECT_EQ(p.plan.indexSize, 2u);
    for (int32_t row : p.rowOf)
        EXPECT_EQ(row, -1);
}

// Each quad is two triangles over its four corners, 0-1-2 and 0-2-3, moved on by 4 for every quad;
// quad 2 therefore reads 8, 9, 10, 8, 10, 11.
TEST(ParticleSharedQuadIndices, SixIndicesAQuadInBothSizes)
{
    // Filled with all ones so that an index the writer skipped stands out from the small values
    // expected.
    std::vector<uint16_t> small(6 * 3, 0xFFFF);
    WriteSharedQuadIndices(small.data(), 3, 2);
    std::vector<uint32_t> large(6 * 3, 0xFFFFFFFFu);
    WriteSharedQuadIndices(large.data(), 3, 4);
    for (uint32_t q = 0; q < 3; ++q)
    {
        const uint32_t expected[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ(small[6 * q + k], expected[k]) << q << " " << k;
            EXPECT_EQ(large[6 * q + k], expected[k]) << q << " " << k;
        }
    }
    // The last 16-bit index of a full block still fits.
    std::vector<uint16_t> full(6 * kParticleQuadsPerChunk);
    // The last quad of a full chunk starts at vertex 4 x 16383 = 65532, and its last corner is
    // 65535, the largest 16-bit value. One more quad would wrap around to 0.
    WriteSharedQuadIndices(full.data(), kParticleQuadsPerChunk, 2);
    EXPECT_EQ(full.back(), 65535u);
}

// For render mode 0 the alignment chooses between facing, velocity and plain writers, and 3D
// rotation chooses between two versions of each. Modes 1 to 3 have one writer each whatever the
// alignment; other modes give kCount, which means that there is no quad writer.
TEST(ParticleWriterSelection, RenderModesAlignmentsAndRotation)
{
    using K = ParticleQuadWriterKind;
    const struct
    {
        uint16_t mode;
        bool rotates3D;
        int32_t alignment;
        K kind;
    } cases[] = {{0, true, 3, K::kBillboardFacing3D},
                 {0, true, 4, K::kBillboardVelocity3D},
                 {0, true, 1, K::kBillboard3D},
                 {0, false, 3, K::kBillboardFacing},
                 {0, false, 4, K::kBillboardVelocity},
                 {0, false, 0, K::kBillboard},
                 {0, false, 9, K::kBillboard},
                 {1, true, 3, K::kStretched},
                 {2, false, 0, K::kHorizontal},
                 {3, false, 0, K::kVertical},
                 {4, false, 0, K::kCount},
                 {5, false, 0, K::kCount},
                 {77, false, 0, K::kCount}};
    for (const auto& c : cases)
        EXPECT_EQ(SelectParticleQuadWriter(c.mode, c.rotates3D, c.alignment), c.kind)
            << c.mode << " " << c.rotates3D << " " << c.alignment;
    EXPECT_EQ(SelectParticleMeshAlignment(3), ParticleMeshAlignment::kFacing);
    EXPECT_EQ(SelectParticleMeshAlignment(4), ParticleMeshAlignment::kVelocity);
    // An alignment out of range goes to the nearest end here: 12 gives kVelocity and -3 gives
    // kView. The quad selection above differs, as its alignment 9 falls back to the plain
    // billboard.
    EXPECT_EQ(SelectParticleMeshAlignment(12), ParticleMeshAlignment::kVelocity);
    EXPECT_EQ(SelectParticleMeshAlignment(-3), ParticleMeshAlignment::kView);
}

// Any one of three conditions asks for the general writers: a pivot away from the centre, a 3D
// size, or an enabled sprite-list sheet. The test sets one at a time and undoes it before the
// next, so a wrong result points at a single condition.
TEST(ParticleWriterSelection, TheGeneralSetFollowsPivotSizeAndSpriteSheets)
{
    ParticleStorage* particles = ParticleStorageCreate(kMemParticles);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    ParticleRenderSettingsCopy settings;
    EXPECT_EQ(SelectParticleQuadWriterSet(settings, *particles, *modules), ParticleQuadWriterSet::kSimple);
    // Just under and just over the squared-length threshold.
    settings.pivot = Vector3f(0.003f, 0.0f, 0.0f);
    EXPECT_EQ(SelectParticleQuadWriterSet(settings, *particles, *modules), ParticleQuadWriterSet::kSimple);
    // The squares are 9e-6 for 0.003 and 1.024e-5 for 0.0032, so the threshold on the squared
    // length lies between these two.
    settings.pivot = Vector3f(0.0032f, 0.0f, 0.0f);
    EXPECT_EQ(SelectParticleQuadWriterSet(settings, *particles, *modules), ParticleQuadWriterSet::kGeneral);
    settings.pivot = Vector3f(0.0f, 0.0f, 0.0f);
    particles->uses3DSize = true;
    EXPECT_EQ(SelectParticleQuadWriterSet(settings, *particles, *modules), ParticleQuadWriterSet::kGeneral);
    particles->uses3DSize = false;
    modules->uv.enabled = true;
    modules->uv.mode = kUVModeSpriteList;
    EXPECT_EQ(SelectParticleQuadWriterSet(settings, *particles, *modules), ParticleQuadWriterSet::kGeneral);
    ParticleModuleSetDestroy(modules);
    ParticleStorageRelease(particles);
}

// The vertex size the test writer and the test layouts use.
constexpr uint32_t kMarkedStride = 16;

// A test writer: each vertex's first float is its particle's x position, so the row tells which
// particles were written in which order.
void WriteMarkedQuads(uint8_t*& cursor, const ParticleFrameParams&, const ParticleRenderSettingsCopy&,
                      const ParticleModuleSet&, const ParticleStorage& particles,
                      const PreparedParticleData& prepared)
{
    // The loop runs over prepared.count, not the storage's size, which lets WriteFirstQuad below
    // shorten the output by changing the count alone.
    for (size_t p = 0; p < prepared.count; ++p)
    {
        // With sort pairs the draw order comes from them; a null pointer means storage order.
        // Reading the position through this index is what makes the sorting visible in the output.
        const uint32_t index = prepared.sortPairs != nullptr ? prepared.sortPairs[p].index : uint32_t(p);
        for (int corner = 0; corner < 4; ++corner)
        {
            float first = particles.position[0][index];
            std::memcpy(cursor, &first, sizeof(first));
            // The cursor is passed by reference, so the caller sees how far the writer got. Only
            // the first 4 of the 16 bytes are written; the other 12 are stepped over.
            cursor += kMarkedStride;
        }
    }
}

// Four particles at x = 1 to 4, aged 0 %, 20 %, 40 % and 60 %, drawn through the dispatcher.
class ParticleGenerateGeometry : public ::testing::Test
{
protected:
    // The writers live in one table shared by the whole process. It is emptied first so that a
    // mode draws through a writer the test itself registered, or through none.
    void SetUp() override
    {
        ClearParticleGeometryWriters();
        ASSERT_TRUE(ParticleStorageResize(*particles, 4));
        for (size_t i = 0; i < 4; ++i)
        {
            particles->position[0][i] = float(i + 1);
            particles->invStartLifetime[i] = 1.0f;
            particles->agePercent[i] = float(20 * i);
        }
    }
    void TearDown() override
    {
        // Checked before the fixture releases its own reference: a count of 2 or more would mean
        // that a job kept the storage alive after its data was released.
        EXPECT_EQ(particles->refCount.load(), 1) << "every job let go of the storage";
        ClearParticleGeometryWriters();
        RegisterParticleQuadWritersAndLayout();
        ParticleModuleSetDestroy(modules);
        ParticleStorageRelease(particles);
    }
    // The first float of each particle's first vertex.
    std::vector<float> Generate(uint16_t renderMode, uint16_t sortMode)
    {
        // Runs one job by hand, in the order the scheduled path needs: give the job its data and a
        // storage reference, generate, then release. The modules are lent to the job and stay with
        // the fixture.
        ParticleGeometryJobData job;
        job.particles = particles;
        // The job owns one reference of its own, which ReleaseParticleGeometryJobData gives back
        // before it clears the pointer. Without this call the release would drop the fixture's
        // reference.
        ParticleStorageAddRef(*particles);
        job.modules = modules;
        job.layout.stride = kMarkedStride;
        job.settings.renderMode = renderMode;
        job.settings.sortMode = sortMode;
        Matrix4x4fSetIdentity(job.params.worldToCamera);
        Matrix4x4fSetIdentity(job.params.particleToCamera);
        // Room for 4 particles x 4 vertices x 4 floats. The -7 matches no particle position and is
        // not zero, so a part of the row that was left alone shows up in the result.
        std::vector<float> row(4 * 4 * 4, -7.0f);
        GenerateParticleGeometry(job, row.data(), nullptr, {16, 0});
        ReleaseParticleGeometryJobData(job);
        EXPECT_EQ(job.particles, nullptr);
        std::vector<float> drawn;
        // A particle takes 16 floats of the row, so the samples are at 0, 16, 32 and 48, the first
        // float of each particle's first corner.
        for (size_t p = 0; p < 4; ++p)
            drawn.push_back(row[4 * p * 4]);
        return drawn;
    }
    ParticleStorage* particles = ParticleStorageCreate(kMemParticles);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
};

TEST_F(ParticleGenerateGeometry, TheRegisteredWriterOfTheModeWritesTheRow)
{
    // Registered for the stretched mode in the simple set only. The default settings and storage
    // select the simple set, so the stretched mode finds this writer and the billboard mode finds
    // none.
    RegisterParticleQuadWriter(ParticleQuadWriterKind::kStretched, ParticleQuadWriterSet::kSimple,
                               &WriteMarkedQuads);
    EXPECT_EQ(Generate(uint16_t(ParticleRenderMode::kStretch), 0), (std::vector<float>{1, 2, 3, 4}));
    // A mode without a writer leaves zeros, never the row's old contents.
    EXPECT_EQ(Generate(uint16_t(ParticleRenderMode::kBillboard), 0), (std::vector<float>{0, 0, 0, 0}));
}

// A test writer that refuses its input, as a writer does when the prepared data does not match.
void WriteNoQuads(uint8_t*&, const ParticleFrameParams&, const ParticleRenderSettingsCopy&,
                  const ParticleModuleSet&, const ParticleStorage&, const PreparedParticleData&)
{
}

// A test writer that stops after the first particle, as a writer does at its vertex limit.
void WriteFirstQuad(uint8_t*& cursor, const ParticleFrameParams& params,
                    const ParticleRenderSettingsCopy& settings, const ParticleModuleSet& modules,
                    const ParticleStorage& particles, const PreparedParticleData& prepared)
{
    // A shallow copy: it shares the arrays of prepared, so it must not be released here. With a
    // count of 1 the marked writer fills one quad and moves the cursor by 64 bytes out of 256.
    PreparedParticleData first = prepared;
    first.count = 1;
    WriteMarkedQuads(cursor, params, settings, modules, particles, first);
}

// A writer may stop early, but the row is still drawn at its full planned size. The rest must be
// zero, so that those quads shrink to nothing and do not show what the buffer held before.
TEST_F(ParticleGenerateGeometry, WhatAWriterLeavesOfItsRowIsZeroed)
{
    RegisterParticleQuadWriter(ParticleQuadWriterKind::kBillboard, ParticleQuadWriterSet::kSimple,
                               &WriteNoQuads);
    EXPECT_EQ(Generate(0, 0), (std::vector<float>{0, 0, 0, 0}));
    RegisterParticleQuadWriter(ParticleQuadWriterKind::kBillboard, ParticleQuadWriterSet::kSimple,
                               &WriteFirstQuad);
    EXPECT_EQ(Generate(0, 0), (std::vector<float>{1, 0, 0, 0}));
}

// With a start lifetime of 1 the four particles have 1.0, 0.8, 0.6 and 0.4 left. Mode 3 draws the
// least remaining first, so the storage order is reversed to 4, 3, 2, 1.
TEST_F(ParticleGenerateGeometry, AStoredSortModeAboveThreeDrawsUnsorted)
{
    RegisterParticleQuadWriter(ParticleQuadWriterKind::kBillboard, ParticleQuadWriterSet::kSimple,
                               &WriteMarkedQuads);
    // Youngest in front: the least remaining lifetime, the oldest, first.
    EXPECT_EQ(Generate(0, 3), (std::vector<float>{4, 3, 2, 1}));
    EXPECT_EQ(Generate(0, 0), (std::vector<float>{1, 2, 3, 4}));
    // The mode is a stored number and can hold a value outside the known ones; 7 must give the
    // same order as 0 and not run some sort.
    EXPECT_EQ(Generate(0, 7), (std::vector<float>{1, 2, 3, 4}));
}

TEST(ParticleMeshChoice, StaysInsideTheSetAndUsesEveryMesh)
{
    for (uint32_t meshes = 1; meshes <= 4; ++meshes)
    {
        std::vector<int> used(meshes, 0);
        for (uint32_t seed = 0; seed < 400; ++seed)
        {
            // Unsigned multiplication wraps, so the large odd factor spreads the 400 small seeds
            // over the whole 32-bit range; the seeds stay distinct because the factor is odd.
            const uint32_t choice = ChooseParticleMesh(seed * 2654435761u, meshes);
            ASSERT_LT(choice, meshes);
            ++used[choice];
            // The choice is a function of the seed alone.
            EXPECT_EQ(ChooseParticleMesh(seed * 2654435761u, meshes), choice);
        }
        for (uint32_t m = 0; m < meshes; ++m)
            EXPECT_GT(used[m], 0) << meshes << " " << m;
    }
    // An empty set gives index 0. The caller must look at the mesh count itself, as this result
    // does not tell an empty set from a choice of the first mesh.
    EXPECT_EQ(ChooseParticleMesh(12345u, 0), 0u);
}

TEST(ParticleInstanceLayout, StreamsAddTheirRoomToStrideAndCustomSize)
{
    // A record has 48 bytes before any stream adds to it, as the case that ends straight after
    // stream 0 shows. In the second case only stream 3 adds room, 4 bytes; in the first, stream 9
    // adds 4 more, and those count as custom data too.
    const struct
    {
        std::vector<uint8_t> streams;
        uint32_t stride;
        uint32_t customSize;
    } cases[] = {
        {{0, 3, 9, 45}, 56, 4},
        {{0, 1, 2, 3, 4, 5, 6, 7, 45}, 52, 0},
        {{0, 26, 14, 45}, 76, 28},
        // The end marker stops the walk.
        {{0, 45, 26}, 48, 0},
    };
    for (const auto& c : cases)
    {
        const ParticleInstanceLayout layout =
            ComputeParticleInstanceLayout(c.streams.data(), int(c.streams.size()));
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.customSize, c.customSize);
    }
    LogCapture capture;
    const uint8_t bad[] = {0, 50, 3, 45};
    const ParticleInstanceLayout layout = ComputeParticleInstanceLayout(bad, 4);
    // An unknown stream is reported once and skipped, not taken as the end: stream 3 behind it
    // still adds its 4 bytes to the 48.
    EXPECT_EQ(layout.stride, 52u);
    EXPECT_EQ(capture.Count("Unexpected Particle System vertex stream (50)"), 1u);
}

ParticleRenderNodeData QuadNode(uint32_t particles, uint32_t stride, uint32_t vertexOffset,
                                uint32_t indexOffset)
{
    ParticleRenderNodeData node;
    node.renderMode = uint32_t(ParticleRenderMode::kBillboard);
    node.data.particleCount = particles;
    node.data.vertexStride = stride;
    node.data.vertexOffset = vertexOffset;
    node.data.indexOffset = indexOffset;
    return node;
}

// 40000 particles split into 16384 + 16384 + 7232. The index range starts at the same offset in
// every draw, and the vertex offset moves on instead, so 16-bit indices that restart at 0 can
// reach all the quads.
TEST(ParticleDraws, QuadsDrawInChunksOverTheSharedIndexBlock)
{
    dynamic_array<DynamicVBODrawParams> draws(kMemTempAlloc);
    AppendParticleDraws(QuadNode(40000, 36, 720, 96), draws);
    ASSERT_EQ(draws.size(), 3u);
    const uint32_t sizes[3] = {16384, 16384, 7232};
    for (uint32_t q = 0; q < 3; ++q)
    {
        EXPECT_EQ(draws[q].vertexStride, 36u);
        // A full chunk covers 65536 vertices x 36 bytes = 2359296 bytes. The offset steps by full
        // chunks, so the smaller last one still starts where its particles begin.
        EXPECT_EQ(draws[q].vertexOffset, 720u + q * 65536u * 36u);
        EXPECT_EQ(draws[q].vertexCount, 4 * sizes[q]);
        EXPECT_EQ(draws[q].indexSize, 2u);
        EXPECT_EQ(draws[q].indexOffset, 96u);
        EXPECT_EQ(draws[q].indexCount, 6 * sizes[q]);
    }
}

// A mesh set is one draw over its totals, with the index size the chunk was made with. Only quads
// are split into chunks.
TEST(ParticleDraws, MeshesNoneAndEmptyNodes)
{
    dynamic_array<DynamicVBODrawParams> draws(kMemTempAlloc);
    ParticleRenderNodeData mesh = QuadNode(10, 48, 480, 64);
    mesh.renderMode = uint32_t(ParticleRenderMode::kMesh);
    mesh.data.chunkIndexSize = 4;
    mesh.data.meshSet.totalVertexCount = 240;
    mesh.data.meshSet.totalIndexCount = 360;
    AppendParticleDraws(mesh, draws);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 240u);
    EXPECT_EQ(draws[0].indexCount, 360u);
    EXPECT_EQ(draws[0].indexSize, 4u);
    EXPECT_EQ(draws[0].vertexOffset, 480u);
    EXPECT_EQ(draws[0].indexOffset, 64u);

    // Three nodes that must add nothing: a mesh set without indices, the mode kNone, and quads
    // without particles. The list is not cleared in between, so it has to stay at the one draw
    // from above.
    mesh.data.meshSet.totalIndexCount = 0;
    ParticleRenderNodeData none = QuadNode(10, 36, 0, 0);
    none.renderMode = uint32_t(ParticleRenderMode::kNone);
    for (const ParticleRenderNodeData& node : {mesh, none, QuadNode(0, 36, 0, 0)})
        AppendParticleDraws(node, draws);
    EXPECT_EQ(draws.size(), 1u);
}

// The functions are looked up by render mode and mask interaction. A mask outside 0 to 2 must not
// index past the table; it takes the entry for mask 0 of the same mode.
TEST(ParticleDrawTables, ModeAndMaskSelectTheEntryAndBadMasksDrawUnmasked)
{
    const ParticleDrawFunctions quads[3] = {GetParticleDrawFunctions(0, 0), GetParticleDrawFunctions(0, 1),
                                            GetParticleDrawFunctions(0, 2)};
    EXPECT_NE(quads[0].drawBatched, quads[1].drawBatched);
    EXPECT_NE(quads[1].drawBatched, quads[2].drawBatched);
    EXPECT_NE(quads[0].draw, nullptr);
    for (int32_t bad : {-1, 3, 7, 1000})
    {
        EXPECT_EQ(GetParticleDrawFunctions(0, bad).drawBatched, quads[0].drawBatched) << bad;
        EXPECT_EQ(GetParticleDrawFunctions(4, bad).drawBatched, GetParticleDrawFunctions(4, 0).drawBatched)
            << bad;
    }
}

void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(box.m_Center[i], center[i], 1e-5f) << i;
        EXPECT_NEAR(box.m_Extent[i], extent[i], 1e-5f) << i;
    }
}

TEST(ParticleRendererBounds, WorldAndLocalSimulationsAndTheViewScale)
{
    // A system at (10, 0, 0) turned a quarter about y and scaled (2, 1, 1).
    Matrix4x4f localToWorld;
    Matrix4x4fSetIdentity(localToWorld);
    // The columns become x = (0, 0, -2), y = (0, 1, 0) and z = (1, 0, 0). Local x thus points
    // along negative world z at twice the length, and a wrong row or column order shows in the
    // expected boxes.
    localToWorld.Get(0, 0) = 0.0f;
    localToWorld.Get(2, 0) = -2.0f;
    localToWorld.Get(0, 2) = 1.0f;
    localToWorld.Get(2, 2) = 0.0f;
    localToWorld.Get(0, 3) = 10.0f;
    Matrix4x4f worldToLocal;
    Matrix4x4Invert(localToWorld, worldToLocal);
    // This box has its centre at (1, 1, 1.5) and an extent of (2, 1, 0.5), with a different size
    // along each axis so that swapped axes are noticed.
    const Vector3f lo(-1.0f, 0.0f, 1.0f), hi(3.0f, 2.0f, 2.0f);
    const Vector3f scale(2.0f, 1.0f, 1.0f);

    const ParticleRendererBoxes world =
        ComputeParticleRendererBounds(lo, hi, true, localToWorld, worldToLocal, 0, scale);
    ExpectBox(world.world, Vector3f(1.0f, 1.0f, 1.5f), Vector3f(2.0f, 1.0f, 0.5f));
    // The extent through the inverse's absolute rotation rows (0, 0, 0.5), (0, 1, 0), (1, 0, 0).
    ExpectBox(world.local, worldToLocal.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.5f)),
              Vector3f(0.25f, 1.0f, 2.0f));

    // Alignment 1 keeps the matrix: the x column (0, 0, -2) doubles the x extent along world z.
    const ParticleRendererBoxes local =
        ComputeParticleRendererBounds(lo, hi, false, localToWorld, worldToLocal, 1, scale);
    ExpectBox(local.local, Vector3f(1.0f, 1.0f, 1.5f), Vector3f(2.0f, 1.0f, 0.5f));
    // The centre goes through the matrix as a point: x = 1.5 + 10, y = 1, z = -2 · 1. The extent
    // takes absolute values, so z is 2 · 2 = 4 and x is the local z extent of 0.5.
    ExpectBox(local.world, Vector3f(11.5f, 1.0f, -2.0f), Vector3f(0.5f, 1.0f, 4.0f));
    // Alignment 0 scales every column to the largest scale: y and z columns by 2, x by 1.
    const ParticleRendererBoxes view =
        ComputeParticleRendererBounds(lo, hi, false, localToWorld, worldToLocal, 0, scale);
    // The largest scale is 2, so the x column stays and the other two double: x = 2 · 1.5 + 10 =
    // 13 with extent 2 · 0.5 = 1, and y becomes 2 with extent 2.
    ExpectBox(view.world, Vector3f(13.0f, 2.0f, -2.0f), Vector3f(1.0f, 2.0f, 4.0f));
    // A zero scale component leaves its column as it is.
    const ParticleRendererBoxes flat = ComputeParticleRendererBounds(
        lo, hi, false, localToWorld, worldToLocal, 0, Vector3f(2.0f, 0.0f, 1.0f));
    // With scale (2, 0, 1) the factor for y would be a division by zero. Keeping that column gives
    // y = 1 with extent 1, while z still doubles.
    ExpectBox(flat.world, Vector3f(13.0f, 1.0f, -2.0f), Vector3f(1.0f, 1.0f, 4.0f));
}
} // namespace

namespace
{
constexpr uint32_t kTestStride = kMarkedStride;

// A builder also has to store the key in the renderer, not just return it: the geometry step test
// reads 0x1234 back from the renderer afterwards.
ParticleVertexLayout TestLayout(ParticleSystemRenderer& renderer, bool)
{
    ParticleVertexLayout layout;
    layout.key = 0x1234;
    renderer.SetVertexLayoutWord(layout.key);
    // Position and colour: 12 + 4 bytes.
    layout.stride = kTestStride;
    layout.channelMask = 1u | (1u << 3);
    return layout;
}

// Runs the whole geometry step over real components but with a small layout and a marker writer.
// Both live in process-wide tables, so SetUp replaces them after the engine environment is up, and
// TearDown puts the engine's own back before the environment goes.
class ParticleGeometryStepTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        enginetests::EngineTest::SetUp();
        ClearParticleGeometryWriters();
        RegisterParticleLayoutBuilder(&TestLayout);
        RegisterParticleQuadWriter(ParticleQuadWriterKind::kBillboard, ParticleQuadWriterSet::kSimple,
                                   &WriteMarkedQuads);
    }
    void TearDown() override
    {
        ClearParticleGeometryWriters();
        RegisterParticleQuadWritersAndLayout();
        enginetests::EngineTest::TearDown();
    }
    // A renderer with a system of count particles at x = 1, 2, ...
    ParticleSystemRenderer* NewSystem(uint32_t count)
    {
        GameObject* gameObject = NewGameObject("Particles");
        core::string error;
        auto* system = static_cast<ParticleSystem*>(
            AddComponent(*gameObject, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
        // The system brings its renderer along.
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            GameObjectQueryComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType()));
        EXPECT_NE(system, nullptr) << error.c_str();
        EXPECT_NE(renderer, nullptr) << error.c_str();
        // Both results are checked with EXPECT, which lets the function go on; the null return
        // then reaches Prepare or the test, which stops there.
        if (system == nullptr || renderer == nullptr)
            return nullptr;
        // Only the newest system is remembered. A test that makes several and needs an earlier one
        // has to copy this pointer before the next call.
        lastSystem = system;
        ParticleStorage& particles = system->GetParticles();
        EXPECT_TRUE(ParticleStorageResize(particles, count));
        for (uint32_t i = 0; i < count; ++i)
        {
            particles.position[0][i] = float(i + 1);
            particles.invStartLifetime[i] = 1.0f;
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        return renderer;
    }
    // One camera's geometry step over the renderers (false when one of them could not be made).
    static bool Prepare(MemoryGfxDevice& device, std::vector<ParticleSystemRenderer*> renderers)
    {
        // Looks at every pointer before anything is scheduled, so a failed set-up ends in a failed
        // assertion and not in a crash inside the step.
        for (ParticleSystemRenderer* renderer : renderers)
            if (renderer == nullptr)
                return false;
        ParticleRendererPrepareGeometry(renderers.data(), renderers.size(), ParticleRenderContext(), device);
        return true;
    }
    ParticleSystem* lastSystem = nullptr;
};

// Follows two renderers from the step to the draw: both get ranges of one chunk, the jobs fill
// them, and the first draw of the chunk waits for the jobs and submits it.
TEST_F(ParticleGeometryStepTest, TheJobsWriteEachRowAndTheNodeDrawsItsChunk)
{
    ParticleSystemRenderer* first = NewSystem(5);
    // Kept because the next NewSystem call replaces lastSystem, and the reference count of this
    // storage is checked at the end.
    ParticleSystem* firstSystem = lastSystem;
    ParticleSystemRenderer* second = NewSystem(2);
    MemoryGfxDevice device;
    ASSERT_TRUE(Prepare(device, {first, second}));

    const ParticleNodeData& a = first->GetNodeData();
    const ParticleNodeData& b = second->GetNodeData();
    EXPECT_EQ(a.particleCount, 5u);
    EXPECT_EQ(b.particleCount, 2u);
    EXPECT_EQ(a.vertexOffset, 0u);
    // Eight padded particles of four vertices.
    EXPECT_EQ(b.vertexOffset, 8u * 4u * kTestStride);
    EXPECT_EQ(a.indexOffset, 0u);
    EXPECT_EQ(b.indexOffset, 0u);
    EXPECT_NE(a.chunk.chunkId, 0u);
    EXPECT_EQ(a.chunk.chunkId, b.chunk.chunkId);
    EXPECT_EQ(first->GetVertexLayoutWord(), 0x1234u);

    ParticleRenderNodeData node;
    node.data = b;
    node.renderMode = 0;
    dynamic_array<DynamicVBODrawParams> draws(kMemTempAlloc);
    AppendParticleDraws(node, draws);
    // Drops what the geometry step logged, so the counts below cover the draw calls alone.
    device.log.clear();
    DrawDynamicVBOGeometryJobChunk(device, b.chunk, b.vertexChannelMask, draws.data(),
                                   uint32_t(draws.size()));
    // The pending chunk is waited for and submitted first: (8 + 4) x 4 vertices, 6 x 8 indices.
    ASSERT_EQ(device.log.size(), 2u);
    EXPECT_EQ(device.log[0], "SubmitChunk(1, 48, 48)");
    EXPECT_EQ(device.log[1], "DrawRanges(1, decl, 1)");
    // Drawn again, the submitted chunk is only drawn.
    DrawDynamicVBOGeometryJobChunk(device, b.chunk, b.vertexChannelMask, draws.data(),
                                   uint32_t(draws.size()));
    // One new entry and not two: the chunk is submitted once, and a second draw adds only its
    // ranges.
    EXPECT_EQ(device.log.size(), 3u);

    // The buffer is read as floats, so a vertex index is multiplied by 16 / 4 = 4. The second
    // renderer starts at vertex 32, after the first one's eight padded quads.
    const std::vector<float> vertices = device.Vertices<float>(0);
    for (uint32_t p = 0; p < 5; ++p)
        EXPECT_EQ(vertices[(4 * p) * kTestStride / 4], float(p + 1)) << p;
    for (uint32_t p = 0; p < 2; ++p)
        EXPECT_EQ(vertices[(32 + 4 * p) * kTestStride / 4], float(p + 1)) << p;
    const std::vector<uint16_t> indices = device.Indices(0);
    ASSERT_EQ(indices.size(), 48u);
    // The last index of the eighth quad: 4 · 7 + 3 = 31. Eight quads are enough because the shared
    // block is made for the largest padded count.
    EXPECT_EQ(indices[6 * 7 + 5], 4 * 7 + 3);
    // Every job let go of its storage reference.
    EXPECT_EQ(firstSystem->GetParticles().refCount.load(), 1);
}

// The engine's own writers and layout, as the renderer class puts them in the table at start-up.
class ParticleEngineWritersTest : public ParticleGeometryStepTest
{
protected:
    // The base class has just registered the marker writer and the test layout. They have to be
    // cleared first, so that the engine's set is not mixed with what the base left in the table;
    // the base TearDown needs no change.
    void SetUp() override
    {
        ParticleGeometryStepTest::SetUp();
        ClearParticleGeometryWriters();
        RegisterParticleQuadWritersAndLayout();
    }
};

// Runs the engine's billboard writer through the real step and checks the vertices as floats:
// position at 0, normal at 3, colour at 6 and texture coordinates at 7 and 8.
TEST_F(ParticleEngineWritersTest, BillboardsAreWrittenWithTheRenderersLayout)
{
    ParticleSystemRenderer* renderer = NewSystem(3);
    ASSERT_NE(renderer, nullptr);
    ParticleStorage& particles = lastSystem->GetParticles();
    for (uint32_t i = 0; i < 3; ++i)
    {
        particles.position[2][i] = 5.0f;
        // One start size for both axes (no size module, no 3D sizes).
        particles.startSize[0][i] = 0.5f;
    }
    // With identity matrices camera space and world space coincide, so corner positions can be
    // compared with the particle positions directly.
    ParticleRenderContext context;
    Matrix4x4fSetIdentity(context.worldToCamera);
    Matrix4x4fSetIdentity(context.depthMatrix);
    MemoryGfxDevice device;
    ParticleSystemRenderer* renderers[] = {renderer};
    ParticleRendererPrepareGeometry(renderers, 1, context, device);
    const ParticleNodeData& node = renderer->GetNodeData();
    // Position, normal, colour and the first UV set.
    constexpr uint32_t kStride = 36;
    ASSERT_EQ(node.vertexStride, kStride);
    EXPECT_NE(renderer->GetVertexLayoutWord(), 0u) << "the renderer's own layout was built";
    // No draw ranges are passed. The call is made because it waits for the pending jobs and
    // submits the chunk, after which the memory device has the vertices to read.
    DrawDynamicVBOGeometryJobChunk(device, node.chunk, node.vertexChannelMask, nullptr, 0);
    const std::vector<float> vertices = device.Vertices<float>(0);
    ASSERT_GE(vertices.size(), size_t(12 * kStride / 4));
    // The default corner order of a quad's texture coordinates.
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (uint32_t p = 0; p < 3; ++p)
    {
        // Averaging the four corners cancels their offsets and leaves the particle's position, so
        // this check does not depend on the corner order.
        float centre[3] = {0, 0, 0};
        for (uint32_t corner = 0; corner < 4; ++corner)
        {
            const float* v = &vertices[(4 * p + corner) * kStride / 4];
            for (int axis = 0; axis < 3; ++axis)
                centre[axis] += v[axis] / 4.0f;
            uint32_t colour = 0;
            // The colour is four packed bytes in a float's place. Copying the bytes keeps them
            // exact; reading them as a float value would give a NaN for all ones.
            std::memcpy(&colour, &v[6], sizeof(colour));
            EXPECT_EQ(colour, 0xFFFFFFFFu) << p << " corner " << corner;
            EXPECT_EQ(v[7], uvs[corner][0]) << p << " corner " << corner;
            EXPECT_EQ(v[8], uvs[corner][1]) << p << " corner " << corner;
        }
        // The corners lie around the particle, half a size to each side.
        EXPECT_NEAR(centre[0], float(p + 1), 1e-5f) << p;
        EXPECT_NEAR(centre[1], 0.0f, 1e-5f) << p;
        EXPECT_NEAR(centre[2], 5.0f, 1e-5f) << p;
        // Corners 0 and 2 are diagonal opposites, so they differ by the full size in both x and y:
        // 0.5 for a start size of 0.5.
        const float* first = &vertices[(4 * p) * kStride / 4];
        const float* third = &vertices[(4 * p + 2) * kStride / 4];
        EXPECT_NEAR(std::fabs(first[0] - third[0]), 0.5f, 1e-5f) << p;
        EXPECT_NEAR(std::fabs(first[1] - third[1]), 0.5f, 1e-5f) << p;
    }
}

// A trail is written as a strip into a chunk of its own, apart from the particles' quads. The
// strip has two vertices a particle and one more at either end, and it needs the second material
// slot to be made at all.
TEST_F(ParticleGeometryStepTest, TrailsGetAStripRowOfTheirOwnDrawnWithTheSecondMaterial)
{
    struct Case
    {
        bool secondMaterial;
        bool lit;
        uint32_t expectedVertices;
    };
    // Three particles in one ribbon: 2·3 + 2 vertices; no second material, no trail row.
    const Case cases[] = {{true, false, 8}, {true, true, 8}, {false, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "second material " << c.secondMaterial << " lit " << c.lit);
        ParticleSystemRenderer* renderer = NewSystem(3);
        ASSERT_NE(renderer, nullptr);
        ParticleSystem* system = lastSystem;
        // The trail takes the second material, so a count of 1 must switch the trail row off even
        // though the module is enabled.
        renderer->SetMaterialCount(c.secondMaterial ? 2 : 1);
        TrailModule& trail = system->GetModules().trail;
        trail.enabled = true;
        trail.mode = kTrailModeRibbon;
        trail.sizeAffectsWidth = false;
        trail.generateLightingData = c.lit;
        ParticleStorage& particles = system->GetParticles();
        for (uint32_t i = 0; i < 3; ++i)
        {
            particles.position[2][i] = 5.0f;
            // The ages are 30, 20 and 10 percent, so the particle at x = 1 is the oldest. The
            // ribbon joins particles by age, which makes its direction known.
            particles.agePercent[i] = 10.0f * float(3 - i);
        }
        ParticleRenderContext context;
        Matrix4x4fSetIdentity(context.worldToCamera);
        Matrix4x4fSetIdentity(context.depthMatrix);
        // A new device for each case starts with no chunks, so the particles' vertices are block 0
        // and the trail's block 1 every time.
        MemoryGfxDevice device;
        ParticleSystemRenderer* renderers[] = {renderer};
        ParticleRendererPrepareGeometry(renderers, 1, context, device);
        const ParticleNodeData& node = renderer->GetNodeData();
        ASSERT_EQ(node.trailVertexCount, c.expectedVertices);
        if (c.expectedVertices == 0)
        {
            // The particle chunk is the device's last job: drawn, it is finished.
            DrawDynamicVBOGeometryJobChunk(device, node.chunk, node.vertexChannelMask, nullptr, 0);
            EXPECT_EQ(particles.refCount.load(), 1);
            continue;
        }
        EXPECT_NE(node.trailChunk.chunkId, node.chunk.chunkId);
        EXPECT_EQ(node.trailLighting, c.lit ? 1 : 0);
        EXPECT_EQ(node.trailVertexOffset, 0u);
        // The vertex size depends on the lighting data: 24 bytes without it, 52 with it. A wrong
        // size here would read positions from the middle of a vertex.
        const size_t stride = c.lit ? 52 : 24;
        // The strip has no indices, so only the vertex fields are set and the rest of the draw
        // keeps its defaults.
        DynamicVBODrawParams draw;
        draw.vertexStride = uint32_t(stride);
        draw.vertexCount = node.trailVertexCount;
        DrawDynamicVBOGeometryJobChunk(device, node.trailChunk, ParticleTrailChannelMask(c.lit), &draw, 1);
        const std::vector<uint8_t> bytes = device.Vertices<uint8_t>(1);
        ASSERT_EQ(bytes.size(), stride * c.expectedVertices);
        // The oldest particle (at x = 1) starts the ribbon, the youngest (x = 3) ends it.
        auto position = [&](size_t v, int axis)
        {
            // The strip is held as bytes because its stride changes from case to case; copying
            // four bytes into a float reads it without any alignment or aliasing demands.
            float f;
            std::memcpy(&f, bytes.data() + v * stride + size_t(axis) * 4, 4);
            return f;
        };
        // Vertices 1 and 2 are the two sides of the first particle, 5 and 6 those of the third; 0
        // and 7 are the extra ones at the ends. The middle of a pair is the particle's position
        // whatever the width.
        EXPECT_NEAR(0.5f * (position(1, 0) + position(2, 0)), 1.0f, 1e-5f);
        EXPECT_NEAR(0.5f * (position(5, 0) + position(6, 0)), 3.0f, 1e-5f);
        for (size_t v = 0; v < c.expectedVertices; ++v)
            EXPECT_NEAR(position(v, 2), 5.0f, 1e-5f) << v;
        EXPECT_EQ(particles.refCount.load(), 1);
    }
}

// One renderer has no particles, the other has particles but no mesh for its mesh mode. Neither
// gives a row, so the device must not even be asked for a chunk and its log stays empty.
TEST_F(ParticleGeometryStepTest, RenderersWithoutParticlesOrWithoutAMeshScheduleNothing)
{
    ParticleSystemRenderer* empty = NewSystem(0);
    ParticleSystemRenderer* meshes = NewSystem(3);
    ASSERT_NE(meshes, nullptr);
    meshes->SetRenderMode(ParticleRenderMode::kMesh);
    MemoryGfxDevice device;
    ASSERT_TRUE(Prepare(device, {empty, meshes}));
    EXPECT_TRUE(device.log.empty());
    EXPECT_EQ(empty->GetNodeData().particleCount, 0u);
    EXPECT_EQ(meshes->GetNodeData().meshSet.totalIndexCount, 0u);
    // A chunk id of 0 means that there is no chunk, so the node that copies this data has nothing
    // to draw.
    EXPECT_EQ(meshes->GetNodeData().chunk.chunkId, 0u);
}
} // namespace

namespace
{
class ParticleMeshSetTest : public ParticleGeometryStepTest
{
protected:
    // A mesh of vertexCount positions, one triangle-list sub-mesh of indexCount 16-bit indices.
    Mesh* NewMesh(uint32_t vertexCount, uint32_t indexCount)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        // The mesh is registered for destruction here, so the tests that use it do not free it
        // themselves.
        DestroyAtTearDown(mesh->GetInstanceID());
        EXPECT_TRUE(MeshResizeVertices(*mesh, vertexCount, VertexChannelBit(VertexChannel::kPosition)));
        SharedMeshData& data = mesh->GetWritableSharedData();
        data.indexFormat = IndexFormat::kUInt16;
        // The index buffer is sized in bytes, two for each 16-bit index. The format is set on the
        // line before, and both must agree for the indices to be read back correctly.
        EXPECT_TRUE(data.indexBuffer.resize(indexCount * 2, uint8_t(0)));
        // The remainder keeps every index inside the mesh, so vertexCount must not be 0. With 24
        // vertices and 36 indices the list runs 0 to 23 and then 0 to 11.
        for (uint32_t i = 0; i < indexCount; ++i)
            data.GetIndices16()[i] = uint16_t(i % vertexCount);
        SubMesh subMesh;
        subMesh.indexCount = indexCount;
        subMesh.topology = MeshTopology::kTriangles;
        subMesh.vertexCount = vertexCount;
        data.SetSingleSubMesh(subMesh);
        return mesh;
    }
    ParticleSystemRenderer* NewMeshSystem(uint32_t particles, uint32_t meshVertices, uint32_t meshIndices)
    {
        ParticleSystemRenderer* renderer = NewSystem(particles);
        if (renderer == nullptr)
            return nullptr;
        renderer->SetRenderMode(ParticleRenderMode::kMesh);
        // Slot 0 is filled after the render mode is set, and both happen before any geometry step,
        // so the step finds a cached mesh to copy.
        renderer->SetMesh(0, PPtr<Mesh>(NewMesh(meshVertices, meshIndices)));
        return renderer;
    }
};

// 300 copies of a 300-vertex mesh need 90000 vertices, more than 16-bit indices can reach. Without
// 32-bit support the set takes whole copies up to the limit, 65535 / 300 = 218, and logs one
// message; with it, all 300 are drawn silently.
TEST_F(ParticleMeshSetTest, ASixteenBitPlatformStopsBeforeTheVertexLimit)
{
    ParticleSystemRenderer* renderer = NewMeshSystem(300, 300, 600);
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->GetCachedMeshCount(), 1);
    const struct
    {
        bool has32Bit;
        uint32_t drawn;
        MeshParticleIndexFormat format;
        size_t messages;
    } cases[] = {{false, 218, MeshParticleIndexFormat::k16Bit, 1},
                 {true, 300, MeshParticleIndexFormat::k32Bit, 0}};
    for (const auto& c : cases)
    {
        LogCapture capture;
        MeshParticleSet set;
        EXPECT_TRUE(PrepareMeshParticleSet(*renderer, set, lastSystem->GetParticles(), c.has32Bit));
        EXPECT_EQ(set.meshCount, 1u);
        EXPECT_EQ(set.totalVertexCount, c.drawn * 300) << c.has32Bit;
        EXPECT_EQ(set.totalIndexCount, c.drawn * 600) << c.has32Bit;
        EXPECT_EQ(set.indexFormat, c.format) << c.has32Bit;
        EXPECT_EQ(capture.Count("(90000 exceeds limit of 65535)"), c.messages) << c.has32Bit;
        EXPECT_NE(set.meshes[0].vertexData, nullptr);
        // The set holds a reference to each mesh's vertex data. Handing it to a job's data and
        // releasing that gives the references back along the same path the real jobs use.
        ParticleGeometryJobData job;
        job.meshSet = set;
        ReleaseParticleGeometryJobData(job);
    }
}

// A test mesh writer: every vertex's first float is 9, the indices count up.
void WriteMarkedMeshes(const MeshParticleSet& meshes, const ParticleFrameParams&, const ParticleStorage&,
                       const PreparedParticleData&, const ParticleRenderSettingsCopy&,
                       const ParticleVertexLayout& layout, const ParticleModuleSet&, void* vertices,
                       void* indices, const ParticleGeometryLimits& limits)
{
    // Fills exactly the vertices and indices the limits grant, so writing past them or receiving
    // too small a range would damage the neighbouring rows and fail the checks.
    for (uint32_t v = 0; v < limits.vertexCount; ++v)
        *reinterpret_cast<float*>(static_cast<uint8_t*>(vertices) + v * layout.stride) = 9.0f;
    for (uint32_t i = 0; i < limits.indexCount; ++i)
    {
        // The index size follows the set's format and not the mesh's own, since the whole chunk
        // shares one size.
        if (meshes.indexFormat == MeshParticleIndexFormat::k32Bit)
            static_cast<uint32_t*>(indices)[i] = i;
        else
            static_cast<uint16_t*>(indices)[i] = uint16_t(i);
    }
}

// The mesh set gives 3 x 24 = 72 vertices and 3 x 36 = 108 indices. The two quads pad to four,
// adding 16 vertices and 24 indices after them, and the quads' offsets must count the mesh part in
// bytes.
TEST_F(ParticleMeshSetTest, MeshRowsPrecedeTheQuadIndicesInTheChunk)
{
    RegisterParticleMeshWriter(ParticleMeshAlignment::kView, false, &WriteMarkedMeshes);
    ParticleSystemRenderer* meshes = NewMeshSystem(3, 24, 36);
    ParticleSystem* meshSystem = lastSystem;
    ParticleSystemRenderer* quads = NewSystem(2);
    MemoryGfxDevice device;
    ASSERT_TRUE(Prepare(device, {meshes, quads}));
    const ParticleNodeData& m = meshes->GetNodeData();
    const ParticleNodeData& q = quads->GetNodeData();
    EXPECT_EQ(m.meshSet.totalVertexCount, 72u);
    EXPECT_EQ(m.meshSet.totalIndexCount, 108u);
    EXPECT_EQ(m.meshSet.meshes[0].vertexData, nullptr) << "the node holds no mesh reference";
    EXPECT_EQ(m.indexOffset, 0u);
    // 72 x 16 = 1152 bytes; both renderers use the same stride, so no padding comes between their
    // rows.
    EXPECT_EQ(q.vertexOffset, 72u * kTestStride);
    EXPECT_EQ(q.indexOffset, 108u * 2u);
    ASSERT_FALSE(device.log.empty());
    // 72 + 16 vertices of 16 bytes; 108 + 24 indices of 2 bytes.
    EXPECT_EQ(device.log[0], "AcquireChunk(16, 88, 2, 132, 0)");
    DrawDynamicVBOGeometryJobChunk(device, m.chunk, m.vertexChannelMask, nullptr, 0);
    const std::vector<float> vertices = device.Vertices<float>(0);
    EXPECT_EQ(vertices[71 * kTestStride / 4], 9.0f);
    const std::vector<uint16_t> indices = device.Indices(0);
    ASSERT_EQ(indices.size(), 132u);
    EXPECT_EQ(indices[107], 107u);
    // The shared quad indices follow the mesh's.
    EXPECT_EQ(indices[108 + 5], 3u);
    EXPECT_EQ(meshSystem->GetParticles().refCount.load(), 1);
}

// The renderer's own layout: a mesh of positions gives position and colour, 16 bytes.
ParticleVertexLayout RendererLayout(ParticleSystemRenderer& renderer, bool)
{
    // The argument asks for the layout of copied geometry; the instancing fixture below passes
    // true for the layout of instanced draws.
    renderer.BuildVertexLayout(false);
    return renderer.GetVertexLayout();
}

// Uses the engine's own generators. As the mesh has no extent, each of its 24 copied vertices must
// land on the particle, and any scale or rotation mistake cannot hide a wrong translation.
TEST_F(ParticleMeshSetTest, TheRegisteredGeneratorsCopyEachParticlesMeshIntoTheChunk)
{
    RegisterParticleMeshWriters();
    RegisterParticleLayoutBuilder(&RendererLayout);
    // The mesh's positions are all zero: every copy lies at its particle, x = 1, 2, 3.
    ParticleSystemRenderer* meshes = NewMeshSystem(3, 24, 36);
    MemoryGfxDevice device;
    ASSERT_TRUE(Prepare(device, {meshes}));
    const ParticleNodeData& m = meshes->GetNodeData();
    ASSERT_EQ(m.meshSet.totalVertexCount, 72u);
    ASSERT_EQ(m.meshSet.totalIndexCount, 108u);
    DrawDynamicVBOGeometryJobChunk(device, m.chunk, m.vertexChannelMask, nullptr, 0);
    const std::vector<float> vertices = device.Vertices<float>(0);
    ASSERT_GE(vertices.size(), 72u * kTestStride / 4);
    const std::vector<uint16_t> indices = device.Indices(0);
    ASSERT_EQ(indices.size(), 108u);
    for (uint32_t p = 0; p < 3; ++p)
    {
        for (uint32_t v = 0; v < 24; ++v)
        {
            const size_t at = (p * 24 + v) * kTestStride / 4;
            EXPECT_FLOAT_EQ(vertices[at], float(p + 1)) << p << " " << v;
            EXPECT_FLOAT_EQ(vertices[at + 1], 0.0f) << p << " " << v;
            EXPECT_FLOAT_EQ(vertices[at + 2], 0.0f) << p << " " << v;
        }
        // Each copy's indices are the mesh's own, i % 24, moved up by the particle's first vertex.
        // For particle 2 and i = 30 that is 48 + 6 = 54.
        for (uint32_t i = 0; i < 36; ++i)
            EXPECT_EQ(indices[p * 36 + i], p * 24 + i % 24) << p << " " << i;
    }
}
} // namespace

namespace
{
// The result is an apply flag, the columns of the sheet and the two tile sizes. For 4 x 2 tiles
// that is 4, 0.25 and 0.5, and a disabled module or a word without the animated bit gives the
// neutral 0, 1, 1, 1.
TEST(ParticleInstanceUVShift, TheSheetShiftsOnlyAnimatedSheetsOfTheFirstUVSet)
{
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    modules->uv.tilesX = 4;
    modules->uv.tilesY = 2;
    // The flag needs a first UV set to exist and bit 0 of the channel mask to be set. Mask 2
    // animates only the second set, so the flag is 0 while the tile values are still given; 40
    // sets with mask 1 give 1.
    const struct
    {
        bool enabled;
        uint32_t word;
        uint32_t uvSets;
        int32_t mask;
        float expected[4];
    } cases[] = {
        {false, kParticleSheetAnimatedBit, 1, -1, {0.0f, 1.0f, 1.0f, 1.0f}},
        {true, 0, 1, -1, {0.0f, 1.0f, 1.0f, 1.0f}},
        {true, kParticleSheetAnimatedBit, 1, -1, {1.0f, 4.0f, 0.25f, 0.5f}},
        {true, kParticleSheetAnimatedBit, 0, -1, {0.0f, 4.0f, 0.25f, 0.5f}},
        {true, kParticleSheetAnimatedBit, 2, 2, {0.0f, 4.0f, 0.25f, 0.5f}},
        {true, kParticleSheetAnimatedBit, 40, 1, {1.0f, 4.0f, 0.25f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        modules->uv.enabled = c.enabled;
        modules->uv.uvChannelMask = c.mask;
        // Starts at -1, which no case expects, so an element the function left alone is caught.
        float shift[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        ComputeParticleUVShift(*modules, c.word, c.uvSets, shift);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(shift[k], c.expected[k]) << c.enabled << " " << c.uvSets << " " << c.mask << " " << k;
    }
    ParticleModuleSetDestroy(modules);
}
} // namespace

namespace
{
// The bounds in the system's state reach the renderer through the manager's finishing step, not
// through the geometry step, so a manager is needed here and Prepare is not.
TEST_F(ParticleGeometryStepTest, TheRendererBoundsFollowTheSystemAfterEachUpdate)
{
    ParticleSystemRenderer* renderer = NewSystem(3);
    ASSERT_NE(renderer, nullptr);
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    ASSERT_NE(manager, nullptr);
    ParticleSystemState& state = lastSystem->GetState();
    // The box from (-1, 2, 0) to (3, 4, 1) has its centre at (1, 3, 0.5) and half sizes of (2, 1,
    // 0.5), the two values expected below.
    state.boundsMin = Vector3f(-1.0f, 2.0f, 0.0f);
    state.boundsMax = Vector3f(3.0f, 4.0f, 1.0f);
    // Only systems the manager knows are finished, so the system is added first. It is removed at
    // the end because the manager outlives this test and must not keep a pointer to a destroyed
    // system.
    manager->Add(*lastSystem);
    FinishSystems(*manager, ParticleFrameTime());
    const AABB local = renderer->GetLocalBounds();
    EXPECT_EQ(local.m_Center, Vector3f(1.0f, 3.0f, 0.5f));
    EXPECT_EQ(local.m_Extent, Vector3f(2.0f, 1.0f, 0.5f));
    manager->Remove(*lastSystem);
}
} // namespace

namespace
{
// The same renderers' chunk, written by one geometry job a row, is the same byte for byte with no
// worker and with one, two or four.
TEST_F(ParticleGeometryStepTest, TheChunkIsTheSameAtEveryWorkerCount)
{
    // The counts are uneven on purpose, with an empty system and a single particle among them, so
    // the rows differ much in size and the jobs can finish in a different order.
    std::vector<ParticleSystemRenderer*> renderers;
    for (uint32_t count : {7u, 0u, 130u, 1u, 41u})
        renderers.push_back(NewSystem(count));
    std::vector<std::vector<uint8_t>> chunks;
    for (int workers : {0, 1, 2, 4})
    {
        SCOPED_TRACE(workers);
        // With 0 no job system is made at all, and that run gives the result the others are
        // compared with.
        if (workers > 0)
            JobSystemCreateWithWorkers(workers);
        MemoryGfxDevice device;
        ASSERT_TRUE(Prepare(device, renderers));
        // Every renderer that draws has its range in the same chunk, so submitting through the
        // last one makes all rows readable.
        const ParticleNodeData& last = renderers.back()->GetNodeData();
        DrawDynamicVBOGeometryJobChunk(device, last.chunk, last.vertexChannelMask, nullptr, 0);
        std::vector<uint8_t> bytes = device.Vertices<uint8_t>(0);
        const std::vector<uint16_t> indices = device.Indices(0);
        // The indices are appended as raw bytes, so one comparison covers vertices, the zeroed
        // remains of the rows and the shared index block.
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(indices.data()),
                     reinterpret_cast<const uint8_t*>(indices.data() + indices.size()));
        chunks.push_back(std::move(bytes));
        // The manager keeps the jobs' fence; it is waited for before its queue goes.
        WaitForManagerJobs();
        if (workers > 0)
            JobSystemDestroy();
    }
    // 4 x (8 + 132 + 4 + 44) vertices of 16 bytes and the 6 x 132 shared indices.
    EXPECT_EQ(chunks[0].size(), 4u * 188u * kTestStride + 6u * 132u * 2u);
    for (size_t i = 1; i < chunks.size(); ++i)
        EXPECT_EQ(chunks[i], chunks[0]) << i;
}
} // namespace

namespace
{
// The renderer's node copies its frame block and render mode, takes its sorting fudge, the draw
// functions of its mode and drawn mask, the layout key and the draw flags.
TEST_F(ParticleGeometryStepTest, TheNodeCarriesTheFrameBlockAndTheTablesEntry)
{
    ParticleSystemRenderer* renderer = NewSystem(6);
    ASSERT_NE(renderer, nullptr);
    renderer->SetSortingFudge(2.5f);
    MemoryGfxDevice device;
    ASSERT_TRUE(Prepare(device, {renderer}));
    // Mask 7 is out of range and must draw like 0. Flag 4 needs the mesh mode and the instancing
    // switch together: the billboard with the switch on, and the mesh with it off, both give 1.
    const struct
    {
        ParticleRenderMode mode;
        int32_t mask;
        int32_t drawnMask;
        bool instancing;
        uint32_t flags;
    } cases[] = {{ParticleRenderMode::kBillboard, 2, 2, true, 1},
                 {ParticleRenderMode::kBillboard, 7, 0, false, 1},
                 {ParticleRenderMode::kMesh, 1, 1, true, 1 | 4},
                 {ParticleRenderMode::kMesh, 0, 0, false, 1}};
    for (const auto& c : cases)
    {
        renderer->SetRenderMode(c.mode);
        renderer->SetMaskInteraction(c.mask);
        renderer->SetEnableGPUInstancing(c.instancing);
        // A new render mode drops the built layout's key until the next geometry step rebuilds it.
        renderer->SetVertexLayoutWord(0x1234);
        // The queue and its pages are made anew for each case; the node's custom data is placed in
        // pages taken from the queue's own allocator, so the checks must run before the queue is
        // cleared.
        RenderNodeQueue queue(kMemRenderer);
        PagedBuffer pages;
        pages.m_Allocator = &queue.m_PageAllocator;
        // The queue gets its node beforehand, and the call fills it and returns its index, 0.
        queue.m_Nodes.push_back(RenderNode());
        RenderNodeSetup setup;
        setup.pages = &pages;
        ASSERT_EQ(renderer->AddAsRenderNode(queue, setup), 0);
        const RenderNode& node = queue.GetNode(0);
        const auto* data = static_cast<const ParticleRenderNodeData*>(node.customData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->renderMode, uint32_t(c.mode));
        EXPECT_EQ(data->data.particleCount, 6u);
        EXPECT_EQ(data->data.chunk.chunkId, renderer->GetNodeData().chunk.chunkId);
        EXPECT_EQ(node.sortingFudge, 2.5f);
        EXPECT_EQ(node.batchingKey, 0x1234);
        EXPECT_EQ(node.flags, c.flags) << int(c.mode) << " " << c.instancing;
        EXPECT_EQ(node.drawBatched, GetParticleDrawFunctions(uint32_t(c.mode), c.drawnMask).drawBatched);
        EXPECT_EQ(node.draw, GetParticleDrawFunctions(uint32_t(c.mode), c.drawnMask).draw);
        // The render loops queue a node's passes by its material entries, one a material slot
        // (the particles' and the trails'), empty here as the slots are.
        EXPECT_TRUE(node.materialEntry.IsArray());
        EXPECT_EQ(node.materialCount, 2);
        ASSERT_NE(node.materialEntry.entries, nullptr);
        EXPECT_EQ(node.materialEntry.entries[0].material, nullptr);
        RenderNodeQueueClear(queue, false);
    }
    // The memory device ends the pending chunk while it is still whole.
    device.EndGeometryJobFrame();
}
} // namespace

namespace
{
// Registered as the instancing query by the fixture below, so the geometry step instances mesh
// renderers whatever the capabilities say. The test of the capabilities calls
// ParticleRendererCanInstance directly.
bool AlwaysInstanced(const ParticleSystemRenderer&)
{
    return true;
}

ParticleVertexLayout InstancedRendererLayout(ParticleSystemRenderer& renderer, bool)
{
    renderer.BuildVertexLayout(true);
    return renderer.GetVertexLayout();
}

// A memory device that also keeps the base instance each applied sheet gives.
class InstanceSheetDevice : public MemoryGfxDevice
{
public:
    void ApplyShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        // Find gives a negative index for a property the sheet lacks. That is kept as -1, or as
        // false for the buffer, so a missing binding shows in the test's comparison.
        const int found =
            sheet.Find(FastPropertyNameFromString("durez_BaseInstanceID"), ShaderPropertyKind::Float);
        baseInstances.push_back(found >= 0 ? sheet.GetFloat(found) : -1.0f);
        const int buffer =
            sheet.Find(FastPropertyNameFromString("durez_ParticleInstanceData"), ShaderPropertyKind::Buffer);
        instanceBuffers.push_back(buffer >= 0);
        // The draws come between the instanced set-up and the plain one.
        setUpKeywords.push_back(GetImmediateDrawPassRecord().keywords);
    }
    std::vector<float> baseInstances;
    std::vector<bool> instanceBuffers;
    std::vector<ShaderKeywordSet> setUpKeywords;
};

// Adds the engine's mesh writers, an instanced layout and a device of its own to the mesh fixture.
// The device must be current before any mesh is uploaded, and it must outlive both the instance
// buffers and the meshes, which sets the order of TearDown.
class ParticleInstancingTest : public ParticleMeshSetTest
{
protected:
    void SetUp() override
    {
        ParticleMeshSetTest::SetUp();
        // Comes after the base SetUp, which empties the writer table; registered earlier, these
        // would be lost. The layout builder likewise replaces the one the base has just put in.
        RegisterParticleMeshWriters();
        RegisterParticleLayoutBuilder(&InstancedRendererLayout);
        RegisterParticleInstancingQuery(&AlwaysInstanced);
        device = std::make_unique<InstanceSheetDevice>();
        // Meshes upload into the current device.
        SetGfxDevice(device.get());
    }
    // The buffers go back to the device before it goes, the renderers after.
    void TearDown() override
    {
        // The buffers belong to this device, so they are released while it is still alive. Each
        // test lists its renderers in made through Instanced.
        for (ParticleSystemRenderer* renderer : made)
            ReleaseParticleInstanceBuffer(renderer->GetInstanceBuffer());
        device->EndGeometryJobFrame();
        // The meshes' buffers go with the objects, before the device.
        ParticleMeshSetTest::TearDown();
        // The global pointer is cleared before the object is destroyed, so nothing can reach the
        // device through it afterwards.
        SetGfxDevice(nullptr);
        device.reset();
    }
    // A shader of one pass with empty vertex and fragment programs; with `instancing` the pass has
    // an instancing variant.
    Shader* NewPassShader(bool instancing)
    {
        auto* shader = static_cast<Shader*>(NewObjectOfType(Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        SerializedSubShader subShader;
        SerializedPass serializedPass;
        // Both stage bits have to be set, and each stage gets one empty sub-program, so that the
        // pass counts as having vertex and fragment programs.
        serializedPass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        serializedPass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
        serializedPass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
        serializedPass.m_HasInstancingVariant = instancing;
        subShader.m_Passes.push_back(serializedPass);
        shader->GetParsedForm()->m_SubShaders.push_back(subShader);
        // The parsed form must be complete by now: this call builds the compiled form from it, and
        // that is what the tests read the pass from.
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    ParticleSystemRenderer* Instanced(uint32_t particles, uint32_t meshes)
    {
        ParticleSystemRenderer* renderer = NewMeshSystem(particles, 24, 36);
        if (renderer == nullptr)
            return nullptr;
        // Slot 0 already holds the 24-vertex mesh from NewMeshSystem. The further meshes have 4, 5
        // and so on vertices, so each differs from the others in size.
        for (uint32_t m = 1; m < meshes; ++m)
            renderer->SetMesh(int(m), PPtr<Mesh>(NewMesh(3 + m, 3)));
        // The instanced draws take the meshes' own buffers.
        for (int m = 0; m < int(meshes); ++m)
            if (Mesh* mesh = renderer->GetCachedMesh(m))
                MeshCreateMesh(*mesh);
        // The mesh a particle gets is chosen from its seed, so the seeds must differ for more than
        // one mesh to be used.
        for (uint32_t p = 0; p < particles; ++p)
            lastSystem->GetParticles().randomSeed[p] = 977u * p + 13u;
        made.push_back(renderer);
        return renderer;
    }
    std::vector<ParticleSystemRenderer*> made;
    std::unique_ptr<InstanceSheetDevice> device;
};

// Each mesh's instance count is the number of particles choosing it; the records are 56 bytes; the
// buffer is kept while it is large enough and of the stride, and made anew otherwise.
TEST_F(ParticleInstancingTest, CountsStrideAndTheKeptBuffer)
{
    ParticleSystemRenderer* renderer = Instanced(40, 3);
    ASSERT_NE(renderer, nullptr);
    const ParticleStorage& particles = lastSystem->GetParticles();
    MeshParticleSet set;
    // Set before the preparation, which reads it: an instanced set takes no vertices or indices in
    // the chunk, so the 16-bit vertex limit does not bear on it.
    set.instanced = 1;
    ASSERT_TRUE(PrepareMeshParticleSet(*renderer, set, particles, true));
    ASSERT_EQ(set.meshCount, 3u);
    // No copied geometry is counted for an instanced set.
    EXPECT_EQ(set.totalVertexCount, 0u);
    // The instanced layout must be built first, as the set-up call below takes it to size the
    // records.
    renderer->BuildVertexLayout(true);
    ASSERT_TRUE(SetupParticleInstancing(*renderer, set, particles, lastSystem->GetModules(), 0,
                                        renderer->GetVertexLayout(), false, *device));
    // Counts the choices again from the same seeds. The set-up and the instance job have to agree
    // on this choice, or a mesh would draw records that belong to another.
    uint32_t expected[3] = {};
    for (size_t p = 0; p < 40; ++p)
        ++expected[ChooseParticleMesh(particles.randomSeed[p], 3)];
    uint32_t total = 0;
    for (uint32_t m = 0; m < 3; ++m)
    {
        EXPECT_EQ(set.meshes[m].instanceCount, expected[m]) << m;
        EXPECT_GT(set.meshes[m].instanceCount, 0u) << m;
        total += set.meshes[m].instanceCount;
    }
    EXPECT_EQ(total, 40u);
    EXPECT_EQ(set.instanceStride, kMeshParticleInstanceRecordBytes);
    EXPECT_EQ(set.usesMeshColors, 0u);
    // A copy and not a reference, because the calls below change the renderer's record and the
    // test compares against the first state.
    const ParticleInstanceBuffer first = renderer->GetInstanceBuffer();
    ASSERT_NE(first.buffer, nullptr);
    EXPECT_NE(first.id, 0u);
    EXPECT_EQ(first.count, 40u);
    EXPECT_EQ(first.buffer->desc.size, 40u * kMeshParticleInstanceRecordBytes);
    // Fewer records keep the buffer, more make it anew, as does another stride.
    EXPECT_TRUE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 12, 56));
    EXPECT_EQ(renderer->GetInstanceBuffer().buffer, first.buffer);
    EXPECT_TRUE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 41, 56));
    // 41 records exceed the 40 there is room for, so the buffer is replaced. The following call
    // keeps the count and changes only the stride, which is enough to replace it again.
    EXPECT_EQ(renderer->GetInstanceBuffer().count, 41u);
    EXPECT_TRUE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 41, 60));
    EXPECT_EQ(renderer->GetInstanceBuffer().stride, 60u);
    // None at all, or more than a staging block may hold, is refused and holds nothing.
    EXPECT_FALSE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 0, 56));
    EXPECT_EQ(renderer->GetInstanceBuffer().buffer, nullptr);
    EXPECT_FALSE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 1u << 30, 56));
    EXPECT_EQ(renderer->GetInstanceBuffer().id, 0u);
    // Preparing the set took references to the meshes' vertex data, and here no job takes them
    // over, so the test gives them back itself.
    for (MeshParticleSource& mesh : set.meshes)
        if (mesh.vertexData != nullptr)
            SharedMeshDataRelease(mesh.vertexData);
}

// The geometry step writes no row for an instanced renderer: its instance job writes one record a
// particle (the transform by columns, the colour, the frame), uploaded into the renderer's buffer
// when the job is ended.
TEST_F(ParticleInstancingTest, TheInstanceJobWritesOneRecordAParticleIntoTheBuffer)
{
    ParticleSystemRenderer* renderer = Instanced(3, 1);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(Prepare(*device, {renderer}));
    const ParticleNodeData& node = renderer->GetNodeData();
    EXPECT_EQ(node.meshSet.instanced, 1u);
    EXPECT_EQ(node.meshSet.meshes[0].instanceCount, 3u);
    ASSERT_NE(node.instanceBuffer, 0u);
    ASSERT_NE(node.instanceUpload, kNoGeometryJobFence);
    // An instanced renderer needs no dynamic vertices or indices, so the step must not ask the
    // device for a chunk.
    for (const std::string& line : device->log)
        EXPECT_EQ(line.find("AcquireChunk"), std::string::npos) << line;
    // The records are uploaded when the job is ended, so the compute buffer is read only after
    // this call.
    device->EndGeometryJob(node.instanceUpload);
    const std::vector<uint8_t>& bytes = device->compute[node.instanceBuffer];
    ASSERT_EQ(bytes.size(), 3u * kMeshParticleInstanceRecordBytes);
    for (uint32_t p = 0; p < 3; ++p)
    {
        // The transform is four columns of three floats, 48 bytes. The fourth column, floats 9 to
        // 11, is the translation; the colour follows at byte 48, and the last 4 of the 56 bytes
        // hold the frame.
        float record[12];
        std::memcpy(record, bytes.data() + p * kMeshParticleInstanceRecordBytes, sizeof(record));
        // The translation column is the particle's position, x = 1, 2, 3.
        EXPECT_FLOAT_EQ(record[9], float(p + 1)) << p;
        EXPECT_FLOAT_EQ(record[10], 0.0f) << p;
        EXPECT_FLOAT_EQ(record[11], 0.0f) << p;
        uint32_t colour = 0;
        std::memcpy(&colour, bytes.data() + p * kMeshParticleInstanceRecordBytes + 48, 4);
        EXPECT_EQ(colour, 0xFFFFFFFFu) << p;
    }
    // Ended once, the upload is not made again.
    const size_t uploads = device->log.size();
    device->EndGeometryJob(node.instanceUpload);
    EXPECT_EQ(device->log.size(), uploads);
}

// Two meshes with 3 and 5 instances: two instanced draws, the second starting at record 3, each
// with the instance buffer bound.
TEST_F(ParticleInstancingTest, EachMeshDrawsItsInstancesFromItsFirstRecord)
{
    ParticleSystemRenderer* renderer = Instanced(8, 2);
    ASSERT_NE(renderer, nullptr);
    // The node refers to the buffer by its id, so the buffer has to exist before the id is copied
    // into the node data.
    ASSERT_TRUE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 8, 56));
    ParticleRenderNodeData data;
    data.renderMode = uint32_t(ParticleRenderMode::kMesh);
    data.data.particleCount = 8;
    data.data.instanceBuffer = renderer->GetInstanceBuffer().id;
    data.data.meshSet.instanced = 1;
    data.data.meshSet.meshCount = 2;
    data.data.meshSet.meshes[0].instanceCount = 3;
    data.data.meshSet.meshes[1].instanceCount = 5;
    RenderNode node;
    // The draw takes the meshes from the renderer and the counts from the node data, so both are
    // set; the data lies on the stack and only has to last for these calls.
    node.renderer = renderer;
    node.customData = &data;
    device->log.clear();
    EXPECT_EQ(DrawInstancedMeshParticles(*device, node, data, nullptr, ParticleInstancedPass()), 2u);
    std::vector<std::string> draws;
    // The log also holds set-up calls, so only the lines that begin with the draw's name are kept.
    // The count at the end of such a line is the number of instances.
    for (const std::string& line : device->log)
        if (line.rfind("DrawBuffers", 0) == 0)
            draws.push_back(line);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].find(" x3]"), std::string::npos) << draws[0];
    EXPECT_NE(draws[1].find(" x5]"), std::string::npos) << draws[1];
    ASSERT_EQ(device->baseInstances.size(), 2u);
    // The base is the mesh's first record plus a half: 0 + 0.5 for the first mesh and 3 + 0.5 for
    // the second, which starts after the first mesh's three records.
    EXPECT_FLOAT_EQ(device->baseInstances[0], 0.5f);
    EXPECT_FLOAT_EQ(device->baseInstances[1], 3.5f);
    EXPECT_TRUE(device->instanceBuffers[0]);
    EXPECT_TRUE(device->instanceBuffers[1]);
    // A node without its buffer, or without particles, draws nothing.
    data.data.instanceBuffer = 0;
    EXPECT_EQ(DrawInstancedMeshParticles(*device, node, data, nullptr, ParticleInstancedPass()), 0u);
    data.data.instanceBuffer = renderer->GetInstanceBuffer().id;
    data.data.particleCount = 0;
    EXPECT_EQ(DrawInstancedMeshParticles(*device, node, data, nullptr, ParticleInstancedPass()), 0u);
}

// Mesh particles are instanced only where the device draws instances, makes compute buffers and
// lets vertex programs read them (a 3.2 driver under an ES 3.0-level device makes none; ES 3.1
// may give the vertex stage no buffers), at ES 3.1 or later, for a material whose pass has an
// instancing variant, with the renderer's switch on.
TEST_F(ParticleInstancingTest, InstancingFollowsTheDevicesCapabilitiesAndTheMaterial)
{
    LogCapture capture;
    ParticleSystemRenderer* renderer = Instanced(4, 1);
    ASSERT_NE(renderer, nullptr);
    Material* instancing = MaterialCreateWithShader(NewPassShader(true), kMaterialInternalHideFlags);
    Material* plain = MaterialCreateWithShader(NewPassShader(false), kMaterialInternalHideFlags);
    ASSERT_NE(instancing, nullptr);
    ASSERT_NE(plain, nullptr);
    DestroyAtTearDown(instancing->GetInstanceID());
    DestroyAtTearDown(plain->GetInstanceID());
    ASSERT_TRUE(renderer->SetMaterialCount(1));
    ASSERT_TRUE(renderer->SetMaterialAt(PPtr<Material>(instancing), 0));

    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global, so they are copied before the cases overwrite them and put back
    // at the end for the tests that follow.
    const GraphicsCaps saved = caps;
    struct Case
    {
        const char* name;
        GfxDeviceRenderer renderer;
        bool instancing;
        uint32_t shaderCaps;
        int vertexBuffers, major, minor;
        bool expected;
    };
    constexpr uint32_t kCompute = 0x4000;
    // Each refused case fails one condition where possible: no vertex-stage buffers, no compute
    // bit, a version below 3.1, or no instanced draws. Metal passes with version 0.0, so the
    // version test applies to the OpenGL ES renderers alone.
    const Case cases[] = {
        {"ES 3.1 reading buffers in vertex programs", GfxDeviceRenderer::OpenGLES3, true, kCompute, 16, 3, 2,
         true},
        {"ES 3.1 without vertex-stage buffers", GfxDeviceRenderer::OpenGLES3, true, kCompute, 0, 3, 1, false},
        {"an ES 3.0-level device on a 3.2 driver", GfxDeviceRenderer::OpenGLES3, true, 0, 0, 3, 2, false},
        {"ES 3.0 context", GfxDeviceRenderer::OpenGLES3, true, kCompute, 16, 3, 0, false},
        {"ES 2.0", GfxDeviceRenderer::OpenGLES20, true, kCompute, 16, 2, 0, false},
        {"no instanced draws", GfxDeviceRenderer::OpenGLES3, false, kCompute, 16, 3, 2, false},
        {"Metal", GfxDeviceRenderer::Metal, true, kCompute, 31, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        caps.renderer = c.renderer;
        caps.hasInstancing = c.instancing;
        caps.shaderCaps = c.shaderCaps;
        caps.maxVertexProgramBuffers = c.vertexBuffers;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        EXPECT_EQ(ParticleRendererCanInstance(*renderer), c.expected) << c.name;
    }
    // Where the device can, the material and the switch decide.
    renderer->SetEnableGPUInstancing(false);
    EXPECT_FALSE(ParticleRendererCanInstance(*renderer)) << "the switch off";
    renderer->SetEnableGPUInstancing(true);
    EXPECT_TRUE(ParticleRendererCanInstance(*renderer));
    ASSERT_TRUE(renderer->SetMaterialAt(PPtr<Material>(plain), 0));
    EXPECT_FALSE(ParticleRendererCanInstance(*renderer)) << "no instancing variant";
    caps = saved;
}

// The instanced draw sets the loop's pass up again with the loop's keywords and "INSTANCING_ON",
// then with the loop's keywords alone; the pass source takes the loop's set-up without
// "INSTANCING_ON".
TEST_F(ParticleInstancingTest, TheInstancedSetUpKeepsTheLoopsKeywords)
{
    // The memory device makes no programs of the empty sub-programs: their errors are kept here.
    LogCapture capture;
    ParticleSystemRenderer* renderer = Instanced(4, 1);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 4, 56));
    Shader* shader = NewPassShader(false);
    ASSERT_NE(shader->GetCompiledForm(), nullptr);
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    ASSERT_NE(material, nullptr);
    DestroyAtTearDown(material->GetInstanceID());
    // The keyword is created when it does not exist yet; a negative result would mean that there
    // is none to set in the pass's keyword set.
    const int32_t fog = ShaderKeywordGetOrCreate("FOG_LINEAR");
    ASSERT_GE(fog, 0);

    ParticleInstancedPass pass;
    // The pass is handed over as the render loop would do it, with its keywords, and one ordinary
    // keyword is switched on so that its loss in either set-up is noticed.
    pass.pass = shader->GetCompiledForm()->subShaders[0]->passes[0];
    ShaderKeywordSetEnable(pass.keywords, fog);
    ParticleRenderNodeData data;
    data.renderMode = uint32_t(ParticleRenderMode::kMesh);
    data.data.particleCount = 4;
    data.data.instanceBuffer = renderer->GetInstanceBuffer().id;
    data.data.meshSet.instanced = 1;
    data.data.meshSet.meshCount = 1;
    data.data.meshSet.meshes[0].instanceCount = 4;
    RenderNode node;
    node.renderer = renderer;
    node.customData = &data;
    // The record counts set-ups for the whole process, so the test compares the difference: one
    // for the instanced variant before the draws, one to restore the loop's own.
    const uint64_t setUps = GetImmediateDrawPassRecord().setUpCount;
    EXPECT_EQ(DrawInstancedMeshParticles(*device, node, data, &material->EnsureSharedData(), pass), 1u);
    EXPECT_EQ(GetImmediateDrawPassRecord().setUpCount, setUps + 2);
    // The device notes the keywords when the property sheet is applied, which happens between the
    // two set-ups, so this entry shows the instanced one.
    ASSERT_EQ(device->setUpKeywords.size(), 1u);
    EXPECT_TRUE(ShaderKeywordSetIsEnabled(device->setUpKeywords[0], fog));
    EXPECT_TRUE(ShaderKeywordSetIsEnabled(device->setUpKeywords[0], kShaderKeywordInstancingOn));
    const ShaderKeywordSet after = GetImmediateDrawPassRecord().keywords;
    EXPECT_TRUE(ShaderKeywordSetIsEnabled(after, fog));
    EXPECT_FALSE(ShaderKeywordSetIsEnabled(after, kShaderKeywordInstancingOn));
    EXPECT_EQ(GetImmediateDrawPassRecord().pass, pass.pass);
    // The next batch's source is the loop's plain set-up.
    const ParticleInstancedPass source = ParticleInstancedPassSource();
    // Had the source kept the instanced set-up, the next batch would add to it and plain draws
    // after that would run with instancing on.
    EXPECT_EQ(source.pass, pass.pass);
    EXPECT_TRUE(ShaderKeywordSetEqual(source.keywords, pass.keywords));
}
} // namespace

namespace
{
// Before the device goes, every renderer gives its instance buffer back to it.
TEST_F(ParticleInstancingTest, TheInstanceBuffersGoBackBeforeTheDeviceGoes)
{
    ParticleSystemRenderer* renderer = Instanced(4, 1);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(EnsureParticleInstanceBuffer(renderer->GetInstanceBuffer(), *device, 4, 56));
    // The raw pointer is kept because the renderer's record is cleared by the event. Afterwards it
    // only serves as a key for the lookup and is not followed.
    GfxBuffer* buffer = renderer->GetInstanceBuffer().buffer;
    ASSERT_EQ(device->memory.count(buffer), 1u);
    // The event with 1 is sent before the device goes. The renderers must give back their buffers
    // inside it, as the device they came from is no longer there later.
    GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].InvokeAllWith<int32_t>(1);
    EXPECT_EQ(renderer->GetInstanceBuffer().device, nullptr);
    EXPECT_EQ(renderer->GetInstanceBuffer().id, 0u);
    // The device itself forgets the buffer, which shows that it was really returned and not merely
    // dropped from the renderer's record.
    EXPECT_EQ(device->memory.count(buffer), 0u);
    // The device made again, the states come back for the draws that follow.
    GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].InvokeAllWith<int32_t>(0);
}
} // namespace
