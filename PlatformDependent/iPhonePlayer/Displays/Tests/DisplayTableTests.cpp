// The display table: entries keep their index, free entries are reused, at most eight displays, the
// surfaces asked for once per validity, and the managed display list rebuilt at the next frame's
// platform events.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "PlatformDependent/iPhonePlayer/Displays/DisplayTable.h"
#include "Runtime/Misc/Player.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// Display handles: the addresses of these.
int g_Screens[10];

void* Screen(int index)
{
    return &g_Screens[index];
}

std::vector<void*> TableHandles()
{
    std::vector<void*> handles;
    for (uint32_t i = 0; i < GetDisplayTableCount(); ++i)
        handles.push_back(GetDisplayTableHandle(i));
    return handles;
}

class DisplayTable : public ::testing::Test
{
protected:
    void SetUp() override { ResetDisplayTable(); }
    void TearDown() override
    {
        ResetDisplayTable();
        SetDisplaySurfaceQuery(nullptr);
    }
};

TEST_F(DisplayTable, EntriesKeepTheirIndexAndFreeOnesAreReused)
{
    struct Step
    {
        std::vector<int> connected; // screen numbers, -1 for a null handle
        std::vector<int> table;     // afterwards: screen numbers, -1 for a free entry
    };
    const Step steps[] = {
        {{0, 1}, {0, 1}},
        {{1}, {-1, 1}},      // the primary went: its entry is free, the other keeps index 1
        {{2, 1}, {2, 1}},    // a new display takes the free entry
        {{1, 2, 1}, {2, 1}}, // known displays and repeats change nothing
        {{3, -1}, {3, -1}},  // both went, the new one takes entry 0; a null handle is skipped
        {{}, {-1, -1}},      // the count never decreases
        {{4, 5, 6, 7}, {4, 5, 6, 7}},
    };
    for (const Step& step : steps)
    {
        std::vector<void*> handles;
        for (int screen : step.connected)
            handles.push_back(screen < 0 ? nullptr : Screen(screen));
        DurezUpdateDisplayList(handles.data(), static_cast<int32_t>(handles.size()));
        std::vector<void*> expected;
        for (int screen : step.table)
            expected.push_back(screen < 0 ? nullptr : Screen(screen));
        EXPECT_EQ(TableHandles(), expected);
    }
}

TEST_F(DisplayTable, HoldsAtMostEightDisplays)
{
    std::vector<void*> handles;
    for (int i = 0; i < 10; ++i)
        handles.push_back(Screen(i));
    LogCapture capture;
    DurezUpdateDisplayList(handles.data(), 10);
    EXPECT_EQ(GetDisplayTableCount(), kMaxDisplays);
    EXPECT_EQ(TableHandles(), std::vector<void*>(handles.begin(), handles.begin() + kMaxDisplays));
    EXPECT_EQ(capture.Count("is not recorded"), 2u);
    // One goes, one of the two left out now finds the free entry.
    handles.erase(handles.begin() + 3);
    DurezUpdateDisplayList(handles.data(), 9);
    EXPECT_EQ(GetDisplayTableHandle(3), Screen(8));
}

TEST_F(DisplayTable, RefusesABadList)
{
    void* one[] = {Screen(0)};
    DurezUpdateDisplayList(one, 1);
    LogCapture capture;
    DurezUpdateDisplayList(one, -1);
    DurezUpdateDisplayList(nullptr, 2);
    EXPECT_EQ(capture.Count("the display list is kept"), 2u);
    EXPECT_EQ(TableHandles(), std::vector<void*>{Screen(0)});
    DurezUpdateDisplayList(nullptr, 0); // no displays at all is a list
    EXPECT_EQ(TableHandles(), std::vector<void*>{nullptr});
}

int g_SurfaceQueries = 0;

void CountingQuery(void* handle, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    ++g_SurfaceQueries;
    // Distinct stand-in addresses per display; never dereferenced.
    color = reinterpret_cast<RenderSurfaceBase*>(static_cast<char*>(handle) + 1);
    depth = reinterpret_cast<RenderSurfaceBase*>(static_cast<char*>(handle) + 2);
}

TEST_F(DisplayTable, AsksForTheSurfacesOncePerValidity)
{
    g_SurfaceQueries = 0;
    SetDisplaySurfaceQuery(&CountingQuery);
    void* two[] = {Screen(0), Screen(1)};
    DurezUpdateDisplayList(two, 2);
    const DisplayEntry* entry = DurezGetDisplay(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->handle, Screen(1));
    EXPECT_EQ(entry->colorSurface, reinterpret_cast<RenderSurfaceBase*>(static_cast<char*>(Screen(1)) + 1));
    DurezGetDisplay(1);
    EXPECT_EQ(g_SurfaceQueries, 1);
    DurezInvalidateDisplay(Screen(1));
    DurezGetDisplay(1);
    EXPECT_EQ(g_SurfaceQueries, 2);
    DurezInvalidateDisplay(Screen(0)); // another display's validity is its own
    DurezGetDisplay(1);
    EXPECT_EQ(g_SurfaceQueries, 2);
    DurezUpdateDisplayList(two, 2); // every update asks again
    DurezGetDisplay(1);
    EXPECT_EQ(g_SurfaceQueries, 3);

    for (int32_t index : {-1, 2, 8, 1000})
        EXPECT_EQ(DurezGetDisplay(index), nullptr) << index;
    void* second[] = {Screen(1)};
    DurezUpdateDisplayList(second, 1);
    EXPECT_EQ(DurezGetDisplay(0), nullptr); // a free entry
    EXPECT_TRUE(DurezIsPrimaryDisplay(0));
    EXPECT_FALSE(DurezIsPrimaryDisplay(1));
}

// The native-integer array class and the display statics are made on first use and stay for the
// process: one rebuild before the first test puts them in every test's memory baseline.
[[maybe_unused]] const bool g_WarmUp = enginetests::AddTestWarmUp(
    [] {
        RazezAraruz::Display::RecreateDisplayList(scripting::ArrayNew(scripting::IntPtrClass(), 1, nullptr));
    });

class DisplayListPublishing : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ResetDisplayTable();
        InstallDisplayListPublisher();
    }
    void TearDown() override
    {
        SetDisplayListPublisher(nullptr);
        ResetDisplayTable();
        EngineTest::TearDown();
    }
};

std::vector<void*> ManagedDisplays()
{
    std::vector<void*> handles;
    scripting::Array* displays = RazezAraruz::Display::get_displays();
    for (size_t i = 0; i < scripting::ArrayLength(displays); ++i)
        handles.push_back(scripting::ArrayData<RazezAraruz::Display*>(displays)[i]->m_DisplayPtr);
    return handles;
}

// The managed list is the process's and keeps what the last frame published; the list before any
// frame is shown in a fresh run of the program, where this runs.
TEST_F(DisplayListPublishing, TheNextFrameRebuildsTheManagedList)
{
    EXPECT_IN_FRESH_PROCESS({
        void* two[] = {Screen(0), Screen(1)};
        DurezUpdateDisplayList(two, 2);
        EXPECT_EQ(ManagedDisplays(), std::vector<void*>{nullptr}); // not before the frame's events
        DeliverPlatformEvents();
        EXPECT_EQ(ManagedDisplays(), (std::vector<void*>{Screen(0), Screen(1)}));
        EXPECT_EQ(RazezAraruz::Display::get_main()->m_DisplayPtr, Screen(0));

        void* second[] = {Screen(1)};
        DurezUpdateDisplayList(second, 1);
        DeliverPlatformEvents();
        EXPECT_EQ(ManagedDisplays(), (std::vector<void*>{nullptr, Screen(1)})); // a free entry is 0

        // Without a publisher the change is dropped with its flag: the list stays as it was.
        SetDisplayListPublisher(nullptr);
        void* third[] = {Screen(2)};
        DurezUpdateDisplayList(third, 1);
        DeliverPlatformEvents();
        EXPECT_EQ(ManagedDisplays(), (std::vector<void*>{nullptr, Screen(1)}));
        InstallDisplayListPublisher();
        DeliverPlatformEvents(); // the flag went with the last frame
        EXPECT_EQ(ManagedDisplays(), (std::vector<void*>{nullptr, Screen(1)}));
    });
}
} // namespace
