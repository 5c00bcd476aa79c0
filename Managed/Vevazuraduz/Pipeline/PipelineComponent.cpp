// PipelineComponent (see PipelineComponent.h).

#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
using RazezAraruz::Object;
using RazezAraruz::Transform;

bool Alive(const void* object)
{
    return object != nullptr && Object::IsAlive(static_cast<Object*>(const_cast<void*>(object)));
}
void LogMissingSlot(PipelineComponent* component, const char* slot)
{
    std::string text = "PipelineComponent: the component kind ";
    text += component->m_Class != nullptr ? component->m_Class->m_Name : std::string("?");
    text += " has no ";
    text += slot;
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}
// A target's position: its camera's output, else its transform's, else zero.
Vector3 TargetPosition(Transform* target, VirtualCameraBase* targetCamera)
{
    if (Alive(targetCamera))
        return targetCamera->State().get_OutputPosition();
    if (Alive(target))
        return target->get_position();
    return Vector3{0.0f, 0.0f, 0.0f};
}
Quaternion TargetRotation(Transform* target, VirtualCameraBase* targetCamera)
{
    if (Alive(targetCamera))
        return targetCamera->State().get_OutputOrientation();
    if (Alive(target))
        return target->get_rotation();
    return Quaternion::get_identity();
}
// Stores the target and looks up its camera and group (each none when absent).
void RefreshTriple(Transform* target, Transform*& cached, VirtualCameraBase*& camera,
                   VevazuraduzTargetGroup*& group)
{
    cached = target;
    camera = nullptr;
    group = nullptr;
    if (!Alive(target))
        return;
    camera = target->GetComponent<VirtualCameraBase>();
    group = target->GetComponent<VevazuraduzTargetGroup>();
}
} // namespace

bool PipelineComponent::IsValid()
{
    if (Virtuals().get_IsValid == nullptr)
    {
        LogMissingSlot(this, "IsValid");
        return false;
    }
    return Virtuals().get_IsValid(this);
}
void PipelineComponent::RunPrepareState(CameraState& state)
{
    if (Virtuals().PrepareState != nullptr)
        Virtuals().PrepareState(this, state);
}
PipelineStage PipelineComponent::Stage()
{
    if (Virtuals().get_Stage == nullptr)
    {
        LogMissingSlot(this, "Stage");
        return PipelineStage::Body;
    }
    return Virtuals().get_Stage(this);
}
void PipelineComponent::RunApplyStage(CameraState& state, float deltaTime)
{
    if (Virtuals().ApplyStage == nullptr)
    {
        LogMissingSlot(this, "ApplyStage");
        return;
    }
    Virtuals().ApplyStage(this, state, deltaTime);
}
void PipelineComponent::RunOnTargetWarped(Transform* target, Vector3 positionDelta)
{
    if (Virtuals().OnTargetWarped != nullptr)
        Virtuals().OnTargetWarped(this, target, positionDelta);
}

bool PipelineComponent::IsValidBody()
{
    LogMissingSlot(this, "IsValid");
    return false;
}
void PipelineComponent::PrepareStateBody(CameraState&) {}
PipelineStage PipelineComponent::StageBody()
{
    LogMissingSlot(this, "Stage");
    return PipelineStage::Body;
}
void PipelineComponent::ApplyStageBody(CameraState&, float)
{
    LogMissingSlot(this, "ApplyStage");
}
void PipelineComponent::OnTargetWarpedBody(Transform*, Vector3) {}

VirtualCameraBase* PipelineComponent::get_VirtualCamera()
{
    if (Alive(m_VcamOwner))
        return m_VcamOwner;
    m_VcamOwner = nullptr;
    if (!Alive(this))
        return nullptr;
    Transform* parent = get_transform()->get_parent();
    if (Alive(parent))
        m_VcamOwner = parent->GetComponent<VirtualCameraBase>();
    return m_VcamOwner;
}
Transform* PipelineComponent::get_FollowTarget()
{
    VirtualCameraBase* owner = get_VirtualCamera();
    return owner != nullptr ? owner->Follow() : nullptr;
}
Transform* PipelineComponent::get_LookAtTarget()
{
    VirtualCameraBase* owner = get_VirtualCamera();
    return owner != nullptr ? owner->LookAt() : nullptr;
}
void PipelineComponent::RefreshFollowTriple()
{
    Transform* target = get_FollowTarget();
    if (target != m_CachedFollowTarget)
        RefreshTriple(target, m_CachedFollowTarget, m_CachedFollowTargetVcam, m_CachedFollowTargetGroup);
}
void PipelineComponent::RefreshLookAtTriple()
{
    Transform* target = get_LookAtTarget();
    if (target != m_CachedLookAtTarget)
        RefreshTriple(target, m_CachedLookAtTarget, m_CachedLookAtTargetVcam, m_CachedLookAtTargetGroup);
}
VevazuraduzTargetGroup* PipelineComponent::get_FollowTargetGroup()
{
    RefreshFollowTriple();
    return Alive(m_CachedFollowTargetGroup) ? m_CachedFollowTargetGroup : nullptr;
}
VevazuraduzTargetGroup* PipelineComponent::get_LookAtTargetGroup()
{
    RefreshLookAtTriple();
    return Alive(m_CachedLookAtTargetGroup) ? m_CachedLookAtTargetGroup : nullptr;
}
Vector3 PipelineComponent::get_FollowTargetPosition()
{
    RefreshFollowTriple();
    return TargetPosition(m_CachedFollowTarget, m_CachedFollowTargetVcam);
}
Vector3 PipelineComponent::get_LookAtTargetPosition()
{
    RefreshLookAtTriple();
    return TargetPosition(m_CachedLookAtTarget, m_CachedLookAtTargetVcam);
}
Quaternion PipelineComponent::get_FollowTargetRotation()
{
    RefreshFollowTriple();
    return TargetRotation(m_CachedFollowTarget, m_CachedFollowTargetVcam);
}
Quaternion PipelineComponent::get_LookAtTargetRotation()
{
    RefreshLookAtTriple();
    return TargetRotation(m_CachedLookAtTarget, m_CachedLookAtTargetVcam);
}
CameraState PipelineComponent::get_OwnerState()
{
    VirtualCameraBase* owner = get_VirtualCamera();
    return owner != nullptr ? owner->State() : CameraState::get_Default();
}

#define SCRIPTING_MEMBERS_DEFINE PipelineComponent
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::PipelineComponent, Vevazuraduz::kVevazuraduzNamespace, "PipelineComponent",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::PipelineComponent;
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.members.inc"
}
