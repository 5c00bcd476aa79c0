// The legacy animation registry and its neighbours: the walk visits each member once, members that
// leave or join during the walk, the two lists, the network provider over a member's states, and
// the start and clean-up filling and clearing the player-loop slots, the provider, the clip hook
// and the event sender.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationEventDispatch.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Legacy/AnimationUpdateRegistry.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace
{
// A stand-in for the legacy animation component: records its updates and may act during one.
class TestMember final : public LegacyAnimationMember
{
public:
    explicit TestMember(int id, std::vector<int>* log) : m_ID(id), m_Log(log) {}

    void AdvanceAnimation(double time) override
    {
        m_Log->push_back(m_ID);
        lastTime = time;
        if (onAdvance != nullptr)
            onAdvance(*this);
    }
    void BuildAnimationStates() override { built = true; }
    size_t GetAnimationStateCount() const override { return 2; }
    AnimationState* GetAnimationStateAt(size_t index) override { return &states[index]; }

    AnimationState states[2];
    double lastTime = 0.0;
    bool built = false;
    void (*onAdvance)(TestMember& self) = nullptr;
    TestMember* other = nullptr;
    AnimationUpdateRegistry* registry = nullptr;

private:
    int m_ID;
    std::vector<int>* m_Log;
};

TEST(AnimationUpdateRegistryTest, WalkVisitsEachMemberOnceInOrder)
{
    std::vector<int> log;
    AnimationUpdateRegistry registry;
    TestMember a(1, &log), b(2, &log), c(3, &log), physics(4, &log);
    registry.Add(a, AnimationUpdateRegistry::ListKind::Frame);
    registry.Add(b, AnimationUpdateRegistry::ListKind::Frame);
    registry.Add(c, AnimationUpdateRegistry::ListKind::Frame);
    registry.Add(physics, AnimationUpdateRegistry::ListKind::Physics);
    registry.Update(AnimationUpdateRegistry::ListKind::Frame, 2.5);
    EXPECT_EQ(log, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(b.lastTime, 2.5);
    EXPECT_EQ(registry.GetList(AnimationUpdateRegistry::ListKind::Frame).size(), 3u);
    log.clear();
    registry.Update(AnimationUpdateRegistry::ListKind::Physics, 3.0);
    EXPECT_EQ(log, std::vector<int>({4}));
    // Moving a member to the other list takes it out of the first.
    registry.Add(a, AnimationUpdateRegistry::ListKind::Physics);
    EXPECT_EQ(registry.GetList(AnimationUpdateRegistry::ListKind::Frame).size(), 2u);
    EXPECT_EQ(registry.GetList(AnimationUpdateRegistry::ListKind::Physics).size(), 2u);
}

TEST(AnimationUpdateRegistryTest, MembersLeavingOrJoiningDuringTheWalk)
{
    std::vector<int> log;
    AnimationUpdateRegistry registry;
    TestMember a(1, &log), b(2, &log), c(3, &log), late(4, &log);
    for (TestMember* member : {&a, &b, &c})
        registry.Add(*member, AnimationUpdateRegistry::ListKind::Frame);
    // a removes c (not yet visited); b removes itself.
    a.other = &c;
    a.registry = &registry;
    a.onAdvance = [](TestMember& self) { AnimationUpdateRegistry::Remove(*self.other); };
    b.onAdvance = [](TestMember& self) { AnimationUpdateRegistry::Remove(self); };
    registry.Update(AnimationUpdateRegistry::ListKind::Frame, 1.0);
    EXPECT_EQ(log, std::vector<int>({1, 2}));
    EXPECT_EQ(registry.GetList(AnimationUpdateRegistry::ListKind::Frame).size(), 1u);

    // A member added during the walk waits for the next one.
    log.clear();
    a.other = &late;
    a.onAdvance = [](TestMember& self)
    { self.registry->Add(*self.other, AnimationUpdateRegistry::ListKind::Frame); };
    registry.Update(AnimationUpdateRegistry::ListKind::Frame, 2.0);
    EXPECT_EQ(log, std::vector<int>({1}));
    log.clear();
    a.onAdvance = nullptr;
    registry.Update(AnimationUpdateRegistry::ListKind::Frame, 3.0);
    EXPECT_EQ(log, std::vector<int>({1, 4}));
}

TEST(AnimationUpdateRegistryTest, DestroyedMemberLeavesItsList)
{
    std::vector<int> log;
    AnimationUpdateRegistry registry;
    TestMember kept(1, &log);
    registry.Add(kept, AnimationUpdateRegistry::ListKind::Frame);
    {
        TestMember gone(2, &log);
        registry.Add(gone, AnimationUpdateRegistry::ListKind::Frame);
    }
    registry.Update(AnimationUpdateRegistry::ListKind::Frame, 1.0);
    EXPECT_EQ(log, std::vector<int>({1}));
}

TEST(AnimationStateNetworkProviderTest, ReadsAndWritesTheStates)
{
    std::vector<int> log;
    TestMember member(1, &log);
    for (AnimationState& state : member.states)
    {
        state.InitState("State", nullptr, 0.0, WrapMode::Loop, false);
        state.m_Range = AnimationClipRange{0.0f, 1.0f};
    }
    member.states[1].SetFlag(AnimationState::kEnabled, true);
    member.states[1].m_Weight = 0.5f;
    member.states[1].m_Time = 2.25;
    EXPECT_EQ(AnimationStateNetworkProvider::GetStateCount(member), 2);
    EXPECT_TRUE(member.built);

    AnimationStateNetworkRecord records[3];
    records[2].weight = 9.0f;
    AnimationStateNetworkProvider::GetStates(member, records, 3); // held to the two states
    EXPECT_FALSE(records[0].enabled);
    EXPECT_TRUE(records[1].enabled);
    EXPECT_EQ(records[1].weight, 0.5f);
    EXPECT_EQ(records[1].time, 2.25f);
    EXPECT_EQ(records[2].weight, 9.0f);

    const AnimationStateNetworkRecord incoming[2] = {{true, 0.25f, 1.75f}, {false, 1.0f, 0.5f}};
    member.states[0].SetEventCursorState(EventCursorState::Valid);
    AnimationStateNetworkProvider::SetStates(member, incoming, 2);
    EXPECT_TRUE(member.states[0].IsEnabled());
    EXPECT_EQ(member.states[0].m_Weight, 0.25f);
    EXPECT_EQ(member.states[0].m_Time, 1.75);
    EXPECT_NEAR(member.states[0].m_WrappedTime, 0.75f, 1e-6f);
    EXPECT_EQ(member.states[0].GetEventCursorState(), EventCursorState::NeedsSeek);
    EXPECT_FALSE(member.states[1].IsEnabled());
    // Negative counts and missing records do nothing.
    AnimationStateNetworkProvider::GetStates(member, records, -1);
    AnimationStateNetworkProvider::SetStates(member, nullptr, 2);
}

class LegacyAnimationStartTest : public enginetests::ScriptedEngineTest
{
};

TEST_F(LegacyAnimationStartTest, StartFillsAndCleanupClearsTheHooks)
{
    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    const size_t frame = static_cast<size_t>(PlayerLoopSystem::PreLateUpdate_LegacyAnimationUpdate);
    const size_t fixed = static_cast<size_t>(PlayerLoopSystem::FixedUpdate_LegacyFixedAnimationUpdate);
    // The Animation class's initialisation started the runtime.
    AnimationUpdateRegistry* registry = GetAnimationUpdateRegistry();
    ASSERT_NE(registry, nullptr);
    InitializeLegacyAnimation(); // a second start changes nothing
    EXPECT_EQ(GetAnimationUpdateRegistry(), registry);
    EXPECT_EQ(slots.systems[frame], &LegacyAnimationUpdate);
    EXPECT_EQ(slots.systems[fixed], &LegacyAnimationUpdate);
    EXPECT_NE(dynamic_cast<AnimationStateNetworkProvider*>(GetIAnimationStateNetworkProvider()), nullptr);
    EXPECT_EQ(GetClipChangedHook(), &AnimationState::ClipChanged);
    EXPECT_EQ(GetAnimationEventSender(), &SendAnimationEventToScripts);

    // Outside a fixed step the slot's walk takes the frame list at the current time, and only
    // while the game plays.
    std::vector<int> log;
    TestMember member(1, &log);
    TestMember physics(2, &log);
    registry->Add(member, AnimationUpdateRegistry::ListKind::Frame);
    registry->Add(physics, AnimationUpdateRegistry::ListKind::Physics);
    LegacyAnimationUpdate();
    if (GetPlayerLoopIsPlaying())
    {
        EXPECT_EQ(log, std::vector<int>({1}));
        EXPECT_EQ(member.lastTime, GetTimeManager().GetCurTime());
    }
    else
        EXPECT_TRUE(log.empty());
    // An object that is no legacy component has no states.
    GameObject* plain = NewGameObject("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider()->GetStateCount(*plain), 0);

    CleanupLegacyAnimation();
    EXPECT_EQ(GetAnimationUpdateRegistry(), nullptr);
    EXPECT_EQ(slots.systems[frame], nullptr);
    EXPECT_EQ(slots.systems[fixed], nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(GetClipChangedHook(), nullptr);
    EXPECT_EQ(GetAnimationEventSender(), nullptr);
    EXPECT_FALSE(member.GetUpdateNode().IsLinked());
    // A new start fills everything again (and leaves the class's clean-up its runtime to stop).
    InitializeLegacyAnimation();
    EXPECT_NE(GetAnimationUpdateRegistry(), nullptr);
    EXPECT_EQ(slots.systems[frame], &LegacyAnimationUpdate);
}
} // namespace
