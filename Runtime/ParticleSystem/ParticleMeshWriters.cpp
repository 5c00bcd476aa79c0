/*
 * Expands particles into transformed copies of meshes, or into one record per particle for
 * instanced drawing, inside buffers that the caller owns and sizes. Particles go through in groups
 * of four: the transform functions build four matrices at once in SSE lanes, then scalar code
 * writes the vertices and indices, or the record, of each lane in turn. WriterFrame carries what
 * the vertex writers share, above all a staging block with each particle's custom stream values.
 * WriteParticleStreams must fill that block first; the writers then patch motion, UV and corner
 * values into it and copy it behind each vertex. The public generators are instances of one
 * template, chosen by alignment and by whether several meshes are in use, and handed out through a
 * registration call at the end.
 */
#include "Runtime/ParticleSystem/ParticleMeshWriters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleLaneVectors.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"

namespace
{
using S = ParticleSystemVertexStream;

// The generator compares vertex totals against these with >=, so a buffer ends up with fewer
// vertices than the limit, never exactly that many. With 16-bit indices and a mesh of 4 vertices,
// 16383 copies (65532 vertices) fit and the next one is refused.
constexpr uint64_t kVertexLimit16 = 65535u;
constexpr uint64_t kVertexLimit32 = 4294967295u;
// Sizes the UV arrays of the mesh channels and of the writers. UV set k is found by adding k to
// the first UV channel or stream id, so those ids have to stay consecutive.
constexpr int kMaxUVSets = 4;

using namespace particle_lanes;

// Four quaternions at once, one per lane, with the scalar part in w.
struct LaneQuaternion
{
    __m128 x, y, z, w;
};
// Hamilton product, so the order matters: the result turns by b first and by a second. The
// rotation set-up relies on this to apply its z angle before x and y.
LANE_INLINE LaneQuaternion Multiply(const LaneQuaternion& a, const LaneQuaternion& b)
{
    auto mul = [](__m128 p, __m128 q) { return _mm_mul_ps(p, q); };
    LaneQuaternion r;
    r.w = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(mul(a.w, b.w), mul(a.x, b.x)), mul(a.y, b.y)), mul(a.z, b.z));
    r.x = _mm_add_ps(_mm_add_ps(mul(a.w, b.x), mul(b.w, a.x)), _mm_sub_ps(mul(a.y, b.z), mul(a.z, b.y)));
    r.y = _mm_add_ps(_mm_add_ps(mul(a.w, b.y), mul(b.w, a.y)), _mm_sub_ps(mul(a.z, b.x), mul(a.x, b.z)));
    r.z = _mm_add_ps(_mm_add_ps(mul(a.w, b.z), mul(b.w, a.z)), _mm_sub_ps(mul(a.x, b.y), mul(a.y, b.x)));
    return r;
}
// The columns of the rotation matrix of a unit quaternion.
void QuaternionColumns(const LaneQuaternion& q, V (&out)[3])
{
    // The formulas hold for unit quaternions only; another length would put scale or skew into the
    // matrix. A quarter turn about z has z = w = 0.7071, so zz = wz = 0.5 and the first column
    // becomes (1 - 1, 0.5 * 2, 0) = (0, 1, 0): x is carried onto y.
    const __m128 one = Set(1.0f), two = Set(2.0f);
    const __m128 xx = _mm_mul_ps(q.x, q.x), yy = _mm_mul_ps(q.y, q.y), zz = _mm_mul_ps(q.z, q.z);
    const __m128 xy = _mm_mul_ps(q.x, q.y), xz = _mm_mul_ps(q.x, q.z), yz = _mm_mul_ps(q.y, q.z);
    const __m128 wx = _mm_mul_ps(q.w, q.x), wy = _mm_mul_ps(q.w, q.y), wz = _mm_mul_ps(q.w, q.z);
    auto twice = [&](__m128 v) { return _mm_mul_ps(two, v); };
    out[0] =
        V{_mm_sub_ps(one, twice(_mm_add_ps(yy, zz))), twice(_mm_add_ps(xy, wz)), twice(_mm_sub_ps(xz, wy))};
    out[1] =
        V{twice(_mm_sub_ps(xy, wz)), _mm_sub_ps(one, twice(_mm_add_ps(xx, zz))), twice(_mm_add_ps(yz, wx))};
    out[2] =
        V{twice(_mm_add_ps(xz, wy)), twice(_mm_sub_ps(yz, wx)), _mm_sub_ps(one, twice(_mm_add_ps(xx, yy)))};
}

// ---- Mesh channels ----

struct MeshChannels
{
    // Borrowed pointers into the source's vertex and index data or into the constants below.
    // Nothing is copied or freed here, so the source must outlive this struct.
    const uint8_t* position = nullptr;
    const uint8_t* normal = nullptr;
    const uint8_t* tangent = nullptr;
    const uint8_t* color = nullptr;
    const uint8_t* uv[kMaxUVSets] = {};
    // A stride of 0 makes every vertex read the same element, which is how one constant can stand
    // in for a whole absent channel.
    uint32_t positionStride = 0, normalStride = 0, tangentStride = 0, colorStride = 0;
    uint32_t uvStride[kMaxUVSets] = {};
    uint32_t vertexCount = 0;
    // Stays 0 when the source has no index data, so the null index pointer is never read.
    uint32_t indexCount = 0;
    const void* indices = nullptr;
    bool indices32 = false;
};

// Four floats wide because a tangent, the widest float channel, is read from here too.
const float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const uint8_t kWhite[4] = {255, 255, 255, 255};

// Resolves each channel to a pointer that can be read for any vertex, so the vertex loops need no
// test for absent channels. A source without vertex data comes back with zero vertices and zero
// indices, and its particles then add nothing to the output.
MeshChannels ReadMeshChannels(const MeshParticleSource& source)
{
    MeshChannels c;
    c.position = c.normal = c.tangent = reinterpret_cast<const uint8_t*>(kZeros);
    c.color = kWhite;
    if (source.vertexData == nullptr)
        return c;
    const VertexData& data = source.vertexData->vertexData;
    c.vertexCount = data.GetVertexCount();
    auto channel = [&](VertexChannel ch, VertexFormat format, uint32_t dimension, const uint8_t*& pointer,
                       uint32_t& stride)
    {
        // The stride goes to a local first and is kept only with a non-null pointer. The default
        // pointer and its stride of 0 therefore survive together when the mesh lacks the channel.
        uint32_t s = 0;
        if (const uint8_t* p = data.GetChannelPointer(ch, format, dimension, s))
        {
            pointer = p;
            stride = s;
        }
    };
    channel(VertexChannel::kPosition, VertexFormat::kFloat, 3, c.position, c.positionStride);
    channel(VertexChannel::kNormal, VertexFormat::kFloat, 3, c.normal, c.normalStride);
    channel(VertexChannel::kTangent, VertexFormat::kFloat, 4, c.tangent, c.tangentStride);
    channel(VertexChannel::kColor, VertexFormat::kColor, 4, c.color, c.colorStride);
    // An absent UV set reads the nearest lower one the mesh has, or zeros.
    const uint8_t* lower = reinterpret_cast<const uint8_t*>(kZeros);
    // A mesh with only UV sets 0 and 2 ends up with set 1 reading set 0 and set 3 reading set 2.
    // The stride has to travel with the pointer, since the sets may be laid out differently.
    uint32_t lowerStride = 0;
    for (int k = 0; k < kMaxUVSets; ++k)
    {
        c.uv[k] = lower;
        c.uvStride[k] = lowerStride;
        channel(VertexChannel(uint8_t(VertexChannel::kTexCoord0) + k), VertexFormat::kFloat, 2, c.uv[k],
                c.uvStride[k]);
        lower = c.uv[k];
        lowerStride = c.uvStride[k];
    }
    if (source.indexData != nullptr)
    {
        c.indexCount = source.indexCount;
        c.indices = source.indexData;
        c.indices32 = source.indexFormat == MeshParticleIndexFormat::k32Bit;
    }
    return c;
}

// ---- Transforms ----

struct GatheredParticles
{
    V position, velocity, rotation, axis;
    __m128 sizeX, sizeY, sizeZ, age;
};

// Turns four particles from the per-component arrays into SSE lanes. The indices need not be
// consecutive, which lets the caller pass sorted particles, and an index at or past the particle
// count is allowed as padding.
GatheredParticles Gather(const ParticleStorage& particles, const uint32_t (&indices)[4])
{
    // Rows 0-2 hold position, 3-5 velocity, 6-8 rotation, 9-11 the rotation axis, 12-14 size and
    // 15 age. The zero fill matters: angles and axes that the storage doesn't use are left
    // unwritten below and must read as 0.
    alignas(16) float lanes[16][4] = {};
    const size_t count = particles.GetParticleCount();
    // Without size animation the current sizes aren't used and the start sizes stand in.
    const ParticleFloatArray* sizes = particles.usesSize ? particles.size : particles.startSize;
    for (int l = 0; l < 4; ++l)
    {
        const size_t p = indices[l];
        if (p >= count)
        {
            // An age of 100 fails the "alive" test in FinishMeshParticleTransforms, so a padding
            // lane gets zero scale and needs no other special case.
            lanes[15][l] = 100.0f;
            continue;
        }
        for (int c = 0; c < 3; ++c)
        {
            lanes[c][l] = particles.position[c][p];
            lanes[3 + c][l] = particles.velocity[c][p] + particles.animatedVelocity[c][p];
            if (particles.usesAxisOfRotation)
                lanes[9 + c][l] = particles.axisOfRotation[c][p];
        }
        // A single rotation angle is stored in the z component, so it is read in both modes; x and
        // y are read only for 3D rotation.
        lanes[8][l] = particles.rotation[2][p];
        if (particles.uses3DRotation)
        {
            lanes[6][l] = particles.rotation[0][p];
            lanes[7][l] = particles.rotation[1][p];
        }
        lanes[12][l] = sizes[0][p];
        // Uniform particles repeat their x size on all three axes.
        lanes[13][l] = particles.uses3DSize ? sizes[1][p] : sizes[0][p];
        lanes[14][l] = particles.uses3DSize ? sizes[2][p] : sizes[0][p];
        lanes[15][l] = particles.agePercent[p];
    }
    auto load = [&](int row) { return _mm_load_ps(lanes[row]); };
    GatheredParticles g;
    g.position = V{load(0), load(1), load(2)};
    g.velocity = V{load(3), load(4), load(5)};
    g.rotation = V{load(6), load(7), load(8)};
    g.axis = V{load(9), load(10), load(11)};
    g.sizeX = load(12);
    g.sizeY = load(13);
    g.sizeZ = load(14);
    g.age = load(15);
    return g;
}

// A unit quaternion needs the sine and cosine of half the angle, so 90 degrees about z gives z = w
// = 0.7071. The axis is 0, 1 or 2 for x, y or z.
LaneQuaternion AxisQuaternion(__m128 angle, int axis)
{
    __m128 s, c;
    LaneSinCos(_mm_mul_ps(angle, Set(0.5f)), s, c);
    const __m128 zero = _mm_setzero_ps();
    return LaneQuaternion{axis == 0 ? s : zero, axis == 1 ? s : zero, axis == 2 ? s : zero, c};
}

} // namespace

// Turns a pivot given in fractions of the mesh's size into an offset in mesh units, with z
// negated. For bounds of size (2, 4, 6), a pivot of (0.5, 0.5, 0.5) gives half = (1, 2, 3) and an
// offset of (1, 2, -3). The particle's own size and rotation are applied later.
Vector3f ComputeMeshParticlePivotOffset(const Vector3f& pivot, const Vector3f& boundsMin,
                                        const Vector3f& boundsMax)
{
    const Vector3f half = (boundsMax - boundsMin) * 0.5f;
    return Vector3f(2.0f * pivot.x * half.x, 2.0f * pivot.y * half.y, -(2.0f * pivot.z * half.z));
}

namespace
{
// What every alignment shares: the gathered lanes, the particle-to-world matrix, the world positions
// and the columns of each particle's own rotation.
struct MeshParticleLanes
{
    GatheredParticles g;
    LaneMatrix m;
    V world;
    // Rotation columns before any alignment. FinishMeshParticleTransforms carries them into the
    // chosen basis.
    V qc[3];
};

// The first half of each transform function. It has to run before a basis is built, because the
// facing basis needs the world positions and the velocity basis needs the gathered velocities and
// the matrix.
MeshParticleLanes PrepareMeshParticleLanes(const ParticleFrameParams& params,
                                           const ParticleStorage& particles, const ParticleModuleSet& modules,
                                           const uint32_t (&indices)[4])
{
    MeshParticleLanes lanes;
    lanes.g = Gather(particles, indices);
    const GatheredParticles& g = lanes.g;
    lanes.m = BroadcastMatrix(params.particleToWorld);
    // LaneMatrix::Apply leaves out the translation, so the position is added by hand. Directions
    // such as the velocity go through Apply alone for the same reason.
    lanes.world = Add(lanes.m.Apply(g.position), Broadcast(params.particleToWorld.GetPosition()));

    // The rotation: three angles (z first, then x, then y), or one angle about the particle's axis.
    LaneQuaternion q;
    if (particles.uses3DRotation)
    {
        // With a shape that aligns particles to its direction, all three angles change sign. The
        // single-angle branch is not affected by that setting.
        V angles = g.rotation;
        if (modules.shape.enabled && modules.shape.alignToDirection)
            angles = Mul(angles, Set(-1.0f));
        q = Multiply(Multiply(AxisQuaternion(angles.y, 1), AxisQuaternion(angles.x, 0)),
                     AxisQuaternion(angles.z, 2));
    }
    else
    {
        // When the storage has no rotation axes the gathered axis is zero, and the fallback turns
        // the particle about y. Normalizing matters because QuaternionColumns expects a unit
        // quaternion.
        const V n = NormalizeOr(g.axis, Vector3f(0.0f, 1.0f, 0.0f));
        __m128 s, c;
        LaneSinCos(_mm_mul_ps(g.rotation.z, Set(0.5f)), s, c);
        q = LaneQuaternion{_mm_mul_ps(n.x, s), _mm_mul_ps(n.y, s), _mm_mul_ps(n.z, s), c};
    }
    QuaternionColumns(q, lanes.qc);
    return lanes;
}

// The particle's rotation carried into the basis of its alignment, scaled by its size, and moved to
// its world position plus the scaled pivot offset.
void FinishMeshParticleTransforms(const MeshParticleLanes& lanes, const LaneMatrix& basis,
                                  const ParticleFrameParams& params, const Vector3f& pivotOffset,
                                  MeshParticleTransform (&out)[4])
{
    const GatheredParticles& g = lanes.g;
    // Kept apart from the scaled matrix and returned beside it: normals, tangents and velocities
    // are turned by it without taking on the particle's size.
    V rotation[3];
    for (int c = 0; c < 3; ++c)
        rotation[c] = basis.Apply(lanes.qc[c]);

    // A dead or killed particle (and a NaN age) collapses to its position.
    const __m128 alive = _mm_cmplt_ps(g.age, Set(100.0f));
    // Masking clears the bits of the product, so a dead particle gets a scale of exactly 0 even if
    // its size is NaN or infinite; multiplying by 0 would keep the NaN.
    const __m128 scale[3] = {_mm_and_ps(alive, _mm_mul_ps(g.sizeX, Set(params.scale.x))),
                             _mm_and_ps(alive, _mm_mul_ps(g.sizeY, Set(params.scale.y))),
                             _mm_and_ps(alive, _mm_mul_ps(g.sizeZ, Set(params.scale.z)))};
    V matrix[4];
    for (int c = 0; c < 3; ++c)
        matrix[c] = Mul(rotation[c], scale[c]);
    // The offset goes along the particle's rotated axes, in scaled units, so the pivot follows
    // both size and rotation. With a scale of 0 the offset disappears too, and all the vertices of
    // a dead particle land on its world position.
    matrix[3] = Add(lanes.world, Combine(rotation[0], _mm_mul_ps(scale[0], Set(pivotOffset.x)), rotation[1],
                                         _mm_mul_ps(scale[1], Set(pivotOffset.y)), rotation[2],
                                         _mm_mul_ps(scale[2], Set(pivotOffset.z))));

    // Holds 12 rows for the four matrix columns and 9 for the three rotation columns, each with
    // one float per lane. The loops below transpose this into one struct per particle.
    alignas(16) float stored[21][4];
    for (int c = 0; c < 4; ++c)
    {
        _mm_store_ps(stored[3 * c], matrix[c].x);
        _mm_store_ps(stored[3 * c + 1], matrix[c].y);
        _mm_store_ps(stored[3 * c + 2], matrix[c].z);
    }
    for (int c = 0; c < 3; ++c)
    {
        _mm_store_ps(stored[12 + 3 * c], rotation[c].x);
        _mm_store_ps(stored[12 + 3 * c + 1], rotation[c].y);
        _mm_store_ps(stored[12 + 3 * c + 2], rotation[c].z);
    }
    for (int l = 0; l < 4; ++l)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
            {
                out[l].matrix[c][r] = stored[3 * c + r][l];
                if (c < 3)
                    out[l].rotation[c][r] = stored[12 + 3 * c + r][l];
            }
}
} // namespace

// Handles the alignments whose basis is the same for all particles, so it comes from the frame's
// parameters alone and is broadcast to the four lanes.
void ComputeMeshParticleTransform(ParticleMeshAlignment alignment, const ParticleFrameParams& params,
                                  const Vector3f& pivotOffset, const ParticleStorage& particles,
                                  const ParticleModuleSet& modules, const uint32_t (&indices)[4],
                                  MeshParticleTransform (&out)[4])
{
    const MeshParticleLanes lanes = PrepareMeshParticleLanes(params, particles, modules, indices);
    LaneMatrix basis;
    switch (alignment)
    {
        case ParticleMeshAlignment::kView:
            basis = BroadcastMatrix(params.cameraToWorld);
            // Only the z axis is flipped, which also reverses the handedness of the basis.
            basis.column[2] = Mul(basis.column[2], Set(-1.0f));
            break;
        case ParticleMeshAlignment::kWorld:
            basis.column[0] = Broadcast(Vector3f(1.0f, 0.0f, 0.0f));
            basis.column[1] = Broadcast(Vector3f(0.0f, 1.0f, 0.0f));
            basis.column[2] = Broadcast(Vector3f(0.0f, 0.0f, 1.0f));
            break;
        // Local alignment ends up here, with the alignment matrix supplied by the frame.
        default:
            basis = BroadcastMatrix(params.alignment);
            break;
    }
    FinishMeshParticleTransforms(lanes, basis, params, pivotOffset, out);
}

// Builds a basis per particle whose z axis runs from the camera to the particle, so particles at
// different places on screen get different bases, unlike view alignment.
void ComputeFacingMeshParticleTransform(const ParticleFrameParams& params, const Vector3f& pivotOffset,
                                        const ParticleStorage& particles, const ParticleModuleSet& modules,
                                        const uint32_t (&indices)[4], MeshParticleTransform (&out)[4])
{
    const MeshParticleLanes lanes = PrepareMeshParticleLanes(params, particles, modules, indices);
    const Matrix4x4f& camera = params.cameraToWorld;
    const V d = NormalizeOr(Sub(lanes.world, Broadcast(camera.GetPosition())), Vector3f(0.0f, 0.0f, 1.0f));
    // When the particle lies straight along the camera's y axis the cross product is zero, and the
    // fallback x axis is used. Otherwise the camera's y axis fixes the roll about the viewing
    // direction.
    const V right = NormalizeOr(Cross(Broadcast(camera.GetAxisY()), d), Vector3f(1.0f, 0.0f, 0.0f));
    LaneMatrix basis;
    basis.column[0] = right;
    // Both inputs are unit length and normally perpendicular, so the result needs no normalizing.
    // For d = (0, 0, 1) and right = (1, 0, 0) it is (0, 1, 0).
    basis.column[1] = Cross(d, right);
    basis.column[2] = d;
    FinishMeshParticleTransforms(lanes, basis, params, pivotOffset, out);
}

// Builds a basis per particle whose z axis follows the direction of motion in world space. A
// particle at rest uses the z axis as its direction.
void ComputeVelocityMeshParticleTransform(const ParticleFrameParams& params, const Vector3f& pivotOffset,
                                          const ParticleStorage& particles, const ParticleModuleSet& modules,
                                          const uint32_t (&indices)[4], MeshParticleTransform (&out)[4])
{
    const MeshParticleLanes lanes = PrepareMeshParticleLanes(params, particles, modules, indices);
    const V d = NormalizeOr(lanes.m.Apply(lanes.g.velocity), Vector3f(0.0f, 0.0f, 1.0f));
    // This is the cross product of (0, 1, 0) with d, written out, so the right axis stays
    // horizontal. Straight up or down makes it zero, and the x axis takes over.
    const V right =
        NormalizeOr(V{d.z, _mm_setzero_ps(), _mm_sub_ps(_mm_setzero_ps(), d.x)}, Vector3f(1.0f, 0.0f, 0.0f));
    LaneMatrix basis;
    basis.column[0] = right;
    basis.column[1] = Cross(d, right);
    basis.column[2] = d;
    FinishMeshParticleTransforms(lanes, basis, params, pivotOffset, out);
}

// In the generators the alignment is a template constant, so the compiler can drop this switch.
// Values other than those named are treated as velocity alignment, which matches the fallback in
// SelectParticleMeshGenerator.
void ComputeMeshParticleTransforms(ParticleMeshAlignment alignment, const ParticleFrameParams& params,
                                   const Vector3f& pivotOffset, const ParticleStorage& particles,
                                   const ParticleModuleSet& modules, const uint32_t (&indices)[4],
                                   MeshParticleTransform (&out)[4])
{
    switch (alignment)
    {
        case ParticleMeshAlignment::kView:
        case ParticleMeshAlignment::kWorld:
        case ParticleMeshAlignment::kLocal:
            ComputeMeshParticleTransform(alignment, params, pivotOffset, particles, modules, indices, out);
            break;
        case ParticleMeshAlignment::kFacing:
            ComputeFacingMeshParticleTransform(params, pivotOffset, particles, modules, indices, out);
            break;
        default:
            ComputeVelocityMeshParticleTransform(params, pivotOffset, particles, modules, indices, out);
            break;
    }
}

// ---- Index copies ----

namespace
{
// Copies whole triangles and shifts each index by base, the number of vertices written before this
// particle. Indices (0, 1, 2) with base 8 become (8, 9, 10). The sum is made in 32 bits and then
// narrowed, so for 16-bit output the caller must keep the vertex total within range.
template <class Out, class In>
Out* CopyIndices(Out* out, const In* source, uint32_t count, uint32_t base)
{
    for (uint32_t k = 0; k + 2 < count; k += 3)
        for (uint32_t e = 0; e < 3; ++e)
            out[k + e] = Out(uint32_t(source[k + e]) + base);
    // Moves on by the full count even when it isn't a multiple of 3. With a count of 5, slots 3
    // and 4 are stepped over unwritten, and the generator fills them afterwards.
    return out + count;
}
} // namespace

uint32_t* CopyMeshIndices32To32(uint32_t* out, const uint32_t* source, uint32_t count, uint32_t base)
{
    return CopyIndices(out, source, count, base);
}
uint16_t* CopyMeshIndices32To16(uint16_t* out, const uint32_t* source, uint32_t count, uint32_t base)
{
    return CopyIndices(out, source, count, base);
}
uint32_t* CopyMeshIndices16To32(uint32_t* out, const uint16_t* source, uint32_t count, uint32_t base)
{
    return CopyIndices(out, source, count, base);
}
uint16_t* CopyMeshIndices16To16(uint16_t* out, const uint16_t* source, uint32_t count, uint32_t base)
{
    return CopyIndices(out, source, count, base);
}

// ---- The generators ----

namespace
{
// The list ends at its end marker or at its full capacity, whichever comes first, so a completely
// full list needs no marker.
bool ListHas(const uint8_t* list, S id)
{
    for (int e = 0; e < kParticleVertexStreamIdCount && list[e] != uint8_t(S::kStreamListEnd); ++e)
        if (list[e] == uint8_t(id))
            return true;
    return false;
}

struct SheetSetup
{
    // Set only when the frame positions exist. It selects the sheet writer, which reads them
    // without a null check.
    bool active = false;
    bool sprites = false;
    // Bit k lets UV set k follow the sheet; sets with a clear bit keep the mesh's own coordinates.
    uint32_t mask = 0;
    // Used as a divisor in SheetUV, so it must be at least 1. The generator clamps it when it
    // fills the struct.
    uint32_t columns = 1;
    float invColumns = 1.0f, invRows = 1.0f, totalFrames = 1.0f;
    const UVModule* uv = nullptr;
    // One position per particle as a fraction of the whole animation; it becomes a frame number
    // when multiplied by totalFrames.
    const float* framePositions = nullptr;
};

// The frame of a UV set and its blend: set 0 shows the frame the particle is at, the others the next.
struct SheetFrame
{
    // The frame position with its fraction, and below it the whole frame. Their difference is the
    // blend weight: a position of 5.25 gives frame 5 and a weight of 0.25.
    float f = 0.0f;
    uint32_t g = 0;
};

SheetFrame ParticleSheetFrame(const SheetSetup& sheet, size_t particle)
{
    SheetFrame s;
    s.f = sheet.framePositions[particle] * sheet.totalFrames;
    // Truncated toward zero; negative and NaN frames give 0, huge ones the last representable.
    s.g = s.f > 0.0f ? (s.f < 4294967040.0f ? uint32_t(s.f) : 4294967040u) : 0u;
    return s;
}

// Maps a mesh UV into the rectangle of one frame. The inputs are taken by value, so a caller may
// pass the same variables as outputs.
void SheetUV(const SheetSetup& sheet, uint32_t frame, float u, float v, float& outU, float& outV)
{
    if (sheet.sprites)
    {
        const size_t spriteCount = sheet.uv->spriteFrames.size();
        if (spriteCount == 0)
        {
            outU = outV = 0.0f;
            return;
        }
        // Keeps the subtraction on the next line from wrapping: fewer than one frame, or NaN,
        // counts as one frame. A frame past the end then holds the last one instead of starting
        // over.
        const float whole = sheet.totalFrames >= 1.0f ? sheet.totalFrames : 1.0f;
        uint64_t e = std::min<uint64_t>(frame, uint64_t(whole) - 1);
        // A frame past the sprite table reads its last sprite.
        e = std::min<uint64_t>(e, spriteCount - 1);
        const Vector4f& r = sheet.uv->spriteFrames[size_t(e)].uvRect;
        // A sprite rectangle stores its minimum corner in x and y and its maximum in z and w, so u
        // and v interpolate between the two.
        outU = r.x + (r.z - r.x) * u;
        outV = r.y + (r.w - r.y) * v;
        return;
    }
    // Frames run along the columns first. On a 4 by 4 sheet, frame 5 is row 1, column 1.
    const uint32_t row = frame / sheet.columns;
    const uint32_t column = frame - row * sheet.columns;
    outU = u * sheet.invColumns + float(column) * sheet.invColumns;
    // Row 0 is at the top of the texture, where v is largest. On a 4 by 4 sheet, frame 5 maps v to
    // v * 0.25 + 1 - 0.25 - 0.25, the range from 0.5 to 0.75.
    outV = v * sheet.invRows + 1.0f - sheet.invRows - float(row) * sheet.invRows;
}

struct WriterFrame
{
    const ParticleRenderSettingsCopy* settings = nullptr;
    const ParticleStorage* particles = nullptr;
    const uint32_t* colors = nullptr;
    SheetSetup sheet;
    bool custom = false;
    uint32_t uvSets = 0;
    // Start of the staging block, which holds blockStride bytes per particle. Entries follow the
    // particle's storage index, not the drawing order, so sorting doesn't move them.
    uint8_t* blockBase = nullptr;
    size_t blockStride = 0;
    // Addresses of the streams within the first particle's entry, null for streams not in use.
    // Adding a particle's byte offset from blockBase gives that particle's copy.
    const ParticleStreamSlots* slots = nullptr;
};

// Copies bytes instead of storing floats, so the cursor needs no alignment, and leaves it just
// behind what was written.
LANE_INLINE void Put(uint8_t*& cursor, const float* values, size_t count)
{
    std::memcpy(cursor, values, count * sizeof(float));
    cursor += count * sizeof(float);
}

// The velocity, speed and centre slots of a particle's block.
void WriteBlockMotion(const WriterFrame& w, const MeshParticleTransform& t, size_t particle, bool multiplied,
                      uint8_t* block)
{
    const ParticleStreamSlots& slots = *w.slots;
    uint8_t* velocitySlot = slots[size_t(S::kVelocity)];
    uint8_t* speedSlot = slots[size_t(S::kSpeed)];
    uint8_t* centerSlot = slots[size_t(S::kCenter)];
    const size_t offset = block - w.blockBase;
    if (velocitySlot != nullptr || speedSlot != nullptr)
    {
        const ParticleStorage& p = *w.particles;
        float m = 1.0f;
        // The speed multiplier is applied for expanded vertices but not for instance records,
        // where the caller passes false.
        if (multiplied && p.usesSpeedMultiplier)
            m = p.speedMultiplier[particle];
        float v[3] = {};
        for (int c = 0; c < 3; ++c)
            v[c] = (p.velocity[c][particle] + p.animatedVelocity[c][particle]) * m;
        // The velocity is turned by the particle's own rotation, including its alignment. The
        // rotation carries no scale, so the particle's size doesn't change the speed.
        float r[3];
        for (int k = 0; k < 3; ++k)
            r[k] = t.rotation[0][k] * v[0] + t.rotation[1][k] * v[1] + t.rotation[2][k] * v[2];
        if (velocitySlot != nullptr)
            std::memcpy(velocitySlot + offset, r, sizeof(r));
        if (speedSlot != nullptr)
        {
            const float speed = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            std::memcpy(speedSlot + offset, &speed, sizeof(speed));
        }
    }
    // The centre is the matrix's translation, so it includes the pivot offset.
    if (centerSlot != nullptr)
        std::memcpy(centerSlot + offset, t.matrix[3], sizeof(t.matrix[3]));
}

// One particle's copy of the mesh; with kSheet the UV sets of the sheet's mask take the particle's
// frame of the texture sheet.
template <bool kSheet, bool kNormal, bool kTangent, bool kColor>
void WriteMeshParticleVerticesOf(const WriterFrame& w, const MeshChannels& mesh, const MeshParticleTransform& t,
                                 size_t particle, uint8_t*& cursor)
{
    const float(&m)[4][3] = t.matrix;
    const float(&r)[3][3] = t.rotation;
    const uint32_t color = w.colors[particle];
    uint8_t particleColor[4];
    std::memcpy(particleColor, &color, 4);
    // Shared by all vertices of this particle. Per-vertex values are written over the previous
    // vertex's values before each copy.
    uint8_t* block = w.custom ? w.blockBase + particle * w.blockStride : nullptr;
    if (w.custom)
        WriteBlockMotion(w, t, particle, true, block);
    constexpr bool sheet = kSheet;
    SheetFrame frame;
    if constexpr (kSheet)
        frame = ParticleSheetFrame(w.sheet, particle);
    uint8_t* uvSlots[kMaxUVSets] = {};
    uint8_t* cornerSlot = nullptr;
    if (w.custom)
    {
        const size_t offset = block - w.blockBase;
        for (int k = 0; k < kMaxUVSets; ++k)
            if (uint8_t* s = (*w.slots)[size_t(S::kUV0) + k])
                uvSlots[k] = s + offset;
        if (uint8_t* s = (*w.slots)[size_t(S::kCornerIndex)])
            cornerSlot = s + offset;
    }
    for (uint32_t v = 0; v < mesh.vertexCount; ++v)
    {
        float p[3];
        std::memcpy(p, mesh.position + size_t(v) * mesh.positionStride, sizeof(p));
        const float out[3] = {m[0][0] * p[0] + m[1][0] * p[1] + m[2][0] * p[2] + m[3][0],
                              m[0][1] * p[0] + m[1][1] * p[1] + m[2][1] * p[2] + m[3][1],
                              m[0][2] * p[0] + m[1][2] * p[1] + m[2][2] * p[2] + m[3][2]};
        Put(cursor, out, 3);
        if constexpr (kNormal)
        {
            float n[3];
            std::memcpy(n, mesh.normal + size_t(v) * mesh.normalStride, sizeof(n));
            const float o[3] = {r[0][0] * n[0] + r[1][0] * n[1] + r[2][0] * n[2],
                                r[0][1] * n[0] + r[1][1] * n[1] + r[2][1] * n[2],
                                r[0][2] * n[0] + r[1][2] * n[1] + r[2][2] * n[2]};
            Put(cursor, o, 3);
        }
        if constexpr (kTangent)
        {
            float n[4];
            std::memcpy(n, mesh.tangent + size_t(v) * mesh.tangentStride, sizeof(n));
            // The fourth component passes through unrotated, because it is a sign for the
            // bitangent and not part of the direction.
            const float o[4] = {r[0][0] * n[0] + r[1][0] * n[1] + r[2][0] * n[2],
                                r[0][1] * n[0] + r[1][1] * n[1] + r[2][1] * n[2],
                                r[0][2] * n[0] + r[1][2] * n[1] + r[2][2] * n[2], n[3]};
            Put(cursor, o, 4);
        }
        if constexpr (kColor)
        {
            const uint8_t* c = mesh.color + size_t(v) * mesh.colorStride;
            // The added 1 makes a full mesh colour neutral: 255 gives 256 * p >> 8 = p. A mesh
            // value of 0 gives p >> 8 = 0, and 128 with a particle value of 200 gives 129 * 200 >>
            // 8 = 100.
            for (int k = 0; k < 4; ++k)
                cursor[k] = uint8_t(((1u + c[k]) * particleColor[k]) >> 8);
            cursor += 4;
        }
        // Custom streams look at every set and skip those without a slot; the fixed layout writes
        // its first uvSets sets with no gaps.
        const uint32_t sets = w.custom ? kMaxUVSets : w.uvSets;
        for (uint32_t k = 0; k < sets; ++k)
        {
            if (w.custom && uvSlots[k] == nullptr)
                continue;
            float uv[2];
            std::memcpy(uv, mesh.uv[k] + size_t(v) * mesh.uvStride[k], sizeof(uv));
            const bool animated = sheet && (w.sheet.mask & (1u << k)) != 0;
            // Set 0 shows the current frame and the other sets the one after it, so a shader can
            // blend between the two.
            if (animated)
                SheetUV(w.sheet, k == 0 ? frame.g : frame.g + 1, uv[0], uv[1], uv[0], uv[1]);
            if (w.custom)
                std::memcpy(uvSlots[k], uv, sizeof(uv));
            else if (k == 1)
            {
                // Set 1 is written as four floats, the blend weight and the frame position
                // following its UV. Without animation both are 0 but still take up their space,
                // which keeps the stride constant.
                const float four[4] = {uv[0], uv[1], animated ? frame.f - float(frame.g) : 0.0f,
                                       animated ? frame.f : 0.0f};
                Put(cursor, four, 4);
            }
            else
                Put(cursor, uv, 2);
        }
        if (w.custom)
        {
            if (cornerSlot != nullptr)
            {
                // The corner index is the vertex's number within the mesh, stored as a float, and
                // starts again at 0 for each particle.
                const float corner = float(v);
                std::memcpy(cornerSlot, &corner, sizeof(corner));
            }
            // Comes last in the vertex because the UV and corner values of this vertex have just
            // been written into the block.
            std::memcpy(cursor, block, w.blockStride);
            cursor += w.blockStride;
        }
    }
}

// The plain writer: every UV set as the mesh has it.
template <bool kNormal, bool kTangent, bool kColor>
void WriteMeshParticleVertices(const WriterFrame& w, const MeshChannels& mesh, const MeshParticleTransform& t,
                               size_t particle, uint8_t*& cursor)
{
    WriteMeshParticleVerticesOf<false, kNormal, kTangent, kColor>(w, mesh, t, particle, cursor);
}

// The sheet writer, for a frame whose texture sheet animates the particles.
template <bool kNormal, bool kTangent, bool kColor>
void WriteMeshParticleVerticesSheet(const WriterFrame& w, const MeshChannels& mesh,
                                    const MeshParticleTransform& t, size_t particle, uint8_t*& cursor)
{
    WriteMeshParticleVerticesOf<true, kNormal, kTangent, kColor>(w, mesh, t, particle, cursor);
}

using VertexWriter = void (*)(const WriterFrame&, const MeshChannels&, const MeshParticleTransform&, size_t,
                              uint8_t*&);

// Both tables are ordered by the bits of form: 4 for normals, 2 for tangents, 1 for colour.
// Normals with colour give 5, the entry <true, false, true>. A new switch or another bit order has
// to change the tables and the index together.
VertexWriter SelectVertexWriter(bool normal, bool tangent, bool color, bool sheet)
{
    static constexpr VertexWriter kWriters[8] = {
        &WriteMeshParticleVertices<false, false, false>, &WriteMeshParticleVertices<false, false, true>,
        &WriteMeshParticleVertices<false, true, false>,  &WriteMeshParticleVertices<false, true, true>,
        &WriteMeshParticleVertices<true, false, false>,  &WriteMeshParticleVertices<true, false, true>,
        &WriteMeshParticleVertices<true, true, false>,   &WriteMeshParticleVertices<true, true, true>,
    };
    static constexpr VertexWriter kSheetWriters[8] = {
        &WriteMeshParticleVerticesSheet<false, false, false>, &WriteMeshParticleVerticesSheet<false, false, true>,
        &WriteMeshParticleVerticesSheet<false, true, false>,  &WriteMeshParticleVerticesSheet<false, true, true>,
        &WriteMeshParticleVerticesSheet<true, false, false>,  &WriteMeshParticleVerticesSheet<true, false, true>,
        &WriteMeshParticleVerticesSheet<true, true, false>,   &WriteMeshParticleVerticesSheet<true, true, true>,
    };
    const size_t form = (normal ? 4 : 0) | (tangent ? 2 : 0) | (color ? 1 : 0);
    return sheet ? kSheetWriters[form] : kWriters[form];
}

// Must match, byte for byte, what the vertex writer emits, because the generator compares it with
// the layout's stride. Normals, colour and two UV sets without custom streams need 12 + 12 + 4 +
// 16 + 8 = 52 bytes; the last 8 are the blend values beside set 1.
uint32_t VertexBytes(bool normal, bool tangent, bool color, const WriterFrame& w)
{
    uint32_t bytes = 12 + (normal ? 12 : 0) + (tangent ? 16 : 0) + (color ? 4 : 0);
    if (w.custom)
        return bytes + uint32_t(w.blockStride);
    return bytes + 8 * w.uvSets + (w.uvSets >= 2 ? 8 : 0);
}

// Clears from the cursor to the end of the buffer and does nothing if the two are equal, which
// includes two null pointers.
void ZeroRest(uint8_t* from, uint8_t* end)
{
    if (from < end)
        std::memset(from, 0, size_t(end - from));
}

// The template parameters fix the alignment and whether particles choose among several meshes, so
// neither is tested per particle at run time. With kSeveral false only the first mesh is used.
template <ParticleMeshAlignment kAlignment, bool kSeveral>
void GenerateMeshParticles(const MeshParticleSet& meshes, const ParticleFrameParams& params,
                           const ParticleStorage& particles, const PreparedParticleData& prepared,
                           const ParticleRenderSettingsCopy& settings, const ParticleVertexLayout& layout,
                           const ParticleModuleSet& modules, void* vertices, void* indices,
                           const ParticleGeometryLimits& limits)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0 || meshes.meshCount == 0 || vertices == nullptr)
        return;
    const bool instanced = meshes.instanced != 0;
    const uint32_t indexSize = meshes.indexFormat == MeshParticleIndexFormat::k32Bit ? 4 : 2;
    uint8_t* const vertexBegin = static_cast<uint8_t*>(vertices);
    // In instanced mode the "vertices" are records, so limits.vertexCount counts records and the
    // instance stride applies.
    uint8_t* const vertexEnd =
        vertexBegin + size_t(limits.vertexCount) * (instanced ? meshes.instanceStride : layout.stride);
    uint8_t* const indexBegin = static_cast<uint8_t*>(indices);
    uint8_t* const indexEnd =
        indices != nullptr ? indexBegin + size_t(limits.indexCount) * indexSize : nullptr;
    // Colours are indexed by particle below, so the prepared data must cover exactly these
    // particles. On failure the buffers are cleared, which leaves zero-area triangles instead of
    // old contents.
    if (prepared.colors == nullptr || prepared.count != count)
    {
        ErrorStringMsg("Mesh particle geometry for %zu particles has prepared data for %zu", count,
                       prepared.count);
        ZeroRest(vertexBegin, vertexEnd);
        ZeroRest(indexBegin, indexEnd);
        return;
    }
    LaneFlushToZeroScope flushToZero;
    // The clamp protects the fixed arrays below. The same clamped number goes to
    // ChooseParticleMesh, so a mesh beyond the maximum is never chosen.
    const uint32_t meshCount = kSeveral ? std::min<uint32_t>(meshes.meshCount, kMeshParticleMaxMeshes) : 1u;
    MeshChannels channels[kMeshParticleMaxMeshes];
    for (uint32_t i = 0; i < meshCount; ++i)
        channels[i] = ReadMeshChannels(meshes.meshes[i]);

    WriterFrame w;
    w.settings = &settings;
    w.particles = &particles;
    w.colors = reinterpret_cast<const uint32_t*>(prepared.colors);
    w.custom = settings.useCustomVertexStreams;
    w.uvSets = std::min<uint32_t>(layout.uvSetCount, kMaxUVSets);
    // The row's layout decides the vertex: its stream list and block size, as its stride does. An
    // instance record's block leaves out what the mesh supplies (normals, tangents, UV sets).
    w.blockStride = !w.custom ? 0
                    : instanced
                        ? ComputeParticleInstanceLayout(layout.streams, kParticleStreamListBytes).customSize
                        : layout.customSize;
    // Rounds up to a multiple of 4, so 5 particles reserve room for 8 and the last group of four
    // is complete.
    const size_t padded = (count + 3) & ~size_t(3);
    // Without custom streams no block is read: none is made (the stack one stays empty).
    ParticleStagingBlock block(w.custom ? padded * std::max<size_t>(w.blockStride, 1) : 0);
    ParticleStreamSlots slots = {};
    if (block.Data() == nullptr ||
        (w.custom &&
         !WriteParticleStreams(layout.streams, block.Data(), w.blockStride, particles.uses3DRotation, params,
                               particles, prepared, slots, instanced)))
    {
        ErrorStringMsg("No particle stream block for %zu mesh particles", count);
        ZeroRest(vertexBegin, vertexEnd);
        ZeroRest(indexBegin, indexEnd);
        return;
    }
    w.blockBase = block.Data();
    w.slots = &slots;
    // With custom streams, a non-null slot shows that a stream is wanted; otherwise the layout's
    // list is searched. This has to follow WriteParticleStreams, which fills the slots.
    const bool normal = w.custom ? slots[size_t(S::kNormal)] != nullptr : ListHas(layout.streams, S::kNormal);
    const bool tangent =
        w.custom ? slots[size_t(S::kTangent)] != nullptr : ListHas(layout.streams, S::kTangent);
    const bool color =
        w.custom ? slots[size_t(S::kVertexColor)] != nullptr : ListHas(layout.streams, S::kVertexColor);

    // One packed word holds the animation flag, the UV set mask and the number of columns.
    const uint32_t word = params.sheetWord;
    w.sheet.framePositions = prepared.framePositions;
    w.sheet.active = (word & kParticleSheetAnimatedBit) != 0 && prepared.framePositions != nullptr;
    w.sheet.sprites = modules.uv.mode == kUVModeSpriteList;
    w.sheet.mask = (word >> kParticleSheetChannelShift) & kParticleSheetChannelMask;
    w.sheet.columns = std::max<uint32_t>(word & kParticleSheetTileMask, 1u);
    w.sheet.invColumns = params.invTilesX;
    w.sheet.invRows = params.invTilesY;
    w.sheet.totalFrames = params.totalFrames;
    w.sheet.uv = &modules.uv;

    // Depends only on the settings and the mesh bounds, so it is worked out once and shared by all
    // the particles and meshes of this call.
    const Vector3f pivot =
        ComputeMeshParticlePivotOffset(settings.pivot, settings.meshBoundsMin, settings.meshBoundsMax);

    if (instanced)
    {
        const uint32_t stride = meshes.instanceStride;
        const bool recordColor = !w.custom || color;
        // 48 bytes for the matrix, then the colour if there is one, then either the custom block
        // or a single float for the frame. Without custom streams that makes 48 + 4 + 4 = 56. A
        // larger stride is accepted, and the next record still starts one stride later.
        const uint32_t recordBytes = 48 + (recordColor ? 4 : 0) + (w.custom ? uint32_t(w.blockStride) : 4);
        if (stride < recordBytes)
        {
            ErrorStringMsg("Mesh particle instance records of %u bytes need %u", stride, recordBytes);
            ZeroRest(vertexBegin, vertexEnd);
            return;
        }
        // Each mesh owns a consecutive range of records, next up to end, cut off at the buffer's
        // size. Counts of 3 and 5 with room for 6 give the ranges 0 to 3 and 3 to 6. Particles of
        // different meshes can then arrive in any order and still be grouped by mesh.
        uint32_t next[kMeshParticleMaxMeshes] = {}, end[kMeshParticleMaxMeshes] = {};
        uint64_t first = 0;
        for (uint32_t mesh = 0; mesh < meshCount; ++mesh)
        {
            next[mesh] = uint32_t(std::min<uint64_t>(first, limits.vertexCount));
            first += meshes.meshes[mesh].instanceCount;
            end[mesh] = uint32_t(std::min<uint64_t>(first, limits.vertexCount));
        }
        for (size_t i = 0; i < count; i += 4)
        {
            uint32_t lanes[4];
            // The last group may name particles past the end. Gather treats those lanes as dead,
            // and the loop below stops before them.
            for (int l = 0; l < 4; ++l)
                lanes[l] = uint32_t(i + size_t(l));
            MeshParticleTransform t[4];
            ComputeMeshParticleTransforms(kAlignment, params, pivot, particles, modules, lanes, t);
            for (int l = 0; l < 4 && i + size_t(l) < count; ++l)
            {
                const size_t p = i + size_t(l);
                const uint32_t mesh = kSeveral ? ChooseParticleMesh(particles.randomSeed[p], meshCount) : 0u;
                // A mesh's particles beyond the slots counted for it are not drawn.
                if (next[mesh] >= end[mesh])
                    continue;
                uint8_t* cursor = vertexBegin + size_t(next[mesh]++) * stride;
                for (int c = 0; c < 4; ++c)
                    Put(cursor, t[l].matrix[c], 3);
                if (recordColor)
                {
                    std::memcpy(cursor, &w.colors[p], 4);
                    cursor += 4;
                }
                if (w.custom)
                {
                    uint8_t* particleBlock = w.blockBase + p * w.blockStride;
                    // Writes motion into the staging entry first, so the copy on the next line
                    // carries it into the record.
                    WriteBlockMotion(w, t[l], p, false, particleBlock);
                    std::memcpy(cursor, particleBlock, w.blockStride);
                }
                else
                {
                    // Stored with its fraction, so whole frame and blend weight can both be
                    // derived from it; 0 when there are no frame positions.
                    const float frame = prepared.framePositions != nullptr
                                            ? prepared.framePositions[p] * params.totalFrames
                                            : 0.0f;
                    std::memcpy(cursor, &frame, sizeof(frame));
                }
            }
        }
        return;
    }

    const uint32_t vertexBytes = VertexBytes(normal, tangent, color, w);
    // A mismatch would shift every vertex after the first, so nothing is written in that case.
    if (vertexBytes != layout.stride)
    {
        ErrorStringMsg("Mesh particle vertices of %u bytes do not match the layout's %u", vertexBytes,
                       uint32_t(layout.stride));
        ZeroRest(vertexBegin, vertexEnd);
        ZeroRest(indexBegin, indexEnd);
        return;
    }
    const VertexWriter writeVertices = SelectVertexWriter(normal, tangent, color, w.sheet.active);
    const bool out32 = indexSize == 4;
    // Wide indices are of use only when the device supports them. Without that support the 16-bit
    // vertex limit applies even though the index buffer has 32-bit entries.
    const uint64_t limit = out32 && GetGraphicsCaps().has32BitIndexBuffer ? kVertexLimit32 : kVertexLimit16;
    // The table holds pairs of 32-bit words, and the first word of each pair is the particle's
    // index. Without a sorting mode, particles are drawn in storage order.
    const uint32_t* sortTable = prepared.sortPairs != nullptr && ParticleSortModeSorts(settings.sortMode)
                                    ? reinterpret_cast<const uint32_t*>(prepared.sortPairs)
                                    : nullptr;
    uint8_t* cursor = vertexBegin;
    uint8_t* indexCursor = indexBegin;
    // Totals are kept in 64 bits so that adding the next mesh's counts can't wrap before the
    // limits are checked.
    uint64_t base = 0, indexTotal = 0;
    bool stopped = false;
    for (size_t j = 0; j < count && !stopped; j += 4)
    {
        uint32_t lanes[4];
        for (int l = 0; l < 4; ++l)
        {
            const size_t entry = j + size_t(l);
            // Lanes past the end get the particle count itself, the value Gather recognises as
            // padding.
            lanes[l] = entry >= count         ? uint32_t(count)
                       : sortTable != nullptr ? sortTable[2 * entry]
                                              : uint32_t(entry);
        }
        MeshParticleTransform t[4];
        ComputeMeshParticleTransforms(kAlignment, params, pivot, particles, modules, lanes, t);
        for (int l = 0; l < 4 && j + size_t(l) < count; ++l)
        {
            const size_t p = lanes[l];
            // A table entry outside the particle range is skipped, because the arrays read below
            // have no element for it.
            if (p >= count)
                continue;
            const uint32_t mesh = kSeveral ? ChooseParticleMesh(particles.randomSeed[p], meshCount) : 0u;
            const MeshChannels& source = channels[mesh];
            // Checked before anything is written, so a particle is drawn whole or not at all, and
            // the first one that doesn't fit ends the whole loop. Without an index buffer the
            // index limit is 0, which stops at any mesh that has indices.
            if (base + source.vertexCount >= limit || base + source.vertexCount > limits.vertexCount ||
                indexTotal + source.indexCount > (indices != nullptr ? limits.indexCount : 0u))
            {
                stopped = true;
                break;
            }
            writeVertices(w, source, t[l], p, cursor);
            const uint32_t b = uint32_t(base);
            // The four copies differ only in the widths of source and output. Each returns the
            // cursor moved by the full index count, so indexCursor stays in step with indexTotal.
            if (source.indexCount != 0)
            {
                if (out32)
                    indexCursor = reinterpret_cast<uint8_t*>(
                        source.indices32 ? CopyMeshIndices32To32(reinterpret_cast<uint32_t*>(indexCursor),
                                                                 static_cast<const uint32_t*>(source.indices),
                                                                 source.indexCount, b)
                                         : CopyMeshIndices16To32(reinterpret_cast<uint32_t*>(indexCursor),
                                                                 static_cast<const uint16_t*>(source.indices),
                                                                 source.indexCount, b));
                else
                    indexCursor = reinterpret_cast<uint8_t*>(
                        source.indices32 ? CopyMeshIndices32To16(reinterpret_cast<uint16_t*>(indexCursor),
                                                                 static_cast<const uint32_t*>(source.indices),
                                                                 source.indexCount, b)
                                         : CopyMeshIndices16To16(reinterpret_cast<uint16_t*>(indexCursor),
                                                                 static_cast<const uint16_t*>(source.indices),
                                                                 source.indexCount, b));
                // Indices past the last whole triangle are not copied: they name the particle's first vertex.
                for (uint32_t k = source.indexCount / 3 * 3; k < source.indexCount; ++k)
                {
                    if (out32)
                        reinterpret_cast<uint32_t*>(indexCursor)[int64_t(k) - source.indexCount] = b;
                    else
                        reinterpret_cast<uint16_t*>(indexCursor)[int64_t(k) - source.indexCount] =
                            uint16_t(b);
                }
            }
            base += source.vertexCount;
            indexTotal += source.indexCount;
        }
    }
    // Unused indices become 0 and so form triangles without area, and unused vertices hold no
    // leftovers from an earlier frame.
    ZeroRest(cursor, vertexEnd);
    ZeroRest(indexCursor, indexEnd);
}
} // namespace

// Gives the record size to use as the instance stride. The generator adds up its own size from the
// streams and writes no records if the stride is smaller, so both have to change together.
uint32_t MeshParticleInstanceRecordBytes(bool useCustomVertexStreams, const ParticleVertexLayout& layout)
{
    if (!useCustomVertexStreams)
        return kMeshParticleInstanceRecordBytes;
    return ComputeParticleInstanceLayout(layout.streams, kParticleStreamListBytes).stride;
}

// Gives each template instance a plain function name with the common writer signature, so its
// address can go into the table below.
#define PARTICLE_MESH_GENERATOR_BODY(name, alignment, several)                                               \
    void name(const MeshParticleSet& meshes, const ParticleFrameParams& params,                              \
              const ParticleStorage& particles, const PreparedParticleData& prepared,                        \
              const ParticleRenderSettingsCopy& settings, const ParticleVertexLayout& layout,                \
              const ParticleModuleSet& modules, void* vertices, void* indices,                               \
              const ParticleGeometryLimits& limits)                                                          \
    {                                                                                                        \
        GenerateMeshParticles<ParticleMeshAlignment::alignment, several>(                                    \
            meshes, params, particles, prepared, settings, layout, modules, vertices, indices, limits);      \
    }
PARTICLE_MESH_GENERATOR_BODY(GenerateMeshParticlesView, kView, false)
PARTICLE_MESH_GENERATOR_BODY(GenerateMeshParticlesWorld, kWorld, false)
PARTICLE_MESH_GENERATOR_BODY(GenerateMeshParticlesLocal, kLocal, false)
PARTICLE_MESH_GENERATOR_BODY(GenerateMeshParticlesFacing, kFacing, false)
PARTICLE_MESH_GENERATOR_BODY(GenerateMeshParticlesVelocity, kVelocity, false)
PARTICLE_MESH_GENERATOR_BODY(GenerateMultiMeshParticlesView, kView, true)
PARTICLE_MESH_GENERATOR_BODY(GenerateMultiMeshParticlesWorld, kWorld, true)
PARTICLE_MESH_GENERATOR_BODY(GenerateMultiMeshParticlesLocal, kLocal, true)
PARTICLE_MESH_GENERATOR_BODY(GenerateMultiMeshParticlesFacing, kFacing, true)
PARTICLE_MESH_GENERATOR_BODY(GenerateMultiMeshParticlesVelocity, kVelocity, true)
#undef PARTICLE_MESH_GENERATOR_BODY

ParticleMeshWriter SelectParticleMeshGenerator(ParticleMeshAlignment alignment, bool severalMeshes)
{
    // Indexed directly by the alignment's value, so the rows must follow the order of the enum. A
    // new alignment needs its row here, since a missing row would leave null pointers.
    static constexpr ParticleMeshWriter kGenerators[size_t(ParticleMeshAlignment::kCount)][2] = {
        {&GenerateMeshParticlesView, &GenerateMultiMeshParticlesView},
        {&GenerateMeshParticlesWorld, &GenerateMultiMeshParticlesWorld},
        {&GenerateMeshParticlesLocal, &GenerateMultiMeshParticlesLocal},
        {&GenerateMeshParticlesFacing, &GenerateMultiMeshParticlesFacing},
        {&GenerateMeshParticlesVelocity, &GenerateMultiMeshParticlesVelocity},
    };
    // An alignment outside the enum's range would read past the table, so it falls back to
    // velocity.
    if (alignment >= ParticleMeshAlignment::kCount)
        alignment = ParticleMeshAlignment::kVelocity;
    return kGenerators[size_t(alignment)][severalMeshes ? 1 : 0];
}

// Registers a writer for every pair of alignment and single or several meshes, taking each from
// the same selection function so that the two can't disagree.
void RegisterParticleMeshWriters()
{
    for (uint32_t a = 0; a < uint32_t(ParticleMeshAlignment::kCount); ++a)
        for (bool several : {false, true})
            RegisterParticleMeshWriter(ParticleMeshAlignment(a), several,
                                       SelectParticleMeshGenerator(ParticleMeshAlignment(a), several));
}
