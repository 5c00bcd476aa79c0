// Feeds arbitrary bytes to the humanoid evaluation on the stick avatar (Runtime/Animation/Vovoraz/
// HumanStickAvatar.h): a human pose (root, look-at, goals with weights and hints, muscles, finger and
// translation values) and, when the mode asks for it, a second pose whose goals and muscles replace the
// first's, are retargeted; then every goal's end bone is turned to its goal rotation (the step the IK
// pass ends with), the default hints are taken, twist moves between the limb bones in a number of passes
// from the bytes, and the twist pass runs; last, the IK pass (look-at with its clamp, the limbs' stretch,
// two-bone and hint solves, the end bones' rotation goals) runs with the pose's own goals, hints and
// weights. NaN, infinities and huge values are all allowed.
//
// Input: the mode byte (bit 0 a second pose, bit 1 translation degrees of freedom, bit 2 the human
// scale and twist shares from the bytes), then floats, read in this order and 0 where the input ends:
// the root xform the avatar stands at (10: t, q, s), the human scale and the four twist shares (5), the
// twist pass count (1), then each pose as its fields in memory order (root xform, look-at position and
// weight, each goal's xform, weights and hint, each hand's grab xform and 20 finger values, the 55
// muscles, the 21 translation values). Any crash, hang or sanitizer report is a finding, and so is a
// translation that changed where only rotations may change.
//
// HUMANOID_EVAL_SEED_DIR=DIR writes the seed corpus (the stick avatar at rest, a waving pose, a pose
// with a second pose and translation values, and one of non-finite values) into DIR and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanIK.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/HumanRetarget.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/HumanTwist.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace
{
using namespace vovoraz;

constexpr uint8_t kSecondPose = 1 << 0;
constexpr uint8_t kTranslations = 1 << 1;
constexpr uint8_t kFactors = 1 << 2;
constexpr int32_t kMaxPasses = 8;

// Floats from the input in order, 0 once it ends.
class FloatReader
{
public:
    FloatReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    float Next()
    {
        float value = 0.0f;
        if (m_Size - m_Offset >= sizeof(float))
            std::memcpy(&value, m_Data + m_Offset, sizeof(float));
        m_Offset += m_Size - m_Offset >= sizeof(float) ? sizeof(float) : m_Size - m_Offset;
        return value;
    }
    void Read(float3& v)
    {
        v.x = Next();
        v.y = Next();
        v.z = Next();
    }
    void Read(float4& v)
    {
        v.x = Next();
        v.y = Next();
        v.z = Next();
        v.w = Next();
    }
    void Read(xform& x)
    {
        Read(x.t);
        Read(x.q);
        Read(x.s);
    }
    void Read(HumanPose& pose)
    {
        Read(pose.m_RootX);
        Read(pose.m_LookAtPosition);
        Read(pose.m_LookAtWeight);
        for (HumanGoal& goal : pose.m_GoalArray)
        {
            Read(goal.m_X);
            goal.m_WeightT = Next();
            goal.m_WeightR = Next();
            Read(goal.m_HintT);
            goal.m_HintWeightT = Next();
        }
        for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
        {
            Read(hand->m_GrabX);
            for (float& value : hand->m_DoFArray)
                value = Next();
        }
        for (float& value : pose.m_DoFArray)
            value = Next();
        for (float3& value : pose.m_TDoFArray)
            Read(value);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

// The floats a reader would take from a pose, for the seeds.
void Append(std::vector<float>& out, const xform& x)
{
    out.insert(out.end(), {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z});
}

void Append(std::vector<float>& out, const HumanPose& pose)
{
    Append(out, pose.m_RootX);
    out.insert(out.end(), {pose.m_LookAtPosition.x, pose.m_LookAtPosition.y, pose.m_LookAtPosition.z});
    out.insert(out.end(),
               {pose.m_LookAtWeight.x, pose.m_LookAtWeight.y, pose.m_LookAtWeight.z, pose.m_LookAtWeight.w});
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        Append(out, goal.m_X);
        out.insert(out.end(), {goal.m_WeightT, goal.m_WeightR, goal.m_HintT.x, goal.m_HintT.y, goal.m_HintT.z,
                               goal.m_HintWeightT});
    }
    for (const HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        Append(out, hand->m_GrabX);
        out.insert(out.end(), std::begin(hand->m_DoFArray), std::end(hand->m_DoFArray));
    }
    out.insert(out.end(), std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray));
    for (const float3& t : pose.m_TDoFArray)
        out.insert(out.end(), {t.x, t.y, t.z});
}

void WriteSeed(const char* folder, int index, uint8_t mode, const std::vector<float>& floats)
{
    FuzzWriteSeed(folder, index, mode, reinterpret_cast<const uint8_t*>(floats.data()),
                  floats.size() * sizeof(float));
}

std::vector<float> Header(float scale, float share, float passes)
{
    std::vector<float> out;
    Append(out, xform{});
    out.insert(out.end(), {scale, share, share, share, share, passes});
    return out;
}

void WriteSeeds(const char* folder)
{
    HumanPose rest;
    HumanPoseInit(rest);
    std::vector<float> floats = Header(1.0f, 0.5f, 1.0f);
    Append(floats, rest);
    WriteSeed(folder, 0, 0, floats);

    HumanPose wave = rest;
    wave.m_DoFArray[49] = 1.0f;  // right arm down-up
    wave.m_DoFArray[51] = 0.5f;  // right forearm stretch
    wave.m_DoFArray[52] = 0.3f;  // right forearm twist
    wave.m_DoFArray[54] = -0.4f; // right hand in-out
    wave.m_GoalArray[kRightHandGoal].m_X.t = float3{0.2f, 1.4f, 0.3f, 0.0f};
    wave.m_GoalArray[kRightHandGoal].m_WeightT = 1.0f;
    floats = Header(1.0f, 0.5f, 3.0f);
    Append(floats, wave);
    WriteSeed(folder, 1, 0, floats);

    HumanPose second = wave;
    for (int i = 0; i < 55; ++i)
        second.m_DoFArray[i] = 0.4f * std::sin(float(i));
    for (int i = 0; i < 21; ++i)
        second.m_TDoFArray[i] = float3{0.01f * float(i), -0.02f, 0.005f, 0.0f};
    floats = Header(1.7f, 0.3f, 8.0f);
    Append(floats, wave);
    Append(floats, second);
    WriteSeed(folder, 2, kSecondPose | kTranslations | kFactors, floats);

    HumanPose wild = second;
    wild.m_DoFArray[41] = std::numeric_limits<float>::quiet_NaN();
    wild.m_DoFArray[50] = 1e30f;
    wild.m_GoalArray[kLeftFootGoal].m_X.q = float4{0.0f, 0.0f, 0.0f, 0.0f};
    wild.m_GoalArray[kLeftHandGoal].m_X.t.x = std::numeric_limits<float>::infinity();
    wild.m_RootX.q.w = -1e20f;
    floats = Header(std::numeric_limits<float>::infinity(), -3.0f, 1e9f);
    Append(floats, wild);
    WriteSeed(folder, 3, kTranslations | kFactors, floats);
}

AvatarConstant* g_Avatar = nullptr;
memory::HeapAllocator* g_Allocator = nullptr;

// The avatar's blocks point at each other by offsets, which the leak check does not follow: they go back
// at exit.
void DestroyAvatar()
{
    DestroyAvatarConstant(g_Avatar, *g_Allocator);
    g_Avatar = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("HUMANOID_EVAL_SEED_DIR", WriteSeeds);
    g_Allocator = new memory::HeapAllocator(kMemAnimation);
    g_Avatar = CreateStickAvatar(*g_Allocator);
    FuzzRequire(g_Avatar != nullptr);
    std::atexit(DestroyAvatar);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    FloatReader reader(data + 1, size - 1);
    xform root;
    reader.Read(root);
    const float scale = reader.Next();
    float shares[4];
    for (float& share : shares)
        share = reader.Next();
    const float passes = reader.Next();
    HumanPose a, b;
    HumanPoseInit(a);
    HumanPoseInit(b);
    reader.Read(a);
    if ((mode & kSecondPose) != 0)
        reader.Read(b);

    // The avatar's human constant is shared by all runs: the factors are set per run and put back.
    HumanConstant& human = *g_Avatar->m_Human;
    const float saved[5] = {human.m_HumanScale, human.m_UpperArmTwist, human.m_ForearmTwist,
                            human.m_UpperLegTwist, human.m_LowerLegTwist};
    human.m_HasTranslationDoF = (mode & kTranslations) != 0;
    if ((mode & kFactors) != 0)
    {
        human.m_HumanScale = scale;
        human.m_UpperArmTwist = shares[0];
        human.m_ForearmTwist = shares[1];
        human.m_UpperLegTwist = shares[2];
        human.m_LowerLegTwist = shares[3];
    }

    const Skeleton& skeleton = *human.m_HumanSkeleton;
    SkeletonPose* local = CreateSkeletonPose(skeleton, *g_Allocator);
    SkeletonPose* global = CreateSkeletonPose(skeleton, *g_Allocator);
    SkeletonPose* scratch = CreateSkeletonPose(skeleton, *g_Allocator);
    FuzzRequire(local != nullptr && global != nullptr && scratch != nullptr);

    HumanPose out;
    HumanPoseToSkeletonPose(human, a, (mode & kSecondPose) != 0 ? &b : nullptr, root, out, *local, *global);
    const SkeletonPose& reference = *human.m_ReferencePose;
    // Without translation degrees of freedom only the root and the hips move.
    auto translationsKept = [&]
    {
        for (uint32_t node = 0; node < skeleton.m_NodeCount; ++node)
        {
            if (static_cast<int32_t>(node) == human.m_BoneNodeIndex[kHips] || node == 0)
                continue;
            if (std::memcmp(&local->m_Poses[node].t, &reference.m_Poses[node].t, sizeof(float3)) != 0)
                return false;
        }
        return true;
    };
    if (!human.m_HasTranslationDoF)
        FuzzRequire(translationsKept());

    SkeletonPoseComputeGlobal(skeleton, *local, *global);
    for (int32_t goal = 0; goal < kLastGoal; ++goal)
    {
        const float3 hint = HumanGoalHintPosition(human, *global, goal);
        (void)hint;
        const float4 target = QuatMul(out.m_GoalArray[goal].m_X.q, HumanGoalAxisRotation(goal));
        HumanSetGoalBoneRotation(human, target, goal, *local, *global, *scratch);
    }
    // The pass count from the bytes, kept to a few passes (NaN gives none).
    const int32_t count = passes >= 1.0f ? static_cast<int32_t>(std::fmin(passes, float(kMaxPasses))) : 0;
    HumanMoveTwistToParent(human, *local, *scratch, kLeftLowerArm, kLeftHand, 0.05f, count);
    HumanMoveTwistToParent(human, *local, *scratch, kRightLowerLeg, kRightFoot, 0.05f, count);
    HumanApplyTwist(human, *local, *scratch);
    if (!human.m_HasTranslationDoF)
        FuzzRequire(translationsKept());
    SkeletonPoseComputeGlobal(skeleton, *local, *global);

    // The IK pass over the consistent poses, with the goals and weights the bytes gave (the stretch may
    // move the limbs' translations, so no translation check follows it).
    HumanEvaluateIK(human, (mode & kSecondPose) != 0 ? b : a, *local, *global, *scratch);
    SkeletonPoseComputeGlobal(skeleton, *local, *global);

    DestroySkeletonPose(scratch, *g_Allocator);
    DestroySkeletonPose(global, *g_Allocator);
    DestroySkeletonPose(local, *g_Allocator);
    human.m_HumanScale = saved[0];
    human.m_UpperArmTwist = saved[1];
    human.m_ForearmTwist = saved[2];
    human.m_UpperLegTwist = saved[3];
    human.m_LowerLegTwist = saved[4];
    return 0;
}
