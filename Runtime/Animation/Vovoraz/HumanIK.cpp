/*
 * Bends a human pose toward its look-at point and its four limb goals, working on a local and a
 * global pose together. The look-at pass comes first because turning the spine moves the arms;
 * limb positions and hints follow, and hand and foot rotations come last, since solving a limb
 * also turns its end. Each step changes local rotations and rebuilds only the global chain it
 * needs next, so other global transforms can lag behind. Weights are limited to 0..1, and a zero
 * weight skips its step.
 */
#include "Runtime/Animation/Vovoraz/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/HumanTwist.h"
#include "Runtime/Animation/Vovoraz/LimbIK.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

// Zeroes the fourth lane, so whatever a position carries there cannot reach the products built
// from it.
float3 NoW(const float3& v)
{
    return float3{v.x, v.y, v.z, 0.0f};
}

// The shortest rotation taking x onto y, not normalised, or the identity when none is defined (either
// vector (almost) zero, the two exactly opposite, or a non-finite lane).
float4 ShortestRotationOrIdentity(const float3& x, const float3& y)
{
    const float3 axis = Cross(x, y);
    // With this term w is |x||y|(1 + cos) and the axis has length |x||y| sin, so their ratio is
    // the tangent of half the angle. Perpendicular unit vectors x and y give (0, 0, 1, 1), a 90°
    // turn once normalised.
    const float lengths = Length(x) * Length(y);
    const float4 r{axis.x, axis.y, axis.z, Dot(x, y) + lengths};
    const float squared = Dot(r, r);
    // The threshold scales with the vectors' lengths, so only their directions decide. The negated
    // comparison also catches NaN and the 0 > 0 case of a zero vector.
    if (!(squared > 1e-12f * lengths * lengths) || !std::isfinite(squared))
        return QuatIdentity();
    return r;
}

} // namespace

// Turns about pivot so that a gaze starting at origin moves toward target. The axis points
// opposite to the gaze. If pivot and origin differ, one turn is only approximate, because the gaze
// point and the target may lie at different distances from the pivot.
float4 LookAtRotation(const float3& pivot, const float3& origin, const float4& frame, const float3& axis,
                      const float3& target, float weight)
{
    const float distance = Length(target - origin);
    // The point the gaze reaches now, as far from origin as the target is.
    const float3 rayPoint = origin - QuatRotate(frame, distance * axis);
    const float4 r = QuatNormalize(ShortestRotationOrIdentity(NoW(rayPoint - pivot), NoW(target - pivot)));
    const float w = weight > 0.0f ? std::min(weight, 1.0f) : 0.0f;
    // Scaling x, y and z scales the tangent of the half angle, not the angle: a 90° turn at weight
    // 0.5 becomes about 53°. Weight 0 gives the identity.
    return QuatNormalize(float4{w * r.x, w * r.y, w * r.z, r.w});
}

// Replaces a target too far from the head's forward direction by one nearer to it. A clamp of 0 or
// less, or NaN, returns the target unchanged.
float3 LookAtClampTarget(const float3& eyeCentre, const float4& headFrame, const float3& target, float clamp)
{
    if (!(clamp > 0.0f))
        return target;
    const float c = std::min(clamp, 1.0f);
    const float3 toTarget = NoW(target - eyeCentre);
    const float3 look = QuatRotate(headFrame, float3{0.0f, -Length(toTarget), 0.0f, 0.0f});
    float4 r = QuatNormalize(ShortestRotationOrIdentity(look, toTarget));
    // Both signs are the same rotation; the comparison with the cosine below needs w to be
    // non-negative.
    if (r.w < 0.0f)
        r = -r;
    // Half of the largest turn let through, (1 - c) × 180°.
    const float limit = (1.0f - c) * 180.0f * 0.0174532924f * 0.5f;
    // w is the cosine of half the turn, so a smaller w means a wider turn. Clamp 0.5 gives a limit
    // of 45° here, a full turn of 90°.
    const float cosine = std::cos(limit);
    if (cosine > r.w)
    {
        // Beyond the limit the turn shrinks again instead of staying at it: k is 0 at the limit
        // and nears 1 as the target moves behind, where the look returns to straight ahead. At
        // clamp 0.5 a 120° turn has w = 0.5 and k about 0.29, and ends near 75°. The divisor is
        // positive, as it exceeds a non-negative w.
        const float k = (cosine - r.w) / cosine;
        r = float4{r.x * (1.0f - k), r.y * (1.0f - k), r.z * (1.0f - k), cosine + (1.0f - cosine) * k};
    }
    return eyeCentre + QuatRotate(r, look);
}

namespace
{

float ClampWeight(float w)
{
    return w > 0.0f ? std::min(w, 1.0f) : 0.0f; // NaN too becomes 0
}

// The chains the pass walks, over the human skeleton's two poses.
struct IKChains
{
    // The poses are held by reference, so the const methods below still write to them.
    const HumanConstant& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;

    // May be -1 for an optional bone; test it before passing it to Global, whose unsigned index
    // would be far out of range.
    int32_t Node(int32_t bone) const { return human.m_BoneNodeIndex[bone]; }
    xform& Global(int32_t node) const { return global.m_Poses[uint32_t(node)]; }
    float4 Post(int32_t node) const
    {
        const int32_t axes = skeleton.m_Nodes[uint32_t(node)].m_AxesIndex;
        return axes >= 0 ? skeleton.m_AxesList[uint32_t(axes)].m_PostRotation : QuatIdentity();
    }
    // The node's joint frame in the global pose.
    float4 Frame(int32_t node) const { return QuatNormalize(QuatMul(Global(node).q, Post(node))); }
    // The head's global transform again, from stop down.
    void UpdateHead(int32_t stop) const
    {
        SkeletonPoseComputeGlobalChain(skeleton, local, global, Node(kHead), stop);
    }
    // Turns the node's global rotation by r and takes its local rotation from it.
    void Turn(int32_t node, const float4& r) const
    {
        // Global transforms below the node are not refreshed here; callers rebuild the chain
        // before reading them.
        Global(node).q = QuatNormalize(QuatMul(r, Global(node).q));
        SkeletonPoseComputeLocalRotationChain(skeleton, global, local, node, node);
    }
    // The eyes' midpoint (their reference translations) in the head's current global transform; the
    // head's position without both eyes.
    float3 EyeCentre() const
    {
        const xform& head = Global(Node(kHead));
        const int32_t left = Node(kLeftEye), right = Node(kRightEye);
        if (left < 0 || right < 0)
            return head.t;
        const SkeletonPose& reference = *human.m_ReferencePose;
        // The eyes are children of the head, so their reference translations are in head space and
        // no current eye transform is needed.
        const float3 middle = 0.5f * (reference.m_Poses[uint32_t(left)].t + reference.m_Poses[uint32_t(right)].t);
        return head.t + QuatRotate(head.q, head.s * middle);
    }
};

// Both constants hold the reverse of the viewing direction, because LookAtRotation subtracts the
// rotated axis.
constexpr float3 kHeadLookAxis{0.0f, 1.0f, 0.0f, 0.0f}; // the head looks along -y of its frame
constexpr float3 kEyeLookAxis{-1.0f, 0.0f, 0.0f, 0.0f}; // an eye looks along +x of its frame

// Works from the spine upward, so each later bone corrects what the earlier ones left. The global
// head transform must be current on entry, as it is read before anything is rebuilt.
void LookAt(const IKChains& ik, const HumanPose& pose)
{
    const float clamp = ClampWeight(pose.m_LookAtWeight.x), body = ClampWeight(pose.m_LookAtWeight.y),
                head = ClampWeight(pose.m_LookAtWeight.z), eyes = ClampWeight(pose.m_LookAtWeight.w);
    if (body == 0.0f && head == 0.0f && eyes == 0.0f)
        return;
    const int32_t headNode = ik.Node(kHead), spine = ik.Node(kSpine);
    float3 target = pose.m_LookAtPosition;
    // Done once, before any turn, so the limit is measured from the head's incoming direction and
    // all later turns share one target.
    if (clamp > 0.0f)
        target = LookAtClampTarget(ik.EyeCentre(), ik.Frame(headNode), target, clamp);
    // The bone turns about its own position, but the gaze is always the head's.
    auto turnToward = [&](int32_t node, const float3& origin, float weight)
    {
        ik.Turn(node, LookAtRotation(ik.Global(node).t, origin, ik.Frame(headNode), kHeadLookAxis, target, weight));
    };
    if (body > 0.0f)
    {
        const int32_t chest = ik.Node(kChest);
        // An upper chest without a chest is left out of the chain.
        const int32_t upperChest = chest >= 0 ? ik.Node(kUpperChest) : -1;
        // Every bone but the last takes half of the body weight, and the last takes all of it. At
        // body weight 1 with three bones, roughly half, then a quarter, then little of the error
        // remains.
        turnToward(spine, ik.Global(headNode).t, chest >= 0 ? body * 0.5f : body);
        if (chest >= 0)
        {
            ik.UpdateHead(spine);
            turnToward(chest, ik.Global(headNode).t, upperChest >= 0 ? body * 0.5f : body);
        }
        if (upperChest >= 0)
        {
            ik.UpdateHead(chest);
            turnToward(upperChest, ik.Global(headNode).t, body);
        }
    }
    if (head > 0.0f)
    {
        // The last body turn left the head's global transform out of date.
        ik.UpdateHead(spine);
        if (const int32_t neck = ik.Node(kNeck); neck >= 0)
            turnToward(neck, ik.EyeCentre(), head * 0.5f);
        // The first turn aims from the head's transform before the neck turned (not recomputed).
        for (int pass = 0; pass < 3; ++pass)
        {
            // The eyes sit away from the head joint, so the turn is repeated to close in on the
            // target. Squaring softens middle weights: 0.5 becomes 0.25 per pass.
            turnToward(headNode, ik.EyeCentre(), head * head);
            SkeletonPoseComputeGlobalChain(ik.skeleton, ik.local, ik.global, headNode, headNode);
        }
    }
    if (eyes > 0.0f)
        for (const int32_t bone : {int32_t(kLeftEye), int32_t(kRightEye)})
        {
            const int32_t eye = ik.Node(bone);
            if (eye < 0)
                continue;
            // Brings the turns of the body, neck and head into this eye before aiming it.
            SkeletonPoseComputeGlobalChain(ik.skeleton, ik.local, ik.global, eye, spine);
            const float3 at = ik.Global(eye).t;
            // Pivot and gaze origin coincide, so full weight needs only one turn.
            ik.Turn(eye, LookAtRotation(at, at, ik.Frame(eye), kEyeLookAxis, target, eyes));
        }
}

void PositionGoals(const IKChains& ik, const HumanPose& pose)
{
    const int32_t hips = ik.Node(kHips);
    for (int32_t goal = 0; goal < int32_t(kLastGoal); ++goal)
    {
        const HumanGoal& wanted = pose.m_GoalArray[goal];
        const int32_t u = ik.Node(kGoalBones[goal][1]), m = ik.Node(kGoalBones[goal][2]),
                      n = ik.Node(kGoalBones[goal][3]);
        if (const float weight = ClampWeight(wanted.m_WeightT); weight > 0.0f)
        {
            // Starts at the hips so that an arm takes in the spine's look-at turns.
            SkeletonPoseComputeGlobalChain(ik.skeleton, ik.local, ik.global, n, hips);
            const float3 end = ik.Global(n).t;
            // The stretch works toward this blended point, while the two-bone solver gets the full
            // goal and the weight separately. With the end at 0 and the goal at 1, weight 0.25
            // aims the stretch at 0.25.
            const float3 target = end + weight * (wanted.m_X.t - end);
            const float limit = goal < int32_t(kLeftHandGoal) ? ik.human.m_LegStretchLimit : ik.human.m_ArmStretchLimit;
            const float allowance = weight * limit;
            const float4 stretch{allowance, allowance, allowance, allowance};
            LimbStretch(ik.skeleton, u, m, n, &target, &stretch, ik.local, ik.global);
            // The solver must see the limb as the stretch left it.
            SkeletonPoseComputeGlobalChain(ik.skeleton, ik.local, ik.global, n, u);
            LimbSolveTwoBone(ik.skeleton, u, m, n, &wanted.m_X, weight, ik.local, ik.global);
        }
        // Independent of the position weight, and after the position solve so that it acts on the
        // solved limb.
        if (const float weight = ClampWeight(wanted.m_HintWeightT); weight > 0.0f)
        {
            SkeletonPoseComputeGlobalChain(ik.skeleton, ik.local, ik.global, n, u);
            LimbSolveHint(ik.skeleton, u, m, n, &wanted.m_HintT, weight, ik.local, ik.global, 0.05f);
        }
    }
}

void RotationGoals(const IKChains& ik, const HumanPose& pose, SkeletonPose& scratch)
{
    const int32_t hips = ik.Node(kHips);
    for (int32_t goal = 0; goal < int32_t(kLastGoal); ++goal)
    {
        const HumanGoal& wanted = pose.m_GoalArray[goal];
        const float weight = ClampWeight(wanted.m_WeightR);
        if (weight == 0.0f)
            continue;
        const int32_t n = ik.Node(kGoalBones[goal][3]);
        SkeletonPoseComputeGlobalChain(ik.skeleton, ik.local, ik.global, n, hips);
        const float4 current = ik.Frame(n);
        // A quaternion and its negative are the same rotation; choosing the sign nearer the
        // current one makes the blend take the shorter way.
        const float4 g = Dot(wanted.m_X.q, current) < 0.0f ? -wanted.m_X.q : wanted.m_X.q;
        const float4 blended = QuatNormalize(current + weight * (g - current));
        // The blend was made in the joint frame, which is the global rotation times the post
        // rotation; the conjugate removes that factor to get the node's own global rotation.
        const float4 target = QuatNormalize(QuatMul(blended, QuatConj(ik.Post(n))));
        HumanSetGoalBoneRotation(ik.human, target, goal, ik.local, ik.global, scratch);
    }
}

} // namespace

// Needs a humanoid avatar with a skeleton, and global transforms that match the local pose. Take
// the result from the local pose: with only look-at weights set, for instance, the arms' global
// transforms are not rebuilt after the spine turns.
void HumanEvaluateIK(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local,
                     SkeletonPose& global, SkeletonPose& scratch)
{
    const IKChains ik{human, *human.m_HumanSkeleton, local, global};
    LookAt(ik, pose);
    PositionGoals(ik, pose);
    RotationGoals(ik, pose, scratch);
}

} // namespace vovoraz
