// The active colour gamut: the first supported entry of the player settings' list over the
// operating-system check and the caps' wide-gamut field, and the answer kept for one frame.
#include "Runtime/Graphics/ActiveColorGamut.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// What the fake sources answer.
struct Sources
{
    bool hasSettings = true;
    std::vector<int32_t> gamuts;
    bool hasTimeManager = true;
    int32_t frame = 0;
    bool operatingSystemWide = false;
};
Sources g_Sources;

// The pointer handed out aims into the vector in g_Sources, so it holds until a test assigns a new
// list. The list is filled in even when the answer is false: the case without player settings
// offers {3} and still expects 0, which shows that the return value decides.
bool FakeList(const int32_t*& gamuts, size_t& count)
{
    gamuts = g_Sources.gamuts.data();
    count = g_Sources.gamuts.size();
    return g_Sources.hasSettings;
}
bool FakeFrame(int32_t& frame)
{
    frame = g_Sources.frame;
    return g_Sources.hasTimeManager;
}
bool FakeOperatingSystem()
{
    return g_Sources.operatingSystemWide;
}

class ActiveColorGamutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Sources = Sources();
        // The caps are global to the process, so the field is saved here and put back in TearDown.
        savedWide = GetGraphicsCaps().hasWideColorGamut;
        SetColorGamutSettingsSources(&FakeList, &FakeFrame);
        SetColorGamutOperatingSystemCheck(&FakeOperatingSystem);
    }
    void TearDown() override
    {
        SetColorGamutSettingsSources(nullptr, nullptr);
        SetColorGamutOperatingSystemCheck(nullptr);
        GetGraphicsCaps().hasWideColorGamut = savedWide;
        g_Sources = Sources(); // the list's storage goes with the test
    }
    // A new frame, so the next question is answered afresh.
    static void NextFrame() { ++g_Sources.frame; }
    bool savedWide = false;
};

// Expected values are gamut numbers. For {1, 3, 0} with both checks allowing wide colour, 1 is
// refused, 3 is accepted and 0 is not reached; for {1, 2, 3} with the system refusing, nothing
// passes and the result falls back to 0.
TEST_F(ActiveColorGamutTest, TheFirstSupportedEntryOfTheListWins)
{
    const struct
    {
        const char* name;
        bool hasSettings;
        std::vector<int32_t> gamuts;
        bool operatingSystemWide;
        bool capsWide;
        int32_t expected;
    } cases[] = {
        {"wide first, both allow it", true, {3, 0}, true, true, 3},
        {"wide first, the caps refuse it", true, {3, 0}, true, false, 0},
        {"wide first, the system refuses it", true, {3, 0}, false, true, 0},
        {"sRGB first", true, {0, 3}, true, true, 0},
        {"an unsupported gamut is skipped", true, {1, 3, 0}, true, true, 3},
        {"no entry supported", true, {1, 2, 3}, false, true, 0},
        {"an empty list", true, {}, true, true, 0},
        {"no player settings", false, {3}, true, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Sources.hasSettings = c.hasSettings;
        g_Sources.gamuts = c.gamuts;
        g_Sources.operatingSystemWide = c.operatingSystemWide;
        GetGraphicsCaps().hasWideColorGamut = c.capsWide;
        // Without a new frame the answer kept from the previous case would be returned and the
        // changed sources would go unnoticed.
        NextFrame();
        EXPECT_EQ(GetActiveColorGamut(), c.expected);
        EXPECT_EQ(IsActiveColorGamutWide(), c.expected == kColorGamutWide);
    }
}

TEST_F(ActiveColorGamutTest, OnlySRGBAndSupportedWideColourAreSupported)
{
    for (const bool operatingSystemWide : {false, true})
        for (const bool capsWide : {false, true})
        {
            g_Sources.operatingSystemWide = operatingSystemWide;
            GetGraphicsCaps().hasWideColorGamut = capsWide;
            // The frame does not move in these loops, yet the answers must follow the flags: this
            // check is not kept per frame as the active gamut is.
            EXPECT_TRUE(PlatformSupportsColorGamut(0));
            EXPECT_EQ(PlatformSupportsColorGamut(3), operatingSystemWide && capsWide);
            for (const int32_t other : {-1, 1, 2, 4, 255})
                EXPECT_FALSE(PlatformSupportsColorGamut(other)) << other;
        }
    // Without the platform's check there is no wide colour.
    SetColorGamutOperatingSystemCheck(nullptr);
    // The last pass of the loops left both flags true, so the refusal can come only from the
    // removed check.
    EXPECT_FALSE(PlatformSupportsColorGamut(3));
}

TEST_F(ActiveColorGamutTest, TheAnswerIsKeptUntilTheFrameCounterMoves)
{
    g_Sources.gamuts = {3, 0};
    g_Sources.operatingSystemWide = true;
    GetGraphicsCaps().hasWideColorGamut = true;
    EXPECT_EQ(GetActiveColorGamut(), 3);
    g_Sources.gamuts = {0};
    EXPECT_EQ(GetActiveColorGamut(), 3) << "same frame: the old answer";
    NextFrame();
    EXPECT_EQ(GetActiveColorGamut(), 0) << "next frame: the new list";
    g_Sources.gamuts = {3};
    EXPECT_EQ(GetActiveColorGamut(), 0);
    ResetActiveColorGamutCache();
    EXPECT_EQ(GetActiveColorGamut(), 3) << "a reset forgets the kept answer";

    // Without a time manager there is no frame to keep the answer for.
    g_Sources.hasTimeManager = false;
    // The frame counter has not moved since the reset, so with a time manager the 3 kept above
    // would come back. Two different answers in a row show that nothing is kept.
    g_Sources.gamuts = {0};
    EXPECT_EQ(GetActiveColorGamut(), 0);
    g_Sources.gamuts = {3};
    EXPECT_EQ(GetActiveColorGamut(), 3);
}
} // namespace
