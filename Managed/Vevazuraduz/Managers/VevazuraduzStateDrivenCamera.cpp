// VevazuraduzStateDrivenCamera with its Instruction and StateParentLink records (see
// VevazuraduzStateDrivenCamera.h).

#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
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
// Chooses one child camera from the state an animator is in and moves to it by cut or blend.
// ComputeState drives the work: RefreshChildren makes sure the child array and two lookup maps
// exist, SelectChild turns the animator state into a hash, the hash into an instruction and that
// into a camera, and ComputeState then starts, advances or ends the blend and writes m_State.
// SelectChild keeps its timing in m_ActivationTime and m_PendingActivationTime, where 0 means
// nothing is active or pending. The end of the file registers the two record types nested in the
// camera's class.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}
std::int32_t ParentLinkCount(scripting::Array* links)
{
    return links != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(links)) : 0;
}
} // namespace

// An instruction meant for a single clip must store the hash of exactly this text. For state hash
// 12 and clip "Run" it is "12", the separator, then "Run".
std::string ClipStateNameText(std::int32_t stateHash, const std::string& clipName)
{
    return std::to_string(stateHash) + kClipStateSeparator + clipName;
}

void StateParentLink::Construct(std::int32_t stateKey, std::int32_t parentKey)
{
    m_StateKey = stateKey;
    m_ParentKey = parentKey;
}

void VevazuraduzStateDrivenCamera::Construct()
{
    m_FallbackBlend.Construct(BlendStyle::FlatBothEnds, 0.5f);
    m_State = CameraState::get_Default();
    VirtualCameraBase::Construct();
}

std::int32_t VevazuraduzStateDrivenCamera::InstructionCount()
{
    return m_StateInstructions != nullptr
               ? static_cast<std::int32_t>(scripting::ArrayLength(m_StateInstructions))
               : 0;
}
// Returns a pointer into the array's own storage, so writes through it change the stored
// instruction. An index of -1, which SelectChild uses for "no instruction", gives null.
StateDrivenInstruction* VevazuraduzStateDrivenCamera::InstructionAt(std::int32_t index)
{
    if (index < 0 || index >= InstructionCount())
        return nullptr;
    return scripting::ArrayData<Instruction>(m_StateInstructions) + index;
}

scripting::String* VevazuraduzStateDrivenCamera::get_Description()
{
    return ManagerDescription(m_ActiveBlend, m_ActiveChild);
}
CameraState VevazuraduzStateDrivenCamera::get_State()
{
    return m_State;
}
bool VevazuraduzStateDrivenCamera::IsChildLive(IVirtualCamera* camera)
{
    return IsChildOrBlended(camera, m_ActiveChild, m_ActiveBlend);
}
Transform* VevazuraduzStateDrivenCamera::get_LookAt()
{
    return InheritedLookAt(m_DefaultLookAt);
}
void VevazuraduzStateDrivenCamera::set_LookAt(Transform* value)
{
    m_DefaultLookAt = value;
}
Transform* VevazuraduzStateDrivenCamera::get_Follow()
{
    return InheritedFollow(m_DefaultFollow);
}
void VevazuraduzStateDrivenCamera::set_Follow(Transform* value)
{
    m_DefaultFollow = value;
}
IVirtualCamera* VevazuraduzStateDrivenCamera::get_ActiveChild()
{
    return m_ActiveChild;
}
void VevazuraduzStateDrivenCamera::set_ActiveChild(IVirtualCamera* value)
{
    m_ActiveChild = value;
}
IVirtualCamera* VevazuraduzStateDrivenCamera::get_TransitionSource()
{
    return m_TransitionSource;
}
// ComputeState drops a blend as soon as it is complete, so a non-null blend is one still running.
bool VevazuraduzStateDrivenCamera::get_BlendInProgress()
{
    return m_ActiveBlend != nullptr;
}
// Reading this can trigger a rebuild, which also ends a running blend and resets the activation
// times.
scripting::Array* VevazuraduzStateDrivenCamera::get_Children()
{
    RefreshChildren();
    return m_Children;
}
// Clearing the array is enough to make RefreshChildren rebuild the maps too. With no active child,
// the next camera chosen comes in without a blend.
void VevazuraduzStateDrivenCamera::ForgetChildren()
{
    m_Children = nullptr;
    m_ActiveChild = nullptr;
}
void VevazuraduzStateDrivenCamera::OnTransformChildrenChanged()
{
    ForgetChildren();
}
void VevazuraduzStateDrivenCamera::OnEnable()
{
    OnEnableBody();
    m_Children = nullptr;
    m_ActiveChild = nullptr;
    m_ActiveBlend = nullptr;
    // The drawer is given by method name, so renaming DrawDebugText means changing this string and
    // the one in OnDisable.
    HookStatusDrawer(this, ManagedClass(), "DrawDebugText", &m_DebugTextDrawer, true);
}
void VevazuraduzStateDrivenCamera::OnDisable()
{
    OnDisableBody();
    HookStatusDrawer(this, ManagedClass(), "DrawDebugText", &m_DebugTextDrawer, false);
}
void VevazuraduzStateDrivenCamera::DrawDebugText()
{
    DrawManagerStatus(this, m_ShowDebugInfo);
}

// The fallback blend serves when there is no override asset and is also handed to the lookup. A
// missing camera still gets a string, so neither name is passed as null.
BlendDefinition VevazuraduzStateDrivenCamera::ChooseBlend(IVirtualCamera* fromCamera,
                                                          IVirtualCamera* toCamera)
{
    if (!Alive(m_BlendOverrides))
        return m_FallbackBlend;
    scripting::String* from = fromCamera != nullptr ? fromCamera->Name() : scripting::StringNew("");
    scripting::String* to = toCamera != nullptr ? toCamera->Name() : scripting::StringNew("");
    return m_BlendOverrides->FindBlend(from, to, m_FallbackBlend);
}

scripting::String* VevazuraduzStateDrivenCamera::ClipStateName(std::int32_t stateHash,
                                                               scripting::String* clipName)
{
    return scripting::StringNew(ClipStateNameText(stateHash, Utf8(clipName)).c_str());
}
// Narrows a state's hash to its heaviest clip. Fewer than two clips, or no clip with a positive
// weight, leaves the state hash as it was.
std::int32_t VevazuraduzStateDrivenCamera::ClipStateHash(std::int32_t stateHash, AnimatorClipList* clips)
{
    if (clips == nullptr || clips->GetCount() < 2)
        return stateHash;
    std::int32_t best = 0;
    // The strict comparison keeps the earlier clip on ties: weights 0.2, 0.5, 0.5 select index 1.
    for (std::int32_t i = 1; i < clips->GetCount(); ++i)
        if (clips->GetItem(i).m_Weight > clips->GetItem(best).m_Weight)
            best = i;
    const RazezAraruz::AnimatorClipInfo clip = clips->GetItem(best);
    if (!(clip.m_Weight > 0.0f))
        return stateHash;
    RazezAraruz::Object* object = RazezAraruz::Object::FindObjectFromInstanceID(clip.m_ClipInstanceID);
    scripting::String* name = Alive(object) ? object->get_name() : scripting::StringNew("");
    return RazezAraruz::Animator::StringToHash(ClipStateName(stateHash, name));
}

// The array and both maps are rebuilt together if one of them is missing; otherwise this costs
// three pointer tests.
void VevazuraduzStateDrivenCamera::RefreshChildren()
{
    if (m_Children != nullptr && m_InstructionIndex != nullptr && m_ParentMap != nullptr)
        return;
    m_Children = CollectDirectChildCameras(this);
    RebuildInstructionIndex();
}
void VevazuraduzStateDrivenCamera::RebuildInstructionIndex()
{
    if (m_StateInstructions == nullptr)
        m_StateInstructions = scripting::ArrayNew(scripting::ManagedClassOf<Instruction>::Get(), 0, nullptr);
    m_InstructionIndex = StateHashMap::New();
    const std::int32_t count = InstructionCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Instruction* instruction = InstructionAt(i);
        // The reference is cleared in the stored instruction itself, not in a copy. SelectChild
        // then uses the first child for that state.
        if (instruction->m_VirtualCamera != nullptr &&
            !IsDirectChildCamera(this, instruction->m_VirtualCamera))
            instruction->m_VirtualCamera = nullptr;
        m_InstructionIndex->Set(instruction->m_StateHash, i);
    }
    m_ParentMap = StateHashMap::New();
    const std::int32_t links = ParentLinkCount(m_StateParents);
    auto* link = links > 0 ? scripting::ArrayData<StateParentLink>(m_StateParents) : nullptr;
    for (std::int32_t i = 0; i < links; ++i)
        m_ParentMap->Set(link[i].m_StateKey, link[i].m_ParentKey);
    // With the times at 0, the next SelectChild takes its choice at once, without delay or hold.
    m_ActivationTime = 0.0f;
    m_PendingActivationTime = 0.0f;
    m_ActiveBlend = nullptr;
}

IVirtualCamera* VevazuraduzStateDrivenCamera::SelectChild(float deltaTime)
{
    if (ChildCount(m_Children) == 0)
    {
        m_ActivationTime = 0.0f;
        return nullptr;
    }
    // The first child is the default, used when the animator can't be read and for instructions
    // that name no camera.
    VirtualCameraBase* defaultChild = ChildAt(m_Children, 0);
    IVirtualCamera* defaultCamera = Alive(defaultChild) ? defaultChild->AsInterface() : nullptr;
    RazezAraruz::Animator* animator = m_StateMachine;
    // The order matters: the animator must be alive before its game object is asked for, and the
    // layer count is read only once playables are bound.
    if (!Alive(animator) || !animator->get_gameObject()->get_activeSelf() ||
        RazezAraruz::Animator::s_get_runtimeAnimatorController(animator) == nullptr || m_ObservedLayer < 0 ||
        !animator->get_hasBoundPlayables() || m_ObservedLayer >= animator->get_layerCount())
    {
        // Resetting the time means the first choice after the animator becomes readable again is
        // immediate.
        m_ActivationTime = 0.0f;
        return defaultCamera;
    }

    if (m_ClipList == nullptr)
        m_ClipList = AnimatorClipList::New();
    std::int32_t hash = 0;
    // During a transition the state being entered counts, so the camera starts to change with the
    // transition and not after it.
    if (animator->IsInTransition(m_ObservedLayer))
    {
        hash = animator->GetNextAnimatorStateInfo(m_ObservedLayer).get_fullPathHash();
        if (animator->GetNextAnimatorClipInfoCount(m_ObservedLayer) > 1)
        {
            animator->GetNextAnimatorClipInfo(m_ObservedLayer, m_ClipList);
            hash = ClipStateHash(hash, m_ClipList);
        }
    }
    else
    {
        hash = animator->GetCurrentAnimatorStateInfo(m_ObservedLayer).get_fullPathHash();
        if (animator->GetCurrentAnimatorClipInfoCount(m_ObservedLayer) > 1)
        {
            animator->GetCurrentAnimatorClipInfo(m_ObservedLayer, m_ClipList);
            hash = ClipStateHash(hash, m_ClipList);
        }
    }

    // The parent walk takes at most one step per stored link, so links that form a cycle end it
    // (as a state without an instruction) instead of looping for ever.
    std::int32_t index = -1;
    std::int32_t steps = m_ParentMap->GetCount();
    // Climbs from the state to the nearest ancestor that has an instruction. If 30 has none, its
    // parent is 20 and that one's parent is 10, which has one, the walk takes two steps and leaves
    // hash at 10. Later comparisons use that ancestor's hash, so moving between states under it
    // does not count as a change.
    while (hash != 0 && !m_InstructionIndex->TryGetValue(hash, index))
    {
        std::int32_t parent = 0;
        if (steps-- <= 0 || !m_ParentMap->TryGetValue(hash, parent))
            parent = 0;
        hash = parent;
    }
    // An instruction stored under hash 0 serves as the catch-all for states without one. If there
    // is none, index goes back to -1 so that InstructionAt returns null.
    if (hash == 0 && !m_InstructionIndex->TryGetValue(0, index))
        index = -1;

    const float now = RazezAraruz::Time::get_time();
    VirtualCameraBase* activeBase = m_ActiveInstruction.m_VirtualCamera;
    IVirtualCamera* activeCamera = Alive(activeBase) ? activeBase->AsInterface() : nullptr;
    if (m_ActivationTime != 0.0f)
    {
        // Returning to the active state cancels a pending change, so a detour shorter than the
        // activation delay leaves the camera alone.
        if (m_ActiveInstruction.m_StateHash == hash)
        {
            m_PendingActivationTime = 0.0f;
            return activeCamera;
        }
        // A negative deltaTime skips the waiting and falls through to the immediate switch at the
        // end.
        if (deltaTime >= 0.0f && m_PendingActivationTime != 0.0f && m_PendingInstruction.m_StateHash == hash)
        {
            VirtualCameraBase* pending = m_PendingInstruction.m_VirtualCamera;
            // The delay must be exceeded, not just reached: with a delay of 0.5 and a change
            // pending since 10.0, the old camera still stands at 10.5.
            if (!(now - m_PendingActivationTime > m_PendingInstruction.m_ActivationDelay))
                return activeCamera;
            // The minimum hold yields only to higher priority. With a hold of 2, one second after
            // activation, a pending camera of equal priority waits while one of higher priority
            // takes over.
            if (!(now - m_ActivationTime > m_ActiveInstruction.m_MinimumHold) && Alive(activeBase) &&
                Alive(pending) && activeBase->AsInterface()->Priority() >= pending->AsInterface()->Priority())
                return activeCamera;
            m_ActiveInstruction = m_PendingInstruction;
            m_ActivationTime = now;
            m_PendingActivationTime = 0.0f;
            return Alive(pending) ? pending->AsInterface() : nullptr;
        }
    }
    // The target state differs from the pending one, or none is pending, so a delay that is
    // started below counts from now.
    m_PendingActivationTime = 0.0f;
    Instruction* stored = InstructionAt(index);
    // Without an instruction the active camera stays, or the default child is used if nothing was
    // activated yet.
    if (stored == nullptr)
        return m_ActivationTime != 0.0f ? activeCamera : defaultCamera;

    // Works on a copy, so filling in the default child does not write to the stored instruction.
    Instruction next = *stored;
    if (next.m_VirtualCamera == nullptr)
        next.m_VirtualCamera = defaultChild;
    VirtualCameraBase* nextBase = next.m_VirtualCamera;
    const bool held = m_ActiveInstruction.m_MinimumHold > now - m_ActivationTime && Alive(activeBase) &&
                      Alive(nextBase) &&
                      activeBase->AsInterface()->Priority() >= nextBase->AsInterface()->Priority();
    // The first choice after a reset ignores delay and hold, since m_ActivationTime is then 0. A
    // change that is only held also becomes pending, and the hold is tested again on later frames.
    if (deltaTime >= 0.0f && m_ActivationTime > 0.0f && (next.m_ActivationDelay > 0.0f || held))
    {
        m_PendingInstruction = next;
        m_PendingActivationTime = now;
        return activeCamera;
    }
    m_ActiveInstruction = next;
    m_ActivationTime = now;
    return Alive(nextBase) ? nextBase->AsInterface() : nullptr;
}

void VevazuraduzStateDrivenCamera::OnTransitionIn(IVirtualCamera* fromCamera, Vector3 worldUp,
                                                  float deltaTime)
{
    OnTransitionInBody(fromCamera, worldUp, deltaTime);
    // Kept for the ComputeState call below, which can pass it to the active child and then clears
    // it.
    m_TransitionSource = fromCamera;
    ComputeState(worldUp, deltaTime);
}

void VevazuraduzStateDrivenCamera::OnTargetWarped(Transform* target, Vector3 positionDelta)
{
    RefreshChildren();
    const std::int32_t count = ChildCount(m_Children);
    for (std::int32_t i = 0; i < count; ++i)
        if (VirtualCameraBase* child = ChildAt(m_Children, i); Alive(child))
            child->AsInterface()->OnTargetWarped(target, positionDelta);
    OnTargetWarpedBody(target, positionDelta);
}

void VevazuraduzStateDrivenCamera::ComputeState(Vector3 worldUp, float deltaTime)
{
    // Without a valid previous state the step becomes negative, which makes SelectChild skip its
    // waits and ends a running blend below.
    if (!get_PreviousStateValid())
        deltaTime = -1.0f;
    RefreshChildren();
    IVirtualCamera* best = SelectChild(deltaTime);
    if (VirtualCameraBase* bestBase = AsCameraBase(best); Alive(bestBase))
    {
        RazezAraruz::GameObject* object = bestBase->get_gameObject();
        if (!object->get_activeInHierarchy())
        {
            // A chosen child may be inactive. It is woken and updated at once, so that the state
            // read further down belongs to this frame.
            object->SetActive(true);
            best->UpdateState(worldUp, deltaTime);
        }
    }
    IVirtualCamera* previous = m_ActiveChild;
    m_ActiveChild = best;
    // The order is fixed: the child hears of the transition first, then the activation event goes
    // out, then the blend is built. If the choice is null or unchanged, none of this runs.
    if (m_ActiveChild != nullptr && m_ActiveChild != previous)
    {
        m_ActiveChild->OnTransitionIn(previous, worldUp, deltaTime);
        VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
        registry->RaiseCameraActivatedEvent(m_ActiveChild, previous);
        // With no previous child there is nothing to blend from, and no cut event is raised
        // either.
        if (previous != nullptr)
        {
            m_ActiveBlend =
                BuildBlend(previous, m_ActiveChild, ChooseBlend(previous, m_ActiveChild), m_ActiveBlend);
            // No blend object means a cut, and listeners are told so.
            if (m_ActiveBlend == nullptr)
                registry->RaiseCameraCutEvent(m_ActiveChild);
        }
    }
    if (m_ActiveBlend != nullptr)
    {
        // A negative step adds the whole duration, so the blend completes in this call. Otherwise
        // time adds up: at steps of 0.1, a blend of 0.5 takes about five calls.
        m_ActiveBlend->Elapsed += deltaTime >= 0.0f ? deltaTime : m_ActiveBlend->Duration;
        // Dropped before the state is read, so the finishing frame already shows the child's own
        // state.
        if (m_ActiveBlend->get_IsComplete())
            m_ActiveBlend = nullptr;
    }
    if (m_ActiveBlend != nullptr)
    {
        m_ActiveBlend->UpdateState(worldUp, deltaTime);
        m_State = m_ActiveBlend->get_State();
    }
    else if (m_ActiveChild != nullptr)
    {
        // The outside camera is passed on only when no blend is running, and before the child's
        // state is read.
        if (m_TransitionSource != nullptr)
            m_ActiveChild->OnTransitionIn(m_TransitionSource, worldUp, deltaTime);
        m_State = m_ActiveChild->State();
    }
    // Cleared even if a blend kept it from being used, so a source lasts for one ComputeState at
    // most.
    m_TransitionSource = nullptr;
    RunExtensions(this, PipelineStage::Final, m_State, deltaTime);
    // Later calls use the real deltaTime until something clears this flag.
    set_PreviousStateValid(true);
}

#define SCRIPTING_MEMBERS_DEFINE VevazuraduzStateDrivenCamera
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StateDrivenInstruction
#include "Managed/Vevazuraduz/Managers/StateDrivenInstruction.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StateParentLink
#include "Managed/Vevazuraduz/Managers/StateParentLink.members.inc"

namespace
{
void DescribeStateInstruction(scripting::ClassBuilder<StateDrivenInstruction>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/StateDrivenInstruction.members.inc"
}
void DescribeStateParentLink(scripting::ClassBuilder<StateParentLink>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/StateParentLink.members.inc"
}
// Describe is a template argument, so each record type gets its own thunk and the shell needs only
// a plain function pointer.
template <class T, void (*Describe)(scripting::ClassBuilder<T>&)>
scripting::ClassRecord* NestedRecord(const char* name)
{
    scripting::detail::ClassShell shell;
    shell.name = name;
    shell.declaringType = VevazuraduzStateDrivenCamera::ManagedClass();
    shell.kind = scripting::ClassKind::kValueType;
    shell.parent = scripting::ValueTypeClass();
    shell.elementType = scripting::ElementType::kValueType;
    shell.flags = scripting::kTypeNestedPublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable;
    // A boxed value carries the object header before its data, while array elements are bare
    // structs. InstructionAt steps through the array by sizeof, so elementSize must match it.
    shell.instanceSize = scripting::kBoxedDataOffset + sizeof(T);
    shell.elementSize = sizeof(T);
    shell.describe = &scripting::ClassBuilder<T>::template DescribeThunk<Describe>;
    return scripting::detail::RegisterClassShell(shell);
}
} // namespace
} // namespace Vevazuraduz

// The two records, nested in the camera's class (stored inside it, so the serializer steps in).
scripting::ClassRecord* scripting::ManagedClassOf<Vevazuraduz::StateDrivenInstruction>::Get()
{
    // The function-local static registers the record on the first call, whoever makes it, and
    // later calls return the same one.
    static scripting::ClassRecord* const record =
        Vevazuraduz::NestedRecord<Vevazuraduz::StateDrivenInstruction,
                                  &Vevazuraduz::DescribeStateInstruction>("Instruction");
    return record;
}
scripting::ClassRecord* scripting::ManagedClassOf<Vevazuraduz::StateParentLink>::Get()
{
    static scripting::ClassRecord* const record =
        Vevazuraduz::NestedRecord<Vevazuraduz::StateParentLink, &Vevazuraduz::DescribeStateParentLink>(
            "StateParentLink");
    return record;
}
// These two variables are never read. Initialising them registers the records at start-up even if
// no other code asks for them.
[[maybe_unused]] static scripting::ClassRecord* const s_StateInstructionRegistrar =
    scripting::ManagedClassOf<Vevazuraduz::StateDrivenInstruction>::Get();
[[maybe_unused]] static scripting::ClassRecord* const s_StateParentLinkRegistrar =
    scripting::ManagedClassOf<Vevazuraduz::StateParentLink>::Get();

SCRIPTING_CLASS(Vevazuraduz::VevazuraduzStateDrivenCamera, Vevazuraduz::kVevazuraduzNamespace,
                "VevazuraduzStateDrivenCamera", Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzStateDrivenCamera");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.members.inc"
}
