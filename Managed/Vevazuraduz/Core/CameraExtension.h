#pragma once
// Vevazuraduz.CameraExtension: the abstract base of components that adjust a virtual camera's state
// after its pipeline stages. An extension sits on the object of a VirtualCameraBase: it connects to
// that camera when the engine creates it ("Awake") and disconnects on "OnDestroy"; the camera then
// calls RunPostStageCallback after each stage for every state it builds, its children's included.
// VirtualCamera is the camera on the extension's own object, looked up again once the cached one is
// gone. Every connect or disconnect drops the per-camera records; GetPerCameraState makes a
// camera's record (of the class the extension chooses, with its parameterless constructor) on first
// use, and GetAllPerCameraStates lists them in the map's order.
//
// An extension on an object without a virtual camera logs "<object>: a camera extension needs a
// virtual camera on its object" and stays unattached. A record of another class than asked for is
// logged and answered as null.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
using ExtraStateMap = scripting::Dictionary<IVirtualCamera*, scripting::Object*>;
using ExtraStateList = scripting::List<scripting::Object*>;

inline constexpr const char* kExtensionWithoutCameraText =
    ": a camera extension needs a virtual camera on its object";

struct CameraExtensionVirtuals
{
    void (*ConnectToCamera)(scripting::Object*, bool);
    void (*PostStageCallback)(scripting::Object*, VirtualCameraBase*, PipelineStage, CameraState&, float);
    void (*OnTargetWarped)(scripting::Object*, RazezAraruz::Transform*, Vector3);
};

struct CameraExtension : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(CameraExtension, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/CameraExtension.members.inc"

    const CameraExtensionVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<CameraExtensionVirtuals>(this);
    }
    void ConnectToCamera(bool connect)
    {
        Virtuals().ConnectToCamera(this, connect);
    }
    void PostStageCallback(VirtualCameraBase* camera, PipelineStage stage, CameraState& state,
                           float deltaTime)
    {
        Virtuals().PostStageCallback(this, camera, stage, state, deltaTime);
    }
    void OnTargetWarped(RazezAraruz::Transform* target, Vector3 delta)
    {
        Virtuals().OnTargetWarped(this, target, delta);
    }

    template <class T>
    T* GetPerCameraState(IVirtualCamera* camera)
    {
        return static_cast<T*>(PerCameraStateOf(camera, T::ManagedClass()));
    }
    template <class T>
    ExtraStateList* GetAllPerCameraStates()
    {
        return AllPerCameraStatesOf(T::ManagedClass());
    }
    // The camera's record of the class (made on first use), or null for a null camera, a class that
    // cannot be made, or a record of another class (logged).
    scripting::Object* PerCameraStateOf(IVirtualCamera* camera, scripting::ClassRecord* klass);
    // Every record, each of the class (others are logged and left out).
    ExtraStateList* AllPerCameraStatesOf(scripting::ClassRecord* klass);
};
} // namespace Vevazuraduz
