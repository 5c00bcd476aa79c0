// RazezAraruz.SendMouseEvents over the engine's input manager: the messages of a press, a drag, a
// release and a move between two objects, the frame after SetMouseMoved, and the cameras' hit
// tests that find the object under the mouse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMouseEvents.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
// Records "<object>:<message>" for every mouse message it receives (native memory: no managed
// reference is kept).
struct MouseProbeScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MouseProbeScript, RazezAraruz::MonoBehaviour)
    static std::vector<std::string> s_Log;
    void Record(const char* message)
    {
        core::string name;
        ManagedStringToUtf8(name, get_name());
        s_Log.push_back(std::string(name.c_str()) + ":" + message);
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/MouseProbeScript.members.inc"
};
std::vector<std::string> MouseProbeScript::s_Log;

#define SCRIPTING_MEMBERS_DEFINE MouseProbeScript
#include "Runtime/Export/Tests/MouseProbeScript.members.inc"
void MouseProbeScript::OnMouseDown()
{
    Record("down");
}
void MouseProbeScript::OnMouseClick()
{
    Record("click");
}
void MouseProbeScript::OnMouseUp()
{
    Record("up");
}
void MouseProbeScript::OnMouseDrag()
{
    Record("drag");
}
void MouseProbeScript::OnMouseEnter()
{
    Record("enter");
}
void MouseProbeScript::OnMouseOver()
{
    Record("over");
}
void MouseProbeScript::OnMouseExit()
{
    Record("exit");
}
} // namespace enginetests

SCRIPTING_CLASS(enginetests::MouseProbeScript, "ExportFixture", "MouseProbeScript",
                enginetests::kExportTestAssembly)
{
    using enginetests::MouseProbeScript;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/MouseProbeScript.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::HitInfo;
using RazezAraruz::SendMouseEvents;
using Strings = std::vector<std::string>;

class MouseEvents : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        MouseProbeScript::s_Log.clear();
        input = NewManagerObject<InputManager>();
        ASSERT_NE(input, nullptr);
        SetManagerInContext(kManagerInputManager, input);
    }
    void TearDown() override
    {
        // The dispatcher's memory of this test's objects goes with them.
        for (int kind = 0; kind < SendMouseEvents::kHitKinds; ++kind)
            SendMouseEvents::SendEvents(kind, HitInfo{});
        SetManagerInContext(kManagerInputManager, nullptr);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        if (MonoScript* script = FindMonoScriptByClass(MouseProbeScript::ManagedClass()))
            DestroyObjectImmediately(script, true);
        Strings().swap(MouseProbeScript::s_Log);
        EngineTest::TearDown();
    }
    RazezAraruz::GameObject* NewGameObject(const char* name)
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
        object->ConstructWithName(scripting::StringNew(name));
        made.push_back(NativePtrFromManagedObject(ScriptingObjectPtr(object))->GetInstanceID());
        return object;
    }
    RazezAraruz::GameObject* NewProbe(const char* name)
    {
        RazezAraruz::GameObject* object = NewGameObject(name);
        object->AddComponent(scripting::ClassGetSystemType(MouseProbeScript::ManagedClass()));
        return object;
    }
    void Frame(bool held)
    {
        input->InputEndFrame();
        input->SetKeyState(kKeyCodeMouse0, held);
    }
    InputManager* input = nullptr;
    std::vector<int32_t> made;
};
} // namespace

TEST_F(MouseEvents, APressDragAndReleaseAcrossTwoObjects)
{
    RazezAraruz::GameObject* a = NewProbe("a");
    RazezAraruz::GameObject* b = NewProbe("b");
    auto* camera = static_cast<RazezAraruz::Camera*>(NewGameObject("camera")->AddComponent(
        scripting::ClassGetSystemType(RazezAraruz::Camera::ManagedClass())));
    ASSERT_NE(camera, nullptr);
    const HitInfo onA{a, camera}, onB{b, camera};
    ASSERT_TRUE(HitInfo::op_Implicit(onA));
    EXPECT_FALSE(HitInfo::op_Implicit(HitInfo{a, nullptr})) << "a hit needs its camera";
    EXPECT_TRUE(HitInfo::Compare(onA, HitInfo{a, camera}));
    EXPECT_FALSE(HitInfo::Compare(onA, onB));

    input->SetKeyState(kKeyCodeMouse0, true); // pressed over a
    SendMouseEvents::SendEvents(1, onA);
    EXPECT_EQ(MouseProbeScript::s_Log, (Strings{"a:down", "a:enter", "a:over"}));
    Frame(true); // held, moved to b: the press drags, a is left for b
    MouseProbeScript::s_Log.clear();
    SendMouseEvents::SendEvents(1, onB);
    EXPECT_EQ(MouseProbeScript::s_Log, (Strings{"a:drag", "a:exit", "b:enter", "b:over"}));
    Frame(false); // released back over a: a click, since it is the pressed object
    MouseProbeScript::s_Log.clear();
    SendMouseEvents::SendEvents(1, onA);
    EXPECT_EQ(MouseProbeScript::s_Log, (Strings{"a:click", "a:up", "b:exit", "a:enter", "a:over"}));
    EXPECT_FALSE(HitInfo::op_Implicit(SendMouseEvents::GetMouseDownHit(1)));
    Frame(false); // staying on a: over every frame
    MouseProbeScript::s_Log.clear();
    SendMouseEvents::SendEvents(1, onA);
    EXPECT_EQ(MouseProbeScript::s_Log, (Strings{"a:over"}));

    // Released over another object: up without a click.
    Frame(true);
    SendMouseEvents::SendEvents(1, onA);
    Frame(false);
    MouseProbeScript::s_Log.clear();
    SendMouseEvents::SendEvents(1, onB);
    EXPECT_EQ(MouseProbeScript::s_Log, (Strings{"a:up", "a:exit", "b:enter", "b:over"}));

    // After SetMouseMoved the frame tests no hits: the object under the mouse is left.
    SendMouseEvents::SetMouseMoved();
    EXPECT_TRUE(SendMouseEvents::GetMouseUsed());
    Frame(false);
    MouseProbeScript::s_Log.clear();
    SendMouseEvents::DoSendMouseEvents(1);
    EXPECT_EQ(MouseProbeScript::s_Log, (Strings{"b:exit"}));
    EXPECT_FALSE(SendMouseEvents::GetMouseUsed());
    EXPECT_FALSE(HitInfo::op_Implicit(SendMouseEvents::GetLastHit(1)));
    // A hit without a target cannot be sent to.
    HitInfo empty{};
    ScriptingExceptionPtr raised =
        CatchManaged([&] { empty.SendMessage(scripting::StringNew("OnMouseOver")); });
    EXPECT_EQ(ExceptionClassName(raised), "System.NullReferenceException");
    // A hit has no plain native form: its references cannot cross.
    ScriptingExceptionPtr marshal = CatchManaged([&] { HitInfo::ConvertToNative(onA, nullptr); });
    EXPECT_EQ(ExceptionClassName(marshal), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(
        ExceptionMessage(marshal),
        "Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported.");
}

namespace
{
// Answers every ray with one object, and remembers the last question.
class AnsweringRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, int32_t, RaycastHit&) override
    {
        ++calls;
        lastRay = ray;
        lastDistance = maxDistance;
        lastMask = layerMask;
        return answer != nullptr;
    }
    GameObject* GetHitGameObject(const RaycastHit&) override { return answer; }
    int calls = 0;
    Ray lastRay;
    float lastDistance = 0.0f;
    uint32_t lastMask = 0;
    GameObject* answer = nullptr;
};
} // namespace

// A camera that sees the mouse asks the physics for the object on its ray and the 3D hit follows
// the answer; a mouse outside the camera, an event mask of 0, a frame after SetMouseMoved and a
// camera drawing into a texture (when such cameras are skipped) ask nothing, so the object is left.
TEST_F(MouseEvents, TheCamerasRayCastsFindTheObjectUnderTheMouse)
{
    RazezAraruz::GameObject* a = NewProbe("a");
    auto* camera = static_cast<RazezAraruz::Camera*>(NewGameObject("camera")->AddComponent(
        scripting::ClassGetSystemType(RazezAraruz::Camera::ManagedClass())));
    ASSERT_NE(camera, nullptr);
    auto* native = static_cast<::Camera*>(NativePtrFromManagedObject(ScriptingObjectPtr(camera)));
    ASSERT_NE(native, nullptr);
    RenderSurfaceBase surface;
    surface.width = 200;
    surface.height = 100;
    surface.isColor = 1;
    RenderSurfaceBase* colors[1] = {&surface};
    RenderTexture* textures[1] = {nullptr};
    CameraSetTargetBuffers(*native, nullptr, 1, colors, nullptr, textures);
    ASSERT_EQ(RazezAraruz::Camera::get_allCamerasCount(), 1);
    AnsweringRaycast physics;
    physics.answer = static_cast<GameObject*>(NativePtrFromManagedObject(ScriptingObjectPtr(a)));
    SetIRaycast(&physics);
    native->SetCullingMask(0x00FF00FFu);
    struct Case
    {
        const char* name;
        float x, y;
        int32_t eventMask;
        bool mouseUsed;
        Strings messages;
        int asked; // ray casts of the frame
    } cases[] = {
        {"the mouse in the camera's view", 100, 50, -1, false, {"a:enter", "a:over"}, 1},
        {"still there", 100, 50, -1, false, {"a:over"}, 1},
        {"the mouse right of the view", 250, 50, -1, false, {"a:exit"}, 0},
        {"back in the view", 20, 80, -1, false, {"a:enter", "a:over"}, 1},
        {"an event mask of 0", 20, 80, 0, false, {"a:exit"}, 0},
        {"the mouse used by the GUI", 100, 50, -1, true, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Frame(false);
        input->SetMousePosition(c.x, c.y);
        camera->set_eventMask(c.eventMask);
        if (c.mouseUsed)
            SendMouseEvents::SetMouseMoved();
        MouseProbeScript::s_Log.clear();
        const int before = physics.calls;
        SendMouseEvents::DoSendMouseEvents(1);
        EXPECT_EQ(MouseProbeScript::s_Log, c.messages);
        EXPECT_EQ(physics.calls - before, c.asked);
    }
    // The ray of the view's centre runs along the camera's view for the depth between the clip
    // planes, on the layers both masks let through (never the ray-ignoring layer 2).
    Frame(false);
    input->SetMousePosition(100, 50);
    camera->set_eventMask(0x0F0F0F0F);
    SendMouseEvents::DoSendMouseEvents(1);
    EXPECT_EQ(physics.lastMask, 0x00FF00FFu & 0x0F0F0F0Fu & ~4u);
    EXPECT_NEAR(physics.lastDistance, native->GetFar() - native->GetNear(), 1e-3f);
    EXPECT_TRUE(HitInfo::Compare(SendMouseEvents::GetLastHit(1), HitInfo{a, camera}));
    EXPECT_FALSE(HitInfo::op_Implicit(SendMouseEvents::GetLastHit(0))) << "no interface layer";
    EXPECT_FALSE(HitInfo::op_Implicit(SendMouseEvents::GetLastHit(2))) << "no 2D physics";
    // Nothing on the ray: a camera that clears its whole view leaves the object.
    physics.answer = nullptr;
    Frame(false);
    MouseProbeScript::s_Log.clear();
    SendMouseEvents::DoSendMouseEvents(1);
    EXPECT_EQ(MouseProbeScript::s_Log, (Strings{"a:exit"}));
    SetIRaycast(nullptr);
}
} // namespace enginetests
