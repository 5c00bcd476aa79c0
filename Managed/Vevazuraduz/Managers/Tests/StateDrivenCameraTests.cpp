// The state-driven camera on real components over an animator whose state queries are answered by
// the test (the animator's bindings are replaced for this program): a 2 s hold, the priority
// cut-through, a state shorter than its delay, a pending state left before its delay, a sub-state
// using its parent's instruction, parent links that form a cycle, clips 0.3 and 0.7, cuts and
// blends, a reset frame, re-enabling, duplicate hashes, instructions naming other cameras, and the
// unusable animators that take the first child.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Animator;
using RazezAraruz::AnimatorClipInfo;
using Vevazuraduz::BlendStyle;
using Vevazuraduz::StateParentLink;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzStateDrivenCamera;
using Vevazuraduz::VirtualCameraBase;

// The up direction these tests pass to OnTransitionIn and ComputeState when they call the camera
// directly.
const Vector3 kUp{0.0f, 1.0f, 0.0f};

// The animator the camera observes: a script behaviour read as one (the engine's animator component
// is not part of this program). Animator adds no fields to the behaviour's, so the wrapper is read
// as one; its members are internal calls, answered below from the test's script.
struct FakeAnimator : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FakeAnimator, RazezAraruz::MonoBehaviour)
};
// NewRig hands a FakeAnimator to the camera through a reinterpret_cast to Animator*. Equal size is
// the part of that agreement the compiler can check, so a field added on either side stops the
// build here.
static_assert(sizeof(FakeAnimator) == sizeof(RazezAraruz::Animator));

// What the animator reports; the test sets it.
struct Clip
{
    // The instance ID of a game object a test creates; that object's name becomes the part of the
    // key after the dot, as in "500.Sprint".
    std::int32_t instanceID;
    float weight;
};
struct AnimatorScript
{
    // The defaults describe a usable animator: a controller, bound playables and one layer. A test
    // then sets just the answers it is about.
    bool controller = true;
    bool bound = true;
    std::int32_t layers = 1;
    bool inTransition = false;
    std::int32_t current = 0;
    std::int32_t next = 0;
    // A fixed list, so the script holds no allocation between tests.
    std::array<Clip, 4> clipSlots{};
    // How many leading entries of clipSlots are in use. FakeClipCount and FakeClipInfo both go by
    // it, so stale entries beyond it are not reported.
    std::size_t clipCount = 0;
    // Replaces the list instead of appending to it. A fifth clip and later ones are dropped,
    // because there are four slots, and an empty list returns the script to reporting no clips.
    void SetClips(std::initializer_list<Clip> list)
    {
        clipCount = 0;
        for (const Clip& clip : list)
            if (clipCount < clipSlots.size())
                clipSlots[clipCount++] = clip;
    }
};
// The fakes are plain functions without access to the fixture, so they and the tests meet in this
// one static object. It outlives each test, which is why SetUp assigns a fresh script.
AnimatorScript& Script()
{
    static AnimatorScript script;
    return script;
}
// The animator itself serves as the non-null controller, which saves creating one. Null is the
// answer for an animator without a controller.
scripting::Object* FakeController(Animator* self)
{
    return Script().controller ? self : nullptr;
}
bool FakeBound(Animator*)
{
    return Script().bound;
}
std::int32_t FakeLayerCount(Animator*)
{
    return Script().layers;
}
// The layer argument is ignored, and an index other than NextState gets the current state. The
// record is zeroed first, so the full path hash is the one value it carries.
void FakeStateInfo(Animator*, std::int32_t, RazezAraruz::StateInfoIndex index,
                   RazezAraruz::AnimatorStateInfo* info)
{
    *info = RazezAraruz::AnimatorStateInfo{};
    info->m_FullPath = index == RazezAraruz::StateInfoIndex::NextState ? Script().next : Script().current;
}
bool FakeInTransition(Animator*, std::int32_t)
{
    return Script().inTransition;
}
std::int32_t FakeClipCount(Animator*, std::int32_t, bool)
{
    return static_cast<std::int32_t>(Script().clipCount);
}
// Fills the list object the caller passes in. The layer and the bool are ignored, so the same
// clips are reported for the current and the next state; a test that wants none during a
// transition has to clear them itself.
void FakeClipInfo(Animator*, std::int32_t, bool, scripting::Object* list)
{
    auto* clips = static_cast<Vevazuraduz::AnimatorClipList*>(list);
    // The caller may hand in a list that still holds clips from an earlier query, so it is emptied
    // before being filled.
    clips->Clear();
    for (std::size_t i = 0; i < Script().clipCount; ++i)
    {
        const Clip& clip = Script().clipSlots[i];
        AnimatorClipInfo info{};
        info.m_ClipInstanceID = clip.instanceID;
        info.m_Weight = clip.weight;
        clips->Add(info);
    }
}
// Each fake is registered under the signature held by Animator's own call slot, so no signature
// text is repeated here. The parameters of each fake have to match that signature.
void RegisterFakeAnimator()
{
    scripting::InternalCallRegisterFunction(Animator::s_get_runtimeAnimatorController.Signature(),
                                            &FakeController);
    scripting::InternalCallRegisterFunction(Animator::s_get_hasBoundPlayables.Signature(), &FakeBound);
    scripting::InternalCallRegisterFunction(Animator::s_get_layerCount.Signature(), &FakeLayerCount);
    scripting::InternalCallRegisterFunction(Animator::s_GetAnimatorStateInfo.Signature(), &FakeStateInfo);
    scripting::InternalCallRegisterFunction(Animator::s_IsInTransition.Signature(), &FakeInTransition);
    scripting::InternalCallRegisterFunction(Animator::s_GetAnimatorClipInfoCount.Signature(), &FakeClipCount);
    scripting::InternalCallRegisterFunction(Animator::s_GetAnimatorClipInfoInternal.Signature(),
                                            &FakeClipInfo);
}

// One instruction in the order SetRows copies it: state hash, camera, then the delay before
// activation and the minimum hold, both in seconds.
struct Row
{
    std::int32_t hash;
    VirtualCameraBase* camera;
    float delay;
    float hold;
};

class StateDrivenTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        RegisterFakeAnimator();
        // Without this, a transition flag or clip list left by one test would change the state
        // seen by the next.
        Script() = AnimatorScript{};
    }
    // The pointers do not own their objects. A null stage means the rig could not be built, so
    // callers test it before touching the animator or children.
    struct Rig
    {
        VevazuraduzStateDrivenCamera* stage = nullptr;
        Animator* animator = nullptr;
        std::vector<ChildTestCamera*> children;
    };
    // Child i stands at x = 10 * i, so Walk is at 0, Run at 10 and Stop at 20, and a position
    // shows which camera or mix of cameras produced it. The name table has four entries, so count
    // must not exceed 4.
    Rig NewRig(int count)
    {
        Rig rig;
        rig.stage = NewManager<VevazuraduzStateDrivenCamera>("Stage");
        if (rig.stage == nullptr)
            return rig;
        // The cast is unchecked at run time; it rests on the size assertion above and on Animator
        // adding no fields.
        rig.animator = reinterpret_cast<Animator*>(Add<FakeAnimator>(*NewGameObject("Actor")));
        rig.stage->m_StateMachine = rig.animator;
        const char* names[] = {"Walk", "Run", "Stop", "Spare"};
        for (int i = 0; i < count; ++i)
            rig.children.push_back(NewChild(rig.stage, names[i], Vector3{i * 10.0f, 0.0f, 0.0f}));
        return rig;
    }
    // Rows keep their position in the managed array, so InstructionAt(2) is the third row given.
    // An instruction may name a camera of another stage, which one test does on purpose.
    static void SetRows(VevazuraduzStateDrivenCamera* stage, const std::vector<Row>& rows)
    {
        scripting::Array* array =
            scripting::ArrayNew(scripting::ManagedClassOf<VevazuraduzStateDrivenCamera::Instruction>::Get(),
                                rows.size(), nullptr);
        auto* data = scripting::ArrayData<VevazuraduzStateDrivenCamera::Instruction>(array);
        for (std::size_t i = 0; i < rows.size(); ++i)
            data[i] = {rows[i].hash, rows[i].camera, rows[i].delay, rows[i].hold};
        stage->m_StateInstructions = array;
        stage->ForgetChildren();
    }
    // Each pair is a state hash followed by its parent's hash: {33, 44} makes 33 a sub-state of
    // 44.
    static void SetParents(VevazuraduzStateDrivenCamera* stage, const std::vector<std::pair<int, int>>& links)
    {
        scripting::Array* array =
            scripting::ArrayNew(scripting::ManagedClassOf<StateParentLink>::Get(), links.size(), nullptr);
        auto* data = scripting::ArrayData<StateParentLink>(array);
        for (std::size_t i = 0; i < links.size(); ++i)
            data[i].Construct(links[i].first, links[i].second);
        stage->m_StateParents = array;
        stage->ForgetChildren();
    }
    // Enters the camera with no outgoing camera and a negative delta time, so the first selection
    // has nothing to blend from. It does not run an engine frame, so the state must be scripted
    // beforehand.
    static void GoLive(VevazuraduzStateDrivenCamera* stage) { stage->OnTransitionIn(nullptr, kUp, -1.0f); }
    std::string Live(Rig& rig) { return NameOf(rig.stage->get_ActiveChild()); }
    float Now() { return RazezAraruz::Time::get_time(); }
};

// Drives the camera once through a cut, a clip-keyed state, a transition, a blend and a reset on
// the same fixture as the tests. It checks no results.
class StateDrivenWarmUp : public WarmUpRun<StateDrivenTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        Rig rig = NewRig(2);
        if (rig.stage == nullptr)
            return;
        SetRows(rig.stage, {{1, rig.children[0], 0.0f, 0.0f}, {2, rig.children[1], 0.0f, 0.0f}});
        Script().current = 1;
        GoLive(rig.stage);
        Script().current = 2;
        Frame(rig.stage, 0.1f);
        // The clip path: the name hash and the lookup of a clip's object.
        RazezAraruz::GameObject* clip = Wrapper(NewGameObject("Clip"));
        // Both entries use the same object, so either weight leads to the same clip name; what
        // matters here is running the comparison and the lookup.
        Script().SetClips({{clip->GetInstanceID(), 0.4f}, {clip->GetInstanceID(), 0.6f}});
        Frame(rig.stage, 0.1f);
        Script().inTransition = true;
        Script().next = 1;
        Frame(rig.stage, 0.1f);
        Script().inTransition = false;
        (void)VevazuraduzStateDrivenCamera::ClipStateName(1, scripting::StringNew("Clip"));
        (void)Animator::StringToHash(scripting::StringNew("1.Clip"));
        Script().SetClips({});
        // With a blend time of 1 s, the change of state after the next 0.1 s frame arrives while
        // the first blend is still running.
        rig.stage->m_FallbackBlend.Construct(BlendStyle::Linear, 1.0f);
        Script().current = 1;
        Frame(rig.stage, 0.1f);
        // A change while blending starts a blend from the blend.
        Script().current = 2;
        Frame(rig.stage, 0.1f);
        (void)rig.stage->get_Description();
        Frame(rig.stage, -1.0f);
    }
};
void WarmUpStateDriven()
{
    StateDrivenWarmUp warm;
    warm.Run();
}
// The initializer runs during static initialization, before any test starts. Nothing reads the
// value, hence the attribute.
[[maybe_unused]] const bool g_StateDrivenWarmUp = AddTestWarmUp(&WarmUpStateDriven);

// The state changes 1 s into Walk's 2 s hold. With Run at priority 10 the hold is kept and the
// switch comes after 2 s; at 20 it comes in the next frame.
TEST_F(StateDrivenTest, AHoldOfTwoSecondsKeepsTheFirstCameraUnlessAHigherPriorityCutsThrough)
{
    for (const int runPriority : {10, 20})
    {
        Rig rig = NewRig(2);
        ASSERT_NE(rig.stage, nullptr);
        rig.children[1]->m_Priority = runPriority;
        SetRows(rig.stage, {{11, rig.children[0], 0.0f, 2.0f}, {22, rig.children[1], 0.0f, 0.0f}});
        Script().current = 11;
        GoLive(rig.stage);
        const float start = Now();
        ASSERT_EQ(Live(rig), "Walk");
        float switched = -1.0f;
        // Forty frames of 0.1 s bound the wait to about 4 s. If no switch happens, switched stays
        // at -1 and the lower bounds below fail.
        for (int frame = 0; frame < 40 && switched < 0.0f; ++frame)
        {
            // Ten float steps of 0.1 may add up to slightly less than 1, so the tolerance keeps
            // the change from slipping by a frame. It is scripted before Frame, so that frame
            // already sees state 22 and the switch is recorded at about 1.1 s.
            if (Now() - start >= 1.0f - 1e-4f)
                Script().current = 22;
            Frame(rig.stage, 0.1f);
            if (Live(rig) == "Run")
                switched = Now() - start;
        }
        if (runPriority > 10)
        {
            EXPECT_GT(switched, 1.0f) << "the higher priority cuts in at once";
            EXPECT_LT(switched, 1.15f);
        }
        else
        {
            // The first frame past the hold is at about 2.1 s. The window of 0.15 s admits that
            // frame but not the one at 2.2 s.
            EXPECT_GT(switched, 2.0f) << "held for 2 s";
            EXPECT_LT(switched, 2.15f);
        }
    }
}

// State 22 asks for Run with a delay of 1 s. It is first left after about 0.5 s, then held until
// the delay has run out.
TEST_F(StateDrivenTest, AStateShorterThanItsDelayNeverActivatesItsCamera)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.stage, nullptr);
    SetRows(rig.stage, {{11, rig.children[0], 0.0f, 0.0f}, {22, rig.children[1], 1.0f, 0.0f}});
    Script().current = 11;
    GoLive(rig.stage);
    Script().current = 22;
    for (int frame = 0; frame < 5; ++frame)
        Frame(rig.stage, 0.1f);
    // After five frames the request is half way through its delay, so Run is pending while Walk is
    // still live.
    EXPECT_EQ(rig.stage->PendingCamera(), rig.children[1]);
    Script().current = 11;
    Frame(rig.stage, 0.1f);
    EXPECT_EQ(rig.stage->PendingCamera(), nullptr) << "leaving the state drops the request";
    // Two more seconds go well past the 1 s delay. A request that had merely been postponed would
    // show up as Run by now.
    for (int frame = 0; frame < 20; ++frame)
        Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Walk");
    // Held long enough, it does activate, just after its delay.
    Script().current = 22;
    Frame(rig.stage, 0.1f);
    // Taken after the frame that first sees state 22, since the delay is measured from there. The
    // first frame beyond 1 s is then at about 1.1 s, inside the window below.
    const float since = Now();
    // The limit of 3 s ends the loop when Run never becomes live, so the test fails instead of
    // hanging.
    while (Live(rig) == "Walk" && Now() - since < 3.0f)
        Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Run");
    EXPECT_GT(Now() - since, 1.0f);
    EXPECT_LT(Now() - since, 1.15f);
}

// State 33 has no instruction, so the search climbs from 33 to 44 and on to 22, whose instruction
// names Run. One link would not be enough to get there.
TEST_F(StateDrivenTest, ASubStateUsesItsParentsInstructionAndACycleOfParentsEnds)
{
    Rig rig = NewRig(3);
    ASSERT_NE(rig.stage, nullptr);
    SetRows(rig.stage, {{11, rig.children[0], 0.0f, 0.0f}, {22, rig.children[1], 0.0f, 0.0f}});
    // 33 is a sub-state of 44, itself a sub-state of 22; 55 and 66 are each other's parent.
    SetParents(rig.stage, {{33, 44}, {44, 22}, {55, 66}, {66, 55}});
    Script().current = 11;
    GoLive(rig.stage);
    Script().current = 33;
    Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Run");
    // No ancestor with an instruction: the live camera stays; a cycle ends as no instruction.
    for (const std::int32_t state : {77, 55})
    {
        Script().current = state;
        Frame(rig.stage, 0.1f);
        EXPECT_EQ(Live(rig), "Run") << state;
    }
    // With nothing live yet, a cycle takes the first child.
    Rig fresh = NewRig(2);
    ASSERT_NE(fresh.stage, nullptr);
    // The only instruction names Run, the second child, so Walk can be live only through the
    // fallback to the first child.
    SetRows(fresh.stage, {{22, fresh.children[1], 0.0f, 0.0f}});
    SetParents(fresh.stage, {{55, 66}, {66, 55}});
    Script().current = 55;
    GoLive(fresh.stage);
    EXPECT_EQ(Live(fresh), "Walk");
}

// Each possible key has its own camera: the plain state gives Walk, the light clip Run and the
// heavy clip Stop. The live name therefore tells which key the camera looked up.
TEST_F(StateDrivenTest, ABlendedStateIsKeyedByItsHeaviestClip)
{
    Rig rig = NewRig(3);
    ASSERT_NE(rig.stage, nullptr);
    // Plain game objects stand for the clips, because a clip is found by instance ID and only its
    // name enters the key.
    RazezAraruz::GameObject* light = Wrapper(NewGameObject("Stroll"));
    RazezAraruz::GameObject* heavy = Wrapper(NewGameObject("Sprint"));
    const std::int32_t state = 500;
    // The keys are hashed from the same "state.clip" text that ClipStateName builds, so the rows
    // match without fixed hash numbers.
    const std::int32_t heavyKey = Animator::StringToHash(scripting::StringNew("500.Sprint"));
    const std::int32_t lightKey = Animator::StringToHash(scripting::StringNew("500.Stroll"));
    EXPECT_EQ(
        Vevazuraduz::Utf8(VevazuraduzStateDrivenCamera::ClipStateName(state, scripting::StringNew("Sprint"))),
        "500.Sprint");
    SetRows(rig.stage, {{state, rig.children[0], 0.0f, 0.0f},
                        {lightKey, rig.children[1], 0.0f, 0.0f},
                        {heavyKey, rig.children[2], 0.0f, 0.0f}});
    Script().current = state;
    Script().SetClips({{light->GetInstanceID(), 0.3f}, {heavy->GetInstanceID(), 0.7f}});
    GoLive(rig.stage);
    EXPECT_EQ(Live(rig), "Stop");
    // Equal weights: the first clip; no weight: the state itself.
    Script().SetClips({{light->GetInstanceID(), 0.5f}, {heavy->GetInstanceID(), 0.5f}});
    Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Run");
    Script().SetClips({{light->GetInstanceID(), 0.0f}, {heavy->GetInstanceID(), 0.0f}});
    Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Walk");
    // In a transition the next state counts.
    Script().SetClips({});
    // The clips were cleared first because the fake reports them for the next state too. The
    // current state is still 500, which maps to Walk, so Stop shows that the next state was used.
    Script().inTransition = true;
    Script().next = heavyKey;
    Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Stop");
}

// Runs the same change from Walk to Run with blend times of 0 and 1 s; both must end at Run's
// position, x = 10.
TEST_F(StateDrivenTest, ChangesCutWithoutABlendTimeAndBlendWithOneAndAResetFinishesTheBlend)
{
    for (const float blendTime : {0.0f, 1.0f})
    {
        Rig rig = NewRig(2);
        ASSERT_NE(rig.stage, nullptr);
        rig.stage->m_FallbackBlend.Construct(BlendStyle::Linear, blendTime);
        SetRows(rig.stage, {{11, rig.children[0], 0.0f, 0.0f}, {22, rig.children[1], 0.0f, 0.0f}});
        Script().current = 11;
        GoLive(rig.stage);
        Script().current = 22;
        Frame(rig.stage, 0.1f);
        EXPECT_EQ(Live(rig), "Run");
        EXPECT_EQ(rig.stage->get_BlendInProgress(), blendTime > 0.0f) << blendTime;
        if (blendTime > 0.0f)
        {
            // One 0.1 s frame into a linear blend of 1 s from x = 0 to x = 10, the position must
            // lie strictly between the two cameras.
            const float x = rig.stage->get_State().BasePosition.x;
            EXPECT_GT(x, 0.0f);
            EXPECT_LT(x, 10.0f);
            RunFrame(0.1);
            // The negative delta time marks a reset. The blend must end in this call, although
            // only a small part of its second has passed.
            rig.stage->ComputeState(kUp, -1.0f);
            EXPECT_FALSE(rig.stage->get_BlendInProgress());
        }
        EXPECT_LT(Distance(rig.stage->get_State().BasePosition, Vector3{10, 0, 0}), 1e-5f);
    }
}

// Walk is held for 5 s and Run is delayed by 3 s, so after one frame of 0.1 s both waits are far
// from over. The reset then has to override both at once.
TEST_F(StateDrivenTest, AResetFrameSwitchesAtOnceAndReEnablingSelectsAgain)
{
    Rig rig = NewRig(2);
    ASSERT_NE(rig.stage, nullptr);
    SetRows(rig.stage, {{11, rig.children[0], 0.0f, 5.0f}, {22, rig.children[1], 3.0f, 0.0f}});
    Script().current = 11;
    GoLive(rig.stage);
    Script().current = 22;
    Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Walk") << "delay and hold both wait";
    RunFrame(0.1);
    rig.stage->ComputeState(kUp, -1.0f);
    EXPECT_EQ(Live(rig), "Run");
    // Re-enabling drops the child and the bookkeeping; the next update selects from scratch.
    Script().current = 11;
    rig.stage->set_enabled(false);
    rig.stage->set_enabled(true);
    EXPECT_EQ(rig.stage->get_ActiveChild(), nullptr);
    GoLive(rig.stage);
    EXPECT_EQ(Live(rig), "Walk");
    // Selection after re-enabling starts from no child, so there is no camera to blend from.
    EXPECT_FALSE(rig.stage->get_BlendInProgress());
}

// Two rows share hash 11, and the second one, naming Stop, must win. The third row names a child
// of another stage.
TEST_F(StateDrivenTest, DuplicateHashesKeepTheLaterAndOtherCamerasAreDropped)
{
    Rig rig = NewRig(3);
    ASSERT_NE(rig.stage, nullptr);
    Rig other = NewRig(1);
    ASSERT_NE(other.stage, nullptr);
    SetRows(rig.stage, {{11, rig.children[1], 0.0f, 0.0f},
                        {11, rig.children[2], 0.0f, 0.0f},
                        {22, other.children[0], 0.0f, 0.0f}});
    Script().current = 11;
    GoLive(rig.stage);
    EXPECT_EQ(Live(rig), "Stop");
    // Only the camera is cleared; the row stays. Hash 22 still finds an instruction, which leads
    // to the first child, whereas a state without an instruction leaves the live camera alone.
    EXPECT_EQ(rig.stage->InstructionAt(2)->m_VirtualCamera, nullptr);
    Script().current = 22;
    Frame(rig.stage, 0.1f);
    EXPECT_EQ(Live(rig), "Walk") << "an emptied instruction takes the first child";
}

// State 22 has an instruction for Run in each case, so a usable animator would select it. Seeing
// Walk proves that the query was given up.
TEST_F(StateDrivenTest, AnUnusableAnimatorOrLayerTakesTheFirstChild)
{
    struct Case
    {
        const char* name;
        bool controller;
        bool bound;
        std::int32_t layers;
        // The layer the camera is told to observe. With one layer only index 0 is valid, so 1 and
        // -1 fall just outside on either side.
        std::int32_t layer;
        bool noAnimator;
    };
    const Case cases[] = {{"no animator", true, true, 1, 0, true},
                          {"no controller", false, true, 1, 0, false},
                          {"nothing bound", true, false, 1, 0, false},
                          {"layer beyond", true, true, 1, 1, false},
                          {"negative layer", true, true, 1, -1, false}};
    for (const Case& c : cases)
    {
        Rig rig = NewRig(2);
        ASSERT_NE(rig.stage, nullptr);
        SetRows(rig.stage, {{22, rig.children[1], 0.0f, 0.0f}});
        // Reset for each case, so that a missing controller or binding does not carry over into
        // the next one.
        Script() = AnimatorScript{};
        Script().controller = c.controller;
        Script().bound = c.bound;
        Script().layers = c.layers;
        Script().current = 22;
        rig.stage->m_ObservedLayer = c.layer;
        if (c.noAnimator)
            rig.stage->m_StateMachine = nullptr;
        GoLive(rig.stage);
        EXPECT_EQ(Live(rig), "Walk") << c.name;
    }
    // No children at all: nothing is live and the state stays.
    Rig empty = NewRig(0);
    ASSERT_NE(empty.stage, nullptr);
    GoLive(empty.stage);
    EXPECT_EQ(empty.stage->get_ActiveChild(), nullptr);
}
} // namespace
} // namespace enginetests

// The empty body registers the class without members or attributes of its own.
SCRIPTING_CLASS(enginetests::FakeAnimator, "ExportFixture", "StateDrivenFakeAnimator",
                enginetests::kExportTestAssembly)
{
}
