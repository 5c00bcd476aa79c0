// The mesh generators against a model written here in double precision: all ten over 1,000
// particles, sorted and unsorted, with custom streams off and on; then the row limits, the index
// formats, the instance records and the edge cases of the transforms.
//
// The model follows the generators' rules in doubles, with the library's sine and cosine in place of
// the polynomial ones. Texture coordinates and sheet frames it computes in floats, the way the
// generators do, so they compare exactly.
#include "Runtime/ParticleSystem/ParticleMeshWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/Tests/ParticleDoubleVectors.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Tests/LogCapture.h"

namespace
{
using S = ParticleSystemVertexStream;

// ---- Doubles ----

using namespace particle_test;

// A quaternion in doubles, the vector part in x, y, z and the scalar part in w.
struct DQ
{
    double x, y, z, w;
};
// The Hamilton product. With Turn below, a * b applies b first and then a, so the order of factors
// in ModelTransformOf is the order of rotations read from right to left.
DQ operator*(DQ a, DQ b)
{
    return {a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
            a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// v turned by the unit quaternion q.
D3 Turn(DQ q, D3 v)
{
    // The vector goes in as a quaternion with w = 0 and comes back from q * v * conjugate(q). The
    // conjugate is the inverse only at unit length; a longer q would also scale v by its squared
    // length.
    const DQ r = q * DQ{v.x, v.y, v.z, 0.0} * DQ{-q.x, -q.y, -q.z, q.w};
    return {r.x, r.y, r.z};
}

// ---- The model transform ----

struct ModelTransform
{
    // Each entry is the image of a mesh axis after the particle's own rotation and the alignment
    // basis, without scale. Directions use these columns alone, points use them together with
    // scale.
    D3 axes[3];     // rotation columns
    D3 scale;       // per axis
    D3 translation; // the particle's world position plus the turned pivot
};

// Builds the expected placement of particle p in the order scale, own rotation, alignment basis,
// translation. The alignment numbers are those in kGenerators: 0 view, 1 world, 2 local, 3 facing,
// and 4 or any other value velocity. p is the index in storage, not the position in the draw
// order.
ModelTransform ModelTransformOf(const ParticleStorage& s, const ParticleModuleSet& modules,
                                const ParticleFrameParams& params, const ParticleRenderSettingsCopy& settings,
                                int alignment, size_t p)
{
    const ParticleFloatArray* sizes = s.usesSize ? s.size : s.startSize;
    // Without 3D size only the first array is read and stands for all three axes.
    const D3 size =
        s.uses3DSize ? D3{sizes[0][p], sizes[1][p], sizes[2][p]} : D3{sizes[0][p], sizes[0][p], sizes[0][p]};
    // An age of 100 or more counts as dead. The zero scale then collapses the whole mesh onto one
    // point, and because the pivot is multiplied by the scale too, that point is the particle's
    // bare world position.
    const bool alive = s.agePercent[p] < 100.0f;
    ModelTransform t;
    t.scale = alive ? D3{size.x * params.scale.x, size.y * params.scale.y, size.z * params.scale.z} : D3{};
    // The rotation part is applied first and the fourth column, the translation, is added to it.
    // Velocities further down go through Apply3 alone, so the translation does not reach them.
    const D3 world = Apply3(params.particleToWorld, {s.position[0][p], s.position[1][p], s.position[2][p]}) +
                     Column(params.particleToWorld, 3);
    DQ q;
    if (s.uses3DRotation)
    {
        // Aligning the shape to its direction reverses all three angles, but only while the shape
        // module is enabled; the flag alone changes nothing.
        const double sign = modules.shape.enabled && modules.shape.alignToDirection ? -1.0 : 1.0;
        const double a = sign * s.rotation[0][p], b = sign * s.rotation[1][p], c = sign * s.rotation[2][p];
        // The factors stand as Y * X * Z, so the turn about z acts first, then x, then y. With a
        // quarter turn about z and about x, (1, 0, 0) goes to (0, 1, 0) and then to (0, 0, 1).
        q = DQ{0, std::sin(b / 2), 0, std::cos(b / 2)} * DQ{std::sin(a / 2), 0, 0, std::cos(a / 2)} *
            DQ{0, 0, std::sin(c / 2), std::cos(c / 2)};
    }
    else
    {
        // A zero axis, whether the array is unused or the particle stores zeros, falls back to (0,
        // 1, 0). The default spin is therefore about the up axis, though its angle is read from
        // the z rotation array.
        D3 axis{};
        if (s.usesAxisOfRotation)
            axis = {s.axisOfRotation[0][p], s.axisOfRotation[1][p], s.axisOfRotation[2][p]};
        const D3 n = NormalizeOr(axis, {0, 1, 0});
        const double c = s.rotation[2][p];
        q = DQ{n.x * std::sin(c / 2), n.y * std::sin(c / 2), n.z * std::sin(c / 2), std::cos(c / 2)};
    }
    D3 basis[3];
    const Matrix4x4f& camera = params.cameraToWorld;
    switch (alignment)
    {
        // The third camera column is negated. In MeshScene the camera matrix comes from a pure
        // rotation, so this basis is a mirror and not a rotation; it could not be turned into a
        // quaternion and multiplied with q, which is why the two are combined as columns below.
        case 0:
            basis[0] = Column(camera, 0);
            basis[1] = Column(camera, 1);
            basis[2] = Column(camera, 2) * -1.0;
            break;
        case 1:
            basis[0] = {1, 0, 0};
            basis[1] = {0, 1, 0};
            basis[2] = {0, 0, 1};
            break;
        case 2:
            for (int c = 0; c < 3; ++c)
                basis[c] = Column(params.alignment, c);
            break;
        case 3:
        {
            // The forward axis runs from the camera to the particle, so it differs from particle
            // to particle. The fallbacks cover a particle exactly at the camera and one straight
            // along the camera's up axis, where the cross product is zero.
            const D3 d = NormalizeOr(world - Column(camera, 3), {0, 0, 1});
            const D3 right = NormalizeOr(Cross(Column(camera, 1), d), {1, 0, 0});
            basis[0] = right;
            basis[1] = Cross(d, right);
            basis[2] = d;
            break;
        }
        default:
        {
            // The cast comes before the addition so that the sum itself is done in double; adding
            // two floats first would bring the generators' rounding into the model.
            const D3 v{double(s.velocity[0][p]) + s.animatedVelocity[0][p],
                       double(s.velocity[1][p]) + s.animatedVelocity[1][p],
                       double(s.velocity[2][p]) + s.animatedVelocity[2][p]};
            const D3 d = NormalizeOr(Apply3(params.particleToWorld, v), {0, 0, 1});
            // This is the cross product of (0, 1, 0) with d, written out. It is zero when d is
            // vertical, hence the fallback. For a particle at rest, d is (0, 0, 1), right is (1,
            // 0, 0) and the basis becomes the identity.
            const D3 right = NormalizeOr({d.z, 0, -d.x}, {1, 0, 0});
            basis[0] = right;
            basis[1] = Cross(d, right);
            basis[2] = d;
            break;
        }
    }
    const D3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int c = 0; c < 3; ++c)
    {
        // Turning a unit vector gives one column of the particle's rotation; expressing it in the
        // basis gives the column of basis times rotation. The own rotation thus acts inside the
        // aligned frame, before the alignment.
        const D3 turned = Turn(q, units[c]);
        t.axes[c] = basis[0] * turned.x + basis[1] * turned.y + basis[2] * turned.z;
    }
    const Vector3f& b0 = settings.meshBoundsMin;
    const Vector3f& b1 = settings.meshBoundsMax;
    // The pivot is a fraction of the mesh bounds' size, with z reversed. In MeshScene the sizes
    // are 2, 3 and 1.5, so the pivot (0.3, -0.2, 0.15) becomes (0.6, -0.6, -0.225).
    const D3 pivot{settings.pivot.x * (double(b1.x) - b0.x), settings.pivot.y * (double(b1.y) - b0.y),
                   -settings.pivot.z * (double(b1.z) - b0.z)};
    // The pivot passes through the same scale and axes as a vertex, so it turns and grows with the
    // particle. This line needs both the finished axes and the scale, so it has to come last.
    t.translation = world + t.axes[0] * (t.scale.x * pivot.x) + t.axes[1] * (t.scale.y * pivot.y) +
                    t.axes[2] * (t.scale.z * pivot.z);
    return t;
}

// Where a mesh vertex lands. The scale acts along the mesh's own axes, before the rotation, so an
// uneven scale stretches the mesh and not the world.
D3 ModelPoint(const ModelTransform& t, D3 v)
{
    return t.translation + t.axes[0] * (t.scale.x * v.x) + t.axes[1] * (t.scale.y * v.y) +
           t.axes[2] * (t.scale.z * v.z);
}
// Turns a direction without scaling it. Normals and tangents keep their length under uneven scale,
// and those of a dead particle stay non-zero although its positions collapse.
D3 ModelTurn(const ModelTransform& t, D3 v)
{
    return t.axes[0] * v.x + t.axes[1] * v.y + t.axes[2] * v.z;
}

// Picks a particle's mesh from its random seed alone, so the choice does not depend on draw order
// or on other particles. Four state words are spun from the seed, one xorshift step mixes them,
// and the remainder selects the mesh. All arithmetic is meant to wrap at 32 bits.
uint32_t ModelMeshChoice(uint32_t seed, uint32_t meshes)
{
    uint32_t s0 = seed + 0xBC524E5Fu;
    uint32_t s1 = s0 * 0x6C078965u + 1, s2 = s1 * 0x6C078965u + 1, s3 = s2 * 0x6C078965u + 1;
    const uint32_t t = s0 ^ (s0 << 11);
    s0 = s1;
    s1 = s2;
    s2 = s3;
    s3 = s3 ^ (s3 >> 19) ^ t ^ (t >> 8);
    // The test for one mesh or none also keeps the remainder from dividing by zero.
    return meshes <= 1 ? 0 : s3 % meshes;
}

// ---- Meshes ----

constexpr uint32_t kAllChannels =
    VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kNormal) |
    VertexChannelBit(VertexChannel::kTangent) | VertexChannelBit(VertexChannel::kColor) |
    VertexChannelBit(VertexChannel::kTexCoord0) | VertexChannelBit(VertexChannel::kTexCoord1) |
    VertexChannelBit(VertexChannel::kTexCoord2);

// A mesh with random contents that can be rebuilt exactly from its seed. It owns its
// SharedMeshData and releases it in the destructor, which is why copying is deleted: two copies
// would release the same data twice.
struct TestMesh
{
    SharedMeshData* data = nullptr;
    TestMesh(uint32_t vertices, uint32_t indices, bool indices32, uint32_t channels, uint32_t seed)
    {
        data = SharedMeshDataConstruct(kMemTempAlloc);
        EXPECT_TRUE(data->vertexData.Resize(vertices, channels, 0));
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        VertexData& v = data->vertexData;
        for (int channel = 0; channel < 8; ++channel)
        {
            uint32_t stride = 0;
            // Gives no pointer for a channel the mesh was built without; that channel is skipped
            // and draws no random numbers.
            uint8_t* at = v.GetChannelPointer(VertexChannel(channel), stride);
            if (at == nullptr)
                continue;
            // Bytes in one element: 4 for the colour, 12 for channels 0 and 1, 16 for channel 2
            // and 8 for the rest, the UV pairs. Only this many are written at each step, while the
            // stride moves to the next vertex.
            const uint32_t bytes =
                VertexChannelBit(VertexChannel(channel)) == VertexChannelBit(VertexChannel::kColor)
                    ? 4
                    : (channel == 0 || channel == 1 ? 12
                       : channel == 2               ? 16
                                                    : 8);
            for (uint32_t i = 0; i < vertices; ++i)
            {
                uint8_t* e = at + size_t(i) * stride;
                if (channel == int(VertexChannel::kColor))
                    for (int k = 0; k < 4; ++k)
                        e[k] = uint8_t(rng());
                else
                    for (uint32_t k = 0; k < bytes / 4; ++k)
                    {
                        // Normals and tangents get arbitrary lengths as well, so a generator that
                        // renormalised them would not match the model.
                        const float f = uniform(rng);
                        std::memcpy(e + 4 * k, &f, 4);
                    }
            }
        }
        data->indexFormat = indices32 ? IndexFormat::kUInt32 : IndexFormat::kUInt16;
        // The buffer is sized in bytes, so the index count is multiplied by the width of one
        // index.
        EXPECT_TRUE(data->indexBuffer.resize(size_t(indices) * (indices32 ? 4 : 2), uint8_t(0)));
        for (uint32_t i = 0; i < indices; ++i)
        {
            // The remainder keeps the index inside the mesh and needs at least one vertex. The
            // largest mesh here has 65535 vertices, so its highest index, 65534, still fits the
            // 16-bit branch.
            const uint32_t index = uint32_t(rng()) % vertices;
            if (indices32)
                reinterpret_cast<uint32_t*>(data->indexBuffer.data())[i] = index;
            else
                data->GetIndices16()[i] = uint16_t(index);
        }
    }
    ~TestMesh() { SharedMeshDataRelease(data); }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;

    // Describes the mesh to a generator. The index pointer leads straight into this mesh's buffer,
    // so the TestMesh has to outlive each set that holds the result.
    MeshParticleSource Source() const
    {
        MeshParticleSource s;
        s.indexFormat = data->indexFormat == IndexFormat::kUInt32 ? MeshParticleIndexFormat::k32Bit
                                                                  : MeshParticleIndexFormat::k16Bit;
        s.indexCount = data->GetIndexCount();
        s.indexData = data->indexBuffer.data();
        s.vertexData = data;
        return s;
    }
    // Reads one component of one vertex. The component is counted in units of T: component 3 is
    // byte 12 for float but byte 3 for uint8_t. An absent channel fails the test and yields zero
    // instead of reading through a null pointer.
    template <class T>
    T Read(VertexChannel channel, uint32_t vertex, int component) const
    {
        uint32_t stride = 0;
        const uint8_t* at = data->vertexData.GetChannelPointer(channel, stride);
        T value{};
        if (at == nullptr)
        {
            ADD_FAILURE() << "the written mesh has no channel " << int(channel);
            return value;
        }
        std::memcpy(&value, at + size_t(vertex) * stride + component * sizeof(T), sizeof(T));
        return value;
    }
    // Widens either index format to 32 bits, so that the expected values can be computed without
    // regard to the mesh's own width.
    uint32_t Index(uint32_t i) const
    {
        return data->indexFormat == IndexFormat::kUInt32
                   ? reinterpret_cast<const uint32_t*>(data->indexBuffer.data())[i]
                   : data->GetIndices16()[i];
    }
    uint32_t VertexCount() const { return data->vertexData.GetVertexCount(); }
};

// ---- The scene ----

constexpr size_t kCount = 1000;

// Everything a generator call needs besides the meshes: particles, modules, frame parameters,
// settings, prepared data and layout. It owns the storage, the module set and the prepared data.
// SetLayout has to be called before a generator runs, since the constructor leaves the layout
// unfilled.
struct MeshScene
{
    ParticleStorage* particles = ParticleStorageCreate(kMemParticles);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    ParticleFrameParams params;
    ParticleRenderSettingsCopy settings;
    PreparedParticleData prepared;
    ParticleVertexLayout layout;
    bool sorted = false;

    MeshScene(size_t count, bool sortedScene, bool rotation3D) : sorted(sortedScene)
    {
        // The fixed seed makes scenes built with the same arguments alike. All values come from
        // this one sequence, so an extra draw anywhere changes everything drawn after it.
        std::mt19937 rng(77);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        ParticleStorage& s = *particles;
        EXPECT_TRUE(ParticleStorageResize(s, count));
        EnableSize(s);
        EnableSpeedMultiplier(s);
        EnableAxisOfRotation(s);
        Enable3DSize(s);
        if (rotation3D)
            Enable3DRotation(s);
        // Writes only where the array has an entry for p, since some arrays stay empty until their
        // feature is enabled. The value is an argument and is drawn either way, so enabling 3D
        // rotation does not shift the random numbers of the other fields.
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
                s.axisOfRotation[k][p] = uniform(-1.0f, 1.0f);
                put(s.startSize[k], p, uniform(0.05f, 1.5f));
                put(s.size[k], p, uniform(0.05f, 1.5f));
                put(s.rotation[k], p, uniform(-4.0f, 4.0f));
            }
            s.speedMultiplier[p] = uniform(0.5f, 1.5f);
            // Stops short of 100, so the particles filled here are alive.
            s.agePercent[p] = uniform(0.0f, 99.0f);
            s.invStartLifetime[p] = uniform(0.1f, 1.0f);
            s.randomSeed[p] = uint32_t(rng());
        }
        // At rest, dead, and with no rotation axis.
        for (int k = 0; k < 3; ++k)
        {
            s.velocity[k][0] = s.animatedVelocity[k][0] = 0.0f;
            s.axisOfRotation[k][1] = 0.0f;
        }
        s.agePercent[2] = 100.00001f;

        // The four numbers are not of unit length (their squares add up to about 0.984), so they
        // are normalised before they become a rotation.
        const Quaternionf cameraTurn = NormalizeSafe(Quaternionf(0.05f, 0.2f, 0.02f, 0.97f));
        Matrix4x4fSetTR(params.cameraToWorld, Vector3f(1.0f, 2.0f, -8.0f), cameraTurn);
        Matrix4x4InvertAffine(params.cameraToWorld, params.worldToCamera);
        // The half angle 0.15 makes this a turn of 0.3 radians about x. The system is moved and
        // turned so that mixing up particle space and world space shows in the results.
        Matrix4x4fSetTR(params.particleToWorld, Vector3f(0.5f, -1.0f, 2.0f),
                        Quaternionf(std::sin(0.15f), 0.0f, 0.0f, std::cos(0.15f)));
        // Uses worldToCamera, so the inversion above has to come first.
        Matrix4x4fMultiplyAffine(params.worldToCamera, params.particleToWorld, params.particleToCamera);
        QuaternionToMatrix(NormalizeSafe(Quaternionf(0.3f, -0.1f, 0.2f, 0.9f)), params.alignment);
        // Different on each axis, so a swapped axis or a scale applied after the rotation gives a
        // different position.
        params.scale = Vector3f(1.0f, 1.5f, 0.75f);

        UVModule& uv = modules->uv;
        uv.enabled = true;
        uv.tilesX = 3;
        uv.tilesY = 2;
        // UV sets 0 and 1 animate, 2 does not.
        uv.uvChannelMask = 3;
        SetParticleSheetValues(params, ComputeParticleSheetValues(&uv));
        // Added on top of the word that the sheet values have just set. SingleParticle clears this
        // bit again, and the sheet tests put it back.
        params.sheetWord |= kParticleSheetAnimatedBit;

        // The same mode that SetLayout passes to the layout builder; the two have to agree.
        settings.renderMode = 4;
        settings.pivot = Vector3f(0.3f, -0.2f, 0.15f);
        settings.meshBoundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
        settings.meshBoundsMax = Vector3f(1.0f, 2.0f, 0.5f);
        settings.sortMode = sorted ? 1 : 0;

        EXPECT_TRUE(CreatePreparedParticleData(prepared, count, true, sorted));
        // Runs to the padded count, not the particle count, so the entries behind the last
        // particle hold defined values too.
        for (size_t p = 0; p < prepared.paddedCount; ++p)
        {
            // C++ leaves the order of these four draws open, so a colour may differ between
            // compilers. The tests therefore read the stored colour back and do not expect
            // particular bytes.
            prepared.colors[p] = ColorRGBA32(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
            prepared.framePositions[p] = uniform(0.0f, 1.0f);
        }
        if (sorted)
        {
            std::vector<uint32_t> order(count);
            std::iota(order.begin(), order.end(), 0u);
            std::shuffle(order.begin(), order.end(), rng);
            // The order is a random permutation with all sort keys at zero. Padding entries repeat
            // the last one: with 1,000 particles, entry 1000 and later would hold order[999]. The
            // count must be at least 1, or count - 1 would wrap.
            for (size_t q = 0; q < prepared.paddedCount; ++q)
                prepared.sortPairs[q] = ParticleSortPair{order[std::min(q, count - 1)], 0.0f};
        }
    }
    ~MeshScene()
    {
        ReleasePreparedParticleData(prepared);
        ParticleModuleSetDestroy(modules);
        ParticleStorageRelease(particles);
    }
    MeshScene(const MeshScene&) = delete;
    MeshScene& operator=(const MeshScene&) = delete;

    // The layout of a mesh with normals, tangents and uvSets sets, or the custom list.
    void SetLayout(int uvSets, const uint8_t* customList)
    {
        ParticleStreamListSource source;
        source.renderMode = 4;
        source.hasMesh = true;
        source.meshHasNormals = true;
        source.meshHasTangents = true;
        source.meshUVSets = uvSets;
        source.useCustomVertexStreams = customList != nullptr;
        source.customStreams = customList;
        // Everything below copies from the layout this call fills, so that the settings and the
        // layout describe the same streams. A null custom list selects the fixed streams.
        BuildParticleVertexLayout(source, layout);
        settings.useCustomVertexStreams = customList != nullptr;
        std::memcpy(settings.vertexStreams, layout.streams, sizeof(settings.vertexStreams));
        settings.blockStride = layout.customSize;
    }
    // Maps a place in the draw order to an index in storage. The tests look up particle data by
    // the result and output rows by q.
    size_t DrawnIndex(size_t q) const { return sorted ? prepared.sortPairs[q].index : q; }
};

// What a generator wrote, cut to the limits. For an instanced run the vertices hold the instance
// records and the indices are empty.
struct Output
{
    std::vector<uint8_t> vertices;
    std::vector<uint8_t> indices;
};

// Runs a generator into buffers of exactly the limits, with guard bytes behind both.
Output RunGenerator(ParticleMeshWriter writer, const MeshParticleSet& set, const MeshScene& scene,
                    const ParticleGeometryLimits& limits, uint32_t stride)
{
    // The width comes from the output format of the set, which may differ from the width of the
    // meshes' own indices.
    const uint32_t indexSize = set.indexFormat == MeshParticleIndexFormat::k32Bit ? 4 : 2;
    Output out;
    // The fill also covers the rows themselves. A zero found there later was written by the
    // generator and is not left over from the allocation.
    out.vertices.assign(size_t(limits.vertexCount) * stride + 64, 0xCD);
    out.indices.assign(size_t(limits.indexCount) * indexSize + 64, 0xCD);
    writer(set, scene.params, *scene.particles, scene.prepared, scene.settings, scene.layout, *scene.modules,
           out.vertices.data(), out.indices.data(), limits);
    for (auto* buffer : {&out.vertices, &out.indices})
    {
        const size_t end = buffer->size() - 64;
        for (size_t i = end; i < buffer->size(); ++i)
            if ((*buffer)[i] != 0xCD)
            {
                ADD_FAILURE() << "written past the row at " << i;
                // One failure per buffer is enough; the position reported is the first guard byte
                // that changed.
                break;
            }
        // With the guard removed, the size of each buffer is exactly that of the row, which the
        // tests that scan to the end rely on.
        buffer->resize(end);
    }
    return out;
}

// Copies the bytes out instead of casting the pointer, so the offset needs no particular
// alignment.
float ReadFloat(const std::vector<uint8_t>& bytes, size_t offset)
{
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}
// Here i counts indices, not bytes; 16-bit values are widened so that both formats compare alike.
uint32_t ReadIndex(const std::vector<uint8_t>& bytes, size_t i, uint32_t indexSize)
{
    if (indexSize == 4)
    {
        uint32_t v;
        std::memcpy(&v, bytes.data() + 4 * i, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, bytes.data() + 2 * i, 2);
    return v;
}

// The tolerance is 1e-5 near zero and grows with the value: for an expected 9 it is 1e-4. The last
// argument is pasted behind <<, so it may itself be a chain such as c.name << " particle " << p.
// The expected value is evaluated twice and should have no side effects.
#define EXPECT_NEAR_RELATIVE(actual, expected, what)                                                         \
    EXPECT_NEAR(double(actual), (expected), 1e-5 * (1.0 + std::fabs(expected))) << what

// The sheet UV of the model, in floats as the generators compute it.
void ModelSheetUV(const MeshScene& scene, uint32_t frame, float& u, float& v)
{
    const uint32_t columns = scene.params.sheetWord & kParticleSheetTileMask;
    // Frames run along a row first. With four columns, frame 5 is row 1, column 1.
    const uint32_t row = frame / columns, column = frame - row * columns;
    const float ix = scene.params.invTilesX, iy = scene.params.invTilesY;
    // Shrinks the coordinate to one tile, then moves it to the tile's column. The order of the
    // float operations matters here and in the next line, because the results are compared bit for
    // bit.
    u = u * ix + float(column) * ix;
    // Row 0 is the top of the sheet, so v counts down from 1. For v = 0.5 in row 1 of four rows:
    // 0.125 + 1 - 0.25 - 0.25 = 0.625. The frame is not clamped: the one after the last lies in
    // the row below the sheet, where v goes below zero.
    v = v * iy + 1.0f - iy - float(row) * iy;
}

// One generator and the scene it is run in. The alignment is the number ModelTransformOf switches
// on, and several tells whether the generator chooses between two meshes.
struct GeneratorCase
{
    const char* name;
    ParticleMeshWriter writer;
    int alignment;
    bool several;
    bool rotation3D;
};

// Between its one-mesh and its multi-mesh entry, each alignment is run once with 3D rotation and
// once with a single axis. CustomStreamsFillTheBlockOfEveryVertex takes entries 1 and 4 by
// position, so the order matters.
const GeneratorCase kGenerators[] = {
    {"View", &GenerateMeshParticlesView, 0, false, false},
    {"World", &GenerateMeshParticlesWorld, 1, false, true},
    {"Local", &GenerateMeshParticlesLocal, 2, false, false},
    {"Facing", &GenerateMeshParticlesFacing, 3, false, true},
    {"Velocity", &GenerateMeshParticlesVelocity, 4, false, false},
    {"MultiView", &GenerateMultiMeshParticlesView, 0, true, true},
    {"MultiWorld", &GenerateMultiMeshParticlesWorld, 1, true, false},
    {"MultiLocal", &GenerateMultiMeshParticlesLocal, 2, true, true},
    {"MultiFacing", &GenerateMultiMeshParticlesFacing, 3, true, false},
    {"MultiVelocity", &GenerateMultiMeshParticlesVelocity, 4, true, true},
};

TEST(ParticleMeshGenerators, EveryGeneratorMatchesTheModelWithFixedStreams)
{
    // Two meshes of different sizes and index widths; the one-mesh generators read only the first.
    TestMesh first(9, 24, false, kAllChannels, 5);
    TestMesh second(5, 9, true, kAllChannels, 6);
    const TestMesh* meshes[2] = {&first, &second};
    for (const GeneratorCase& c : kGenerators)
        for (bool sorted : {false, true})
        {
            MeshScene scene(kCount, sorted, c.rotation3D);
            scene.SetLayout(3, nullptr);
            // Position, normal, tangent, colour, UV0, UV1 as four floats, UV2.
            ASSERT_EQ(scene.layout.stride, 12u + 12 + 16 + 4 + 8 + 16 + 8);
            MeshParticleSet set;
            // The second mesh is filled in below in either case, but with a count of 1 the model's
            // choice is the first mesh for each particle.
            set.meshCount = c.several ? 2 : 1;
            set.meshes[0] = first.Source();
            set.meshes[1] = second.Source();
            set.indexFormat = MeshParticleIndexFormat::k32Bit;
            ParticleGeometryLimits limits;
            // The limits are the exact sum over the particles' chosen meshes, 9 vertices and 24
            // indices or 5 and 9 each. The row therefore has no slack, and the guard bytes catch a
            // generator that writes too much.
            for (size_t p = 0; p < kCount; ++p)
            {
                const TestMesh& m = *meshes[ModelMeshChoice(scene.particles->randomSeed[p], set.meshCount)];
                limits.vertexCount += m.VertexCount();
                limits.indexCount += m.data->GetIndexCount();
            }
            const Output out = RunGenerator(c.writer, set, scene, limits, scene.layout.stride);
            // Running positions in the output. Particles follow one another without gaps in draw
            // order, and since their meshes differ in size, a particle's start is only known by
            // adding up those before it.
            size_t vertex = 0, index = 0;
            for (size_t q = 0; q < kCount; ++q)
            {
                const size_t p = scene.DrawnIndex(q);
                const TestMesh& m = *meshes[ModelMeshChoice(scene.particles->randomSeed[p], set.meshCount)];
                const ModelTransform t = ModelTransformOf(*scene.particles, *scene.modules, scene.params,
                                                          scene.settings, c.alignment, p);
                // The frame position is a fraction of the whole sheet. The integer part of f is
                // the frame shown, its fraction the blend towards the next one.
                const float f = scene.prepared.framePositions[p] * scene.params.totalFrames;
                const uint32_t g = uint32_t(f);
                // At this point vertex is still the particle's first vertex, the base added to
                // each mesh index. The loop over the vertices below advances it, so the indices
                // have to be checked first.
                for (uint32_t i = 0; i < m.data->GetIndexCount(); ++i)
                    ASSERT_EQ(ReadIndex(out.indices, index + i, 4), vertex + m.Index(i))
                        << c.name << " sorted " << sorted << " particle " << p;
                index += m.data->GetIndexCount();
                for (uint32_t v = 0; v < m.VertexCount(); ++v, ++vertex)
                {
                    const size_t at = vertex * scene.layout.stride;
                    auto read3 = [&](VertexChannel ch) {
                        return D3{m.Read<float>(ch, v, 0), m.Read<float>(ch, v, 1), m.Read<float>(ch, v, 2)};
                    };
                    const D3 position = ModelPoint(t, read3(VertexChannel::kPosition));
                    const D3 normal = ModelTurn(t, read3(VertexChannel::kNormal));
                    const D3 tangent = ModelTurn(t, read3(VertexChannel::kTangent));
                    // The tangent's fourth component is passed through as it is; only the first
                    // three are turned.
                    const double expected[10] = {position.x, position.y,
                                                 position.z, normal.x,
                                                 normal.y,   normal.z,
                                                 tangent.x,  tangent.y,
                                                 tangent.z,  m.Read<float>(VertexChannel::kTangent, v, 3)};
                    for (int k = 0; k < 10; ++k)
                        EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 4 * k), expected[k],
                                             c.name << " sorted " << sorted << " particle " << p << " vertex "
                                                    << v << " float " << k);
                    // The ten floats of position, normal and tangent take 40 bytes, so the colour
                    // starts there and the UVs follow at byte 44.
                    const uint8_t* color = out.vertices.data() + at + 40;
                    uint8_t particleColor[4];
                    std::memcpy(particleColor, &scene.prepared.colors[p], 4);
                    // Adding 1 to the mesh colour lets a shift replace the division by 255: 255
                    // gives 256 * c >> 8 = c exactly, and 0 gives c >> 8 = 0. It is the mesh byte
                    // that gets the 1, so swapping the two factors would change some results.
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(color[k], uint8_t(((1u + m.Read<uint8_t>(VertexChannel::kColor, v, k)) *
                                                     particleColor[k]) >>
                                                    8))
                            << c.name << " particle " << p;
                    float uv0[2] = {m.Read<float>(VertexChannel::kTexCoord0, v, 0),
                                    m.Read<float>(VertexChannel::kTexCoord0, v, 1)};
                    float uv1[2] = {m.Read<float>(VertexChannel::kTexCoord1, v, 0),
                                    m.Read<float>(VertexChannel::kTexCoord1, v, 1)};
                    // Set 0 shows the current frame and set 1 the one after it, each from its own
                    // mesh coordinates. Set 2 is outside the channel mask and is expected
                    // unchanged.
                    ModelSheetUV(scene, g, uv0[0], uv0[1]);
                    ModelSheetUV(scene, g + 1, uv1[0], uv1[1]);
                    // In output order: UV0, then UV1 as four floats (the next frame's coordinates,
                    // the blend and the full frame number), then UV2.
                    const float uvs[8] = {uv0[0],
                                          uv0[1],
                                          uv1[0],
                                          uv1[1],
                                          f - float(g),
                                          f,
                                          m.Read<float>(VertexChannel::kTexCoord2, v, 0),
                                          m.Read<float>(VertexChannel::kTexCoord2, v, 1)};
                    for (int k = 0; k < 8; ++k)
                        ASSERT_EQ(ReadFloat(out.vertices, at + 44 + 4 * k), uvs[k])
                            << c.name << " particle " << p << " vertex " << v << " uv float " << k;
                }
            }
            // Compares the vertices walked here with the sum in the limits, so the check above
            // covered the whole row.
            EXPECT_EQ(vertex, limits.vertexCount);
        }
}

// Custom streams: UV0 and UV2 each from their own set (UV1 unlisted), the corner number, the turned
// velocity with its multiplier, its length and the centre, all in the particle's block.
TEST(ParticleMeshGenerators, CustomStreamsFillTheBlockOfEveryVertex)
{
    // The list is read up to its end marker, so the marker has to stay the last entry.
    const uint8_t list[] = {uint8_t(S::kPosition), uint8_t(S::kVertexColor), uint8_t(S::kUV0),
                            uint8_t(S::kUV2),      uint8_t(S::kCornerIndex), uint8_t(S::kVelocity),
                            uint8_t(S::kSpeed),    uint8_t(S::kCenter),      uint8_t(S::kStreamListEnd)};
    TestMesh mesh(7, 12, false, kAllChannels, 9);
    for (const GeneratorCase& c : {kGenerators[1], kGenerators[4]})
    {
        MeshScene scene(kCount, true, c.rotation3D);
        scene.SetLayout(0, list);
        // UV0, UV2, corner number, velocity, speed and centre, 48 bytes in all. Position and
        // colour lie in front of the block and bring the vertex to 64 bytes.
        ASSERT_EQ(scene.settings.blockStride, 8u + 8 + 4 + 12 + 4 + 12);
        ASSERT_EQ(scene.layout.stride, 16u + scene.settings.blockStride);
        MeshParticleSet set;
        set.meshCount = 1;
        set.meshes[0] = mesh.Source();
        const ParticleGeometryLimits limits{uint32_t(kCount) * 7, uint32_t(kCount) * 12};
        const Output out = RunGenerator(c.writer, set, scene, limits, scene.layout.stride);
        const ParticleStorage& s = *scene.particles;
        for (size_t q = 0; q < kCount; ++q)
        {
            const size_t p = scene.DrawnIndex(q);
            const ModelTransform t =
                ModelTransformOf(s, *scene.modules, scene.params, scene.settings, c.alignment, p);
            const double m = s.speedMultiplier[p];
            // The multiplier is applied to the sum of both velocities before the turn. The turn
            // uses the same axes as the mesh, the particle's own rotation included, but not its
            // scale.
            const D3 velocity = ModelTurn(t, D3{(double(s.velocity[0][p]) + s.animatedVelocity[0][p]) * m,
                                                (double(s.velocity[1][p]) + s.animatedVelocity[1][p]) * m,
                                                (double(s.velocity[2][p]) + s.animatedVelocity[2][p]) * m});
            const float f = scene.prepared.framePositions[p] * scene.params.totalFrames;
            for (uint32_t v = 0; v < 7; ++v)
            {
                // All meshes have 7 vertices here, so a vertex's place follows directly from its
                // draw position q.
                const size_t at = (q * 7 + v) * scene.layout.stride;
                const D3 position = ModelPoint(t, D3{mesh.Read<float>(VertexChannel::kPosition, v, 0),
                                                     mesh.Read<float>(VertexChannel::kPosition, v, 1),
                                                     mesh.Read<float>(VertexChannel::kPosition, v, 2)});
                EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at), position.x, c.name << " " << p);
                EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 8), position.z, c.name << " " << p);
                float uv0[2] = {mesh.Read<float>(VertexChannel::kTexCoord0, v, 0),
                                mesh.Read<float>(VertexChannel::kTexCoord0, v, 1)};
                ModelSheetUV(scene, uint32_t(f), uv0[0], uv0[1]);
                // Skips 12 bytes of position and 4 of colour to reach the custom block.
                const size_t block = at + 16;
                EXPECT_EQ(ReadFloat(out.vertices, block), uv0[0]) << c.name << " " << p;
                EXPECT_EQ(ReadFloat(out.vertices, block + 4), uv0[1]) << c.name << " " << p;
                // UV set 2 does not animate (mask 3) and reads its own set.
                EXPECT_EQ(ReadFloat(out.vertices, block + 8),
                          mesh.Read<float>(VertexChannel::kTexCoord2, v, 0));
                EXPECT_EQ(ReadFloat(out.vertices, block + 12),
                          mesh.Read<float>(VertexChannel::kTexCoord2, v, 1));
                // The corner number is the vertex's index within its mesh and starts again at 0
                // for each particle.
                EXPECT_EQ(ReadFloat(out.vertices, block + 16), float(v));
                // The speed is the length of the velocity after the multiplier. The centre is the
                // translation with the pivot in it, not the bare particle position.
                const double expected[7] = {
                    velocity.x,      velocity.y,      velocity.z,     std::sqrt(Dot(velocity, velocity)),
                    t.translation.x, t.translation.y, t.translation.z};
                // Starts at byte 20 of the block, behind UV0, UV2 and the corner number (8 + 8 +
                // 4).
                for (int k = 0; k < 7; ++k)
                    EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, block + 20 + 4 * k), expected[k],
                                         c.name << " particle " << p << " stream float " << k);
            }
        }
    }
}

// Seven indices make two whole triangles and one left over, which shows both what is copied and
// how far the output pointer moves.
TEST(ParticleMeshIndexCopies, WholeTrianglesAreCopiedWithTheBaseAndSixteenBitsWrap)
{
    const uint16_t source16[7] = {0, 1, 2, 3, 4, 5, 6};
    const uint32_t source32[7] = {0, 1, 2, 3, 4, 5, 6};
    const struct
    {
        const char* name;
        uint32_t base;
        bool in32, out32;
        // The expected first and sixth output. The sources count up from 0, so these are base + 0
        // and base + 5; in the wrapping case 65534 + 5 = 65539, which is 3 in 16 bits.
        uint32_t first, sixth;
    } cases[] = {
        {"16 to 16", 5, false, false, 5, 10},
        {"16 to 32", 70000, false, true, 70000, 70005},
        {"32 to 16", 5, true, false, 5, 10},
        {"32 to 32", 70000, true, true, 70000, 70005},
        // A 16-bit output wraps.
        {"16 to 16 wrapping", 65534, false, false, 65534, 3},
    };
    for (const auto& c : cases)
    {
        uint32_t out32[8];
        uint16_t out16[8];
        // A fill value that differs from all expected results, so an index that was not written
        // can be told apart.
        std::fill(std::begin(out32), std::end(out32), 0xABCDu);
        std::fill(std::begin(out16), std::end(out16), uint16_t(0xABCD));
        // The distance between the returned pointer and the start of the output. It is expected to
        // be 7 although only six indices are written: the pointer moves by the full count, leaving
        // a gap for the leftover index.
        size_t advanced = 0;
        if (c.out32)
            advanced = size_t((c.in32 ? CopyMeshIndices32To32(out32, source32, 7, c.base)
                                      : CopyMeshIndices16To32(out32, source16, 7, c.base)) -
                              out32);
        else
            advanced = size_t((c.in32 ? CopyMeshIndices32To16(out16, source32, 7, c.base)
                                      : CopyMeshIndices16To16(out16, source16, 7, c.base)) -
                              out16);
        EXPECT_EQ(advanced, 7u) << c.name;
        const uint32_t first = c.out32 ? out32[0] : out16[0];
        const uint32_t sixth = c.out32 ? out32[5] : out16[5];
        const uint32_t seventh = c.out32 ? out32[6] : out16[6];
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(sixth, c.sixth) << c.name;
        EXPECT_EQ(seventh, 0xABCDu) << c.name << ": the index past the last triangle is not copied";
    }
}

// The stops: the index format's vertex limit, the row's vertex count and its index count.
TEST(ParticleMeshGenerators, CopiedGeometryStopsAtTheLimitsAndZeroesTheRest)
{
    // With 30000 vertices, two particles fit a 16-bit row and a third would bring it to 90000. One
    // particle of 65535 vertices is already refused there. A row of 30 vertices holds three meshes
    // of 9, a row of 50 indices two of 24. Particles are drawn whole or not at all.
    const struct
    {
        const char* name;
        uint32_t meshVertices, meshIndices, particles;
        MeshParticleIndexFormat format;
        // Zero: room for every particle.
        uint32_t rowVertices, rowIndices;
        uint32_t drawn;
    } cases[] = {
        {"16-bit, 30000-vertex mesh", 30000, 6, 3, MeshParticleIndexFormat::k16Bit, 0, 0, 2},
        {"16-bit, 65535-vertex mesh", 65535, 6, 2, MeshParticleIndexFormat::k16Bit, 0, 0, 0},
        {"32-bit, 30000-vertex mesh", 30000, 6, 3, MeshParticleIndexFormat::k32Bit, 0, 0, 3},
        {"row vertex count", 9, 24, 5, MeshParticleIndexFormat::k16Bit, 30, 0, 3},
        {"row index count", 9, 24, 5, MeshParticleIndexFormat::k32Bit, 0, 50, 2},
    };
    for (const auto& c : cases)
    {
        TestMesh mesh(c.meshVertices, c.meshIndices, false, kAllChannels, 3);
        MeshScene scene(c.particles, false, false);
        scene.SetLayout(3, nullptr);
        MeshParticleSet set;
        set.meshCount = 1;
        set.meshes[0] = mesh.Source();
        set.indexFormat = c.format;
        const ParticleGeometryLimits limits{c.rowVertices != 0 ? c.rowVertices : c.meshVertices * c.particles,
                                            c.rowIndices != 0 ? c.rowIndices : c.meshIndices * c.particles};
        const Output out = RunGenerator(&GenerateMeshParticlesWorld, set, scene, limits, scene.layout.stride);
        const uint32_t indexSize = c.format == MeshParticleIndexFormat::k32Bit ? 4 : 2;
        for (uint32_t i = 0; i < limits.indexCount; ++i)
        {
            // For i past the drawn particles the expected index is zero. In the row of 50 indices,
            // 48 and 49 belong to particle 2, which no longer fits, so both must be zero.
            const uint32_t particle = i / c.meshIndices;
            const uint32_t expected =
                particle < c.drawn ? particle * c.meshVertices + mesh.Index(i % c.meshIndices) : 0u;
            ASSERT_EQ(ReadIndex(out.indices, i, indexSize), expected) << c.name << " index " << i;
        }
        // The first vertex of the first particle not drawn, and everything after it, is zero.
        const size_t drawnBytes = size_t(c.drawn) * c.meshVertices * scene.layout.stride;
        bool zero = true;
        // The buffer was filled with 0xCD, so a generator that merely stopped at the limit without
        // clearing the rest fails here.
        for (size_t b = drawnBytes; b < out.vertices.size(); ++b)
            zero = zero && out.vertices[b] == 0;
        EXPECT_TRUE(zero) << c.name;
        if (c.drawn > 0)
        {
            // Looks at the colour of the last drawn vertex, so that a row zeroed too early does
            // not pass. The colour is written for a dead particle too, such as particle 2, the
            // last one drawn in the case limited by vertices.
            EXPECT_NE(ReadFloat(out.vertices, drawnBytes - scene.layout.stride + 40), 0.0f) << c.name;
        }
    }
}

// The scene is sorted, yet the expected records follow storage order within each mesh: the
// instance records do not use the sort pairs.
TEST(ParticleMeshGenerators, InstanceRecordsFillEachMeshsSlotsInParticleOrder)
{
    TestMesh first(9, 24, false, kAllChannels, 5);
    TestMesh second(5, 9, true, kAllChannels, 6);
    MeshScene scene(kCount, true, true);
    scene.SetLayout(1, nullptr);
    // Three scaled axes and the translation as 12 floats (48 bytes), then 4 bytes of colour and 4
    // of frame number.
    ASSERT_EQ(MeshParticleInstanceRecordBytes(false, scene.layout), 56u);
    MeshParticleSet set;
    set.meshCount = 2;
    set.meshes[0] = first.Source();
    set.meshes[1] = second.Source();
    set.instanced = 1;
    set.instanceStride = 56;
    std::vector<size_t> byMesh[2];
    for (size_t p = 0; p < kCount; ++p)
        byMesh[ModelMeshChoice(scene.particles->randomSeed[p], 2)].push_back(p);
    // The counts have to be in the set before the run: the second mesh's records start right
    // behind the first's, so the first count fixes where they go.
    set.meshes[0].instanceCount = uint32_t(byMesh[0].size());
    set.meshes[1].instanceCount = uint32_t(byMesh[1].size());
    // If either mesh had no particles, the run would not show that the two groups are kept apart.
    ASSERT_FALSE(byMesh[0].empty());
    ASSERT_FALSE(byMesh[1].empty());
    // For an instanced run the vertex limit counts records, one per particle, and no indices are
    // written.
    const Output out = RunGenerator(&GenerateMultiMeshParticlesLocal, set, scene, {uint32_t(kCount), 0}, 56);
    size_t slot = 0;
    for (const auto& particles : byMesh)
        for (size_t p : particles)
        {
            const ModelTransform t =
                ModelTransformOf(*scene.particles, *scene.modules, scene.params, scene.settings, 2, p);
            // The slot keeps counting across both meshes, so the first record of mesh 1 is
            // expected directly after the last of mesh 0.
            const size_t at = slot++ * 56;
            const double scale[3] = {t.scale.x, t.scale.y, t.scale.z};
            for (int c = 0; c < 3; ++c)
            {
                // The record holds axes with the scale multiplied in, unlike the model, which
                // keeps the two apart.
                const D3 axis = t.axes[c] * scale[c];
                EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 12 * c), axis.x, "particle " << p);
                EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 12 * c + 4), axis.y, "particle " << p);
                EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 12 * c + 8), axis.z, "particle " << p);
            }
            EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 36), t.translation.x, "particle " << p);
            EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 44), t.translation.z, "particle " << p);
            uint32_t color;
            std::memcpy(&color, out.vertices.data() + at + 48, 4);
            uint32_t expectedColor;
            std::memcpy(&expectedColor, &scene.prepared.colors[p], 4);
            // The record carries the particle's colour as stored, without the mesh's vertex
            // colours; in copied geometry the two are multiplied.
            EXPECT_EQ(color, expectedColor) << p;
            EXPECT_EQ(ReadFloat(out.vertices, at + 52),
                      scene.prepared.framePositions[p] * scene.params.totalFrames)
                << p;
        }
    EXPECT_EQ(slot, kCount);
}

// One particle at the origin, size 1, world alignment, under a mesh of given vertices.
struct SingleParticle
{
    // Built as an ordinary unsorted scene first; the constructor body then overwrites the random
    // values that would move the particle.
    MeshScene scene{1, false, false};
    SingleParticle()
    {
        ParticleStorage& s = *scene.particles;
        for (int k = 0; k < 3; ++k)
        {
            s.position[k][0] = 0.0f;
            // A zero axis makes a single-angle rotation turn about (0, 1, 0).
            s.axisOfRotation[k][0] = 0.0f;
            // Rotation arrays that are not in use are empty and must not be indexed.
            if (!s.rotation[k].empty())
                s.rotation[k][0] = 0.0f;
            s.size[k][0] = 1.0f;
        }
        s.agePercent[0] = 10.0f;
        Matrix4x4fSetIdentity(scene.params.particleToWorld);
        scene.params.scale = Vector3f(1.0f, 1.0f, 1.0f);
        scene.settings.pivot = Vector3f(0.0f, 0.0f, 0.0f);
        // With the bit cleared the UVs do not animate, until a sheet test sets it again.
        scene.params.sheetWord &= ~kParticleSheetAnimatedBit;
    }
};

// Overwrites one vertex of a mesh that already has its random contents; the channel has to exist,
// as it does with kAllChannels.
void SetPosition(TestMesh& mesh, uint32_t vertex, float x, float y, float z)
{
    uint32_t stride = 0;
    uint8_t* at = mesh.data->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    const float p[3] = {x, y, z};
    std::memcpy(at + size_t(vertex) * stride, p, sizeof(p));
}

// The bounds are 2 wide on each axis, so a pivot of 0.5 moves the mesh by 1, along +x or, since z
// is reversed, along -z. At the end of life the scale is zero, so pivot, rotation and vertex all
// drop out and the origin remains.
TEST(ParticleMeshGenerators, PivotsRotationsAndTheEndOfLifePlaceTheMesh)
{
    constexpr float kQuarter = 1.57079633f;
    const struct
    {
        const char* name;
        Vector3f pivot;
        bool rotation3D;
        Vector3f rotation;
        float age;
        Vector3f vertex;
        Vector3f expected;
    } cases[] = {
        {"pivot x", {0.5f, 0, 0}, false, {0, 0, 0}, 10.0f, {0, 0, 0}, {1, 0, 0}},
        {"pivot z", {0, 0, 0.5f}, false, {0, 0, 0}, 10.0f, {0, 0, 0}, {0, 0, -1}},
        {"z rotation about the default axis",
         {0, 0, 0},
         false,
         {0, 0, kQuarter},
         10.0f,
         {1, 0, 0},
         {0, 0, -1}},
        {"3D rotation z then x", {0, 0, 0}, true, {kQuarter, 0, kQuarter}, 10.0f, {1, 0, 0}, {0, 0, 1}},
        {"end of life", {0.5f, 0, 0}, false, {0, 0, 1.0f}, 100.00001f, {1, 1, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SingleParticle one;
        MeshScene& scene = one.scene;
        // Has to come before the angles are set, since the x and y values are written only when 3D
        // rotation is on.
        if (c.rotation3D)
            Enable3DRotation(*scene.particles);
        ParticleStorage& s = *scene.particles;
        for (int k = 0; k < 3; ++k)
            if (k == 2 || c.rotation3D)
                s.rotation[k][0] = (&c.rotation.x)[k];
        s.agePercent[0] = c.age;
        scene.settings.pivot = c.pivot;
        scene.settings.meshBoundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
        scene.settings.meshBoundsMax = Vector3f(1.0f, 1.0f, 1.0f);
        scene.SetLayout(1, nullptr);
        TestMesh mesh(3, 3, false, kAllChannels, 1);
        // Only vertex 0 is placed; the other two keep random positions, and the check below reads
        // only the first three floats of the output.
        SetPosition(mesh, 0, c.vertex.x, c.vertex.y, c.vertex.z);
        MeshParticleSet set;
        set.meshCount = 1;
        set.meshes[0] = mesh.Source();
        const Output out = RunGenerator(&GenerateMeshParticlesWorld, set, scene, {3, 3}, scene.layout.stride);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ReadFloat(out.vertices, 4 * k), (&c.expected.x)[k], 1e-5) << c.name << " " << k;
    }
}

// For the third case, the bytes come out as (0 + 1) * 200 >> 8 = 0, (127 + 1) * 100 >> 8 = 50 and
// 256 * 50 >> 8 = 50. A mesh without a colour channel has to behave like a white one.
TEST(ParticleMeshGenerators, MeshColoursScaleTheParticleColour)
{
    const struct
    {
        const char* name;
        bool meshColors;
        uint8_t meshColor[4];
        uint8_t expected[4];
    } cases[] = {
        {"no mesh colours", false, {0, 0, 0, 0}, {200, 100, 50, 255}},
        {"white", true, {255, 255, 255, 255}, {200, 100, 50, 255}},
        {"zero red, half green", true, {0, 127, 255, 255}, {0, 50, 50, 255}},
    };
    for (const auto& c : cases)
    {
        SingleParticle one;
        one.scene.prepared.colors[0] = ColorRGBA32(200, 100, 50, 255);
        one.scene.SetLayout(1, nullptr);
        TestMesh mesh(3, 3, false,
                      c.meshColors ? kAllChannels : kAllChannels & ~VertexChannelBit(VertexChannel::kColor),
                      1);
        if (c.meshColors)
        {
            uint32_t stride = 0;
            uint8_t* at = mesh.data->vertexData.GetChannelPointer(VertexChannel::kColor, stride);
            // Sets the colour of vertex 0 only, the one whose output is read at byte 40 below.
            std::memcpy(at, c.meshColor, 4);
        }
        MeshParticleSet set;
        set.meshCount = 1;
        set.meshes[0] = mesh.Source();
        const Output out =
            RunGenerator(&GenerateMeshParticlesView, set, one.scene, {3, 3}, one.scene.layout.stride);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.vertices[40 + k], c.expected[k]) << c.name << " " << k;
    }
}

// A triangle whose first vertex has (0.5, 0.5) in UV sets 0 and 1, under two UV sets, through the
// view generator.
Output RunSheetTriangle(MeshScene& scene)
{
    // Replaces any earlier layout. With two sets, UV0 starts at byte 44 and the four floats of UV1
    // at byte 52, which is where the callers read.
    scene.SetLayout(2, nullptr);
    TestMesh mesh(3, 3, false, kAllChannels, 1);
    // Relies on the second UV channel following the first in the enumeration.
    for (int set = 0; set < 2; ++set)
    {
        uint32_t stride = 0;
        uint8_t* at = mesh.data->vertexData.GetChannelPointer(
            VertexChannel(int(VertexChannel::kTexCoord0) + set), stride);
        const float coordinates[2] = {0.5f, 0.5f};
        std::memcpy(at, coordinates, sizeof(coordinates));
    }
    MeshParticleSet set;
    set.meshCount = 1;
    set.meshes[0] = mesh.Source();
    return RunGenerator(&GenerateMeshParticlesView, set, scene, {3, 3}, scene.layout.stride);
}

TEST(ParticleMeshGenerators, AGridSheetShowsTheFrameAndTheNextWithTheirBlend)
{
    SingleParticle one;
    MeshScene& scene = one.scene;
    scene.modules->uv.tilesX = 4;
    scene.modules->uv.tilesY = 4;
    scene.modules->uv.uvChannelMask = 3;
    // The parameters hold values derived from the module, so they have to be computed again after
    // the tile counts change; the constructor's are for 3 by 2 tiles.
    SetParticleSheetValues(scene.params, ComputeParticleSheetValues(&scene.modules->uv));
    scene.params.sheetWord |= kParticleSheetAnimatedBit;
    ASSERT_EQ(scene.params.totalFrames, 16.0f);
    scene.prepared.framePositions[0] = 0.3f;
    const Output out = RunSheetTriangle(scene);
    // Frame 4 is row 1, column 0; frame 5 row 1, column 1; f = 4.8.
    const float expected[6] = {0.125f, 0.625f, 0.375f, 0.625f, 0.8f, 4.8f};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(ReadFloat(out.vertices, 44 + 4 * k), expected[k], 1e-6) << k;
}

// Sprite sheets: set 0 shows the frame, set 1 the next one clamped to the frame count and to the
// table; an empty table gives zero coordinates.
TEST(ParticleMeshGenerators, SpriteSheetsReadTheirRectanglesClamped)
{
    const struct
    {
        const char* name;
        size_t sprites;
        float framePosition;
        // Coordinates for set 0, then for set 1. The mesh coordinate 0.5 is the middle of the
        // sprite's rectangle: sprite 0 spans 0 to 0.1 in u and 0.4 to 0.8 in v, which gives 0.05
        // and 0.6; sprite 1 lies 0.5 further along u.
        float expected[4];
    } cases[] = {
        // f = 0.6: sprite 0, then sprite 1.
        {"first frame", 2, 0.3f, {0.05f, 0.6f, 0.55f, 0.6f}},
        // f = 1.8: sprite 1 for both, the next frame clamped to the last.
        {"last frame", 2, 0.9f, {0.55f, 0.6f, 0.55f, 0.6f}},
        {"no sprites", 0, 0.5f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SingleParticle one;
        MeshScene& scene = one.scene;
        UVModule& uv = scene.modules->uv;
        uv.mode = kUVModeSpriteList;
        uv.uvChannelMask = 3;
        uv.spriteFrames.resize(c.sprites);
        for (size_t e = 0; e < c.sprites; ++e)
            uv.spriteFrames[e].uvRect = Vector4f(0.5f * float(e), 0.4f, 0.5f * float(e) + 0.1f, 0.8f);
        // The word is put together by hand instead of being derived from the module: the animated
        // bit, UV sets 0 and 1 in the channel mask, and the tile fields at 1.
        scene.params.sheetWord =
            kParticleSheetAnimatedBit | (3u << kParticleSheetChannelShift) | 1u | (1u << 12);
        // Stays at 2 even for the empty table. There the position 0.5 gives frame 1, which the
        // frame count allows but the table does not have, so the clamp to the table is tested
        // apart from the one to the frame count.
        scene.params.totalFrames = 2.0f;
        scene.prepared.framePositions[0] = c.framePosition;
        const Output out = RunSheetTriangle(scene);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ReadFloat(out.vertices, 44 + 4 * k), c.expected[k], 1e-6) << c.name << " " << k;
    }
}

TEST(ParticleMeshGenerators, MismatchedPreparedDataOrLayoutWritesZeros)
{
    SingleParticle one;
    one.scene.SetLayout(1, nullptr);
    TestMesh mesh(3, 3, false, kAllChannels, 1);
    MeshParticleSet set;
    set.meshCount = 1;
    set.meshes[0] = mesh.Source();
    const struct
    {
        const char* name;
        bool breakLayout;
        const char* message;
    } cases[] = {{"prepared count", false, "has prepared data for"},
                 {"layout stride", true, "do not match the layout"}};
    for (const auto& c : cases)
    {
        MeshScene& scene = one.scene;
        // Rebuilds the layout for each case, so a stride changed by one case does not carry over
        // into the next.
        scene.SetLayout(1, nullptr);
        // Both cases share one scene. The true count is kept here and put back right after the
        // run, because the release of the scene works on the same prepared data.
        const size_t keptCount = scene.prepared.count;
        if (c.breakLayout)
            scene.layout.stride = uint16_t(scene.layout.stride + 4);
        else
            scene.prepared.count = 7;
        // In place before the generator runs, so that its message is caught.
        LogCapture capture;
        // The buffer is sized with the stride as it is now, the altered one included, so the zeros
        // are expected over the whole of it.
        const Output out = RunGenerator(&GenerateMeshParticlesView, set, scene, {3, 3}, scene.layout.stride);
        scene.prepared.count = keptCount;
        // One message for the whole call, not one per particle or vertex.
        EXPECT_EQ(capture.Count(c.message), 1u) << c.name;
        bool zero = true;
        for (uint8_t b : out.vertices)
            zero = zero && b == 0;
        for (uint8_t b : out.indices)
            zero = zero && b == 0;
        EXPECT_TRUE(zero) << c.name;
    }
}

// Custom streams in instance records: the colour, then the block without UV room; the velocity
// without its multiplier, its length, the centre and the size.
TEST(ParticleMeshGenerators, InstanceRecordsCarryTheCustomBlock)
{
    const uint8_t list[] = {uint8_t(S::kPosition), uint8_t(S::kVertexColor),  uint8_t(S::kUV0),
                            uint8_t(S::kVelocity), uint8_t(S::kSpeed),        uint8_t(S::kCenter),
                            uint8_t(S::kSizeX),    uint8_t(S::kStreamListEnd)};
    TestMesh mesh(7, 12, false, kAllChannels, 9);
    MeshScene scene(kCount, false, false);
    scene.SetLayout(0, list);
    const uint32_t stride = MeshParticleInstanceRecordBytes(true, scene.layout);
    // The 48 bytes of axes and translation, the colour, then velocity, speed, centre and size: 84
    // bytes. UV0 is in the list but takes no room, since an instance record has no single vertex
    // to take it from.
    ASSERT_EQ(stride, 48u + 4 + 12 + 4 + 12 + 4);
    MeshParticleSet set;
    set.meshCount = 1;
    set.meshes[0] = mesh.Source();
    set.meshes[0].instanceCount = uint32_t(kCount);
    set.instanced = 1;
    set.instanceStride = stride;
    const Output out = RunGenerator(&GenerateMeshParticlesFacing, set, scene, {uint32_t(kCount), 0}, stride);
    const ParticleStorage& s = *scene.particles;
    for (size_t p = 0; p < kCount; ++p)
    {
        const ModelTransform t = ModelTransformOf(s, *scene.modules, scene.params, scene.settings, 3, p);
        // The scene does have speed multipliers, but in instance records the velocity is expected
        // without them; in copied vertices they are applied.
        const D3 velocity = ModelTurn(t, D3{double(s.velocity[0][p]) + s.animatedVelocity[0][p],
                                            double(s.velocity[1][p]) + s.animatedVelocity[1][p],
                                            double(s.velocity[2][p]) + s.animatedVelocity[2][p]});
        const size_t at = p * stride;
        uint32_t color, expectedColor;
        std::memcpy(&color, out.vertices.data() + at + 48, 4);
        std::memcpy(&expectedColor, &scene.prepared.colors[p], 4);
        EXPECT_EQ(color, expectedColor) << p;
        // The size is the stored one and is not set to zero at the end of life, although the axes
        // in the record of a dead particle are.
        const double expected[8] = {
            velocity.x,      velocity.y,      velocity.z,      std::sqrt(Dot(velocity, velocity)),
            t.translation.x, t.translation.y, t.translation.z, s.size[0][p]};
        // The block starts at byte 52, behind 48 bytes of transform and 4 of colour.
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR_RELATIVE(ReadFloat(out.vertices, at + 52 + 4 * k), expected[k],
                                 "particle " << p << " float " << k);
    }
}

// An instance record placed over its mesh gives the copied vertices: what an instanced draw reads
// lands where the copied geometry does.
TEST(ParticleMeshGenerators, InstanceRecordsPlaceTheMeshWhereTheCopiedVerticesLie)
{
    TestMesh first(9, 24, false, kAllChannels, 5);
    TestMesh second(5, 9, true, kAllChannels, 6);
    const TestMesh* meshes[2] = {&first, &second};
    for (const GeneratorCase& c : kGenerators)
    {
        if (!c.several)
            continue;
        // Unsorted, so copied particles lie in storage order and the running sums below give their
        // first vertices.
        MeshScene scene(kCount, false, c.rotation3D);
        scene.SetLayout(1, nullptr);
        MeshParticleSet set;
        set.meshCount = 2;
        set.meshes[0] = first.Source();
        set.meshes[1] = second.Source();
        set.indexFormat = MeshParticleIndexFormat::k32Bit;
        ParticleGeometryLimits limits;
        std::vector<uint32_t> firstVertex(kCount), slot(kCount);
        uint32_t counts[2] = {};
        for (size_t p = 0; p < kCount; ++p)
        {
            const uint32_t m = ModelMeshChoice(scene.particles->randomSeed[p], 2);
            firstVertex[p] = limits.vertexCount;
            limits.vertexCount += meshes[m]->VertexCount();
            limits.indexCount += meshes[m]->data->GetIndexCount();
            // The particle's place among those of its own mesh; its place in the whole buffer
            // needs the other mesh's count and is worked out later.
            slot[p] = counts[m]++;
        }
        const Output copied = RunGenerator(c.writer, set, scene, limits, scene.layout.stride);
        // Only the fields for instancing change from here on; meshes and scene stay as they were
        // for the copied run.
        set.instanced = 1;
        set.instanceStride = 56;
        set.meshes[0].instanceCount = counts[0];
        set.meshes[1].instanceCount = counts[1];
        const Output records = RunGenerator(c.writer, set, scene, {uint32_t(kCount), 0}, 56);
        for (size_t p = 0; p < kCount; ++p)
        {
            const uint32_t m = ModelMeshChoice(scene.particles->randomSeed[p], 2);
            // Records of mesh 1 lie behind all those of mesh 0, so its slot 0 is record counts[0].
            const size_t record = (m == 0 ? slot[p] : counts[0] + slot[p]) * 56;
            float columns[12];
            std::memcpy(columns, records.vertices.data() + record, sizeof(columns));
            for (uint32_t v = 0; v < meshes[m]->VertexCount(); ++v)
            {
                const size_t at = (firstVertex[p] + v) * scene.layout.stride;
                for (int r = 0; r < 3; ++r)
                {
                    // The twelve floats are four columns of three: r picks the row, and 3, 6 and 9
                    // are the starts of the second axis, the third axis and the translation. This
                    // is the product of the record's matrix with the mesh position.
                    const double placed =
                        columns[r] * double(meshes[m]->Read<float>(VertexChannel::kPosition, v, 0)) +
                        columns[3 + r] * double(meshes[m]->Read<float>(VertexChannel::kPosition, v, 1)) +
                        columns[6 + r] * double(meshes[m]->Read<float>(VertexChannel::kPosition, v, 2)) +
                        columns[9 + r];
                    EXPECT_NEAR_RELATIVE(ReadFloat(copied.vertices, at + 4 * r), placed,
                                         c.name << " particle " << p << " vertex " << v);
                }
            }
        }
    }
}
} // namespace
