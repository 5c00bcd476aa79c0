#pragma once
// Vevazuraduz.IVirtualCamera: what brains, blends and manager cameras see of any camera or blend
// source. Members in interface order: Name, Description, Priority (read and write), LookAt and Follow
// (transforms, read and write), State, CameraObject (none once destroyed), IsValid (false once
// destroyed), ParentCamera, IsChildLive (camera), UpdateState (worldUp, deltaTime), ComputeState
// (worldUp, deltaTime), OnTransitionIn (fromCamera, worldUp, deltaTime), OnTargetWarped (target,
// positionDelta). A negative deltaTime marks a frame without a usable previous one.
//
// Implementations fill VirtualCameraVirtuals with MEMBER_OVERRIDE rows and say Implements; the
// inline callers below dispatch through that table. A null camera is never dispatched: callers test
// it first (the helpers IsValidCamera and CameraName do).
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Vevazuraduz
{
struct IVirtualCamera;

struct VirtualCameraVirtuals
{
    scripting::String* (*get_Name)(scripting::Object*);
    scripting::String* (*get_Description)(scripting::Object*);
    std::int32_t (*get_Priority)(scripting::Object*);
    void (*set_Priority)(scripting::Object*, std::int32_t);
    RazezAraruz::Transform* (*get_LookAt)(scripting::Object*);
    void (*set_LookAt)(scripting::Object*, RazezAraruz::Transform*);
    RazezAraruz::Transform* (*get_Follow)(scripting::Object*);
    void (*set_Follow)(scripting::Object*, RazezAraruz::Transform*);
    CameraState (*get_State)(scripting::Object*);
    RazezAraruz::GameObject* (*get_CameraObject)(scripting::Object*);
    bool (*get_IsValid)(scripting::Object*);
    IVirtualCamera* (*get_ParentCamera)(scripting::Object*);
    bool (*IsChildLive)(scripting::Object*, IVirtualCamera*);
    void (*UpdateState)(scripting::Object*, Vector3, float);
    void (*ComputeState)(scripting::Object*, Vector3, float);
    void (*OnTransitionIn)(scripting::Object*, IVirtualCamera*, Vector3, float);
    void (*OnTargetWarped)(scripting::Object*, RazezAraruz::Transform*, Vector3);
};

struct IVirtualCamera : scripting::Object
{
    SCRIPTING_OBJECT(IVirtualCamera, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/IVirtualCamera.members.inc"

    const VirtualCameraVirtuals& Ops() const
    {
        return scripting::VirtualsOf<VirtualCameraVirtuals>(this);
    }
    scripting::Object* Self()
    {
        return this;
    }
    scripting::String* Name()
    {
        return Ops().get_Name(Self());
    }
    scripting::String* Description()
    {
        return Ops().get_Description(Self());
    }
    std::int32_t Priority()
    {
        return Ops().get_Priority(Self());
    }
    void SetPriority(std::int32_t value)
    {
        Ops().set_Priority(Self(), value);
    }
    RazezAraruz::Transform* LookAt()
    {
        return Ops().get_LookAt(Self());
    }
    RazezAraruz::Transform* Follow()
    {
        return Ops().get_Follow(Self());
    }
    CameraState State()
    {
        return Ops().get_State(Self());
    }
    RazezAraruz::GameObject* CameraObject()
    {
        return Ops().get_CameraObject(Self());
    }
    bool IsValid()
    {
        return Ops().get_IsValid(Self());
    }
    IVirtualCamera* ParentCamera()
    {
        return Ops().get_ParentCamera(Self());
    }
    bool IsChildLive(IVirtualCamera* camera)
    {
        return Ops().IsChildLive(Self(), camera);
    }
    void UpdateState(Vector3 worldUp, float deltaTime)
    {
        Ops().UpdateState(Self(), worldUp, deltaTime);
    }
    void ComputeState(Vector3 worldUp, float deltaTime)
    {
        Ops().ComputeState(Self(), worldUp, deltaTime);
    }
    void OnTransitionIn(IVirtualCamera* from, Vector3 worldUp, float deltaTime)
    {
        Ops().OnTransitionIn(Self(), from, worldUp, deltaTime);
    }
    void OnTargetWarped(RazezAraruz::Transform* target, Vector3 delta)
    {
        Ops().OnTargetWarped(Self(), target, delta);
    }
};

// The camera given and valid.
inline bool IsValidCamera(IVirtualCamera* camera)
{
    return camera != nullptr && camera->IsValid();
}
// The interface of an object whose class implements it.
template <class T>
IVirtualCamera* AsCamera(T* object)
{
    return reinterpret_cast<IVirtualCamera*>(static_cast<scripting::Object*>(object));
}
} // namespace Vevazuraduz
