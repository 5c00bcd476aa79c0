/*
 * Runs arithmetic, blending, resets and mirroring over human poses, mostly through a few shared
 * walks that take the operation to apply as a parameter. One pair of walks visits the floats,
 * another the root and goal transforms, and ForEachMasked both, filtered by mask bits. Weighted
 * averaging needs a fixed order: HumanPoseZero, HumanPoseAccumulate for each source, then
 * HumanPoseAccumulateEnd, since in between the rotations are plain sums and not unit quaternions.
 * Look-at data, goal weights and hints lie outside these walks.
 */
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"

#include <algorithm>
#include <utility>

#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

// The low 19 bits, for mask bits 64 to 82: 83 bits fill two words and 19 bits of the third.
constexpr uint32_t kFullMaskWord2 = 0x7FFFFu;
constexpr size_t kFingerCount = HandPose::kFingerValueCount;

// The signs that mirror the spine, neck, head, eye and jaw muscles (0..20); the eyes keep their sides.
constexpr float kMirrorMuscleSigns[21] = {1,  -1, -1, 1,  -1, -1, 1, -1, -1, 1, -1,
                                          -1, 1,  -1, -1, 1,  -1, 1, -1, 1,  -1};

// Applies op(dst value, src value) over the value part: muscles, both hands' fingers, translations.
template <class Op>
void ForEachValue(HumanPose& dst, const HumanPose& src, Op op)
{
    for (size_t i = 0; i < HumanPose::kMuscleCount; ++i)
        op(dst.m_DoFArray[i], src.m_DoFArray[i]);
    for (size_t i = 0; i < kFingerCount; ++i)
    {
        op(dst.m_LeftHandPose.m_DoFArray[i], src.m_LeftHandPose.m_DoFArray[i]);
        op(dst.m_RightHandPose.m_DoFArray[i], src.m_RightHandPose.m_DoFArray[i]);
    }
    for (size_t i = 0; i < HumanPose::kTranslationCount; ++i)
    {
        op(dst.m_TDoFArray[i].x, src.m_TDoFArray[i].x);
        op(dst.m_TDoFArray[i].y, src.m_TDoFArray[i].y);
        op(dst.m_TDoFArray[i].z, src.m_TDoFArray[i].z);
    }
}

// dst value = op(a value, b value) over the value part; dst may be a or b.
template <class Op>
void CombineValues(HumanPose& dst, const HumanPose& a, const HumanPose& b, Op op)
{
    for (size_t i = 0; i < HumanPose::kMuscleCount; ++i)
        dst.m_DoFArray[i] = op(a.m_DoFArray[i], b.m_DoFArray[i]);
    for (size_t i = 0; i < kFingerCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = op(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        dst.m_RightHandPose.m_DoFArray[i] =
            op(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
    for (size_t i = 0; i < HumanPose::kTranslationCount; ++i)
    {
        // The new vector is complete before it is stored, so d may be the same element as x or y.
        float3& d = dst.m_TDoFArray[i];
        const float3& x = a.m_TDoFArray[i];
        const float3& y = b.m_TDoFArray[i];
        d = float3{op(x.x, y.x), op(x.y, y.y), op(x.z, y.z), 0.0f};
    }
}

// Applies op(dst transform, src transform) to the root and the four goal transforms.
template <class Op>
void ForEachTransform(HumanPose& dst, const HumanPose& src, Op op)
{
    op(dst.m_RootX, src.m_RootX);
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        op(dst.m_GoalArray[g].m_X, src.m_GoalArray[g].m_X);
}

// The selected-part walk of the masked operations: transform(dst, src) for every selected transform,
// value(dst, src) for every selected value; with select false the unselected parts instead.
template <class TransformOp, class ValueOp>
void ForEachMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, bool select,
                   TransformOp transform, ValueOp value)
{
    // With select false a part is chosen when its bit is clear, so one walk with true and one with
    // false reach every part exactly once between them.
    auto chosen = [&](uint32_t bit) { return mask.Test(bit) == select; };
    if (chosen(kMaskRootBit))
        transform(dst.m_RootX, src.m_RootX);
    for (uint32_t i = 0; i < HumanPose::kMuscleCount; ++i)
    {
        if (chosen(kMaskMuscleBit + i))
            value(dst.m_DoFArray[i], src.m_DoFArray[i]);
    }
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        if (chosen(kMaskGoalBit + g))
            transform(dst.m_GoalArray[g].m_X, src.m_GoalArray[g].m_X);
    }
    if (chosen(kMaskLeftFingersBit))
    {
        for (size_t i = 0; i < kFingerCount; ++i)
            value(dst.m_LeftHandPose.m_DoFArray[i], src.m_LeftHandPose.m_DoFArray[i]);
    }
    if (chosen(kMaskRightFingersBit))
    {
        for (size_t i = 0; i < kFingerCount; ++i)
            value(dst.m_RightHandPose.m_DoFArray[i], src.m_RightHandPose.m_DoFArray[i]);
    }
    for (uint32_t j = 0; j < HumanPose::kTranslationCount; ++j)
    {
        if (chosen(kMaskTranslationBit + j))
        {
            value(dst.m_TDoFArray[j].x, src.m_TDoFArray[j].x);
            value(dst.m_TDoFArray[j].y, src.m_TDoFArray[j].y);
            value(dst.m_TDoFArray[j].z, src.m_TDoFArray[j].z);
        }
    }
}

void SetIdentity(xform& x, const xform&)
{
    x = xform{};
}
void SetZero(float& v, float)
{
    v = 0.0f;
}

// The quaternion with its vector part times w, normalised.
float4 ScaleRotation(const float4& q, float w)
{
    // This scales the tangent of the half angle, not the angle itself. A 90° turn at w = 0.5 goes
    // from vector length 0.7071 to 0.3536 against a scalar of 0.7071, a half angle of 26.57° and
    // so a turn of 53.13° rather than 45°.
    return QuatNormalize(float4{w * q.x, w * q.y, w * q.z, q.w});
}

void SwapRanges(float* values, size_t first, size_t second, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::swap(values[first + i], values[second + i]);
}

} // namespace

void HumanPoseMaskFull(HumanPoseMask& mask)
{
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    mask.word2 = kFullMaskWord2;
}

bool HumanPoseMaskIsFull(const HumanPoseMask& mask)
{
    // Whole words are compared, so a stray bit above 82 makes a mask count as not full.
    return mask.word0 == 0xFFFFFFFFu && mask.word1 == 0xFFFFFFFFu && mask.word2 == kFullMaskWord2;
}

void HumanPoseMaskClearBit(HumanPoseMask& mask, uint32_t bit)
{
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    // Bit 70 is position 6 of word 2; a bit from 96 on would index past the three words and is
    // ignored.
    if (bit < 96)
        *words[bit / 32] &= ~(1u << (bit % 32));
}

bool HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskGoalBit + kLeftFootGoal);
}

bool HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskGoalBit + kRightFootGoal);
}

void HumanPoseInit(HumanPose& pose)
{
    pose.m_RootX = xform{};
    pose.m_LookAtPosition = float3{};
    pose.m_LookAtWeight = float4{};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal = HumanGoal{};
    HandPoseInit(&pose.m_LeftHandPose);
    HandPoseInit(&pose.m_RightHandPose);
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    std::fill(std::begin(pose.m_TDoFArray), std::end(pose.m_TDoFArray), float3{});
}

void HumanPoseClear(HumanPose& pose)
{
    pose.m_RootX = xform{};
    pose.m_LookAtPosition = float3{};
    pose.m_LookAtWeight = float4{};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = xform{};
    ForEachValue(pose, pose, SetZero);
}

void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool valuesOnly)
{
    // std::copy must not be given a destination inside its source range, which copying a pose onto
    // itself would do.
    if (&dst == &src)
        return;
    if (!valuesOnly)
    {
        dst.m_RootX = src.m_RootX;
        dst.m_LookAtPosition = src.m_LookAtPosition;
        dst.m_LookAtWeight = src.m_LookAtWeight;
        for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
            dst.m_GoalArray[g] = src.m_GoalArray[g];
    }
    std::copy(std::begin(src.m_DoFArray), std::end(src.m_DoFArray), dst.m_DoFArray);
    HandPoseCopyFingers(src.m_LeftHandPose, dst.m_LeftHandPose);
    HandPoseCopyFingers(src.m_RightHandPose, dst.m_RightHandPose);
    std::copy(std::begin(src.m_TDoFArray), std::end(src.m_TDoFArray), dst.m_TDoFArray);
}

void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    // More than a shortcut: the plain copy also brings look-at, goal weights and hints, which the
    // masked walks never touch. Clearing a single bit of a full mask therefore stops those from
    // being copied too.
    if (HumanPoseMaskIsFull(mask))
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    auto copyTransform = [](xform& d, const xform& s) { d = s; };
    auto copyValue = [](float& d, float s) { d = s; };
    ForEachMasked(dst, src, mask, true, copyTransform, copyValue);
    ForEachMasked(dst, src, mask, false, SetIdentity, SetZero);
}

void HumanPoseClearMasked(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachMasked(pose, pose, mask, false, SetIdentity, SetZero);
}

void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    dst.m_RootX = XformMul(a.m_RootX, b.m_RootX);
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        dst.m_GoalArray[g].m_X = XformMul(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    CombineValues(dst, a, b, [](float x, float y) { return x + y; });
}

void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    auto relative = [](const xform& x, const xform& base)
    {
        // The conjugate equals the inverse for unit quaternions only, so base must be normalised.
        // With an unrotated base at 1 and x at 3 along one axis the result is 2, and HumanPoseAdd
        // gives 1 + 2 = 3 again. Neither input's scale is read.
        const float4 inverse = QuatConj(base.q);
        xform r;
        r.t = QuatRotate(inverse, x.t - base.t);
        r.q = QuatMul(inverse, x.q);
        r.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
        return r;
    };
    dst.m_RootX = relative(a.m_RootX, b.m_RootX);
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        dst.m_GoalArray[g].m_X = relative(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    CombineValues(dst, a, b, [](float x, float y) { return x - y; });
}

void HumanPoseScale(HumanPose& dst, const HumanPose& src, float w)
{
    ForEachTransform(dst, src,
                     [w](xform& d, const xform& s)
                     {
                         xform r;
                         r.t = w * s.t;
                         r.q = ScaleRotation(s.q, w);
                         r.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
                         d = r;
                     });
    ForEachValue(dst, src, [w](float& d, float s) { d = w * s; });
}

void HumanPoseZero(HumanPose& pose)
{
    ForEachTransform(pose, pose,
                     [](xform& d, const xform&)
                     {
                         d.t = float3{};
                         // An all-zero quaternion is the neutral start of a sum, not a rotation,
                         // so the pose is not usable as a pose until HumanPoseAccumulateEnd has
                         // normalised it.
                         d.q = float4{};
                         d.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
                     });
    ForEachValue(pose, pose, SetZero);
}

void HumanPoseAccumulate(HumanPose& dst, const HumanPose& src, float w)
{
    ForEachTransform(dst, src,
                     [w](xform& d, const xform& s)
                     {
                         d.t = d.t + w * s.t;
                         // q and -q are the same rotation, but summed with opposite signs they
                         // would cancel, so the source is flipped to the side of the running sum.
                         // On the first call d.q is zero, the dot product is 0 and the source
                         // keeps its sign.
                         const float4 q = Dot(s.q, d.q) < 0.0f ? -s.q : s.q;
                         d.q = d.q + w * q;
                     });
    ForEachValue(dst, src, [w](float& d, float s) { d += w * s; });
}

void HumanPoseAccumulateEnd(HumanPose& pose, const float* weightSum)
{
    // Weights that sum to 0.7 leave 0.3, which is added to the scalar part as that much identity.
    // From a sum of 1 on the rest is 0 and normalising alone does the work. Translations and
    // values are not divided by the sum.
    const float rest = std::clamp(1.0f - *weightSum, 0.0f, 1.0f);
    ForEachTransform(pose, pose,
                     [rest](xform& d, const xform&) {
                         d.q = QuatNormalize(d.q + float4{0.0f, 0.0f, 0.0f, rest});
                     });
}

void HumanPoseBlendOverride(HumanPose& dst, const HumanPose& src, float w, const HumanPoseMask& mask)
{
    // Written as a negated comparison so that a NaN weight also leaves dst alone.
    if (!(w > 0.0f))
        return;
    if (w >= 1.0f)
    {
        ForEachMasked(
            dst, src, mask, true, [](xform& d, const xform& s) { d = s; }, [](float& d, float s) { d = s; });
        return;
    }
    auto transform = [w](xform& d, const xform& s)
    {
        d.t = d.t + w * (s.t - d.t);
        d.s = d.s + w * (s.s - d.s);
        // Picks the sign of the source nearer to d.q, so the normalised linear blend takes the
        // shorter way round. The floats blend plainly: 2 toward 6 at w = 0.25 gives 0.75 * 2 +
        // 0.25 * 6 = 3.
        const float4 q = Dot(d.q, s.q) < 0.0f ? -s.q : s.q;
        d.q = QuatNormalize(d.q + w * (q - d.q));
    };
    ForEachMasked(dst, src, mask, true, transform, [w](float& d, float s) { d = (1.0f - w) * d + w * s; });
}

void HumanPoseBlendAdditive(HumanPose& dst, const HumanPose& src, float w, const HumanPoseMask& mask)
{
    if (!(w > 0.0f))
        return;
    auto transform = [w](xform& d, const xform& s)
    {
        const float3 t = w * s.t;
        const float4 q = ScaleRotation(s.q, w);
        // Uses d.q before the next line turns it; in the other order the offset would also be
        // rotated by the added rotation. d.s stretches the offset but is itself left as it was.
        d.t = d.t + QuatRotate(d.q, d.s * t);
        d.q = QuatNormalize(QuatMul(d.q, q));
    };
    ForEachMasked(dst, src, mask, true, transform, [w](float& d, float s) { d += w * s; });
}

void HumanPoseMirror(HumanPose& pose)
{
    // Only muscles 0 to 20 change sign; the limb muscles trade sides with their values unchanged.
    // The swaps pair 37 to 45 with 46 to 54 and 21 to 28 with 29 to 36, so all 55 are covered.
    for (size_t i = 0; i < std::size(kMirrorMuscleSigns); ++i)
        pose.m_DoFArray[i] *= kMirrorMuscleSigns[i];
    SwapRanges(pose.m_DoFArray, 37, 46, 9); // shoulders and arms
    SwapRanges(pose.m_DoFArray, 21, 29, 8); // legs

    std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        x = XformMirror(x);
        // Turns a foot's or hand's frame so that its side axes point the mirrored way.
        const float4 turn = g < 2 ? float4{0.0f, 1.0f, 0.0f, 0.0f} : float4{0.0f, 0.0f, 1.0f, 0.0f};
        // Multiplying on the right turns the frame about its own axis: a half turn about y for the
        // first two goals and about z for the other two.
        x.q = QuatNormalize(QuatMul(x.q, turn));
    }
    pose.m_RootX = XformMirror(pose.m_RootX);

    for (float3& t : pose.m_TDoFArray)
    {
        t.x = -t.x;
        t.unused = 0.0f;
    }
    // Vectors 0 to 4 have no partner and only change the sign of x, while 5 to 8 trade with 9 to
    // 12 and 13 to 16 with 17 to 20.
    for (size_t i = 0; i < 4; ++i)
    {
        std::swap(pose.m_TDoFArray[5 + i], pose.m_TDoFArray[9 + i]);   // legs
        std::swap(pose.m_TDoFArray[13 + i], pose.m_TDoFArray[17 + i]); // arms
    }
    for (size_t i = 0; i < kFingerCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
}

} // namespace vovoraz
