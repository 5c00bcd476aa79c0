// AudioClip through its managed members: Create's checks in their order, the sample copies with
// their offset, empty-array and no-data cases, the length, the two callbacks (multicast, added and
// removed, invoked as the sound kit will) and AudioSettings' configuration event (with the engine's
// nesting limit) and plug-in names.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Limits/AudioClipLimits.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipData.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/Tests/MonoWavBytes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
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
    // The member list is included three times, each time under a different macro: here to declare
    // the methods, after their bodies to define them, and in the SCRIPTING_CLASS block to register
    // them. Handler<D>() finds a handler by its registered name, so a new handler needs its entry
    // in that list as well as a body.
    SCRIPTING_OBJECT(Handlers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Audio/Public/Tests/ClipHandlers.members.inc"
};

// Fills the buffer with 0.5 and notes its length.
void Handlers::Reader(scripting::Array* data)
{
    // The length comes from the array passed in, so one handler serves buffers of different sizes
    // and the noted text says which one arrived: "read 6" or "read 2".
    const std::size_t length = scripting::ArrayLength(data);
    for (std::size_t i = 0; i < length; ++i)
        *static_cast<float*>(scripting::ArrayElementAddress(data, i)) = 0.5f;
    g_Seen.push_back("read " + std::to_string(length));
}
// Leaves the buffer alone and notes a text of its own, so a test can see where this call stands
// among calls of Reader.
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
// Calls back into the notification that invoked it, so it recurses for as long as
// AudioManagerNotifyConfigurationChanged keeps invoking handlers. It ends only because that
// function drops calls nested too deep.
void Handlers::Reconfigures(bool deviceWasChanged)
{
    // Noted before the nested call, so g_Seen lists the outermost call first. The nested call
    // passes false, which makes its entry read differently from that of an outer call made with
    // true.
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

// The variable exists for its initializer: AddTestAssembly runs during static initialization,
// before any test body. The attribute keeps the unused variable from raising a warning.
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

// Makes a delegate of type D with no target object, bound to the Handlers method of that name.
// Each call gives a new delegate object, so two results for one name are equal by method and not
// by address; the removals in CallbacksAreMulticastInSubscriptionOrder depend on that. The
// parameter count is not compared, so the name alone has to pick the method.
template <class D>
D* Handler(const char* method)
{
    return static_cast<D*>(scripting::DelegateNew(
        D::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(Handlers::ManagedClass(), method, scripting::kAnyParameterCount),
        nullptr));
}

// A new managed float array, whose elements start at zero. Tests use it both as a source to fill
// and as a zeroed buffer to read into.
scripting::Array* Floats(std::size_t count)
{
    return scripting::ArrayNew(scripting::SingleClass(), std::intptr_t(count), nullptr);
}

float At(scripting::Array* values, std::size_t index)
{
    return *static_cast<float*>(scripting::ArrayElementAddress(values, index));
}

// Fixture for the managed side. It puts no audio manager in the context, which the plug-in name
// tests count on for their first empty answers; a test that needs one sets it and takes it out
// again itself.
class AudioClipTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // g_Seen is shared by the whole process. Without this, a test that expects it to be empty
        // would see the entries of an earlier one.
        g_Seen.clear();
    }
    void TearDown() override
    {
        // Instance IDs are looked up again here, so a clip that a test has already destroyed is
        // simply not found and is not destroyed twice. This runs before the base tear-down, while
        // the objects can still be looked up.
        for (std::int32_t id : m_Made)
            if (Object* clip = InstanceIDMapFind(id))
                DestroyObjectImmediately(clip);
        EngineTest::TearDown();
    }
    // The clips a test made go with it.
    ManagedClip* Keep(ManagedClip* clip)
    {
        // A managed clip with no native object behind it has no instance ID to note; it is handed
        // back as it came.
        if (Object* native = NativePtrFromManagedObject(clip))
            m_Made.push_back(native->GetInstanceID());
        return clip;
    }
    // Makes a clip that is not streamed and has no callbacks. The sample count is per channel: 4
    // samples of 2 channels take 8 floats.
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
    // A null name is passed on as a null managed string. An empty messagePart is found in any
    // message, so the first row checks the exception's class alone.
    struct Case
    {
        const char* name;
        std::int32_t samples, channels, frequency;
        const char* exception;
        const char* messagePart;
    };
    // Several rows carry later faults too, which is what proves the order: "a", 0, 0, 0 has a bad
    // length, channel count and frequency, and the length must be the one reported. In the last
    // row 1 << 25 samples of 4 channels are 134217728 values, twice the 67108864 that the message
    // names.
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
                // Keep wraps the call so that a clip made where an exception was expected would
                // still be destroyed at tear-down.
                Keep(ManagedClip::Create(c.name != nullptr ? scripting::StringNew(c.name) : nullptr,
                                         c.samples, c.channels, c.frequency, false));
            });
        EXPECT_EQ(ExceptionClassName(raised), c.exception)
            << c.samples << " " << c.channels << " " << c.frequency;
        EXPECT_NE(ExceptionMessage(raised).find(c.messagePart), std::string::npos)
            << ExceptionMessage(raised);
    }
    // Valid arguments after the failing ones. 22050 samples per channel at 44100 Hz last 0.5 s;
    // the second channel does not change the length.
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
    // Four frames of two channels, eight floats in all, so the offsets that lie inside are 0 to 3.
    ManagedClip* clip = Create("four", 4, 2, 8000);
    struct Case
    {
        std::int32_t offset;
        std::size_t values;
        const char* message; // null: copied
    };
    // Offset 4 equals the frame count and is already outside. Offset 5 with an empty array has
    // both faults and must report the offset, which shows that check comes first. Three values at
    // offset 2 hold one whole frame, so the third is dropped. Twenty values at offset 0 are cut to
    // the eight that fit.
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
        // Puts the clip back to zeros, so that what an earlier row copied can't be taken for this
        // row's result.
        ASSERT_TRUE(clip->SetData(Floats(8), 0)) << "zeroes first";
        scripting::Array* values = Floats(c.values);
        // The values start at 1, so a place that was written differs from the zeros around it.
        for (std::size_t i = 0; i < c.values; ++i)
            *static_cast<float*>(scripting::ArrayElementAddress(values, i)) = float(i + 1);
        bool answer = false;
        // The answer is assigned inside the call, so it stays false when SetData raises.
        ScriptingExceptionPtr raised = CatchManaged([&] { answer = clip->SetData(values, c.offset); });
        // The clip is read back for the raising rows as well; all zeros there show that nothing
        // was copied before the exception.
        scripting::Array* back = Floats(8);
        ASSERT_TRUE(clip->GetData(back, 0));
        // What the clip should hold: the whole frames of the values from the offset on, up to its end.
        std::vector<float> expected(8, 0.0f);
        // Offsets count frames and are doubled to index values. Offset 2 with 3 values gives i = 0
        // and 1, so expected[4] = 1 and expected[5] = 2. The message test has to come first: only
        // rows that copy get here, and an offset of -1 would turn into a huge unsigned index.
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
    // A null array raises a different exception from an empty one: ArgumentNullException here,
    // ArgumentException in the table's rows.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { clip->SetData(nullptr, 0); })),
              "System.ArgumentNullException");
}

TEST_F(AudioClipTest, AClipWithoutSamplesLogsAndAnswersFalse)
{
    // Built natively instead of through Create, so the clip has a native object but no sound data.
    // It is named because both log messages include the clip's name.
    auto* native = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
    native->SetName("loaded");
    auto* clip = static_cast<ManagedClip*>(ManagedObjectForNative(native));
    LogCapture capture;
    EXPECT_FALSE(clip->GetData(Floats(4), 0));
    EXPECT_EQ(capture.Count("AudioClip.GetData failed; AudioClip loaded contains no data"), 1u);
    EXPECT_FALSE(clip->SetData(Floats(4), 0));
    EXPECT_EQ(capture.Count("AudioClip.SetData failed; AudioClip loaded contains no data"), 1u);
    // The length of a clip without data is 0, with no exception raised.
    EXPECT_EQ(clip->get_length(), 0.0f);
}

// An array whose length is not a whole number of frames reads only its whole frames: 1001 floats of a
// stereo clip are 500 frames, the last value stays as it was.
TEST_F(AudioClipTest, GetDataReadsTheArraysWholeFramesOnly)
{
    // 600 frames of two channels are 1200 values, written below as 1/2048 to 1200/2048. Dividing
    // by a power of two is exact in a float, so the values can be compared for equality, and all
    // of them stay below 1.
    ManagedClip* clip = Create("stereo", 600, 2, 8000);
    scripting::Array* values = Floats(1200);
    for (std::size_t i = 0; i < 1200; ++i)
        *static_cast<float*>(scripting::ArrayElementAddress(values, i)) = float(i + 1) / 2048.0f;
    ASSERT_TRUE(clip->SetData(values, 0));
    // The odd last element is set to -7, a value that no sample of this clip has, so any write to
    // it would show.
    scripting::Array* back = Floats(1001);
    *static_cast<float*>(scripting::ArrayElementAddress(back, 1000)) = -7.0f;
    ASSERT_TRUE(clip->GetData(back, 0));
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(At(back, i), float(i + 1) / 2048.0f) << i;
    EXPECT_EQ(At(back, 1000), -7.0f) << "not a whole frame: untouched";
    // From frame 100 on: the 500 frames after it.
    ASSERT_TRUE(clip->GetData(back, 100));
    // Frame 100 begins at value 200, which was written as 201/2048. The 500 frames that follow end
    // at frame 600, the clip's end, so the last value read is 1200/2048.
    EXPECT_EQ(At(back, 0), float(201) / 2048.0f);
    EXPECT_EQ(At(back, 999), float(1200) / 2048.0f);
}

// Play's deprecated delay warns before the receiver is checked: an unbound source warns (naming no
// object) and then raises; a delay of 0 warns nothing.
TEST_F(AudioClipTest, PlaysDeprecatedDelayWarnsBeforeTheReceiverCheck)
{
    // ObjectNew makes the managed object alone. With no native source attached, the receiver check
    // has something to refuse.
    auto* unbound = scripting::ObjectNew(RazezAraruz::AudioSource::ManagedClass());
    using PlayCall = void (*)(ScriptingObjectPtr, std::uint64_t);
    // Play is called through its registered internal-call function, so the delay reaches it as a
    // plain argument. PlayCall must match the registered function's signature, since the cast
    // checks nothing.
    auto play = reinterpret_cast<PlayCall>(const_cast<void*>(FindIcallFunction("RazezAraruz.AudioSource::Play")));
    ASSERT_NE(play, nullptr);
    struct Case
    {
        std::uint64_t delay;
        std::size_t warnings;
    };
    for (const Case& c : {Case{44100, 1}, Case{0, 0}})
    {
        // A new capture for each row, so the warning of the first row is not counted in the
        // second.
        LogCapture capture;
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { play(unbound, c.delay); })),
                  "System.NullReferenceException")
            << c.delay;
        EXPECT_EQ(capture.Count(kDelayedPlayWarning), c.warnings) << c.delay;
    }
}

// The plug-in name calls answer the audio manager's spatializer and ambisonic-decoder (kind 4)
// names, "" without a manager or a plug-in.
TEST_F(AudioClipTest, PluginNameCallsAnswerTheManagersPlugins)
{
    // The result is not used. The call is made for what the first use of the class sets up, so
    // that the lookups by name below find the functions.
    RazezAraruz::AudioSettings::ManagedClass();
    using NameCall = ScriptingStringPtr (*)();
    // Reports an unknown name with EXPECT and not ASSERT, because a gtest ASSERT can't be used in
    // a function that returns a value. The null check after it then keeps the test from calling
    // through a null pointer.
    const auto call = [](const char* name)
    {
        auto function = reinterpret_cast<NameCall>(const_cast<void*>(FindIcallFunction(name)));
        EXPECT_NE(function, nullptr) << name;
        core::string text;
        if (function != nullptr)
            ManagedStringToUtf8(text, function());
        return std::string(text.c_str());
    };
    constexpr const char* spatializer = "RazezAraruz.AudioSettings::GetSpatializerPluginName";
    constexpr const char* decoder = "RazezAraruz.AudioSettings::GetAmbisonicDecoderPluginName";
    EXPECT_EQ(call(spatializer), "") << "no manager";
    AudioManager* audio = NewManagerObject<AudioManager>();
    SetManagerInContext(kManagerAudioManager, audio);
    EXPECT_EQ(call(spatializer), "") << "no plug-in";
    // Registers an effect definition with the manager, which takes ownership of it. The kind
    // matters: each name call is to answer a plug-in of its own kind.
    const auto add = [&](const char* name, int32_t kind)
    {
        auto definition = std::make_unique<AudioEffectDefinition>();
        definition->name.assign(name);
        definition->kind = kind;
        audio->GetRegisteredEffectDefinitions().push_back(std::move(definition));
    };
    add("Wide", kAudioEffectKindSpatializer);
    add("Ambi", 4);
    // Registering a definition does not select it; the settings hold the chosen names. Each one
    // here matches a definition registered above with the fitting kind.
    audio->GetSettings().spatializerPlugin.assign("Wide");
    audio->GetSettings().ambisonicDecoderPlugin.assign("Ambi");
    EXPECT_EQ(call(spatializer), "Wide");
    EXPECT_EQ(call(decoder), "Ambi");
    // Leaves the context without a manager again, the state in which the fixture's other tests
    // expect it.
    SetManagerInContext(kManagerAudioManager, nullptr);
}

TEST_F(AudioClipTest, AnUnboundClipOrSourceRaisesNullReference)
{
    // Both objects are managed only, made without a native clip or source, so each call below must
    // raise when it looks for its native object.
    auto* clip = static_cast<ManagedClip*>(scripting::ObjectNew(ManagedClip::ManagedClass()));
    auto* source = static_cast<RazezAraruz::AudioSource*>(
        scripting::ObjectNew(RazezAraruz::AudioSource::ManagedClass()));
    // The calls return different types; wrapping each in a lambda that drops the result lets one
    // loop check them all.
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
    // The clip is streamed here, yet null callbacks must leave the fields null and not hold an
    // empty delegate. The invocations below must then accept a null field.
    ManagedClip* clip =
        Keep(ManagedClip::Create(scripting::StringNew("plain"), 16, 1, 8000, true, nullptr, nullptr));
    EXPECT_EQ(clip->m_PCMReaderCallback, nullptr);
    EXPECT_EQ(clip->m_PCMSetPositionCallback, nullptr);
    scripting::Array* buffer = Floats(4);
    clip->InvokePCMReaderCallback_Internal(buffer);
    clip->InvokePCMSetPositionCallback_Internal(3);
    EXPECT_TRUE(g_Seen.empty());
    // The buffer keeps its zeros: with nobody subscribed, nothing writes to it.
    EXPECT_EQ(At(buffer, 0), 0.0f);
}

// The callbacks given to Create are subscribed before the clip is set up; a callback added twice runs
// twice, and removing it once leaves one call; other subscribers keep their order.
TEST_F(AudioClipTest, CallbacksAreMulticastInSubscriptionOrder)
{
    auto* reader = Handler<RazezAraruz::PCMReaderCallback>("Reader");
    auto* position = Handler<RazezAraruz::PCMSetPositionCallback>("Position");
    // Create receives both delegates and subscribes them itself. The table below therefore starts
    // with Reader already subscribed once.
    ManagedClip* clip =
        Keep(ManagedClip::Create(scripting::StringNew("streamed"), 16, 2, 8000, true, reader, position));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->get_samples(), 16) << "set up after the subscriptions";

    scripting::Array* buffer = Floats(6);
    clip->InvokePCMReaderCallback_Internal(buffer);
    clip->InvokePCMSetPositionCallback_Internal(7);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"read 6", "position 7"}));
    EXPECT_EQ(At(buffer, 5), 0.5f) << "filled in place";

    // The steps build on each other, and seen is the whole call list after the step. Starting from
    // one Reader, an add gives two, and adding Other puts it last. The first removal of Reader
    // leaves Reader and Other, the second leaves Other alone. Removing Other a second time finds
    // nothing and must change nothing.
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
        // A new delegate for every step, so a removal has to match by method; comparing addresses
        // would find no subscriber to remove.
        auto* handler = Handler<RazezAraruz::PCMReaderCallback>(step.method);
        step.add ? clip->add_m_PCMReaderCallback(handler) : clip->remove_m_PCMReaderCallback(handler);
        // Cleared after the subscription and before the invocation, so the list compared is what
        // this one invocation caused.
        g_Seen.clear();
        clip->InvokePCMReaderCallback_Internal(Floats(2));
        EXPECT_EQ(g_Seen, step.seen) << (step.add ? "add " : "remove ") << step.method;
    }
    // After the last removal the field is null again, the same state as in a clip made without
    // callbacks.
    EXPECT_EQ(clip->m_PCMReaderCallback, nullptr);
    clip->remove_m_PCMSetPositionCallback(position);
    EXPECT_EQ(clip->m_PCMSetPositionCallback, nullptr);
}

TEST_F(AudioClipTest, AudioSettingsInvokesItsConfigurationEventAndNamesNoPlugIns)
{
    using RazezAraruz::AudioSettings;
    // Invoking the event with no subscriber must do nothing. This has to come before the add below
    // to show it.
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_TRUE(g_Seen.empty()) << "nobody listens";
    auto* handler = Handler<RazezAraruz::AudioConfigurationChangeHandler>("Changed");
    // The event is static, so a subscription would outlast this test and run in later ones. It is
    // removed again below, and the invocation after the removal must add no third entry.
    AudioSettings::add_OnAudioConfigurationChanged(handler);
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    AudioSettings::InvokeOnAudioConfigurationChanged(false);
    AudioSettings::remove_OnAudioConfigurationChanged(handler);
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"changed device", "changed"}));

    // Starts as "unset" so that an empty result proves the conversion wrote it. No audio manager
    // is in the context here, so both names are empty.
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
    // Two rounds, because the nesting depth has to return to its start. If it did not, the second
    // round would be cut short and g_Seen would hold fewer entries.
    for (int round = 0; round < 2; ++round)
    {
        LogCapture capture;
        g_Seen.clear();
        // The outer call runs the handler with true, which notes "reconfigure device" and notifies
        // with false. That second call runs the handler again, which notes "reconfigure" and
        // notifies a third time. The third call is dropped, so there are two entries and one
        // warning.
        AudioManagerNotifyConfigurationChanged(true);
        EXPECT_EQ(g_Seen, (std::vector<std::string>{"reconfigure device", "reconfigure"})) << round;
        EXPECT_EQ(capture.Count(kAudioConfigurationRecursionWarning), 1u) << round;
    }
    // Taken off the static event before the test ends, or the handler would go on running for
    // later tests.
    AudioSettings::remove_OnAudioConfigurationChanged(handler);
    g_Seen.clear();
    AudioManagerNotifyConfigurationChanged(false);
    EXPECT_TRUE(g_Seen.empty());
}
} // namespace
} // namespace enginetests

// ---- the clip's stored form and its sound from the resource ----
//
// The clip over the audio manager's no-sound kit, its resource in a data folder of its own: the kit
// mode its settings choose, the stored form's round trip and its checks of read values, loading
// through the sound manager (preloaded at awake, on the loading thread, on first channel request),
// the refusals that leave load state 4 with one error, the modified-clip list and the audio
// disabled answers, and the audio types of file extensions.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "SoundKit/SoundKit.h"
#include "Tests/TemporaryDirectory.h"

namespace enginetests
{
namespace
{
// A mono 16-bit WAV file at 44100 Hz whose sample i is i * 7.
std::string RampWav(int frames)
{
    // Each sample tells its own position, so a test can check that a read began at the right
    // frame. With 4410 frames the last sample is 4409 * 7 = 30863, which still fits in 16 bits; a
    // longer ramp has to stay within 32767.
    return audiotests::MonoWav16(44100, frames, [](int i) { return i * 7; });
}

// 0.1 s at 44100 Hz, which agrees with the length that RampClip stores by default.
constexpr int kRampFrames = 4410;
constexpr char kPlatformFormatError[] = "is not decoded on this platform";

// A download held in memory: counted, its bytes appended by the test, done when the test says.
class FakeStream final : public IWWWStream
{
public:
    // The count is only kept, and reaching zero frees nothing. Tests can therefore read it after a
    // clip has let go of its reference.
    void AddRef() override { ++references; }
    void Release() override { --references; }
    bool IsDone() const override { return done; }
    // Both lengths are the bytes held so far, and no total is announced through HasKnownLength.
    // Code that uses the stream can tell the end of the download only from IsDone.
    size_t GetLength() const override { return bytes.size(); }
    // Points into the string, so assigning bytes may leave an earlier pointer invalid. It has to
    // be asked for again after the test adds data.
    const uint8_t* GetData() const override { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    size_t GetDataLength() const override { return bytes.size(); }
    float GetProgress() const override { return done ? 1.0f : 0.5f; }
    double GetEstimatedTimeRemaining() const override { return 0.0; }
    bool HasKnownLength() const override { return false; }
    uint64_t GetKnownLength() const override { return 0; }
    const char* GetName() const override { return "fake"; }

    std::string bytes;
    bool done = false;
    // Starts at 1 for the test's own reference. A clip that holds the stream makes it 2.
    int references = 1;
};

class AudioClipSoundTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ASSERT_TRUE(SetStreamingDataFolder(folder.Path().c_str()));
        // A padded file: 16 bytes of something else, then the WAV.
        wav = RampWav(kRampFrames);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any clip opens it. The padding makes the offset matter: a read that ignored it would
        // find the letter x where the WAV header should be.
        std::ofstream(folder.Path() + "/sounds.resource", std::ios::binary) << std::string(16, 'x') << wav;
        audio = NewManagerObject<AudioManager>();
        // The no-sound output lets the kit open, play and stop sounds without an audio device on
        // the test machine.
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        ASSERT_NE(audio->GetSoundManager(), nullptr);
        // Set last, so the context gets a manager whose sound kit is already running.
        SetManagerInContext(kManagerAudioManager, audio);
    }
    void TearDown() override
    {
        // The reverse of the set-up: the manager leaves the context before its kit closes. The kit
        // may already be closed, as the domain unload test closes it itself, so CloseSoundKit has
        // to accept a second call.
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        BootConfigClear(GetBootConfigData());
        SetStreamingDataFolder(nullptr);
        EngineTest::TearDown();
    }

    // Static because RampClip uses it in a default argument, where a non-static member can't be
    // called. The rate and bit depth match the WAV; the fields not set here keep the defaults of
    // StoredSettings, and the awake and reload tests count on preloading being one of them.
    static AudioClip::StoredSettings Settings(int channels, float length, AudioClipLoadType loadType,
                                              int format)
    {
        AudioClip::StoredSettings settings;
        settings.channels = channels;
        settings.frequency = 44100;
        settings.bitsPerSample = 16;
        settings.length = length;
        settings.loadType = loadType;
        settings.compressionFormat = format;
        return settings;
    }
    // A clip of the ramp in the resource file (a mono PCM clip unless the settings say otherwise).
    AudioClip*
    RampClip(AudioClip::StoredSettings settings = Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0),
             const char* source = "sounds.resource", uint64_t offset = 16, uint64_t size = 0)
    {
        // Nothing is loaded here; the clip only gets its name, settings and range. The settings
        // need not agree with the file: tests store 2 s for the 0.1 s ramp to get a real stream.
        auto* clip = NewManagerObject<AudioClip>();
        clip->SetName("ramp");
        clip->SetStoredSettings(settings);
        StreamedResource range;
        range.m_Source = source;
        range.m_Offset = offset;
        // A size of 0 stands for the whole WAV, so a case that needs an empty range can't be
        // written through this function.
        range.m_Size = size != 0 ? size : wav.size();
        clip->SetResource(range);
        return clip;
    }

    // A download that outlives the test's clips (they are destroyed at tear-down at the latest).
    FakeStream& NewStream()
    {
        // The list keeps its elements in place as it grows. Clips hold the address of their
        // stream, and a vector could move the streams away from under them.
        streams.emplace_back();
        return streams.back();
    }

    TemporaryDirectory folder{"audio-clip"};
    std::string wav;
    AudioManager* audio = nullptr;
    std::list<FakeStream> streams;
};

// The bits that every expected mode in the table below has in common.
constexpr SoundKit::Mode kBase = SoundKit::kMode3D | SoundKit::kModeLoopNormal;

// A stored clip made into a user sound keeps nothing of what it stored: its resource range, load type,
// format and flags are a new clip's, so nothing later reads the old resource for it; the sound is
// the user sound's layout, zeros until written.
TEST_F(AudioClipSoundTest, AStoredClipMadeIntoAUserSoundForgetsItsResourceAndSettings)
{
    // Each of these settings differs from what a new clip has, so anything that survived
    // CreateUserSound would show in the checks below.
    AudioClip::StoredSettings settings = Settings(1, 0.1f, AudioClipLoadType::kStreaming, 3);
    settings.ambisonic = true;
    settings.loadInBackground = true;
    settings.preloadAudioData = false;
    settings.subsoundIndex = 2;
    AudioClip* clip = RampClip(settings);
    ASSERT_FALSE(clip->GetResource().m_Source.empty());
    ASSERT_EQ(clip->CreateUserSound(2205, 2, 22050, false, "made"), AudioClipDataResult::kDone);
    EXPECT_TRUE(clip->GetResource().m_Source.empty());
    EXPECT_EQ(clip->GetResource().m_Size, 0u);
    EXPECT_EQ(clip->GetLoadType(), AudioClipLoadType::kDecompressOnLoad);
    EXPECT_EQ(clip->GetCompressionFormat(), 0);
    EXPECT_FALSE(clip->IsAmbisonic());
    EXPECT_FALSE(clip->GetLoadInBackground());
    // Preloading was switched off above, so true here shows that the setting went back to a new
    // clip's and was not kept.
    EXPECT_TRUE(clip->GetPreloadAudioData());
    EXPECT_EQ(clip->GetStoredSettings().subsoundIndex, 0);
    // The stored clip said 16 bits; a user sound has 32.
    EXPECT_EQ(clip->GetBitsPerSample(), 32);
    ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
    EXPECT_EQ(clip->GetChannelCount(), 2);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetSampleCount(), 2205);
    // Filled with ones, so that the zeros compared below must have come from the clip.
    std::vector<float> samples(8, 1.0f);
    ASSERT_EQ(clip->GetData(samples.data(), samples.size(), 0), AudioClipDataResult::kDone);
    EXPECT_EQ(samples, std::vector<float>(8, 0.0f)) << "the ramp of the old resource is not read";
    DestroyObjectImmediately(clip);
}

TEST_F(AudioClipSoundTest, TheKitModeFollowsChannelsLengthLoadTypeFormatAndFlags)
{
    struct Case
    {
        const char* what;
        int channels;
        float length;
        AudioClipLoadType loadType;
        int format;
        bool tracker;
        bool background;
        SoundKit::Mode mode;
        bool streamed;
        size_t trackerErrors;
    };
    using LT = AudioClipLoadType;
    // The rows stand on both sides of each decision. A 0.3 s stream becomes a compressed sample
    // while 0.5 s streams. Six channels stream in a compressed format but not as PCM, format 0. A
    // tracker drops the non-blocking bit and logs the error. The streamed column is not the same
    // as the create-stream bit: the compressed tracker has one without the other.
    const Case cases[] = {
        {"a short stereo stream is a compressed sample", 2, 0.3f, LT::kStreaming, 1, false, false,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeCreateCompressedSample, false, 0},
        {"half a second streams", 2, 0.5f, LT::kStreaming, 1, false, false,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeCreateStream, true, 0},
        {"six compressed channels stream", 6, 3.0f, LT::kCompressedInMemory, 1, false, false,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeCreateStream, true, 0},
        {"six PCM channels stay a compressed sample", 6, 3.0f, LT::kCompressedInMemory, 0, false, false,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeCreateCompressedSample, false, 0},
        {"decompress on load is a sample", 1, 1.0f, LT::kDecompressOnLoad, 3, false, false,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeCreateSample, false, 0},
        {"background loading does not block", 1, 1.0f, LT::kDecompressOnLoad, 1, false, true,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeNonBlocking | SoundKit::kModeCreateSample, false,
         0},
        {"a tracker in the background blocks, with the error", 2, 1.0f, LT::kDecompressOnLoad, 0, true, true,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeAccurateTime | SoundKit::kModeCreateSample, false,
         1},
        {"a compressed tracker plays as a stream", 2, 1.0f, LT::kCompressedInMemory, 0, true, false,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeAccurateTime |
             SoundKit::kModeCreateCompressedSample,
         true, 0},
        {"console formats use the hardware bit", 2, 1.0f, LT::kDecompressOnLoad, 4, false, false,
         kBase | SoundKit::kModeHardware | SoundKit::kModeCreateSample, false, 0},
        {"a load type out of range reads as a sample", 2, 1.0f, AudioClipLoadType(7), 1, false, false,
         kBase | SoundKit::kModeSoftware | SoundKit::kModeCreateSample, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClip::StoredSettings settings = Settings(c.channels, c.length, c.loadType, c.format);
        settings.isTrackerFormat = c.tracker;
        settings.loadInBackground = c.background;
        AudioClip* clip = RampClip(settings);
        // Opened after the clip is built and counted before IsStreamedSound, so the errors counted
        // are those of GetSoundMode alone.
        LogCapture log;
        EXPECT_EQ(clip->GetSoundMode(), c.mode);
        EXPECT_EQ(log.Count(kTrackerBackgroundLoadError), c.trackerErrors);
        EXPECT_EQ(clip->IsStreamedSound(), c.streamed);
    }
}

TEST_F(AudioClipSoundTest, TheStoredFormRoundTripsAndReadValuesAreChecked)
{
    // The values differ from one another and mostly from a new clip's, so a field that was skipped
    // or swapped with its neighbour would show after the round trip.
    AudioClip::StoredSettings settings = Settings(2, 1.5f, AudioClipLoadType::kStreaming, 7);
    settings.ambisonic = true;
    settings.preloadAudioData = false;
    settings.loadInBackground = true;
    settings.subsoundIndex = 3;
    AudioClip* written = RampClip(settings, "sounds.resource", 16, 100);
    written->SetLegacy3D(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*written, bytes, 0));

    // Read into a second clip, so the values compared can only have come from the bytes.
    auto* read = NewManagerObject<AudioClip>();
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    const AudioClip::StoredSettings back = read->GetStoredSettings();
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.frequency, 44100);
    EXPECT_EQ(back.bitsPerSample, 16);
    EXPECT_EQ(back.length, 1.5f);
    EXPECT_EQ(back.loadType, AudioClipLoadType::kStreaming);
    EXPECT_EQ(back.compressionFormat, 7);
    EXPECT_TRUE(back.ambisonic);
    EXPECT_FALSE(back.preloadAudioData);
    EXPECT_TRUE(back.loadInBackground);
    EXPECT_EQ(back.subsoundIndex, 3);
    EXPECT_FALSE(read->IsLegacy3D());
    EXPECT_EQ(read->GetResource(), written->GetResource());
    EXPECT_STREQ(read->GetName(), "ramp");

    // Stored values out of range: a rate that is not positive and a length that is not a number
    // read as an empty clip; a load type past 2 as a sample.
    struct Bad
    {
        const char* what;
        int channels;
        int frequency;
        float length;
        int loadType;
    };
    // Each row has one bad field, and that one field must empty the whole clip: the row with rate
    // -5 has two channels but answers 0 for them. The length that is not a number needs a check of
    // its own, as it compares false with everything and so passes a plain "less than zero" test.
    const Bad bads[] = {{"no channels", 0, 44100, 1.0f, 0},
                        {"a negative rate", 2, -5, 1.0f, 0},
                        {"a length that is not a number", 2, 44100, std::nanf(""), 1},
                        {"an infinite length", 2, 44100, INFINITY, 2}};
    for (const Bad& bad : bads)
    {
        SCOPED_TRACE(bad.what);
        AudioClip::StoredSettings s = Settings(bad.channels, bad.length, AudioClipLoadType(bad.loadType), 0);
        s.frequency = bad.frequency;
        auto* clip = NewManagerObject<AudioClip>();
        clip->SetStoredSettings(s);
        EXPECT_EQ(clip->GetChannelCount(), 0);
        EXPECT_EQ(clip->GetFrequency(), 0);
        EXPECT_EQ(clip->GetLengthSeconds(), 0.0f);
        EXPECT_EQ(clip->GetSampleCount(), 0);
    }
    // Only the load type is out of range here, so it alone is replaced and the clip is not
    // emptied.
    AudioClip* odd = RampClip(Settings(1, 0.1f, AudioClipLoadType(9), 0));
    EXPECT_EQ(odd->GetLoadType(), AudioClipLoadType::kDecompressOnLoad);
}

TEST_F(AudioClipSoundTest, AClipLoadsItsResourceRangeAndPlaysIt)
{
    AudioClip* clip = RampClip();
    EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kNone);
    // Known before anything is loaded: the stored 0.1 s at 44100 Hz gives 4410.
    EXPECT_EQ(clip->GetSampleCount(), kRampFrames);
    EXPECT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
    std::vector<float> samples(8, -1.0f);
    ASSERT_EQ(clip->GetData(samples.data(), samples.size(), 100), AudioClipDataResult::kDone);
    // A 16-bit sample s reads as s / 32768, so multiplying and rounding gives it back. The read
    // starts at frame 100, so the first value is 700 and the last 749. The 16 padding bytes would
    // shift this if the range's offset were not used.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(std::lrint(samples[i] * 32768.0f), long((100 + long(i)) * 7)) << i;
    SoundChannel channel = clip->CreateClipChannel(true);
    EXPECT_TRUE(channel.IsValid());
    // A clip not loaded yet loads on its first channel request.
    AudioClip* later = RampClip();
    SoundChannel first = later->CreateClipChannel(true, 4096);
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(later->GetClipLoadState(), SoundLoadState::kLoaded);
}

TEST_F(AudioClipSoundTest, RefusedResourcesLeaveLoadStateFourWithOneError)
{
    struct Case
    {
        const char* what;
        AudioClip::StoredSettings settings;
        const char* source;
        uint64_t offset;
        uint64_t size;
        const char* error;
    };
    // The whole file including the padding. A range of this size that starts at 16 therefore ends
    // 16 bytes past the end, and fileSize + 1 starts beyond it.
    const uint64_t fileSize = wav.size() + 16;
    // Each row has one fault and is otherwise loadable. A size of 0 makes RampClip use the WAV's
    // own size, so the first and last rows have a range that fits. A file that does not exist
    // gives the same error as a range outside the file.
    const Case cases[] = {
        {"a path leaving the data folder", Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0),
         "../sounds.resource", 16, 0, "lies outside the data folder"},
        {"an absolute path", Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0), "/etc/passwd", 0, 10,
         "lies outside the data folder"},
        {"a range past the file's end", Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0),
         "sounds.resource", 16, fileSize, "does not lie inside"},
        {"an offset past the file's end", Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0),
         "sounds.resource", fileSize + 1, 1, "does not lie inside"},
        {"a missing file", Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0), "missing.resource", 0,
         10, "does not lie inside"},
        {"a clip without channels", Settings(0, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0),
         "sounds.resource", 16, 0, "holds no sound"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClip* clip = RampClip(c.settings, c.source, c.offset, c.size);
        LogCapture log;
        // LoadAudioData answers true although the load was refused; the failure shows in the load
        // state and the log.
        EXPECT_TRUE(clip->LoadAudioData());
        EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kFailed);
        EXPECT_EQ(log.Count(c.error), 1u);
        // One entry in all, so the refusal must not be followed by a second error from a later
        // step of the load.
        EXPECT_EQ(log.entries().size(), 1u);
        EXPECT_FALSE(clip->CreateClipChannel(false).IsValid());
    }
    // The resource is the same good WAV as elsewhere, so the stored format number alone causes the
    // refusal. Formats 0, 1 and 7 load from the same file in the AAC loop test.
    for (int format : {4, 5, 6, 8, 9})
    {
        SCOPED_TRACE(format);
        AudioClip* clip = RampClip(Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, format));
        LogCapture log;
        EXPECT_TRUE(clip->LoadAudioData());
        EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kFailed);
        EXPECT_EQ(log.Count(kPlatformFormatError), 1u);
        EXPECT_EQ(log.entries().size(), 1u);
    }
}

TEST_F(AudioClipSoundTest, AwakeLoadsAPreloadedClipAndLeavesStreamsAndOthersForTheirPlay)
{
    struct Case
    {
        const char* what;
        bool threaded;
        bool preload;
        AudioClipLoadType loadType;
        SoundLoadState state;
    };
    const Case cases[] = {
        {"preloaded on the main thread", false, true, AudioClipLoadType::kDecompressOnLoad,
         SoundLoadState::kLoaded},
        {"preloaded on the loading thread", true, true, AudioClipLoadType::kCompressedInMemory,
         SoundLoadState::kLoaded},
        {"not preloaded", false, false, AudioClipLoadType::kDecompressOnLoad, SoundLoadState::kNone},
        {"not preloaded, loading thread", true, false, AudioClipLoadType::kDecompressOnLoad,
         SoundLoadState::kNone},
        {"a stream waits for its play", true, true, AudioClipLoadType::kStreaming, SoundLoadState::kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Two seconds are stored so that the streaming row really is a stream. With 0.1 s it would
        // count as a compressed sample and the row would not test what it says.
        AudioClip::StoredSettings settings = Settings(1, 2.0f, c.loadType, 0);
        settings.preloadAudioData = c.preload;
        AudioClip* clip = RampClip(settings);
        // The threaded step comes before the main one, the order in which a clip loaded on another
        // thread goes through them. Both run on the test's own thread here.
        if (c.threaded)
            clip->AwakeFromLoadThreaded();
        clip->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_EQ(clip->GetClipLoadState(), c.state);
    }
}

// The sample calls count in frames: two channels and three samples per channel move six values, and
// a refused call answers false without touching the buffer.
TEST_F(AudioClipSoundTest, ClipDataCountsSamplesPerChannel)
{
    AudioClip* clip = RampClip();
    // Replaces the ramp by ten empty frames of two channels, so there are frames to write and read
    // at offset 4.
    ASSERT_EQ(clip->CreateUserSound(10, 2, 22050, false, "frames"), AudioClipDataResult::kDone);
    const float values[8] = {0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f, 0.125f, -0.125f};
    ASSERT_TRUE(SetClipData(*clip, values, 3, 4));
    float back[8];
    // 9 lies outside the range of the values written, so an element that still holds it was not
    // touched. The same mark serves the refused calls further down.
    std::fill(std::begin(back), std::end(back), 9.0f);
    ASSERT_TRUE(GetClipData(*clip, back, 3, 4));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(back[i], values[i], 1.0f / 32768.0f) << i;
    EXPECT_EQ(back[6], 9.0f) << "a seventh value is past three frames";
    EXPECT_EQ(back[7], 9.0f);

    std::fill(std::begin(back), std::end(back), 9.0f);
    EXPECT_FALSE(GetClipData(*clip, back, 1, -1)) << "negative offset";
    EXPECT_FALSE(SetClipData(*clip, values, 1, -1)) << "negative offset";
    EXPECT_EQ(back[0], 9.0f);
    EXPECT_FALSE(GetClipData(*clip, nullptr, 1, 0));
    DestroyObjectImmediately(clip);

    // A clip that was given neither settings nor a sound; both calls must answer false with valid
    // buffers.
    auto* empty = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
    EXPECT_FALSE(GetClipData(*empty, back, 1, 0)) << "a clip with no channels and no sound";
    EXPECT_FALSE(SetClipData(*empty, values, 1, 0));
    DestroyObjectImmediately(empty);
}

TEST_F(AudioClipSoundTest, LoadsAndUnloadsAgainstThePreloadSettingJoinTheModifiedList)
{
    SoundManager* sounds = audio->GetSoundManager();
    // A clip joins the list when its state stops matching its preload setting. This one is not to
    // be preloaded, so loading it is the difference; the preloaded clip below joins by being
    // unloaded. Awake loading a preloaded clip matches the setting and does not count.
    AudioClip::StoredSettings lazy = Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0);
    lazy.preloadAudioData = false;
    AudioClip* onDemand = RampClip(lazy);
    AudioClip* preloaded = RampClip();
    preloaded->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_FALSE(sounds->IsModifiedClip(preloaded));
    EXPECT_TRUE(onDemand->LoadAudioData());
    EXPECT_TRUE(sounds->IsModifiedClip(onDemand));
    EXPECT_TRUE(preloaded->UnloadAudioData());
    EXPECT_EQ(preloaded->GetClipLoadState(), SoundLoadState::kNone);
    EXPECT_TRUE(sounds->IsModifiedClip(preloaded));

    // Loading agrees with the setting here, so the write alone puts this clip on the list.
    AudioClip* written = RampClip();
    written->LoadAudioData();
    EXPECT_FALSE(sounds->IsModifiedClip(written));
    const float values[4] = {0.25f, -0.25f, 0.5f, -0.5f};
    ASSERT_EQ(written->SetData(values, 4, 10), AudioClipDataResult::kDone);
    EXPECT_TRUE(sounds->IsModifiedClip(written));
    float back[4] = {};
    ASSERT_EQ(written->GetData(back, 4, 10), AudioClipDataResult::kDone);
    // The loaded sound holds 16-bit samples, so a value may come back off by up to one step of
    // 1/32768.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], values[i], 1.0f / 32768.0f) << i;
}

TEST_F(AudioClipSoundTest, UnloadingASoundStillOpeningWarnsAndUnloadsAnyway)
{
    AudioClip::StoredSettings background = Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0);
    background.loadInBackground = true;
    AudioClip* clip = RampClip(background);
    clip->LoadAudioData();
    // The manager has not run since: the background open is still reported as opening.
    ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kOpening);
    LogCapture log;
    // The answer is still true: the warning reports the early unload but does not stop it.
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(log.Count(kUnloadWhileLoadingWarning), 1u);
    EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kNone);

    // The counterpart: once the sound is loaded, the same unload must log no warning. The log is
    // cleared first because this capture already holds one.
    AudioClip* loaded = RampClip();
    loaded->LoadAudioData();
    ASSERT_EQ(loaded->GetClipLoadState(), SoundLoadState::kLoaded);
    log.Clear();
    EXPECT_TRUE(loaded->UnloadAudioData());
    EXPECT_EQ(log.Count(kUnloadWhileLoadingWarning), 0u);
}

TEST_F(AudioClipSoundTest, WithAudioDisabledEveryOperationAnswersFromTheStoredFields)
{
    audio->GetSettings().disableAudio = true;
    AudioClip* clip = RampClip();
    LogCapture log;
    // With audio disabled a load answers true and an unload too, yet the state stays at not
    // loaded. A caller can't take the answer as a sign that there is a sound.
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kNone);
    EXPECT_FALSE(clip->CreateClipChannel(false).IsValid());
    EXPECT_FALSE(clip->CreateAndAssignSound());
    EXPECT_TRUE(clip->UnloadAudioData());
    clip->AwakeFromLoadThreaded();
    clip->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kNone);
    // The counts come from the stored 0.1 s, 44100 Hz and one channel, so they are right although
    // no sound was opened.
    EXPECT_EQ(clip->GetSampleCount(), kRampFrames);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    EXPECT_EQ(log.entries().size(), 0u);
    EXPECT_EQ(audio->GetSoundManager()->LoadedCount(), 0);
    audio->GetSettings().disableAudio = false;
}

TEST_F(AudioClipSoundTest, AWebClipTakesItsTypeFromTheUrlOrRefusesIt)
{
    // A given type of 0 means that the type has to come from the URL; any other value is used as
    // it is.
    struct Case
    {
        const char* url;
        bool stream;
        int32_t given;
        bool made;
        int32_t type;
        const char* error;
    };
    // The extension's case does not matter, and a dot in a folder name is not an extension:
    // "music.v2/song" has none and is refused. Tracker types are refused only for a streamed clip,
    // as the two loop.xm rows show, and also when the type was given and not read from the URL.
    // The stream's bytes are a WAV in every row, so they play no part in the type.
    const Case cases[] = {
        {"http://127.0.0.1:8080/media/Song.OGG", false, 0, true, 14, nullptr},
        {"http://127.0.0.1/a.b/song.wav", true, 0, true, 20, nullptr},
        {"http://127.0.0.1/media/tune.mp3", false, 0, true, 13, nullptr},
        {"http://127.0.0.1/music.v2/song", false, 0, false, 0,
         "Unable to determine the audio type from the URL "
         "(http://127.0.0.1/music.v2/song) . Please specify "
         "the type."},
        {"http://127.0.0.1/loop.xm", true, 0, false, 0, kTrackerStreamError},
        {"http://127.0.0.1/loop.xm", false, 0, true, 21, nullptr},
        {"http://127.0.0.1/unnamed", false, 14, true, 14, nullptr},
        {"http://127.0.0.1/unnamed", true, 12, false, 0, kTrackerStreamError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // Still downloading, the whole file arrived: a streamed clip plays what is there, one not
        // streamed waits for the end.
        FakeStream& stream = NewStream();
        stream.bytes = wav;
        auto* clip = NewManagerObject<AudioClip>();
        LogCapture log;
        EXPECT_EQ(clip->InitWebStream(&stream, c.url, c.stream, false, c.given), c.made);
        EXPECT_EQ(log.Count(c.error != nullptr ? c.error : "no error expected"),
                  c.error != nullptr ? 1u : 0u);
        if (c.made)
        {
            ASSERT_NE(clip->GetLegacyData(), nullptr);
            EXPECT_EQ(clip->GetLegacyData()->audioType, c.type);
            // One reference is the test's and one the clip's.
            EXPECT_EQ(stream.references, 2);
            // The bytes have all arrived but the stream is not marked as done. That is enough for
            // the streamed clip to open its sound at once, while the others still wait.
            EXPECT_EQ(clip->GetClipLoadState(), c.stream ? SoundLoadState::kLoaded : SoundLoadState::kNone);
        }
        else
            EXPECT_EQ(stream.references, 1) << "a refused clip holds no reference";
        DestroyObjectImmediately(clip);
        EXPECT_EQ(stream.references, 1) << "the clip's reference goes with it";
    }
}

TEST_F(AudioClipSoundTest, AWebClipNotStreamedGetsItsSoundOnceTheDownloadIsDone)
{
    FakeStream& stream = NewStream();
    // The first 100 bytes are the 44-byte header and 28 samples. Though the header is complete, a
    // clip that is not streamed must not open its sound yet.
    stream.bytes = wav.substr(0, 100);
    auto* clip = NewManagerObject<AudioClip>();
    ASSERT_TRUE(clip->InitWebStream(&stream, "http://127.0.0.1/ramp.wav", false, false, 0));
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    stream.bytes = wav;
    stream.done = true;
    // Marking the stream as done does not start the open by itself; this call makes the sound from
    // the complete bytes.
    EXPECT_TRUE(clip->CreateAndAssignSound());
    ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
    // The clip was given no stored settings, so the count, channels, rate and length must come
    // from the opened sound.
    EXPECT_EQ(clip->GetSampleCount(), kRampFrames);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    EXPECT_NEAR(clip->GetLengthSeconds(), float(kRampFrames) / 44100.0f, 1e-4f);
    std::vector<float> samples(4);
    ASSERT_EQ(clip->GetData(samples.data(), samples.size(), 1000), AudioClipDataResult::kDone);
    // The read starts at frame 1000, so its fourth value is sample 1003, stored as 7021.
    EXPECT_EQ(std::lrint(samples[3] * 32768.0f), 1003L * 7);
    DestroyObjectImmediately(clip);
}

TEST_F(AudioClipSoundTest, AFailedDownloadEndsTheOpenAndAPartOneKeepsWhatArrived)
{
    // Done without a byte: the open ends (not found) instead of waiting for bytes that never come.
    FakeStream& failed = NewStream();
    failed.done = true;
    auto* clip = NewManagerObject<AudioClip>();
    LogCapture log;
    // InitWebStream answers true because the URL gave a type and the clip took the stream. That
    // the sound could not be opened shows only in the load state.
    EXPECT_TRUE(clip->InitWebStream(&failed, "http://127.0.0.1/gone.wav", true, false, 0));
    EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kFailed);
    EXPECT_EQ(log.Count("Cannot create SoundKit::Sound instance"), 1u);
    // The kit's answer is kept as the audio manager's last error.
    EXPECT_EQ(audio->GetLastErrorCode(), int32_t(SoundKit::Result::NotFound));
    EXPECT_EQ(audio->GetLastErrorText(), core::string(SoundKit::ResultText(SoundKit::Result::NotFound)));
    DestroyObjectImmediately(clip);

    // Failed half-way: the sound is what arrived.
    FakeStream& half = NewStream();
    const int arrived = kRampFrames / 2;
    // The 44-byte header and 2205 samples of 2 bytes each, 4454 bytes. The header still announces
    // 4410 samples, so the count checked below has to follow the bytes that arrived.
    half.bytes = wav.substr(0, 44 + size_t(arrived) * 2);
    half.done = true;
    auto* partial = NewManagerObject<AudioClip>();
    ASSERT_TRUE(partial->InitWebStream(&half, "http://127.0.0.1/half.wav", false, false, 0));
    // The stream was done before the clip was made, so the sound opens within InitWebStream
    // without a later CreateAndAssignSound.
    ASSERT_EQ(partial->GetClipLoadState(), SoundLoadState::kLoaded);
    EXPECT_EQ(partial->GetSampleCount(), arrived);
    DestroyObjectImmediately(partial);
}

TEST_F(AudioClipSoundTest, AnAacClipLoopsOverItsStoredLengthAfterThePrimingSamples)
{
    const unsigned int priming = SoundManager::kAacPrimingSamples;
    // The end of a loop is the index of its last sample, so the whole sound of 4410 samples ends
    // at 4409.
    const unsigned int last = kRampFrames - 1;
    struct Case
    {
        const char* what;
        int format;
        float length;
        bool primed; // the loop is expected to start after the priming samples
        unsigned int end;
    };
    // 0.05 s at 44100 Hz is 2205 samples; 0.0500001 s truncates to the same count.
    const Case cases[] = {
        {"AAC within the decode", 7, 0.05f, true, priming + 2205},
        {"AAC, a length truncated to whole samples", 7, 0.0500001f, true, priming + 2205},
        {"AAC longer than the decode loops to its end", 7, 1.0f, true, last},
        {"AAC without a stored length keeps the whole sound", 7, 0.0f, false, last},
        {"PCM keeps the whole sound", 0, 0.05f, false, last},
        {"Vorbis keeps the whole sound", 1, 0.05f, false, last},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioClip* clip = RampClip(Settings(1, c.length, AudioClipLoadType::kDecompressOnLoad, c.format));
        LogCapture log;
        ASSERT_TRUE(clip->LoadAudioData());
        ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
        SoundKit::Sound* sound = clip->GetSoundHandle().GetInstance()->m_Sound;
        ASSERT_NE(sound, nullptr);
        // No row expects an end of 0, and the rows without priming expect a start of 0, not 1.
        // Values left untouched by getLoopPoints would therefore be noticed.
        unsigned int start = 1, end = 0;
        ASSERT_EQ(sound->getLoopPoints(&start, SoundKit::TimeUnit::Pcm, &end, SoundKit::TimeUnit::Pcm),
                  SoundKit::Result::Ok);
        EXPECT_EQ(start, c.primed ? priming : 0u);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(log.entries().size(), 0u);
        // The rows use one resource range, and clips with the same range can share a sound.
        // Letting it go here makes the next row open its own, with its own loop.
        clip->UnloadAudioData();
    }
}

TEST_F(AudioClipSoundTest, AReloadLetsEveryClipGoAndLoadsThemAgainAsStored)
{
    // Used only up to the reload. The manager is fetched again after it, since the reload may
    // replace the object this points to.
    SoundManager* before = audio->GetSoundManager();
    AudioClip* preloaded = RampClip();
    preloaded->AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_EQ(preloaded->GetClipLoadState(), SoundLoadState::kLoaded);
    // Written over frames 100 and 101, which the resource holds as 700 and 707. The reading after
    // the reload tells the two apart.
    const float written[2] = {0.5f, -0.5f};
    ASSERT_EQ(preloaded->SetData(written, 2, 100), AudioClipDataResult::kDone);
    ASSERT_TRUE(before->IsModifiedClip(preloaded));

    AudioClip::StoredSettings lazy = Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0);
    lazy.preloadAudioData = false;
    AudioClip* onDemand = RampClip(lazy);
    ASSERT_TRUE(onDemand->LoadAudioData());
    ASSERT_EQ(onDemand->GetClipLoadState(), SoundLoadState::kLoaded);

    // Two seconds again, so the clip is a true stream, and its open channel is one that the reload
    // has to end.
    AudioClip::StoredSettings stream = Settings(1, 2.0f, AudioClipLoadType::kStreaming, 0);
    AudioClip* streamed = RampClip(stream);
    SoundChannel playing = streamed->CreateClipChannel(true);
    ASSERT_TRUE(playing.IsValid());

    audio->Reload();
    ASSERT_NE(audio->GetSoundManager(), nullptr);
    SoundManager* after = audio->GetSoundManager();
    // The preloaded clip is loaded again from its resource: what the script wrote is gone.
    ASSERT_EQ(preloaded->GetClipLoadState(), SoundLoadState::kLoaded);
    float back[2] = {};
    ASSERT_EQ(preloaded->GetData(back, 2, 100), AudioClipDataResult::kDone);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::lrint(back[i] * 32768.0f), long((100 + i) * 7)) << i;
    EXPECT_FALSE(after->IsModifiedClip(preloaded));
    // The clip loaded on demand and the stream are back to not loaded; the old channel is gone.
    EXPECT_EQ(onDemand->GetClipLoadState(), SoundLoadState::kNone);
    EXPECT_FALSE(after->IsModifiedClip(onDemand));
    EXPECT_EQ(streamed->GetClipLoadState(), SoundLoadState::kNone);
    EXPECT_FALSE(playing.IsValid());
    // Of the three clips only the preloaded one has a sound after the reload.
    EXPECT_EQ(after->LoadedCount() + after->LoadingCount(), 1);
    // Each can play again on the new kit system.
    EXPECT_TRUE(onDemand->CreateClipChannel(true).IsValid());
    EXPECT_TRUE(streamed->CreateClipChannel(true).IsValid());
}

TEST_F(AudioClipSoundTest, AStreamsChannelEndingLetsItsClipsSoundGo)
{
    struct Case
    {
        const char* what;
        AudioClipLoadType loadType;
        bool kept;
    };
    const Case cases[] = {
        {"a stream lets its sound go", AudioClipLoadType::kStreaming, false},
        {"a decoded sample keeps it", AudioClipLoadType::kDecompressOnLoad, true},
        {"a compressed sample keeps it", AudioClipLoadType::kCompressedInMemory, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SoundManager* sounds = audio->GetSoundManager();
        // Two seconds as stored: a clip this short would not be streamed.
        AudioClip* clip = RampClip(Settings(1, 2.0f, c.loadType, 0));
        SoundChannel channel = clip->CreateClipChannel(true);
        // Confirms that the row tests what it names: the stream row must be opened as a stream and
        // the other two must not.
        ASSERT_EQ((clip->GetSoundHandle().GetInstance()->m_Mode & SoundKit::kModeCreateStream) != 0, !c.kept);
        ASSERT_TRUE(channel.IsValid());
        ASSERT_TRUE(clip->GetSoundHandle().IsValid());
        channel->Stop();
        // A stopped channel becomes invalid during the kit's updates. The bound of 100 keeps a
        // channel that does not end from hanging the test; the check after the loop then fails
        // instead.
        for (int i = 0; i < 100 && channel.IsValid(); ++i)
            audio->GetSoundKitSystem()->update();
        ASSERT_FALSE(channel.IsValid());
        // The kit's updates end the channel; the sound is checked only after the sound manager has
        // had its own update.
        sounds->Update();
        EXPECT_EQ(clip->GetSoundHandle().IsValid(), c.kept);
        EXPECT_EQ(sounds->LoadedCount() + sounds->LoadingCount(), c.kept ? 1 : 0);
        // The next play opens the stream again.
        SoundChannel again = clip->CreateClipChannel(true);
        EXPECT_TRUE(again.IsValid());
        again->Stop();
        for (int i = 0; i < 100 && again.IsValid(); ++i)
            audio->GetSoundKitSystem()->update();
        // The rows share one resource and count the sounds held, so each has to leave none behind
        // for the next.
        clip->UnloadAudioData();
    }
}

TEST_F(AudioClipSoundTest, BeforeTheDomainUnloadsScriptMadeClipsLetTheirSoundsGo)
{
    AudioClip* stored = RampClip();
    // Its own resource, so the two clips do not share one sound.
    std::ofstream(folder.Path() + "/script.resource", std::ios::binary) << std::string(16, 'x') << wav;
    AudioClip* scriptMade =
        RampClip(Settings(1, 0.1f, AudioClipLoadType::kDecompressOnLoad, 0), "script.resource");
    // This flag is what marks the clip as made by a script. In every other respect it is a stored
    // clip like the first one.
    scriptMade->GetOrCreateLegacyData().userClip = true;
    ASSERT_TRUE(stored->LoadAudioData());
    ASSERT_TRUE(scriptMade->LoadAudioData());
    // Invoked by hand in place of a real domain unload. Only the flagged clip may lose its sound.
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].InvokeAll();
    EXPECT_EQ(stored->GetClipLoadState(), SoundLoadState::kLoaded);
    EXPECT_EQ(scriptMade->GetClipLoadState(), SoundLoadState::kNone);
    EXPECT_EQ(audio->GetSoundManager()->LoadedCount(), 1);
    // A closed sound manager has left the list: the callback reaches nothing.
    audio->CloseSoundKit();
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].InvokeAll();
    EXPECT_EQ(stored->GetClipLoadState(), SoundLoadState::kNone);
}

TEST(AudioClipWebStreamFile, ReadsAndSeeksFollowWhatArrived)
{
    FakeStream stream;
    stream.bytes = "0123456789";
    char name[32];
    // The file name given to the kit is the stream's address written as text. WWWStreamOpen turns
    // it back into the pointer, which is why the handle below must equal &stream.
    std::snprintf(name, sizeof(name), "0x%p", static_cast<void*>(&stream));
    unsigned int size = 0;
    void* handle = nullptr;
    void* file = nullptr;
    ASSERT_EQ(WWWStreamOpen(name, 0, &size, &handle, &file), SoundKit::Result::Ok);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(handle, static_cast<void*>(&stream));
    char buffer[16] = {};
    unsigned int got = 0;
    EXPECT_EQ(WWWStreamRead(handle, buffer, 4, &got, file), SoundKit::Result::Ok);
    EXPECT_EQ(std::string(buffer, got), "0123");
    // Four bytes are already read, so six are left of the sixteen asked for. The result is not Ok,
    // but the six bytes and their count are valid and have to be used.
    EXPECT_EQ(WWWStreamRead(handle, buffer, 16, &got, file), SoundKit::Result::EndOfData);
    EXPECT_EQ(std::string(buffer, got), "456789");
    // Eleven is past the ten bytes held and is refused. A seek to exactly ten, further down, is
    // accepted, as it only stands at the end.
    EXPECT_EQ(WWWStreamSeek(handle, 11, file), SoundKit::Result::NoSeek);
    EXPECT_EQ(WWWStreamSeek(handle, 2, file), SoundKit::Result::Ok);
    EXPECT_EQ(WWWStreamRead(handle, buffer, 3, &got, file), SoundKit::Result::Ok);
    EXPECT_EQ(std::string(buffer, got), "234");
    // The position past what is held (the held bytes shrank under it): not ready yet.
    EXPECT_EQ(WWWStreamSeek(handle, 10, file), SoundKit::Result::Ok);
    stream.bytes = "01234";
    // Now 5 bytes are held and the position is 10. This must differ from the end of the data, so
    // that a reader waits and does not take the sound as finished.
    EXPECT_EQ(WWWStreamRead(handle, buffer, 3, &got, file), SoundKit::Result::NotReady);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(WWWStreamRead(nullptr, buffer, 3, &got, file), SoundKit::Result::InvalidParameter);
    EXPECT_EQ(WWWStreamSeek(nullptr, 0, file), SoundKit::Result::InvalidParameter);
    EXPECT_EQ(WWWStreamClose(handle, file), SoundKit::Result::Ok);
    EXPECT_EQ(WWWStreamClose(nullptr, nullptr), SoundKit::Result::InvalidParameter);
    EXPECT_EQ(stream.references, 1) << "the callbacks never count the stream";

    LogCapture log;
    // The first name parses but gives a null stream; the other two hold no address. All three must
    // be refused, with one error logged for each.
    for (const char* bad : {"0x0", "stream", ""})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(WWWStreamOpen(bad, 0, &size, &handle, &file), SoundKit::Result::InvalidParameter);
    }
    EXPECT_EQ(log.Count("Error obtaining IWWWStream from formatted string: "), 3u);
}

TEST(AudioClipTypes, ExtensionsGiveTheirAudioTypes)
{
    struct Case
    {
        const char* extension;
        int32_t type;
        bool streamable;
    };
    // The whole extension is compared without regard to case, so "oggx" is unknown. Trackers count
    // as streamable here although InitWebStream refuses to stream them: this check looks at the
    // extension alone. MP2 and MP3 share type 13 and are not streamable.
    const Case cases[] = {{"ogg", 14, true},  {"OGG", 14, true},  {"wav", 20, true}, {"mp3", 13, false},
                          {"Mp2", 13, false}, {"it", 10, true},   {"mod", 12, true}, {"s3m", 17, true},
                          {"xm", 21, true},   {"flac", 0, false}, {"", 0, false},    {"oggx", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(GetAudioTypeFromExtension(c.extension), c.type);
        // Starts at -1, a value no row expects, so a type of 0 must have been written by the call,
        // also for an unknown extension.
        int32_t type = -1;
        EXPECT_EQ(CheckStreamExtension(c.extension, type), c.streamable);
        EXPECT_EQ(type, c.type);
    }
    // A null extension is answered like an unknown one, with 0.
    EXPECT_EQ(GetAudioTypeFromExtension(nullptr), 0);
    // The same numbers that the table gives for it, mod, s3m and xm. The second list holds the
    // unknown type and those of the other extensions.
    for (int32_t type : {10, 12, 17, 21})
        EXPECT_TRUE(IsTrackerAudioType(type)) << type;
    for (int32_t type : {0, 13, 14, 20})
        EXPECT_FALSE(IsTrackerAudioType(type)) << type;
}
} // namespace
} // namespace enginetests
