#include "Runtime/Profiler/ProfilerMarkerRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/LogCapture.h"

namespace
{
struct MarkerLog
{
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    static void Record(const ProfilerMarker& marker, void* userData)
    {
        auto* self = static_cast<MarkerLog*>(userData);
        self->names.push_back(marker.name);
        self->ids.push_back(marker.id);
    }
};

// Installs the registry for the test and always uninstalls it.
class ProfilerMarkerRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(GetProfilerMarkerRegistry(), nullptr); }
    void TearDown() override { SetProfilerMarkerRegistry(nullptr); }
    ProfilerMarkerRegistry registry;
};

TEST(ProfilerMarkerDeclaration, WithoutARegistryTheMarkerIsOnlyLinkedIntoTheDeclaredList)
{
    ASSERT_EQ(GetProfilerMarkerRegistry(), nullptr);
    static ProfilerMarker first;
    static ProfilerMarker second;
    ASSERT_TRUE(ProfilerMarkerInit(&first, kProfilerCategoryOverhead, "Test.DeclaredFirst", 0));
    ASSERT_TRUE(ProfilerMarkerInit(&second, kProfilerCategoryInternal, "Test.DeclaredSecond", 4));
    EXPECT_EQ(first.id, -1);
    EXPECT_EQ(second.id, -1);
    EXPECT_EQ(second.flags, 4);
    EXPECT_EQ(second.userValue, 0u);
    // Newest first.
    EXPECT_EQ(GetDeclaredProfilerMarkers(), &second);
    EXPECT_EQ(second.next, &first);
    // Declaring a record again does not link it twice.
    ASSERT_TRUE(ProfilerMarkerInit(&first, kProfilerCategoryOverhead, "Test.DeclaredFirst", 0));
    EXPECT_EQ(GetDeclaredProfilerMarkers(), &second);
    size_t count = 0;
    for (ProfilerMarker* m = GetDeclaredProfilerMarkers(); m != nullptr; m = m->next)
        count += m == &first ? 1 : 0;
    EXPECT_EQ(count, 1u);
    // Bad declarations are refused.
    LogCapture capture;
    static ProfilerMarker bad;
    EXPECT_FALSE(ProfilerMarkerInit(&bad, kProfilerCategoryCount, "Test.Bad", 0));
    EXPECT_FALSE(ProfilerMarkerInit(&bad, 0, "", 0));
    EXPECT_FALSE(ProfilerMarkerInit(nullptr, 0, "Test.Bad", 0));
    EXPECT_EQ(capture.entries().size(), 3u);
    EXPECT_EQ(bad.next, nullptr);
}

TEST_F(ProfilerMarkerRegistryTest, SameNameAndCategoryShareAnIDAndNotifyOnce)
{
    MarkerLog log;
    registry.AddMarkerCreatedListener(&MarkerLog::Record, &log);
    SetProfilerMarkerRegistry(&registry);
    static ProfilerMarker a;
    static ProfilerMarker b;
    static ProfilerMarker c;
    ASSERT_TRUE(ProfilerMarkerInit(&a, 3, "Test.Shared", 0));
    ASSERT_TRUE(ProfilerMarkerInit(&b, 3, "Test.Shared", 0));
    ASSERT_TRUE(ProfilerMarkerInit(&c, 4, "Test.Shared", 0));
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(c.id, 2); // another category: a new ID
    EXPECT_EQ(log.names, (std::vector<std::string>{"Test.Shared", "Test.Shared"}));
    EXPECT_EQ(log.ids, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(registry.GetRegisteredMarkerCount(), 2u);
    EXPECT_EQ(registry.FindMarker("Test.Shared"), &a);

    // Without reuse the same name gets a new ID too; the category-check bit is kept.
    ProfilerMarker d;
    d.name = "Test.Shared";
    d.category = 3;
    EXPECT_EQ(registry.RegisterMarker(d, false, false), 3);
    bool withoutCheck = false;
    EXPECT_EQ(registry.GetRegisteredMarker(3, &withoutCheck), &d);
    EXPECT_TRUE(withoutCheck);
    EXPECT_EQ(registry.GetRegisteredMarker(0), nullptr);
    EXPECT_EQ(registry.GetRegisteredMarker(4), nullptr);
    SetProfilerMarkerRegistry(nullptr);
}

TEST_F(ProfilerMarkerRegistryTest, ListenersHearOfWhatExistsInOrder)
{
    std::vector<ProfilerMarker> markers(3);
    const char* names[] = {"Test.One", "Test.Two", "Test.Three"};
    for (size_t i = 0; i < markers.size(); ++i)
    {
        markers[i].name = names[i];
        ASSERT_EQ(registry.RegisterMarker(markers[i], true, true), int32_t(i + 1));
    }
    MarkerLog log;
    registry.AddMarkerCreatedListener(&MarkerLog::Record, &log);
    EXPECT_EQ(log.names, (std::vector<std::string>{"Test.One", "Test.Two", "Test.Three"}));
    EXPECT_TRUE(registry.RemoveMarkerCreatedListener(&MarkerLog::Record, &log));
    EXPECT_FALSE(registry.RemoveMarkerCreatedListener(&MarkerLog::Record, &log));

    std::vector<uint16_t> categories;
    auto recordCategory = [](uint16_t category, void* user)
    { static_cast<std::vector<uint16_t>*>(user)->push_back(category); };
    registry.AddCategoryListener(recordCategory, &categories);
    ASSERT_EQ(categories.size(), size_t(kProfilerCategoryCount));
    EXPECT_EQ(categories.front(), 0);
    EXPECT_EQ(categories.back(), 26);
    EXPECT_TRUE(registry.RemoveCategoryListener(recordCategory, &categories));

    int frames = 0;
    auto countFrame = [](void* user) { ++*static_cast<int*>(user); };
    registry.AddFrameListener(countFrame, &frames);
    registry.NotifyFrame();
    registry.NotifyFrame();
    EXPECT_TRUE(registry.RemoveFrameListener(countFrame, &frames));
    registry.NotifyFrame();
    EXPECT_EQ(frames, 2);
}

TEST_F(ProfilerMarkerRegistryTest, TheNameMapGrowsAndKeepsEveryName)
{
    std::vector<std::string> names;
    std::vector<ProfilerMarker> markers(300);
    for (size_t i = 0; i < markers.size(); ++i)
        names.push_back("Test.Many." + std::to_string(i));
    for (size_t i = 0; i < markers.size(); ++i)
    {
        markers[i].name = names[i].c_str();
        ASSERT_EQ(registry.RegisterMarker(markers[i], true, true), int32_t(i + 1));
    }
    EXPECT_GE(registry.GetNameMapBucketCount(), 512u);
    for (size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(registry.FindMarker(names[i].c_str()), &markers[i]) << names[i];
    EXPECT_EQ(registry.FindMarker("Test.Many.300"), nullptr);
}

TEST(ProfilerTicks, TheTimebaseIsNanosecondsOneToOne)
{
    const uint64_t values[] = {0, 1, 999, 1000000007ull, 0x7FFFFFFFFFFFFFFFull};
    for (uint64_t v : values)
        EXPECT_EQ(TicksToNanoseconds(v), v);
    const uint64_t before = GetProfilerTicks();
    const uint64_t after = GetProfilerTicks();
    EXPECT_LE(before, after);
    EXPECT_GT(before, 0u);
}
} // namespace
