// RazezAraruz.SendMouseEvents over the engine's input manager: the messages of a press, a drag, a
// release and a move between two objects, and the frame after SetMouseMoved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMouseEvents.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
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
    void OnMouseDown() { Record("down"); }
    void OnMouseClick() { Record("click"); }
    void OnMouseUp() { Record("up"); }
    void OnMouseDrag() { Record("drag"); }
    void OnMouseEnter() { Record("enter"); }
    void OnMouseOver() { Record("over"); }
    void OnMouseExit() { Record("exit"); }
};
std::vector<std::string> MouseProbeScript::s_Log;
} // namespace enginetests

SCRIPTING_CLASS(enginetests::MouseProbeScript, "ExportFixture", "MouseProbeScript",
                enginetests::kExportTestAssembly)
{
    SCRIPTING_METHOD(OnMouseDown);
    SCRIPTING_METHOD(OnMouseClick);
    SCRIPTING_METHOD(OnMouseUp);
    SCRIPTING_METHOD(OnMouseDrag);
    SCRIPTING_METHOD(OnMouseEnter);
    SCRIPTING_METHOD(OnMouseOver);
    SCRIPTING_METHOD(OnMouseExit);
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
            if (Object* object = FindObjectInInstanceIDMap(*it))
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
}
} // namespace enginetests
