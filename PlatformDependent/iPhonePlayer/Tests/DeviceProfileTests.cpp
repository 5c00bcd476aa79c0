/*
 * Tests how the host's device profile is chosen and what it reports. The choice is settled on
 * first use and then remembered across calls, so the fixture forgets it around each test and after
 * each change of the boot value. An explicit choice comes before the boot value, and a missing or
 * unknown boot value gives the phone. For the device generation alone, a hardware model supplied
 * by the platform comes before the profile.
 */
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "PlatformDependent/iPhonePlayer/CrashReport.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LogCapture.h"

namespace
{
// Runs with the boot value "device-profile" set to value (null: no value), the choice forgotten.
class DeviceProfileTest : public testing::Test
{
protected:
    void SetUp() override { ResetHostDeviceProfile(); }
    void TearDown() override
    {
        // The boot value is cleared as well as the choice, since it would otherwise decide the
        // profile in later tests.
        BootConfigClear(GetBootConfigData());
        ResetHostDeviceProfile();
    }
    static void UseBootValue(const char* value)
    {
        BootConfigClear(GetBootConfigData());
        if (value != nullptr)
            BootConfigSetValue(GetBootConfigData(), kDeviceProfileOption, std::strlen(kDeviceProfileOption),
                               value, std::strlen(value));
        // Needed after the value is stored: a choice already settled would hide the new value.
        ResetHostDeviceProfile();
    }
};
} // namespace

TEST_F(DeviceProfileTest, EachProfileAnswersItsDevice)
{
    struct Case
    {
        const char* bootValue;
        DeviceProfileKind kind;
        int32_t generation;
        const char* generationName;
        const char* model;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {nullptr, DeviceProfileKind::kPhone, 37, "iPhone8", "iPhone10,1", 750, 1334},
        {"phone", DeviceProfileKind::kPhone, 37, "iPhone8", "iPhone10,1", 750, 1334},
        {"tablet", DeviceProfileKind::kTablet, 35, "iPadPro2Gen", "iPad7,1", 2048, 2732},
        {"inset-phone", DeviceProfileKind::kInsetPhone, 39, "iPhoneX", "iPhone10,3", 1125, 2436},
    };
    for (const Case& c : cases)
    {
        // A std::string must not be built from a null pointer, so the case without a value gets
        // its own label.
        const std::string label = c.bootValue != nullptr ? c.bootValue : "(none)";
        UseBootValue(c.bootValue);
        const DeviceProfile& profile = GetHostDeviceProfile();
        EXPECT_EQ(profile.kind, c.kind) << label;
        EXPECT_EQ(profile.generation, c.generation) << label;
        EXPECT_STREQ(DeviceGenerationName(profile.generation), c.generationName) << label;
        EXPECT_STREQ(GetDeviceModel(), c.model) << label;
        EXPECT_EQ(profile.screenWidth, c.width) << label;
        EXPECT_EQ(profile.screenHeight, c.height) << label;
        // Reached by a separate path from the profile, so this shows that the two agree.
        EXPECT_EQ(GetDeviceGeneration(), c.generation)
            << label << ": the crash report's generation is the same";
    }
}

TEST_F(DeviceProfileTest, TheTabletsNameMarksItAndOnlyTheInsetPhoneIsInTheInsetRange)
{
    for (DeviceProfileKind kind :
         {DeviceProfileKind::kPhone, DeviceProfileKind::kTablet, DeviceProfileKind::kInsetPhone})
    {
        const DeviceProfile& profile = GetDeviceProfile(kind);
        EXPECT_EQ(std::strstr(profile.generationName, "iPad") != nullptr, kind == DeviceProfileKind::kTablet)
            << profile.settingName;
        // Both ends belong to the range: the inset phone's 39 is inside, while the phone's 37 and
        // the tablet's 35 are below it.
        EXPECT_EQ(profile.generation >= 39 && profile.generation <= 42,
                  kind == DeviceProfileKind::kInsetPhone)
            << profile.settingName;
        // Only the first 6 characters are compared, so "iPhone10,1" matches and "iPad7,1" does
        // not.
        EXPECT_EQ(std::strncmp(profile.model, "iPhone", 6) == 0, kind != DeviceProfileKind::kTablet)
            << profile.settingName;
    }
}

TEST_F(DeviceProfileTest, AnUnknownSettingWarnsAndRunsAsThePhone)
{
    UseBootValue("watch");
    // Capturing can start after the value is set, because the value is first judged, and the
    // warning given, when the profile is read.
    LogCapture capture;
    EXPECT_EQ(GetHostDeviceProfile().kind, DeviceProfileKind::kPhone);
    EXPECT_EQ(GetHostDeviceProfile().kind, DeviceProfileKind::kPhone);
    EXPECT_EQ(capture.Count("'watch' is not a device profile"), 1u) << "settled once, warned once";
    // The plain lookup has no fallback: an unknown or null name gives null, not the phone.
    EXPECT_EQ(FindDeviceProfile("watch"), nullptr);
    EXPECT_EQ(FindDeviceProfile(nullptr), nullptr);
    EXPECT_STREQ(DeviceGenerationName(0), "Unknown");
}

TEST_F(DeviceProfileTest, AChoiceWinsOverTheBootValueUntilReset)
{
    UseBootValue("tablet");
    SetHostDeviceProfile(DeviceProfileKind::kInsetPhone);
    EXPECT_EQ(GetHostDeviceProfile().kind, DeviceProfileKind::kInsetPhone);
    // Forgets the explicit choice but leaves the boot value, so the next read settles on the
    // tablet again.
    ResetHostDeviceProfile();
    EXPECT_EQ(GetHostDeviceProfile().kind, DeviceProfileKind::kTablet);
}

TEST_F(DeviceProfileTest, AHardwareModelFromThePlatformWinsOverTheProfile)
{
    SetHardwareModelSource([]() -> const char* { return "iPad2,5"; });
    // The model decides here: with no boot value set, the profile would be the phone and its
    // generation 37.
    EXPECT_EQ(GetDeviceGeneration(), 11);
    // The fixture does not remove the source, so the test must, or later tests would see this
    // model.
    SetHardwareModelSource(nullptr);
    EXPECT_EQ(GetDeviceGeneration(), GetHostDeviceProfile().generation);
}
