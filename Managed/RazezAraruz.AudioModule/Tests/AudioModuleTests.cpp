// The audio module's class record: AudioClip, an engine object in "RazezAraruz.AudioModule.dll".

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
TEST(AudioModule, AudioClipIsAnEngineObjectOfTheModuleImage)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kAudioModuleFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* clip = scripting::ClassFromName(image, "RazezAraruz", "AudioClip");
    ASSERT_EQ(clip, RazezAraruz::AudioClip::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(clip), RazezAraruz::Object::ManagedClass());
    EXPECT_EQ(scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                       "AudioClip"),
              nullptr)
        << "not in the core module";
    // A game field's stored type name finds it by assembly.
    EXPECT_EQ(scripting::ReflectionFindType("RazezAraruz.AudioClip, RazezAraruz.AudioModule", nullptr), clip);
}
} // namespace
