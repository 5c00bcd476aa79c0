// The humanoid evaluation against plain baselines:
// - Retarget25: a human pose retargeted onto the 25-bone stick avatar (HumanPoseToSkeletonPose, which
//   also places the root, the goals and the hips on the body frame) and the global pass over the human
//   skeleton (Engine), against the muscles turned into rotations with the same type-1 joint formula
//   (limits, half-angle tangents, pre and post rotations) and the same global pass written over glm
//   (Glm).
// - WriteTransforms500: the animator's transform write (WriteTransformValues) of a position and a
//   rotation into each of 500 transforms under one root, bound through a generic binding constant
//   (Engine), against the same values given to each transform's position and rotation setters in a
//   plain loop (DirectSetters).
// Nothing is allocated in the timed loops: the avatar and the poses are made before them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "Runtime/Animation/Bindings/GenericBindingConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/HumanRetarget.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
using namespace vovoraz;

// Spreads the 55 muscles over a sine, so values stay within -0.6 and 0.6 and both signs occur. At
// phase 0, muscle 1 gets about 0.22 and muscle 9 about -0.11, which exercises the lower and the
// upper joint limits.
HumanPose WavingPose(float phase)
{
    HumanPose pose;
    HumanPoseInit(pose);
    for (int i = 0; i < 55; ++i)
        pose.m_DoFArray[i] = 0.6f * std::sin(phase + 0.37f * float(i));
    pose.m_RootX.t = float3{0.1f, 0.9f, 0.2f, 0.0f};
    return pose;
}

// The stick avatar with its poses.
struct StickBench
{
    // Members are initialised in the order they are declared: the allocator serves everything
    // below it, and human refers into the avatar. Moving a line up would use something not yet
    // made.
    memory::HeapAllocator allocator{kMemAnimation};
    AvatarConstant* avatar = CreateStickAvatar(allocator);
    const HumanConstant& human = *avatar->m_Human;
    SkeletonPose* local = CreateSkeletonPose(*human.m_HumanSkeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*human.m_HumanSkeleton, allocator);

    // Frees in reverse order of creation. The allocator is a member, so it outlives this body and
    // is still usable for all three calls.
    ~StickBench()
    {
        DestroySkeletonPose(global, allocator);
        DestroySkeletonPose(local, allocator);
        DestroyAvatarConstant(avatar, allocator);
    }
};

void BM_Retarget25_Engine(benchmark::State& state)
{
    StickBench bench;
    // The loop alternates between two poses through the lowest bit of i, so no iteration repeats
    // the input of the one before.
    const HumanPose poses[2] = {WavingPose(0.0f), WavingPose(1.0f)};
    const xform root;
    HumanPose out;
    size_t i = 0;
    for (auto _ : state)
    {
        HumanPoseToSkeletonPose(bench.human, poses[i++ & 1], nullptr, root, out, *bench.local, *bench.global);
        SkeletonPoseComputeGlobal(*bench.human.m_HumanSkeleton, *bench.local, *bench.global);
        benchmark::DoNotOptimize(bench.global->m_Poses[20].t);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The stick avatar as plain glm arrays: per node the parent, the reference translation, the muscle
// limits and the bone's muscle indices.
struct GlmNode
{
    // -1 means no parent here, and in muscle it means that the lane has no muscle and stays at
    // angle zero.
    int parent = -1;
    glm::vec3 t{0.0f};
    glm::vec3 limitMin{0.0f}, limitMax{0.0f};
    glm::quat pre{1.0f, 0.0f, 0.0f, 0.0f}, post{1.0f, 0.0f, 0.0f, 0.0f};
    int muscle[3] = {-1, -1, -1}; // x, y, z lanes
};

struct GlmTransform
{
    glm::vec3 t{0.0f};
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
    // Nothing in the loop sets a local scale, so it stays 1. It is still multiplied through, to
    // keep the global pass a full position, rotation and scale pass.
    glm::vec3 s{1.0f};
};

// The clamp stops just short of a quarter turn, where the tangent would run to infinity and then
// change sign. An angle of 1 gives tan(0.5), about 0.546; an angle of 4 is held at the bound and
// gives a huge positive value instead of tan(2), about -2.19.
float HalfTangent(float angle)
{
    const float half = glm::clamp(0.5f * angle, -1.57079542f, 1.57079542f);
    return std::tan(half);
}

void BM_Retarget25_Glm(benchmark::State& state)
{
    // Here the avatar is only the source of the numbers copied into the glm arrays; its own poses
    // are not used.
    StickBench bench;
    const Skeleton& skeleton = *bench.human.m_HumanSkeleton;
    std::vector<GlmNode> nodes(skeleton.m_NodeCount);
    for (uint32_t n = 0; n < skeleton.m_NodeCount; ++n)
    {
        GlmNode& node = nodes[n];
        node.parent = skeleton.m_Nodes[n].m_ParentIndex;
        const float3& t = bench.human.m_ReferencePose->m_Poses[n].t;
        node.t = glm::vec3(t.x, t.y, t.z);
        const int32_t axes = skeleton.m_Nodes[n].m_AxesIndex;
        // A node without axes keeps zero limits and identity pre and post rotations, so its local
        // rotation comes out as identity whatever the pose holds.
        if (axes >= 0)
        {
            const Axes& a = skeleton.m_AxesList[uint32_t(axes)];
            node.limitMin = glm::vec3(a.m_LimitMin.x, a.m_LimitMin.y, a.m_LimitMin.z);
            node.limitMax = glm::vec3(a.m_LimitMax.x, a.m_LimitMax.y, a.m_LimitMax.z);
            // glm's quaternion constructor takes w first, while the engine's lanes are named x, y,
            // z, w.
            node.pre = glm::quat(a.m_PreRotation.w, a.m_PreRotation.x, a.m_PreRotation.y, a.m_PreRotation.z);
            node.post =
                glm::quat(a.m_PostRotation.w, a.m_PostRotation.x, a.m_PostRotation.y, a.m_PostRotation.z);
        }
    }
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        // The node index is used unchecked, so every bone up to kLastBone must have a node in the
        // skeleton.
        GlmNode& node = nodes[uint32_t(bench.human.m_BoneNodeIndex[bone])];
        // The table lists a bone's muscles in z, y, x order, so they are reversed into the x, y, z
        // lanes.
        node.muscle[0] = kBoneMuscles[bone][2];
        node.muscle[1] = kBoneMuscles[bone][1];
        node.muscle[2] = kBoneMuscles[bone][0];
    }
    const HumanPose poses[2] = {WavingPose(0.0f), WavingPose(1.0f)};
    std::vector<GlmTransform> local(nodes.size()), global(nodes.size());
    size_t i = 0;
    for (auto _ : state)
    {
        const HumanPose& pose = poses[i++ & 1];
        // Node 0 is left out: it has no joint to solve, keeps the identity rotation and takes its
        // place from the pose's root below.
        for (size_t n = 1; n < nodes.size(); ++n)
        {
            const GlmNode& node = nodes[n];
            float v[3];
            for (int lane = 0; lane < 3; ++lane)
            {
                const float m = node.muscle[lane] < 0 ? 0.0f : pose.m_DoFArray[node.muscle[lane]];
                // Each sign scales its own limit, so -1 lands on the minimum and 1 on the maximum.
                // With a minimum of -0.5, a muscle of -0.6 gives -(-0.5) * -0.6 = -0.3.
                const float angle = m < 0.0f ? -node.limitMin[lane] * m : node.limitMax[lane] * m;
                v[lane] = HalfTangent(angle);
            }
            // Swing after twist, in the joint frame of the pre and post rotations.
            const glm::quat r(1.0f, v[0], v[1] + v[0] * v[2], v[2] - v[0] * v[1]);
            // r is the product of the swing (1, 0, v1, v2) and the twist (1, v0, 0, 0), left
            // unnormalised with w at 1. The single normalize here removes its length; the
            // conjugate serves as the inverse because the post rotation has unit length.
            local[n].q = glm::normalize(node.pre * r * glm::conjugate(node.post));
            local[n].t = node.t;
        }
        local[0].t = glm::vec3(pose.m_RootX.t.x, pose.m_RootX.t.y, pose.m_RootX.t.z);
        global[0] = local[0];
        for (size_t n = 1; n < nodes.size(); ++n)
        {
            // Reads the parent's finished global transform, so parents must come before their
            // children in the node order.
            const GlmTransform& p = global[size_t(nodes[n].parent)];
            global[n].t = p.t + p.q * (p.s * local[n].t);
            global[n].q = p.q * local[n].q;
            global[n].s = p.s * local[n].s;
        }
        benchmark::DoNotOptimize(global[20].t);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

constexpr int kWrittenTransforms = 500;

Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

// A root with 500 children "T0" ... "T499", each bound by position and rotation, and the constant
// that binds them.
struct WrittenHierarchy
{
    memory::HeapAllocator allocator{kMemAnimation};
    std::vector<std::string> names;
    std::vector<AnimationSetTransformBinding> bindings;
    std::vector<ValueConstant> entries;
    // This and set hold pointers into the vectors above, so the vectors must not grow, nor the
    // struct be moved, once Start has filled them in.
    ValueArrayConstant description;
    AnimatorAnimationSet set;
    GameObject* root = nullptr;
    std::vector<Transform*> children;
    GenericBindingConstant* constant = nullptr;

    // Builds the hierarchy once and returns false at the first step that fails, leaving what was
    // made so far in place. The runtime statics and the class list come first because the game
    // objects need them.
    bool Start()
    {
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return false;
        root = CreateGameObjectWithComponentsFlags("Root", true, 0, "Transform", nullptr);
        if (root == nullptr)
            return false;
        for (int i = 0; i < kWrittenTransforms; ++i)
        {
            names.push_back("T" + std::to_string(i));
            GameObject* child =
                CreateGameObjectWithComponentsFlags(names.back().c_str(), true, 0, "Transform", nullptr);
            if (child == nullptr || !TransformSetParent(TransformOf(*child), &TransformOf(*root),
                                                        TransformSetParentMode::kLocalPositionStays))
                return false;
            children.push_back(&TransformOf(*child));
            // The children hang directly below the root, so a child's bare name is its whole path.
            const uint32_t hash = ComputeCrc32(names.back().data(), names.back().size());
            bindings.push_back({hash, TransformBindType::kPosition});
            bindings.push_back({hash, TransformBindType::kRotation});
            // Positions and rotations are numbered separately, each within its own type, so both
            // entries of child i carry index i.
            entries.push_back(ValueConstant{hash, kPositionValueType, uint32_t(i)});
            entries.push_back(ValueConstant{hash, kQuaternionValueType, uint32_t(i)});
        }
        // Taken only after the loop, since push_back can move a vector's storage and would leave
        // earlier pointers dangling. Both vectors now hold 1000 entries, two for each child.
        description.m_Count = uint32_t(entries.size());
        description.m_ValueArray.Set(entries.data());
        set.transformBindingCount = uint32_t(bindings.size());
        set.transformBindings = bindings.data();
        set.values = &description;
        constant = CreateGenericBindingConstant(set, TransformOf(*root), nullptr, false, allocator);
        // The counts are checked so that Fill and the setter loop can index 0 to 499 in both
        // arrays without further tests.
        return constant != nullptr && constant->output != nullptr &&
               constant->output->values->m_PositionCount == uint32_t(kWrittenTransforms) &&
               constant->output->values->m_QuaternionCount == uint32_t(kWrittenTransforms);
    }

    // The values of one frame: every transform moved and turned a little, by phase.
    void Fill(float phase)
    {
        ValueArray& values = *constant->output->values;
        for (int i = 0; i < kWrittenTransforms; ++i)
        {
            const float a = phase + 0.01f * float(i);
            // x and z follow the unit circle, while y climbs in steps of 0.5 from 0 to 3 and
            // starts again every seventh child; child 8 gets 0.5.
            values.m_PositionValues[i] = float3{std::sin(a), 0.5f * float(i % 7), std::cos(a), 0.0f};
            // A turn by a about the y axis. Using half the angle in both the sine and the cosine
            // keeps the quaternion at unit length.
            values.m_QuaternionValues[i] = float4{0.0f, std::sin(0.5f * a), 0.0f, std::cos(0.5f * a)};
        }
    }
};

// Both cases share this one hierarchy. The static result means that Start runs once, and after a
// failure every later call returns null.
WrittenHierarchy* Written()
{
    static WrittenHierarchy hierarchy;
    static const bool started = hierarchy.Start();
    return started ? &hierarchy : nullptr;
}

void BM_WriteTransforms500_Engine(benchmark::State& state)
{
    WrittenHierarchy* hierarchy = Written();
    if (hierarchy == nullptr)
    {
        state.SkipWithError("the hierarchy could not be made");
        return;
    }
    Transform& root = TransformOf(*hierarchy->root);
    float phase = 0.0f;
    for (auto _ : state)
    {
        // Computing the sines is kept out of the timing. The phase moves on each time, so every
        // write brings values that differ from those of the iteration before.
        state.PauseTiming();
        phase += 0.1f;
        hierarchy->Fill(phase);
        state.ResumeTiming();
        WriteTransformValues(*hierarchy->constant, *hierarchy->constant->output->values, root);
    }
    benchmark::DoNotOptimize(hierarchy->children[kWrittenTransforms - 1]->GetLocalPosition());
    // Counts transforms, not calls, so the reported rate is per transform and matches the other
    // case.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWrittenTransforms);
}

void BM_WriteTransforms500_DirectSetters(benchmark::State& state)
{
    WrittenHierarchy* hierarchy = Written();
    if (hierarchy == nullptr)
    {
        state.SkipWithError("the hierarchy could not be made");
        return;
    }
    float phase = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        phase += 0.1f;
        hierarchy->Fill(phase);
        state.ResumeTiming();
        // The same arrays the engine case writes from, so both cases start from identical input
        // already in memory.
        const ValueArray& values = *hierarchy->constant->output->values;
        for (int i = 0; i < kWrittenTransforms; ++i)
        {
            const float3& p = values.m_PositionValues[i];
            const float4& q = values.m_QuaternionValues[i];
            // Value i belongs to child i because Start gave the two the same index; no lookup by
            // hash is needed here.
            hierarchy->children[size_t(i)]->SetLocalPosition(Vector3f(p.x, p.y, p.z));
            hierarchy->children[size_t(i)]->SetLocalRotation(Quaternionf(q.x, q.y, q.z, q.w));
        }
    }
    benchmark::DoNotOptimize(hierarchy->children[kWrittenTransforms - 1]->GetLocalPosition());
    state.SetItemsProcessed(int64_t(state.iterations()) * kWrittenTransforms);
}

} // namespace

BENCHMARK(BM_Retarget25_Engine)->Name("Retarget25/Engine");
BENCHMARK(BM_Retarget25_Glm)->Name("Retarget25/Glm");
BENCHMARK(BM_WriteTransforms500_Engine)->Name("WriteTransforms500/Engine");
BENCHMARK(BM_WriteTransforms500_DirectSetters)->Name("WriteTransforms500/DirectSetters");
BENCHMARK_MAIN();
