// The timeline's per-frame costs against their obvious hand-written forms, in one run.
//
//   BM_IntervalQuery10k/Engine: one query a frame of the interval index over 10,000 items (spans of
//     1 s starting every 0.1 s), the frame time moving through the sequence.
//   BM_IntervalQuery10k/LinearScan: the same question answered by scanning every item's span.
//     Goal: at least 20x faster.
//   BM_Sequence200/Engine: one sequence frame (the player's evaluation) of 20 script tracks of 10 clips.
//   BM_Sequence200/DirectPlayables: the same times, durations and weights set by a hand loop over the
//     same 200 clip playables. Goal: within 1.5x.
//
// The engine is started once as the player starts it, with the audio and timeline assemblies and the
// bench assembly; main runs every case on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/SequencePlayer.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace sequencebench
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::Playables::Playable;
using RazezAraruz::Playables::PlayableGraph;

inline constexpr const char* kBenchAssembly = "SequenceBench.dll";
inline constexpr int kItems = 10000;
inline constexpr int kTracks = 20;
inline constexpr int kClipsPerTrack = 10;

// An item with a fixed span.
struct SpanItem : RuntimeItem
{
    SCRIPTING_OBJECT(SpanItem, RuntimeItem)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/SpanItem.members.inc"
};

inline std::int64_t SpanItem::StartBody()
{
    return m_Start;
}
inline std::int64_t SpanItem::EndBody()
{
    return m_End;
}
inline void SpanItem::SetEnableBody(bool) {}
inline void SpanItem::EvaluateAtBody(double, RazezAraruz::Playables::FrameData) {}

// A clip asset every feature, making a plain playable.
struct BenchAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(BenchAsset, RazezAraruz::Playables::PlayableAsset)
    ClipFeatures FeaturesBody() { return ClipFeatures::All; }
    Playable CreatePlayableBody(PlayableGraph graph, RazezAraruz::GameObject*)
    {
        return Playable::Create(graph, 0);
    }
};

struct Spans
{
    IntervalIndex* index = nullptr;
    std::vector<SpanItem*> items;
    scripting::List<RuntimeItem*>* results = nullptr;
};

Spans& TheSpans()
{
    static Spans spans;
    if (spans.index == nullptr)
    {
        spans.index = IntervalIndex::New();
        scripting::GCHandleNew(spans.index, false);
        for (int i = 0; i < kItems; ++i)
        {
            auto* item = static_cast<SpanItem*>(scripting::ObjectNew(SpanItem::ManagedClass()));
            item->m_Start = TickTime::NearestTick(i * 0.1);
            item->m_End = TickTime::NearestTick(i * 0.1 + 1.0);
            spans.index->Add(item);
            spans.items.push_back(item);
        }
        spans.results = scripting::List<RuntimeItem*>::New(64);
        scripting::GCHandleNew(spans.results, false);
    }
    return spans;
}

std::int64_t FrameTick(std::int64_t frame)
{
    return TickTime::NearestTick(static_cast<double>(frame % 9990) * 0.1 + 0.05);
}

void BM_IntervalQuery_Engine(benchmark::State& state)
{
    Spans& spans = TheSpans();
    std::int64_t frame = 0;
    std::int32_t bit = 0;
    for (auto _ : state)
    {
        spans.results->Clear();
        bit ^= 1;
        spans.index->IntersectsWith(FrameTick(frame++), bit, spans.results);
        benchmark::DoNotOptimize(spans.results->GetCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntervalQuery_Engine)->Name("BM_IntervalQuery10k/Engine");

void BM_IntervalQuery_LinearScan(benchmark::State& state)
{
    Spans& spans = TheSpans();
    std::int64_t frame = 0;
    std::int32_t bit = 0;
    for (auto _ : state)
    {
        spans.results->Clear();
        bit ^= 1;
        const std::int64_t tick = FrameTick(frame++);
        for (SpanItem* item : spans.items)
            if (item->m_Start <= tick && tick < item->m_End)
            {
                item->m_IntervalBit = bit;
                spans.results->Add(item);
            }
        benchmark::DoNotOptimize(spans.results->GetCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntervalQuery_LinearScan)->Name("BM_IntervalQuery10k/LinearScan");

struct Sequence
{
    PlayableGraph graph{};
    Playable root = Playable::Null;
    SequencePlayer* player = nullptr;
    std::vector<SequenceClip*> clips;
    std::vector<Playable> playables; // per clip
    std::vector<Playable> mixers;    // per clip: its track's mixer
    std::vector<int> ports;          // per clip: its port on the mixer
};

Sequence& TheSequence()
{
    static Sequence sequence;
    if (sequence.player != nullptr)
        return sequence;
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<SequenceAsset>();
    scripting::GCHandleNew(asset, false);
    auto* owner =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    owner->ConstructWithName(scripting::StringNew("Director"));
    scripting::GCHandleNew(owner, false);
    for (int t = 0; t < kTracks; ++t)
    {
        auto* track = asset->CreateTrack<ScriptSequenceTrack>(nullptr, nullptr);
        for (int c = 0; c < kClipsPerTrack; ++c)
        {
            SequenceClip* clip = track->CreateClipFromPlayableAsset(
                RazezAraruz::ScriptableObject::CreateInstance<BenchAsset>());
            clip->set_start(c * 1.0 + t * 0.01);
            clip->set_duration(0.9);
            sequence.clips.push_back(clip);
        }
    }
    sequence.graph = PlayableGraph::Create();
    sequence.root = asset->CreatePlayable(sequence.graph, owner);
    sequence.player = static_cast<SequencePlayer*>(
        sequence.root.GetHandle().GetObjectOfClass(SequencePlayer::ManagedClass()));
    for (int t = 0; t < kTracks; ++t)
    {
        Playable mixer{sequence.root.GetHandle().GetInputHandle(t)};
        for (int c = 0; c < kClipsPerTrack; ++c)
        {
            sequence.playables.push_back(Playable{mixer.GetHandle().GetInputHandle(c)});
            sequence.mixers.push_back(mixer);
            sequence.ports.push_back(c);
        }
    }
    return sequence;
}

double FrameTime(std::int64_t frame)
{
    return static_cast<double>(frame % 600) / 60.0;
}

void BM_Sequence_Engine(benchmark::State& state)
{
    Sequence& sequence = TheSequence();
    if (sequence.player == nullptr)
    {
        state.SkipWithError("no sequence");
        return;
    }
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        sequence.root.GetHandle().SetTime(FrameTime(frame++));
        sequence.player->Evaluate(sequence.root, {});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sequence_Engine)->Name("BM_Sequence200/Engine");

void BM_Sequence_DirectPlayables(benchmark::State& state)
{
    Sequence& sequence = TheSequence();
    if (sequence.player == nullptr)
    {
        state.SkipWithError("no sequence");
        return;
    }
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        const double time = FrameTime(frame++);
        for (std::size_t i = 0; i < sequence.clips.size(); ++i)
        {
            SequenceClip* clip = sequence.clips[i];
            const bool inside = time >= clip->m_Start && time < clip->m_Start + clip->m_Duration;
            sequence.mixers[i].GetHandle().SetInputWeightFromIndex(sequence.ports[i], inside ? 1.0f : 0.0f);
            if (inside)
            {
                sequence.playables[i].GetHandle().SetTime(time - clip->m_Start);
                sequence.playables[i].GetHandle().SetDuration(clip->m_Duration);
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sequence_DirectPlayables)->Name("BM_Sequence200/DirectPlayables");
} // namespace sequencebench

namespace sequencebench
{
#define SCRIPTING_MEMBERS_DEFINE SpanItem
#include "Benchmarks/SpanItem.members.inc"
} // namespace sequencebench

SCRIPTING_CLASS(sequencebench::SpanItem, "SequenceBench", "SpanItem", sequencebench::kBenchAssembly)
{
    using RazezAraruz::Timeline::RuntimeItemVirtuals;
    using namespace sequencebench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/SpanItem.members.inc"
}
SCRIPTING_CLASS(sequencebench::BenchAsset, "SequenceBench", "BenchAsset", sequencebench::kBenchAssembly)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
    SCRIPTING_OVERRIDE_AS(RazezAraruz::Timeline::IClipFeatureSourceVirtuals, ClipFeatures, FeaturesBody,
                          "get_clipFeatures");
    SCRIPTING_OVERRIDE_AS(PlayableAssetVirtuals, CreatePlayable, CreatePlayableBody, "CreatePlayable");
}

int main(int argc, char** argv)
{
    if (!StartManagedBenchmarkScene({RazezAraruz::kAudioModuleFileName,
                                     RazezAraruz::Timeline::kTimelineFileName,
                                     sequencebench::kBenchAssembly}))
        return 2;
    return RunSelectedBenchmarks(argc, argv);
}
