// The feedback generators record every call with its kind, value, generator and time, in call order;
// the journal keeps its most recent records; the class test follows the host setting.

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"

namespace
{
using namespace uikit;

// The journal and the availability flag outlive a test, so both are put back here. TearDown also
// runs after a failed assertion, which keeps a test that stopped halfway from affecting the next.
class FeedbackGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearRecordedFeedback(); }
    void TearDown() override
    {
        ClearRecordedFeedback();
        SetFeedbackGeneratorClassesAvailable(true);
    }
};

TEST_F(FeedbackGeneratorTest, EachCallIsRecordedInOrderWithItsGeneratorAndValue)
{
    UINotificationFeedbackGenerator notification;
    UISelectionFeedbackGenerator selection;
    UIImpactFeedbackGenerator heavy(UIImpactFeedbackStyle::Heavy);
    notification.prepare();
    notification.notificationOccurred(UINotificationFeedbackType::Warning);
    selection.selectionChanged();
    heavy.impactOccurred();
    heavy.impactOccurred();

    const std::vector<FeedbackRecord> records = RecordedFeedback();
    // This must stop the test on a mismatch: the loop below indexes expected by the number of
    // records, and a sixth record would read past its five entries.
    ASSERT_EQ(records.size(), 5u);
    struct Expected
    {
        FeedbackKind kind;
        std::int32_t value;
        std::uint32_t generator;
    };
    // Warning is stored as 1 and Heavy as 2. Serials are read from the generators because the
    // counter runs on across tests in one process, so fixed numbers would depend on test order.
    const Expected expected[] = {
        {FeedbackKind::Prepare, 0, notification.serial()},
        {FeedbackKind::Notification, 1, notification.serial()},
        {FeedbackKind::Selection, 0, selection.serial()},
        {FeedbackKind::Impact, 2, heavy.serial()},
        {FeedbackKind::Impact, 2, heavy.serial()},
    };
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].kind, expected[i].kind) << i;
        EXPECT_EQ(records[i].value, expected[i].value) << i;
        EXPECT_EQ(records[i].generator, expected[i].generator) << i;
        if (i > 0)
        {
            // Equal times are allowed, since two quick calls can get the same clock reading.
            EXPECT_GE(records[i].nanoseconds, records[i - 1].nanoseconds) << i;
        }
    }
    EXPECT_NE(notification.serial(), selection.serial());
    EXPECT_EQ(RecordedFeedbackCount(FeedbackKind::Impact), 2u);
    ClearRecordedFeedback();
    EXPECT_TRUE(RecordedFeedback().empty());
}

TEST_F(FeedbackGeneratorTest, TheJournalKeepsItsMostRecentRecords)
{
    UIImpactFeedbackGenerator light(UIImpactFeedbackStyle::Light);
    UIImpactFeedbackGenerator medium(UIImpactFeedbackStyle::Medium);
    // This fills the ring exactly, so the medium impact replaces the oldest light one in slot 0.
    // The size stays 4096, and back() finds the medium record only if reading starts at slot 1 and
    // wraps.
    for (std::size_t i = 0; i < kFeedbackJournalLimit; ++i)
        light.impactOccurred();
    medium.impactOccurred();
    const std::vector<FeedbackRecord> records = RecordedFeedback();
    ASSERT_EQ(records.size(), kFeedbackJournalLimit);
    EXPECT_EQ(records.back().generator, medium.serial());
    EXPECT_EQ(records.back().value, 1);
}

TEST_F(FeedbackGeneratorTest, TheClassTestFollowsTheHostSetting)
{
    EXPECT_TRUE(FeedbackGeneratorClassesAvailable()) << "present by default";
    SetFeedbackGeneratorClassesAvailable(false);
    EXPECT_FALSE(FeedbackGeneratorClassesAvailable());
    UISelectionFeedbackGenerator selection; // still records: only the class test changes
    selection.selectionChanged();
    EXPECT_EQ(RecordedFeedbackCount(FeedbackKind::Selection), 1u);
    SetFeedbackGeneratorClassesAvailable(true);
    EXPECT_TRUE(FeedbackGeneratorClassesAvailable());
}
} // namespace
