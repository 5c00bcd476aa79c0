// The manager cameras' events as a brain showing them hears them: each new child raises the brain's
// activation event with the child and the one before; a change without a blend (instruction 0 of a
// blend list, a state-driven change with no blend time) also raises the cut event, a blended change
// does not.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// Attaches managed listeners to a brain's two events and has them write one short text log, which
// the tests compare as strings. The sink type is declared, defined and registered by including one
// member table three times under different macros; NewBrain, Listen and Events then build the
// brain, connect the sink and read the log back. Both handlers append to the same buffer, so the
// text shows the order of activations and cuts as well as their number. A sink has to be attached
// before the update whose events are wanted, and later steps move the clock before calling
// ComputeState.
inline constexpr int kMaxEvents = 32;

// Records "A<child>" for an activation and "C" for a cut, in order.
struct ManagerEventSink : scripting::Object
{
    SCRIPTING_OBJECT(ManagerEventSink, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/Tests/ManagerEventSink.members.inc"
    char m_Events[kMaxEvents];
    // Bytes used in m_Events, which gets no terminating null, so Events passes this count as the
    // string length. The tests don't reset it; they remember its value and compare only the text
    // after that mark.
    int m_Count;
};
void ManagerEventSink::TakeActivated(Vevazuraduz::IVirtualCamera* incoming, Vevazuraduz::IVirtualCamera*)
{
    // A null camera is logged as "A-" and an empty name as "A?". Only the first character of a
    // name is kept, so the cameras in one test need different first letters.
    const std::string name = incoming != nullptr ? Vevazuraduz::Utf8(incoming->Name()) : std::string("-");
    // An activation takes two bytes and is written whole or not at all. With 32 bytes the last one
    // can start at index 29 and fill 29 and 30; later ones are dropped silently.
    if (m_Count < kMaxEvents - 2)
    {
        m_Events[m_Count++] = 'A';
        m_Events[m_Count++] = name.empty() ? '?' : name[0];
    }
}
void ManagerEventSink::TakeCut(Vevazuraduz::RedarudizedAdude*)
{
    if (m_Count < kMaxEvents - 1)
        m_Events[m_Count++] = 'C';
}
#define SCRIPTING_MEMBERS_DEFINE ManagerEventSink
#include "Managed/Vevazuraduz/Managers/Tests/ManagerEventSink.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::ManagerEventSink, "ExportFixture", "ManagerEventSink",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/Tests/ManagerEventSink.members.inc"
}

namespace enginetests
{
namespace
{
using Vevazuraduz::BlendStyle;
using Vevazuraduz::IVirtualCamera;
using Vevazuraduz::RedarudizedAdude;
using Vevazuraduz::Vector3;
using Vevazuraduz::VevazuraduzBlendListCamera;
using Vevazuraduz::VevazuraduzClearShot;

class ManagerEventTest : public ManagerTest
{
protected:
    RedarudizedAdude* NewBrain()
    {
        ::GameObject* object = NewGameObject("Brain");
        Wrapper(object)->AddComponent<RazezAraruz::Camera>();
        return Add<RedarudizedAdude>(*object);
    }
    static ManagerEventSink* Listen(RedarudizedAdude* brain)
    {
        auto* sink = static_cast<ManagerEventSink*>(scripting::ObjectNew(ManagerEventSink::ManagedClass()));
        using Activated = RazezAraruz::Events::EngineDelegate<IVirtualCamera*, IVirtualCamera*>;
        using Cut = RazezAraruz::Events::EngineDelegate<RedarudizedAdude*>;
        // Handlers are looked up by name and parameter count, here 2 and for the cut 1, so
        // renaming one or changing its parameters in the member table must be matched here.
        brain->m_OnCameraActivated->AddListener(static_cast<Activated*>(scripting::DelegateNew(
            Activated::ManagedClass(), sink,
            scripting::ClassGetMethodFromName(ManagerEventSink::ManagedClass(), "TakeActivated", 2),
            nullptr)));
        brain->m_OnCameraCut->AddListener(static_cast<Cut*>(scripting::DelegateNew(
            Cut::ManagedClass(), sink,
            scripting::ClassGetMethodFromName(ManagerEventSink::ManagedClass(), "TakeCut", 1), nullptr)));
        return sink;
    }
    static std::string Events(ManagerEventSink* sink) { return std::string(sink->m_Events, sink->m_Count); }
};

class ManagerEventWarmUp : public WarmUpRun<ManagerEventTest>
{
protected:
    void Exercise() override
    {
        LogCapture capture;
        RedarudizedAdude* brain = NewBrain();
        auto* shot = NewManager<VevazuraduzClearShot>("Warm");
        // The steps below use both objects, so the warm-up ends early when either could not be
        // made.
        if (brain == nullptr || shot == nullptr)
            return;
        (void)NewChild(shot, "W", Vector3{0, 0, 0});
        ManagerEventSink* sink = Listen(brain);
        brain->ProcessLiveCamera(0.1f);
        (void)sink;
        RunFrame();
    }
};
void WarmUpManagerEvents()
{
    ManagerEventWarmUp warm;
    warm.Run();
}
// The initializer does the work: it registers the warm-up during static initialization, and the
// bool only gives that call a place to run.
[[maybe_unused]] const bool g_ManagerEventWarmUp = AddTestWarmUp(&WarmUpManagerEvents);

TEST_F(ManagerEventTest, ABlendListCutsToItsFirstChildAndBlendsToTheNextWithoutACut)
{
    RedarudizedAdude* brain = NewBrain();
    auto* list = NewManager<VevazuraduzBlendListCamera>("Tour");
    ASSERT_TRUE(brain != nullptr && list != nullptr);
    ChildTestCamera* a = NewChild(list, "a", Vector3{0, 0, 0});
    ChildTestCamera* b = NewChild(list, "b", Vector3{10, 0, 0});
    ChildTestCamera* c = NewChild(list, "c", Vector3{20, 0, 0});
    ASSERT_TRUE(a && b && c);
    scripting::Array* steps = scripting::ArrayNew(
        scripting::ManagedClassOf<VevazuraduzBlendListCamera::Instruction>::Get(), 3, nullptr);
    auto* data = scripting::ArrayData<VevazuraduzBlendListCamera::Instruction>(steps);
    data[0].m_VirtualCamera = a;
    // With no hold on a or b, the test expects one step for each later update: b after the first
    // 0.1 s and c after the second.
    data[0].m_Hold = 0.0f;
    data[1].m_VirtualCamera = b;
    data[1].m_Hold = 0.0f;
    // A blend time above zero makes this the step that must not raise a cut, in contrast to c
    // below, whose blend is a cut of 0 s.
    data[1].m_Blend.Construct(BlendStyle::Linear, 1.0f);
    data[2].m_VirtualCamera = c;
    data[2].m_Blend.Construct(BlendStyle::Cut, 0.0f);
    list->m_Instructions = steps;
    // Cleared after all three children are parented, so that no child array gathered earlier, with
    // fewer children, stays in use.
    list->m_ChildCameras = nullptr;
    // Attached before the first update, since the switch to a happens there and would otherwise go
    // unrecorded.
    ManagerEventSink* sink = Listen(brain);
    brain->ProcessLiveCamera(0.1f); // the brain takes the list live; the list cuts to a
    ASSERT_EQ(brain->get_ActiveCamera(), list->AsInterface());
    const std::string first = Events(sink);
    // Checked loosely because the brain taking the list live can add entries of its own to the
    // log; only a's activation and a final cut are required.
    EXPECT_NE(first.find("Aa"), std::string::npos) << first;
    EXPECT_EQ(first.back(), 'C') << first;
    // Marks the end of the first update's entries, so the exact comparisons below cover only the
    // list's own later steps.
    const int before = sink->m_Count;
    RunFrame(0.1);
    list->ComputeState(Vector3{0, 1, 0}, 0.1f); // to b, blended: no cut
    EXPECT_EQ(Events(sink).substr(static_cast<std::size_t>(before)), "Ab");
    RunFrame(0.1);
    list->ComputeState(Vector3{0, 1, 0}, 0.1f); // to c, a cut
    // The mark is unchanged, so this text still begins with "Ab" from the step before. The new
    // part is "AcC": the activation comes first, then its cut.
    EXPECT_EQ(Events(sink).substr(static_cast<std::size_t>(before)), "AbAcC");
}

TEST_F(ManagerEventTest, AClearShotChangeRaisesTheActivationAndByDefaultACut)
{
    RedarudizedAdude* brain = NewBrain();
    auto* shot = NewManager<VevazuraduzClearShot>("Coverage");
    ASSERT_TRUE(brain != nullptr && shot != nullptr);
    ChildTestCamera* a = NewChild(shot, "a", Vector3{0, 0, 0});
    ChildTestCamera* b = NewChild(shot, "b", Vector3{1, 0, 0});
    ASSERT_TRUE(a && b);
    // At 0.9 against 0.5, a is the better shot for the first update. Raising b to 1.0 later puts
    // it ahead of a, which forces exactly one change.
    a->m_TestState.ShotScore = 0.9f;
    b->m_TestState.ShotScore = 0.5f;
    ManagerEventSink* sink = Listen(brain);
    brain->ProcessLiveCamera(0.1f);
    ASSERT_EQ(brain->get_ActiveCamera(), shot->AsInterface());
    const int before = sink->m_Count;
    b->m_TestState.ShotScore = 1.0f;
    RunFrame(0.1);
    // The manager is updated directly, not through the brain, yet the brain's listeners must still
    // hear the change. No blend was set on the manager, so the expected text includes the cut.
    shot->ComputeState(Vector3{0, 1, 0}, 0.1f);
    EXPECT_EQ(Events(sink).substr(static_cast<std::size_t>(before)), "AbC");
}
} // namespace
} // namespace enginetests
