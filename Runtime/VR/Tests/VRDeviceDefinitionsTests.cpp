// The definition list: only names the build enables are kept (ASCII case folded), a repeated name
// replaces the stored one and moves to the end, names are cut to 63 characters, library counts are
// kept within the five slots; the interface is published under its identifier and its texture
// rebuild does nothing without a device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Gives each test its own build settings and an empty definition list. Tests choose the allowed
// names with Enable, register definitions and read the outcome back through Names or
// FindDeviceDefinition.
class VRDeviceDefinitions : public enginetests::EngineTest
{
protected:
    // The base environment comes first, and the settings must be in the manager context before a
    // test registers anything, since registration checks names against them.
    void SetUp() override
    {
        EngineTest::SetUp();
        settings = NewManagerObject<BuildSettings>();
        SetManagerInContext(kManagerBuildSettings, settings);
        ClearDeviceDefinitions();
    }
    // Undoes SetUp in reverse, so neither definitions nor the settings pointer carry over into the
    // next test.
    void TearDown() override
    {
        ClearDeviceDefinitions();
        SetManagerInContext(kManagerBuildSettings, nullptr);
        EngineTest::TearDown();
    }
    // Replaces the enabled names rather than adding to them, so only the latest call counts.
    void Enable(std::initializer_list<const char*> names)
    {
        settings->enabledVRDevices.clear();
        for (const char* name : names)
            settings->enabledVRDevices.push_back(core::string(name));
    }
    // Copies the names in list order, which lets tests check position as well as content.
    static std::vector<std::string> Names()
    {
        size_t count = 0;
        const VRDeviceDefinition* list = GetDeviceDefinitions(count);
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i)
            names.emplace_back(list[i].name);
        return names;
    }

    BuildSettings* settings = nullptr;
};

TEST_F(VRDeviceDefinitions, OnlyNamesTheBuildEnablesAreKept)
{
    struct Case
    {
        std::initializer_list<const char*> enabled;
        const char* registered;
        bool kept;
    };
    // Covers case differences on either side, an empty enabled list, a longer name that merely
    // starts with an enabled one, and a match that is not the first entry.
    const Case cases[] = {
        {{"headset"}, "Headset", true},
        {{"HEADSET"}, "headset", true},
        {{}, "headset", false},
        {{"headset"}, "headset2", false},
        {{"simulated", "None"}, "None", true},
    };
    for (const Case& c : cases)
    {
        // Without this, a definition kept by an earlier case would be counted in the next one.
        ClearDeviceDefinitions();
        Enable(c.enabled);
        RegisterDeviceDefinition(MakeVRDeviceDefinition(c.registered));
        EXPECT_EQ(Names().size(), c.kept ? 1u : 0u) << c.registered;
    }
}

TEST_F(VRDeviceDefinitions, ARepeatedNameReplacesTheStoredOneAtTheEnd)
{
    // The list goes from Visor, headset to headset, visor when the second spelling arrives, and
    // None then lands behind it. The differing flag780 values show that the whole record was
    // replaced, not just moved.
    Enable({"Visor", "headset", "None"});
    VRDeviceDefinition first = MakeVRDeviceDefinition("Visor");
    first.flag780 = 1;
    RegisterDeviceDefinition(first);
    RegisterDeviceDefinition(MakeVRDeviceDefinition("headset"));
    VRDeviceDefinition second = MakeVRDeviceDefinition("visor");
    second.flag780 = 2;
    RegisterDeviceDefinition(second);
    RegisterDeviceDefinition(MakeVRDeviceDefinition("None"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"headset", "visor", "None"}));
    const VRDeviceDefinition* found = FindDeviceDefinition(core::string("VISOR"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->flag780, 2);
    EXPECT_EQ(FindDeviceDefinition(core::string("never")), nullptr);
    EXPECT_EQ(FindDeviceDefinition(core::string("")), nullptr);
}

TEST_F(VRDeviceDefinitions, UnterminatedNamesAreCutAt63AndCountsKeptInRange)
{
    // Registration has to cut the name before comparing it with the enabled list: the definition
    // carries more than 63 letters, and only the 63-letter form is enabled.
    const std::string longName(63, 'a');
    Enable({longName.c_str()});
    struct Case
    {
        int32_t libraryCount;
        int32_t stored;
    };
    // 3 is within range and stays, 9 is lowered to 5 and -4 is raised to 0. The list is not
    // cleared between cases because the same name replaces the stored entry, so the count stays 1.
    for (const Case c : {Case{3, 3}, Case{9, 5}, Case{-4, 0}})
    {
        VRDeviceDefinition definition = MakeVRDeviceDefinition(nullptr);
        std::memset(definition.name, 'a', sizeof(definition.name)); // no NUL anywhere
        // Fills the last of the five slots without a terminator. It must be cut to 63 characters
        // even when the library count, such as 3 or 0, does not reach it.
        std::memset(definition.libraryNames[4], 'L', sizeof(definition.libraryNames[4]));
        definition.libraryCount = c.libraryCount;
        RegisterDeviceDefinition(definition);
        size_t count = 0;
        const VRDeviceDefinition* list = GetDeviceDefinitions(count);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(std::string(list[0].name), longName);
        EXPECT_EQ(std::strlen(list[0].libraryNames[4]), 63u);
        EXPECT_EQ(list[0].libraryCount, c.stored);
    }
}

TEST_F(VRDeviceDefinitions, TheInterfaceIsPublishedUnderItsIdentifier)
{
    // Published twice on purpose: the lookup must still find the same interface object afterwards.
    PublishVRDeviceDefinitionInterface();
    PublishVRDeviceDefinitionInterface();
    PluginInterfaceTable* table = GetPluginInterfaces();
    // The identifier is spelled out as literals, so a change to the shared constant makes this
    // lookup fail.
    const auto* byHalves = static_cast<const VRDeviceDefinitionInterface*>(
        table->FindInterfaceByHalves(0x1f9dbbdc98d77c19ull, 0x74dfeb5c43227ec0ull));
    ASSERT_EQ(byHalves, &GetVRDeviceDefinitionInterface());
    Enable({"simulated"});
    byHalves->RegisterDeviceDefinition(MakeVRDeviceDefinition("simulated"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"simulated"}));
}

TEST_F(VRDeviceDefinitions, TextureRebuildReachesOnlyAnExistingDevice)
{
    ASSERT_EQ(GetCurrentVRDevice(), nullptr);
    GetVRDeviceDefinitionInterface().RequestTextureRebuild(); // no device: nothing to do, no fault
    vrtests::ResetPlugin();
    // Declared before the device, which is given its address, so it is destroyed after the device.
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("rec");
    VRDevice device(&definition);
    SetCurrentVRDevice(&device);
    EXPECT_FALSE(device.IsTextureRebuildRequested());
    GetVRDeviceDefinitionInterface().RequestTextureRebuild();
    EXPECT_TRUE(device.IsTextureRebuildRequested());
    // The device lives on the stack, so the global pointer must be cleared before the scope ends.
    // The checks since it was set are EXPECTs, which do not return early, so this line is reached
    // even when one fails.
    SetCurrentVRDevice(nullptr);
    EXPECT_EQ(GetVRDevice(), nullptr);
}
} // namespace
