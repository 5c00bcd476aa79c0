// The haptic plug-in's entries: the support test asks for the generator classes only; the first
// feedback makes the shared instance and prepares its five generators once; impacts of styles 0..2
// reach three distinct generators, another style none.

#include <gtest/gtest.h>

#include <set>

#include "Classes/Plugins/DurezTapticPlugin.h"
#include "Tests/FreshProcess.h"

namespace
{
using uikit::FeedbackKind;

std::vector<uikit::FeedbackRecord> Of(FeedbackKind kind)
{
    std::vector<uikit::FeedbackRecord> out;
    for (const uikit::FeedbackRecord& record : uikit::RecordedFeedback())
        if (record.kind == kind)
            out.push_back(record);
    return out;
}

// The shared instance is made once a process, so the order of these checks is the test's and they
// run in a fresh run of the program.
TEST(DurezTapticPlugin, TheEntriesReachTheSharedGenerators)
{
    EXPECT_IN_FRESH_PROCESS({
        uikit::ClearRecordedFeedback();
        EXPECT_EQ(TapticIsSupported(), 1) << "the classes exist, as on a device without haptic hardware";
        EXPECT_FALSE(DurezTapticPlugin::hasShared()) << "the support test makes no instance";
        uikit::SetFeedbackGeneratorClassesAvailable(false);
        EXPECT_EQ(TapticIsSupported(), 0) << "a host without the classes";
        uikit::SetFeedbackGeneratorClassesAvailable(true);

        TapticImpact(0);
        ASSERT_TRUE(DurezTapticPlugin::hasShared());
        EXPECT_EQ(Of(FeedbackKind::Prepare).size(), 5u)
            << "five generators prepared when the instance is made";
        TapticImpact(1);
        TapticImpact(2);
        TapticImpact(2);
        for (std::int32_t outside : {-1, 3, 1000})
            TapticImpact(outside); // ignored
        TapticNotification(2);
        TapticSelection();
        TapticSelection();

        const DurezTapticPlugin& plugin = DurezTapticPlugin::shared();
        const std::vector<uikit::FeedbackRecord> impacts = Of(FeedbackKind::Impact);
        ASSERT_EQ(impacts.size(), 4u);
        std::set<std::uint32_t> generators;
        for (std::int32_t i = 0; i < 4; ++i)
        {
            const std::int32_t style = i < 3 ? i : 2;
            EXPECT_EQ(impacts[i].value, style) << i;
            EXPECT_EQ(impacts[i].generator, plugin.impactGenerator(style).serial()) << i;
            generators.insert(impacts[i].generator);
        }
        EXPECT_EQ(generators.size(), 3u) << "three distinct generators; a repeated style uses the same one";
        const std::vector<uikit::FeedbackRecord> notifications = Of(FeedbackKind::Notification);
        ASSERT_EQ(notifications.size(), 1u);
        EXPECT_EQ(notifications[0].value, 2);
        EXPECT_EQ(notifications[0].generator, plugin.notificationGenerator().serial());
        EXPECT_EQ(Of(FeedbackKind::Selection).size(), 2u);
        EXPECT_EQ(Of(FeedbackKind::Prepare).size(), 5u) << "not prepared again";
        uikit::ClearRecordedFeedback();
    });
}
} // namespace
