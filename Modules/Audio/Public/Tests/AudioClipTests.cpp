// AudioClip through its managed members: Create's checks in their order, the sample copies with
// their offset, empty-array and no-data cases, the length, the two callbacks (multicast, added and
// removed, invoked as the sound kit will) and AudioSettings' configuration event (with the engine's
// nesting limit) and plug-in names.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Modules/Audio/Limits/AudioClipLimits.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace audioclipstests
{
// What the handlers saw, in order.
std::vector<std::string> g_Seen;

// The handlers the tests' delegates call.
struct Handlers : scripting::Object
{
    SCRIPTING_OBJECT(Handlers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Audio/Public/Tests/ClipHandlers.members.inc"
};

// Fills the buffer with 0.5 and notes its length.
void Handlers::Reader(scripting::Array* data)
{
    const std::size_t length = scripting::ArrayLength(data);
    for (std::size_t i = 0; i < length; ++i)
        *static_cast<float*>(scripting::ArrayElementAddress(data, i)) = 0.5f;
    g_Seen.push_back("read " + std::to_string(length));
}
void Handlers::Other(scripting::Array*)
{
    g_Seen.push_back("other");
}
void Handlers::Position(std::int32_t position)
{
    g_Seen.push_back("position " + std::to_string(position));
}
void Handlers::Changed(bool deviceWasChanged)
{
    g_Seen.push_back(deviceWasChanged ? "changed device" : "changed");
}
void Handlers::Reconfigures(bool deviceWasChanged)
{
    g_Seen.push_back(deviceWasChanged ? "reconfigure device" : "reconfigure");
    AudioManagerNotifyConfigurationChanged(false);
}

#define SCRIPTING_MEMBERS_DEFINE Handlers
#include "Modules/Audio/Public/Tests/ClipHandlers.members.inc"
} // namespace audioclipstests

SCRIPTING_CLASS(audioclipstests::Handlers, "Tests", "Handlers", "AudioClipTests.dll")
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Audio/Public/Tests/ClipHandlers.members.inc"
}

namespace enginetests
{
namespace
{
using ManagedClip = RazezAraruz::AudioClip;
using audioclipstests::g_Seen;
using audioclipstests::Handlers;

[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

template <class D>
D* Handler(const char* method)
{
    return static_cast<D*>(scripting::DelegateNew(
        D::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(Handlers::ManagedClass(), method, scripting::kAnyParameterCount),
        nullptr));
}

scripting::Array* Floats(std::size_t count)
{
    return scripting::ArrayNew(scripting::SingleClass(), std::intptr_t(count), nullptr);
}

float At(scripting::Array* values, std::size_t index)
{
    return *static_cast<float*>(scripting::ArrayElementAddress(values, index));
}

class AudioClipTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Seen.clear();
    }
    void TearDown() override
    {
        for (std::int32_t id : m_Made)
            if (Object* clip = FindObjectInInstanceIDMap(id))
                DestroyObjectImmediately(clip);
        EngineTest::TearDown();
    }
    // The clips a test made go with it.
    ManagedClip* Keep(ManagedClip* clip)
    {
        if (Object* native = NativePtrFromManagedObject(clip))
            m_Made.push_back(native->GetInstanceID());
        return clip;
    }
    ManagedClip* Create(const char* name, std::int32_t samples, std::int32_t channels, std::int32_t frequency)
    {
        return Keep(ManagedClip::Create(scripting::StringNew(name), samples, channels, frequency, false));
    }

    std::vector<std::int32_t> m_Made;
};

// Each case fails one check; the first failing check in the order null name, length, channels,
// frequency, size decides what is raised.
TEST_F(AudioClipTest, CreateChecksNameLengthChannelsAndFrequencyInThatOrder)
{
    struct Case
    {
        const char* name;
        std::int32_t samples, channels, frequency;
        const char* exception;
        const char* messagePart;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 0, "System.NullReferenceException", ""},
        {"a", 0, 0, 0, "System.ArgumentException", "Length"},
        {"a", -3, 1, 1, "System.ArgumentException", "Length"},
        {"a", 1, 0, 0, "System.ArgumentException", "channels"},
        {"a", 1, -1, 44100, "System.ArgumentException", "channels"},
        {"a", 1, 1, 0, "System.ArgumentException", "Frequency"},
        {"a", 1 << 25, 4, 1, "System.ArgumentException", "67108864"},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr raised = CatchManaged(
            [&]
            {
                Keep(ManagedClip::Create(c.name != nullptr ? scripting::StringNew(c.name) : nullptr,
                                         c.samples, c.channels, c.frequency, false));
            });
        EXPECT_EQ(ExceptionClassName(raised), c.exception)
            << c.samples << " " << c.channels << " " << c.frequency;
        EXPECT_NE(ExceptionMessage(raised).find(c.messagePart), std::string::npos)
            << ExceptionMessage(raised);
    }
    ManagedClip* clip = Create("beep", 22050, 2, 44100);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->get_samples(), 22050);
    EXPECT_EQ(clip->get_channels(), 2);
    EXPECT_EQ(clip->get_frequency(), 44100);
    EXPECT_FLOAT_EQ(clip->get_length(), 0.5f);
    EXPECT_FALSE(clip->get_ambisonic());
}

// SetData's offset must lie within the clip's frames and its array must not be empty; both raise
// before anything is copied. Whole frames are copied, up to the clip's end.
TEST_F(AudioClipTest, SetDataChecksItsOffsetAndArrayBeforeAnyCopy)
{
    ManagedClip* clip = Create("four", 4, 2, 8000);
    struct Case
    {
        std::int32_t offset;
        std::size_t values;
        const char* message; // null: copied
    };
    const Case cases[] = {
        {-1, 2, kAudioClipSetDataBadOffset},
        {4, 2, kAudioClipSetDataBadOffset},
        {5, 0, kAudioClipSetDataBadOffset},
        {0, 0, kAudioClipSetDataBadData},
        {3, 0, kAudioClipSetDataBadData},
        {3, 2, nullptr},
        {2, 3, nullptr},
        {0, 20, nullptr},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(clip->SetData(Floats(8), 0)) << "zeroes first";
        scripting::Array* values = Floats(c.values);
        for (std::size_t i = 0; i < c.values; ++i)
            *static_cast<float*>(scripting::ArrayElementAddress(values, i)) = float(i + 1);
        bool answer = false;
        ScriptingExceptionPtr raised = CatchManaged([&] { answer = clip->SetData(values, c.offset); });
        scripting::Array* back = Floats(8);
        ASSERT_TRUE(clip->GetData(back, 0));
        // What the clip should hold: the whole frames of the values from the offset on, up to its end.
        std::vector<float> expected(8, 0.0f);
        if (c.message == nullptr)
            for (std::size_t i = 0; i < c.values - c.values % 2 && c.offset * 2 + i < 8; ++i)
                expected[c.offset * 2 + i] = float(i + 1);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(At(back, i), expected[i]) << "offset " << c.offset << " value " << i;
        if (c.message != nullptr)
        {
            EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException") << c.offset;
            EXPECT_EQ(ExceptionMessage(raised), c.message);
        }
        else
        {
            EXPECT_EQ(raised, nullptr) << c.offset;
            EXPECT_TRUE(answer);
        }
    }
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { clip->SetData(nullptr, 0); })),
              "System.ArgumentNullException");
}

TEST_F(AudioClipTest, AClipWithoutSamplesLogsAndAnswersFalse)
{
    auto* native = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
    native->SetName("loaded");
    auto* clip = static_cast<ManagedClip*>(ManagedObjectForNative(native));
    LogCapture capture;
    EXPECT_FALSE(clip->GetData(Floats(4), 0));
    EXPECT_EQ(capture.Count("AudioClip.GetData failed; AudioClip loaded contains no data"), 1u);
    EXPECT_FALSE(clip->SetData(Floats(4), 0));
    EXPECT_EQ(capture.Count("AudioClip.SetData failed; AudioClip loaded contains no data"), 1u);
    EXPECT_EQ(clip->get_length(), 0.0f);
}

TEST_F(AudioClipTest, AnUnboundClipOrSourceRaisesNullReference)
{
    auto* clip = static_cast<ManagedClip*>(scripting::ObjectNew(ManagedClip::ManagedClass()));
    auto* source = static_cast<RazezAraruz::AudioSource*>(
        scripting::ObjectNew(RazezAraruz::AudioSource::ManagedClass()));
    const std::function<void()> calls[] = {
        [&] { clip->get_length(); },          [&] { clip->get_ambisonic(); },
        [&] { clip->GetData(Floats(2), 0); }, [&] { clip->SetData(Floats(2), 0); },
        [&] { source->get_spatialize(); },    [&] { source->GetNumExtensionProperties(); },
    };
    for (const std::function<void()>& call : calls)
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.NullReferenceException");
}

TEST_F(AudioClipTest, WithoutCallbacksTheFieldsStayNullAndInvokingDoesNothing)
{
    ManagedClip* clip =
        Keep(ManagedClip::Create(scripting::StringNew("plain"), 16, 1, 8000, true, nullptr, nullptr));
    EXPECT_EQ(clip->m_PCMReaderCallback, nullptr);
    EXPECT_EQ(clip->m_PCMSetPositionCallback, nullptr);
    scripting::Array* buffer = Floats(4);
    clip->InvokePCMReaderCallback_Internal(buffer);
    clip->InvokePCMSetPositionCallback_Internal(3);
    EXPECT_TRUE(g_Seen.empty());
    EXPECT_EQ(At(buffer, 0), 0.0f);
}

// The callbacks given to Create are subscribed before the clip is set up; a callback added twice runs
// twice, and removing it once leaves one call; other subscribers keep their order.
TEST_F(AudioClipTest, CallbacksAreMulticastInSubscriptionOrder)
{
    auto* reader = Handler<RazezAraruz::PCMReaderCallback>("Reader");
    auto* position = Handler<RazezAraruz::PCMSetPositionCallback>("Position");
    ManagedClip* clip =
        Keep(ManagedClip::Create(scripting::StringNew("streamed"), 16, 2, 8000, true, reader, position));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->get_samples(), 16) << "set up after the subscriptions";

    scripting::Array* buffer = Floats(6);
    clip->InvokePCMReaderCallback_Internal(buffer);
    clip->InvokePCMSetPositionCallback_Internal(7);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"read 6", "position 7"}));
    EXPECT_EQ(At(buffer, 5), 0.5f) << "filled in place";

    struct Step
    {
        bool add;
        const char* method;
        std::vector<std::string> seen;
    };
    const Step steps[] = {
        {true, "Reader", {"read 2", "read 2"}},
        {true, "Other", {"read 2", "read 2", "other"}},
        {false, "Reader", {"read 2", "other"}},
        {false, "Reader", {"other"}},
        {false, "Other", {}},
        {false, "Other", {}},
    };
    for (const Step& step : steps)
    {
        auto* handler = Handler<RazezAraruz::PCMReaderCallback>(step.method);
        step.add ? clip->add_m_PCMReaderCallback(handler) : clip->remove_m_PCMReaderCallback(handler);
        g_Seen.clear();
        clip->InvokePCMReaderCallback_Internal(Floats(2));
        EXPECT_EQ(g_Seen, step.seen) << (step.add ? "add " : "remove ") << step.method;
    }
    EXPECT_EQ(clip->m_PCMReaderCallback, nullptr);
    clip->remove_m_PCMSetPositionCallback(position);
    EXPECT_EQ(clip->m_PCMSetPositionCallback, nullptr);
}

TEST_F(AudioClipTest, AudioSettingsInvokesItsConfigurationEventAndNamesNoPlugIns)
{
    using RazezAraruz::AudioSettings;
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_TRUE(g_Seen.empty()) << "nobody listens";
    auto* handler = Handler<RazezAraruz::AudioConfigurationChangeHandler>("Changed");
    AudioSettings::add_OnAudioConfigurationChanged(handler);
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    AudioSettings::InvokeOnAudioConfigurationChanged(false);
    AudioSettings::remove_OnAudioConfigurationChanged(handler);
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"changed device", "changed"}));

    std::string name = "unset";
    scripting::StringToUtf8(AudioSettings::GetSpatializerPluginName(), name);
    EXPECT_EQ(name, "");
    name = "unset";
    scripting::StringToUtf8(AudioSettings::GetAmbisonicDecoderPluginName(), name);
    EXPECT_EQ(name, "");
}
} // namespace
} // namespace enginetests

namespace enginetests
{
namespace
{
// The engine's notification nests as handlers reconfigure: the third nested call is dropped with the
// warning, and the nesting is over once the outer call returns.
TEST_F(AudioClipTest, ConfigurationChangesNestTwiceAtMost)
{
    using RazezAraruz::AudioSettings;
    auto* handler = Handler<RazezAraruz::AudioConfigurationChangeHandler>("Reconfigures");
    AudioSettings::add_OnAudioConfigurationChanged(handler);
    for (int round = 0; round < 2; ++round)
    {
        LogCapture capture;
        g_Seen.clear();
        AudioManagerNotifyConfigurationChanged(true);
        EXPECT_EQ(g_Seen, (std::vector<std::string>{"reconfigure device", "reconfigure"})) << round;
        EXPECT_EQ(capture.Count(kAudioConfigurationRecursionWarning), 1u) << round;
    }
    AudioSettings::remove_OnAudioConfigurationChanged(handler);
    g_Seen.clear();
    AudioManagerNotifyConfigurationChanged(false);
    EXPECT_TRUE(g_Seen.empty());
}
} // namespace
} // namespace enginetests
