// The host record and its catalogue: a seam asked for before a host filled it logs once and answers
// its absent implementation; a backend registered by name installs by that name; an unknown name
// is refused and leaves the current host. This program links no backend of its own: the backends
// it installs are the fixtures below.
#include "PlatformDependent/Linux/HostPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "PlatformDependent/Linux/HostAudioDevice.h"
#include "PlatformDependent/Linux/HostDebugPrompt.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/Linux/HostLoop.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/HostTextInput.h"
#include "PlatformDependent/Linux/HostWindowSystem.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// A host with only a touch seam: two touches, the first one active.
class TwoTouches final : public HostInput
{
public:
    int ActiveTouchCount() const override { return 1; }
    int TouchCount() const override { return 2; }
    bool GetTouch(int index, Touch& out) const override
    {
        if (index < 0 || index >= 2)
            return false;
        out = Touch();
        out.fingerId = 10 + index;
        return true;
    }
    bool GetTouchRecord(int, TouchRecord&) const override { return false; }
    bool SetScriptedTouches(const Touch*, size_t) override { return false; }
    void ClearScriptedTouches() override {}
};

TwoTouches g_TwoTouches;
int g_Fills = 0;

void FillTouchOnly(HostPlatform& host)
{
    ++g_Fills;
    host.input = &g_TwoTouches;
}

HostBackend g_TouchOnly{"touch-only", &FillTouchOnly};
const HostBackendRegistrar g_TouchOnlyRegistrar(g_TouchOnly);
// A second backend under the same name is never the one installed.
HostBackend g_Shadow{"touch-only", nullptr};
const HostBackendRegistrar g_ShadowRegistrar(g_Shadow);

// A host with only screens, which records the sizes it is asked to make.
class RecordingScreens final : public HostScreens
{
public:
    bool Create(int width, int height) override
    {
        made.emplace_back(width, height);
        return true;
    }
    void Destroy() override {}
    HostScreen* Current() override { return nullptr; }
    HostScreen& CurrentOrStandIn() override { return GetHostScreen(); }
    std::vector<std::pair<int, int>> made;
};

class HostPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetHostPlatform();
        UninstallHostPlatform();
        g_Fills = 0;
    }
    void TearDown() override { InstallHostPlatform(m_Saved); }

private:
    HostPlatform m_Saved;
};

TEST_F(HostPlatformTest, EverySeamAskedBeforeAHostLogsOnceAndAnswersAbsent)
{
    LogCapture capture;
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(GetHostScreenPtr(), nullptr);
        EXPECT_FALSE(CreateHostScreen());
        EXPECT_EQ(GetHostScreen().GetWidth(), HostScreen::kDefaultWidth);
        EXPECT_EQ(GetHostScreen().GetDisplayCount(), 1);
        EXPECT_EQ(GetHostInput().TouchCount(), 0);
        Touch touch;
        EXPECT_FALSE(GetHostInput().GetTouch(0, touch));
        EXPECT_EQ(GetHostDevice().GetKeyboardStatus(), kKeyboardStatusNone);
        EXPECT_EQ(GetHostDevice().GetScreenDpi(), kDefaultScreenDpi);
        EXPECT_EQ(GetHostDevice().GetOpenedURL(0), "");
        int steps = 0;
        GetHostDebugPrompt().Show(
            "nobody", [](void* count) { ++*static_cast<int*>(count); }, &steps);
        EXPECT_EQ(steps, 1);
        HostLoopOptions options;
        options.frame = [](void*) {};
        EXPECT_EQ(GetHostLoop().Run(options).end, HostLoopEnd::Refused);
        std::unique_ptr<HostLineSource> lines = GetHostTextInput().OpenStandardInput(16);
        ASSERT_NE(lines, nullptr);
        EXPECT_FALSE(lines->Poll());
        HostLineSource::Line line;
        EXPECT_FALSE(lines->NextLine(line));
        EXPECT_TRUE(lines->Ended());
    }
    const char* const seams[] = {"screen",       "input",      "device services",
                                 "debug prompt", "frame loop", "text input"};
    for (const char* seam : seams)
    {
        const std::string text = std::string("The host's ") + seam + " was asked for before a host platform";
        EXPECT_EQ(capture.Count(text.c_str()), 1u) << seam;
    }
}

TEST_F(HostPlatformTest, ABackendInstallsByItsNameAndFillsOnlyItsSeams)
{
    EXPECT_TRUE(IsHostBackendLinked("touch-only"));
    EXPECT_FALSE(IsHostBackendLinked("no-such-host"));
    EXPECT_FALSE(IsHostBackendLinked(nullptr));
    ASSERT_TRUE(InstallHostBackend("touch-only"));
    EXPECT_EQ(g_Fills, 1) << "the first backend registered under the name";
    EXPECT_STREQ(GetHostPlatform().name, "touch-only");

    LogCapture capture;
    EXPECT_EQ(GetHostInput().TouchCount(), 2);
    EXPECT_EQ(GetHostInput().ActiveTouchCount(), 1);
    Touch touch;
    ASSERT_TRUE(GetHostInput().GetTouch(1, touch));
    EXPECT_EQ(touch.fingerId, 11);
    EXPECT_EQ(capture.Count("was asked for before"), 0u);
    EXPECT_EQ(GetHostScreenPtr(), nullptr);
    EXPECT_EQ(capture.Count("The host's screen was asked for before"), 1u) << "an unfilled seam of a host";
}

// The platform gives the screen the device's size before the engine makes it without one.
TEST_F(HostPlatformTest, AScreenMadeWithoutASizeGetsTheDefaultSize)
{
    RecordingScreens screens;
    HostPlatform host;
    host.screens = &screens;
    InstallHostPlatform(host);
    EXPECT_TRUE(CreateHostScreen());
    SetDefaultHostScreenSize(750, 1334);
    EXPECT_TRUE(CreateHostScreen());
    EXPECT_TRUE(CreateHostScreen(3, 4)); // a given size wins
    SetDefaultHostScreenSize(0, 1334);   // back to the default
    EXPECT_TRUE(CreateHostScreen());
    const std::vector<std::pair<int, int>> expected = {
        {HostScreen::kDefaultWidth, HostScreen::kDefaultHeight},
        {750, 1334},
        {3, 4},
        {HostScreen::kDefaultWidth, HostScreen::kDefaultHeight}};
    EXPECT_EQ(screens.made, expected);
}

TEST_F(HostPlatformTest, AnUnknownNameIsRefusedAndTheHostStays)
{
    ASSERT_TRUE(InstallHostBackend("touch-only"));
    LogCapture capture;
    EXPECT_FALSE(InstallHostBackend("no-such-host"));
    EXPECT_FALSE(InstallHostBackend(nullptr));
    EXPECT_EQ(capture.Count("No host backend 'no-such-host' is linked into this program (linked: "), 1u);
    EXPECT_EQ(capture.Count("touch-only"), 2u) << "the refusals name what is linked";
    EXPECT_STREQ(GetHostPlatform().name, "touch-only");
    EXPECT_EQ(GetHostInput().TouchCount(), 2);
}

TEST_F(HostPlatformTest, AReinstallReportsAnUnfilledSeamAgain)
{
    LogCapture capture;
    GetHostInput();
    GetHostInput();
    UninstallHostPlatform();
    GetHostInput();
    EXPECT_EQ(capture.Count("The host's input was asked for before"), 2u);
    EXPECT_EQ(GetHostPlatform().input, nullptr);
}
} // namespace

namespace
{
class FakeWindowSystem : public HostWindowSystem
{
public:
    explicit FakeWindowSystem(const char* name) : m_Name(name) {}
    const char* Name() const override { return m_Name; }
    bool Start() override { return true; }
    void Stop() override {}
    size_t PumpEvents() override { return 0; }
    const char* DriverName() const override { return ""; }
    size_t DisplayCount() const override { return 0; }
    void SetQuitHandler(std::function<void()>) override {}

private:
    const char* m_Name;
};

// A registration holds for the process, so the first one is shown in a fresh run of the program.
TEST(HostWindowSystem, TheFirstRegistrationStaysAndLaterOnesAreRefused)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture capture;
        // No backend with a window system is linked into this program.
        EXPECT_EQ(GetHostWindowSystem(), nullptr);
        EXPECT_FALSE(RegisterHostWindowSystem(nullptr));
        EXPECT_EQ(capture.Count("a null window system cannot be registered"), 1u);
        static FakeWindowSystem first("first");
        static FakeWindowSystem second("second");
        EXPECT_TRUE(RegisterHostWindowSystem(&first));
        EXPECT_FALSE(RegisterHostWindowSystem(&second));
        EXPECT_EQ(capture.Count("'first' is registered already; 'second' is refused"), 1u);
        EXPECT_EQ(GetHostWindowSystem(), &first);
    });
}

class FakeAudioDevice : public HostAudioDevice
{
public:
    explicit FakeAudioDevice(const char* name) : m_Name(name) {}
    const char* Name() const override { return m_Name; }
    bool Start() override { return true; }
    void Stop() override {}
    int DeviceCount() override { return 0; }
    SoundKit::DeviceBackend* Backend() override { return nullptr; }

private:
    const char* m_Name;
};

// A registration holds for the process, so the first one is shown in a fresh run of the program.
TEST(HostAudioDevice, TheFirstRegistrationStaysAndLaterOnesAreRefused)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture capture;
        // No backend with an audio device is linked into this program.
        EXPECT_EQ(GetHostAudioDevice(), nullptr);
        EXPECT_FALSE(RegisterHostAudioDevice(nullptr));
        EXPECT_EQ(capture.Count("a null audio device cannot be registered"), 1u);
        static FakeAudioDevice first("first");
        static FakeAudioDevice second("second");
        EXPECT_TRUE(RegisterHostAudioDevice(&first));
        EXPECT_FALSE(RegisterHostAudioDevice(&second));
        EXPECT_EQ(capture.Count("'first' is registered already; 'second' is refused"), 1u);
        EXPECT_EQ(GetHostAudioDevice(), &first);
    });
}
} // namespace
