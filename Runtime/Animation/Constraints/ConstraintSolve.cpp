/*
 * Turns constraint records into solved local position, rotation or scale values, without writing
 * to any transform. RunConstraintJob splits the records into batches, and ConstraintJob hands each
 * record of a batch to ConstraintSolveRecord, which checks it, normalises its weights and picks
 * the solver for its kind. A solver gathers world values from the sources, blends them by weight,
 * takes the result into the parent's space, blends it from the at-rest value and keeps the current
 * value on unselected axes. The returned mask says which outputs were written, and 0 leaves the
 * transform as it is. Outputs must be prepared before a run, since solvers combine their result
 * with what is already there.
 */
#include "Runtime/Animation/Constraints/ConstraintSolve.h"

#include <cmath>
#include <limits>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kInverseTwoPi = 0.15915494f;
// Compared with squared lengths, so a vector counts as zero once its length is about 1e-15 or
// less.
constexpr float kSafeNormalizeEpsilon = 1e-30f;
constexpr float kReciprocalScaleEpsilon = 1e-9f;
// Used for rotation blending alone; position sums still take such a source in.
constexpr float kSkippedSourceWeight = 1e-6f;
constexpr float kPerpendicularEpsilon = 1e-12f;
constexpr float kHalfTurnEpsilon = 1e-6f;

// Per rotation order; the solve composes with order 4 (Z, then X, then Y).
constexpr int kSolveRotationOrder = 4;
// Each pair holds the signs for the two products that EulerRadiansToQuaternion adds: first for the
// cosine half, second for the sine half of the last rotation.
const EulerSignPattern kEulerSignPatterns[kRotationOrderCount] = {
    {Vector4f(1, 1, 1, 1), Vector4f(-1, 1, -1, 1)}, {Vector4f(1, 1, 1, 1), Vector4f(1, 1, -1, -1)},
    {Vector4f(1, -1, 1, 1), Vector4f(-1, 1, 1, 1)}, {Vector4f(1, 1, 1, 1), Vector4f(-1, 1, 1, -1)},
    {Vector4f(1, -1, 1, 1), Vector4f(1, 1, -1, 1)}, {Vector4f(1, -1, 1, 1), Vector4f(1, 1, 1, -1)},
};

// sin(2πx) for x in turns, |x| ≤ 1/4.
float SinOfReducedTurns(float x)
{
    // An odd polynomial evaluated in x squared. It holds only for the reduced range, so callers
    // fold their angle first.
    const float x2 = x * x;
    return x * (6.283185f + x2 * (-41.341660f + x2 * (81.601822f + x2 * (-76.568619f + x2 * 39.657032f))));
}

// sin(2πt) for any t in turns: to the nearest half period, then folded onto a quarter.
float SinOfTurns(float t)
{
    // Dropping whole turns leaves the sine unchanged, and the folds use sin(π - a) = sin(a). For t
    // = 1.4, r becomes 0.4 and then 0.1, and both give about 0.588.
    float r = t - std::nearbyint(t); // [-0.5, 0.5]
    if (r > 0.25f)
        r = 0.5f - r;
    else if (r < -0.25f)
        r = -0.5f - r;
    return SinOfReducedTurns(r);
}

Vector3f Xyz(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Zero and NaN both give 0, as neither comparison holds for them.
float SignOf(float x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

// Gives the zero vector when there is no usable direction. Callers rely on that: a zero result
// marks a degenerate aim or up direction further on.
Vector3f SafeNormalize(const Vector3f& v)
{
    const float squared = Dot(v, v);
    // The comparison is negated so that a NaN length also takes this branch.
    if (!(squared > kSafeNormalizeEpsilon))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return v * (1.0f / std::sqrt(squared));
}

Quaternionf SafeNormalize(const Quaternionf& q)
{
    const float squared = Dot(q, q);
    if (!(squared > kSafeNormalizeEpsilon))
        return Quaternionf::identity();
    return q * (1.0f / std::sqrt(squared));
}

// Blend toward b on a's hemisphere, normalised by its length.
Quaternionf Nlerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    // q and -q are the same rotation. Flipping b onto a's side takes the shorter arc and keeps the
    // blend of two unit quaternions away from zero length for t in 0..1, which the unguarded
    // division below needs.
    const Quaternionf near = Dot(a, b) < 0.0f ? -b : b;
    const Quaternionf blended = a + (near - a) * t;
    return blended * (1.0f / std::sqrt(Dot(blended, blended)));
}

Quaternionf EulerRadiansToQuaternion(const Vector3f& radians)
{
    float sx, cx, sy, cy, sz, cz;
    ConstraintSinCos(radians.x * 0.5f, sx, cx);
    ConstraintSinCos(radians.y * 0.5f, sy, cy);
    ConstraintSinCos(radians.z * 0.5f, sz, cz);
    // qX·qZ = (sx cz, -sx sz, cx sz, cx cz), then qY on the left.
    const EulerSignPattern& signs = kEulerSignPatterns[kSolveRotationOrder];
    const Vector4f u(sx * cz, sx * sz, cx * sz, cx * cz);
    // The order u.z, u.w, u.x, u.y is what multiplying by a pure Y rotation does to the
    // components, apart from the signs in the table.
    const Vector4f turned(u.z, u.w, u.x, u.y);
    return Quaternionf(cy * (signs.first.x * u.x) + sy * (signs.second.x * turned.x),
                       cy * (signs.first.y * u.y) + sy * (signs.second.y * turned.y),
                       cy * (signs.first.z * u.z) + sy * (signs.second.z * turned.z),
                       cy * (signs.first.w * u.w) + sy * (signs.second.w * turned.w));
}

const TransformTRS& Local(const TransformHierarchy* h, int32_t index)
{
    return h->localValues[index];
}

int32_t ParentOf(const TransformHierarchy* h, int32_t index)
{
    return h->parentIndices[index];
}

// Carries the point up through each ancestor: scale, then rotate, then translate. A child at x = 1
// under a root at x = 5 with scale 2 ends at 5 + 2 * 1 = 7.
Vector3f WorldPosition(const TransformHierarchy* h, int32_t index)
{
    Vector3f p = Xyz(Local(h, index).position);
    for (int32_t j = ParentOf(h, index); j >= 0; j = ParentOf(h, j))
    {
        const TransformTRS& a = Local(h, j);
        p = Xyz(a.position) + RotateVector(a.rotation, Scale(Xyz(a.scale), p));
    }
    return p;
}

Vector3f WorldPosition(const TransformAccess& access)
{
    return WorldPosition(access.hierarchy, access.index);
}

// An ancestor's mirrored scale flips the axes of the rotation below it.
Quaternionf FlipForScale(Quaternionf q, const Vector4f& s)
{
    // A mirrored axis negates the two other components: scale (-1, 1, 1) flips y and z. Two
    // mirrored axes flip their own two components, and three cancel out. The sign bit is tested,
    // so -0.0 counts as mirrored.
    const bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
    if (ny != nz)
        q.x = -q.x;
    if (nx != nz)
        q.y = -q.y;
    if (nx != ny)
        q.z = -q.z;
    return q;
}

// The product is not renormalised on the way up, so callers that need a unit quaternion pass it
// through SafeNormalize.
Quaternionf WorldRotation(const TransformHierarchy* h, int32_t index)
{
    Quaternionf q = Local(h, index).rotation;
    for (int32_t j = ParentOf(h, index); j >= 0; j = ParentOf(h, j))
    {
        const TransformTRS& a = Local(h, j);
        q = a.rotation * FlipForScale(q, a.scale);
    }
    return q;
}

Quaternionf WorldRotation(const TransformAccess& access)
{
    return WorldRotation(access.hierarchy, access.index);
}

// A per-record scratch array: small counts stay in the inline buffer, larger ones go to the job's
// temporary memory. Empty (Size() 0) when that cannot be had.
template <class T, size_t Inline>
class ScratchArray
{
public:
    // Callers must compare Size() with the count they asked for before touching elements, and fill
    // each slot before reading it.
    explicit ScratchArray(size_t count)
    {
        if (count <= Inline)
        {
            m_Data = m_Inline;
            m_Size = count;
        }
        else if (m_Overflow.resize_uninitialized(count))
        {
            m_Data = m_Overflow.data();
            m_Size = count;
        }
    }
    // m_Data can point into this object's own m_Inline, so a copied pointer would refer to the
    // other object's buffer.
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    size_t Size() const { return m_Size; }
    T* Data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }

private:
    T m_Inline[Inline];
    dynamic_array<T> m_Overflow{kMemTempJobAlloc};
    T* m_Data = nullptr;
    size_t m_Size = 0;
};

constexpr size_t kInlineSources = 8;

// The slots from the root down to `index`, in that order. Short chains stay in the inline buffer;
// deeper ones go to the job's temporary memory.
class AncestorChain
{
public:
    // Slots are pushed from `index` up to the root. A negative index gives an empty chain, for
    // which the inverse transforms return their input unchanged.
    AncestorChain(const TransformHierarchy* h, int32_t index)
    {
        for (int32_t j = index; j >= 0; j = ParentOf(h, j))
            Push(j);
    }
    size_t Size() const { return m_Count; }
    // i-th slot from the root.
    int32_t FromRoot(size_t i) const
    {
        // Slots are stored leaf first, so the index is mirrored: in a chain of 3, i = 0 reads
        // element 2, the root. i must be below Size().
        const size_t k = m_Count - 1 - i;
        return k < kInline ? m_Inline[k] : m_Overflow[k - kInline];
    }

private:
    static constexpr size_t kInline = 32;
    void Push(int32_t slot)
    {
        if (m_Count < kInline)
            m_Inline[m_Count] = slot;
        else if (!m_Overflow.push_back(slot))
            return; // out of memory: the chain stays short rather than reading past its end
        ++m_Count;
    }
    int32_t m_Inline[kInline];
    dynamic_array<int32_t> m_Overflow{kMemTempJobAlloc};
    size_t m_Count = 0;
};

// A collapsed or NaN scale gives 0 instead of an infinite factor, so that axis becomes 0 in the
// inverse rather than spreading infinities.
float ReciprocalScale(float s)
{
    return std::fabs(s) > kReciprocalScaleEpsilon ? 1.0f / s : 0.0f;
}

Vector3f ReciprocalScale(const Vector4f& s)
{
    return Vector3f(ReciprocalScale(s.x), ReciprocalScale(s.y), ReciprocalScale(s.z));
}

// A world position into the space below `parent` (each ancestor's inverse, root first).
Vector3f InverseTransformPosition(const TransformHierarchy* h, int32_t parent, Vector3f p)
{
    const AncestorChain chain(h, parent);
    for (size_t i = 0; i < chain.Size(); ++i)
    {
        // Undoes the steps of WorldPosition in reverse: translation, rotation, scale. World x = 7
        // below a root at x = 5 with scale 2 gives (7 - 5) * 0.5 = 1. The conjugate equals the
        // inverse only for unit rotations, so local rotations must be normalised.
        const TransformTRS& a = Local(h, chain.FromRoot(i));
        p = Scale(ReciprocalScale(a.scale), RotateVector(Conjugate(a.rotation), p - Xyz(a.position)));
    }
    return p;
}

// A 3x3 matrix held as its columns; c[0] is where the matrix sends the X axis.
struct Columns
{
    Vector3f c[3];
};

Columns RotationColumns(const Quaternionf& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return Columns{{Vector3f(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)),
                    Vector3f(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)),
                    Vector3f(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy))}};
}

Vector3f MulColumns(const Columns& m, const Vector3f& v)
{
    return m.c[0] * v.x + m.c[1] * v.y + m.c[2] * v.z;
}

// Local rotation times local scale.
Columns LocalMatrix(const TransformTRS& t)
{
    Columns m = RotationColumns(t.rotation);
    // Scaling the columns, not the rows, applies the scale before the rotation, in the same order
    // as WorldPosition.
    m.c[0] = m.c[0] * t.scale.x;
    m.c[1] = m.c[1] * t.scale.y;
    m.c[2] = m.c[2] * t.scale.z;
    return m;
}

// Multiplies the full rotation-and-scale matrices up to the root, then measures each resulting
// axis along the matching axis of the world rotation. Skew from rotated, unevenly scaled ancestors
// has no place in three numbers and is dropped. Mirrored scales keep their sign.
Vector3f LossyWorldScale(const TransformAccess& access)
{
    const TransformHierarchy* h = access.hierarchy;
    Columns m = LocalMatrix(Local(h, access.index));
    for (int32_t j = ParentOf(h, access.index); j >= 0; j = ParentOf(h, j))
    {
        const Columns a = LocalMatrix(Local(h, j));
        m = Columns{{MulColumns(a, m.c[0]), MulColumns(a, m.c[1]), MulColumns(a, m.c[2])}};
    }
    const Columns r = RotationColumns(SafeNormalize(WorldRotation(access)));
    return Vector3f(Dot(r.c[0], m.c[0]), Dot(r.c[1], m.c[1]), Dot(r.c[2], m.c[2]));
}

Quaternionf QuaternionOfColumns(const Columns& m)
{
    Matrix3x3f matrix;
    for (int c = 0; c < 3; ++c)
    {
        matrix.Get(0, c) = m.c[c].x;
        matrix.Get(1, c) = m.c[c].y;
        matrix.Get(2, c) = m.c[c].z;
    }
    Quaternionf q;
    MatrixToQuaternion(matrix, q);
    return SafeNormalize(q);
}

// Normalised weights: a single source keeps its weight; several are divided by the raw sum (all 0
// when the sum is not a number).
class NormalizedWeights
{
public:
    // Weights 1 and 3 become 0.25 and 0.75, while a single weight of 0.5 stays 0.5. The sum must
    // not be zero; ConstraintSolveRecord sends that case to the at-rest value before building
    // this.
    NormalizedWeights(const dynamic_array<float>& raw, float sum) : m_Weights(raw.size())
    {
        // The scratch memory could not be had; IsValid then reports false and the record is given
        // up.
        if (m_Weights.Size() != raw.size())
            return;
        const bool single = raw.size() == 1;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            const float w = single ? raw[i] : (std::isnan(sum) ? 0.0f : raw[i] / sum);
            m_Weights[i] = std::isnan(w) ? 0.0f : w; // a weight that is not a number takes no part
        }
    }
    bool IsValid(size_t count) const { return m_Weights.Size() == count; }
    float operator[](size_t i) const { return m_Weights[i]; }

private:
    ScratchArray<float, kInlineSources> m_Weights;
};

// What the solvers share for one record. It holds references to locals of ConstraintSolveRecord,
// so it must not outlive that call.
struct RecordContext
{
    const ConstraintJobRecord& record;
    float sum;
    const NormalizedWeights& weights;
    int32_t parent; // the constrained transform's parent slot, -1 for a root
};

// Folds the sources in one at a time, so their order matters with three or more. Two sources at
// 0.5 each give the first rotation and then a step halfway to the second.
Quaternionf BlendRotations(const RecordContext& context, const Quaternionf* rotations)
{
    Quaternionf q = Quaternionf::identity();
    bool first = true;
    for (size_t i = 0; i < context.record.sources.size(); ++i)
    {
        const float w = context.weights[i];
        // Negative weights are skipped here as well. When no source is left, the result is the
        // identity.
        if (w < kSkippedSourceWeight)
            continue;
        // The first source counted is taken whole, so the starting identity adds nothing to the
        // blend.
        q = Nlerp(q, rotations[i], first ? 1.0f : w);
        first = false;
    }
    return SafeNormalize(q);
}

// Without a parent, world and local space are the same, so the value passes through.
Vector3f ToParentSpace(const RecordContext& context, const Vector3f& world)
{
    if (context.parent < 0)
        return world;
    return InverseTransformPosition(context.record.constrained.hierarchy, context.parent, world);
}

Quaternionf ToParentSpace(const RecordContext& context, const Quaternionf& world)
{
    if (context.parent < 0)
        return world;
    return Inverse(WorldRotation(context.record.constrained.hierarchy, context.parent)) * world;
}

// An unselected axis keeps the transform's current local value, not the at-rest one.
Vector3f PickAxes(const Vector3f& solved, const Vector3f& current, int32_t axes)
{
    return Vector3f((axes & kConstraintAxisX) != 0 ? solved.x : current.x,
                    (axes & kConstraintAxisY) != 0 ? solved.y : current.y,
                    (axes & kConstraintAxisZ) != 0 ? solved.z : current.z);
}

// Weight 0 gives rest and 1 gives solved; with rest 2, solved 10 and weight 0.25 the result is 4.
// The weight is not clamped here.
Vector3f BlendFromRest(const Vector3f& rest, const Vector3f& solved, float weight)
{
    return rest + (solved - rest) * weight;
}

const TransformTRS& ConstrainedLocal(const RecordContext& context)
{
    return Local(context.record.constrained.hierarchy, context.record.constrained.index);
}

// The rotation kinds' common end: parent space, offset on the right, blend from rest, axes.
Quaternionf FinishRotation(const RecordContext& context, const Quaternionf& world, bool applyOffset)
{
    const ConstraintJobRecord& record = context.record;
    Quaternionf q = ToParentSpace(context, world);
    // Multiplying on the right turns about the axes of the already solved rotation. SolveParent
    // passes false because its source offsets are already in `world`.
    if (applyOffset)
        q = q * EulerToQuaternion(record.rotationOffset);
    q = Nlerp(EulerToQuaternion(record.rotationAtRest), q, record.weight);
    Vector3f solved, current;
    // The axis mask works on angles, so both rotations are split into radians and joined again.
    // The split and EulerRadiansToQuaternion must use the same order, or selecting all axes would
    // no longer return q.
    QuaternionToEuler(solved, q, kSolveRotationOrder);
    QuaternionToEuler(current, ConstrainedLocal(context).rotation, kSolveRotationOrder);
    return EulerRadiansToQuaternion(PickAxes(solved, current, record.rotationAxes));
}

// The offset is added after the move to parent space, so it is measured in the parent's axes and
// units.
Vector3f FinishPosition(const RecordContext& context, const Vector3f& world, const Vector3f& offset)
{
    const ConstraintJobRecord& record = context.record;
    const Vector3f v =
        BlendFromRest(record.translationAtRest, ToParentSpace(context, world) + offset, record.weight);
    return PickAxes(v, Xyz(ConstrainedLocal(context).position), record.translationAxes);
}

Vector3f WeightedSourcePosition(const RecordContext& context)
{
    Vector3f p(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < context.record.sources.size(); ++i)
        p = p + WorldPosition(context.record.sources[i]) * context.weights[i];
    return p;
}

int32_t SolvePosition(const RecordContext& context, ConstraintOutputTransform& output)
{
    const Vector3f v =
        FinishPosition(context, WeightedSourcePosition(context), context.record.translationOffset);
    // Added to the output, not assigned: a zero position passes the solved value through. Rotation
    // and scale are multiplied in the same way, which needs an identity rotation and a scale of
    // one to start from.
    output.position = output.position + Vector4f(v.x, v.y, v.z, 0.0f);
    return kConstraintOutputPosition;
}

int32_t SolveRotation(const RecordContext& context, ConstraintOutputTransform& output)
{
    const size_t count = context.record.sources.size();
    ScratchArray<Quaternionf, kInlineSources> rotations(count);
    // Out of scratch memory: mask 0 makes WriteBack skip this transform for the update.
    if (rotations.Size() != count)
        return 0;
    for (size_t i = 0; i < count; ++i)
        rotations[i] = WorldRotation(context.record.sources[i]);
    output.rotation =
        output.rotation * FinishRotation(context, BlendRotations(context, rotations.Data()), true);
    return kConstraintOutputRotation;
}

int32_t SolveScale(const RecordContext& context, ConstraintOutputTransform& output)
{
    const ConstraintJobRecord& record = context.record;
    Vector3f s(1.0f, 1.0f, 1.0f);
    for (size_t i = 0; i < record.sources.size(); ++i)
    {
        const Vector3f source = LossyWorldScale(record.sources[i]);
        // Uses the raw weights over their sum, not the normalised ones, so a single source gets
        // exponent 1 whatever its weight is.
        const float e = record.sourceWeights[i] / context.sum;
        s = Scale(s, Vector3f(ConstraintSignedPow(source.x, e), ConstraintSignedPow(source.y, e),
                              ConstraintSignedPow(source.z, e)));
    }
    if (context.parent >= 0)
        s = InverseTransformScale(record.constrained.hierarchy, context.parent, s);
    const float n = float(record.sources.size());
    const bool even = record.sources.size() % 2 == 0;
    // With n sources of weight 1 the exponent is 1 and the offset applies once. Two sources of
    // weight 0.5 give exponent 2, so an offset of 4 multiplies by 16.
    const float e = n / context.sum;
    for (int k = 0; k < 3; ++k)
    {
        const float o = record.scaleOffset[k];
        // The offset's sign follows the number of sources, as in a product of that many copies: an
        // even count drops it, an odd count keeps it.
        const float factor = (even ? 1.0f : SignOf(o)) * ConstraintSignedPow(std::fabs(o), e);
        const float scaled = s[k] * factor;
        // An overflow or NaN on one axis falls back to 1 so that it cannot reach the transform.
        s[k] = std::isfinite(scaled) ? scaled : 1.0f;
    }
    const Vector3f v = PickAxes(BlendFromRest(record.scaleAtRest, s, record.weight),
                                Xyz(ConstrainedLocal(context).scale), record.scaleAxes);
    output.scale = Vector4f(output.scale.x * v.x, output.scale.y * v.y, output.scale.z * v.z, output.scale.w);
    return kConstraintOutputScale;
}

int32_t SolveParent(const RecordContext& context, ConstraintOutputTransform& output)
{
    const ConstraintJobRecord& record = context.record;
    const size_t count = record.sources.size();
    ScratchArray<Quaternionf, kInlineSources> rotations(count);
    if (rotations.Size() != count)
        return 0;
    Vector3f p(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < count; ++i)
    {
        const Columns r = RotationColumns(SafeNormalize(WorldRotation(record.sources[i])));
        // Composes source rotation times offset rotation, which places the offset in the source's
        // own axes.
        const Columns offset =
            RotationColumns(SafeNormalize(EulerToQuaternion(record.sourceRotationOffsets[i])));
        const Columns composed{
            {MulColumns(r, offset.c[0]), MulColumns(r, offset.c[1]), MulColumns(r, offset.c[2])}};
        rotations[i] = QuaternionOfColumns(composed);
        // The translation offset is turned by the source's rotation but not multiplied by its
        // scale, so scaling a source does not move the constrained object further away.
        const Vector3f framePosition =
            WorldPosition(record.sources[i]) + MulColumns(r, record.sourceTranslationOffsets[i]);
        p = p + framePosition * context.weights[i];
    }
    const Vector3f v = FinishPosition(context, p, Vector3f(0.0f, 0.0f, 0.0f));
    output.position = output.position + Vector4f(v.x, v.y, v.z, 0.0f);
    output.rotation =
        output.rotation * FinishRotation(context, BlendRotations(context, rotations.Data()), false);
    return kConstraintOutputPosition | kConstraintOutputRotation;
}

// The part of x perpendicular to the unit direction d, normalised (zero when degenerate).
Vector3f Perpendicular(const Vector3f& x, const Vector3f& d)
{
    return SafeNormalize(Cross(SafeNormalize(Cross(d, x)), d));
}

// The result need not be of unit length, since Perpendicular normalises it. Without an up object,
// kObjectUp points at the world origin and kObjectRotationUp uses the vector unrotated. kNone
// returns zero, which makes SolveAim skip the roll.
Vector3f WorldUpReference(const ConstraintJobRecord& record, const Vector3f& constrainedPosition)
{
    const bool hasObject = record.worldUpObject.hierarchy != nullptr;
    switch (record.worldUpType)
    {
        case ConstraintWorldUpType::kObjectUp:
            return (hasObject ? WorldPosition(record.worldUpObject) : Vector3f(0.0f, 0.0f, 0.0f)) -
                   constrainedPosition;
        case ConstraintWorldUpType::kObjectRotationUp:
            return hasObject ? RotateVector(WorldRotation(record.worldUpObject), Xyz(record.worldUpVector))
                             : Xyz(record.worldUpVector);
        case ConstraintWorldUpType::kVector:
            return Xyz(record.worldUpVector);
        case ConstraintWorldUpType::kNone:
            return Vector3f(0.0f, 0.0f, 0.0f);
        case ConstraintWorldUpType::kSceneUp:
        default:
            return Vector3f(0.0f, 1.0f, 0.0f);
    }
}

int32_t SolveAim(const RecordContext& context, ConstraintOutputTransform& output)
{
    const ConstraintJobRecord& record = context.record;
    const Vector3f target = WeightedSourcePosition(context);
    const Vector3f position = WorldPosition(record.constrained);
    const Vector3f d = SafeNormalize(target - position);
    const Vector3f aim = SafeNormalize(Xyz(record.aimVector));
    const Vector3f up = SafeNormalize(Xyz(record.upVector));
    const Vector3f worldUp = WorldUpReference(record, position);

    // q1 swings the aim axis onto the target direction, and q2 then rolls about that direction to
    // bring the up axis as near to the reference as it can. A target at the object's own position
    // gives d = 0, and both stay the identity.
    const Quaternionf q1 = FromToRotation(aim, d);
    const Vector3f upPerpendicular = Perpendicular(RotateVector(q1, up), d);
    const Vector3f worldUpPerpendicular = Perpendicular(worldUp, d);
    Quaternionf q2 = Quaternionf::identity();
    // With a reference that is zero or parallel to the aim direction there is no roll to solve, so
    // q2 stays the identity.
    if (Dot(worldUpPerpendicular, worldUpPerpendicular) > kPerpendicularEpsilon)
    {
        q2 = FromToRotation(upPerpendicular, worldUpPerpendicular);
        // For opposite vectors FromToRotation picks some perpendicular axis, which could turn the
        // aim away from the target. Turning about d keeps the aim and flips only the up axis.
        if (std::fabs(q2.w) <= kHalfTurnEpsilon) // a half turn: about the aim direction
            q2 = Quaternionf(d.x, d.y, d.z, q2.w);
    }
    const Quaternionf world = SafeNormalize(q2 * q1);
    output.rotation = output.rotation * FinishRotation(context, world, true);
    return kConstraintOutputRotation;
}

// No effective source: the at-rest value, whatever the weight and the axes say.
int32_t WriteAtRest(const ConstraintJobRecord& record, ConstraintOutputTransform& output)
{
    // These values are assigned, not combined with the output as in the solvers.
    const Vector4f rest(record.translationAtRest.x, record.translationAtRest.y, record.translationAtRest.z,
                        0.0f);
    switch (record.kind)
    {
        case ConstraintKind::kPosition:
            output.position = rest;
            return kConstraintOutputPosition;
        case ConstraintKind::kRotation:
        case ConstraintKind::kAim:
            output.rotation = EulerToQuaternion(record.rotationAtRest);
            return kConstraintOutputRotation;
        case ConstraintKind::kScale:
            output.scale = Vector4f(record.scaleAtRest.x, record.scaleAtRest.y, record.scaleAtRest.z, 0.0f);
            return kConstraintOutputScale;
        case ConstraintKind::kParent:
            output.position = rest;
            output.rotation = EulerToQuaternion(record.rotationAtRest);
            return kConstraintOutputPosition | kConstraintOutputRotation;
        default:
            return 0;
    }
}
} // namespace

const EulerSignPattern& GetEulerSignPattern(int order)
{
    // An order outside the table falls back to the one the solve uses.
    return kEulerSignPatterns[order >= 0 && order < kRotationOrderCount ? order : kSolveRotationOrder];
}

void ConstraintSinCos(float radians, float& sine, float& cosine)
{
    const float turns = radians * kInverseTwoPi;
    sine = SinOfTurns(turns);
    // cos(a) = sin(a + a quarter turn), so one sine routine serves both.
    cosine = SinOfTurns(turns + 0.25f);
}

// Needs a positive x; ConstraintSignedPow filters out the rest. x = 6 splits into 0.75 * 2^3, so t
// = 0.5 and the result is 2 + 0.585. Powers of two have t = 0 and come out exact.
float ConstraintLog2(float x)
{
    int exponent = 0;
    const float mantissa = std::frexp(x, &exponent); // x = mantissa · 2^exponent, mantissa in [0.5, 1)
    const float t = mantissa * 2.0f - 1.0f;          // x = 2^(exponent - 1) · (1 + t)
    return float(exponent - 1) + t * (1.4379071f + t * (-0.6322882f + t * 0.19438113f));
}

float ConstraintExp2(float y)
{
    // Leaves early because converting NaN to int below would be undefined.
    if (std::isnan(y))
        return y;
    // Beyond these the result is 0 or infinite anyway; the clamp keeps the exponent an int.
    const float clamped = y < -200.0f ? -200.0f : (y > 200.0f ? 200.0f : y);
    // floor keeps f in [0, 1) for negative y too: -0.5 splits into -1 and 0.5, which gives 1.4206
    // / 2, about 0.71.
    const float whole = std::floor(clamped);
    const float f = clamped - whole;
    return std::ldexp(1.0f + f * (0.68227011f + f * 0.31772992f), int(whole));
}

// Raises the magnitude and puts the sign back, so -8 with exponent 1/3 gives about -2 where
// std::pow would give NaN.
float ConstraintSignedPow(float x, float e)
{
    if (std::isnan(x) || std::isnan(e))
        return std::numeric_limits<float>::quiet_NaN();
    const float magnitude = std::fabs(x);
    // Zero stays zero for any exponent, 0 and negative ones included, and never reaches the
    // logarithm.
    if (magnitude == 0.0f)
        return 0.0f;
    const float y = e * ConstraintLog2(magnitude);
    return SignOf(x) * ConstraintExp2(y > -127.0f ? y : -127.0f);
}

Quaternionf EulerToQuaternion(const Vector3f& degrees)
{
    return EulerRadiansToQuaternion(degrees * kDegreesToRadians);
}

Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    const Vector3f a = SafeNormalize(from);
    const Vector3f b = SafeNormalize(to);
    const float d = Dot(a, b);
    Quaternionf q;
    // Rounding can push the dot product of two unit vectors slightly past 1, hence the >= test.
    if (d >= 1.0f)
        q = Quaternionf::identity();
    else if (d <= -0.999999f)
    {
        // Opposite vectors have no usable cross product, so any axis perpendicular to a will do. X
        // × a vanishes when a lies along X, and Y × a is then used instead.
        Vector3f axis(0.0f, -a.z, a.y); // (1, 0, 0) × a
        if (!(Dot(axis, axis) > 1e-6f))
            axis = Vector3f(a.z, 0.0f, -a.x); // (0, 1, 0) × a
        axis = SafeNormalize(axis);
        q = Quaternionf(axis.x, axis.y, axis.z, 0.0f);
    }
    else
    {
        const Vector3f c = Cross(a, b);
        // The cross product with 1 + dot as w, once normalised, is the rotation by the angle
        // between them. X to Y gives (0, 0, 1, 1), which becomes (0, 0, 0.7071, 0.7071), a quarter
        // turn about Z.
        const Quaternionf raw(c.x, c.y, c.z, d + Magnitude(a) * Magnitude(b));
        const float squared = Dot(raw, raw);
        q = squared > kSafeNormalizeEpsilon ? raw * (1.0f / std::sqrt(squared)) : Quaternionf(0, 0, 0, 0);
    }
    // A zero input vector makes raw all zero; the identity is returned for it, so callers need not
    // test their directions first.
    return Dot(q, q) > kSafeNormalizeEpsilon ? q : Quaternionf::identity();
}

// Divides by the scale at `index` and at each ancestor, component by component, without regard to
// rotation. Scales of 2 and 4 above turn 8 into 1.
Vector3f InverseTransformScale(const TransformHierarchy* hierarchy, int32_t index, const Vector3f& scale)
{
    Vector3f s = scale;
    const AncestorChain chain(hierarchy, index);
    for (size_t i = 0; i < chain.Size(); ++i)
        s = Scale(s, ReciprocalScale(Local(hierarchy, chain.FromRoot(i)).scale));
    return s;
}

int32_t ConstraintSolveRecord(const ConstraintJobRecord& record, ConstraintOutputTransform& output)
{
    if (record.kind == ConstraintKind::kNoOutput || record.constrained.hierarchy == nullptr)
        return 0;
    float sum = 0.0f;
    for (float w : record.sourceWeights)
        sum += w;
    // The zero-sum test has to come before the weights are divided by the sum. It also catches
    // weights that cancel, such as 1 and -1. A NaN sum passes through and ends with normalised
    // weights of 0.
    if (record.sourceWeights.empty() || record.sources.empty() || sum == 0.0f ||
        record.sources.size() != record.sourceWeights.size())
        return WriteAtRest(record, output);

    const NormalizedWeights weights(record.sourceWeights, sum);
    if (!weights.IsValid(record.sources.size()))
        return 0;
    const RecordContext context{record, sum, weights,
                                ParentOf(record.constrained.hierarchy, record.constrained.index)};
    switch (record.kind)
    {
        case ConstraintKind::kPosition:
            return SolvePosition(context, output);
        case ConstraintKind::kRotation:
            return SolveRotation(context, output);
        case ConstraintKind::kScale:
            return SolveScale(context, output);
        case ConstraintKind::kParent:
            // SolveParent indexes both offset arrays by source number, so a shorter one would be
            // read past its end.
            if (record.sourceTranslationOffsets.size() != record.sources.size() ||
                record.sourceRotationOffsets.size() != record.sources.size())
                return 0;
            return SolveParent(context, output);
        case ConstraintKind::kAim:
            return SolveAim(context, output);
        default:
            return 0;
    }
}

// Writes outputs and masks without a lock, so batches must not overlap. The transforms must also
// stay unwritten until the job ends, because records read poses that other records may be
// constraining.
void ConstraintJob(ConstraintJobData* data, unsigned batchIndex)
{
    if (batchIndex >= unsigned(kJobMaxBatchCount))
        return;
    const JobBatchRange& batch = data->batches[batchIndex];
    const size_t end = size_t(batch.start) + batch.count;
    for (size_t i = batch.start; i < end && i < data->records.size(); ++i)
        data->outputMasks[i] = ConstraintSolveRecord(data->records[i], data->outputs[i]);
}

void ConstraintJobDataPrepareOutputs(ConstraintJobData& data)
{
    // Clearing first makes the resize reset every element. Old results left in place would be
    // combined with the new ones.
    data.outputs.clear();
    data.outputs.resize(data.records.size(), ConstraintOutputTransform());
    data.outputMasks.clear();
    data.outputMasks.resize(data.records.size(), 0);
}

namespace
{
void ConstraintJobEntry(void* userData, unsigned index)
{
    ConstraintJob(static_cast<ConstraintJobData*>(userData), index);
}
} // namespace

void RunConstraintJob(ConstraintJobData& data, int batchCount)
{
    if (data.records.empty())
        return;
    // Outputs that already have the right size are kept as they are, so a caller running the same
    // data twice must prepare them again in between.
    if (data.outputs.size() != data.records.size() || data.outputMasks.size() != data.records.size())
        ConstraintJobDataPrepareOutputs(data);
    const int clamped =
        batchCount < 1 ? 1 : (batchCount > kJobMaxBatchCount ? kJobMaxBatchCount : batchCount);
    // The number of batches returned here, not the clamped request, decides how many are run.
    const int batches = FillJobBatchRanges(data.batches, data.records.size(), clamped);
    if (GetJobQueue() == nullptr)
    {
        // Without a job queue the same batches run in turn on the calling thread, with the same
        // results.
        for (int i = 0; i < batches; ++i)
            ConstraintJob(&data, unsigned(i));
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &ConstraintJobEntry, &data, unsigned(batches), nullptr);
    // Waits for the batches, since they use the caller's data by pointer and the caller reads the
    // outputs as soon as this returns.
    SyncFence(fence);
}
