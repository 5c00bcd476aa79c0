// Haptic feedback passes through one switch: nothing reaches the plug-in while Enabled is false,
// whatever the caller asks for; with it set, each call reaches the plug-in's generators with its
// argument. A host without the generator classes reports no support.

#include <gtest/gtest.h>

#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Haptics.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h"

namespace servicestests
{
namespace
{
using uikit::FeedbackKind;

// The switch, the availability of the classes and the recorded feedback all live outside the
// fixture, so both SetUp and TearDown put them back to off, available and empty. A test may
// therefore change them and end without cleaning up.
class HapticFeedbackTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Game::HapticFeedback::set_Enabled(false);
        uikit::SetFeedbackGeneratorClassesAvailable(true);
        // Calls Haptics directly, because the same call through HapticFeedback would be dropped
        // while the switch is off. The clear comes after it, so this call is not counted in a
        // test.
        Game::Haptics::Selection(); // the plug-in's generators exist and are prepared before the count
        uikit::ClearRecordedFeedback();
    }
    void TearDown() override
    {
        Game::HapticFeedback::set_Enabled(false);
        uikit::SetFeedbackGeneratorClassesAvailable(true);
        uikit::ClearRecordedFeedback();
        ServicesTest::TearDown();
    }

    static void PlayEveryKind()
    {
        Game::HapticFeedback::Notification(1);
        Game::HapticFeedback::Impact(Game::HapticFeedback::kStrongestImpact);
        Game::HapticFeedback::Selection();
    }
    static std::size_t Count(FeedbackKind kind) { return uikit::RecordedFeedbackCount(kind); }
    // Walks the whole record and keeps the latest match. The result is -1 when the kind was not
    // recorded, so a check should expect some other value or test Count as well.
    static std::int32_t Last(FeedbackKind kind)
    {
        std::int32_t value = -1;
        for (const uikit::FeedbackRecord& record : uikit::RecordedFeedback())
            if (record.kind == kind)
                value = record.value;
        return value;
    }
};

TEST_F(HapticFeedbackTest, NothingReachesThePluginWhileDisabled)
{
    EXPECT_FALSE(Game::HapticFeedback::get_Enabled()) << "off until the settings set it";
    EXPECT_TRUE(Game::HapticFeedback::IsSupported());
    // The impact count is a running total that the fixture does not reset, so tests compare it
    // with a value taken beforehand.
    const std::int32_t impacts = Game::HapticFeedback::ImpactCount();
    for (std::int32_t value : {-1, 0, 1, 2, 1000})
    {
        Game::HapticFeedback::Notification(value);
        Game::HapticFeedback::Impact(value);
        Game::HapticFeedback::Selection();
    }
    EXPECT_TRUE(uikit::RecordedFeedback().empty());
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts);
}

TEST_F(HapticFeedbackTest, EnabledFeedbackReachesThePluginWithItsArgument)
{
    Game::HapticFeedback::set_Enabled(true);
    const std::int32_t impacts = Game::HapticFeedback::ImpactCount();
    PlayEveryKind();
    // A second selection makes the expected counts differ by kind: 1, 1 and 2.
    Game::HapticFeedback::Selection();
    EXPECT_EQ(Count(FeedbackKind::Notification), 1u);
    EXPECT_EQ(Last(FeedbackKind::Notification), 1);
    EXPECT_EQ(Count(FeedbackKind::Impact), 1u);
    EXPECT_EQ(Last(FeedbackKind::Impact), Game::HapticFeedback::kStrongestImpact);
    EXPECT_EQ(Count(FeedbackKind::Selection), 2u);
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts + 1);
    EXPECT_EQ(Game::HapticFeedback::LastImpactStyle(), Game::HapticFeedback::kStrongestImpact);

    Game::HapticFeedback::set_Enabled(false);
    PlayEveryKind();
    // The record still holds the impact from the enabled part, so a count of 1 means the second
    // round added none.
    EXPECT_EQ(Count(FeedbackKind::Impact), 1u) << "switched off again";
}

TEST_F(HapticFeedbackTest, StylesReachThreeGeneratorsAndOthersAreIgnored)
{
    // Haptics sits behind the switch, so these calls are recorded although SetUp left it off.
    // Styles 0, 1 and 2 each leave a record; 3 and -1 leave none, which gives three records from
    // five calls.
    for (std::int32_t style : {0, 1, 2, 3, -1})
        Game::Haptics::Impact(style);
    const std::vector<uikit::FeedbackRecord> records = uikit::RecordedFeedback();
    ASSERT_EQ(records.size(), 3u);
    // All three pairs are compared, since two unequal neighbours would still allow the first and
    // last to share a generator.
    EXPECT_NE(records[0].generator, records[1].generator);
    EXPECT_NE(records[1].generator, records[2].generator);
    EXPECT_NE(records[0].generator, records[2].generator);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(records[i].value, i);
}

TEST_F(HapticFeedbackTest, WithoutTheGeneratorClassesThereIsNoSupport)
{
    uikit::SetFeedbackGeneratorClassesAvailable(false);
    // SetUp has already made the generators, yet the answer turns false here and true again below:
    // support follows the present availability and is not remembered from the first use.
    EXPECT_FALSE(Game::HapticFeedback::IsSupported());
    EXPECT_FALSE(Game::Haptics::IsSupported());
    uikit::SetFeedbackGeneratorClassesAvailable(true);
    EXPECT_TRUE(Game::Haptics::IsSupported());
}
} // namespace
} // namespace servicestests
