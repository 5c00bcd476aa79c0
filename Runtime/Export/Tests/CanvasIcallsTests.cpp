// RazezAraruz.Canvas through its managed members on engine canvases: the clamps of the setters, the
// values a nested canvas reads from its root, the camera canvas without its camera, the render order,
// the kept default materials, a destroyed canvas, and the willRenderCanvases event.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace canvasicallstests
{
// Both handlers write these globals, which outlive a single test, so each event test resets what
// it checks. They need no lock: the threaded test sends the event after its threads have been
// joined.
int g_WillRenderCalls = 0;
// The handlers in the order they ran: 1 for OnWillRender, 2 for OnWillRenderSecond.
std::vector<int> g_WillRenderOrder;

// The managed class whose methods are bound to the event. As its member list is expanded
// separately to declare, define and register, a new handler needs both a list entry and a body.
struct Listener : scripting::Object
{
    SCRIPTING_OBJECT(Listener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/CanvasIcallsTestsListener.members.inc"
};

inline void Listener::OnWillRender()
{
    ++g_WillRenderCalls;
    g_WillRenderOrder.push_back(1);
}
inline void Listener::OnWillRenderSecond()
{
    ++g_WillRenderCalls;
    g_WillRenderOrder.push_back(2);
}
} // namespace canvasicallstests

// The image name must be the same as the one given when the class is registered below.
SCRIPTING_IMAGE("CanvasIcallsTests.dll")
namespace canvasicallstests
{
#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Runtime/Export/Tests/CanvasIcallsTestsListener.members.inc"
} // namespace canvasicallstests

SCRIPTING_CLASS(canvasicallstests::Listener, "Tests", "CanvasListener", "CanvasIcallsTests.dll")
{
    using namespace canvasicallstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/CanvasIcallsTestsListener.members.inc"
}

namespace enginetests
{
namespace
{
using ManagedCanvas = RazezAraruz::Canvas;

// Reports a constant 1136 by 640 screen, so canvas results do not depend on the display of the
// machine running the tests.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1136; }
    int32_t GetHeight() const override { return 640; }
};

// Installs the fixed screen for the length of each test and offers helpers for making a canvas and
// reaching its managed object.
class CanvasIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The current manager is saved before it is replaced. What gets installed is the address
        // of a fixture member, so it must not stay in place once the fixture is destroyed.
        m_Previous = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        // Restored before the base class tears down and before the fixture's own screen goes away,
        // as the engine would otherwise keep a dangling pointer.
        SetScreenManager(m_Previous);
        EngineTest::TearDown();
    }
    // The order matters: the RectTransform is added first, then the parent is set using the
    // object's current transform, and the canvas comes last. A nested canvas is thus already under
    // its parent when it is created.
    UI::Canvas* NewCanvas(const char* name, UI::Canvas* parent = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        EXPECT_NE(AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error),
                  nullptr);
        if (parent != nullptr)
            TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*gameObject)),
                               static_cast<Transform*>(GameObjectGetTransform(parent->GetGameObject())),
                               TransformSetParentMode::kWorldPositionStays);
        auto* canvas = static_cast<UI::Canvas*>(
            AddComponent(*gameObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(canvas, nullptr) << error.c_str();
        return canvas;
    }
    static ManagedCanvas* Wrap(UI::Canvas* canvas)
    {
        return static_cast<ManagedCanvas*>(ManagedObjectForNative(canvas));
    }

    FixedScreen m_Screen;
    ScreenManager* m_Previous = nullptr;
};

TEST_F(CanvasIcalls, SettersClampAndNestedCanvasesReadTheirRoot)
{
    UI::Canvas* root = NewCanvas("Root");
    UI::Canvas* nested = NewCanvas("Nested", root);
    ManagedCanvas* managedRoot = Wrap(root);
    ManagedCanvas* managedNested = Wrap(nested);
    // The checks below mean nothing unless the canvas really is nested, so the test stops here if
    // the link is missing.
    ASSERT_EQ(nested->GetParentCanvas(), root);

    // Zero is raised to the lower limit of 0.0001, so the scale cannot become zero.
    managedRoot->set_scaleFactor(0.0f);
    EXPECT_EQ(managedRoot->get_scaleFactor(), 0.0001f);
    managedRoot->set_scaleFactor(2.0f);
    // Not-a-number is ignored and the 2 set just before survives. Starting from 2 tells this apart
    // from a fall back to the lower limit.
    managedRoot->set_scaleFactor(std::nanf(""));
    EXPECT_EQ(managedRoot->get_scaleFactor(), 2.0f);
    // Written on the root and read through the nested canvas, so one check covers both the clamp
    // of a negative value and the lookup in the root.
    managedRoot->set_referencePixelsPerUnit(-5.0f);
    EXPECT_EQ(managedNested->get_referencePixelsPerUnit(), 0.0001f);

    managedRoot->set_sortingOrder(7);
    // Without the override the nested canvas reports its root's order, so it still reads 7 after
    // being given 3.
    managedNested->set_sortingOrder(3);
    EXPECT_EQ(managedNested->get_sortingOrder(), 7);
    EXPECT_FALSE(managedNested->get_isRootCanvas());
    EXPECT_TRUE(managedRoot->get_isRootCanvas());
    EXPECT_EQ(managedNested->get_rootCanvas(), managedRoot);
    managedNested->set_overrideSorting(true);
    // The order is written again after the override is switched on, so the result does not depend
    // on whether the earlier 3 was kept.
    managedNested->set_sortingOrder(3);
    EXPECT_EQ(managedNested->get_sortingOrder(), 3);

    managedNested->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(managedRoot->get_renderMode(), RazezAraruz::RenderMode::ScreenSpaceOverlay);
    managedRoot->set_additionalShaderChannels(RazezAraruz::AdditionalCanvasShaderChannels::Normal);
    EXPECT_EQ(managedRoot->get_additionalShaderChannels(),
              RazezAraruz::AdditionalCanvasShaderChannels::Normal);
    EXPECT_EQ(managedRoot->get_targetDisplay(), 0);
}

TEST_F(CanvasIcalls, ACameraCanvasWithoutItsCameraReadsAsOverlay)
{
    UI::Canvas* canvas = NewCanvas("Canvas");
    GameObject* cameraObject = NewGameObject("Camera");
    core::string error(kMemString);
    auto* camera =
        static_cast<Camera*>(AddComponent(*cameraObject, Camera::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(camera, nullptr);
    ManagedCanvas* managed = Wrap(canvas);
    // The mode is set while the canvas has no camera yet. It is read after one is assigned,
    // because the mode reported depends on the camera being there.
    managed->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    EXPECT_EQ(managed->get_renderMode(), RazezAraruz::RenderMode::ScreenSpaceCamera);
    EXPECT_NE(managed->get_worldCamera(), nullptr);
    // Destroying the object takes its camera component with it. Nobody sets the mode again, so the
    // change to overlay comes from the lost camera alone.
    DestroyObjectImmediately(cameraObject);
    EXPECT_EQ(managed->get_renderMode(), RazezAraruz::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(managed->get_worldCamera(), nullptr);
}

TEST_F(CanvasIcalls, RenderOrderIsTheManagersPlaceOrItsLength)
{
    UI::Canvas* first = NewCanvas("First");
    UI::Canvas* second = NewCanvas("Second");
    // Counted while both canvases are enabled, and taken from the manager because other canvases
    // could be in its list.
    const int32_t count = int32_t(UI::GetCanvasManagerPtr()->GetCanvases().size());
    EXPECT_EQ(Wrap(second)->get_renderOrder(), UI::GetCanvasManagerPtr()->GetRenderOrder(*second));
    EXPECT_LT(Wrap(first)->get_renderOrder(), Wrap(second)->get_renderOrder());
    // Disabling takes the canvas out of the manager's list. With just these two canvases the count
    // was 2, the list shrinks to 1, and 1 is what the absent canvas reports.
    second->SetEnabled(false);
    EXPECT_EQ(Wrap(second)->get_renderOrder(), count - 1);
}

TEST_F(CanvasIcalls, DefaultMaterialsAreMadeOnceAndKept)
{
    RazezAraruz::Material* first = ManagedCanvas::GetDefaultCanvasMaterial();
    ASSERT_NE(first, nullptr);
    // The second request must return the same managed object, not another wrapper or a fresh
    // material.
    EXPECT_EQ(ManagedCanvas::GetDefaultCanvasMaterial(), first);
    auto* native = static_cast<::Material*>(NativePtrFromManagedObject(first));
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetName(), "Default UI Material");
    EXPECT_EQ(native->GetHideFlags(), 61u);
    RazezAraruz::Material* etc1 = ManagedCanvas::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc1, nullptr);
    EXPECT_NE(etc1, first);
    EXPECT_STREQ(static_cast<::Material*>(NativePtrFromManagedObject(etc1))->GetName(),
                 "ETC1 Supported UI Material");
    // A destroyed one is made again.
    DestroyObjectImmediately(native);
    // The earlier managed object has lost its native material, so a kept reference must be checked
    // for life and not just for null. The new one has to have a native material behind it.
    RazezAraruz::Material* again = ManagedCanvas::GetDefaultCanvasMaterial();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(NativePtrFromManagedObject(again), nullptr);
    // The kept materials live for the process; this test gives them back.
    DestroyObjectImmediately(NativePtrFromManagedObject(again));
    DestroyObjectImmediately(NativePtrFromManagedObject(etc1));
}

TEST_F(CanvasIcalls, ADestroyedCanvasRaisesNullReference)
{
    UI::Canvas* canvas = NewCanvas("Canvas");
    // The managed object is fetched while the canvas is alive. It outlasts the native one, which
    // is the state a script is in when it holds on to a destroyed canvas.
    ManagedCanvas* managed = Wrap(canvas);
    DestroyObjectImmediately(canvas);
    // The lambdas have different types, and std::function lets them share one array. Getters and a
    // setter are both covered.
    const std::function<void()> calls[] = {
        [&] { managed->get_renderMode(); }, [&] { managed->set_scaleFactor(2.0f); },
        [&] { managed->get_renderOrder(); }, [&] { managed->get_rootCanvas(); }};
    for (const auto& call : calls)
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.NullReferenceException");
}

TEST_F(CanvasIcalls, WillRenderCanvasesRunsItsHandlersUntilRemoved)
{
    using canvasicallstests::Listener;
    scripting::Delegate* handler = scripting::DelegateNew(
        ManagedCanvas::WillRenderCanvases::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(Listener::ManagedClass(), "OnWillRender", 0), nullptr);
    ASSERT_NE(handler, nullptr);
    canvasicallstests::g_WillRenderCalls = 0;
    ManagedCanvas::add_willRenderCanvases(handler);
    // The forced call and the plain send both run the handlers, so the count goes to 1 and then to
    // 2.
    ManagedCanvas::ForceWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderCalls, 1);
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderCalls, 2);
    ManagedCanvas::remove_willRenderCanvases(handler);
    // Sending after the removal must leave the count at 2. The event belongs to the class, so the
    // removal also keeps the handler out of later tests.
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderCalls, 2);
}
// Makes a new delegate on each call. Removal still works with such a copy, because delegates
// compare by method and target and not by identity.
scripting::Delegate* WillRenderHandler(const char* method)
{
    return scripting::DelegateNew(
        ManagedCanvas::WillRenderCanvases::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(canvasicallstests::Listener::ManagedClass(), method, 0), nullptr);
}

TEST_F(CanvasIcalls, WillRenderCanvasesRunsNoneOrEveryHandlerInOrder)
{
    canvasicallstests::g_WillRenderCalls = 0;
    canvasicallstests::g_WillRenderOrder.clear();
    // With no handler attached, both ways of raising the event must do nothing and not fail.
    ManagedCanvas::SendWillRenderCanvases();
    ManagedCanvas::ForceWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderCalls, 0);
    // The second handler is added first, so the expected order of 2 then 1 shows that handlers run
    // in the order they were added.
    scripting::Delegate* second = WillRenderHandler("OnWillRenderSecond");
    scripting::Delegate* first = WillRenderHandler("OnWillRender");
    ManagedCanvas::add_willRenderCanvases(second);
    ManagedCanvas::add_willRenderCanvases(first);
    ManagedCanvas::ForceWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderOrder, (std::vector<int>{2, 1}));
    ManagedCanvas::remove_willRenderCanvases(second);
    ManagedCanvas::remove_willRenderCanvases(first);
    // The count is still the 2 from the forced call above, so neither handler ran again after
    // being removed.
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderCalls, 2);
}

// Threads adding and removing at once lose no change: each thread removes only after its own adds,
// so every remove finds a handler, and what is left is the adds less the removes.
TEST_F(CanvasIcalls, WillRenderCanvasesKeepsEveryConcurrentChange)
{
    // Eight threads make 240 adds and 80 removes, which leaves 160 handlers. The number of removes
    // has to stay a third of the adds, because the loop removes on every third pass.
    constexpr int kThreads = 8;
    constexpr int kAddsEach = 30;
    constexpr int kRemovesEach = 10;
    canvasicallstests::g_WillRenderCalls = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            []
            {
                // A thread must be attached to the scripting runtime before it creates managed
                // delegates, and it detaches again before it ends.
                scripting::ThreadAttach(scripting::DomainGet());
                for (int i = 0; i < kAddsEach; ++i)
                {
                    ManagedCanvas::add_willRenderCanvases(WillRenderHandler("OnWillRender"));
                    // This holds for i = 2, 5 and so on up to 29, which is ten times in thirty
                    // passes. Three adds precede the first remove, so a thread has always added
                    // more than it removes.
                    if (i % 3 == 2)
                        ManagedCanvas::remove_willRenderCanvases(WillRenderHandler("OnWillRender"));
                }
                scripting::ThreadDetach();
            });
    // All threads must have finished before the event is sent, both for the total to be final and
    // because the handlers change plain globals.
    for (std::thread& thread : threads)
        thread.join();
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderCalls, kThreads * (kAddsEach - kRemovesEach));
    // The event outlasts the test, so the 160 remaining handlers are taken off one by one. Each
    // call removes a single occurrence, and the last send proves that none is left.
    for (int i = 0; i < kThreads * (kAddsEach - kRemovesEach); ++i)
        ManagedCanvas::remove_willRenderCanvases(WillRenderHandler("OnWillRender"));
    canvasicallstests::g_WillRenderCalls = 0;
    ManagedCanvas::SendWillRenderCanvases();
    EXPECT_EQ(canvasicallstests::g_WillRenderCalls, 0);
}
// The group's public answer is its blocksRaycasts, whatever the point and the camera; the managed
// name IsRaycastLocationAccepted is registered for it beside the filter's own.
TEST_F(CanvasIcalls, ACanvasGroupAcceptsARaycastExactlyWhenItBlocksRaycasts)
{
    GameObject* gameObject = NewGameObject("Group");
    core::string error(kMemString);
    auto* group = static_cast<UI::CanvasGroup*>(
        AddComponent(*gameObject, UI::CanvasGroup::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(group, nullptr) << error.c_str();
    auto* managed = static_cast<RazezAraruz::CanvasGroup*>(ManagedObjectForNative(group));
    // Both managed names must resolve to a method with two parameters, as a script may call
    // either.
    for (const char* name : {"IsRaycastLocationAccepted", "AcceptsRaycast"})
        EXPECT_NE(scripting::ClassGetMethodFromName(RazezAraruz::CanvasGroup::ManagedClass(), name, 2),
                  nullptr)
            << name;
    // Going from false to true and back shows that the answer follows the current setting in both
    // directions.
    for (bool blocks : {false, true, false})
    {
        SCOPED_TRACE(blocks);
        // A null result means the setter raised nothing. The points tested next are one far off
        // any screen and one at the origin, both without a camera.
        ASSERT_EQ(CatchManaged([&] { managed->set_blocksRaycasts(blocks); }), nullptr);
        EXPECT_EQ(managed->AcceptsRaycast(RazezAraruz::Vector2{-5.0f, 1e9f}, nullptr), blocks);
        EXPECT_EQ(managed->AcceptsRaycast(RazezAraruz::Vector2{0.0f, 0.0f}, nullptr), blocks);
    }
}
} // namespace
} // namespace enginetests
