#include "Runtime/Animation/Bindings/AnimationModule.h"

#include <gtest/gtest.h>

#include "Runtime/Animation/Vovoraz/HumanNameTables.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
TEST(AnimationModuleTest, StartBuildsTheHumanTablesAndStopReleasesThem)
{
    IAnimation* previous = GetIAnimation();
    StartAnimationModule();
    EXPECT_EQ(GetIAnimation(), &GetAnimationModule());
    EXPECT_TRUE(HumanNameTablesBuilt());
    ASSERT_EQ(HumanTraitMuscleNames.size(), static_cast<size_t>(kHumanTraitMuscleCount));
    EXPECT_EQ(HumanTraitPublicBoneNames[54], "UpperChest");
    StopAnimationModule();
    EXPECT_FALSE(HumanNameTablesBuilt());
    EXPECT_EQ(HumanTraitBoneNames.size(), 0u);
    EXPECT_EQ(GetIAnimation(), nullptr);
    SetIAnimation(previous);
}
} // namespace
