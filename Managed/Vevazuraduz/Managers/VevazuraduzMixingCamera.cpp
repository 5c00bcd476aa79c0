// VevazuraduzMixingCamera (see VevazuraduzMixingCamera.h).

#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Managers/ManagerSupport.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
using RazezAraruz::Transform;

namespace
{
// Folds the states of up to eight child cameras into one state by weight. The methods that deal
// with children first call ValidateListOfChildren, which fills the child array and the
// camera-to-slot map together, and InvalidateListOfChildren drops both, so slot numbers follow the
// child order of the last gathering. Weights live in eight separate fields that GetWeightAt and
// SetWeightAt address by slot. ComputeState reads weights and child states and writes m_State and
// m_LiveChild; the getters for those two only return what it left there.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}
// The Alive test comes first, so a null or destroyed camera is not asked whether it is enabled.
bool ActiveAndEnabled(VirtualCameraBase* camera)
{
    return Alive(camera) && camera->get_isActiveAndEnabled();
}
std::string ObjectName(RazezAraruz::Object* object)
{
    return Alive(object) ? Utf8(object->get_name()) : std::string(kNoCameraPlaceholder);
}
} // namespace

// With equal starting weights untouched children mix evenly: two children at 0.5 give a total of
// 1.0, so the second is blended in at 0.5 / 1.0 = 0.5.
void VevazuraduzMixingCamera::Construct()
{
    m_ChildWeight0 = m_ChildWeight1 = m_ChildWeight2 = m_ChildWeight3 = 0.5f;
    m_ChildWeight4 = m_ChildWeight5 = m_ChildWeight6 = m_ChildWeight7 = 0.5f;
    m_State = CameraState::get_Default();
    VirtualCameraBase::Construct();
}

CameraState VevazuraduzMixingCamera::get_State()
{
    return m_State;
}
Transform* VevazuraduzMixingCamera::get_LookAt()
{
    return m_LookAtTarget;
}
void VevazuraduzMixingCamera::set_LookAt(Transform* value)
{
    m_LookAtTarget = value;
}
Transform* VevazuraduzMixingCamera::get_Follow()
{
    return m_FollowTarget;
}
void VevazuraduzMixingCamera::set_Follow(Transform* value)
{
    m_FollowTarget = value;
}
VirtualCameraBase* VevazuraduzMixingCamera::get_LiveChild()
{
    return m_LiveChild;
}
void VevazuraduzMixingCamera::set_LiveChild(VirtualCameraBase* value)
{
    m_LiveChild = value;
}
// Hands out the cached array itself, not a copy. It can hold more than eight cameras, and a caller
// that keeps it has an outdated list after the next invalidation.
scripting::Array* VevazuraduzMixingCamera::get_ChildCameras()
{
    ValidateListOfChildren();
    return m_ChildCameras;
}

// Returns the weight as stored, negative values included; ComputeState does its own clamping.
float VevazuraduzMixingCamera::GetWeightAt(std::int32_t slot)
{
    switch (slot)
    {
        case 0:
            return m_ChildWeight0;
        case 1:
            return m_ChildWeight1;
        case 2:
            return m_ChildWeight2;
        case 3:
            return m_ChildWeight3;
        case 4:
            return m_ChildWeight4;
        case 5:
            return m_ChildWeight5;
        case 6:
            return m_ChildWeight6;
        case 7:
            return m_ChildWeight7;
        default:
            break;
    }
    const std::string text = "Mixing camera " + ObjectName(this) + ": no weight slot " + std::to_string(slot);
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
    return 0.0f;
}
// Stores the value unchecked. Negative weights are raised to 0 only by OnValidate, so one set from
// code stays negative until then.
void VevazuraduzMixingCamera::SetWeightAt(std::int32_t slot, float weight)
{
    switch (slot)
    {
        case 0:
            m_ChildWeight0 = weight;
            return;
        case 1:
            m_ChildWeight1 = weight;
            return;
        case 2:
            m_ChildWeight2 = weight;
            return;
        case 3:
            m_ChildWeight3 = weight;
            return;
        case 4:
            m_ChildWeight4 = weight;
            return;
        case 5:
            m_ChildWeight5 = weight;
            return;
        case 6:
            m_ChildWeight6 = weight;
            return;
        case 7:
            m_ChildWeight7 = weight;
            return;
        default:
            break;
    }
    const std::string text = "Mixing camera " + ObjectName(this) + ": no weight slot " + std::to_string(slot);
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}
namespace
{
void LogNotAChild(VevazuraduzMixingCamera* mixer, VirtualCameraBase* camera)
{
    const std::string text = "Mixing camera " + ObjectName(mixer) + ": " + ObjectName(camera) +
                             " is not one of its first eight children";
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}
} // namespace
// Finds the slot through the map, which exists only after the gathering above it. A ninth child is
// in the child array but not in the map, so it takes the logging path like a stranger. A result of
// 0 can therefore be a real weight or a failed lookup.
float VevazuraduzMixingCamera::GetWeightOf(VirtualCameraBase* camera)
{
    ValidateListOfChildren();
    std::int32_t slot = -1;
    if (camera != nullptr && m_IndexMap != nullptr && m_IndexMap->TryGetValue(camera, slot))
        return GetWeightAt(slot);
    LogNotAChild(this, camera);
    return 0.0f;
}
void VevazuraduzMixingCamera::SetWeightOf(VirtualCameraBase* camera, float weight)
{
    ValidateListOfChildren();
    std::int32_t slot = -1;
    if (camera != nullptr && m_IndexMap != nullptr && m_IndexMap->TryGetValue(camera, slot))
    {
        SetWeightAt(slot, weight);
        return;
    }
    LogNotAChild(this, camera);
}

// The three fields go together: ValidateListOfChildren tests only the array, and the live child
// may no longer be a child at all. m_LiveChild stays null until the next ComputeState.
void VevazuraduzMixingCamera::InvalidateListOfChildren()
{
    m_ChildCameras = nullptr;
    m_IndexMap = nullptr;
    m_LiveChild = nullptr;
}
void VevazuraduzMixingCamera::OnTransformChildrenChanged()
{
    InvalidateListOfChildren();
}
void VevazuraduzMixingCamera::OnEnable()
{
    OnEnableBody();
    InvalidateListOfChildren();
}
// Only a lower bound is applied. Weights need not add up to 1, since ComputeState divides by the
// running total.
void VevazuraduzMixingCamera::OnValidate()
{
    OnValidateBody();
    for (std::int32_t slot = 0; slot < kMixingSlotCount; ++slot)
        if (GetWeightAt(slot) < 0.0f)
            SetWeightAt(slot, 0.0f);
}
void VevazuraduzMixingCamera::ValidateListOfChildren()
{
    if (m_ChildCameras != nullptr)
        return;
    m_IndexMap = MixingIndexMap::New();
    m_ChildCameras = CollectDirectChildCameras(this);
    const std::int32_t count = ChildCount(m_ChildCameras);
    // With ten children, slots 0 to 7 enter the map while children 8 and 9 are found only in the
    // array.
    for (std::int32_t slot = 0; slot < count && slot < kMixingSlotCount; ++slot)
        m_IndexMap->Set(ChildAt(m_ChildCameras, slot), slot);
}

// Uses the same tests as ComputeState, so several children can be live at once, not just the one
// in m_LiveChild. Keep both in step when changing either.
bool VevazuraduzMixingCamera::IsChildLive(IVirtualCamera* camera)
{
    ValidateListOfChildren();
    const std::int32_t count = ChildCount(m_ChildCameras);
    for (std::int32_t slot = 0; slot < count && slot < kMixingSlotCount; ++slot)
    {
        VirtualCameraBase* child = ChildAt(m_ChildCameras, slot);
        if (child != nullptr && child->AsInterface() == camera)
            return GetWeightAt(slot) > kMixingWeightEpsilon && ActiveAndEnabled(child);
    }
    return false;
}
// Applies neither the slot limit nor a weight test, so a child whose weight is raised later has
// already been told of the jump.
void VevazuraduzMixingCamera::OnTargetWarped(Transform* target, Vector3 positionDelta)
{
    ValidateListOfChildren();
    const std::int32_t count = ChildCount(m_ChildCameras);
    for (std::int32_t i = 0; i < count; ++i)
        if (VirtualCameraBase* child = ChildAt(m_ChildCameras, i); Alive(child))
            child->AsInterface()->OnTargetWarped(target, positionDelta);
    OnTargetWarpedBody(target, positionDelta);
}
void VevazuraduzMixingCamera::OnTransitionIn(IVirtualCamera* fromCamera, Vector3 worldUp, float deltaTime)
{
    OnTransitionInBody(fromCamera, worldUp, deltaTime);
    ValidateListOfChildren();
    const std::int32_t count = ChildCount(m_ChildCameras);
    for (std::int32_t slot = 0; slot < count && slot < kMixingSlotCount; ++slot)
    {
        VirtualCameraBase* child = ChildAt(m_ChildCameras, slot);
        // Children that ComputeState would skip are not told of the transition.
        if (ActiveAndEnabled(child) && GetWeightAt(slot) > kMixingWeightEpsilon)
            child->AsInterface()->OnTransitionIn(fromCamera, worldUp, deltaTime);
    }
    // Runs last so that m_State is built from the children's states after they have handled the
    // transition.
    ComputeState(worldUp, deltaTime);
}
// The up vector is unused here, because the children's finished states are only read and mixed. If
// no child contributes, m_State keeps its earlier value and m_LiveChild is null.
void VevazuraduzMixingCamera::ComputeState(Vector3, float deltaTime)
{
    ValidateListOfChildren();
    m_LiveChild = nullptr;
    float largest = 0.0f;
    float total = 0.0f;
    const std::int32_t count = ChildCount(m_ChildCameras);
    for (std::int32_t slot = 0; slot < count && slot < kMixingSlotCount; ++slot)
    {
        VirtualCameraBase* child = ChildAt(m_ChildCameras, slot);
        if (!ActiveAndEnabled(child))
            continue;
        const float raw = GetWeightAt(slot);
        const float weight = raw > 0.0f ? raw : 0.0f;
        if (!(weight > kMixingWeightEpsilon))
            continue;
        total += weight;
        // For the first contributor the total is its own weight, so its state replaces last
        // frame's result instead of blending with it.
        if (weight == total)
            m_State = child->State();
        else
            m_State = CameraState::Lerp(m_State, child->State(), weight / total);
        if (weight > largest)
        {
            largest = weight;
            m_LiveChild = child;
        }
    }
    // Extensions run once on the mixed result, after the fold, not once for each child.
    RunExtensions(this, PipelineStage::Final, m_State, deltaTime);
}

// The same member table is included in the header to declare, here to define and below to
// register, so a member added to it reaches all three.
#define SCRIPTING_MEMBERS_DEFINE VevazuraduzMixingCamera
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::VevazuraduzMixingCamera, Vevazuraduz::kVevazuraduzNamespace,
                "VevazuraduzMixingCamera", Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzMixingCamera");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.members.inc"
}
