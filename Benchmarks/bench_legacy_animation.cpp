// Legacy animation binding and blending against plain baselines:
// - Blend8States40: 8 states on 2 layers whose clips each animate the local positions of 40
//   transforms; one sample is the binder's blend of the active states (Engine), against the same
//   curves evaluated and summed with precomputed weights and written to the same transforms
//   (PlainWeightedSum).
// - Rebind100: the key set of 100 clips of 20 curves each, drawn from 500 identities (path, type,
//   attribute, script), every key hashed and numbered (Engine), against the same identities numbered
//   through a std::unordered_map keyed by the same texts (StdUnorderedMap).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Legacy/LegacyCurveBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"

namespace
{
// Times two parts of legacy animation against plain baselines: blending weighted states into
// transforms, and numbering curve identities. Each pair of cases shares one fixture, built by
// Scene or Rebind on first use, outside the timed loop. BlendScene binds its clips' curves to its
// bones and stores the weights that the plain sum needs; RebindData fixes a sequence of picks that
// both key tables insert in the same order. The fixtures seed their generators with constants, so
// repeated runs of a build do the same work.
constexpr int kStates = 8;
constexpr int kTransforms = 40;

// Both fixtures call this because a filter may leave either one to run first; the static makes the
// class list initialise once, and a failure ends the process.
void StartEngine()
{
    static const bool started = []
    {
        if (!InitializeEngineClassList())
            std::abort();
        return true;
    }();
    (void)started;
}

Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(GameObjectQueryComponent(gameObject, Transform::GetClassRuntimeType()));
}

// A root with 40 children "B0" ... "B39", and 8 clips of a seeded position curve on each child.
struct BlendScene
{
    Transform* root = nullptr;
    std::vector<Transform*> bones;
    std::vector<AnimationClip*> clips;
    // Held by pointer so that the addresses in pointers stay valid while this vector grows.
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<AnimationState*> pointers;
    LegacyCurveBinder binder;
    float weights[kStates][kTransforms] = {};

    // The bones are named and parented before RebindCurves, since the clips refer to them by path
    // below root.
    BlendScene()
    {
        StartEngine();
        GameObject* rootObject = CreateGameObjectWithComponents("Root", "Transform", nullptr);
        root = TransformOf(*rootObject);
        for (int i = 0; i < kTransforms; ++i)
        {
            const std::string name = "B" + std::to_string(i);
            GameObject* bone = CreateGameObjectWithComponents(name.c_str(), "Transform", nullptr);
            bones.push_back(TransformOf(*bone));
            TransformBindings::SetParent(*bones.back(), root, false);
        }
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (int s = 0; s < kStates; ++s)
        {
            auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
                nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
            clip->SetLegacy(true);
            for (int i = 0; i < kTransforms; ++i)
            {
                AnimationCurveVector3 curve;
                // Keys at 0, 0.25, 0.5, 0.75 and 1 second; the sample times set below, about 0.05
                // to 0.75, fall inside that range.
                for (int k = 0; k < 5; ++k)
                    curve.m_Curve.push_back(
                        KeyframeVector3(0.25f * k, Vector3f(value(random), value(random), value(random))));
                clip->AddPositionCurve(curve, ("B" + std::to_string(i)).c_str());
            }
            clips.push_back(clip);
            states.push_back(std::make_unique<AnimationState>());
            AnimationState& state = *states.back();
            state.InitState("S", clip, 0.0, WrapMode::Loop, false);
            state.SetFlag(AnimationState::kEnabled, true);
            // States 0 to 3 go to layer 1 and 4 to 7 to layer 0, with weights rising from 0.1 to
            // 0.45.
            state.m_Layer = s < kStates / 2 ? 1 : 0;
            state.m_Weight = 0.1f + 0.05f * s;
            // Set directly and not advanced by the cases, so the plain sum evaluates its curves at
            // the same times in each iteration.
            state.m_WrappedTime = 0.1f * s + 0.05f;
            pointers.push_back(&state);
        }
        binder.RebindCurves(root, pointers.data(), pointers.size());
        // One blend before the loop, so that any first-call work in the binder is not timed.
        binder.Blend(pointers.data(), pointers.size());
        // The precomputed weights: what the binder gives every target (one mask for all of them).
        float perState[kStates];
        // One bit per state: (1 << 8) - 1 = 255 marks all eight as animating the target. The shift
        // needs kStates below 32.
        ComputeStateWeights(pointers.data(), pointers.size(), perState, (1u << kStates) - 1);
        for (int s = 0; s < kStates; ++s)
            for (int i = 0; i < kTransforms; ++i)
                weights[s][i] = perState[s];
    }
};

BlendScene& Scene()
{
    static BlendScene scene;
    return scene;
}

void BM_Blend8States40_Engine(benchmark::State& run)
{
    BlendScene& scene = Scene();
    for (auto _ : run)
    {
        scene.binder.Blend(scene.pointers.data(), scene.pointers.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blend8States40_Engine)->Name("Blend8States40/Engine");

// Does 40 * 8 = 320 curve evaluations per iteration. Curve i of each clip must belong to bone i,
// which holds because the constructor adds both in the order B0 to B39.
void BM_Blend8States40_PlainWeightedSum(benchmark::State& run)
{
    BlendScene& scene = Scene();
    for (auto _ : run)
    {
        for (int i = 0; i < kTransforms; ++i)
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (int s = 0; s < kStates; ++s)
            {
                Vector3f value;
                AnimationCurveEvaluateWithoutCache(scene.clips[s]->GetPositionCurves()[i].curve,
                                                   scene.states[s]->m_WrappedTime, value);
                sum = sum + value * scene.weights[s][i];
            }
            scene.bones[i]->SetLocalPosition(sum);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blend8States40_PlainWeightedSum)->Name("Blend8States40/PlainWeightedSum");

// --- Rebind100 ---------------------------------------------------------------------------------------

constexpr int kClips = 100;
// 100 * 20 = 2,000 picks from 500 identities, about four per identity, so at least 1,500
// insertions meet a key already present.
constexpr int kCurvesPerClip = 20;
constexpr int kIdentities = 500;

// Owns the texts that the keys of both tables point into, so identities must not change while a
// table is in use.
struct Identity
{
    std::string path;
    const RuntimeTypeRecord* type;
    std::string attribute;
    int32_t script;
};

struct RebindData
{
    std::vector<Identity> identities;
    std::vector<int> picks; // kClips × kCurvesPerClip identity indices

    RebindData()
    {
        StartEngine();
        const char* attributes[] = {"m_LocalPosition", "m_LocalRotation", "m_LocalScale", "m_Color.r",
                                    "m_Alpha"};
        // i / 5 and i % 5 make each pair of path and attribute unique, and every seventh entry
        // gets a script: i = 7 gives Body/Arm1/Hand, m_LocalScale and 1007, while i = 8 gives the
        // same path, m_Color.r and 0.
        for (int i = 0; i < kIdentities; ++i)
            identities.push_back({"Body/Arm" + std::to_string(i / 5) + "/Hand",
                                  Transform::GetClassRuntimeType(), attributes[i % 5],
                                  (i % 7) == 0 ? 1000 + i : 0});
        std::mt19937 random(11);
        std::uniform_int_distribution<int> pick(0, kIdentities - 1);
        for (int i = 0; i < kClips * kCurvesPerClip; ++i)
            picks.push_back(pick(random));
    }
};

RebindData& Rebind()
{
    static RebindData data;
    return data;
}

void BM_Rebind100_Engine(benchmark::State& run)
{
    RebindData& data = Rebind();
    for (auto _ : run)
    {
        // Built anew in each iteration, so growing and freeing the table is part of the timing, as
        // in the map case.
        CurveKeySet set;
        for (int pick : data.picks)
        {
            const Identity& identity = data.identities[static_cast<size_t>(pick)];
            // The hash is computed from path and attribute only, again for each pick, repeats
            // included; type and script travel in the key beside it.
            CurveKey key{identity.path.c_str(), identity.type, identity.attribute.c_str(), identity.script,
                         ComputeCurveKeyHash(identity.path.c_str(), identity.attribute.c_str())};
            benchmark::DoNotOptimize(set.Insert(key));
        }
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_Rebind100_Engine)->Name("Rebind100/Engine");

struct IdentityKey
{
    std::string_view path;
    const RuntimeTypeRecord* type;
    std::string_view attribute;
    int32_t script;
    bool operator==(const IdentityKey& other) const
    {
        return path == other.path && type == other.type && attribute == other.attribute &&
               script == other.script;
    }
};

struct IdentityHash
{
    size_t operator()(const IdentityKey& key) const
    {
        const size_t a = std::hash<std::string_view>()(key.path);
        const size_t b = std::hash<std::string_view>()(key.attribute);
        // The multiplication makes the two texts count differently: with a plain XOR, swapping
        // path and attribute would give the same hash, and two equal texts would cancel out.
        return a ^ (b * 0x9e3779b97f4a7c15ull) ^ std::hash<const void*>()(key.type) ^
               static_cast<size_t>(key.script);
    }
};

void BM_Rebind100_StdUnorderedMap(benchmark::State& run)
{
    RebindData& data = Rebind();
    for (auto _ : run)
    {
        std::unordered_map<IdentityKey, int32_t, IdentityHash> map;
        for (int pick : data.picks)
        {
            const Identity& identity = data.identities[static_cast<size_t>(pick)];
            const IdentityKey key{identity.path, identity.type, identity.attribute, identity.script};
            // map.size() is evaluated before the insertion, so a new key gets the next free number
            // and a repeated key keeps its own: picks A, B, A yield 0, 1, 0.
            auto inserted = map.try_emplace(key, static_cast<int32_t>(map.size()));
            benchmark::DoNotOptimize(inserted.first->second);
        }
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_Rebind100_StdUnorderedMap)->Name("Rebind100/StdUnorderedMap");
} // namespace

BENCHMARK_MAIN();
