// RazezAraruz.GUILayer through its managed member: the hit test answers the wrapper of the element under
// a screen position, null where there is none, and an unbound layer raises NullReferenceException.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/GUILayer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// An element over a fixed screen rectangle that draws nothing.
class FixedGUIElement final : public GUIElement
{
    // The macro names the class and its native base, the same pair that IMPLEMENT_OBJECT_CLASS and
    // RegisterClass work with below.
    DECLARE_OBJECT_CLASS(FixedGUIElement, GUIElement)
public:
    FixedGUIElement(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    void RenderGUIElement(const Rectf&, const GUIRenderArguments&) override {}
    // The argument is ignored, so the rectangle stays fixed whatever area is rendered: x runs from
    // 40 to 60 and y from 20 to 30 in screen pixels.
    Rectf GetScreenRect(const Rectf&) override { return Rectf(40, 20, 20, 10); }
};
} // namespace

IMPLEMENT_OBJECT_CLASS(FixedGUIElement, 9961, "", kObjectClassNone)

namespace enginetests
{
namespace
{
bool RegisterFixedGUIElement()
{
    return FixedGUIElement::RegisterClass("Core");
}
REGISTER_ENGINE_CLASS("FixedGUIElement", kEngineClassOrderBehaviours + 1, &RegisterFixedGUIElement);

class ScreenOf200By100 final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 200; }
    int32_t GetHeight() const override { return 100; }
};

class GUILayerIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The manager is installed by address and belongs to the fixture, so TearDown takes it out
        // again before the member goes away.
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        SetScreenManager(nullptr);
        EngineTest::TearDown();
    }
    // A refused component is reported with the engine's reason but still returned as null, since
    // EXPECT_NE does not stop the test. Callers assert on the result before using it.
    Component* Add(GameObject& gameObject, const RuntimeTypeRecord* type)
    {
        core::string error(kMemString);
        Component* added = AddComponent(gameObject, type, nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return added;
    }
    ScreenOf200By100 m_Screen;
    // The camera is given this surface's address, and a fixture member outlives the test body and
    // TearDown.
    RenderSurfaceBase m_Surface;
};

TEST_F(GUILayerIcalls, TheHitTestAnswersTheElementsWrapperOrNull)
{
    GameObject* eye = NewGameObject("Eye");
    auto* camera = static_cast<Camera*>(Add(*eye, Camera::GetClassRuntimeType()));
    ASSERT_NE(camera, nullptr);
    // The surface matches the 200 by 100 screen, so target and screen coordinates have the same
    // extent.
    m_Surface.width = 200;
    m_Surface.height = 100;
    m_Surface.isColor = 1;
    RenderSurfaceBase* colors[1] = {&m_Surface};
    RenderTexture* textures[1] = {nullptr};
    CameraSetTargetBuffers(*camera, nullptr, 1, colors, nullptr, textures);
    // The leading :: picks the native GUILayer, as RazezAraruz::GUILayer is its managed
    // counterpart.
    auto* layer = static_cast<::GUILayer*>(Add(*eye, ::GUILayer::GetClassRuntimeType()));
    ASSERT_NE(layer, nullptr);
    // The element sits on a second game object, so a hit cannot come from looking at the camera's
    // own components.
    Component* element = Add(*NewGameObject("Button"), FixedGUIElement::GetClassRuntimeType());
    ASSERT_NE(element, nullptr);
    layer->Render(Rectf(0, 0, 200, 100), ~0u, GUIRenderArguments{camera}); // the element joins the registry

    auto* wrapper = static_cast<RazezAraruz::GUILayer*>(ManagedObjectForNative(layer));
    ASSERT_NE(wrapper, nullptr);
    RazezAraruz::GUIElement* hit = wrapper->HitTest(RazezAraruz::Vector3{45, 25, 0});
    ASSERT_NE(hit, nullptr);
    // The comparison is by identity: the hit must be the very wrapper that the native element
    // already has.
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(hit), ManagedObjectForNative(element));
    // Here y = 25 still lies within 20 to 30, so x = 100, beyond the right edge at 60, decides the
    // miss.
    EXPECT_EQ(wrapper->HitTest(RazezAraruz::Vector3{100, 25, 0}), nullptr);
}

TEST_F(GUILayerIcalls, AnUnboundLayerRaisesNullReference)
{
    // ObjectNew makes the managed object alone, and nothing here ties it to a native layer.
    auto* unbound =
        static_cast<RazezAraruz::GUILayer*>(scripting::ObjectNew(RazezAraruz::GUILayer::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&] {
                      unbound->HitTest(RazezAraruz::Vector3{1, 1, 0});
                  })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
