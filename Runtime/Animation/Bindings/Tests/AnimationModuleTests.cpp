#include "Runtime/Animation/Bindings/AnimationModule.h"

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/Vovoraz/HumanNameTables.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
// Puts the module back as the test found it (running or not).
struct RestoreModule
{
    bool running = GetAnimationModule() != nullptr;
    ~RestoreModule()
    {
        if (running)
            StartAnimationModule();
        else
            StopAnimationModule();
    }
};

TEST(AnimationModuleTest, StartBuildsTheHumanTablesAndStopReleasesThem)
{
    RestoreModule restore;
    StartAnimationModule();
    ASSERT_NE(GetAnimationModule(), nullptr);
    EXPECT_EQ(GetIAnimation(), GetAnimationModule());
    EXPECT_TRUE(HumanNameTablesBuilt());
    ASSERT_EQ(HumanTraitMuscleNames.size(), static_cast<size_t>(kHumanTraitMuscleCount));
    EXPECT_EQ(HumanTraitPublicBoneNames[54], "UpperChest");
    StopAnimationModule();
    EXPECT_FALSE(HumanNameTablesBuilt());
    EXPECT_EQ(HumanTraitBoneNames.size(), 0u);
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetAnimationModule(), nullptr);
    StopAnimationModule(); // a stopped module stops again without harm
    EXPECT_EQ(GetIAnimation(), nullptr);
}

// The module object is made at the start under the animation label and freed at the stop; a second
// start keeps the running one.
TEST(AnimationModuleTest, TheModuleObjectLivesUnderTheAnimationLabelFromStartToStop)
{
    RestoreModule restore;
    StopAnimationModule();
    const int64_t stopped = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    // The name tables the start builds are built first, so the start adds the module object alone.
    InitHumanNameTables();
    const int64_t tables = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    StartAnimationModule();
    VovorazAnimation* module = GetAnimationModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), tables + 1);
    StartAnimationModule();
    EXPECT_EQ(GetAnimationModule(), module);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), tables + 1);
    StopAnimationModule();
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), stopped);
}
} // namespace
