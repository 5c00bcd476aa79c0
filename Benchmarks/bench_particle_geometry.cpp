// Particle quad geometry, 100,000 particles a pass into 36-byte vertices (position, normal, colour,
// texture coordinates), on one thread:
// - view-aligned billboards turned about z: the four-lane writer against a scalar loop over the same
//   arrays with std::sin, std::cos and std::sqrt (PlainLoop);
// - stretched quads along the velocity relative to the camera: the writer against the same kind of
//   scalar loop.
// Both write the same vertices (within float rounding) from the same particles and frame values.
// - mesh particles, 10,000 world-aligned copies of a 24-vertex cube (position, normal, colour, one
//   UV set: 36-byte vertices, 16-bit indices), copied geometry: the generator against a scalar loop
//   that builds each particle's 4 x 4 matrix and multiplies every vertex by it (PlainLoop).
// GeometryJob runs a renderer's whole geometry job on the same particles instead of the writer
// alone: the colours, frames and order prepared into the job's block, then the writer the geometry
// table holds for the mode, as the player's jobs run it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleMeshWriters.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

namespace
{
constexpr size_t kParticles = 100000;
// Position 12, normal 12, colour 4 and texture coordinates 8 bytes. PutVertex writes at these
// fixed offsets.
constexpr size_t kVertexBytes = 36;

// Particles, frame values and an output buffer for one run. It owns the storage, module set and
// prepared data through raw handles that its destructor gives back, which is why copying is
// deleted.
struct GeometryWorld
{
    ParticleStorage* particles = ParticleStorageCreate(kMemParticles);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    ParticleFrameParams params;
    ParticleRenderSettingsCopy settings;
    PreparedParticleData prepared;
    std::vector<uint8_t> vertices;

    // The generator's seed is fixed and the mode affects only the settings, so the engine, plain
    // and job runs all see the same particles.
    explicit GeometryWorld(uint16_t mode)
    {
        ParticleStorageResize(*particles, kParticles);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        ParticleStorage& s = *particles;
        for (size_t p = 0; p < kParticles; ++p)
        {
            for (int k = 0; k < 3; ++k)
            {
                s.position[k][p] = 5.0f * unit(random);
                s.velocity[k][p] = 2.0f * unit(random);
                s.animatedVelocity[k][p] = 0.0f;
            }
            // The turn is in radians, from -3 to 3. Sizes run from 0.1 to 1.1 and ages from 10 to
            // 90 percent, so no particle reaches the 100 at which HalfSize returns zero.
            s.rotation[2][p] = 3.0f * unit(random);
            s.startSize[0][p] = 0.6f + 0.5f * unit(random);
            s.agePercent[p] = 50.0f + 40.0f * unit(random);
            s.randomSeed[p] = uint32_t(random());
        }
        // The quaternion's squared length is about 0.9926, so it is normalised first; otherwise
        // the camera axes would carry a scale into the quads.
        Matrix4x4fSetTR(params.cameraToWorld, Vector3f(0.0f, 1.0f, -12.0f),
                        NormalizeSafe(Quaternionf(0.05f, 0.1f, 0.0f, 0.99f)));
        // Order matters: particleToCamera is the product of worldToCamera and particleToWorld, so
        // both must be filled before the multiply.
        Matrix4x4InvertAffine(params.cameraToWorld, params.worldToCamera);
        Matrix4x4fSetTR(params.particleToWorld, Vector3f(0.0f, 0.0f, 2.0f),
                        Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
        Matrix4x4fMultiplyAffine(params.worldToCamera, params.particleToWorld, params.particleToCamera);
        Matrix4x4fSetIdentity(params.alignment);
        // With this plane the depth is z + 12, from 7 to 17 for the positions above. The upper
        // size limit is 0.2 x depth, at least 1.4, which is more than the largest size of 1.1. The
        // limits are therefore computed for each particle but cut none of them.
        const float plane[4] = {0.0f, 0.0f, 1.0f, 12.0f};
        const float limits[4] = {0.0f, 0.2f, 0.0f, 0.0f};
        std::memcpy(params.depthPlane, plane, sizeof(plane));
        std::memcpy(params.sizeLimits, limits, sizeof(limits));
        params.normalBend = 0.7f;
        params.baseNormal = Vector3f(0.0f, 0.0f, 0.7f);
        params.cameraVelocity = Vector3f(0.1f, 0.0f, 0.0f);
        settings.renderMode = mode;
        settings.velocityScale = 0.2f;
        settings.lengthScale = 2.0f;
        settings.cameraVelocityScale = 0.5f;
        // Colours are filled up to paddedCount rather than kParticles, and the vertex buffer below
        // is sized from it too, so a writer working in whole groups has both valid input and room
        // for its output. The red byte wraps: particle 300 gets 44.
        CreatePreparedParticleData(prepared, kParticles, false, false);
        for (size_t p = 0; p < prepared.paddedCount; ++p)
            prepared.colors[p] = ColorRGBA32(uint8_t(p), 200, 100, 255);
        vertices.resize(prepared.paddedCount * 4 * kVertexBytes);
    }
    ~GeometryWorld()
    {
        ReleasePreparedParticleData(prepared);
        ParticleModuleSetDestroy(modules);
        ParticleStorageRelease(particles);
    }
    GeometryWorld(const GeometryWorld&) = delete;
    GeometryWorld& operator=(const GeometryWorld&) = delete;
};

struct Float3
{
    float x, y, z;
};
Float3 Add(Float3 a, Float3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Float3 Sub(Float3 a, Float3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Float3 Scale(Float3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
Float3 Cross(Float3 a, Float3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector too short to normalise becomes zero, not a division by zero, so a collapsed quad keeps
// just the base normal.
Float3 Normalized(Float3 v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return squared > 1e-30f ? Scale(v, 1.0f / std::sqrt(squared)) : Float3{0.0f, 0.0f, 0.0f};
}
Float3 Column(const Matrix4x4f& m, int c)
{
    return {m.Get(0, c), m.Get(1, c), m.Get(2, c)};
}
// Applies the upper 3 x 3 part only. Directions use it as it is; points need column 3 added by the
// caller.
Float3 Apply(const Matrix4x4f& m, Float3 v)
{
    return Add(Add(Scale(Column(m, 0), v.x), Scale(Column(m, 1), v.y)), Scale(Column(m, 2), v.z));
}

// The half sizes of one particle under the frame's limits.
float HalfSize(const GeometryWorld& world, size_t p, Float3 position)
{
    // The depth plane is evaluated on the particle's own position, before particleToWorld, so
    // callers pass that and not the world position.
    const float* plane = world.params.depthPlane;
    const float* limits = world.params.sizeLimits;
    const float depth = plane[0] * position.x + plane[1] * position.y + plane[2] * position.z + plane[3];
    const float size = world.particles->startSize[0][p];
    // The floor keeps the division by m at the end defined for a size of zero.
    const float m = std::max(size, 1e-6f);
    // Each limit is a constant plus a slope times depth: entries 2 and 0 for the lower, 3 and 1
    // for the upper. A negative upper limit means no cap.
    float h = 0.5f * std::max(m, limits[2] + limits[0] * depth);
    const float maxLimit = limits[3] + limits[1] * depth;
    if (maxLimit >= 0.0f)
        h = std::min(h, 0.5f * maxLimit);
    // Scaling the original size by h / m, instead of returning h, keeps a zero size zero. Example:
    // size 2 at depth 7 has a cap of 1.4, so h = min(1, 0.7) and the result is 2 x 0.7 / 2 = 0.7.
    // A particle at 100 percent or beyond gets a zero-size quad, so the vertex count stays fixed.
    return world.particles->agePercent[p] < 100.0f ? size * (h / m) : 0.0f;
}

// The cursor is taken by reference and moves on by one vertex, so calls must come in output order.
// The fields are copied with memcpy because the target is a plain byte buffer.
void PutVertex(uint8_t*& out, Float3 position, Float3 normal, const ColorRGBA32& color, float u, float v)
{
    const float values[6] = {position.x, position.y, position.z, normal.x, normal.y, normal.z};
    std::memcpy(out, values, sizeof(values));
    std::memcpy(out + 24, &color, 4);
    const float uv[2] = {u, v};
    std::memcpy(out + 28, uv, sizeof(uv));
    out += kVertexBytes;
}

// Corners go round the quad, matching the texture coordinates (0,1), (1,1), (1,0), (0,0). Corners
// 2 and 3 lie opposite 0 and 1, so their normals lean away from the base normal by the same amount
// with the sign reversed.
void PutQuad(uint8_t*& out, const Float3 (&corners)[4], Float3 edge0, Float3 edge1,
             const GeometryWorld& world, size_t p)
{
    const Float3 base{world.params.baseNormal.x, world.params.baseNormal.y, world.params.baseNormal.z};
    const float bend = world.params.normalBend;
    const Float3 n0 = Normalized(edge0), n1 = Normalized(edge1);
    const Float3 normals[4] = {Add(base, Scale(n0, bend)), Add(base, Scale(n1, bend)),
                               Sub(base, Scale(n0, bend)), Sub(base, Scale(n1, bend))};
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k)
        PutVertex(out, corners[k], normals[k], world.prepared.colors[p], kU[k], kV[k]);
}

void PlainBillboards(GeometryWorld& world)
{
    const ParticleStorage& s = *world.particles;
    const Matrix4x4f& m = world.params.particleToWorld;
    // Columns 0 and 1 of the camera matrix are its right and up axes in world space, shared by all
    // the quads, so they are read once.
    const Float3 right = Column(world.params.cameraToWorld, 0), up = Column(world.params.cameraToWorld, 1);
    uint8_t* out = world.vertices.data();
    for (size_t p = 0; p < kParticles; ++p)
    {
        const Float3 position{s.position[0][p], s.position[1][p], s.position[2][p]};
        const Float3 w = Add(Apply(m, position), Column(m, 3));
        const float half = HalfSize(world, p, position);
        const float c = std::cos(s.rotation[2][p]), sn = std::sin(s.rotation[2][p]);
        // The axes turn within the camera plane. At angle 0 they are right and up; at a quarter
        // turn ex becomes -up and ey becomes right.
        const Float3 ex = Add(Scale(right, c), Scale(up, -sn));
        const Float3 ey = Add(Scale(right, sn), Scale(up, c));
        const Float3 dx = Scale(ex, half), dy = Scale(ey, half);
        // Two half diagonals are enough for four corners: e0 points to the upper left and e1 to
        // the upper right, and subtracting them gives the lower right and lower left. This is the
        // order PutQuad expects.
        const Float3 e0 = Sub(dy, dx), e1 = Add(dy, dx);
        const Float3 corners[4] = {Add(w, e0), Add(w, e1), Sub(w, e0), Sub(w, e1)};
        PutQuad(out, corners, e0, e1, world, p);
    }
    benchmark::DoNotOptimize(out);
}

// Each streak is worked out in camera space, where the eye is the origin, and only the tail and
// the width are taken back to world space.
void PlainStretched(GeometryWorld& world)
{
    const ParticleStorage& s = *world.particles;
    const ParticleFrameParams& params = world.params;
    const Matrix4x4f& m = params.particleToWorld;
    const Matrix4x4f& camera = params.cameraToWorld;
    const Matrix4x4f& view = params.worldToCamera;
    const Float3 cameraPosition = Column(camera, 3);
    const Float3 cameraVelocity =
        Scale(Float3{params.cameraVelocity.x, params.cameraVelocity.y, params.cameraVelocity.z},
              world.settings.cameraVelocityScale);
    uint8_t* out = world.vertices.data();
    for (size_t p = 0; p < kParticles; ++p)
    {
        const Float3 position{s.position[0][p], s.position[1][p], s.position[2][p]};
        const Float3 velocity{s.velocity[0][p] + s.animatedVelocity[0][p],
                              s.velocity[1][p] + s.animatedVelocity[1][p],
                              s.velocity[2][p] + s.animatedVelocity[2][p]};
        const Float3 w = Add(Apply(m, position), Column(m, 3));
        const float half = HalfSize(world, p, position);
        // The particle's velocity is brought to camera space before the scaled camera velocity is
        // subtracted, so what remains is the motion relative to the camera.
        const Float3 u = Sub(Apply(params.particleToCamera, velocity), cameraVelocity);
        const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        // A particle at rest gets r = 0 and u = 0. Its tail then equals its head, the cross
        // product is zero and the quad collapses without a division by zero.
        const float r = length > 0.0f ? 1.0f / length : 0.0f;
        // Apply leaves out translation, so the camera position is subtracted first and the
        // rotation applied to the difference.
        const Float3 head = Apply(view, Sub(w, cameraPosition));
        const float size = s.startSize[0][p];
        // Since u x r has unit length, the streak is velocityScale x speed + lengthScale x size
        // long. At speed 2 and size 0.5 the factor is 0.2 + 2 x 0.5 x 0.5 = 0.7, and the length
        // 1.4.
        const Float3 tail =
            Sub(head, Scale(u, world.settings.velocityScale + world.settings.lengthScale * size * r));
        // The cross product is normal to the plane through the eye, the tail and the head. Its x
        // and y parts are perpendicular to the streak as seen on screen, so the width uses only
        // these and stays parallel to the view plane.
        const Float3 across = Cross(tail, head);
        const float squared = across.x * across.x + across.y * across.y;
        // A streak pointing straight at the eye has no direction on screen; its width becomes
        // zero.
        const float inverse = squared > 1e-30f ? 1.0f / std::sqrt(squared) : 0.0f;
        const Float3 e{half * across.x * inverse, half * across.y * inverse, 0.0f};
        const Float3 width = Apply(camera, e);
        const Float3 tailWorld = Add(cameraPosition, Apply(camera, tail));
        // The first two corners are head and tail on one side, the last two tail and head on the
        // other, so the u coordinate runs from 0 at the head to 1 at the tail.
        const Float3 corners[4] = {Add(w, width), Add(tailWorld, width), Sub(tailWorld, width),
                                   Sub(w, width)};
        // The same width serves as both edges, so the normals bend across the streak and not along
        // it.
        PutQuad(out, corners, width, width, world, p);
    }
    benchmark::DoNotOptimize(out);
}

// Times a writer alone. The world is built outside the loop, and the cursor is set back to the
// start each pass because the writer moves it on through the buffer.
template <class Writer>
void RunEngine(benchmark::State& state, uint16_t mode, Writer writer)
{
    GeometryWorld world(mode);
    for (auto _ : state)
    {
        uint8_t* cursor = world.vertices.data();
        writer(cursor, world.params, world.settings, *world.modules, *world.particles, world.prepared);
        benchmark::DoNotOptimize(cursor);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// The plain loops take the whole world and find their own output start, so nothing has to be reset
// between passes.
template <class Loop>
void RunPlain(benchmark::State& state, uint16_t mode, Loop loop)
{
    GeometryWorld world(mode);
    for (auto _ : state)
    {
        loop(world);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

void RunGeometryJob(benchmark::State& state, uint16_t mode)
{
    GeometryWorld world(mode);
    // The writer table is shared by the whole process, so it is emptied before registering and
    // again at the end; a later run finds no entries left from this one.
    ClearParticleGeometryWriters();
    RegisterParticleQuadWritersAndLayout();
    ParticleGeometryJobData job;
    // Parameters and settings are copied into the job once, before timing. Changes to the world
    // after this point would not reach it.
    job.params = world.params;
    job.settings = world.settings;
    job.layout.stride = uint16_t(kVertexBytes);
    job.modules = world.modules;
    // The vertex limit comes from the real buffer size, at 36 bytes each. No index buffer is
    // passed, hence the zero.
    const ParticleGeometryLimits limits{uint32_t(world.vertices.size() / kVertexBytes), 0};
    for (auto _ : state)
    {
        // The job holds a storage reference while it runs and lets it go at its end.
        job.particles = world.particles;
        // One reference is added for each one the release below gives up, so the world's own
        // reference is still there for its destructor.
        ParticleStorageAddRef(*world.particles);
        GenerateParticleGeometry(job, world.vertices.data(), nullptr, limits);
        ReleaseParticleGeometryJobData(job);
        benchmark::DoNotOptimize(world.vertices.data());
        benchmark::ClobberMemory();
    }
    ClearParticleGeometryWriters();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

void BM_Billboards_Engine(benchmark::State& state)
{
    // The mode number only fills the settings here; the writer itself is fixed by the template
    // arguments. In the GeometryJob case the mode selects it from the table.
    RunEngine(state, 0, &WriteBillboardQuads<false, false, BillboardAlignmentGroup::kViewWorldLocal>);
}
void BM_Billboards_PlainLoop(benchmark::State& state)
{
    RunPlain(state, 0, &PlainBillboards);
}
void BM_Billboards_GeometryJob(benchmark::State& state)
{
    RunGeometryJob(state, 0);
}
void BM_Stretched_Engine(benchmark::State& state)
{
    RunEngine(state, 1, &WriteStretchedQuadsNoPivot);
}
void BM_Stretched_PlainLoop(benchmark::State& state)
{
    RunPlain(state, 1, &PlainStretched);
}
void BM_Stretched_GeometryJob(benchmark::State& state)
{
    RunGeometryJob(state, 1);
}
// ---- Mesh particles ----

constexpr size_t kMeshParticles = 10000;
// Six faces of four vertices, not eight shared corners, since each face needs its own normals and
// texture coordinates.
constexpr uint32_t kCubeVertices = 24;
// Six faces, two triangles each, three indices a triangle.
constexpr uint32_t kCubeIndices = 36;

// Adds a cube, a layout and an index buffer to the quad world built for mode 4. Construction order
// matters: the vertex data must exist before the mesh set points at it, and the layout before the
// output buffer is sized.
struct MeshWorld
{
    GeometryWorld particlesWorld{4};
    SharedMeshData* cube = SharedMeshDataConstruct(kMemTempAlloc);
    MeshParticleSet set;
    ParticleVertexLayout layout;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;

    MeshWorld()
    {
        // The quad world was built for 100,000 particles. The prepared data is released before
        // being created again for 10,000, since overwriting it would lose the first allocation;
        // the new block then needs its colours filled again.
        ParticleStorageResize(*particlesWorld.particles, kMeshParticles);
        ReleasePreparedParticleData(particlesWorld.prepared);
        CreatePreparedParticleData(particlesWorld.prepared, kMeshParticles, false, false);
        for (size_t p = 0; p < particlesWorld.prepared.paddedCount; ++p)
            particlesWorld.prepared.colors[p] = ColorRGBA32(uint8_t(p), 200, 100, 255);
        // The cube: four vertices a face, two triangles a face.
        const uint32_t channels =
            VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kNormal) |
            VertexChannelBit(VertexChannel::kColor) | VertexChannelBit(VertexChannel::kTexCoord0);
        VertexData& data = cube->vertexData;
        // Resizing comes first: it sets the channels and their placement, which the pointers and
        // strides fetched below depend on.
        data.Resize(kCubeVertices, channels, 0);
        uint32_t ps = 0, ns = 0, cs = 0, us = 0;
        uint8_t* position = data.GetChannelPointer(VertexChannel::kPosition, ps);
        uint8_t* normal = data.GetChannelPointer(VertexChannel::kNormal, ns);
        uint8_t* color = data.GetChannelPointer(VertexChannel::kColor, cs);
        uint8_t* uv = data.GetChannelPointer(VertexChannel::kTexCoord0, us);
        cube->ResizeIndices16(kCubeIndices);
        for (uint32_t face = 0; face < 6; ++face)
        {
            // Faces come in pairs, one pair an axis, positive side first. Face 5 gives axis 2 and
            // sign -1, the side facing -z.
            const int axis = int(face / 2);
            const float sign = face % 2 == 0 ? 1.0f : -1.0f;
            for (uint32_t corner = 0; corner < 4; ++corner)
            {
                const uint32_t v = 4 * face + corner;
                float p[3], n[3] = {0.0f, 0.0f, 0.0f};
                // The face's own axis is fixed at half a unit, and the two bits of the corner
                // number place the other two. Face 0, corner 1 gives position (0.5, 0.5, -0.5) and
                // texture coordinates (1, 0).
                p[axis] = 0.5f * sign;
                p[(axis + 1) % 3] = (corner & 1) != 0 ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = (corner & 2) != 0 ? 0.5f : -0.5f;
                n[axis] = sign;
                const float t[2] = {(corner & 1) != 0 ? 1.0f : 0.0f, (corner & 2) != 0 ? 1.0f : 0.0f};
                const uint8_t c[4] = {255, 255, 255, 255};
                std::memcpy(position + v * ps, p, sizeof(p));
                std::memcpy(normal + v * ns, n, sizeof(n));
                std::memcpy(color + v * cs, c, sizeof(c));
                std::memcpy(uv + v * us, t, sizeof(t));
            }
            const uint16_t b = uint16_t(4 * face);
            // Two triangles sharing the edge between corners 1 and 2. Face 2 starts at vertex 8
            // and gives 8, 9, 10 and 10, 9, 11.
            const uint16_t six[6] = {
                b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
            std::memcpy(cube->GetIndices16() + 6 * face, six, sizeof(six));
        }
        set.meshCount = 1;
        set.meshes[0].indexFormat = MeshParticleIndexFormat::k16Bit;
        set.meshes[0].indexCount = kCubeIndices;
        // Points into the cube's own index memory, so the cube must outlive the set and its
        // indices must not be resized after this.
        set.meshes[0].indexData = cube->GetIndices16();
        set.meshes[0].vertexData = cube;
        ParticleStreamListSource source;
        source.renderMode = 4;
        source.hasMesh = true;
        source.meshHasNormals = true;
        source.meshUVSets = 1;
        // The stride, stream list and custom size used below are results of this call.
        BuildParticleVertexLayout(source, layout);
        ParticleRenderSettingsCopy& settings = particlesWorld.settings;
        settings.renderAlignment = 1;
        std::memcpy(settings.vertexStreams, layout.streams, sizeof(settings.vertexStreams));
        settings.blockStride = layout.customSize;
        // Sized by the layout's stride, while the plain loop steps a fixed 36 bytes. A change to
        // the streams has to keep the two equal or be carried into that loop.
        vertices.resize(kMeshParticles * kCubeVertices * layout.stride);
        indices.resize(kMeshParticles * kCubeIndices);
    }
    ~MeshWorld() { SharedMeshDataRelease(cube); }
    MeshWorld(const MeshWorld&) = delete;
    MeshWorld& operator=(const MeshWorld&) = delete;
};

// Each particle's matrix from its position, its turn about y and its size, then every vertex by it.
void PlainMeshParticles(MeshWorld& world)
{
    // The cube is read through the same channel pointers and strides as a general mesh, with no
    // assumption about how its channels are interleaved.
    const ParticleStorage& s = *world.particlesWorld.particles;
    const Matrix4x4f& toWorld = world.particlesWorld.params.particleToWorld;
    const VertexData& data = world.cube->vertexData;
    uint32_t ps = 0, ns = 0, cs = 0, us = 0;
    const uint8_t* position = data.GetChannelPointer(VertexChannel::kPosition, ps);
    const uint8_t* normal = data.GetChannelPointer(VertexChannel::kNormal, ns);
    const uint8_t* color = data.GetChannelPointer(VertexChannel::kColor, cs);
    const uint8_t* uv = data.GetChannelPointer(VertexChannel::kTexCoord0, us);
    const uint16_t* cubeIndices = world.cube->GetIndices16();
    uint8_t* out = world.vertices.data();
    uint16_t* indexOut = world.indices.data();
    for (size_t p = 0; p < kMeshParticles; ++p)
    {
        const float angle = s.rotation[2][p];
        const float c = std::cos(angle), sn = std::sin(angle);
        // As with the quads, a finished particle shrinks to a point but still writes its 24
        // vertices and 36 indices, so output positions depend only on the particle number.
        const float size = s.agePercent[p] < 100.0f ? s.startSize[0][p] : 0.0f;
        Matrix4x4f turn;
        // Identity supplies the zeros and the final 1 that the assignments below leave alone.
        Matrix4x4fSetIdentity(turn);
        // Elements are stored column by column: 0 to 2 are the x axis, 8 to 10 the z axis and 12
        // to 14 the position. At angle 0 this is a plain scale; at a quarter turn the x axis
        // points along -z.
        turn.m_Data[0] = c * size;
        turn.m_Data[2] = -sn * size;
        turn.m_Data[5] = size;
        turn.m_Data[8] = sn * size;
        turn.m_Data[10] = c * size;
        turn.m_Data[12] = s.position[0][p];
        turn.m_Data[13] = s.position[1][p];
        turn.m_Data[14] = s.position[2][p];
        Matrix4x4f m;
        // The particle's own matrix acts first, then the system's transform.
        Matrix4x4fMultiplyAffine(toWorld, turn, m);
        // The matrix contains the size, so transformed normals come out size times too long and
        // are divided by it. One factor is enough because the scale is uniform. A size of zero
        // gives zero normals.
        const float inverse = size != 0.0f ? 1.0f / size : 0.0f;
        uint8_t particleColor[4];
        std::memcpy(particleColor, &world.particlesWorld.prepared.colors[p], 4);
        for (uint32_t v = 0; v < kCubeVertices; ++v)
        {
            float in[3], n[3];
            std::memcpy(in, position + v * ps, sizeof(in));
            std::memcpy(n, normal + v * ns, sizeof(n));
            float values[6];
            for (int r = 0; r < 3; ++r)
            {
                // A position takes the translation in column 3; the normal on the next line must
                // not.
                values[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2] + m.Get(r, 3);
                values[3 + r] = (m.Get(r, 0) * n[0] + m.Get(r, 1) * n[1] + m.Get(r, 2) * n[2]) * inverse;
            }
            std::memcpy(out, values, sizeof(values));
            const uint8_t* meshColor = color + v * cs;
            // Adding 1 before the shift makes white neutral: 256 x 200 >> 8 = 200. A mesh value of
            // 128 gives 129 x 200 >> 8 = 100.
            for (int k = 0; k < 4; ++k)
                out[24 + k] = uint8_t(((1u + meshColor[k]) * particleColor[k]) >> 8);
            std::memcpy(out + 28, uv + v * us, 8);
            out += 36;
        }
        const uint16_t base = uint16_t(p * kCubeVertices);
        for (uint32_t i = 0; i < kCubeIndices; ++i)
            indexOut[i] = uint16_t(cubeIndices[i] + base);
        indexOut += kCubeIndices;
    }
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(indexOut);
}

void BM_MeshParticles_Engine(benchmark::State& state)
{
    MeshWorld world;
    GeometryWorld& w = world.particlesWorld;
    // 240,000 vertices and 360,000 indices, the exact sizes of the two output buffers in elements.
    const ParticleGeometryLimits limits{uint32_t(kMeshParticles * kCubeVertices),
                                        uint32_t(kMeshParticles * kCubeIndices)};
    for (auto _ : state)
    {
        GenerateMeshParticlesWorld(world.set, w.params, *w.particles, w.prepared, w.settings, world.layout,
                                   *w.modules, world.vertices.data(), world.indices.data(), limits);
        benchmark::ClobberMemory();
    }
    // Counts particles, not vertices, so the rate is for whole 24-vertex cubes and does not
    // compare directly with the quad cases.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kMeshParticles));
}
void BM_MeshParticles_PlainLoop(benchmark::State& state)
{
    MeshWorld world;
    for (auto _ : state)
    {
        PlainMeshParticles(world);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kMeshParticles));
}
} // namespace

BENCHMARK(BM_Billboards_Engine)->Name("BM_Billboards100k/Engine");
BENCHMARK(BM_Billboards_PlainLoop)->Name("BM_Billboards100k/PlainLoop");
BENCHMARK(BM_Billboards_GeometryJob)->Name("BM_Billboards100k/GeometryJob");
BENCHMARK(BM_Stretched_Engine)->Name("BM_Stretched100k/Engine");
BENCHMARK(BM_Stretched_PlainLoop)->Name("BM_Stretched100k/PlainLoop");
BENCHMARK(BM_Stretched_GeometryJob)->Name("BM_Stretched100k/GeometryJob");
BENCHMARK(BM_MeshParticles_Engine)->Name("BM_MeshParticles10k/Engine");
BENCHMARK(BM_MeshParticles_PlainLoop)->Name("BM_MeshParticles10k/PlainLoop");
BENCHMARK_MAIN();
