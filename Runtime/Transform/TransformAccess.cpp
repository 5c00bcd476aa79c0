/*
 * Reads and writes the local and world pose of one hierarchy slot, addressed by a hierarchy
 * pointer and a slot index. Only local values are stored: world values are computed by walking
 * parentIndices towards the root, and world setters first bring their value into the parent's
 * space by undoing the ancestors from the root down. Pose getters and setters pass through Begin,
 * which checks the slot and waits for the hierarchy's fence before any value is touched. A setter
 * then stores the value, marks the interested systems in the changed masks of the slot's subtree
 * if the value differed, and, in the notifying forms, queues the hierarchy with the change
 * dispatch. The local-to-world matrix also reuses ancestor matrices kept per thread.
 */
#include "Runtime/Transform/TransformAccess.h"

#include <cmath>
#include <cstring>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Below this magnitude a scale component inverts to 0.
constexpr float kScaleReciprocalEpsilon = 1e-9f;
// Squared quaternion length above which a rotation is normalised rather than reset.
constexpr float kRotationNormalizeEpsilon = 1e-30f;
// Parent chains up to this depth are collected without allocating.
constexpr size_t kInlineChainDepth = 64;

Vector3f V3(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The fourth lane is written as 0 rather than left over from earlier data, because SameBits
// compares it too: a stray value there would make equal positions or scales look different.
Vector4f V4(const Vector3f& v)
{
    return Vector4f(v.x, v.y, v.z, 0.0f);
}

// The rotation matrix of q, used as stored (not normalised), times v.
Vector3f Rot(const Quaternionf& q, const Vector3f& v)
{
    // Products are doubled once here and shared by the three rows. With q = (0, 0, 0.7071,
    // 0.7071), zz and wz are both about 1, so (1, 0, 0) becomes (0, 1, 0), a quarter turn about z.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

// Tests the sign bit, so the result is never 0 and a zero scale cannot wipe out a quaternion
// component in Flip; -0.0 counts as negative.
float Sign(float s)
{
    return std::signbit(s) ? -1.0f : 1.0f;
}

// Mirrors the rotation's axis the way a negative scale mirrors the space; its own inverse.
Quaternionf Flip(const Quaternionf& q, const Vector4f& s)
{
    // Each axis takes the signs of the other two. Scale (-1, 1, 1) keeps x and negates y and z: a
    // mirror along x leaves turns about x alone and reverses turns about y and z. The sizes of the
    // scale play no part.
    const float sx = Sign(s.x), sy = Sign(s.y), sz = Sign(s.z);
    return Quaternionf(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
}

// Flattened axes invert to 0 instead of infinity, so undoing a zero scale yields 0 on that axis
// and no infinities or NaNs spread down the chain. For example 0.5 gives 2, while 1e-10 gives 0.
float Recip(float s)
{
    return std::fabs(s) < kScaleReciprocalEpsilon ? 0.0f : 1.0f / s;
}

Vector3f Recip(const Vector4f& s)
{
    return Vector3f(Recip(s.x), Recip(s.y), Recip(s.z));
}

// Negates each component whose scale component is strictly negative.
Vector3f NegateByScale(const Vector3f& d, const Vector4f& s)
{
    // Only the sign of the scale matters, so the vector keeps its length; a zero scale leaves the
    // component as it is.
    return Vector3f(s.x < 0.0f ? -d.x : d.x, s.y < 0.0f ? -d.y : d.y, s.z < 0.0f ? -d.z : d.z);
}

// A slot and its ancestors: slots[0] is the start, slots[count - 1] the root. Bounded by the
// capacity so a corrupt parent chain cannot loop.
class ParentChain
{
public:
    // A negative start gives an empty chain, which is what the parent of a root produces; code
    // that loops over the chain then leaves its input unchanged.
    ParentChain(const TransformHierarchy* h, int32_t start) : m_Heap(kMemTempAlloc)
    {
        size_t steps = 0;
        for (int32_t s = start; s >= 0 && steps < h->capacity; s = h->parentIndices[s], ++steps)
            Push(s);
    }
    size_t size() const { return m_Count; }
    // The storage in use follows from the count alone: up to 64 entries live in the inline array,
    // beyond that all of them are in the heap array.
    int32_t operator[](size_t i) const { return m_Count <= kInlineChainDepth ? m_Inline[i] : m_Heap[i]; }

private:
    void Push(int32_t s)
    {
        if (m_Count < kInlineChainDepth)
        {
            m_Inline[m_Count++] = s;
            return;
        }
        // Runs once, on the 65th push: the 64 inline entries are copied over first, so the heap
        // array holds the chain from index 0 and operator[] needs no offset.
        if (m_Count == kInlineChainDepth)
            m_Heap.assign(m_Inline, m_Inline + kInlineChainDepth);
        m_Heap.push_back(s);
        ++m_Count;
    }
    int32_t m_Inline[kInlineChainDepth];
    dynamic_array<int32_t> m_Heap;
    size_t m_Count = 0;
};

// The level matrices of the ancestors that the last local-to-world walks of this thread met, one
// per step above the walk's start. Siblings share their ancestors, so the walk from the next
// sibling finds each ancestor's local values as they were and takes the matrix built from them
// instead of building it again. An entry serves only values equal to its own bit for bit (the
// unused fourth lanes included), so what it gives is exactly the matrix those values build: a
// transform moved, turned, rescaled or given another parent meets other values, or the same
// values in which case the matrix is the same, and nothing kept can be out of date.
constexpr size_t kKeptLevelSteps = 8;

// One remembered ancestor level: the local values and the matrix built from exactly those values.
// The two must be replaced together.
struct KeptLevelMatrix
{
    TransformTRS values{};
    Matrix4x4f matrix{};
    // Needed because a fresh entry holds zeroed values: without the flag, a slot whose values are
    // all zero bits would match it and receive a matrix that was never built.
    bool filled = false;
};

// One set per thread, so walks on different threads share nothing and need no lock.
constinit thread_local KeptLevelMatrix t_KeptLevels[kKeptLevelSteps];

// Compares bits rather than numbers: 0.0 and -0.0 differ here, which costs a rebuild but never
// returns a matrix made from other bits.
bool SameBits(const TransformTRS& a, const TransformTRS& b)
{
    return std::memcmp(&a, &b, sizeof(TransformTRS)) == 0;
}

// The translation, rotation and scale matrix of an ancestor `step` levels above the start of a
// walk (0 for the parent), taken from this thread's kept levels when its values are the kept ones.
const Matrix4x4f& AncestorLevelMatrix(const TransformTRS& t, size_t step)
{
    // Steps 0 to 6 have an entry each; step 7 and everything above it share the last one. Deep
    // chains overwrite that entry as they climb, which only costs rebuilds, since the values are
    // compared every time. The returned reference holds its matrix only until the next call that
    // lands on the same entry, so use it at once.
    KeptLevelMatrix& kept = t_KeptLevels[step < kKeptLevelSteps ? step : kKeptLevelSteps - 1];
    if (kept.filled && SameBits(kept.values, t))
        return kept.matrix;
    Matrix4x4fSetTRS(kept.matrix, V3(t.position), t.rotation, V3(t.scale));
    kept.values = t;
    kept.filled = true;
    return kept.matrix;
}

// Gate for the functions below: on false the error is already logged and the caller returns a
// neutral value or does nothing. The slot check comes first because the fence is read through the
// hierarchy pointer.
bool Begin(const TransformAccess& a)
{
    if (!TransformHierarchyIsValidSlot(a.hierarchy, a.index))
    {
        ErrorStringMsg("Invalid transform access (slot %d)", static_cast<int>(a.index));
        return false;
    }
    // Jobs may still be working on the hierarchy's arrays; reading or writing them before this
    // wait would race with those jobs.
    SyncFence(a.hierarchy->fence);
    return true;
}

// Returns a reference into the live slot, so a later store to that slot shows through it. The
// access must have passed Begin.
const TransformTRS& Local(const TransformAccess& a, int32_t slot)
{
    return a.hierarchy->localValues[slot];
}

// Carries the position up one level at a time: scale, rotate, then translate by each ancestor. A
// local (2, 0, 0) under an unrotated parent at (1, 0, 0) with scale 2 gives 2 * 2 + 1 = 5 on x.
// The slot's own rotation and scale do not affect its position.
Vector3f WorldPosition(const TransformHierarchy* h, int32_t slot)
{
    Vector3f v = V3(h->localValues[slot].position);
    size_t steps = 0;
    // The step count is bounded by the capacity, so a cycle in the parent indices ends the walk
    // instead of hanging it.
    for (int32_t p = h->parentIndices[slot]; p >= 0 && steps < h->capacity; p = h->parentIndices[p], ++steps)
    {
        const TransformTRS& t = h->localValues[p];
        v = V3(t.position) + Rot(t.rotation, Scale(V3(t.scale), v));
    }
    return v;
}

Quaternionf WorldRotation(const TransformHierarchy* h, int32_t slot)
{
    Quaternionf q = h->localValues[slot].rotation;
    size_t steps = 0;
    // The rotation gathered so far is mirrored by the ancestor's scale signs before the ancestor's
    // own rotation is applied, matching the scale-then-rotate order used for points.
    for (int32_t p = h->parentIndices[slot]; p >= 0 && steps < h->capacity; p = h->parentIndices[p], ++steps)
        q = h->localValues[p].rotation * Flip(q, h->localValues[p].scale);
    return q;
}

// Position through the inverse of every level of chain, from the root down.
Vector3f InversePoint(const TransformHierarchy* h, const ParentChain& chain, Vector3f v)
{
    // The root must be undone first, because the incoming point is in world space and each step
    // moves it one level down. At one level, with position (1, 0, 0), no rotation and scale 2,
    // world x = 5 becomes (5 - 1) * 0.5 = 2.
    for (size_t i = chain.size(); i-- > 0;)
    {
        const TransformTRS& t = h->localValues[chain[i]];
        v = Scale(Rot(Conjugate(t.rotation), v - V3(t.position)), Recip(t.scale));
    }
    return v;
}

Quaternionf InverseRotation(const TransformHierarchy* h, const ParentChain& chain, Quaternionf q)
{
    for (size_t i = chain.size(); i-- > 0;)
    {
        const TransformTRS& t = h->localValues[chain[i]];
        // Exact reverse of the step in WorldRotation: remove the ancestor's rotation, then mirror
        // again, which cancels the earlier mirror because Flip is its own inverse.
        q = Flip(Conjugate(t.rotation) * q, t.scale);
    }
    return q;
}

void RotationScaleMatrix(const TransformTRS& t, Matrix3x3f& m)
{
    QuaternionToMatrix(t.rotation, m);
    Matrix3x3fScale(m, V3(t.scale));
}

// R(p_n)·D(p_n) · … · R(start)·D(start) over the chain.
void ChainRotationScale(const TransformHierarchy* h, const ParentChain& chain, Matrix3x3f& m)
{
    Matrix3x3fSetIdentity(m);
    // Going from the root to the start while multiplying on the right gives the product in
    // parent-to-child order. An empty chain leaves the identity.
    for (size_t i = chain.size(); i-- > 0;)
    {
        Matrix3x3f level;
        RotationScaleMatrix(h->localValues[chain[i]], level);
        Matrix3x3fMultiplyInPlace(m, level);
    }
}

// D⁻¹·Rᵀ·T(−P) with the guarded reciprocal; scale (1, 1, 1) for the unscaled form.
void InverseLevelMatrix(const Vector3f& position, const Quaternionf& rotation, const Vector3f& recip,
                        Matrix4x4f& m)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    for (int row = 0; row < 3; ++row)
    {
        // The swapped indices transpose the rotation, which inverts it when the quaternion is unit
        // length; the row factor applies the inverse scale after the rotation.
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = recip[row] * r.Get(column, row);
        m.Get(3, row) = 0.0f;
    }
    // The translation is the finished 3x3 part applied to -position, so it has to come after the
    // loop above. With position x = 1, no rotation and scale 2 it is -0.5, and a point at x = 5
    // maps to 2.5 - 0.5 = 2.
    for (int row = 0; row < 3; ++row)
        m.Get(row, 3) =
            -(m.Get(row, 0) * position.x + m.Get(row, 1) * position.y + m.Get(row, 2) * position.z);
    m.Get(3, 3) = 1.0f;
}

// Adjusts which systems a write marks. Exclusion is applied after the extra bits, so a bit in both
// masks is not marked.
struct MarkOptions
{
    uint64_t extra = 0;
    uint64_t excluded = 0;
};

// ORs the systems affected by the change into the changed masks of slot's subtree.
void MarkChange(TransformHierarchy* h, int32_t slot, bool position, bool rotation, bool scale,
                const MarkOptions& options)
{
    const uint64_t* m = h->systemMasks;
    // The slot itself and its descendants get different masks. Systems watching local values are
    // told only about the slot that was written, since the local values of its descendants stay
    // the same.
    uint64_t own = m[kSystemMaskLocal];
    uint64_t others = 0;
    if (position)
    {
        own |= m[kSystemMaskPosition];
        others |= m[kSystemMaskPosition];
    }
    if (rotation)
    {
        own |= m[kSystemMaskRotation];
        // Turning a slot swings its descendants around it, so their world positions change as well
        // as their rotations, while the slot's own position does not.
        others |= m[kSystemMaskPosition] | m[kSystemMaskRotation];
    }
    if (scale)
    {
        own |= m[kSystemMaskScale];
        // A scale change moves the descendants, and a change of sign also mirrors their rotations,
        // so they are marked for position, rotation and scale.
        others |= m[kSystemMaskPosition] | m[kSystemMaskRotation] | m[kSystemMaskScale];
    }
    own = (own | options.extra) & ~options.excluded;
    others = (others | options.extra) & ~options.excluded;
    int32_t s = slot;
    // The subtree is a run of the depth-first nextIndices list starting at slot, and subtreeSizes
    // counts the slot itself: a slot with two leaf children has size 3 and the loop visits exactly
    // those three. The test for a negative index stops at the end of the list.
    for (uint32_t n = 0; n < h->subtreeSizes[slot] && s >= 0; ++n, s = h->nextIndices[s])
    {
        // Only systems the slot has registered interest in are recorded, and that filter covers
        // the extra bits too.
        const uint64_t bits = h->interestMasks[s] & (s == slot ? own : others);
        h->changedMasks[s] |= bits;
        // Gathers the bits set in any slot, so the hierarchy's combined mask always covers what
        // this loop adds to the single slots.
        h->combinedChangedMask |= bits;
    }
}

// Returns whether the value differed. The old value is copied out first because stored refers to
// the slot being overwritten. Marking is left to the caller.
bool StorePosition(const TransformAccess& a, const Vector3f& value)
{
    Vector4f& stored = a.hierarchy->localValues[a.index].position;
    const Vector3f old = V3(stored);
    stored = V4(value);
    return !(old == value);
}

bool StoreRotation(const TransformAccess& a, const Quaternionf& value)
{
    Quaternionf& stored = a.hierarchy->localValues[a.index].rotation;
    const Quaternionf old = stored;
    stored = value;
    return !(old == value);
}

// Slot 0 is the root, whose parent space is the world. For other slots the chain starts at the
// parent, because the slot's own values take no part in the conversion.
Vector3f WorldToLocalPosition(const TransformAccess& a, const Vector3f& world)
{
    if (a.index == 0)
        return world;
    return InversePoint(a.hierarchy, ParentChain(a.hierarchy, a.hierarchy->parentIndices[a.index]), world);
}

Quaternionf WorldToLocalRotation(const TransformAccess& a, const Quaternionf& world)
{
    if (a.index == 0)
        return world;
    return InverseRotation(a.hierarchy, ParentChain(a.hierarchy, a.hierarchy->parentIndices[a.index]), world);
}

// Shared body of the position setters. An equal value ends here with nothing marked or queued.
// With queue false the masks are still updated, but the dispatch is not told.
void SetLocalPositionImpl(const TransformAccess& a, const Vector3f& value, const MarkOptions& options,
                          bool queue)
{
    if (!StorePosition(a, value))
        return;
    MarkChange(a.hierarchy, a.index, true, false, false, options);
    if (queue)
        TransformQueueChange(a);
}

void SetLocalRotationImpl(const TransformAccess& a, const Quaternionf& value, const MarkOptions& options,
                          bool queue)
{
    // Normalising before the comparison means that a rescaled copy of the same rotation is no
    // change: setting (0, 0, 0, 2) on an identity slot stores the identity and stops.
    if (!StoreRotation(a, TransformNormalizeRotation(value)))
        return;
    MarkChange(a.hierarchy, a.index, false, true, false, options);
    if (queue)
        TransformQueueChange(a);
}

void SetLocalScaleImpl(const TransformAccess& a, const Vector3f& value, const MarkOptions& options,
                       bool queue)
{
    Vector4f& stored = a.hierarchy->localValues[a.index].scale;
    const Vector3f old = V3(stored);
    stored = V4(value);
    if (old == value)
        return;
    // Only scale writes refresh the slot's transform type; position and rotation writes leave it
    // alone. It is done before the change is marked and queued.
    TransformUpdateLocalTransformType(a.hierarchy, a.index);
    MarkChange(a.hierarchy, a.index, false, false, true, options);
    if (queue)
        TransformQueueChange(a);
}
} // namespace

// Gives a unit quaternion for any input: (0, 0, 0, 2) has d = 4 and becomes (0, 0, 0, 1). The
// negated comparison also catches NaN, and together with the finite test it turns zero-length, NaN
// and overflowing input into the identity.
Quaternionf TransformNormalizeRotation(const Quaternionf& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(d > kRotationNormalizeEpsilon) || !std::isfinite(d))
        return Quaternionf::identity();
    const float inverse = 1.0f / std::sqrt(d);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// Waits for the hierarchy's jobs without checking the slot; an access without a hierarchy is
// ignored.
void TransformAccessSync(const TransformAccess& access)
{
    if (access.hierarchy != nullptr)
        SyncFence(access.hierarchy->fence);
}

Vector3f TransformGetLocalPosition(const TransformAccess& a)
{
    return Begin(a) ? V3(Local(a, a.index).position) : Vector3f::zero();
}

Quaternionf TransformGetLocalRotation(const TransformAccess& a)
{
    return Begin(a) ? Local(a, a.index).rotation : Quaternionf::identity();
}

Vector3f TransformGetLocalScale(const TransformAccess& a)
{
    return Begin(a) ? V3(Local(a, a.index).scale) : Vector3f::one();
}

Vector3f TransformGetPosition(const TransformAccess& a)
{
    return Begin(a) ? WorldPosition(a.hierarchy, a.index) : Vector3f::zero();
}

Quaternionf TransformGetRotation(const TransformAccess& a)
{
    return Begin(a) ? WorldRotation(a.hierarchy, a.index) : Quaternionf::identity();
}

void TransformGetPositionAndRotation(const TransformAccess& a, Vector3f& position, Quaternionf& rotation)
{
    // Both outputs are set before the check, so an invalid access still leaves a usable neutral
    // pose. The callers that build the matrices without scale rely on this.
    position = Vector3f::zero();
    rotation = Quaternionf::identity();
    if (!Begin(a))
        return;
    const TransformHierarchy* h = a.hierarchy;
    position = V3(h->localValues[a.index].position);
    rotation = h->localValues[a.index].rotation;
    size_t steps = 0;
    // One walk gives both results, using the same steps as WorldPosition and WorldRotation.
    for (int32_t p = h->parentIndices[a.index]; p >= 0 && steps < h->capacity;
         p = h->parentIndices[p], ++steps)
    {
        const TransformTRS& t = h->localValues[p];
        position = V3(t.position) + Rot(t.rotation, Scale(V3(t.scale), position));
        rotation = t.rotation * Flip(rotation, t.scale);
    }
}

// Computes the transposed world rotation times the product of all rotation and scale levels, which
// leaves what remains once the world rotation is removed. Rotated levels under a non-uniform scale
// leave shear in the off-diagonal elements. Invalid accesses give the identity.
void TransformGetWorldScaleMatrix(const TransformAccess& a, Matrix3x3f& out)
{
    Matrix3x3fSetIdentity(out);
    if (!Begin(a))
        return;
    Matrix3x3f chain;
    ChainRotationScale(a.hierarchy, ParentChain(a.hierarchy, a.index), chain);
    QuaternionToMatrix(WorldRotation(a.hierarchy, a.index), out);
    Matrix3x3fTranspose(out);
    Matrix3x3fMultiplyInPlace(out, chain);
}

Vector3f TransformGetLossyScale(const TransformAccess& a)
{
    Matrix3x3f m;
    TransformGetWorldScaleMatrix(a, m);
    // Keeps the diagonal and drops any shear, hence a lossy value. Without rotations, scales 2 and
    // 3 along the chain give 6; an invalid access gives (1, 1, 1).
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void TransformGetLocalToWorldMatrix(const TransformAccess& a, Matrix4x4f& out)
{
    Matrix4x4fSetIdentity(out);
    if (!Begin(a))
        return;
    const TransformHierarchy* h = a.hierarchy;
    const TransformTRS& own = h->localValues[a.index];
    Matrix4x4fSetTRS(out, V3(own.position), own.rotation, V3(own.scale));
    size_t steps = 0;
    // Each ancestor is multiplied on the left, from the parent upwards. The step count doubles as
    // the index of the kept level, 0 being the parent. The slot's own matrix is built afresh, as
    // siblings do not share it. The multiplication has to accept out as both input and result.
    for (int32_t p = h->parentIndices[a.index]; p >= 0 && steps < h->capacity;
         p = h->parentIndices[p], ++steps)
        Matrix4x4fMultiplyAffine(AncestorLevelMatrix(h->localValues[p], steps), out, out);
}

void TransformGetLocalToWorldMatrix(Matrix4x4f& out, const TransformAccess& a)
{
    TransformGetLocalToWorldMatrix(a, out);
}

void TransformGetWorldToLocalMatrix(const TransformAccess& a, Matrix4x4f& out)
{
    Matrix4x4fSetIdentity(out);
    if (!Begin(a))
        return;
    const TransformHierarchy* h = a.hierarchy;
    const TransformTRS& own = h->localValues[a.index];
    InverseLevelMatrix(V3(own.position), own.rotation, Recip(own.scale), out);
    size_t steps = 0;
    // Inverse levels are multiplied on the right, because the world point must pass through the
    // root's inverse first and the slot's own inverse last.
    for (int32_t p = h->parentIndices[a.index]; p >= 0 && steps < h->capacity;
         p = h->parentIndices[p], ++steps)
    {
        const TransformTRS& t = h->localValues[p];
        Matrix4x4f level;
        InverseLevelMatrix(V3(t.position), t.rotation, Recip(t.scale), level);
        Matrix4x4fMultiplyAffine(out, level, out);
    }
}

// Only the axes are free of scale: the translation is the full world position, which includes the
// effect of the ancestors' scales.
void TransformGetLocalToWorldMatrixNoScale(const TransformAccess& a, Matrix4x4f& out)
{
    Vector3f position;
    Quaternionf rotation;
    TransformGetPositionAndRotation(a, position, rotation);
    Matrix4x4fSetTR(out, position, rotation);
}

void TransformGetWorldToLocalMatrixNoScale(const TransformAccess& a, Matrix4x4f& out)
{
    Vector3f position;
    Quaternionf rotation;
    TransformGetPositionAndRotation(a, position, rotation);
    // Inverts the finished world pose as a single level, so no chain of inverses is needed and a
    // zero scale cannot flatten the result.
    InverseLevelMatrix(position, rotation, Vector3f::one(), out);
}

Vector3f TransformTransformPoint(const TransformAccess& a, const Vector3f& point)
{
    if (!Begin(a))
        return point;
    const TransformHierarchy* h = a.hierarchy;
    Vector3f v = point;
    size_t steps = 0;
    // Starts at the slot itself, unlike WorldPosition, because the point is in the slot's own
    // space and its scale and rotation apply too.
    for (int32_t j = a.index; j >= 0 && steps < h->capacity; j = h->parentIndices[j], ++steps)
    {
        const TransformTRS& t = h->localValues[j];
        v = V3(t.position) + Rot(t.rotation, Scale(V3(t.scale), v));
    }
    return v;
}

Vector3f TransformInverseTransformPoint(const TransformAccess& a, const Vector3f& point)
{
    if (!Begin(a))
        return point;
    return InversePoint(a.hierarchy, ParentChain(a.hierarchy, a.index), point);
}

// Turns a direction without translating or stretching it. Ancestor scales count only by sign, and
// the slot's own scale is not used at all: under an unrotated parent with scale (-2, 1, 1), an
// unrotated slot maps (1, 0, 0) to (-1, 0, 0).
Vector3f TransformTransformDirection(const TransformAccess& a, const Vector3f& direction)
{
    if (!Begin(a))
        return direction;
    const TransformHierarchy* h = a.hierarchy;
    Vector3f d = Rot(h->localValues[a.index].rotation, direction);
    size_t steps = 0;
    for (int32_t p = h->parentIndices[a.index]; p >= 0 && steps < h->capacity;
         p = h->parentIndices[p], ++steps)
    {
        const TransformTRS& t = h->localValues[p];
        d = Rot(t.rotation, NegateByScale(d, t.scale));
    }
    return d;
}

Vector3f TransformInverseTransformDirection(const TransformAccess& a, const Vector3f& direction)
{
    if (!Begin(a))
        return direction;
    const TransformHierarchy* h = a.hierarchy;
    const ParentChain chain(h, a.index);
    Vector3f d = direction;
    // Stops before index 0, the slot itself, whose rotation is undone after the loop without any
    // sign change, mirroring the forward version.
    for (size_t i = chain.size(); i-- > 1;)
    {
        const TransformTRS& t = h->localValues[chain[i]];
        d = NegateByScale(Rot(Conjugate(t.rotation), d), t.scale);
    }
    return Rot(Conjugate(h->localValues[a.index].rotation), d);
}

TransformType TransformGetTransformType(const TransformAccess& a)
{
    return Begin(a) ? TransformGetWorldTransformType(a.hierarchy, a.index) : TransformType::kNoScale;
}

void TransformSetLocalPosition(const TransformAccess& a, const Vector3f& position)
{
    if (Begin(a))
        SetLocalPositionImpl(a, position, MarkOptions{}, true);
}

void TransformSetLocalRotation(const TransformAccess& a, const Quaternionf& rotation)
{
    if (Begin(a))
        SetLocalRotationImpl(a, rotation, MarkOptions{}, true);
}

void TransformSetLocalScale(const TransformAccess& a, const Vector3f& scale)
{
    if (Begin(a))
        SetLocalScaleImpl(a, scale, MarkOptions{}, true);
}

// The conversion reads the parent index and the ancestors' values, so it must come after Begin has
// checked the slot and waited.
void TransformSetPosition(const TransformAccess& a, const Vector3f& position)
{
    if (Begin(a))
        SetLocalPositionImpl(a, WorldToLocalPosition(a, position), MarkOptions{}, true);
}

// Marks the change like TransformSetPosition but does not queue the hierarchy;
// TransformQueueChange does that separately, which lets several writes share one call.
void TransformSetPositionNoNotify(const TransformAccess& a, const Vector3f& position)
{
    if (Begin(a))
        SetLocalPositionImpl(a, WorldToLocalPosition(a, position), MarkOptions{}, false);
}

void TransformSetRotation(const TransformAccess& a, const Quaternionf& rotation)
{
    if (Begin(a))
        SetLocalRotationImpl(a, WorldToLocalRotation(a, rotation), MarkOptions{}, true);
}

void TransformSetRotationNoNotify(const TransformAccess& a, const Quaternionf& rotation)
{
    if (Begin(a))
        SetLocalRotationImpl(a, WorldToLocalRotation(a, rotation), MarkOptions{}, false);
}

void TransformSetPositionAndRotation(const TransformAccess& a, const Vector3f& position,
                                     const Quaternionf& rotation)
{
    if (!Begin(a))
        return;
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    // Converts both values in one pass over the ancestors. Only ancestor values are read, so the
    // slot's stored pose has no influence on the result.
    if (a.index != 0)
        HierarchyInverseTransformPositionAndRotation(
            TransformAccess{a.hierarchy, a.hierarchy->parentIndices[a.index]}, localPosition, localRotation);
    // Both stores run before the test, so a changed position cannot skip the rotation store. The
    // subtree is then marked once, with only the parts that differed.
    const bool positionChanged = StorePosition(a, localPosition);
    const bool rotationChanged = StoreRotation(a, TransformNormalizeRotation(localRotation));
    if (!positionChanged && !rotationChanged)
        return;
    MarkChange(a.hierarchy, a.index, positionChanged, rotationChanged, false, MarkOptions{});
    TransformQueueChange(a);
}

// The extra bits are added for the slot and its descendants, still limited to interested systems.
// As in the other option setters, nothing is queued.
void TransformSetLocalPositionWithOptions(const TransformAccess& a, const Vector3f& position,
                                          uint64_t extraMask)
{
    if (Begin(a))
        SetLocalPositionImpl(a, position, MarkOptions{extraMask, 0}, false);
}

void TransformSetLocalRotationWithOptions(const TransformAccess& a, const Quaternionf& rotation,
                                          uint64_t extraMask)
{
    if (Begin(a))
        SetLocalRotationImpl(a, rotation, MarkOptions{extraMask, 0}, false);
}

void TransformSetLocalScaleWithOptions(const TransformAccess& a, const Vector3f& scale, uint64_t extraMask)
{
    if (Begin(a))
        SetLocalScaleImpl(a, scale, MarkOptions{extraMask, 0}, false);
}

// Leaves the given systems out of the marking, so a system can write a position without having its
// own change bit set by it. Bits that were already set stay set.
void TransformSetLocalPositionExcluding(const TransformAccess& a, const Vector3f& position,
                                        uint64_t excludedMask)
{
    if (Begin(a))
        SetLocalPositionImpl(a, position, MarkOptions{0, excludedMask}, false);
}

// Turns the slot about an axis given in world space; its position is not changed. True means that
// a change was stored and marked but not queued, so the caller still has to pass it to the
// dispatch.
bool TransformRotateAround(const TransformAccess& a, const Vector3f& axis, float angle)
{
    if (!Begin(a))
        return false;
    const float squared = SqrMagnitude(axis);
    // A zero or vanishingly short axis becomes the zero vector, which makes the length below 0 and
    // ends in the early return.
    const Vector3f unit = squared > kRotationNormalizeEpsilon ? axis / std::sqrt(squared) : Vector3f::zero();
    // The sign of the angle goes into the vector: a negative angle reverses the axis and leaves a
    // positive length, which is the same turn.
    const Vector3f v = unit * angle;
    const float length = Magnitude(v);
    // A zero turn changes nothing; converting the world rotation back would only add rounding.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    float s, c;
    SinCos(length * 0.5f, s, c);
    // Scales v to the unit axis times the sine of the half angle. For axis (0, 2, 0) and angle 1,
    // v is (0, 1, 0), the length is 1 and the half angle is 0.5. The length is known to be above 0
    // here.
    const Vector3f part = v * (s / length);
    const Quaternionf turn(part.x, part.y, part.z, c);
    // Multiplying the turn on the left applies it in world axes, after the existing rotation.
    const Quaternionf world = turn * WorldRotation(a.hierarchy, a.index);
    if (!StoreRotation(a, TransformNormalizeRotation(WorldToLocalRotation(a, world))))
        return false;
    MarkChange(a.hierarchy, a.index, false, true, false, MarkOptions{});
    return true;
}

// Hands a hierarchy with changes to the change dispatch, which queues it once until its next pass.
static void TransformChangeDispatchQueueStub(TransformHierarchy* hierarchy)
{
    GetTransformChangeDispatch().QueueTransformChange(hierarchy);
}

// Does not check the slot, since only the hierarchy is queued; an access without a hierarchy is
// ignored.
void TransformQueueChange(const TransformAccess& a)
{
    if (a.hierarchy != nullptr)
        TransformChangeDispatchQueueStub(a.hierarchy);
}

uint64_t TransformGetHasChangedMask()
{
    return GetTransformChangeDispatch().GetHasChangedSystemMask();
}

bool TransformGetHasChanged(const TransformAccess& a)
{
    // The bit sits in the same changed masks that MarkChange fills, so moving an ancestor can set
    // it here too, provided the slot is interested in that system.
    return Begin(a) && (a.hierarchy->changedMasks[a.index] & TransformGetHasChangedMask()) != 0;
}

void TransformSetHasChanged(const TransformAccess& a, bool changed)
{
    if (Begin(a))
        TransformHierarchySetChangedBits(a.hierarchy, a.index, TransformGetHasChangedMask(), changed);
}

// Sets the local values that reproduce a world pose, with the scale given as a matrix like the one
// from TransformGetWorldScaleMatrix. Because the world rotation times that matrix equals the whole
// chain product, removing the parent's chain leaves the local rotation and scale.
void TransformSetWorldPoseFromMatrix(const TransformAccess& a, const Vector3f& worldPosition,
                                     const Quaternionf& worldRotation, const Matrix3x3f& worldScale)
{
    if (!Begin(a))
        return;
    TransformHierarchy* h = a.hierarchy;
    Vector3f position = worldPosition;
    Quaternionf rotation = worldRotation;
    Matrix3x3f parentChain;
    // A root has no ancestors, so the identity stands in for its parent chain and the same formula
    // serves both cases.
    Matrix3x3fSetIdentity(parentChain);
    const int32_t parent = h->parentIndices[a.index];
    if (parent >= 0)
    {
        HierarchyInverseTransformPositionAndRotation(TransformAccess{h, parent}, position, rotation);
        ChainRotationScale(h, ParentChain(h, parent), parentChain);
    }
    rotation = TransformNormalizeRotation(rotation);
    // R(local)·D(local) = chain⁺ · R(world) · worldScale; the local scale is the diagonal of
    // R(local)ᵀ times that.
    Matrix3x3f m;
    // A pseudo-inverse keeps the step defined when an ancestor's zero scale makes the chain
    // singular.
    Matrix3x3fPseudoInverse(parentChain, m);
    Matrix3x3f worldRotationMatrix;
    QuaternionToMatrix(worldRotation, worldRotationMatrix);
    Matrix3x3fMultiplyInPlace(m, worldRotationMatrix);
    Matrix3x3fMultiplyInPlace(m, worldScale);
    Matrix3x3f localRotationT;
    QuaternionToMatrix(rotation, localRotationT);
    Matrix3x3fTranspose(localRotationT);
    Matrix3x3fMultiplyInPlace(localRotationT, m);
    // Without rotations, a parent chain scaled by 2 and a world scale of 6 give a local scale of
    // 3. Off-diagonal shear cannot be held by a slot's scale and is dropped.
    const Vector3f scale(localRotationT.Get(0, 0), localRotationT.Get(1, 1), localRotationT.Get(2, 2));
    TransformHierarchySetLocalTRS(h, a.index, position, rotation, scale);
}

// Takes a world pose into the space of the given slot, in place. The slot's own values are undone
// too, so callers pass the parent of the transform they are setting. If the access is invalid,
// both values stay as they were.
void HierarchyInverseTransformPositionAndRotation(const TransformAccess& parent, Vector3f& position,
                                                  Quaternionf& rotation)
{
    if (!Begin(parent))
        return;
    const TransformHierarchy* h = parent.hierarchy;
    const ParentChain chain(h, parent.index);
    for (size_t i = chain.size(); i-- > 0;)
    {
        const TransformTRS& t = h->localValues[chain[i]];
        position = Scale(Rot(Conjugate(t.rotation), position - V3(t.position)), Recip(t.scale));
        rotation = Flip(Conjugate(t.rotation) * rotation, t.scale);
    }
}
