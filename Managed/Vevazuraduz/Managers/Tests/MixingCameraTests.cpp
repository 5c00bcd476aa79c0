// The mixing camera on real components: weights 1 and 3 blending at 0.75 with the second live, a
// tie going to the lower slot, a disabled child skipped, a negative weight counting as 0 and stored
// as 0 by validation, the ninth child's error, a grandchild ignored, weights by slot and by child
// with their errors, and no contributing child.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::CameraState;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzMixingCamera;

// Gives a mixing camera children at known positions with known weights, then checks the blended
// position, the child reported live and the logged messages. NewRig builds the manager and its
// children, and Compute runs one update and returns the resulting state. Weights are changed
// directly in the manager's fields or through its setters, and the tests read the state and live
// child only after an update or a transition has taken the new weights in. Tests that count
// messages create their LogCapture before the rig.
const Vector3 kUp{0.0f, 1.0f, 0.0f};

class MixingCameraTest : public ManagerTest
{
protected:
    struct Rig
    {
        VevazuraduzMixingCamera* mix = nullptr;
        std::vector<ChildTestCamera*> children;
    };
    Rig NewRig(int count)
    {
        Rig rig;
        rig.mix = NewManager<VevazuraduzMixingCamera>("Mix");
        // A rig with a null mix and no children signals failure, so callers check mix before they
        // index children.
        if (rig.mix == nullptr)
            return rig;
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "Child" + std::to_string(i);
            // Child i stands at (4i, i, 0), for example child 2 at (8, 2, 0), so a weighted
            // average can be worked out by hand.
            rig.children.push_back(NewChild(rig.mix, name.c_str(), Vector3{i * 4.0f, i * 1.0f, 0.0f}));
        }
        return rig;
    }
    static CameraState Compute(VevazuraduzMixingCamera* mix)
    {
        mix->ComputeState(kUp, 0.1f);
        return mix->get_State();
    }
};

class MixingCameraWarmUp : public WarmUpRun<MixingCameraTest>
{
protected:
    void Exercise() override
    {
        // Created first so that it is in place when GetWeightAt(9) below asks for a slot past the
        // last one, 7, which logs a message.
        LogCapture capture;
        Rig rig = NewRig(2);
        if (rig.mix == nullptr)
            return;
        (void)Compute(rig.mix);
        (void)rig.mix->GetWeightAt(9);
    }
};
void WarmUpMixingCamera()
{
    MixingCameraWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_MixingCameraWarmUp = AddTestWarmUp(&WarmUpMixingCamera);

TEST_F(MixingCameraTest, WeightsOneAndThreeBlendAtThreeQuartersWithTheSecondLive)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.mix, nullptr);
    // An untouched slot starts at 0.5. Slots 2 to 7 have no child here, so their 0.5 must not
    // enter the sum: the share of child 1 is 3 / (1 + 3) = 0.75.
    EXPECT_EQ(rig.mix->m_ChildWeight7, 0.5f);
    rig.mix->m_ChildWeight0 = 1.0f;
    rig.mix->m_ChildWeight1 = 3.0f;
    const CameraState state = Compute(rig.mix);
    const CameraState expected =
        CameraState::Lerp(rig.children[0]->m_TestState, rig.children[1]->m_TestState, 0.75f);
    EXPECT_LT(Distance(state.BasePosition, expected.BasePosition), 1e-5f);
    // The same result by hand, independent of Lerp: 0.75 of the way from (0, 0, 0) to (4, 1, 0).
    EXPECT_LT(Distance(state.BasePosition, Vector3{3.0f, 0.75f, 0.0f}), 1e-5f);
    EXPECT_EQ(rig.mix->get_LiveChild(), rig.children[1]);
    // The live child is the heaviest one, but IsChildLive also holds for a lighter child that
    // contributes.
    EXPECT_TRUE(rig.mix->IsChildLive(rig.children[0]->AsInterface()));
}

TEST_F(MixingCameraTest, ThreeWeightsGiveTheWeightedAverage)
{
    Rig rig = NewRig(3);
    ASSERT_NE(rig.mix, nullptr);
    rig.mix->m_ChildWeight0 = 2.0f;
    rig.mix->m_ChildWeight1 = 1.0f;
    rig.mix->m_ChildWeight2 = 1.0f;
    const CameraState state = Compute(rig.mix);
    // (2·0 + 1·4 + 1·8) / 4 = 3 in x, (0 + 1 + 2) / 4 = 0.75 in y.
    EXPECT_LT(Distance(state.BasePosition, Vector3{3.0f, 0.75f, 0.0f}), 1e-5f);
    EXPECT_EQ(rig.mix->get_LiveChild(), rig.children[0]);
}

TEST_F(MixingCameraTest, TiesGoToTheLowerSlotAndDisabledOrNegativeChildrenAreSkipped)
{
    Rig rig = NewRig(3);
    ASSERT_NE(rig.mix, nullptr);
    (void)Compute(rig.mix); // all 0.5
    EXPECT_EQ(rig.mix->get_LiveChild(), rig.children[0]);

    // The 9 would make child 0 the heaviest if it were enabled. With it disabled and -4 counting
    // as 0, child 2 is the only contributor and the result is exactly its position.
    rig.mix->m_ChildWeight0 = 9.0f;
    rig.children[0]->set_enabled(false);
    rig.mix->m_ChildWeight1 = -4.0f;
    rig.mix->m_ChildWeight2 = 1.0f;
    const CameraState state = Compute(rig.mix);
    EXPECT_EQ(rig.mix->get_LiveChild(), rig.children[2]);
    EXPECT_LT(Distance(state.BasePosition, rig.children[2]->m_TestState.BasePosition), 1e-6f);
    EXPECT_FALSE(rig.mix->IsChildLive(rig.children[0]->AsInterface()));
    EXPECT_FALSE(rig.mix->IsChildLive(rig.children[1]->AsInterface()));
    rig.mix->OnValidate();
    EXPECT_EQ(rig.mix->m_ChildWeight1, 0.0f);
    // Validation raises negative weights to 0 but keeps the weight of a disabled child, so it
    // still has its 9 when enabled again.
    EXPECT_EQ(rig.mix->m_ChildWeight0, 9.0f);
}

TEST_F(MixingCameraTest, TheNinthChildHasNoSlotAndAGrandchildIsNotAChild)
{
    LogCapture capture;
    Rig rig = NewRig(9);
    ASSERT_NE(rig.mix, nullptr);
    ChildTestCamera* grandchild = NewChild(rig.children[0], "Grandchild", Vector3{50, 0, 0});
    ASSERT_NE(grandchild, nullptr);
    // All nine direct children are counted, although only the first eight have a weight; the
    // grandchild under Child0 is not.
    EXPECT_EQ(Vevazuraduz::ChildCount(rig.mix->get_ChildCameras()), 9);
    // The 0 returned for a camera without a slot looks like a real zero weight; only the logged
    // message tells them apart.
    EXPECT_EQ(rig.mix->GetWeightOf(rig.children[8]), 0.0f);
    EXPECT_EQ(capture.Count("Mixing camera Mix: Child8 is not one of its first eight children"), 1u);
    EXPECT_EQ(rig.mix->GetWeightOf(grandchild), 0.0f);
    EXPECT_EQ(capture.Count("Mixing camera Mix: Grandchild is not one of its first eight children"), 1u);
    rig.mix->SetWeightOf(nullptr, 2.0f);
    EXPECT_EQ(capture.Count("Mixing camera Mix: (none) is not one of its first eight children"), 1u);
    // All nine at 0.5 except the ninth's: the ninth never contributes, the first is live.
    const CameraState state = Compute(rig.mix);
    float x = 0.0f;
    // Eight equal weights give x = 4 * (0 + 1 + ... + 7) / 8 = 14. If the ninth child at x = 32
    // took part with the same weight, the average would be 144 / 9 = 16.
    for (int i = 0; i < 8; ++i)
        x += i * 4.0f / 8.0f;
    EXPECT_NEAR(state.BasePosition.x, x, 1e-4f);
    EXPECT_FALSE(rig.mix->IsChildLive(rig.children[8]->AsInterface()));
}

TEST_F(MixingCameraTest, WeightsBySlotAndByChildShareTheFields)
{
    LogCapture capture;
    Rig rig = NewRig(3);
    ASSERT_NE(rig.mix, nullptr);
    rig.mix->SetWeightOf(rig.children[2], 7.0f);
    EXPECT_EQ(rig.mix->m_ChildWeight2, 7.0f);
    // Slot 5 has no child in this rig, but setting it is valid and logs nothing: the slot range is
    // fixed at 0 to 7, whatever the number of children.
    rig.mix->SetWeightAt(5, 2.5f);
    EXPECT_EQ(rig.mix->m_ChildWeight5, 2.5f);
    EXPECT_EQ(rig.mix->GetWeightOf(rig.children[2]), 7.0f);
    EXPECT_EQ(capture.Count("no weight slot"), 0u);
    // 8 is the first index past the end and -1, below, the first one before the start, so both
    // limits are checked.
    EXPECT_EQ(rig.mix->GetWeightAt(8), 0.0f);
    EXPECT_EQ(capture.Count("Mixing camera Mix: no weight slot 8"), 1u);
    rig.mix->SetWeightAt(-1, 3.0f);
    EXPECT_EQ(capture.Count("Mixing camera Mix: no weight slot -1"), 1u);
}

TEST_F(MixingCameraTest, WithoutAContributingChildTheStateStaysAndNothingIsLive)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.mix, nullptr);
    rig.mix->m_ChildWeight0 = 0.0f;
    // Above zero but still expected to count as nothing, so a weight must pass a small threshold
    // before its child contributes.
    rig.mix->m_ChildWeight1 = 0.00005f;
    const CameraState state = Compute(rig.mix);
    EXPECT_EQ(rig.mix->get_LiveChild(), nullptr);
    EXPECT_LT(Distance(state.BasePosition, CameraState::get_Default().BasePosition), 1e-6f);
    // Going live passes the transition only to contributing children.
    rig.mix->m_ChildWeight1 = 1.0f;
    // Counted beforehand because setting up the rig may already have caused transitions; only the
    // change made by the call below matters.
    const int before0 = rig.children[0]->m_Transitions;
    const int before1 = rig.children[1]->m_Transitions;
    rig.mix->OnTransitionIn(nullptr, kUp, -1.0f);
    EXPECT_EQ(rig.children[0]->m_Transitions, before0);
    EXPECT_EQ(rig.children[1]->m_Transitions, before1 + 1);
    // No update runs in between, so the transition itself must have chosen the live child from the
    // new weights.
    EXPECT_EQ(rig.mix->get_LiveChild(), rig.children[1]);
}
} // namespace
} // namespace enginetests
