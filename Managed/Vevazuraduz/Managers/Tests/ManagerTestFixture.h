#pragma once
// The manager-camera tests' shared fixture: a child camera with a given state that counts its
// updates and transitions, and a scripted-engine test that makes a manager with children.

#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Managers/ManagerSupport.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace enginetests
{
struct ChildTestCamera : Vevazuraduz::VirtualCameraBase
{
    SCRIPTING_OBJECT(ChildTestCamera, Vevazuraduz::VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/Tests/ChildTestCamera.members.inc"
    Vevazuraduz::CameraState m_TestState;
    RazezAraruz::Transform* m_TestLookAt;
    RazezAraruz::Transform* m_TestFollow;
    int m_Computes;
    int m_Transitions;
    float m_LastDeltaTime;
};

class ManagerTest : public ScriptedEngineTest
{
protected:
    template <class T>
    T* Add(::GameObject& object)
    {
        ::MonoBehaviour* behaviour = AddScript(object, T::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        return static_cast<T*>(behaviour->GetInstance());
    }
    RazezAraruz::GameObject* Wrapper(::GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    // A manager of kind T on a new object.
    template <class T>
    T* NewManager(const char* name)
    {
        T* manager = Add<T>(*NewGameObject(name));
        // The manager's status-text drawer makes the hidden host, whose script is listed then.
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::ScreenTextHost::ManagedClass())));
        return manager;
    }
    // A child camera under the manager, its state at a position with a shot score.
    ChildTestCamera* NewChild(Vevazuraduz::VirtualCameraBase* manager, const char* name,
                              Vevazuraduz::Vector3 position, int priority = 10)
    {
        ::GameObject* object = NewGameObject(name);
        Wrapper(object)->get_transform()->SetParent(manager->get_transform(), false);
        ChildTestCamera* child = Add<ChildTestCamera>(*object);
        if (child == nullptr)
            return nullptr;
        child->m_TestState = Vevazuraduz::CameraState::get_Default();
        child->m_TestState.BasePosition = position;
        child->m_Priority = priority;
        return child;
    }
    // The manager's frame: the clock moves by seconds, then the manager computes.
    void Frame(Vevazuraduz::VirtualCameraBase* manager, float seconds)
    {
        RunFrame(seconds);
        manager->ComputeState(Vevazuraduz::Vector3{0.0f, 1.0f, 0.0f}, seconds);
    }
    static std::string NameOf(Vevazuraduz::IVirtualCamera* camera)
    {
        return camera != nullptr ? Vevazuraduz::Utf8(camera->Name()) : std::string("(none)");
    }
};

inline float Distance(RazezAraruz::Vector3 a, RazezAraruz::Vector3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
} // namespace enginetests
