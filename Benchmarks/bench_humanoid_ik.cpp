// Limb IK against a plain baseline:
// - LimbIK4: the four limbs of a body (two legs, two arms; three bones each below a common root)
//   brought to four goals with the stretch, the two-bone solve and the hint, recomputing each limb's
//   chain between the steps as the humanoid IK pass does (Engine), against a plain law-of-cosines
//   two-bone solver with a pole turn written over glm on the same limbs and goals (GlmTwoBone).
// Every iteration starts both from copies of the same pose; nothing is allocated in the timed loops.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "Runtime/Animation/Vovoraz/LimbIK.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace
{
using namespace vovoraz;

constexpr int kLimbs = 4;
constexpr int kNodes = 1 + 3 * kLimbs;

float4 AxisAngle(float x, float y, float z, float angle)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(0.5f * angle) / n;
    return float4{x * s, y * s, z * s, std::cos(0.5f * angle)};
}

// A root with four limbs of bones 0.45 and 0.42 long; every middle joint bent a little, with a joint
// frame of wide limits.
struct Body
{
    std::vector<SkeletonNode> nodes;
    std::vector<uint32_t> ids;
    std::vector<Axes> axes{1};
    Skeleton skeleton;
    std::vector<xform> rest;
    std::vector<xform> local;
    std::vector<xform> global;
    SkeletonPose localPose;
    SkeletonPose globalPose;
    float3 goals[kLimbs];
    float3 hints[kLimbs];

    Body() : nodes(kNodes), ids(kNodes), rest(kNodes), local(kNodes), global(kNodes)
    {
        axes[0].m_LimitMin = float4{-3.0f, -3.0f, -3.0f, 0.0f};
        axes[0].m_LimitMax = float4{3.0f, 3.0f, 3.0f, 0.0f};
        nodes[0] = SkeletonNode{-1, -1};
        const float3 offsets[kLimbs] = {
            {0.1f, 0, 0, 0}, {-0.1f, 0, 0, 0}, {0.2f, 0.5f, 0, 0}, {-0.2f, 0.5f, 0, 0}};
        for (int limb = 0; limb < kLimbs; ++limb)
        {
            const int u = 1 + 3 * limb;
            nodes[u] = SkeletonNode{0, -1};
            nodes[u + 1] = SkeletonNode{u, 0};
            nodes[u + 2] = SkeletonNode{u + 1, -1};
            rest[u].t = offsets[limb];
            rest[u].q = AxisAngle(0, 0, 1, -1.5f + 0.2f * limb);
            rest[u + 1].t = float3{0.45f, 0, 0, 0};
            rest[u + 1].q = AxisAngle(0, 0, 1, 0.3f);
            rest[u + 2].t = float3{0.42f, 0, 0, 0};
            goals[limb] = offsets[limb] + float3{0.25f * (limb % 2 == 0 ? 1.0f : -1.0f), -0.6f, 0.2f, 0};
            hints[limb] = offsets[limb] + float3{0, -0.4f, 1.0f, 0};
        }
        for (int i = 0; i < kNodes; ++i)
            ids[size_t(i)] = 100u + uint32_t(i);
        skeleton.m_NodeCount = kNodes;
        skeleton.m_Nodes.Set(nodes.data());
        skeleton.m_NodeIDs.Set(ids.data());
        skeleton.m_AxesCount = 1;
        skeleton.m_AxesList.Set(axes.data());
        localPose.m_Count = kNodes;
        localPose.m_Poses.Set(local.data());
        globalPose.m_Count = kNodes;
        globalPose.m_Poses.Set(global.data());
    }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // The rest pose and its global pose, computed once: every iteration starts from copies, as the
    // baseline does.
    void Prepare()
    {
        local = rest;
        SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
        restGlobal = global;
    }
    void Reset()
    {
        local = rest;
        global = restGlobal;
    }
    std::vector<xform> restGlobal;
};

void BM_LimbIK4_Engine(benchmark::State& state)
{
    Body body;
    body.Prepare();
    const float4 stretch{0.05f, 0.05f, 0.05f, 0.05f};
    for (auto _ : state)
    {
        body.Reset();
        for (int limb = 0; limb < kLimbs; ++limb)
        {
            const int u = 1 + 3 * limb, m = u + 1, n = u + 2;
            xform goal;
            goal.t = body.goals[limb];
            LimbStretch(body.skeleton, u, m, n, &goal.t, &stretch, body.localPose, body.globalPose);
            SkeletonPoseComputeGlobalChain(body.skeleton, body.localPose, body.globalPose, n, u);
            LimbSolveTwoBone(body.skeleton, u, m, n, &goal, 1.0f, body.localPose, body.globalPose);
            SkeletonPoseComputeGlobalChain(body.skeleton, body.localPose, body.globalPose, n, u);
            LimbSolveHint(body.skeleton, u, m, n, &body.hints[limb], 1.0f, body.localPose, body.globalPose,
                          0.05f);
        }
        benchmark::DoNotOptimize(body.local.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLimbs);
}

// The baseline limb: the same local translations and rotations, solved in world space with glm.
struct GlmBone
{
    glm::vec3 t;
    glm::quat q;
};

glm::quat FromTo(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 axis = glm::cross(a, b);
    const glm::quat r(glm::dot(a, b) + glm::length(a) * glm::length(b), axis.x, axis.y, axis.z);
    const float length = glm::length(r);
    return length > 1e-12f ? r / length : glm::quat(1, 0, 0, 0);
}

void BM_LimbIK4_GlmTwoBone(benchmark::State& state)
{
    Body body;
    std::vector<GlmBone> rest(kNodes), local(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        const xform& x = body.rest[size_t(i)];
        rest[size_t(i)] = GlmBone{glm::vec3(x.t.x, x.t.y, x.t.z), glm::quat(x.q.w, x.q.x, x.q.y, x.q.z)};
    }
    for (auto _ : state)
    {
        local = rest;
        const glm::quat rootQ = local[0].q;
        const glm::vec3 rootT = local[0].t;
        for (int limb = 0; limb < kLimbs; ++limb)
        {
            const size_t u = size_t(1 + 3 * limb), m = u + 1, n = u + 2;
            const glm::vec3 target(body.goals[limb].x, body.goals[limb].y, body.goals[limb].z);
            const glm::vec3 hint(body.hints[limb].x, body.hints[limb].y, body.hints[limb].z);
            // World transforms of the chain.
            glm::quat qu = rootQ * local[u].q;
            const glm::vec3 a = rootT + rootQ * local[u].t;
            glm::quat qm = qu * local[m].q;
            const glm::vec3 b = a + qu * local[m].t;
            const glm::vec3 c = b + qm * local[n].t;
            const float la = glm::length(b - a), lb = glm::length(c - b);
            const float d = glm::clamp(glm::length(target - a), 1e-6f, la + lb);
            // Law of cosines: the interior angle at the middle joint, then the bend about the limb normal.
            const float cosTarget = glm::clamp((la * la + lb * lb - d * d) / (2 * la * lb), -1.0f, 1.0f);
            const float cosCurrent =
                glm::clamp((la * la + lb * lb - glm::dot(c - a, c - a)) / (2 * la * lb), -1.0f, 1.0f);
            glm::vec3 normal = glm::cross(b - a, c - b);
            const float normalLength = glm::length(normal);
            if (normalLength > 1e-9f)
            {
                normal /= normalLength;
                const glm::quat bend = glm::angleAxis(std::acos(cosCurrent) - std::acos(cosTarget), normal);
                qm = glm::normalize(bend * qm);
            }
            const glm::vec3 end = b + qm * local[n].t;
            // Aim the upper bone, then turn the limb about its axis toward the pole.
            const glm::quat aim = FromTo(end - a, target - a);
            qu = glm::normalize(aim * qu);
            const glm::vec3 axis = glm::normalize(target - a);
            const glm::vec3 middle = a + qu * local[m].t;
            const glm::vec3 k = (middle - a) - axis * glm::dot(middle - a, axis);
            const glm::vec3 h = (hint - a) - axis * glm::dot(hint - a, axis);
            if (glm::length(k) > 1e-6f && glm::length(h) > 1e-6f)
                qu = glm::normalize(FromTo(k, h) * qu);
            qm = glm::normalize(aim * qm);
            local[u].q = glm::normalize(glm::conjugate(rootQ) * qu);
            local[m].q = glm::normalize(glm::conjugate(qu) * qm);
        }
        benchmark::DoNotOptimize(local.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLimbs);
}

} // namespace

BENCHMARK(BM_LimbIK4_Engine)->Name("LimbIK4/Engine");
BENCHMARK(BM_LimbIK4_GlmTwoBone)->Name("LimbIK4/GlmTwoBone");
BENCHMARK_MAIN();
