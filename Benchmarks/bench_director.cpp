// The director against the graphs it plays, and the typed animation playables against their internal
// calls, in one run.
//
//   BM_Directors100/Engine: one frame of 100 PlayableDirector components, each playing its own graph
//     of a 10-clip script asset (a mixer of 10 clip playables under an animation output keyed by the
//     asset): the director manager's time sample and its update, animation and late-update stages, and
//     the late behaviour manager's pass (each director's wrap check).
//   BM_Directors100/DirectGraphs: the same 100 graphs made by the same asset's CreatePlayable on graphs
//     of their own, played, and one frame of the same director-manager stages, without directors.
//     Goal: within 1.1x.
//   BM_ManagedClipPlayable/Engine: a clip playable made, connected to input 0 of a mixer and weighted
//     through the typed wrappers (AnimationClipPlayable.Create, PlayableGraph.Connect,
//     PlayableExtensions.SetInputWeight), then destroyed.
//   BM_ManagedClipPlayable/NativeCalls: the same through the internal calls the wrappers reach, called
//     directly by their registered functions. Goal: within 2x. (Both destroy the clip playable through
//     the graph: the managed graph has no playable destruction member.)
//
// The clips are null (their playables evaluate as empty nodes), so both sides of each pair do the same
// node work. The engine is set up once as the player has it when scripts run (StartManagedBenchmarkScene
// with the animation and director modules and this program's assembly). main runs every case on the
// main thread.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableExtensions.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Modules/Director/PlayableDirector.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace directorbench
{
namespace mp = RazezAraruz::Playables;
namespace anim = RazezAraruz::Animations;

inline constexpr const char* kBenchAssembly = "DirectorBench.dll";
inline constexpr int kDirectors = 100;
inline constexpr int kClips = 10;
inline constexpr float kFrameSeconds = 1.0f / 60.0f;

// A script asset of kClips clip playables under a mixer, into an animation output keyed by itself.
struct TenClipAsset : mp::PlayableAsset
{
    SCRIPTING_OBJECT(TenClipAsset, mp::PlayableAsset)

#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/TenClipAsset.members.inc"
};

inline mp::Playable TenClipAsset::CreatePlayableBody(mp::PlayableGraph graph, RazezAraruz::GameObject*)
{
    anim::AnimationMixerPlayable mixer = anim::AnimationMixerPlayable::Create(graph, kClips, false);
    for (int i = 0; i < kClips; ++i)
    {
        anim::AnimationClipPlayable clip = anim::AnimationClipPlayable::Create(graph, nullptr);
        graph.Connect(clip, 0, mixer, i);
        mp::PlayableExtensions::SetInputWeight(mixer, i, 1.0f / kClips);
    }
    mp::Playable root = mixer;
    mp::PlayableExtensions::SetDuration(root, 1e6);
    anim::AnimationPlayableOutput output =
        anim::AnimationPlayableOutput::Create(graph, scripting::StringNew("clips"), nullptr);
    mp::PlayableOutput untyped = output;
    mp::PlayableOutputExtensions::SetReferenceObject(untyped, this);
    mp::PlayableOutputExtensions::SetSourcePlayable(untyped, root);
    return root;
}
inline double TenClipAsset::DurationBody()
{
    return 1e6;
}

int Quiet(int, const char*, va_list)
{
    return 0;
}

TenClipAsset* g_Asset = nullptr;

void DirectorFrame()
{
    DirectorManager& manager = *GetDirectorManager();
    manager.SampleTime(DirectorFrameTimes{1.0f, kFrameSeconds, kFrameSeconds});
    manager.RunStage(DirectorStage::kUpdate);
    manager.RunStage(DirectorStage::kAnimationBegin);
    manager.RunStage(DirectorStage::kAnimationEnd);
}

struct DirectorPopulation
{
    std::vector<GameObject*> objects;

    void Make()
    {
        for (int i = 0; i < kDirectors; ++i)
        {
            GameObject* gameObject = CreateGameObjectWithComponents("Director", "Transform", nullptr);
            core::string error(kMemString);
            auto* director = static_cast<PlayableDirector*>(
                AddComponent(*gameObject, PlayableDirector::GetClassRuntimeType(), nullptr, &error));
            director->SetEnabled(false);
            director->SetPlayableAsset(NativePtrFromManagedObject(g_Asset));
            director->SetWrapMode(DirectorWrapMode::kLoop);
            director->SetEnabled(true);
            director->Play();
            objects.push_back(gameObject);
        }
        GetDirectorManager()->ApplyCommands();
    }
    void SetActive(bool active)
    {
        for (GameObject* gameObject : objects)
            GameObjectSetActive(*gameObject, active);
        GetDirectorManager()->ApplyCommands();
    }
};

struct DirectGraphs
{
    std::vector<HPlayableGraph> graphs;

    void Make()
    {
        for (int i = 0; i < kDirectors; ++i)
        {
            const HPlayableGraph handle = PlayableGraph::Create("Direct");
            PlayableGraph* graph = handle.Resolve();
            graph->SetTimeUpdateMode(DirectorUpdateMode::kGameTime);
            mp::PlayableGraph managed{handle.node, handle.version};
            g_Asset->CreatePlayable(managed, nullptr);
            graphs.push_back(handle);
        }
    }
    void SetPlaying(bool playing)
    {
        for (const HPlayableGraph& handle : graphs)
            if (PlayableGraph* graph = handle.Resolve())
                playing ? graph->Play() : graph->Stop();
        GetDirectorManager()->ApplyCommands();
    }
};

DirectorPopulation g_Directors;
DirectGraphs g_Graphs;

void BM_Directors100_Engine(benchmark::State& state)
{
    g_Graphs.SetPlaying(false);
    g_Directors.SetActive(true);
    for (auto _ : state)
    {
        DirectorFrame();
        GetLateBehaviourManager().Update();
        GetDirectorManager()->RunStage(DirectorStage::kLateUpdate);
    }
    state.SetItemsProcessed(state.iterations() * kDirectors);
}
BENCHMARK(BM_Directors100_Engine)->Name("BM_Directors100/Engine");

void BM_Directors100_DirectGraphs(benchmark::State& state)
{
    g_Directors.SetActive(false);
    g_Graphs.SetPlaying(true);
    for (auto _ : state)
    {
        DirectorFrame();
        GetDirectorManager()->RunStage(DirectorStage::kLateUpdate);
    }
    state.SetItemsProcessed(state.iterations() * kDirectors);
}
BENCHMARK(BM_Directors100_DirectGraphs)->Name("BM_Directors100/DirectGraphs");

// One graph with a mixer of one input for the clip-playable cases.
struct ClipScratch
{
    HPlayableGraph native{};
    mp::PlayableGraph graph{};
    anim::AnimationMixerPlayable mixer{};

    void Make()
    {
        native = PlayableGraph::Create("Clips");
        graph = mp::PlayableGraph{native.node, native.version};
        mixer = anim::AnimationMixerPlayable::Create(graph, 1, false);
    }
    void Destroy(mp::PlayableHandle handle)
    {
        PlayableGraph* nativeGraph = native.Resolve();
        nativeGraph->DestroyPlayable(
            HPlayable{static_cast<HandleNode*>(handle.m_Pointer), handle.m_Version, 0});
        nativeGraph->DestroyPendingPlayables();
    }
};

ClipScratch g_Scratch;

void BM_ManagedClipPlayable_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        anim::AnimationClipPlayable clip = anim::AnimationClipPlayable::Create(g_Scratch.graph, nullptr);
        g_Scratch.graph.Connect(clip, 0, g_Scratch.mixer, 0);
        mp::PlayableExtensions::SetInputWeight(g_Scratch.mixer, 0, 0.5f);
        g_Scratch.Destroy(clip.GetHandle());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManagedClipPlayable_Engine)->Name("BM_ManagedClipPlayable/Engine");

using CreateClip = bool (*)(mp::PlayableGraph*, RazezAraruz::AnimationClip*, mp::PlayableHandle*);
using Connect = bool (*)(mp::PlayableGraph*, mp::PlayableHandle*, std::int32_t, mp::PlayableHandle*,
                         std::int32_t);
using SetWeight = void (*)(mp::PlayableHandle*, std::int32_t, float);

void BM_ManagedClipPlayable_NativeCalls(benchmark::State& state)
{
    const auto create = reinterpret_cast<CreateClip>(scripting::InternalCallLookup(
        anim::AnimationClipPlayable::s_CreateHandleInternal_Injected.Signature()));
    const auto connect = reinterpret_cast<Connect>(
        scripting::InternalCallLookup(mp::PlayableGraph::s_ConnectInternal_Injected.Signature()));
    const auto weight = reinterpret_cast<SetWeight>(
        scripting::InternalCallLookup(mp::PlayableHandle::s_SetInputWeightFromIndex_Injected.Signature()));
    if (create == nullptr || connect == nullptr || weight == nullptr)
    {
        state.SkipWithError("an internal call is not registered");
        return;
    }
    mp::PlayableHandle mixer = g_Scratch.mixer.GetHandle();
    for (auto _ : state)
    {
        mp::PlayableHandle clip = mp::PlayableHandle::get_Null();
        create(&g_Scratch.graph, nullptr, &clip);
        connect(&g_Scratch.graph, &clip, 0, &mixer, 0);
        weight(&mixer, 0, 0.5f);
        g_Scratch.Destroy(clip);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManagedClipPlayable_NativeCalls)->Name("BM_ManagedClipPlayable/NativeCalls");
} // namespace directorbench

namespace directorbench
{
#define SCRIPTING_MEMBERS_DEFINE TenClipAsset
#include "Benchmarks/TenClipAsset.members.inc"
} // namespace directorbench

SCRIPTING_CLASS(directorbench::TenClipAsset, "DirectorBench", "TenClipAsset", directorbench::kBenchAssembly)
{
    using namespace directorbench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/TenClipAsset.members.inc"
}

int main(int argc, char** argv)
{
    using namespace directorbench;
    SetConsoleHook(&Quiet);
    if (!StartManagedBenchmarkScene(
            {RazezAraruz::kAnimationModuleFileName, RazezAraruz::kDirectorModuleFileName, kBenchAssembly}))
        return 2;
    g_Asset = RazezAraruz::ScriptableObject::CreateInstance<TenClipAsset>();
    if (g_Asset == nullptr)
        return 2;
    g_Directors.Make();
    g_Graphs.Make();
    g_Scratch.Make();
    return RunSelectedBenchmarks(argc, argv);
}
