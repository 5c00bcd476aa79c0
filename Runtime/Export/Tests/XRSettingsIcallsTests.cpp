// XRSettings over its natives: without a VR device every read is 0 and the descriptor is the zeroed
// value the managed side starts from; with one, the device's answers, and the default eye texture
// descriptor for a device without its own.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "Managed/RazezAraruz.VRModule/VRModule.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using RazezAraruz::XR::XRSettings;

// A fake headset with fixed answers is installed through SetVRDevice, and the managed XRSettings
// getters are read to see that those answers come through unchanged. The installed device is
// shared state held as a raw pointer, so the fixture's TearDown takes it out after each test. Two
// public flags on the fake change its answers in the middle of a test. Descriptors are compared as
// plain integers, so one array comparison covers the whole value.
class HeadsetStandIn final : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }

    bool IsEnabled() const override { return enabled; }
    int32_t GetEyeTextureWidth() const override { return 1440; }
    int32_t GetEyeTextureHeight() const override { return 1600; }
    bool GetEyeTextureDescriptor(RenderTextureDescriptor& out) const override
    {
        // Answers false with out untouched, which sends the caller to its default eye texture
        // descriptor.
        if (!ownDescriptor)
            return false;
        // Starts from the defaults, so the fields not set below can be compared with a
        // default-constructed descriptor.
        out = RenderTextureDescriptor{};
        out.width = 1440;
        out.height = 1600;
        // 4, 2 and 1 in these three fields differ from the 1, 0 and 0 of the fallback case, so the
        // two paths cannot be mistaken for each other.
        out.antiAliasing = 4;
        out.vrUsage = 2;
        out.memoryless = 1;
        return true;
    }
    float GetViewportScale() const override { return 0.75f; }

    bool enabled = true;
    bool ownDescriptor = true;
};

class XRSettingsIcalls : public enginetests::DomainTest
{
protected:
    void TearDown() override
    {
        // The test's headset is a local that no longer exists here, so the pointer is cleared
        // before the base teardown runs.
        SetVRDevice(nullptr);
        DomainTest::TearDown();
    }
};

// The managed value's eleven fields in order.
std::array<int32_t, 11> Fields(const RazezAraruz::RenderTextureDescriptor& descriptor)
{
    // Eleven 4-byte fields make 44 bytes; a field added or widened stops the build here instead of
    // spoiling the copy below.
    static_assert(sizeof(descriptor) == 44);
    std::array<int32_t, 11> fields{};
    std::memcpy(fields.data(), &descriptor, sizeof(descriptor));
    return fields;
}

TEST_F(XRSettingsIcalls, TheFiveCallsAreRegistered)
{
    for (const char* text :
         {"RazezAraruz.XR.XRSettings::get_enabled()", "RazezAraruz.XR.XRSettings::get_eyeTextureWidth()",
          "RazezAraruz.XR.XRSettings::get_eyeTextureHeight()",
          "RazezAraruz.XR.XRSettings::get_eyeTextureDesc_Injected(RazezAraruz.RenderTextureDescriptor&)",
          "RazezAraruz.XR.XRSettings::get_renderViewportScaleInternal()"})
        EXPECT_NE(scripting::InternalCallLookup(text), nullptr) << text;
}

TEST_F(XRSettingsIcalls, WithoutADeviceEveryReadIsZero)
{
    // Set explicitly, so the result does not depend on what ran before.
    SetVRDevice(nullptr);
    EXPECT_FALSE(XRSettings::get_enabled());
    EXPECT_EQ(XRSettings::get_eyeTextureWidth(), 0);
    EXPECT_EQ(XRSettings::get_eyeTextureHeight(), 0);
    EXPECT_EQ(XRSettings::get_renderViewportScale(), 0.0f);
    EXPECT_EQ(Fields(XRSettings::get_eyeTextureDesc()), (std::array<int32_t, 11>{}));
}

TEST_F(XRSettingsIcalls, WithADeviceTheReadsAreItsAnswers)
{
    HeadsetStandIn headset;
    SetVRDevice(&headset);
    EXPECT_TRUE(XRSettings::get_enabled());
    // Switched on the installed device: the next read is false only if the native asks the device
    // again instead of keeping its first answer.
    headset.enabled = false;
    EXPECT_FALSE(XRSettings::get_enabled());
    EXPECT_EQ(XRSettings::get_eyeTextureWidth(), 1440);
    EXPECT_EQ(XRSettings::get_eyeTextureHeight(), 1600);
    // 0.75 is exact in binary, so plain equality is enough.
    EXPECT_EQ(XRSettings::get_renderViewportScale(), 0.75f);

    const RenderTextureDescriptor defaults;
    EXPECT_EQ(Fields(XRSettings::get_eyeTextureDesc()),
              (std::array<int32_t, 11>{1440, 1600, 4, defaults.volumeDepth, defaults.colorFormat,
                                       defaults.depthFormat, defaults.dimension, defaults.shadowSamplingMode,
                                       2, static_cast<int32_t>(defaults.flags), 1}));

    // No descriptor of its own: the default eye texture descriptor at the eye size.
    headset.ownDescriptor = false;
    // The fallback has 1 sample and a depth of 1, no VR usage and no memoryless mode, and adds the
    // eye texture bit to the default flags.
    EXPECT_EQ(Fields(XRSettings::get_eyeTextureDesc()),
              (std::array<int32_t, 11>{1440, 1600, 1, 1, defaults.colorFormat, defaults.depthFormat,
                                       defaults.dimension, defaults.shadowSamplingMode, 0,
                                       static_cast<int32_t>(defaults.flags | kRTFlagEyeTexture), 0}));
}
} // namespace
