#pragma once
// Vevazuraduz.PipelineComponent: the abstract base of the components that make one stage (body, aim
// or noise) of a standard virtual camera's pipeline. They live on a hidden child object of the
// camera's object; the camera sorts them by stage and calls them in order as it computes its state.
//
// The base finds its owner camera through the parent transform (the VirtualCameraBase of the
// parent's object, cached until it is destroyed) and keeps two triples, one for the follow target
// and one for the look-at target: the transform for which the entries were looked up, that
// target's virtual camera and its target group. Every accessor compares the current target with
// the cached one first, so a change of target is seen on the next access whichever accessor comes
// first; the component lookups run only then.
//
// Target positions and rotations come from a target camera's output state when the target has a
// virtual camera, else from the target's transform; with no target they are zero and identity, and
// OwnerState is the default state without an owner.
//
// The virtual slots, in order: IsValid, PrepareState, Stage, ApplyStage (deltaTime < 0: no previous
// frame, nothing damped), OnTargetWarped. PrepareState and OnTargetWarped do nothing here; the
// abstract ones log that the component kind lacks them when called through an empty slot and answer
// "not valid" or the body stage.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/CameraState.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct VevazuraduzTargetGroup;

struct PipelineComponentVirtuals
{
    bool (*get_IsValid)(scripting::Object*);
    void (*PrepareState)(scripting::Object*, CameraState&);
    PipelineStage (*get_Stage)(scripting::Object*);
    void (*ApplyStage)(scripting::Object*, CameraState&, float);
    void (*OnTargetWarped)(scripting::Object*, RazezAraruz::Transform*, Vector3);
};

struct PipelineComponent : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PipelineComponent, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.members.inc"

    const PipelineComponentVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<PipelineComponentVirtuals>(this);
    }
    // The slots, each checked for an empty entry first.
    bool IsValid();
    void RunPrepareState(CameraState& state);
    PipelineStage Stage();
    void RunApplyStage(CameraState& state, float deltaTime);
    void RunOnTargetWarped(RazezAraruz::Transform* target, Vector3 positionDelta);

private:
    void RefreshFollowTriple();
    void RefreshLookAtTriple();
};
} // namespace Vevazuraduz
