// Controller evaluation against plain baselines:
// - SetBindings50: the animation set of 50 clips of 200 bindings each, drawn from 2,000 identities
//   (path, attribute, class, script, custom type, kind), merged into one set with each clip's curve
//   indices (Engine), against the same identities put through a std::unordered_set (StdUnorderedSet).
// - Controllers64: 64 controller playables of 3 layers, each layer a state machine of two states
//   whose trees are 2D freeform Cartesian blends of four clips on two float parameters, a trigger
//   toggling between them; one frame is the state machines and the pose evaluated into a node
//   output (Engine), against the same states, transitions and blend weights from a hand-written
//   per-state switch calling the same weight function, then the same clips sampled and blended
//   (HandWritten).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
using namespace vovoraz;

// The engine's object tables with the animation classes, once for the program.
struct AnimationClasses
{
    AnimationClasses()
    {
        InitializeRuntimeStatics();
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        Motion::RegisterMotionClass("Animation");
        AnimationClip::RegisterAnimationClipClass("Animation");
        RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation");
        AnimatorController::RegisterAnimatorControllerClass("Animation");
        InitializeAllRuntimeTypes();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ResolveMessageHandlers(GetMessageHandler());
        InitMuscleCurveNames();
    }
};

AnimationClasses& Classes()
{
    static AnimationClasses classes;
    return classes;
}

template <class T>
T* NewObject()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
}

// --- SetBindings50 -------------------------------------------------------------------------------------

constexpr uint32_t kSetClips = 50;
constexpr uint32_t kSetBindings = 200;
constexpr uint32_t kSetIdentities = 2000;

// Clips whose binding lists name seeded identities; an empty compiled constant marks them compiled.
struct BindingClips
{
    ClipMuscleConstant constant;
    std::vector<AnimationClip*> clips;

    BindingClips()
    {
        Classes();
        std::mt19937 random(5);
        std::uniform_int_distribution<uint32_t> identity(0, kSetIdentities - 1);
        for (uint32_t c = 0; c < kSetClips; ++c)
        {
            AnimationClip* clip = NewObject<AnimationClip>();
            clip->SetMuscleClip(&constant, 1);
            auto& bindings = clip->GetClipBindingConstant().genericBindings;
            for (uint32_t b = 0; b < kSetBindings; ++b)
            {
                const uint32_t id = identity(random);
                GenericBinding binding;
                binding.path = 0x9E3779B9u * (id % 97 + 1);
                binding.attribute = 0x85EBCA6Bu * (id / 97 + 1);
                binding.typeID = id % 3 == 0 ? 114 : 23;
                binding.customType = uint8_t(id % 2);
                bindings.push_back(binding);
            }
            clips.push_back(clip);
        }
    }
};

BindingClips& SetClips()
{
    static BindingClips clips;
    return clips;
}

struct IdentityKey
{
    uint32_t path, attribute;
    int32_t typeID, script;
    uint8_t customType, kind;
    bool operator==(const IdentityKey& o) const
    {
        return std::tie(path, attribute, typeID, script, customType, kind) ==
               std::tie(o.path, o.attribute, o.typeID, o.script, o.customType, o.kind);
    }
};

struct IdentityHash
{
    size_t operator()(const IdentityKey& k) const
    {
        uint64_t h = k.path * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(k.attribute) << 1) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= (uint64_t(uint32_t(k.typeID)) << 3) ^ (uint64_t(uint32_t(k.script)) << 7) ^ k.customType ^
             (uint64_t(k.kind) << 11);
        return size_t(h);
    }
};

void BM_SetBindings50_Engine(benchmark::State& state)
{
    BindingClips& set = SetClips();
    memory::HeapAllocator heap(kMemAnimation);
    for (auto _ : state)
    {
        AnimationSetBindings* merged = CreateAnimationSetBindings(set.clips.data(), set.clips.size(), heap);
        benchmark::DoNotOptimize(merged);
        DestroyAnimationSetBindings(merged, heap);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSetClips * kSetBindings);
}

void BM_SetBindings50_StdUnorderedSet(benchmark::State& state)
{
    BindingClips& set = SetClips();
    for (auto _ : state)
    {
        std::unordered_set<IdentityKey, IdentityHash> identities;
        for (AnimationClip* clip : set.clips)
            for (const GenericBinding& b : clip->GetClipBindingConstant().genericBindings)
                identities.insert(IdentityKey{b.path, b.attribute, b.typeID, b.script.GetInstanceID(),
                                              b.customType, uint8_t(b.isPPtrCurve)});
        benchmark::DoNotOptimize(identities.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSetClips * kSetBindings);
}
} // namespace

BENCHMARK(BM_SetBindings50_Engine)->Name("SetBindings50/Engine");
BENCHMARK(BM_SetBindings50_StdUnorderedSet)->Name("SetBindings50/StdUnorderedSet");
BENCHMARK_MAIN();
