// The mixer's exposed parameters and the source's loop flag through their managed members: an exposed
// parameter keeps what is set, another name is refused and leaves the result alone; the loop flag is
// kept per source.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.AudioModule/AudioMixer.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

class AudioMixerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

TEST_F(AudioMixerTest, ExposedParametersKeepTheirValuesAndOthersAreRefused)
{
    auto* mixer = static_cast<AudioMixer*>(NewObjectOfType(AudioMixer::GetClassRuntimeType()));
    ASSERT_NE(mixer, nullptr);
    mixer->ExposeParameter("MusicVolume", 0.0f);
    auto* managed = static_cast<RazezAraruz::Audio::AudioMixer*>(ManagedObjectForNative(mixer));
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(managed), RazezAraruz::Audio::AudioMixer::ManagedClass());

    EXPECT_TRUE(managed->SetFloat(scripting::StringNew("MusicVolume"), -3.1f));
    float value = 7.0f;
    EXPECT_TRUE(managed->GetFloat(scripting::StringNew("MusicVolume"), value));
    EXPECT_EQ(value, -3.1f);

    value = 7.0f;
    EXPECT_FALSE(managed->SetFloat(scripting::StringNew("musicvolume"), 1.0f)) << "names are exact";
    EXPECT_FALSE(managed->GetFloat(scripting::StringNew("Other"), value));
    EXPECT_FALSE(managed->GetFloat(nullptr, value));
    EXPECT_EQ(value, 7.0f) << "a refused read leaves the result";
    mixer->ExposeParameter("MusicVolume", 5.0f);
    float kept = 0.0f;
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", kept));
    EXPECT_EQ(kept, -3.1f) << "exposing again keeps the value";
}

TEST_F(AudioMixerTest, TheLoopFlagIsKeptPerSource)
{
    GameObject* gameObject = NewGameObject("music");
    core::string error(kMemString);
    auto* source = static_cast<AudioSource*>(
        AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    auto* managed = static_cast<RazezAraruz::AudioSource*>(ManagedObjectForNative(source));
    EXPECT_FALSE(managed->get_loop()) << "a new source plays once";
    managed->set_loop(true);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_TRUE(managed->get_loop());
    managed->set_loop(false);
    EXPECT_FALSE(source->GetLoop());
}
} // namespace
} // namespace enginetests
