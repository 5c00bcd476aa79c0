// Script audio filters: a behaviour whose script has OnAudioFilterRead gets a kit unit through the
// audio module, bypassed while the behaviour is disabled; processing hands the script the block and
// takes back what it wrote (nothing when the behaviour is disabled or the script raised, and never
// more than the narrower side holds); a release waits for a call in progress; the listener puts the
// filters of its game object into the effects group and the mixer thread runs them; a reload keeps
// each unit's bypass.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
// What the script does and saw; the mixer thread and a test thread call it.
struct FilterSeen
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int32_t> channels;
    std::vector<size_t> lengths;
    bool raise = false;
    bool waitAtGate = false;
    bool entered = false;
    bool gateOpen = false;
    bool returned = false;
};
FilterSeen g_Filter;

struct FilterScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FilterScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Audio/Public/Tests/FilterScript.members.inc"
};

inline void FilterScript::OnAudioFilterRead(scripting::Array* data, std::int32_t channels)
{
    bool raise = false;
    {
        std::unique_lock<std::mutex> lock(g_Filter.mutex);
        g_Filter.channels.push_back(channels);
        g_Filter.lengths.push_back(scripting::ArrayLength(data));
        raise = g_Filter.raise;
        if (g_Filter.waitAtGate)
        {
            g_Filter.entered = true;
            g_Filter.changed.notify_all();
            g_Filter.changed.wait_for(lock, std::chrono::seconds(60), [] { return g_Filter.gateOpen; });
        }
    }
    for (size_t i = 0; i < scripting::ArrayLength(data); ++i)
        scripting::ArrayData<float>(data)[i] *= 0.5f;
    {
        std::lock_guard<std::mutex> lock(g_Filter.mutex);
        g_Filter.returned = true;
    }
    if (raise)
        scripting::Raise(scripting::ExceptionNewArgument("the filter gave up", nullptr));
}
} // namespace enginetests

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE FilterScript
#include "Modules/Audio/Public/Tests/FilterScript.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::FilterScript, "AudioFilterFixture", "FilterScript",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Audio/Public/Tests/FilterScript.members.inc"
}

namespace enginetests
{
namespace
{
class AudioCustomFilterTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        {
            std::lock_guard<std::mutex> lock(g_Filter.mutex);
            g_Filter.channels.clear();
            g_Filter.lengths.clear();
            g_Filter.raise = g_Filter.waitAtGate = g_Filter.entered = g_Filter.gateOpen = g_Filter.returned =
                false;
        }
        audio = NewManagerObject<AudioManager>();
        audio->GetSettings().dspBufferSize = 256;
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
        AudioModuleStart();
        audio->GetScriptBuffers();
    }
    void TearDown() override
    {
        for (int32_t id : made)
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceID(id)))
                DestroyGameObjectHierarchy(*gameObject);
        made.clear();
        AudioModuleStop();
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        ScriptedEngineTest::TearDown();
    }

    MonoBehaviour* FilterOn(GameObject& gameObject)
    {
        MonoBehaviour* behaviour = AddScript(gameObject, FilterScript::ManagedClass());
        EXPECT_NE(behaviour, nullptr);
        return behaviour;
    }
    GameObject* NewObject(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    static AudioCustomFilter* FilterOf(MonoBehaviour& behaviour)
    {
        return static_cast<AudioCustomFilter*>(behaviour.GetAudioCustomFilterIfCreated());
    }
    // One processing call as the mixer thread makes it.
    static SoundKit::Result Process(SoundKit::DSP* dsp, std::vector<float>& in, std::vector<float>& out,
                                    unsigned int frames, int inChannels, int outChannels)
    {
        SoundKit::DSPState state;
        state.instance = dsp;
        dsp->getUserData(&state.pluginData);
        return AudioCustomFilter::CustomFilterRead(&state, in.data(), out.data(), frames, inChannels,
                                                   outChannels);
    }
    static bool Bypassed(SoundKit::DSP* dsp)
    {
        bool bypass = false;
        EXPECT_EQ(dsp->getBypass(&bypass), SoundKit::Result::Ok);
        return bypass;
    }

    AudioManager* audio = nullptr;
    std::vector<int32_t> made;
};

// Enabled, the script halves the block it is given; disabled (bypassed), nothing is written and the
// script is not called; a script that raises leaves the output as it was; a narrower output receives
// only its own channels' worth.
TEST_F(AudioCustomFilterTest, TheScriptProcessesTheBlockOnlyWhileItsBehaviourIsEnabled)
{
    MonoBehaviour* behaviour = FilterOn(*NewObject("filtered"));
    ASSERT_NE(behaviour, nullptr);
    auto* dsp = static_cast<SoundKit::DSP*>(MonoBehaviourGetAudioCustomFilter(*behaviour));
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(MonoBehaviourGetExistingAudioCustomFilter(*behaviour), dsp) << "one filter per behaviour";
    EXPECT_FALSE(Bypassed(dsp)) << "the behaviour is enabled";

    struct Case
    {
        bool enabled;
        bool raise;
        int outChannels;
        bool written;
    };
    const Case cases[] = {
        {true, false, 2, true}, {false, false, 2, false}, {true, true, 2, false}, {true, false, 1, true}};
    for (const Case& c : cases)
    {
        behaviour->SetEnabled(c.enabled);
        EXPECT_EQ(Bypassed(dsp), !c.enabled);
        {
            std::lock_guard<std::mutex> lock(g_Filter.mutex);
            g_Filter.raise = c.raise;
            g_Filter.lengths.clear();
        }
        std::vector<float> in = {0.2f, -0.4f, 0.6f, -0.8f, 1.0f, 0.0f, 0.5f, -0.5f};
        std::vector<float> out(size_t(4 * c.outChannels), 9.0f);
        EXPECT_EQ(Process(dsp, in, out, 4, 2, c.outChannels), SoundKit::Result::Ok);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], c.written ? in[i] * 0.5f : 9.0f)
                << "enabled " << c.enabled << " raise " << c.raise << " out " << c.outChannels << " at " << i;
        std::lock_guard<std::mutex> lock(g_Filter.mutex);
        EXPECT_EQ(g_Filter.lengths, c.enabled ? std::vector<size_t>{8} : std::vector<size_t>{});
    }
}

// A release while the script runs waits for it to return; the filter then has no unit until it asks
// for one again, which comes back bypassed as every new unit does.
TEST_F(AudioCustomFilterTest, AReleaseDuringTheScriptWaitsForItToReturn)
{
    MonoBehaviour* behaviour = FilterOn(*NewObject("filtered"));
    ASSERT_NE(behaviour, nullptr);
    auto* dsp = static_cast<SoundKit::DSP*>(MonoBehaviourGetAudioCustomFilter(*behaviour));
    ASSERT_NE(dsp, nullptr);
    {
        std::lock_guard<std::mutex> lock(g_Filter.mutex);
        g_Filter.waitAtGate = true;
    }
    std::vector<float> in(4, 0.5f);
    std::vector<float> out(4, 0.0f);
    std::thread mixer([&] { Process(dsp, in, out, 2, 2, 2); });
    {
        std::unique_lock<std::mutex> lock(g_Filter.mutex);
        ASSERT_TRUE(
            g_Filter.changed.wait_for(lock, std::chrono::seconds(60), [] { return g_Filter.entered; }));
        g_Filter.gateOpen = true;
        g_Filter.changed.notify_all();
    }
    FilterOf(*behaviour)->ReleaseDSP();
    {
        std::lock_guard<std::mutex> lock(g_Filter.mutex);
        EXPECT_TRUE(g_Filter.returned) << "the release came back before the script did";
    }
    mixer.join();
    EXPECT_EQ(out, std::vector<float>(4, 0.25f));
    EXPECT_EQ(FilterOf(*behaviour)->GetDSP(), nullptr);
    SoundKit::DSP* again = FilterOf(*behaviour)->GetOrCreateDSP();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Bypassed(again));
}

// A listener puts its game object's script filter into the effects group, so the mixer runs the
// script on every block heard; a filter an audio source plays stays with the source (logged).
TEST_F(AudioCustomFilterTest, TheListenersFilterRunsOnTheMixerThreadForEveryBlock)
{
    GameObject* ears = NewObject("ears");
    MonoBehaviour* behaviour = FilterOn(*ears);
    ASSERT_NE(behaviour, nullptr);
    core::string error(kMemString);
    auto* listener = static_cast<AudioListener*>(
        AddComponent(*ears, AudioListener::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(listener, nullptr) << error.c_str();
    AudioCustomFilter* filter = FilterOf(*behaviour);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetListener(), listener);
    EXPECT_FALSE(Bypassed(filter->GetDSP()));

    for (int i = 0; i < 4; ++i)
    {
        clock.Advance(0.1);
        audio->Update();
    }
    {
        std::lock_guard<std::mutex> lock(g_Filter.mutex);
        ASSERT_FALSE(g_Filter.channels.empty()) << "the mixer ran the script";
        for (size_t i = 0; i < g_Filter.channels.size(); ++i)
        {
            EXPECT_EQ(g_Filter.channels[i], 2);
            EXPECT_EQ(g_Filter.lengths[i], 256u * 2u) << "one block of both channels";
        }
    }

    auto* source =
        static_cast<AudioSource*>(AddComponent(*ears, AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    filter->SetPlayingSource(source);
    LogCapture log;
    listener->ApplyFilters();
    EXPECT_EQ(log.Count("GameObject has both an AudioSource and an AudioListener attached."), 1u);
    filter->SetPlayingSource(nullptr);
}

// A script filter added after the listener joins the chain when it is added.
TEST_F(AudioCustomFilterTest, AFilterAddedToTheListenersObjectJoinsItsChain)
{
    GameObject* ears = NewObject("ears");
    core::string error(kMemString);
    auto* listener = static_cast<AudioListener*>(
        AddComponent(*ears, AudioListener::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(listener, nullptr) << error.c_str();
    MonoBehaviour* behaviour = FilterOn(*ears);
    ASSERT_NE(behaviour, nullptr);
    AudioCustomFilter* filter = FilterOf(*behaviour);
    ASSERT_NE(filter, nullptr) << "the listener asked for the new behaviour's filter";
    EXPECT_EQ(filter->GetListener(), listener);
    ASSERT_NE(filter->GetDSP(), nullptr);
    EXPECT_FALSE(Bypassed(filter->GetDSP()));
}

// A source without a clip plays its object's script filter alone; letting the filter's unit go stops
// the source.
TEST_F(AudioCustomFilterTest, ReleasingTheFilterASourcePlaysAloneStopsTheSource)
{
    GameObject* player = NewObject("player");
    MonoBehaviour* behaviour = FilterOn(*player);
    ASSERT_NE(behaviour, nullptr);
    core::string error(kMemString);
    auto* source =
        static_cast<AudioSource*>(AddComponent(*player, AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    source->Play();
    AudioCustomFilter* filter = FilterOf(*behaviour);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetPlayingSource(), source);
    EXPECT_TRUE(source->IsPlaying());
    filter->ReleaseDSP();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(filter->GetPlayingSource(), nullptr);
}

// A reload lets every unit go and brings it back with the bypass it had.
TEST_F(AudioCustomFilterTest, AReloadKeepsEachFiltersBypass)
{
    MonoBehaviour* on = FilterOn(*NewObject("on"));
    MonoBehaviour* off = FilterOn(*NewObject("off"));
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(MonoBehaviourGetAudioCustomFilter(*on), nullptr);
    ASSERT_NE(MonoBehaviourGetAudioCustomFilter(*off), nullptr);
    off->SetEnabled(false);
    audio->Reload();
    ASSERT_NE(FilterOf(*on)->GetDSP(), nullptr);
    ASSERT_NE(FilterOf(*off)->GetDSP(), nullptr);
    EXPECT_FALSE(Bypassed(FilterOf(*on)->GetDSP()));
    EXPECT_TRUE(Bypassed(FilterOf(*off)->GetDSP()));
    EXPECT_FALSE(FilterOf(*on)->m_SavedBypassState);
    EXPECT_TRUE(FilterOf(*off)->m_SavedBypassState);
}
} // namespace
} // namespace enginetests
