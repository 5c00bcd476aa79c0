// The clear-shot camera on real components: scores 0.5 and 0.9 with the pending rules of
// activate-after and minimum duration, a candidate dropped while pending, priority on equal scores
// and list order on equal priorities, a seeded random order, a reset frame switching at once, cuts
// by the default fallback and blends by a given one, negative delays, and no children.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"
#include "Runtime/Math/Random.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::BlendStyle;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzClearShot;
using Vevazuraduz::VirtualCameraBase;

const Vector3 kUp{0.0f, 1.0f, 0.0f};

class ClearShotTest : public ManagerTest
{
protected:
    struct Rig
    {
        VevazuraduzClearShot* shot = nullptr;
        std::vector<ChildTestCamera*> children;
    };
    Rig NewRig(const std::vector<float>& scores, const std::vector<int>& priorities = {})
    {
        Rig rig;
        rig.shot = NewManager<VevazuraduzClearShot>("Coverage");
        if (rig.shot == nullptr)
            return rig;
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        for (std::size_t i = 0; i < scores.size(); ++i)
        {
            ChildTestCamera* child = NewChild(rig.shot, names[i], Vector3{static_cast<float>(i), 0.0f, 0.0f},
                                              priorities.empty() ? 10 : priorities[i]);
            if (child != nullptr)
                child->m_TestState.ShotScore = scores[i];
            rig.children.push_back(child);
        }
        return rig;
    }
    static void GoLive(VevazuraduzClearShot* shot) { shot->OnTransitionIn(nullptr, kUp, -1.0f); }
    float Now() { return RazezAraruz::Time::get_time(); }
};

class ClearShotWarmUp : public WarmUpRun<ClearShotTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig({0.5f, 0.9f});
        if (rig.shot == nullptr)
            return;
        GoLive(rig.shot);
        Frame(rig.shot, 0.1f);
    }
};
void WarmUpClearShot()
{
    ClearShotWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ClearShotWarmUp = AddTestWarmUp(&WarmUpClearShot);

TEST_F(ClearShotTest, TheBestScoreIsTakenAtOnceThenOnlyAfterItsWaitAndTheMinimumDuration)
{
    struct Case
    {
        float raiseAt;  // seconds after going live when A becomes the best
        float earliest; // the switch comes after this many seconds after going live…
        float latest;   // …and no later than this
    };
    // Activate-after 0.5 s, minimum 1 s: the minimum governs an early change, the wait a late one.
    const Case cases[] = {{0.2f, 1.0f, 1.15f}, {1.5f, 2.05f, 2.15f}};
    for (const Case& c : cases)
    {
        Rig rig = NewRig({0.5f, 0.9f});
        ASSERT_NE(rig.shot, nullptr);
        rig.shot->m_ActivateAfter = 0.5f;
        rig.shot->m_MinDuration = 1.0f;
        GoLive(rig.shot);
        const float start = Now();
        ASSERT_EQ(NameOf(rig.shot->get_CurrentChild()), "B") << "the first choice does not wait";
        float switched = -1.0f;
        for (int frame = 0; frame < 100 && switched < 0.0f; ++frame)
        {
            if (Now() - start >= c.raiseAt - 1e-4f)
                rig.children[0]->m_TestState.ShotScore = 1.0f;
            Frame(rig.shot, 0.05f);
            if (NameOf(rig.shot->get_CurrentChild()) == "A")
                switched = Now() - start;
        }
        EXPECT_GT(switched, c.earliest) << c.raiseAt;
        EXPECT_LE(switched, c.latest) << c.raiseAt;
        EXPECT_EQ(rig.shot->PendingCamera(), nullptr);
        EXPECT_FALSE(rig.shot->get_IsInBlend()) << "the default fallback is a cut";
    }
}

TEST_F(ClearShotTest, ACandidateThatStopsLeadingIsDroppedAndANewLeaderWaitsAgain)
{
    Rig rig = NewRig({0.5f, 0.9f, 0.1f});
    ASSERT_NE(rig.shot, nullptr);
    rig.shot->m_ActivateAfter = 0.5f;
    GoLive(rig.shot);
    ASSERT_EQ(NameOf(rig.shot->get_CurrentChild()), "B");
    rig.children[0]->m_TestState.ShotScore = 1.0f;
    Frame(rig.shot, 0.1f);
    EXPECT_EQ(rig.shot->PendingCamera(), rig.children[0]);
    Frame(rig.shot, 0.1f);
    // A falls back before its wait is over; C now leads and starts its own wait.
    rig.children[0]->m_TestState.ShotScore = 0.0f;
    rig.children[2]->m_TestState.ShotScore = 2.0f;
    Frame(rig.shot, 0.1f);
    EXPECT_EQ(rig.shot->PendingCamera(), rig.children[2]);
    const float pendingSince = Now();
    while (NameOf(rig.shot->get_CurrentChild()) == "B" && Now() - pendingSince < 2.0f)
        Frame(rig.shot, 0.1f);
    EXPECT_EQ(NameOf(rig.shot->get_CurrentChild()), "C");
    EXPECT_GT(Now() - pendingSince, 0.5f);
    EXPECT_LT(Now() - pendingSince, 0.75f);
}

TEST_F(ClearShotTest, EqualScoresGoToTheHigherPriorityThenToListOrder)
{
    struct Case
    {
        std::vector<int> priorities;
        const char* expected;
    };
    const Case cases[] = {{{5, 20, 10}, "B"}, {{30, 20, 10}, "A"}, {{10, 10, 10}, "A"}, {{1, 2, 3}, "C"}};
    for (const Case& c : cases)
    {
        Rig rig = NewRig({0.7f, 0.7f, 0.7f}, c.priorities);
        ASSERT_NE(rig.shot, nullptr);
        GoLive(rig.shot);
        EXPECT_EQ(NameOf(rig.shot->get_CurrentChild()), c.expected);
        // The current child keeps its place against later equals.
        Frame(rig.shot, 0.1f);
        EXPECT_EQ(NameOf(rig.shot->get_CurrentChild()), c.expected);
    }
}

TEST_F(ClearShotTest, ASeededRandomOrderListsEveryChildByTheTruncatedKeys)
{
    Rig rig = NewRig({0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f});
    ASSERT_NE(rig.shot, nullptr);
    rig.shot->m_RandomizeChoice = true;
    // The keys the same seed gives, drawn here one per child in list order.
    RandomSeed(*GetGlobalRandom(), 1234u);
    std::vector<std::pair<int, int>> keys;
    for (int i = 0; i < 6; ++i)
        keys.emplace_back(i, static_cast<int>(RazezAraruz::Random::Range(0.0f, 1000.0f)));
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    RandomSeed(*GetGlobalRandom(), 1234u);
    GoLive(rig.shot);
    scripting::Array* order = rig.shot->RandomizedOrder();
    // The first choice switched, which drops the order: the order in use came from the seed, and
    // the chosen child is its first.
    EXPECT_EQ(order, nullptr);
    EXPECT_EQ(rig.shot->get_CurrentChild(),
              rig.children[static_cast<std::size_t>(keys[0].first)]->AsInterface());
    // The next frame draws a new order (every child once) and keeps the current child.
    Frame(rig.shot, 0.1f);
    order = rig.shot->RandomizedOrder();
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(Vevazuraduz::ChildCount(order), 6);
    std::vector<VirtualCameraBase*> seen;
    for (int i = 0; i < 6; ++i)
        seen.push_back(Vevazuraduz::ChildAt(order, i));
    for (ChildTestCamera* child : rig.children)
        EXPECT_EQ(std::count(seen.begin(), seen.end(), child), 1);
    EXPECT_EQ(rig.shot->get_CurrentChild(),
              rig.children[static_cast<std::size_t>(keys[0].first)]->AsInterface());
}

TEST_F(ClearShotTest, AResetFrameSwitchesAtOnce)
{
    Rig rig = NewRig({0.5f, 0.9f});
    ASSERT_NE(rig.shot, nullptr);
    rig.shot->m_ActivateAfter = 10.0f;
    rig.shot->m_MinDuration = 10.0f;
    GoLive(rig.shot);
    Frame(rig.shot, 0.1f);
    rig.children[0]->m_TestState.ShotScore = 1.0f;
    Frame(rig.shot, 0.1f);
    EXPECT_EQ(NameOf(rig.shot->get_CurrentChild()), "B");
    RunFrame(0.1);
    rig.shot->ComputeState(kUp, -1.0f);
    EXPECT_EQ(NameOf(rig.shot->get_CurrentChild()), "A");
}

TEST_F(ClearShotTest, AGivenFallbackBlendsAndNegativeDelaysDoNotWait)
{
    Rig rig = NewRig({0.5f, 0.9f});
    ASSERT_NE(rig.shot, nullptr);
    rig.shot->m_ActivateAfter = -3.0f;
    rig.shot->m_MinDuration = -3.0f;
    rig.shot->m_FallbackBlend.Construct(BlendStyle::Linear, 1.0f);
    GoLive(rig.shot);
    Frame(rig.shot, 0.1f);
    rig.children[0]->m_TestState.ShotScore = 1.0f;
    Frame(rig.shot, 0.1f);
    EXPECT_EQ(NameOf(rig.shot->get_CurrentChild()), "A");
    EXPECT_TRUE(rig.shot->get_IsInBlend());
    EXPECT_TRUE(rig.shot->IsChildLive(rig.children[1]->AsInterface())) << "blending from B";
    const float x = rig.shot->get_State().BasePosition.x;
    EXPECT_GT(x, 0.0f); // between A (0) and B (1)
    EXPECT_LT(x, 1.0f);
}

TEST_F(ClearShotTest, WithoutActiveChildrenThereIsNoChoiceAndTheStateKeepsItsLastValue)
{
    Rig rig = NewRig({0.5f});
    ASSERT_NE(rig.shot, nullptr);
    rig.children[0]->m_TestState.BasePosition = Vector3{7, 0, 0};
    GoLive(rig.shot);
    EXPECT_EQ(NameOf(rig.shot->get_CurrentChild()), "A");
    rig.children[0]->get_gameObject()->SetActive(false);
    Frame(rig.shot, 0.1f);
    EXPECT_EQ(rig.shot->get_CurrentChild(), nullptr);
    EXPECT_LT(Distance(rig.shot->get_State().BasePosition, Vector3{7, 0, 0}), 1e-6f);
    EXPECT_EQ(Vevazuraduz::Utf8(rig.shot->get_Description()), "(none)");
    Rig empty = NewRig({});
    ASSERT_NE(empty.shot, nullptr);
    GoLive(empty.shot);
    EXPECT_EQ(empty.shot->get_CurrentChild(), nullptr);
}
} // namespace
} // namespace enginetests
