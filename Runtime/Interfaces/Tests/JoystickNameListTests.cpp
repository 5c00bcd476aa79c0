/*
 * Checks how JoystickNameList numbers registered names behind the platform's joysticks and when it
 * asks the platform again. The fixture supplies a virtual clock and a fake name source, so a test
 * changes the platform's names, advances time and then looks up a name. The fake's query counter
 * tells a cached count from a fresh one.
 */
#include "Runtime/Interfaces/JoystickNameList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Utilities/EngineClock.h"

namespace
{
// The platform's joysticks as a test sets them, and how often the list asked for them.
struct FakePlatform
{
    std::vector<std::string> names;
    int queries = 0;

    static void Fetch(dynamic_array<core::string>& out, void* userData)
    {
        FakePlatform& platform = *static_cast<FakePlatform*>(userData);
        ++platform.queries;
        for (const std::string& name : platform.names)
            out.push_back(core::string(name.c_str()));
    }
};

std::vector<std::string> Names(const JoystickNameList& list)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    // The seeded entry proves that GetJoystickNames replaces the array's contents; if it appended,
    // every result would begin with "stale".
    names.push_back(core::string("stale"));
    list.GetJoystickNames(names);
    std::vector<std::string> result;
    for (const core::string& name : names)
        result.push_back(name.c_str());
    return result;
}

class JoystickNameListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.Install();
        SetJoystickNameSource(&FakePlatform::Fetch, &platform);
    }
    void TearDown() override
    {
        // Removes the source before the fixture's platform object is destroyed, because the source
        // was installed with a pointer to it.
        SetJoystickNameSource(nullptr, nullptr);
        clock.Uninstall();
    }

    VirtualClock clock;
    FakePlatform platform;
};
} // namespace

TEST_F(JoystickNameListTest, RegisteredNamesAreNumberedAfterThePlatformJoysticks)
{
    platform.names = {"Pad A", "Pad B"};
    JoystickNameList list;
    // Looking up an unknown name registers it. Its index is the platform count plus its place in
    // the list: 2 + 0 here, then 2 + 1 for "XR Right".
    EXPECT_EQ(list.JoystickNameToIndex("XR Left"), 2);
    EXPECT_EQ(list.JoystickNameToIndex("XR Right"), 3);
    EXPECT_EQ(list.JoystickNameToIndex("XR Left"), 2);
    EXPECT_EQ(list.JoystickNameToIndex(nullptr), -1);
    EXPECT_EQ(platform.queries, 1); // one refresh within the second
    EXPECT_EQ(Names(list), (std::vector<std::string>{"XR Left", "XR Right"}));
}

TEST_F(JoystickNameListTest, PlatformNamesRefreshOnlyAfterMoreThanASecond)
{
    platform.names = {"Pad A"};
    JoystickNameList list;
    EXPECT_EQ(list.JoystickNameToIndex("XR"), 1);
    platform.names = {"Pad A", "Pad B", "Pad C"};
    clock.Advance(0.5);
    EXPECT_EQ(list.JoystickNameToIndex("XR"), 1);
    // 0.5 + 0.5 is exact in floating point, so this really tests the boundary of one second.
    clock.Advance(0.5); // exactly one second: not yet
    EXPECT_EQ(list.JoystickNameToIndex("XR"), 1);
    EXPECT_EQ(platform.queries, 1);
    clock.Advance(0.25);
    // At 1.25 seconds the platform count goes from 1 to 3, so the same name moves from index 1 to
    // 3 + 0 = 3. An index is therefore not stable across refreshes.
    EXPECT_EQ(list.JoystickNameToIndex("XR"), 3);
    EXPECT_EQ(platform.queries, 2);
    EXPECT_EQ(list.GetPlatformJoystickCount(), 3u);
}

TEST_F(JoystickNameListTest, DisconnectedNamesKeepTheirPlaceAsEmptyStrings)
{
    JoystickNameList list;
    EXPECT_TRUE(Names(list).empty());
    EXPECT_EQ(list.JoystickNameToIndex("Left"), 0); // no platform joysticks
    EXPECT_EQ(list.JoystickNameToIndex("Right"), 1);
    list.SetJoystickConnected("Left", false);
    // Neither an unknown name nor null adds an entry: the list still has two places afterwards.
    list.SetJoystickConnected("Unknown", false);
    list.SetJoystickConnected(nullptr, false);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"", "Right"}));
    EXPECT_EQ(list.JoystickNameToIndex("Left"), 0); // still registered: keeps its number
    list.SetJoystickConnected("Left", true);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Left", "Right"}));
}

// The Linux host has no joysticks: without a source the platform list is empty.
TEST(JoystickNameList, WithoutASourceThereAreNoPlatformJoysticks)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("left over"));
    InputGetJoystickNames(names);
    EXPECT_TRUE(names.empty());
    JoystickNameList list;
    // Creating the list fetches nothing; the first refresh waits for a lookup.
    EXPECT_EQ(list.GetLastRefreshTime(), kJoystickNeverRefreshed);
    EXPECT_EQ(list.JoystickNameToIndex("XR"), 0);
    EXPECT_EQ(list.GetPlatformJoystickCount(), 0u);
}
