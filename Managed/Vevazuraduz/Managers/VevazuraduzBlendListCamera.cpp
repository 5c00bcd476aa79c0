// VevazuraduzBlendListCamera and its Instruction record (see VevazuraduzBlendListCamera.h).

#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Managers/ManagerSupport.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
using RazezAraruz::Transform;

// Minus one in both fields means the list is not running: the index selects no instruction, and
// AdvanceCurrentInstruction takes a negative activation time as not live. Like C# field
// initializers, the values are set before the base constructor runs.
void VevazuraduzBlendListCamera::Construct()
{
    m_State = CameraState::get_Default();
    m_ActivationTime = -1.0f;
    m_CurrentInstruction = -1;
    VirtualCameraBase::Construct();
}

// A missing array counts as empty, so callers need no null test of their own.
std::int32_t VevazuraduzBlendListCamera::InstructionCount()
{
    return m_Instructions != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(m_Instructions)) : 0;
}
// Returns a pointer into the array's storage, not a copy, so ValidateInstructions can edit the
// record through it. The idle index -1 gives null, which ComputeState relies on.
BlendListInstruction* VevazuraduzBlendListCamera::InstructionAt(std::int32_t index)
{
    if (index < 0 || index >= InstructionCount())
        return nullptr;
    return scripting::ArrayData<Instruction>(m_Instructions) + index;
}

scripting::String* VevazuraduzBlendListCamera::get_Description()
{
    return ManagerDescription(m_ActiveBlend, m_CurrentChild);
}
CameraState VevazuraduzBlendListCamera::get_State()
{
    return m_State;
}
bool VevazuraduzBlendListCamera::IsChildLive(IVirtualCamera* camera)
{
    return IsChildOrBlended(camera, m_CurrentChild, m_ActiveBlend);
}
Transform* VevazuraduzBlendListCamera::get_LookAt()
{
    return InheritedLookAt(m_LookAt);
}
void VevazuraduzBlendListCamera::set_LookAt(Transform* value)
{
    m_LookAt = value;
}
Transform* VevazuraduzBlendListCamera::get_Follow()
{
    return InheritedFollow(m_Follow);
}
void VevazuraduzBlendListCamera::set_Follow(Transform* value)
{
    m_Follow = value;
}
IVirtualCamera* VevazuraduzBlendListCamera::get_CurrentChild()
{
    return m_CurrentChild;
}
void VevazuraduzBlendListCamera::set_CurrentChild(IVirtualCamera* value)
{
    m_CurrentChild = value;
}
IVirtualCamera* VevazuraduzBlendListCamera::get_IncomingFrom()
{
    return m_IncomingFrom;
}
void VevazuraduzBlendListCamera::set_IncomingFrom(IVirtualCamera* value)
{
    m_IncomingFrom = value;
}
bool VevazuraduzBlendListCamera::get_IsInBlend()
{
    return m_ActiveBlend != nullptr;
}
CameraBlend* VevazuraduzBlendListCamera::get_ActiveBlend()
{
    return m_ActiveBlend;
}
// Reading this can have effects: if the child list was dropped, it is rebuilt here, which
// validates the instructions and ends a running blend.
scripting::Array* VevazuraduzBlendListCamera::get_ChildCameras()
{
    RefreshChildren();
    return m_ChildCameras;
}

// Clears what was gathered while last enabled, so the next update collects the children again. The
// instruction index and its start time are reset in OnTransitionIn instead.
void VevazuraduzBlendListCamera::OnEnable()
{
    OnEnableBody();
    m_CurrentChild = nullptr;
    m_ChildCameras = nullptr;
    m_ActiveBlend = nullptr;
    HookStatusDrawer(this, ManagedClass(), "DrawStatusText", &m_StatusTextDrawer, true);
}
void VevazuraduzBlendListCamera::OnDisable()
{
    OnDisableBody();
    HookStatusDrawer(this, ManagedClass(), "DrawStatusText", &m_StatusTextDrawer, false);
}
// Drops the list without rebuilding it; the next RefreshChildren does that. With the current child
// cleared too, ComputeState treats its next choice as a new activation.
void VevazuraduzBlendListCamera::OnTransformChildrenChanged()
{
    m_ChildCameras = nullptr;
    m_CurrentChild = nullptr;
}
void VevazuraduzBlendListCamera::DrawStatusText()
{
    DrawManagerStatus(this, m_ShowStatusText);
}

// A null list is the sign that a rebuild is due, so repeated calls cost nothing. Instructions are
// checked only after a rebuild, not on each update.
void VevazuraduzBlendListCamera::RefreshChildren()
{
    if (m_ChildCameras != nullptr)
        return;
    m_ChildCameras = CollectDirectChildCameras(this);
    ValidateInstructions();
}
// Clears cameras that are not direct children but keeps their instructions, so later indices do
// not shift. Such a step still takes its hold time, while ComputeState leaves the previous child
// live.
void VevazuraduzBlendListCamera::ValidateInstructions()
{
    if (m_Instructions == nullptr)
        m_Instructions = scripting::ArrayNew(scripting::ManagedClassOf<Instruction>::Get(), 0, nullptr);
    const std::int32_t count = InstructionCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Instruction* instruction = InstructionAt(i);
        if (instruction->m_VirtualCamera != nullptr &&
            !IsDirectChildCamera(this, instruction->m_VirtualCamera))
            instruction->m_VirtualCamera = nullptr;
    }
    // The blend may refer to cameras that are no longer children, so it does not survive a
    // rebuild.
    m_ActiveBlend = nullptr;
}
// Moves at most one step per call and never wraps: the last instruction stays current, whatever
// its hold, until the list is entered again.
void VevazuraduzBlendListCamera::AdvanceCurrentInstruction()
{
    const std::int32_t count = InstructionCount();
    if (ChildCount(m_ChildCameras) == 0 || m_ActivationTime < 0.0f || count == 0)
    {
        m_CurrentInstruction = -1;
        m_ActivationTime = -1.0f;
        m_ActiveBlend = nullptr;
        return;
    }
    // Also pulls the index back when the array has become shorter: with two instructions, index 4
    // becomes 1.
    if (m_CurrentInstruction >= count - 1)
    {
        m_CurrentInstruction = count - 1;
        return;
    }
    const float now = RazezAraruz::Time::get_time();
    // The first update after OnTransitionIn lands here, and the first hold is counted from this
    // moment.
    if (m_CurrentInstruction < 0)
    {
        m_CurrentInstruction = 0;
        m_ActivationTime = now;
        return;
    }
    const float hold = InstructionAt(m_CurrentInstruction)->m_Hold;
    // The comparison is strict and a negative hold counts as zero. With a hold of 2 started at
    // 5.0, time 7.0 stays and 7.1 advances. The next hold starts at 7.1, so the overshoot is not
    // carried over.
    if (now - m_ActivationTime > (hold > 0.0f ? hold : 0.0f))
    {
        m_ActivationTime = now;
        ++m_CurrentInstruction;
    }
}

// Restarts the list from its first instruction. The fields must be set before ComputeState, which
// moves from -1 to instruction 0 within this same call and hands m_IncomingFrom on to the chosen
// child.
void VevazuraduzBlendListCamera::OnTransitionIn(IVirtualCamera* fromCamera, Vector3 worldUp, float deltaTime)
{
    OnTransitionInBody(fromCamera, worldUp, deltaTime);
    m_ActivationTime = RazezAraruz::Time::get_time();
    m_CurrentInstruction = -1;
    m_CurrentChild = nullptr;
    m_ActiveBlend = nullptr;
    m_IncomingFrom = fromCamera;
    ComputeState(worldUp, deltaTime);
}

void VevazuraduzBlendListCamera::OnTargetWarped(Transform* target, Vector3 positionDelta)
{
    RefreshChildren();
    const std::int32_t count = ChildCount(m_ChildCameras);
    // The list can still hold children destroyed since it was collected, so each one is tested
    // before the call.
    for (std::int32_t i = 0; i < count; ++i)
        if (VirtualCameraBase* child = ChildAt(m_ChildCameras, i); RazezAraruz::Object::IsAlive(child))
            child->AsInterface()->OnTargetWarped(target, positionDelta);
    OnTargetWarpedBody(target, positionDelta);
}

// Picks the instruction, switches the child if it changed, then takes the state from the running
// blend or, without one, from the child. Children are refreshed first because that may clear
// instruction cameras and the blend used further down.
void VevazuraduzBlendListCamera::ComputeState(Vector3 worldUp, float deltaTime)
{
    // Without a valid previous state the update counts as a reset: the negative time ends a
    // running blend below.
    if (!get_PreviousStateValid())
        deltaTime = -1.0f;
    RefreshChildren();
    AdvanceCurrentInstruction();
    Instruction* current = InstructionAt(m_CurrentInstruction);
    VirtualCameraBase* best = current != nullptr ? current->m_VirtualCamera : nullptr;
    // A step whose camera is missing or destroyed skips the switch, so the current child and its
    // blend carry on.
    if (RazezAraruz::Object::IsAlive(best))
    {
        RazezAraruz::GameObject* object = best->get_gameObject();
        // An inactive child is switched on and updated right away, so that its state is current
        // before it is used below.
        if (!object->get_activeInHierarchy())
        {
            object->SetActive(true);
            best->AsInterface()->UpdateState(worldUp, deltaTime);
        }
        IVirtualCamera* previous = m_CurrentChild;
        m_CurrentChild = best->AsInterface();
        if (m_CurrentChild != previous)
        {
            m_CurrentChild->OnTransitionIn(previous, worldUp, deltaTime);
            VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
            registry->RaiseCameraActivatedEvent(m_CurrentChild, previous);
            // Blending needs a camera to leave and a step after the first; the first instruction's
            // blend setting is not used. A null result from BuildBlend means a cut and raises the
            // cut event.
            if (previous != nullptr && m_CurrentInstruction > 0)
            {
                m_ActiveBlend = BuildBlend(previous, m_CurrentChild, current->m_Blend, m_ActiveBlend);
                if (m_ActiveBlend == nullptr)
                    registry->RaiseCameraCutEvent(m_CurrentChild);
            }
        }
    }

    bool blended = false;
    if (m_ActiveBlend != nullptr)
    {
        // With a duration of 1 and 0.3 elapsed, a 0.1 s frame gives 0.4 and the blend goes on. A
        // negative time adds the whole duration, giving 1.3, so the blend ends now.
        m_ActiveBlend->Elapsed += deltaTime >= 0.0f ? deltaTime : m_ActiveBlend->Duration;
        if (m_ActiveBlend->Duration <= m_ActiveBlend->Elapsed || !m_ActiveBlend->get_IsValid())
            m_ActiveBlend = nullptr;
        else
        {
            m_ActiveBlend->UpdateState(worldUp, deltaTime);
            m_State = m_ActiveBlend->get_State();
            blended = true;
        }
    }
    // Also reached in the frame in which a blend ends, so there is no gap between the last mix and
    // the child's own state. Without a child, m_State keeps its previous value.
    if (!blended && m_CurrentChild != nullptr)
    {
        if (m_IncomingFrom != nullptr)
            m_CurrentChild->OnTransitionIn(m_IncomingFrom, worldUp, deltaTime);
        m_State = m_CurrentChild->State();
    }
    // The outgoing camera counts for one update only; left set, it would start the child's
    // transition again on each later update.
    m_IncomingFrom = nullptr;
    RunExtensions(this, PipelineStage::Final, m_State, deltaTime);
    set_PreviousStateValid(true);
}

#define SCRIPTING_MEMBERS_DEFINE VevazuraduzBlendListCamera
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BlendListInstruction
#include "Managed/Vevazuraduz/Managers/BlendListInstruction.members.inc"

namespace
{
void DescribeInstruction(scripting::ClassBuilder<BlendListInstruction>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/BlendListInstruction.members.inc"
}
} // namespace
} // namespace Vevazuraduz

// The instruction record, nested in the camera's class (stored inside it, so the serializer steps in).
scripting::ClassRecord* scripting::ManagedClassOf<Vevazuraduz::BlendListInstruction>::Get()
{
    using Instruction = Vevazuraduz::BlendListInstruction;
    // A function-local static, so the record is registered once, on the first call, and later
    // calls return the same pointer.
    static scripting::ClassRecord* const record = []
    {
        scripting::detail::ClassShell shell;
        shell.name = "Instruction";
        shell.declaringType = Vevazuraduz::VevazuraduzBlendListCamera::ManagedClass();
        shell.kind = scripting::ClassKind::kValueType;
        shell.parent = scripting::ValueTypeClass();
        shell.elementType = scripting::ElementType::kValueType;
        shell.flags = scripting::kTypeNestedPublic | scripting::kTypeSealed |
                      scripting::kTypeSequentialLayout | scripting::kTypeSerializable;
        // A boxed instruction carries an object header before its data, while array elements are
        // packed without one. InstructionAt depends on the element size being exactly that of the
        // C++ struct.
        shell.instanceSize = scripting::kBoxedDataOffset + sizeof(Instruction);
        shell.elementSize = sizeof(Instruction);
        shell.describe =
            &scripting::ClassBuilder<Instruction>::template DescribeThunk<&Vevazuraduz::DescribeInstruction>;
        return scripting::detail::RegisterClassShell(shell);
    }();
    return record;
}
// Registers the record during static initialization instead of waiting for the first use.
[[maybe_unused]] static scripting::ClassRecord* const s_InstructionRegistrar =
    scripting::ManagedClassOf<Vevazuraduz::BlendListInstruction>::Get();

SCRIPTING_CLASS(Vevazuraduz::VevazuraduzBlendListCamera, Vevazuraduz::kVevazuraduzNamespace,
                "VevazuraduzBlendListCamera", Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzBlendListCamera");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.members.inc"
}
