#pragma once
// Vevazuraduz.VirtualCameraBase: the abstract component every virtual camera derives from. It keeps
// the camera's entries in the VirtualCameraRegistry right as the camera is enabled ("OnEnable": the
// duplicate check, the parent refreshed, the active-list entry refreshed, the camera registered by
// depth), disabled, destroyed, re-parented or re-prioritised (at the next "Update"); finds its parent
// camera (the direct parent transform's camera, cached while playing, looked up at every read outside
// play); hands down the parent's look-at and follow targets; keeps the attached extensions and runs
// their post-stage callbacks for its own and its children's states (innermost camera first); tracks
// whether the previous frame's state may be damped from; builds an undamped state from its own
// transform; and builds blends for the manager cameras (none, a cut, for a zero-time or curveless
// definition or two missing cameras).
//
// A second enabled camera component on one game object switches itself off in "OnEnable" with the
// logged error "<object> has a second enabled virtual camera: <type> was disabled".
//
// The base's own virtuals are VirtualCameraBaseVirtuals, in slot order; the members it shares with
// IVirtualCamera fill both tables with one body (MEMBER_OVERRIDE_ALSO), so derived cameras override
// them once for both families. The abstract slots (State, LookAt, Follow, ComputeState) have bodies
// that log that the camera kind lacks them and answer the default, instead of calling through an
// empty slot.
//
// Also here: StandbyUpdateMode (Never 0, Always 1, RoundRobin 2), BlendHint (None 0, Spherical 1,
// Cylindrical 2, ScreenSpaceAim 3) and TransitionParams, the transition settings cameras embed.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/IVirtualCamera.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct CameraExtension;
struct VirtualCameraBase;
struct BlendDefinition;

enum class StandbyUpdateMode : std::int32_t
{
    Never = 0,
    Always = 1,
    RoundRobin = 2,
};

enum class BlendHint : std::int32_t
{
    None = 0,
    Spherical = 1,
    Cylindrical = 2,
    ScreenSpaceAim = 3,
};

// The stage after which a camera runs its extensions.
enum class PipelineStage : std::int32_t
{
    Body = 0,
    Aim = 1,
    Noise = 2,
    Final = 3,
};

// The camera going live, and the camera it comes from.
using CameraLiveEvent = RazezAraruz::Events::DurezEvent<IVirtualCamera*, IVirtualCamera*>;

struct TransitionParams
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/TransitionParams.members.inc"
};

using CameraExtensionList = scripting::List<CameraExtension*>;

// The base's virtuals, in slot order.
struct VirtualCameraBaseVirtuals
{
    void (*AddExtension)(scripting::Object*, CameraExtension*);
    void (*RemoveExtension)(scripting::Object*, CameraExtension*);
    scripting::String* (*get_Description)(scripting::Object*);
    CameraState (*get_State)(scripting::Object*);
    bool (*IsChildLive)(scripting::Object*, IVirtualCamera*);
    RazezAraruz::Transform* (*get_LookAt)(scripting::Object*);
    void (*set_LookAt)(scripting::Object*, RazezAraruz::Transform*);
    RazezAraruz::Transform* (*get_Follow)(scripting::Object*);
    void (*set_Follow)(scripting::Object*, RazezAraruz::Transform*);
    void (*ComputeState)(scripting::Object*, Vector3, float);
    void (*OnTransitionIn)(scripting::Object*, IVirtualCamera*, Vector3, float);
    void (*OnDestroy)(scripting::Object*);
    void (*OnTransformParentChanged)(scripting::Object*);
    void (*Start)(scripting::Object*);
    void (*OnValidate)(scripting::Object*);
    void (*OnEnable)(scripting::Object*);
    void (*OnDisable)(scripting::Object*);
    void (*Update)(scripting::Object*);
    void (*OnTargetWarped)(scripting::Object*, RazezAraruz::Transform*, Vector3);
};

// The first fixed text of the duplicate-camera error (after the object's name) and the second
// (after the type's name).
inline constexpr const char* kDuplicateCameraText = " has a second enabled virtual camera: ";
inline constexpr const char* kDuplicateCameraDisabledText = " was disabled";
// The default entry of the hidden-fields list.
inline constexpr const char* kHiddenScriptField = "m_Script";
// The queued priority before the first refresh.
inline constexpr std::int32_t kUnqueuedPriority = 2147483647;
// The deepest chain of parent cameras walked (a loop of parents stops here).
inline constexpr int kMaxCameraNesting = 64;

struct VirtualCameraBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(VirtualCameraBase, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.members.inc"

    const VirtualCameraBaseVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<VirtualCameraBaseVirtuals>(this);
    }
    // Dispatchers of the base's virtuals.
    void AddExtension(CameraExtension* extension)
    {
        Virtuals().AddExtension(this, extension);
    }
    void RemoveExtension(CameraExtension* extension)
    {
        Virtuals().RemoveExtension(this, extension);
    }
    CameraState State()
    {
        return Virtuals().get_State(this);
    }
    RazezAraruz::Transform* LookAt()
    {
        return Virtuals().get_LookAt(this);
    }
    RazezAraruz::Transform* Follow()
    {
        return Virtuals().get_Follow(this);
    }
    void ComputeState(Vector3 worldUp, float deltaTime)
    {
        Virtuals().ComputeState(this, worldUp, deltaTime);
    }
    void OnTransitionIn(IVirtualCamera* from, Vector3 worldUp, float deltaTime)
    {
        Virtuals().OnTransitionIn(this, from, worldUp, deltaTime);
    }
    void OnEnable()
    {
        Virtuals().OnEnable(this);
    }
    void OnDisable()
    {
        Virtuals().OnDisable(this);
    }
    void OnDestroy()
    {
        Virtuals().OnDestroy(this);
    }
    void OnTransformParentChanged()
    {
        Virtuals().OnTransformParentChanged(this);
    }
    void OnValidate()
    {
        Virtuals().OnValidate(this);
    }
    void Update()
    {
        Virtuals().Update(this);
    }

    // The camera's interface.
    IVirtualCamera* AsInterface()
    {
        return AsCamera(this);
    }
    // The camera's standby mode as the registry reads it.
    StandbyUpdateMode StandbyMode() const
    {
        return m_StandbyUpdateMode;
    }
    // The extensions attached (null before the first AddExtension).
    CameraExtensionList* Extensions() const
    {
        return m_Extensions;
    }
    std::int32_t QueuedPriority() const
    {
        return m_QueuedPriority;
    }
};

// The camera as its base class, or null for null, a blend endpoint or any other kind.
VirtualCameraBase* AsCameraBase(IVirtualCamera* camera);
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::StandbyUpdateMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::BlendHint)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::PipelineStage)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::TransitionParams)
