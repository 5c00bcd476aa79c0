#pragma once
// Vevazuraduz.VevazuraduzVirtualCamera: the standard virtual camera. Its state is computed each
// update by a pipeline of stage components (body, aim, noise) kept on a hidden child object marked
// by a PipelineHost; after each stage the extensions of the camera and of its enclosing manager
// cameras adjust the state. The computed position and rotation are written back to the camera's
// own transform (position only with a follow target, rotation only with a look-at target) unless
// SuppressTransformWrite is set.
//
// CalculateState: the state from the transform and lens (the lens then takes the output camera's
// projection settings from the state), the reference look-at point (a target camera's output
// position, else the target's position), every component's PrepareState, then the components in
// stage order, each stage's extension callbacks run once, after the stage's last component and
// before any later stage, stages without components included; the aim stage sets IgnoreLookAt
// when no aim component is present. ComputeState runs it with deltaTime −1 when the previous state
// may not be damped from.
//
// The pipeline object: found among the children by its marker (every marked child contributes its
// enabled components, the last one is the object), created under the name "Pipeline" when there is
// none, repaired when the stored reference points under another object (as after a copy), hidden
// from the hierarchy and inspector unless the registry's ShowHiddenPipelineObjects is set, and made
// visible again when the camera is destroyed. Editing tools may replace the creation and the
// destruction through the class-wide CreatePipelineHook and DestroyPipelineHook. Adding a component
// replaces the stage's existing one.
//
// "OnEnable" resets the state to the transform's pose and drops the pipeline; data loaded at version
// 20170926 or older with a follow target and no body gains a Transposer body, and with a look-at
// target and no aim a Composer aim (the body first).
//
// Threads: main thread.

#include <cstdint>

#include "Managed/Vevazuraduz/Core/LensProperties.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct VevazuraduzVirtualCamera;

// The name given to a created pipeline object (also passed to the create hook).
inline constexpr const char* kPipelineObjectName = "Pipeline";
// The stage value after the last stage.
inline constexpr std::int32_t kPipelineStageEnd = 4;
// The last data version whose cameras get default stages on enable.
inline constexpr std::int32_t kLastUpgradedDataVersion = 20170926;
// Hide flags of a hidden pipeline object: bit 1 (hierarchy) and bit 2 (inspector).
inline constexpr std::int32_t kPipelineHideBits = 1 | 2;

// (camera, name, components to copy or null) → the new pipeline object's transform.
struct CreatePipelineDelegate : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(CreatePipelineDelegate, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/CreatePipelineDelegate.members.inc"
};
// (pipeline object) → nothing.
struct DestroyPipelineDelegate : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(DestroyPipelineDelegate, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/DestroyPipelineDelegate.members.inc"
};

struct VevazuraduzVirtualCameraStatics
{
    CreatePipelineDelegate* CreatePipelineHook;
    DestroyPipelineDelegate* DestroyPipelineHook;
};

struct VevazuraduzVirtualCamera : VirtualCameraBase
{
    SCRIPTING_OBJECT(VevazuraduzVirtualCamera, VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.members.inc"

    static VevazuraduzVirtualCameraStatics* Statics();
    // The first pipeline component of class T (or derived from it), or null.
    template <class T>
    T* GetPipelineComponentOf()
    {
        return static_cast<T*>(PipelineComponentOfClass(T::ManagedClass()));
    }
    template <class T>
    T* AddPipelineComponentOf()
    {
        return static_cast<T*>(AddPipelineComponentOfClass(T::ManagedClass()));
    }
    template <class T>
    void DestroyPipelineComponentOf()
    {
        DestroyPipelineComponentOfClass(T::ManagedClass());
    }
    PipelineComponent* PipelineComponentOfClass(scripting::ClassRecord* klass);
    PipelineComponent* AddPipelineComponentOfClass(scripting::ClassRecord* klass);
    void DestroyPipelineComponentOfClass(scripting::ClassRecord* klass);
    // The pipeline's length and entries (after a refresh).
    std::size_t PipelineLength();
    PipelineComponent* PipelineAt(std::size_t index);

private:
    PipelineStage AdvanceStage(CameraState& state, float deltaTime, std::int32_t from, std::int32_t to,
                               bool hasAim);
};
} // namespace Vevazuraduz
