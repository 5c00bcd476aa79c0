// The screen manager base over a platform that records what reaches it: resolution requests kept
// until applied, the lock value under suppression and a blocking platform, focus and the inside test,
// the orientation settings' mapping and the rectangles of the displays.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Graphics/ScreenManager.h"

namespace
{
// Stands in for the platform. Queries answer fixed or settable values, and the overridden actions
// only append to vectors, so a test can check how often and in which order the base calls them.
// The 800x600 size, 60 rate and mode 1 are the current values that an unnamed part of a request
// falls back to.
class RecordingScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 800; }
    int32_t GetHeight() const override { return 600; }
    ScreenResolution GetCurrentResolution() const override { return {800, 600, 60}; }
    int32_t GetFullScreenMode() const override { return 1; }
    void SetResolutionImmediate(int32_t width, int32_t height, int32_t fullScreen,
                                int32_t refreshRate) override
    {
        applied.push_back({width, height, fullScreen, refreshRate});
    }
    // Counted apart from applied because the base runs this hook even when there is nothing to
    // apply.
    void BeforeApplyingResolution() override { ++hooks; }
    void ApplyLock(int32_t value) override { locks.push_back(value); }
    bool IsLockChangeBlocked() const override { return blocked; }
    bool WantsLock() const override { return wantsLock; }
    // Records the request and changes no lock value, so GetLockValue moves only through
    // ScreenManagerSetLockValue and the suppression bits.
    void SetLock(bool locked) override { setLocks.push_back(locked); }
    bool GetExternalDisplaySize(int32_t display, int32_t& width, int32_t& height) const override
    {
        // Recorded before the range check, so a display without a record still counts as asked
        // for; the display rectangle test relies on this for display 4.
        asked.push_back(display);
        // External displays count from 1, so display 3 reads index 2. Testing for values below 1
        // first keeps a negative number from reaching the cast, where it would turn into a huge
        // unsigned value.
        if (display < 1 || size_t(display) > externalDisplays.size())
            return false;
        width = externalDisplays[size_t(display) - 1].width;
        height = externalDisplays[size_t(display) - 1].height;
        return true;
    }

    struct Applied
    {
        int32_t width, height, fullScreen, refreshRate;
    };
    std::vector<Applied> applied;
    std::vector<int32_t> locks;
    std::vector<bool> setLocks;
    std::vector<ScreenResolution> externalDisplays; // displays 1, 2, ...
    // Mutable because the query that fills it is const.
    mutable std::vector<int32_t> asked;
    int hooks = 0;
    bool blocked = false;
    bool wantsLock = true;
};

TEST(ScreenManagerBase, ARequestKeepsWhatItDoesNotNameAndIsAppliedOnce)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyRequestedResolution()) << "nothing requested";
    EXPECT_EQ(screen.hooks, 1);
    // Only the width and the rate are named. The height and the mode come from the screen when the
    // request is applied: 600 and 1.
    screen.RequestResolution(1024, kScreenKeepCurrent, kScreenKeepCurrent, 30);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0].width, 1024);
    EXPECT_EQ(screen.applied[0].height, 600);
    EXPECT_EQ(screen.applied[0].fullScreen, 1);
    EXPECT_EQ(screen.applied[0].refreshRate, 30);
    // Taking a request sets its fields back to kScreenKeepCurrent, which is how the next apply
    // knows there is nothing to do.
    EXPECT_EQ(screen.GetRequestedWidth(), kScreenKeepCurrent);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), kScreenKeepCurrent);
    EXPECT_FALSE(screen.ApplyRequestedResolution()) << "the request was taken";
    EXPECT_EQ(screen.applied.size(), 1u);

    screen.RequestResolution(kScreenKeepCurrent, 480, kScreenKeepCurrent, kScreenKeepCurrent);
    // Replaces each unnamed part of the pending request with its current value: only the height
    // 480 was named, so the request becomes 800, 480, mode 1, rate 60. Nothing is applied by this,
    // and the screen rectangle below still shows the real 800x600.
    screen.RequestResolutionAgain();
    EXPECT_EQ(screen.GetRequestedWidth(), 800);
    EXPECT_EQ(screen.GetRequestedHeight(), 480);
    EXPECT_EQ(screen.GetRequestedFullScreen(), 1);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), 60);
    const ScreenRect rect = screen.GetScreenRect();
    EXPECT_EQ(rect.width, 800.0f);
    EXPECT_EQ(rect.height, 600.0f);
}

TEST(ScreenManagerBase, SuppressionHoldsTheLockAtZeroAndABlockingPlatformStopsChanges)
{
    RecordingScreen screen;
    ScreenManagerSetLockValue(screen, 2);
    EXPECT_EQ(screen.GetLockValue(), 2);
    // False sets the given suppression bits and true clears them. The requested value 2 is kept
    // aside while any bit is set, and the effective value reads 0.
    ScreenManagerSetLockSuppression(screen, 0x1, false);
    ScreenManagerSetLockSuppression(screen, 0x4, false);
    EXPECT_EQ(screen.GetLockValue(), 0);
    ScreenManagerSetLockValue(screen, 1); // requested, but still suppressed: no change to apply
    ScreenManagerSetLockSuppression(screen, 0x1, true);
    EXPECT_EQ(screen.GetLockValue(), 0) << "one suppression bit is left";
    ScreenManagerSetLockSuppression(screen, 0x4, true);
    EXPECT_EQ(screen.GetLockValue(), 1);
    // The platform hears of a change only when the effective value moves: 2 at first, 0 with the
    // first bit, 1 when the last bit goes. The second bit, the request made under suppression and
    // the first release all leave it at 0.
    EXPECT_EQ(screen.locks, (std::vector<int32_t>{2, 0, 1}));

    screen.blocked = true;
    // While the platform blocks changes, both calls are dropped whole and not kept for later: the
    // requested value stays 1 and no suppression bit is recorded.
    ScreenManagerSetLockValue(screen, 2);
    ScreenManagerSetLockSuppression(screen, 0x2, false);
    EXPECT_EQ(screen.GetRequestedLockValue(), 1);
    EXPECT_EQ(screen.GetLockSuppression(), 0u);
    EXPECT_EQ(screen.locks.size(), 3u);
}

TEST(ScreenManagerBase, FocusAsksForTheLockOnlyWhenWantedAndNotRequestedAsOne)
{
    RecordingScreen screen;
    screen.SetFocus(true);
    EXPECT_TRUE(screen.HasFocus());
    EXPECT_EQ(screen.setLocks, (std::vector<bool>{true}));
    ScreenManagerSetLockValue(screen, 1);
    // The requested value is 1 by now, so gaining focus has nothing to ask for and the count stays
    // at one.
    screen.SetFocus(true);
    EXPECT_EQ(screen.setLocks.size(), 1u);
    ScreenManagerSetLockValue(screen, 0);
    // The value is back at 0, so wantsLock is what keeps the focus change from asking here.
    screen.wantsLock = false;
    screen.SetFocus(false);
    EXPECT_FALSE(screen.HasFocus());
    EXPECT_EQ(screen.setLocks.size(), 1u);
}

TEST(ScreenManagerBase, ThePointerIsInsideOnlyOnTheScreen)
{
    RecordingScreen screen;
    // The inside test passes its result on as the focus, so the wish for a lock is turned off to
    // leave only the focus in play.
    screen.wantsLock = false;
    struct Case
    {
        float x, y;
        bool inside;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The range is half open: 0 is inside, 799.5 is inside, 800 and 600 are outside. NaN fails
    // every ordered comparison, so the check has to ask whether the point is within the bounds;
    // asking whether it is beyond one of them would count NaN as inside.
    const Case cases[] = {{0, 0, true},       {799.5f, 599.5f, true}, {800, 10, false}, {10, 600, false},
                          {-0.5f, 10, false}, {10, -1, false},        {nan, 10, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScreenManagerUpdateInside(screen, c.x, c.y), c.inside) << c.x << ", " << c.y;
        EXPECT_EQ(screen.HasFocus(), c.inside) << c.x << ", " << c.y;
    }
}

TEST(ScreenManagerBase, TheOrientationSettingsMapOntoTheMaskAndTheCodes)
{
    RecordingScreen screen;
    struct Case
    {
        bool flags[4];
        // The bit is 1 << (orientation - 1). The third flag is landscape right, orientation 4, and
        // so gives 0x8, while the fourth is orientation 3 and gives 0x4.
        uint32_t mask;
    };
    // Portrait, portrait upside down, landscape right (orientation 4), landscape left (3).
    const Case cases[] = {{{true, false, false, false}, 0x1},
                          {{false, true, false, false}, 0x2},
                          {{false, false, true, false}, 0x8},
                          {{false, false, false, true}, 0x4},
                          {{true, true, true, true}, 0xF}};
    for (const Case& c : cases)
    {
        ScreenManagerInitOrientationFromSettings(screen, c.flags);
        EXPECT_EQ(screen.GetAutorotationMask(), c.mask);
    }
    // Starts from the full mask 0xF that the last case left; clearing 0x2 leaves 0xD.
    screen.SetAutorotation(0x2, false);
    EXPECT_EQ(screen.GetAutorotationMask(), 0xDu);
    // Settings 2 and 3 map to 4 and 3, the same crossing as in the flags above.
    const int32_t expected[] = {1, 2, 4, 3};
    for (int32_t setting = 0; setting < 4; ++setting)
    {
        ScreenManagerSetOrientationFromSetting(screen, setting);
        EXPECT_EQ(screen.GetOrientation(), expected[setting]);
    }
    // The loop ended on setting 3, which left orientation 3, so an ignored value shows as no
    // change from that.
    ScreenManagerSetOrientationFromSetting(screen, 4);
    ScreenManagerSetOrientationFromSetting(screen, -1);
    EXPECT_EQ(screen.GetOrientation(), 3) << "other values change nothing";
}

TEST(ScreenManagerBase, TheMainDisplayIsTheScreenAndOthersTheirRecords)
{
    RecordingScreen screen;
    // Display 2 has a record of zero size and display 4 has none. Both give an empty rectangle,
    // and both are looked up.
    screen.externalDisplays = {{1920, 1080, 60}, {0, 0, 0}, {720, 1280, 30}};
    struct Case
    {
        int32_t display;
        float width, height;
        bool asksThePlatform;
    };
    // Display 0 and negative numbers are settled without asking the platform. The last one is the
    // lowest int32_t, written as a subtraction because 2147483648 does not fit in an int.
    const Case cases[] = {
        {0, 800, 600, false}, // the screen's width and height, not a display record
        {1, 1920, 1080, true}, {2, 0, 0, true},   {3, 720, 1280, true},
        {4, 0, 0, true},       {-1, 0, 0, false}, {-2147483647 - 1, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.display);
        screen.asked.clear();
        const ScreenRect rect = ScreenManagerGetDisplayRect(screen, c.display);
        EXPECT_EQ(rect.x, 0.0f);
        EXPECT_EQ(rect.y, 0.0f);
        EXPECT_EQ(rect.width, c.width);
        EXPECT_EQ(rect.height, c.height);
        EXPECT_EQ(screen.asked, c.asksThePlatform ? std::vector<int32_t>{c.display} : std::vector<int32_t>{});
    }

    // The base has no display records and lists no resolutions (the list given is emptied).
    struct BareScreen final : ScreenManager
    {
        // Only the two sizes are overridden, so every other answer checked on this object is the
        // base's own.
        int32_t GetWidth() const override { return 320; }
        int32_t GetHeight() const override { return 240; }
    } bare;
    const ScreenRect main = ScreenManagerGetDisplayRect(bare, 0);
    EXPECT_EQ(main.width, 320.0f);
    EXPECT_EQ(main.height, 240.0f);
    EXPECT_EQ(ScreenManagerGetDisplayRect(bare, 1).width, 0.0f);
    std::vector<ScreenResolution> resolutions = {{1, 2, 3}, {4, 5, 6}};
    bare.GetSupportedResolutions(resolutions);
    EXPECT_TRUE(resolutions.empty());
}

// The values the base only stores: the second flag and the value start at 1, the reserved word at 0;
// the value's setter keeps what it is given, and a copy carries it.
TEST(ScreenManagerBase, TheStoredValuesStartAsConstructedAndKeepWhatIsSet)
{
    struct BareScreen final : ScreenManager
    {
        int32_t GetWidth() const override { return 1; }
        int32_t GetHeight() const override { return 1; }
    } bare;
    EXPECT_TRUE(bare.GetSecondFlag());
    EXPECT_EQ(bare.GetStoredValue(), 1);
    EXPECT_EQ(bare.GetReserved(), 0);
    EXPECT_EQ(bare.GetFullScreenMode(), -1);
    // Zero, a negative and a large value show that the setter does not clamp. The last one stays
    // in place for the copy below to carry.
    for (int32_t value : {0, -7, 1 << 30})
    {
        bare.SetStoredValue(value);
        EXPECT_EQ(bare.GetStoredValue(), value);
    }
    BareScreen copy = bare;
    EXPECT_EQ(copy.GetStoredValue(), 1 << 30);
}

TEST(ScreenManagerBase, TheGlobalInstanceIsTheOneInstalledUntilItGoes)
{
    // The pointer is shared by the whole process, so this holds only while no earlier test leaves
    // a manager installed.
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    {
        // The inner scope ends the object's life while it is still installed. Nothing here
        // uninstalls it, so the null pointer afterwards comes from its destruction.
        RecordingScreen screen;
        SetScreenManager(&screen);
        EXPECT_EQ(GetScreenManagerPtr(), &screen);
    }
    EXPECT_EQ(GetScreenManagerPtr(), nullptr) << "a destroyed screen manager is not left installed";
}
} // namespace
