// Haptic feedback passes through one switch: nothing reaches the plug-in while Enabled is false,
// whatever the caller asks for; with it set, each call reaches the plug-in with its argument. No
// plug-in means no support and no call.

#include <gtest/gtest.h>

#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Haptics.h"
#include "Game/Services/Tests/ServicesTestSupport.h"

namespace servicestests
{
namespace
{
class HapticFeedbackTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Game::HapticFeedback::set_Enabled(false);
        Game::Haptics::SetPlugin(&Game::RecordingTapticPlugin());
        Game::ResetRecordedHaptics();
    }
    void TearDown() override
    {
        Game::HapticFeedback::set_Enabled(false);
        Game::Haptics::SetPlugin(nullptr);
        ServicesTest::TearDown();
    }

    static void PlayEveryKind()
    {
        Game::HapticFeedback::Notification(1);
        Game::HapticFeedback::Impact(Game::HapticFeedback::kStrongestImpact);
        Game::HapticFeedback::Selection();
    }
};

TEST_F(HapticFeedbackTest, NothingReachesThePluginWhileDisabled)
{
    EXPECT_FALSE(Game::HapticFeedback::get_Enabled()) << "off until the settings set it";
    EXPECT_TRUE(Game::HapticFeedback::IsSupported());
    const std::int32_t impacts = Game::HapticFeedback::ImpactCount();
    for (std::int32_t value : {-1, 0, 1, 2, 1000})
    {
        Game::HapticFeedback::Notification(value);
        Game::HapticFeedback::Impact(value);
        Game::HapticFeedback::Selection();
    }
    const Game::RecordedHaptics& recorded = Game::RecordedHapticCalls();
    EXPECT_EQ(recorded.notifications, 0);
    EXPECT_EQ(recorded.impacts, 0);
    EXPECT_EQ(recorded.selections, 0);
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts);
}

TEST_F(HapticFeedbackTest, EnabledFeedbackReachesThePluginWithItsArgument)
{
    Game::HapticFeedback::set_Enabled(true);
    const std::int32_t impacts = Game::HapticFeedback::ImpactCount();
    PlayEveryKind();
    Game::HapticFeedback::Selection();
    const Game::RecordedHaptics& recorded = Game::RecordedHapticCalls();
    EXPECT_EQ(recorded.notifications, 1);
    EXPECT_EQ(recorded.lastNotification, 1);
    EXPECT_EQ(recorded.impacts, 1);
    EXPECT_EQ(recorded.lastImpact, Game::HapticFeedback::kStrongestImpact);
    EXPECT_EQ(recorded.selections, 2);
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts + 1);
    EXPECT_EQ(Game::HapticFeedback::LastImpactStyle(), Game::HapticFeedback::kStrongestImpact);

    Game::HapticFeedback::set_Enabled(false);
    PlayEveryKind();
    EXPECT_EQ(Game::RecordedHapticCalls().impacts, 1) << "switched off again";
}

TEST_F(HapticFeedbackTest, WithoutAPluginThereIsNoSupportAndNoCall)
{
    Game::Haptics::SetPlugin(nullptr);
    EXPECT_FALSE(Game::HapticFeedback::IsSupported());
    Game::HapticFeedback::set_Enabled(true);
    PlayEveryKind(); // nothing to call: no crash, nothing recorded
    EXPECT_EQ(Game::RecordedHapticCalls().impacts, 0);
    EXPECT_EQ(Game::RecordedHapticCalls().selections, 0);
}
} // namespace
} // namespace servicestests
