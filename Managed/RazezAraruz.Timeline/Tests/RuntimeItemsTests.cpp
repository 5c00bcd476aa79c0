// The runtime items over a real playable graph: their tick intervals in the index, the weights, times
// and durations they give their playables, disabling after a seek away, the audio item's one seek per
// playback, and the open item.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.Timeline/RuntimeItems.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTestAssets.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Playables::FrameData;
using RazezAraruz::Playables::Playable;
using RazezAraruz::Playables::PlayableGraph;
using RazezAraruz::Playables::PlayState;
using RazezAraruz::Timeline::ExtrapolationMode;
using RazezAraruz::Timeline::IntervalIndex;
using RazezAraruz::Timeline::MixedClipItem;
using RazezAraruz::Timeline::OpenClipItem;
using RazezAraruz::Timeline::PrerollClipItem;
using RazezAraruz::Timeline::RuntimeItem;
using RazezAraruz::Timeline::SequenceClip;
using RazezAraruz::Timeline::TickTime;
using Items = scripting::List<RuntimeItem*>;

// Static initialization runs this before the test bodies; the audio test further down needs
// AudioClipPlayable from this module.
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);
[[maybe_unused]] const bool g_WarmUp = AddTestWarmUp(
    []
    {
        // The query runs on an index without items and on a fresh list, so the warm-up needs no
        // graph, clip or playable.
        IntervalIndex* index = IntervalIndex::New();
        index->IntersectsWith(0, 0, Items::New());
    });

// Each test gets a fresh graph and a mixer with one input. An item is built over a source playable
// and that mixer, driven either directly through EvaluateAt or through Frame, and judged by what
// it left behind: the source's play state, time and duration, and the weight on the mixer's input
// 0.
class RuntimeItemsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The director's class records, statics and internal-call registrations made on first use
        // stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Graph = PlayableGraph::Create();
        m_Mixer = Playable::Create(m_Graph, 1);
    }
    void TearDown() override
    {
        // The graph is destroyed before the director manager, and both before the base class tears
        // down, the reverse of the order in SetUp.
        m_Graph.Destroy();
        DestroyDirectorManager();
        EngineTest::TearDown();
    }

    // A playable on the mixer's input 0.
    Playable Source()
    {
        Playable playable = Playable::Create(m_Graph, 0);
        m_Graph.Connect(playable, 0, m_Mixer, 0);
        return playable;
    }
    // Writes the stored fields rather than going through setters, so the numbers reach the item
    // exactly as the test gives them, even a start past the tick range. The clip belongs to no
    // track and has no asset unless the test adds one.
    static SequenceClip* Clip(double start, double duration)
    {
        SequenceClip* clip = SequenceClip::New();
        clip->m_Start = start;
        clip->m_Duration = duration;
        return clip;
    }
    float Weight() { return m_Mixer.GetHandle().GetInputWeightFromIndex(0); }

    // One frame of the sequence player's loop: the covering items get the new bit, the previous
    // frame's items without it are disabled, the covering ones evaluated.
    void Frame(IntervalIndex* index, double time, std::vector<RuntimeItem*>& active, FrameData frame = {})
    {
        // Two bit values are enough, because the active list holds only items from the previous
        // frame: an item found again carries the new value, and one that was not found still
        // carries the old. The first frame queries with 1.
        m_Bit ^= 1;
        Items* current = Items::New();
        index->IntersectsWith(TickTime::NearestTick(time), m_Bit, current);
        // This has to run before the list is cleared below, since the list is the only record of
        // which items were on in the last frame.
        for (RuntimeItem* item : active)
            if (item->get_intervalBit() != m_Bit)
                item->set_enable(false);
        active.clear();
        for (std::int32_t i = 0; i < current->GetCount(); ++i)
        {
            // Nothing in this loop enables an item. EvaluateAt does that itself, which is why the
            // mixed item test finds its source playing after its first frame.
            current->Data()[i]->EvaluateAt(time, frame);
            active.push_back(current->Data()[i]);
        }
    }

    PlayableGraph m_Graph{};
    Playable m_Mixer{};
    std::int32_t m_Bit = 0;
};

TEST_F(RuntimeItemsTest, ClipItemsCoverTheirTickInterval)
{
    // One tick is 1e-12 s, so a start and a duration of 10e-12 s give the interval from tick 10 to
    // tick 20.
    SequenceClip* clip = Clip(10e-12, 10e-12);
    MixedClipItem* item = MixedClipItem::New(clip, Source(), m_Mixer);
    EXPECT_EQ(item->get_intervalStart(), 10);
    EXPECT_EQ(item->get_intervalEnd(), 20);
    IntervalIndex* index = IntervalIndex::New();
    index->Add(item);
    struct Case
    {
        std::int64_t tick;
        std::int32_t found;
    };
    // The start belongs to the interval and the end does not: tick 10 finds the item, 19 is the
    // last that does, and 20 finds nothing. Two clips that touch are therefore never both found at
    // the shared tick.
    for (const Case& c : {Case{9, 0}, Case{10, 1}, Case{19, 1}, Case{20, 0}})
    {
        Items* results = Items::New();
        index->IntersectsWith(c.tick, 1, results);
        EXPECT_EQ(results->GetCount(), c.found) << c.tick;
    }
    // The item is an IInterval: through the interface it answers its own interval and takes the tag.
    scripting::ClassRecord* interval = RazezAraruz::Timeline::IInterval::ManagedClass();
    EXPECT_TRUE(scripting::ClassIsSubclassOf(RuntimeItem::ManagedClass(), interval, true));
    EXPECT_TRUE(scripting::ClassIsSubclassOf(MixedClipItem::ManagedClass(), interval, true));
    // The methods are looked up on the interface and then resolved for this item, so the calls
    // below go through interface dispatch instead of the direct C++ calls used above.
    const auto start = scripting::ObjectGetVirtualMethod(
        item, scripting::ClassGetMethodFromName(interval, "get_intervalStart", 0));
    const auto end = scripting::ObjectGetVirtualMethod(
        item, scripting::ClassGetMethodFromName(interval, "get_intervalEnd", 0));
    const auto bit = scripting::ObjectGetVirtualMethod(
        item, scripting::ClassGetMethodFromName(interval, "set_intervalBit", 1));
    scripting::Exception* failure = nullptr;
    // A value-type result comes back boxed, so it has to be unboxed and read with its exact type,
    // a 64-bit integer.
    scripting::Object* boxedStart = scripting::RuntimeInvoke(start, item, nullptr, 0, &failure);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(*static_cast<std::int64_t*>(scripting::ObjectUnbox(boxedStart)), 10);
    scripting::Object* boxedEnd = scripting::RuntimeInvoke(end, item, nullptr, 0, &failure);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(*static_cast<std::int64_t*>(scripting::ObjectUnbox(boxedEnd)), 20);
    // A value-type argument is passed by address. The queries above tagged the item with 1, so
    // reading 41 back can only come from this call.
    std::int32_t tag = 41;
    void* arguments[] = {&tag};
    scripting::RuntimeInvoke(bit, item, arguments, 1, &failure);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(item->get_intervalBit(), 41);
    // The extrapolated span counts: held one second before, looped two after.
    SequenceClip* extrapolated = Clip(2.0, 3.0);
    extrapolated->m_PreExtrapolationMode = ExtrapolationMode::Hold;
    extrapolated->m_PostExtrapolationMode = ExtrapolationMode::Loop;
    extrapolated->SetPreExtrapolationTime(1.0);
    extrapolated->SetPostExtrapolationTime(2.0);
    MixedClipItem* wide = MixedClipItem::New(extrapolated, Source(), m_Mixer);
    // The span starts at 2 - 1 = 1 s and ends at 2 + 3 + 2 = 7 s.
    EXPECT_EQ(wide->get_intervalStart(), TickTime::NearestTick(1.0));
    EXPECT_EQ(wide->get_intervalEnd(), TickTime::NearestTick(7.0));
    // Times past the tick range raise from the interval.
    SequenceClip* far = Clip(1e8, 1.0);
    // 1e8 s would be 1e20 ticks, more than 64 bits hold. Making the item does not convert the
    // bounds; the exception comes only when one is read.
    MixedClipItem* farItem = MixedClipItem::New(far, Source(), m_Mixer);
    EXPECT_NE(CatchManaged([&] { (void)farItem->get_intervalStart(); }), nullptr);
}

// The item keeps the ticks of the bounds it last read: a clip moved, lengthened or moved past the
// tick range is read anew (a bound that failed to convert raises again and keeps nothing).
TEST_F(RuntimeItemsTest, AClipItemsBoundsFollowItsClipAfterAnEarlierRead)
{
    SequenceClip* clip = Clip(10e-12, 10e-12);
    MixedClipItem* item = MixedClipItem::New(clip, Source(), m_Mixer);
    struct Step
    {
        double start, duration;
        std::int64_t startTick, endTick;
    };
    // The steps change both bounds, then the duration alone (30 to 55), then both again, and
    // finally return to the first values. Kept ticks that were checked against only one of the two
    // fields, or never dropped, would fail one of them.
    for (const Step& step :
         {Step{10e-12, 10e-12, 10, 20}, Step{30e-12, 10e-12, 30, 40}, Step{30e-12, 25e-12, 30, 55},
          Step{0.0, 1e-12, 0, 1}, Step{10e-12, 10e-12, 10, 20}})
    {
        clip->m_Start = step.start;
        clip->m_Duration = step.duration;
        EXPECT_EQ(item->get_intervalStart(), step.startTick) << step.start;
        EXPECT_EQ(item->get_intervalEnd(), step.endTick) << step.start << " + " << step.duration;
        // The clip has not changed since the first read, so this one must give the same tick, also
        // after the end was read in between.
        EXPECT_EQ(item->get_intervalStart(), step.startTick) << "read twice";
    }
    clip->m_Start = 1e8;
    EXPECT_NE(CatchManaged([&] { (void)item->get_intervalStart(); }), nullptr);
    // Had the failed read marked the new start as known, this second read would return a tick
    // instead of raising.
    EXPECT_NE(CatchManaged([&] { (void)item->get_intervalStart(); }), nullptr)
        << "nothing kept from the failure";
    // Once the start is back in range, the same item answers again; the failure does not stick.
    clip->m_Start = 10e-12;
    EXPECT_EQ(item->get_intervalStart(), 10);
}

TEST_F(RuntimeItemsTest, AMixedItemSetsWeightTimeAndDurationAndASeekAwayDisablesIt)
{
    SequenceClip* clip = Clip(1.0, 4.0);
    clip->m_EaseInDuration = 1.0;
    Playable source = Source();
    MixedClipItem* item = MixedClipItem::New(clip, source, m_Mixer);
    // Making the item pauses its source, so nothing plays until a frame covers the clip.
    EXPECT_EQ(source.GetHandle().GetPlayState(), PlayState::Paused);
    IntervalIndex* index = IntervalIndex::New();
    index->Add(item);
    std::vector<RuntimeItem*> active;

    Frame(index, 1.5, active);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(source.GetHandle().GetPlayState(), PlayState::Playing);
    // The ease-in runs from 1.0 to 2.0 s, so 1.5 s is halfway and the weight is 0.5. The local
    // time is 1.5 - 1.0 = 0.5 s.
    EXPECT_NEAR(Weight(), 0.5f, 1e-6f);
    EXPECT_DOUBLE_EQ(source.GetHandle().GetTime(), 0.5);
    EXPECT_DOUBLE_EQ(source.GetHandle().GetDuration(), 4.0);

    Frame(index, 3.0, active);
    // 3.0 s lies past the ease-in, so the weight is full, and the local time is 3.0 - 1.0 = 2.0 s.
    EXPECT_NEAR(Weight(), 1.0f, 1e-6f);
    EXPECT_DOUBLE_EQ(source.GetHandle().GetTime(), 2.0);

    // Seek to after the clip: the next frame disables it.
    Frame(index, 9.0, active);
    // The clip covers 1 to 5 s, so the query at 9 s finds nothing and the item keeps the old bit.
    // Disabling it both pauses the source and clears its weight, so no part of the clip stays in
    // the mix.
    EXPECT_TRUE(active.empty());
    EXPECT_EQ(source.GetHandle().GetPlayState(), PlayState::Paused);
    EXPECT_EQ(Weight(), 0.0f);
    timelinetests::ReleaseCurves(clip);
}

TEST_F(RuntimeItemsTest, ExtrapolatedTimesHoldTheClipsEdges)
{
    // Eased in and out over 1 s, held 2 s before and after.
    SequenceClip* clip = Clip(2.0, 4.0);
    clip->m_Asset = timelinetests::FeatureAsset::New(RazezAraruz::Timeline::ClipFeatures::All);
    clip->m_EaseInDuration = 1.0;
    clip->m_EaseOutDuration = 1.0;
    clip->m_PreExtrapolationMode = ExtrapolationMode::Hold;
    clip->m_PostExtrapolationMode = ExtrapolationMode::Hold;
    clip->SetPreExtrapolationTime(2.0);
    clip->SetPostExtrapolationTime(2.0);
    Playable source = Source();
    MixedClipItem* item = MixedClipItem::New(clip, source, m_Mixer);
    struct Case
    {
        double time;
        float weight;
        double local;
    };
    // The clip runs from 2 to 6 s. At 1.0 s it is held at its first moment, local time 0, where
    // the ease-in still gives weight 0; at 7.0 s it is held at local time 4, where the ease-out
    // has reached 0. Inside, 3.0 s gives 1.0 and 4.0 s gives 2.0, both at full weight. The
    // duration is the whole span, 2 + 4 + 2 = 8 s.
    for (const Case& c :
         {Case{1.0, 0.0f, 0.0}, Case{3.0, 1.0f, 1.0}, Case{7.0, 0.0f, 4.0}, Case{4.0, 1.0f, 2.0}})
    {
        item->EvaluateAt(c.time, FrameData{});
        EXPECT_NEAR(Weight(), c.weight, 1e-6f) << c.time;
        EXPECT_DOUBLE_EQ(source.GetHandle().GetTime(), c.local) << c.time;
        EXPECT_DOUBLE_EQ(source.GetHandle().GetDuration(), 8.0) << c.time;
    }
    // A negative local time leaves the playable's time alone.
    source.GetHandle().SetTime(0.75);
    // The last case left the time at 2.0, so 0.75 is a value that only the line above can have
    // set.
    item->EvaluateAt(-1.0, FrameData{});
    EXPECT_DOUBLE_EQ(source.GetHandle().GetTime(), 0.75);
    timelinetests::ReleaseCurves(clip);
}

TEST_F(RuntimeItemsTest, TheAudioItemSeeksOncePerPlayback)
{
    Playable source{};
    // An exception is caught here so that the assertion below can print its class and message.
    ScriptingExceptionPtr ex = CatchManaged(
        [&] { source = RazezAraruz::Audio::AudioClipPlayable::Create(m_Graph, nullptr, false); });
    ASSERT_EQ(ex, nullptr) << ExceptionClassName(ex) << ": " << ExceptionMessage(ex);
    m_Graph.Connect(source, 0, m_Mixer, 0);
    SequenceClip* clip = Clip(2.0, 3.0);
    // The last two arguments widen the interval: it opens 1.0 s before the clip, at 2.0 - 1.0 =
    // 1.0 s, and closes 0.5 s after it, at 2.0 + 3.0 + 0.5 = 5.5 s.
    PrerollClipItem* item = PrerollClipItem::New(clip, source, m_Mixer, 1.0, 0.5);
    EXPECT_EQ(source.GetHandle().GetPlayState(), PlayState::Paused);
    EXPECT_EQ(item->get_intervalStart(), TickTime::NearestTick(1.0));
    EXPECT_EQ(item->get_intervalEnd(), TickTime::NearestTick(5.5));
    auto audio = RazezAraruz::Audio::AudioClipPlayable::FromHandle(source.GetHandle());

    FrameData playback{};
    item->EvaluateAt(1.5, playback);
    EXPECT_TRUE(item->m_Started);
    // At 1.5 s the clip is still 2.0 - 1.5 = 0.5 s away, and the seek hands that wait to the
    // playable as its start delay.
    EXPECT_DOUBLE_EQ(audio.GetStartDelay(), 0.5);
    // Plain playback does not seek again.
    item->EvaluateAt(1.75, playback);
    // A new seek at 1.75 s would have given 0.25, so an unchanged 0.5 shows that there was none.
    EXPECT_DOUBLE_EQ(audio.GetStartDelay(), 0.5);
    // A seek, a loop or an explicit evaluation does.
    struct Case
    {
        std::uint32_t flags;
        double time, delay;
    };
    // The item is already started, so it is the flag that causes each seek. The delays are again
    // the distance to the start at 2.0 s, such as 2.0 - 1.8 = 0.2.
    for (const Case& c : {Case{FrameData::kSeekOccurred, 1.8, 0.2}, Case{FrameData::kTimeLooped, 1.6, 0.4},
                          Case{FrameData::kEvaluate, 1.9, 0.1}})
    {
        FrameData frame{};
        frame.m_Flags = c.flags;
        item->EvaluateAt(c.time, frame);
        EXPECT_NEAR(audio.GetStartDelay(), c.delay, 1e-9) << c.flags;
    }
    // A held time disables the item and forgets the start.
    FrameData held{};
    held.m_Flags = FrameData::kTimeHeld;
    // Playing the source first makes the pause checked below the work of the held frame.
    source.GetHandle().Play();
    // 2.5 s lies inside the clip, so it is the flag and not the time that turns the item off.
    item->EvaluateAt(2.5, held);
    EXPECT_FALSE(item->m_Started);
    EXPECT_EQ(source.GetHandle().GetPlayState(), PlayState::Paused);
}

TEST_F(RuntimeItemsTest, TheOpenItemPlaysTheSequenceTime)
{
    Playable source = Source();
    // The open item has neither clip nor mixer, so only the play state and the time can be
    // checked, not a weight.
    OpenClipItem* item = OpenClipItem::New(source);
    EXPECT_EQ(item->get_intervalStart(), 0);
    // That is 1e18 ticks, or 1e6 s.
    EXPECT_EQ(item->get_intervalEnd(), 1000000000000000000LL);
    item->set_enable(true);
    EXPECT_EQ(source.GetHandle().GetPlayState(), PlayState::Playing);
    item->EvaluateAt(5.0, FrameData{});
    // No start is subtracted: sequence time 5.0 is also the playable's time.
    EXPECT_DOUBLE_EQ(source.GetHandle().GetTime(), 5.0);
    item->set_enable(false);
    EXPECT_EQ(source.GetHandle().GetPlayState(), PlayState::Paused);
}
} // namespace
} // namespace enginetests
