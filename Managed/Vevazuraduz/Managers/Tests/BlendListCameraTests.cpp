// The blend-list camera on real components: holds 2, 3, 0 played in order with the second's blend,
// a reset frame finishing a blend, going live again cutting back to instruction 0, an inactive child
// woken before use, no instructions, instructions naming cameras that are not direct children, and
// negative holds. The clock is the engine's (Time.time), moved by the test's frames.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using Vevazuraduz::BlendDefinition;
using Vevazuraduz::BlendStyle;
using Vevazuraduz::CameraState;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzBlendListCamera;
using Vevazuraduz::VirtualCameraBase;

// Plays lists of steps through a live blend-list camera and checks which child is current, whether
// a blend runs and where the state lies. A rig makes the manager and its children, SetSteps writes
// the instruction array, GoLive starts at instruction 0, and frames then move the clock that the
// holds are measured by. The steps have to be set before going live. Children stand 10 units apart
// on x, so the state's x shows how far a blend has come.
const Vector3 kUp{0.0f, 1.0f, 0.0f};

// style and blendTime describe the blend into this step's camera, not out of it: {B, 3, Linear, 1}
// blends from the previous camera to B for 1 s.
struct Step
{
    VirtualCameraBase* camera;
    float hold;
    BlendStyle style;
    float blendTime;
};

class BlendListTest : public ManagerTest
{
protected:
    struct Rig
    {
        VevazuraduzBlendListCamera* list = nullptr;
        std::vector<ChildTestCamera*> children;
    };
    Rig NewRig(int childCount)
    {
        Rig rig;
        rig.list = NewManager<VevazuraduzBlendListCamera>("Tour");
        if (rig.list == nullptr)
            return rig;
        // Four names, so childCount may be at most 4.
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < childCount; ++i)
            rig.children.push_back(NewChild(rig.list, names[i], Vector3{i * 10.0f, 0.0f, 0.0f}));
        return rig;
    }
    static void SetSteps(VevazuraduzBlendListCamera* list, const std::vector<Step>& steps)
    {
        scripting::Array* array = scripting::ArrayNew(
            scripting::ManagedClassOf<VevazuraduzBlendListCamera::Instruction>::Get(), steps.size(), nullptr);
        // The elements are the instruction values themselves, not references, so each is written
        // in place and its blend is constructed where it lies.
        auto* data = scripting::ArrayData<VevazuraduzBlendListCamera::Instruction>(array);
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            data[i].m_VirtualCamera = steps[i].camera;
            data[i].m_Hold = steps[i].hold;
            data[i].m_Blend.Construct(steps[i].style, steps[i].blendTime);
        }
        list->m_Instructions = array;
        list->m_ChildCameras = nullptr; // validated again at the next refresh
    }
    // There is no camera to come from, and the delta time of −1 makes this a reset rather than a
    // timed step.
    static void GoLive(VevazuraduzBlendListCamera* list) { list->OnTransitionIn(nullptr, kUp, -1.0f); }
};

class BlendListWarmUp : public WarmUpRun<BlendListTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig(2);
        if (rig.list == nullptr)
            return;
        SetSteps(rig.list, {{rig.children[0], 0.1f, BlendStyle::Cut, 0.0f},
                            {rig.children[1], 0.0f, BlendStyle::Linear, 1.0f}});
        // Four frames of 0.1 s outlast the 0.1 s hold but not the 1 s blend, so the description
        // below is asked for during the blend.
        GoLive(rig.list);
        for (int i = 0; i < 4; ++i)
            Frame(rig.list, 0.1f);
        (void)rig.list->get_Description();
    }
};
void WarmUpBlendList()
{
    BlendListWarmUp warm;
    warm.Run();
}
// The initializer is here for its side effect: it registers the warm-up during static
// initialization, and nothing reads the flag.
[[maybe_unused]] const bool g_BlendListWarmUp = AddTestWarmUp(&WarmUpBlendList);

TEST_F(BlendListTest, HoldsTwoThreeAndZeroPlayInOrderWithTheNextInstructionsBlend)
{
    Rig rig = NewRig(3);
    ASSERT_NE(rig.list, nullptr);
    SetSteps(rig.list, {{rig.children[0], 2.0f, BlendStyle::Cut, 0.0f},
                        {rig.children[1], 3.0f, BlendStyle::FlatBothEnds, 1.0f},
                        {rig.children[2], 0.0f, BlendStyle::FlatBothEnds, 1.0f}});
    GoLive(rig.list);
    EXPECT_EQ(NameOf(rig.list->get_CurrentChild()), "A");
    EXPECT_FALSE(rig.list->get_IsInBlend()) << "instruction 0 is a cut";
    float elapsed = 0.0f;
    float firstB = -1.0f;
    float firstC = -1.0f;
    bool blendSeenMidway = false;
    for (int frame = 0; frame < 100; ++frame)
    {
        Frame(rig.list, 0.1f);
        elapsed += 0.1f;
        const std::string now = NameOf(rig.list->get_CurrentChild());
        if (now == "B" && firstB < 0.0f)
        {
            firstB = elapsed;
            EXPECT_TRUE(rig.list->get_IsInBlend());
            // FlatBothEnds at 0.1 of 1 s: the state is between A (x 0) and B (x 10), near A.
            const float x = rig.list->get_State().BasePosition.x;
            EXPECT_GT(x, 0.0f);
            EXPECT_LT(x, 5.0f);
        }
        // The window is one 0.1 s frame wide around the blend's middle: with firstB at 2.1 it
        // catches the frame at 2.6. If no frame fell in it, the flag would stay false and the last
        // check would fail.
        if (firstB > 0.0f && elapsed > firstB + 0.45f && elapsed < firstB + 0.55f)
            blendSeenMidway = rig.list->get_IsInBlend();
        if (now == "C" && firstC < 0.0f)
            firstC = elapsed;
        // 1.15 s is the 1 s blend plus a margin of more than one frame, so with firstB at 2.1
        // these checks start at 3.3.
        if (firstB > 0.0f && elapsed > firstB + 1.15f && now == "B")
        {
            EXPECT_FALSE(rig.list->get_IsInBlend()) << elapsed;
            EXPECT_LT(Distance(rig.list->get_State().BasePosition, Vector3{10, 0, 0}), 1e-5f);
        }
        if (firstC > 0.0f)
        {
            EXPECT_EQ(now, "C") << "the last child stays for ever, at " << elapsed;
        }
    }
    // Just over 2 s on A, just over 3 s on B.
    EXPECT_GT(firstB, 2.0f);
    EXPECT_LT(firstB, 2.35f);
    // The 3 s run from the switch to B and include the 1 s blend; a hold counted from the blend's
    // end would give about 4 s.
    EXPECT_GT(firstC - firstB, 3.0f);
    EXPECT_LT(firstC - firstB, 3.35f);
    EXPECT_TRUE(blendSeenMidway);
}

TEST_F(BlendListTest, AResetFrameDuringABlendFinishesIt)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.list, nullptr);
    SetSteps(rig.list, {{rig.children[0], 0.0f, BlendStyle::Cut, 0.0f},
                        {rig.children[1], 0.0f, BlendStyle::Linear, 5.0f}});
    GoLive(rig.list);
    Frame(rig.list, 0.1f);
    ASSERT_EQ(NameOf(rig.list->get_CurrentChild()), "B");
    ASSERT_TRUE(rig.list->get_IsInBlend());
    // The clock is moved and the compute called by hand, so that it gets −1. Some 0.2 s of the 5 s
    // blend have passed, so time alone could not have ended it.
    RunFrame(0.1);
    rig.list->ComputeState(kUp, -1.0f);
    EXPECT_FALSE(rig.list->get_IsInBlend());
    EXPECT_LT(Distance(rig.list->get_State().BasePosition, Vector3{10, 0, 0}), 1e-6f);
}

TEST_F(BlendListTest, GoingLiveAgainCutsBackToTheFirstInstruction)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.list, nullptr);
    SetSteps(rig.list, {{rig.children[0], 0.5f, BlendStyle::Cut, 0.0f},
                        {rig.children[1], 0.0f, BlendStyle::Linear, 0.2f}});
    GoLive(rig.list);
    // 1.2 s cover the 0.5 s hold and the 0.2 s blend, so the list rests on B before it goes live
    // again.
    for (int i = 0; i < 12; ++i)
        Frame(rig.list, 0.1f);
    ASSERT_EQ(NameOf(rig.list->get_CurrentChild()), "B");
    ASSERT_FALSE(rig.list->get_IsInBlend());
    GoLive(rig.list);
    EXPECT_EQ(NameOf(rig.list->get_CurrentChild()), "A");
    EXPECT_FALSE(rig.list->get_IsInBlend());
    EXPECT_LT(Distance(rig.list->get_State().BasePosition, Vector3{0, 0, 0}), 1e-6f);
    EXPECT_EQ(rig.list->get_Description() != nullptr, true);
    EXPECT_EQ(Vevazuraduz::Utf8(rig.list->get_Description()), "[A]");
}

TEST_F(BlendListTest, AnInactiveChildIsWokenAndUpdatedBeforeUse)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.list, nullptr);
    SetSteps(rig.list, {{rig.children[1], 0.0f, BlendStyle::Cut, 0.0f}});
    rig.children[1]->get_gameObject()->SetActive(false);
    // Read after the child is switched off and just before going live, so a higher count can come
    // from the transition alone.
    const int before = rig.children[1]->m_Computes;
    GoLive(rig.list);
    EXPECT_TRUE(rig.children[1]->get_gameObject()->get_activeInHierarchy());
    EXPECT_GT(rig.children[1]->m_Computes, before);
    EXPECT_EQ(NameOf(rig.list->get_CurrentChild()), "B");
}

TEST_F(BlendListTest, WithoutInstructionsThereIsNoChildAndTheStateStays)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.list, nullptr);
    rig.list->m_Instructions = nullptr;
    GoLive(rig.list);
    Frame(rig.list, 0.1f);
    EXPECT_EQ(rig.list->get_CurrentChild(), nullptr);
    // −1 stands for no current instruction; 0 would name an entry that the empty array does not
    // have.
    EXPECT_EQ(rig.list->CurrentInstruction(), -1);
    EXPECT_LT(Distance(rig.list->get_State().BasePosition, CameraState::get_Default().BasePosition), 1e-6f);
    EXPECT_EQ(Vevazuraduz::Utf8(rig.list->get_Description()), "(none)");
    ASSERT_NE(rig.list->m_Instructions, nullptr) << "validation leaves an empty array";
    EXPECT_EQ(rig.list->InstructionCount(), 0);
    // Not live yet: standby updates find no child either.
    Rig idle = NewRig(1);
    ASSERT_NE(idle.list, nullptr);
    // The step itself is valid, so the missing GoLive is what leaves the list without a child.
    SetSteps(idle.list, {{idle.children[0], 1.0f, BlendStyle::Cut, 0.0f}});
    Frame(idle.list, 0.1f);
    EXPECT_EQ(idle.list->get_CurrentChild(), nullptr);
}

TEST_F(BlendListTest, InstructionsNamingOtherCamerasLoseThemAndNegativeHoldsCountAsZero)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.list, nullptr);
    Rig other = NewRig(1); // a child of another manager
    ASSERT_NE(other.list, nullptr);
    // Its parent is child A's transform, not the list's, so it lies below the manager without
    // being a direct child.
    ChildTestCamera* grandchild = NewChild(rig.children[0], "Grandchild", Vector3{99, 0, 0});
    ASSERT_NE(grandchild, nullptr);
    SetSteps(rig.list, {{rig.children[0], -5.0f, BlendStyle::Cut, 0.0f},
                        {other.children[0], 0.0f, BlendStyle::Cut, 0.0f},
                        {grandchild, 0.0f, BlendStyle::Cut, 0.0f},
                        {rig.children[1], 0.0f, BlendStyle::Cut, 0.0f}});
    GoLive(rig.list);
    // Rejected cameras are nulled in their slots and the slots stay, so B is still at index 3.
    EXPECT_EQ(rig.list->InstructionAt(1)->m_VirtualCamera, nullptr);
    EXPECT_EQ(rig.list->InstructionAt(2)->m_VirtualCamera, nullptr);
    EXPECT_EQ(rig.list->InstructionAt(3)->m_VirtualCamera, rig.children[1]);
    EXPECT_EQ(Vevazuraduz::ChildCount(rig.list->get_ChildCameras()), 2) << "direct children only";
    // Hold −5 counts as 0: the next frame moves on; the emptied instructions keep the previous child.
    Frame(rig.list, 0.1f);
    EXPECT_EQ(rig.list->CurrentInstruction(), 1);
    EXPECT_EQ(NameOf(rig.list->get_CurrentChild()), "A");
    // With zero holds each frame advances one instruction: these two go from 1 through the emptied
    // 2 to 3.
    Frame(rig.list, 0.1f);
    Frame(rig.list, 0.1f);
    EXPECT_EQ(rig.list->CurrentInstruction(), 3);
    EXPECT_EQ(NameOf(rig.list->get_CurrentChild()), "B");
}
} // namespace
} // namespace enginetests
