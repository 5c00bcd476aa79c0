// Haptic feedback is given only while the game root's haptics setting is on: never without a root
// (and a feedback never makes one), never with the setting off (its default).

#include <gtest/gtest.h>

#include "Game/Services/HapticFeedback.h"
#include "Game/Services/Tests/ServicesTestSupport.h"

namespace servicestests
{
namespace
{
class HapticFeedbackTest : public ServicesTest
{
};

TEST_F(HapticFeedbackTest, FeedbackFollowsTheGameRootsSetting)
{
    const std::int32_t impacts = Game::HapticFeedback::ImpactCount();
    const std::int32_t selections = Game::HapticFeedback::SelectionCount();

    Game::HapticFeedback::Impact(Game::HapticFeedback::kStrongestImpact);
    Game::HapticFeedback::Selection();
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts) << "no game root";
    EXPECT_EQ(Game::HapticFeedback::SelectionCount(), selections);
    EXPECT_EQ(Game::GameRoot::FindInstance(), nullptr) << "a feedback never makes a game root";

    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(Game::HapticFeedback::IsEnabled()) << "off by default";
    Game::HapticFeedback::Impact(1);
    Game::HapticFeedback::Selection();
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts);
    EXPECT_EQ(Game::HapticFeedback::SelectionCount(), selections);

    root->set_HapticsEnabled(true);
    EXPECT_TRUE(Game::HapticFeedback::IsEnabled());
    Game::HapticFeedback::Impact(Game::HapticFeedback::kStrongestImpact);
    Game::HapticFeedback::Selection();
    Game::HapticFeedback::Selection();
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts + 1);
    EXPECT_EQ(Game::HapticFeedback::LastImpactStyle(), Game::HapticFeedback::kStrongestImpact);
    EXPECT_EQ(Game::HapticFeedback::SelectionCount(), selections + 2);
}
} // namespace
} // namespace servicestests
