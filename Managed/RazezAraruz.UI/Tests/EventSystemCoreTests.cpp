// The event system's frame step and services: two systems and the current one, module ticking and
// choice with the fallback frame that processes nothing, the selection guard and the selection
// record, hit collection over the raycaster registry and the hit order (cameras of different depth,
// priorities, then sorting layer value, order, depth, distance and index).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystemTexts.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::EventSystems::EventSystem;
using RazezAraruz::EventSystems::InputModuleBase;
using RazezAraruz::EventSystems::PointerEventRecord;
using RazezAraruz::EventSystems::RaycasterBase;
using RazezAraruz::EventSystems::RaycastResult;
using RazezAraruz::EventSystems::UIEventRecord;

// Shared call log of the probes below. Tests compare it whole, so an extra call or a changed order
// fails them as much as a missing call does.
std::vector<std::string> g_Steps;
// The record the last select receiver got.
UIEventRecord* g_SelectRecord = nullptr;
// Set: the select receiver tries to move the selection to this object.
RazezAraruz::GameObject* g_Reselect = nullptr;

// Records its calls as "<tag> <call>"; whether it is supported and wants activation is set by tests.
struct ProbeModule : InputModuleBase
{
    SCRIPTING_OBJECT(ProbeModule, InputModuleBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/ProbeModule.members.inc"

    void Step(const char* what)
    {
        // A module with m_Tag 1 that is ticked adds "1 tick"; the tag is what tells several
        // modules apart in one log.
        g_Steps.push_back(std::to_string(m_Tag) + " " + what);
    }
};

inline void ProbeModule::ProcessFrameOfProbe()
{
    Step("process");
}
inline bool ProbeModule::WantsActivationOfProbe()
{
    // Read afresh at each query and not logged, so a test can flip m_Wants between two frames and
    // see the choice change without extra steps in the log.
    return m_Wants;
}
inline void ProbeModule::DeactivateOfProbe()
{
    Step("deactivate");
}
inline void ProbeModule::ActivateOfProbe()
{
    Step("activate");
}
inline void ProbeModule::TickOfProbe()
{
    Step("tick");
}
inline bool ProbeModule::IsSupportedOfProbe()
{
    return m_Supported;
}
inline bool ProbeModule::IsPointerOverObjectOfProbe(std::int32_t pointerId)
{
    // True for -1 alone. The module choice test relies on this to tell the call without an
    // argument, which must be true, from the call with pointer 4, which must be false.
    return pointerId == -1;
}

// Appends its configured hits, each with its discovery index.
struct ListRaycaster : RaycasterBase
{
    SCRIPTING_OBJECT(ListRaycaster, RaycasterBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/ListRaycaster.members.inc"
};

inline void ListRaycaster::CastPointerOfList(PointerEventRecord*, scripting::List<RaycastResult>* hits)
{
    // Distances fall as i grows: two hits get 10 and then 9. The hits of one raycaster therefore
    // come out in the reverse of their sorted order, and a sort that did nothing would show. With
    // m_Hits at 0 or below nothing is added.
    for (std::int32_t i = 0; i < m_Hits; ++i)
    {
        RaycastResult hit{};
        hit.set_gameObject(m_Target);
        hit.raycaster = this;
        hit.distance = static_cast<float>(10 - i);
        // Taken before Add, so it equals the position the hit is about to get. It counts on across
        // raycasters sharing the list: after one with two hits (0 and 1), the next raycaster's
        // first hit gets 2.
        hit.index = static_cast<float>(hits->m_Size);
        hits->Add(hit);
    }
}
inline RazezAraruz::Camera* ListRaycaster::get_viewCameraOfList()
{
    // May be null: some tests pass no camera to reach the comparison that has no camera depth to
    // go by.
    return m_Camera;
}
inline std::int32_t ListRaycaster::get_sortOrderPriorityOfList()
{
    return m_SortOrder;
}
inline std::int32_t ListRaycaster::get_renderOrderPriorityOfList()
{
    return m_RenderOrder;
}

// Selected and deselected, with the record kept.
struct SelectProbe : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(SelectProbe, RazezAraruz::EventSystems::UIComponent)

    std::string Name()
    {
        std::string name;
        // The name is a managed string, so it is converted to UTF-8 before it can be joined to the
        // step text.
        scripting::StringToUtf8(get_gameObject()->get_name(), name);
        return name;
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/SelectProbe.members.inc"
};

// The step and the record are stored before the attempt to reselect, so both are there for the
// test whatever the nested call does. That call runs while the outer SetSelectedGameObject is
// still sending its select event, which is the state the guard is for.
inline void SelectProbe::HandleSelect(UIEventRecord* record)
{
    g_Steps.push_back(Name() + " select");
    g_SelectRecord = record;
    if (g_Reselect != nullptr)
        EventSystem::get_current()->SetSelectedGameObject(g_Reselect);
}
inline void SelectProbe::HandleDeselect(UIEventRecord*)
{
    g_Steps.push_back(Name() + " deselect");
}

class EventSystemCoreTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The log is a global and outlives the fixture, so entries of an earlier test are dropped
        // before this one starts.
        g_Steps.clear();
    }
    // The globals hold pointers to objects of this test, so they are reset before the next one. A
    // g_Reselect left set would make every later SelectProbe try to move the selection.
    void TearDown() override
    {
        g_SelectRecord = nullptr;
        g_Reselect = nullptr;
        // Swapping with an empty temporary gives up the vector's buffer as well; clear() would
        // keep the capacity allocated after the test.
        std::vector<std::string>().swap(g_Steps);
        UITest::TearDown();
    }
    // The fields are set once the component exists, so they hold from the first frame run
    // afterwards but not yet while it is being added. A failed add is passed on as null, which the
    // tests that keep the pointer assert on.
    ProbeModule* AddModule(RazezAraruz::GameObject* gameObject, std::int32_t tag, bool supported, bool wants)
    {
        ProbeModule* module = AddScriptTo<ProbeModule>(gameObject);
        if (module != nullptr)
        {
            module->m_Tag = tag;
            module->m_Supported = supported;
            module->m_Wants = wants;
        }
        return module;
    }
    // Each raycaster sits on its own new object, which is also the target of its hits. Both
    // priorities start at 0, so raycasters tie on them until a test changes one. A null camera is
    // accepted, and 0 hits suits tests that build their RaycastResult values by hand.
    ListRaycaster* AddRaycaster(const char* name, RazezAraruz::Camera* camera, std::int32_t hits)
    {
        ListRaycaster* raycaster = AddScriptTo<ListRaycaster>(NewObject(name));
        if (raycaster != nullptr)
        {
            raycaster->m_Camera = camera;
            raycaster->m_SortOrder = 0;
            raycaster->m_RenderOrder = 0;
            raycaster->m_Target = raycaster->get_gameObject();
            raycaster->m_Hits = hits;
        }
        return raycaster;
    }
    // The depth is what orders hits between raycasters with different cameras: a hit seen through
    // depth 5 goes before one seen through depth 0.
    RazezAraruz::Camera* NewCamera(const char* name, float depth)
    {
        auto* camera = NewObject(name)->AddComponent<RazezAraruz::Camera>();
        if (camera != nullptr)
            camera->set_depth(depth);
        return camera;
    }
    // One frame's steps.
    std::vector<std::string> Frame()
    {
        // Cleared first, so steps caused between frames, such as by disabling a module, are not
        // part of the result.
        g_Steps.clear();
        RunFrame(kFrameStep);
        // Returned as a copy, so a later frame that clears the log does not change a result a test
        // still holds.
        return g_Steps;
    }
};

// Runs the main paths of the fixture once outside any test: a module, a select probe, a raycaster
// with a camera, hit collection and the description. It uses the fixture's own helpers through
// WarmUpRun.
class CoreWarmUp : public WarmUpRun<EventSystemCoreTest>
{
protected:
    void Exercise() override
    {
        EventSystem* system = NewEventSystem();
        if (system == nullptr)
            return;
        AddModule(system->get_gameObject(), 1, true, true);
        AddScriptTo<SelectProbe>(NewObject("Selectable"));
        ListRaycaster* raycaster = AddRaycaster("Raycaster", NewCamera("Camera", 1.0f), 2);
        // One frame would not reach everything: the first activates the module without processing,
        // and the second is the one that processes.
        RunFrames(2);
        auto* hits = scripting::List<RaycastResult>::New();
        system->CollectHits(PointerEventRecord::New(system), hits);
        if (raycaster != nullptr)
            raycaster->set_enabled(false);
        system->Describe();
    }
};
void WarmUpCore()
{
    CoreWarmUp warm;
    warm.Run();
}
// The value itself is of no use. Its initialiser is what registers WarmUpCore, during static
// initialisation and thus without a call from a test; the attribute silences the warning about the
// unread constant.
[[maybe_unused]] const bool g_CoreWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpCore);

TEST_F(EventSystemCoreTest, ASystemStartsWithItsDefaults)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->get_dragThresholdPixels(), 10);
    EXPECT_TRUE(system->get_sendsNavigation());
    EXPECT_TRUE(system->get_hasFocus());
    EXPECT_EQ(system->get_activeModule(), nullptr);
    EXPECT_EQ(system->get_lastSelectedGameObject(), nullptr);
    // No frame has run yet, and the module is chosen in the frame step, so there is no module to
    // ask and the answer must be false.
    EXPECT_FALSE(system->IsPointerOverObject()) << "no active module";
    system->OnApplicationFocus(false);
    EXPECT_FALSE(system->get_hasFocus());
    EXPECT_NE(system->Describe().find(RazezAraruz::EventSystems::kNoActiveModuleText), std::string::npos);

    // The first selection also loads from data stored under its former name.
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(EventSystem::ManagedClass(), "m_InitialSelection");
    ASSERT_NE(field, nullptr);
    scripting::Array* former = scripting::FieldGetCustomAttributes(
        field, RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
    // Asserted before element 0 is read below; an empty array would otherwise be indexed out of
    // range.
    ASSERT_EQ(scripting::ArrayLength(former), 1u);
    auto* attribute =
        static_cast<RazezAraruz::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0));
    std::string oldName;
    scripting::StringToUtf8(attribute->get_oldName(), oldName);
    EXPECT_EQ(oldName, "m_Selected");
}

// Three systems are made in a row and the first one enabled stays current. Each module carries its
// system's number as its tag, so the log shows which system ticked.
TEST_F(EventSystemCoreTest, OnlyTheCurrentSystemTicksAndSettingCurrentMovesItToTheFront)
{
    EventSystem* first = NewEventSystem();
    EventSystem* second = NewEventSystem();
    EventSystem* idle = NewEventSystem();
    ASSERT_TRUE(first != nullptr && second != nullptr && idle != nullptr);
    AddModule(first->get_gameObject(), 1, true, true);
    AddModule(second->get_gameObject(), 2, true, true);
    idle->set_enabled(false);

    EXPECT_EQ(EventSystem::get_current(), first);
    // The frame that activates a module does not process it, hence no "1 process" here.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"1 tick", "1 activate"}));

    EventSystem::set_current(second);
    EXPECT_EQ(EventSystem::get_current(), second);
    // The exact list also shows that module 1 gets no call in this frame, neither a tick nor a
    // deactivate, although its system is still enabled.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"2 tick", "2 activate"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"2 tick", "2 process"}));

    // The request is ignored without disturbing the current system, so second stays and does not
    // give way to first.
    EventSystem::set_current(idle);
    EXPECT_EQ(EventSystem::get_current(), second) << "a system that is not enabled does not become current";
    second->set_enabled(false);
    EXPECT_EQ(EventSystem::get_current(), first);
    EXPECT_EQ(second->get_activeModule(), nullptr) << "disabling deactivates and forgets the module";
}

// Follows one system with three modules through the ways a choice can change. Ticks come for all
// enabled modules in list order before the choice; after them a frame holds either a switch or a
// process step, not both.
TEST_F(EventSystemCoreTest, ModuleChoiceFallsBackToTheFirstSupportedAndAChangedFrameProcessesNothing)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    RazezAraruz::GameObject* gameObject = system->get_gameObject();
    // Wants activation but is not supported. It must still be ticked and yet never be activated,
    // so each list below starts with "0 tick" and has no other step with tag 0 until it is
    // disabled.
    ProbeModule* unsupported = AddModule(gameObject, 0, false, true);
    ProbeModule* a = AddModule(gameObject, 1, true, false);
    ProbeModule* b = AddModule(gameObject, 2, true, false);
    ASSERT_TRUE(unsupported != nullptr && a != nullptr && b != nullptr);

    // None wants activation: the first supported module becomes active, nothing is processed.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"0 tick", "1 tick", "2 tick", "1 activate"}));
    EXPECT_EQ(system->get_activeModule(), a);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"0 tick", "1 tick", "2 tick", "1 process"}));
    EXPECT_TRUE(system->IsPointerOverObject());
    EXPECT_FALSE(system->IsPointerOverObject(4));

    // The second starts wanting activation: a switch, and neither processes.
    b->m_Wants = true;
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{"0 tick", "1 tick", "2 tick", "1 deactivate", "2 activate"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"0 tick", "1 tick", "2 tick", "2 process"}));

    // An earlier module wanting activation takes over.
    a->m_Wants = true;
    EXPECT_EQ(Frame(),
              (std::vector<std::string>{"0 tick", "1 tick", "2 tick", "2 deactivate", "1 activate"}));

    // A disabled module leaves the list.
    unsupported->set_enabled(false);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"1 tick", "2 tick", "1 process"}));
}

// Walks the selection through first, second, first, null and checks the whole event log at the
// end. Each change sends the deselect to the old object before the select to the new one.
TEST_F(EventSystemCoreTest, SelectionChangesSendDeselectAndSelectWithTheRecord)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    RazezAraruz::GameObject* first = NewObject("First");
    RazezAraruz::GameObject* second = NewObject("Second");
    AddScriptTo<SelectProbe>(first);
    AddScriptTo<SelectProbe>(second);

    system->SetSelectedGameObject(first);
    // The test passed no record, so this one was supplied by the system; it is kept to compare
    // identity later.
    UIEventRecord* own = g_SelectRecord;
    ASSERT_NE(own, nullptr);
    system->SetSelectedGameObject(first);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"First select"})) << "the same object again sends nothing";

    UIEventRecord* given = UIEventRecord::New(system);
    system->SetSelectedGameObject(second, given);
    EXPECT_EQ(g_SelectRecord, given);
    system->SetSelectedGameObject(first);
    EXPECT_EQ(g_SelectRecord, own) << "the one-argument form reuses the system's record";

    // Through a record: its selectedGameObject is the system's selection.
    given->set_selectedGameObject(nullptr);
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    EXPECT_EQ(given->get_selectedGameObject(), nullptr);
    // Six steps for four real changes: null to First gives one, First to Second two, Second to
    // First two, and First to null one. The repeated selection of First adds none.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"First select", "First deselect", "Second select",
                                                 "Second deselect", "First select", "First deselect"}));

    // A destroyed selection equals null: selecting null then sends nothing.
    system->SetSelectedGameObject(second);
    // The system still refers to second here. The log is cleared after the destruction, so the
    // check covers the call that selects null and nothing sent earlier.
    RazezAraruz::Object::DestroyImmediate(second);
    g_Steps.clear();
    system->SetSelectedGameObject(nullptr);
    EXPECT_TRUE(g_Steps.empty());
}

TEST_F(EventSystemCoreTest, ASelectReceiverChangingTheSelectionIsRefusedAndLogged)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    RazezAraruz::GameObject* first = NewObject("First");
    RazezAraruz::GameObject* other = NewObject("Other");
    AddScriptTo<SelectProbe>(first);
    // Makes First's HandleSelect ask for Other from inside the change that selects First. Other
    // has no probe, so a switch would show in the current selection and not in the log.
    g_Reselect = other;

    // Created before the selection, since the message is logged during that call.
    LogCapture log;
    system->SetSelectedGameObject(first);
    const std::string expected = std::string(RazezAraruz::EventSystems::kSelectWhileSelectingPrefix) +
                                 "Other" + RazezAraruz::EventSystems::kSelectWhileSelectingSuffix;
    EXPECT_EQ(log.Count(expected.c_str()), 1u);
    // The outer change is completed as asked; the refused inner one leaves no trace in the
    // selection.
    EXPECT_EQ(system->get_currentSelectedGameObject(), first);
    EXPECT_FALSE(system->get_isSelecting()) << "the guard is cleared after the outer change";
}

TEST_F(EventSystemCoreTest, CollectHitsAsksOperationalRaycastersAndSortsByCameraDepthFirst)
{
    EventSystem* system = NewEventSystem();
    ASSERT_NE(system, nullptr);
    ListRaycaster* shallow = AddRaycaster("Shallow", NewCamera("Back", 0.0f), 2);
    ListRaycaster* deep = AddRaycaster("Deep", NewCamera("Front", 5.0f), 2);
    // Its camera has the greatest depth, so if the disabled raycaster were asked, its hit would
    // land at the very front.
    ListRaycaster* off = AddRaycaster("Off", NewCamera("Other", 9.0f), 1);
    ASSERT_TRUE(shallow != nullptr && deep != nullptr && off != nullptr);
    off->set_enabled(false);

    auto* hits = scripting::List<RaycastResult>::New();
    // A leftover entry from an imagined earlier use. If the list were not emptied, the count below
    // would be 5 and not 2 + 2 = 4.
    hits->Add(RaycastResult{});
    system->CollectHits(PointerEventRecord::New(system), hits);
    ASSERT_EQ(hits->m_Size, 4) << "the list is emptied first; a disabled raycaster casts nothing";
    // Every hit of the camera with the greater depth first, whatever the distances; within one
    // raycaster the smaller distance first.
    const RaycastResult* data = hits->Data();
    EXPECT_EQ(data[0].raycaster, deep);
    EXPECT_EQ(data[0].distance, 9.0f);
    EXPECT_EQ(data[1].raycaster, deep);
    EXPECT_EQ(data[2].raycaster, shallow);
    EXPECT_EQ(data[2].distance, 9.0f);
    EXPECT_EQ(data[3].raycaster, shallow);
    std::vector<float> indexes;
    for (std::int32_t i = 0; i < hits->m_Size; ++i)
        indexes.push_back(data[i].index);
    // Shallow casts first and gets indexes 0 and 1, Deep gets 2 and 3, each pair with distances 10
    // and 9. Deep's camera goes first and the nearer hit leads within each pair, which gives 3, 2,
    // 1, 0.
    EXPECT_EQ(indexes, (std::vector<float>{3.0f, 2.0f, 1.0f, 0.0f}));
}

// Checks the sort against an order worked out independently with std::sort, for inputs that are
// sorted, nearly sorted, reversed or tied. For depths 5, 3, 7 with one hit each, all distances are
// 10 and the expected indexes are 2, 0, 1.
TEST_F(EventSystemCoreTest, CollectHitsOrdersHitsThatComeInOrderAndThoseThatDoNot)
{
    // Raycasters by their cameras' depths, in the order they are made; each gives one hit, or two
    // (distances 10 then 9: the second belongs before the first).
    struct Case
    {
        std::vector<float> cameraDepths;
        std::int32_t hitsEach;
    };
    const Case cases[] = {
        {{5.0f, 3.0f, 1.0f}, 1}, // already in order
        {{5.0f, 3.0f, 7.0f}, 1}, // in order but for the last
        {{1.0f, 3.0f, 5.0f}, 1}, // reversed
        {{5.0f, 5.0f, 2.0f}, 1}, // ties on depth: the index decides
        {{4.0f}, 2},             // one raycaster, its hits out of order
        {{4.0f, 2.0f}, 2},
    };
    for (const Case& c : cases)
    {
        // Each case gets a system of its own, and CollectHits is called on it directly, so it does
        // not matter which system is current.
        EventSystem* system = NewEventSystem();
        ASSERT_NE(system, nullptr);
        struct Expected
        {
            float cameraDepth, distance, index;
            RaycasterBase* raycaster;
        };
        std::vector<Expected> expected;
        std::vector<ListRaycaster*> made;
        for (std::size_t r = 0; r < c.cameraDepths.size(); ++r)
        {
            const std::string name = "Raycaster" + std::to_string(r);
            ListRaycaster* raycaster = AddRaycaster(
                name.c_str(), NewCamera(("Camera" + name).c_str(), c.cameraDepths[r]), c.hitsEach);
            ASSERT_NE(raycaster, nullptr);
            made.push_back(raycaster);
        }
        // Repeats what CastPointerOfList will produce: distances 10 - i and an index that runs on
        // over all raycasters. The size is read before the element is added, so it is the new
        // element's position. Changing one of the two places means changing the other.
        for (ListRaycaster* raycaster : made)
            for (std::int32_t i = 0; i < c.hitsEach; ++i)
                expected.push_back(Expected{raycaster->m_Camera->get_depth(), static_cast<float>(10 - i),
                                            static_cast<float>(expected.size()), raycaster});
        // The test's own order: the deeper camera first, then the nearer hit, then the earlier one.
        std::sort(expected.begin(), expected.end(),
                  [](const Expected& a, const Expected& b)
                  {
                      if (a.cameraDepth != b.cameraDepth)
                          return a.cameraDepth > b.cameraDepth;
                      if (a.distance != b.distance)
                          return a.distance < b.distance;
                      return a.index < b.index;
                  });
        auto* hits = scripting::List<RaycastResult>::New();
        system->CollectHits(PointerEventRecord::New(system), hits);
        ASSERT_EQ(hits->m_Size, static_cast<std::int32_t>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(hits->Data()[i].raycaster, expected[i].raycaster)
                << "case of " << c.cameraDepths.size() << " raycasters, hit " << i;
            EXPECT_EQ(hits->Data()[i].index, expected[i].index) << "hit " << i;
        }
        // Disabling takes the raycasters out of the registry. Left in, they would add their hits
        // to the next case and break its count.
        for (ListRaycaster* raycaster : made)
            raycaster->set_enabled(false);
    }
}

// CompareHits gives -1 when its first argument goes first and 1 when the second does. Both cameras
// start with the same depth and all priorities at 0, so the table reaches the rules on the hits
// themselves.
TEST_F(EventSystemCoreTest, CompareHitsDecidesByTheFirstRuleThatTellsHitsApart)
{
    ListRaycaster* one = AddRaycaster("One", NewCamera("C1", 1.0f), 0);
    ListRaycaster* two = AddRaycaster("Two", NewCamera("C2", 1.0f), 0);
    ListRaycaster* bare = AddRaycaster("Bare", nullptr, 0);
    ASSERT_TRUE(one != nullptr && two != nullptr && bare != nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Builds a hit by hand, with no cast involved. The target is left unset, as the comparison is
    // tested on the ordering fields and the raycaster.
    auto hit = [](RaycasterBase* raycaster, std::int32_t layer, std::int32_t order, std::int32_t depth,
                  float distance, float index)
    {
        RaycastResult result{};
        result.raycaster = raycaster;
        result.sortingLayer = layer;
        result.sortingOrder = order;
        result.depth = depth;
        result.distance = distance;
        result.index = index;
        return result;
    };
    struct Case
    {
        const char* what;
        RaycastResult a;
        RaycastResult b;
        std::int32_t expected;
    };
    // Priorities are set per case below through the raycasters.
    const Case cases[] = {
        {"one raycaster: greater sorting order first", hit(one, 0, 2, 0, 5, 0), hit(one, 0, 1, 0, 1, 1), -1},
        {"one raycaster: greater depth first", hit(one, 0, 0, 1, 5, 0), hit(one, 0, 0, 3, 1, 1), 1},
        {"one raycaster: smaller distance first", hit(one, 0, 0, 0, 5, 0), hit(one, 0, 0, 0, 1, 1), 1},
        {"one raycaster: a NaN distance first", hit(one, 0, 0, 0, 1, 0), hit(one, 0, 0, 0, nan, 1), 1},
        {"one raycaster: smaller index first", hit(one, 0, 0, 0, 1, 0), hit(one, 0, 0, 0, 1, 1), -1},
        {"layers of the same value fall through to the order", hit(one, 17, 0, 0, 1, 0),
         hit(one, 23, 1, 0, 1, 1), 1},
        {"same camera depth: the order decides across raycasters", hit(one, 0, 0, 0, 1, 0),
         hit(two, 0, 3, 0, 1, 1), 1},
        {"a raycaster without camera skips the camera rule", hit(bare, 0, 5, 0, 1, 0),
         hit(one, 0, 0, 0, 1, 1), -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(EventSystem::CompareHits(c.a, c.b), c.expected) << c.what;
        // Swapping the arguments must flip the sign, as a sort depends on both directions
        // agreeing. No case expects 0, so negating is a real check in each row.
        EXPECT_EQ(EventSystem::CompareHits(c.b, c.a), -c.expected) << c.what << " (swapped)";
    }

    // Across raycasters: camera depth, then sort-order priority, then render-order priority.
    RaycastResult a = hit(one, 0, 9, 9, 0, 0);
    RaycastResult b = hit(two, 0, 0, 0, 100, 1);
    two->m_Camera->set_depth(2.0f);
    EXPECT_EQ(EventSystem::CompareHits(a, b), 1) << "the deeper camera's hit first";
    // Made equal again so that the camera rule ties and the comparison reaches the priorities.
    two->m_Camera->set_depth(1.0f);
    two->m_SortOrder = 4;
    EXPECT_EQ(EventSystem::CompareHits(a, b), 1) << "greater sort-order priority first";
    // Reset to 0 for the same reason: with sort-order priorities tied, the render-order priority
    // is the next rule.
    two->m_SortOrder = 0;
    one->m_RenderOrder = 1;
    EXPECT_EQ(EventSystem::CompareHits(a, b), -1) << "greater render-order priority first";
}

// Neither raycaster has a camera, so priorities are the first thing that can differ between them.
// The same two are compared before and after one is destroyed.
TEST_F(EventSystemCoreTest, CompareHitsCountsADestroyedRaycasterAsNone)
{
    ListRaycaster* live = AddRaycaster("Live", nullptr, 0);
    ListRaycaster* doomed = AddRaycaster("Doomed", nullptr, 0);
    ASSERT_TRUE(live != nullptr && doomed != nullptr);
    live->m_SortOrder = 5;
    doomed->m_SortOrder = 9;
    // Layer and distance stay 0 in every hit made here, so they tie and leave the decision to the
    // order, depth and index passed in.
    auto hit = [](RaycasterBase* raycaster, std::int32_t order, std::int32_t depth, float index)
    {
        RaycastResult result{};
        result.raycaster = raycaster;
        result.sortingOrder = order;
        result.depth = depth;
        result.index = index;
        return result;
    };
    // Alive, the greater sort-order priority decides.
    EXPECT_EQ(EventSystem::CompareHits(hit(doomed, 0, 0, 0), hit(live, 0, 0, 1)), -1);
    // The hits built below still carry this pointer. It is not null as a plain pointer, so the
    // comparison has to recognise the destroyed object and not just test for null.
    RazezAraruz::Object::DestroyImmediate(doomed);
    // Gone, its priorities count as 0: the live raycaster's greater one decides.
    EXPECT_EQ(EventSystem::CompareHits(hit(doomed, 0, 0, 0), hit(live, 0, 0, 1)), 1);
    // Gone equals none: the hits' own order, then depth, then index decide.
    EXPECT_EQ(EventSystem::CompareHits(hit(doomed, 0, 1, 0), hit(nullptr, 0, 2, 1)), 1);
    EXPECT_EQ(EventSystem::CompareHits(hit(nullptr, 3, 0, 0), hit(doomed, 1, 0, 1)), -1);
    // Two hits of the one destroyed raycaster, or of none, compare by their own fields.
    EXPECT_EQ(EventSystem::CompareHits(hit(doomed, 0, 4, 0), hit(doomed, 0, 2, 1)), -1);
    EXPECT_EQ(EventSystem::CompareHits(hit(nullptr, 0, 0, 1), hit(nullptr, 0, 0, 0)), 1);
}

TEST_F(EventSystemCoreTest, TheRegistryHoldsEnabledRaycastersOnceInOrder)
{
    auto* all = RazezAraruz::EventSystems::RaycasterRegistry::All();
    // Counts and positions are taken relative to this, so raycasters already registered do not
    // affect the test. The list is the registry's own, and all sees each later change without
    // being fetched again.
    const std::int32_t before = all->m_Size;
    ListRaycaster* first = AddRaycaster("First", nullptr, 0);
    ListRaycaster* second = AddRaycaster("Second", nullptr, 0);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_EQ(all->m_Size, before + 2);
    EXPECT_EQ(all->Data()[before], first);
    // Enabling has already registered it, so this second request must change nothing.
    RazezAraruz::EventSystems::RaycasterRegistry::Register(first);
    EXPECT_EQ(all->m_Size, before + 2) << "registered once";
    first->set_enabled(false);
    EXPECT_EQ(all->m_Size, before + 1);
    // Removal closes the gap and keeps the order: second moves down from before + 1 to before.
    EXPECT_EQ(all->Data()[before], second);
    first->set_enabled(true);
    EXPECT_EQ(all->Data()[before + 1], first) << "re-enabled at the end";
    EXPECT_EQ(first->get_priority(), 0);
    EXPECT_NE(first->Describe().find("First"), std::string::npos);
}
} // namespace
} // namespace uitests

using uitests::ListRaycaster;
using uitests::ProbeModule;
using uitests::SelectProbe;
using namespace RazezAraruz::EventSystems;

namespace uitests
{
namespace
{
// The member list is included three times: in the struct to declare, here to define and in the
// SCRIPTING_CLASS block to register. A member is thus added in the .inc file and not in each
// place. This pass has to stand in the namespaces that hold the struct.
#define SCRIPTING_MEMBERS_DEFINE ProbeModule
#include "Managed/RazezAraruz.UI/Tests/ProbeModule.members.inc"
} // namespace
} // namespace uitests

// Stands at global scope, which is why the using declarations above bring in the names of the
// three probe types.
SCRIPTING_CLASS(ProbeModule, "UIFixture", "ProbeModule", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/ProbeModule.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE ListRaycaster
#include "Managed/RazezAraruz.UI/Tests/ListRaycaster.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(ListRaycaster, "UIFixture", "ListRaycaster", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/ListRaycaster.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE SelectProbe
#include "Managed/RazezAraruz.UI/Tests/SelectProbe.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(SelectProbe, "UIFixture", "SelectProbe", enginetests::kExportTestAssembly)
{
    // Declares the probe as a receiver of both events. HandleSelect and HandleDeselect alone do
    // not state which receiver interfaces the class implements, and the selection tests depend on
    // both events arriving.
    builder.Implements<ISelectReceiver>();
    builder.Implements<IDeselectReceiver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/SelectProbe.members.inc"
}
