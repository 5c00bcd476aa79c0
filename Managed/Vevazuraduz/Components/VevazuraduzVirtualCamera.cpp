// VevazuraduzVirtualCamera and its pipeline hooks (see VevazuraduzVirtualCamera.h).

#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"

#include <algorithm>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/Composer.h"
#include "Managed/Vevazuraduz/Components/Transposer.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
using RazezAraruz::GameObject;
using RazezAraruz::HideFlags;
using RazezAraruz::Object;
using RazezAraruz::Transform;

// A non-null pointer can still refer to an engine object that has been destroyed, so null is
// tested first and IsAlive second. Code here that goes on to use a component, child or target
// should test it this way, not by a plain null comparison.
bool Alive(const void* object)
{
    return object != nullptr && Object::IsAlive(static_cast<Object*>(const_cast<void*>(object)));
}
// A null object, a null class or an object without a class record all answer false, so a lookup by
// a null class matches nothing.
bool IsInstanceOf(scripting::Object* object, scripting::ClassRecord* klass)
{
    return object != nullptr && klass != nullptr && object->m_Class != nullptr &&
           scripting::ClassIsSubclassOf(object->m_Class, klass, false);
}
// A stored field older data kept under either of two names.
scripting::FieldRecord& StoredFormerlyAs(scripting::FieldRecord& field, const char* first, const char* second)
{
    scripting::AddAttribute<RazezAraruz::SerializeField>(field);
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, first);
    return scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, second);
}
// The camera's children that carry the pipeline marker, in child order.
std::vector<Transform*> MarkedChildren(Transform* parent)
{
    std::vector<Transform*> marked;
    // Callers pass null when the camera itself is dead, and the empty list then makes their loops
    // do nothing.
    if (!Alive(parent))
        return marked;
    const std::int32_t count = parent->get_childCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Transform* child = parent->GetChild(i);
        // Only direct children are examined; a marker deeper in the hierarchy does not count.
        if (Alive(child) && child->GetComponent<PipelineHost>() != nullptr)
            marked.push_back(child);
    }
    return marked;
}
// Every PipelineComponent on the object, enabled or not, in the engine's order.
std::vector<PipelineComponent*> ComponentsOn(Transform* owner)
{
    // Filtering by enabled is left to the caller: RefreshPipeline keeps only enabled components,
    // while AddPipelineComponentOfClass also has to find disabled ones in order to replace them.
    std::vector<PipelineComponent*> found;
    if (!Alive(owner))
        return found;
    GameObject* object = owner->get_gameObject();
    if (object == nullptr)
        return found;
    auto* list = scripting::List<PipelineComponent*>::New();
    object->GetComponents<PipelineComponent>(list);
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
        if (Alive(list->GetItem(i)))
            found.push_back(list->GetItem(i));
    return found;
}
// Touches only the two hide bits, so other flags survive: 8 becomes 11 when hidden (8 | 3) and 8
// again when shown (11 & ~3).
void SetHidden(GameObject* object, bool hidden)
{
    if (!Alive(object))
        return;
    auto flags = static_cast<std::int32_t>(object->get_hideFlags());
    flags = hidden ? (flags | kPipelineHideBits) : (flags & ~kPipelineHideBits);
    object->set_hideFlags(static_cast<HideFlags>(flags));
}
} // namespace

VevazuraduzVirtualCameraStatics* VevazuraduzVirtualCamera::Statics()
{
    return scripting::StaticsOf<VevazuraduzVirtualCamera, VevazuraduzVirtualCameraStatics>();
}

Transform* CreatePipelineDelegate::Invoke(VevazuraduzVirtualCamera* camera, scripting::String* name,
                                          scripting::Array* copyFrom)
{
    void* arguments[] = {camera, name, copyFrom};
    scripting::Exception* failure = nullptr;
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 3, &failure);
    // An exception thrown by the hook ends here and turns into a null transform, which
    // CreatePipelineObject passes on as its result.
    if (failure != nullptr)
        return nullptr;
    // The delegate's result is untyped, so its class is checked before the cast; anything other
    // than a Transform counts as null.
    return IsInstanceOf(result, Transform::ManagedClass()) ? static_cast<Transform*>(result) : nullptr;
}
void DestroyPipelineDelegate::Invoke(GameObject* object)
{
    void* arguments[] = {object};
    // The exception is received but not passed on, so one failing hook call does not stop
    // DestroyPipelineObject from going on to the next child.
    scripting::Exception* failure = nullptr;
    (void)scripting::DelegateInvoke(this, arguments, 1, &failure);
}

void VevazuraduzVirtualCamera::Construct()
{
    // The base is constructed first; lens and state then get defaults, so State can be read before
    // the first ComputeState or OnEnable.
    VirtualCameraBase::Construct();
    m_Lens = LensProperties::get_Default();
    m_State = CameraState::get_Default();
}

CameraState VevazuraduzVirtualCamera::get_State()
{
    return m_State;
}
Transform* VevazuraduzVirtualCamera::get_LookAt()
{
    // The answer comes from InheritedLookAt, while the setter writes the raw field. Code that
    // needs the effective target must call the getter rather than read m_LookAt; the same holds
    // for Follow.
    return InheritedLookAt(m_LookAt);
}
void VevazuraduzVirtualCamera::set_LookAt(Transform* value)
{
    m_LookAt = value;
}
Transform* VevazuraduzVirtualCamera::get_Follow()
{
    return InheritedFollow(m_Follow);
}
void VevazuraduzVirtualCamera::set_Follow(Transform* value)
{
    m_Follow = value;
}
bool VevazuraduzVirtualCamera::get_SuppressTransformWrite()
{
    return m_SuppressTransformWrite;
}
void VevazuraduzVirtualCamera::set_SuppressTransformWrite(bool value)
{
    m_SuppressTransformWrite = value;
}
void VevazuraduzVirtualCamera::SetBasePosition(Vector3 position)
{
    // Changes only the stored state. The transform does not move, and the next ComputeState
    // replaces the whole of m_State.
    m_State.BasePosition = position;
}

void VevazuraduzVirtualCamera::ComputeState(Vector3 worldUp, float deltaTime)
{
    // A negative deltaTime tells the stages to snap instead of damping from history that no longer
    // applies.
    if (!get_PreviousStateValid())
        deltaTime = -1.0f;
    m_State = CalculateState(worldUp, deltaTime);
    // The hint has to follow CalculateState, which returns a fresh state and would otherwise
    // overwrite it.
    ApplyBlendHint(m_State, m_Transition.m_PositionBlendHint);
    if (!m_SuppressTransformWrite)
    {
        // What is written here is also the input of the next update, since CalculateState starts
        // from the transform. An axis without a target is left alone so the user or an animation
        // can keep driving it.
        Transform* transform = get_transform();
        if (get_Follow() != nullptr)
            transform->set_position(m_State.BasePosition);
        if (get_LookAt() != nullptr)
            transform->set_rotation(m_State.BaseOrientation);
    }
    set_PreviousStateValid(true);
}

// Runs the extensions for the stages from (included) to to (excluded) and returns where it
// stopped: 0 to 2 runs stages 0 and 1 and returns 2. When two components share a stage, the second
// call has from equal to to and runs nothing, which holds that stage's callbacks back until its
// last component has been applied.
PipelineStage VevazuraduzVirtualCamera::AdvanceStage(CameraState& state, float deltaTime, std::int32_t from,
                                                     std::int32_t to, bool hasAim)
{
    std::int32_t stage = from;
    for (; stage < to; ++stage)
    {
        // The flag is added before the aim callbacks run, so extensions of that stage already see
        // it, and the other blend flags are kept.
        if (stage == static_cast<std::int32_t>(PipelineStage::Aim) && !hasAim)
            state.BlendFlags = state.BlendFlags | BlendHintFlags::IgnoreLookAt;
        RunExtensions(this, static_cast<PipelineStage>(stage), state, deltaTime);
    }
    return static_cast<PipelineStage>(stage);
}

CameraState VevazuraduzVirtualCamera::CalculateState(Vector3 worldUp, float deltaTime)
{
    CameraState state = StateFromTransform(worldUp, m_Lens);
    m_Lens = state.Lens;

    Transform* lookAt = get_LookAt();
    // The component search on the target runs only when the target reference changes, not on every
    // update. The cached camera is cleared first, so a dead target or one without a camera leaves
    // null and the plain position is used.
    if (lookAt != m_CachedLookAtTarget)
    {
        m_CachedLookAtTargetVcam = nullptr;
        m_CachedLookAtTarget = lookAt;
        if (Alive(lookAt))
            m_CachedLookAtTargetVcam = lookAt->GetComponent<VirtualCameraBase>();
    }
    if (Alive(lookAt))
        state.LookAtPoint = Alive(m_CachedLookAtTargetVcam)
                                ? m_CachedLookAtTargetVcam->State().get_OutputPosition()
                                : lookAt->get_position();

    // The refresh must precede the count, because PipelineLength reads the current array without
    // rebuilding it. If a callback drops the pipeline during the loops, PipelineAt answers null
    // and the remaining entries are skipped.
    RefreshPipeline();
    bool hasAim = false;
    const std::size_t count = PipelineLength();
    // A separate first pass, so every live component has prepared the state before any stage is
    // applied, and hasAim is settled before AdvanceStage can pass the aim stage.
    for (std::size_t i = 0; i < count; ++i)
    {
        PipelineComponent* component = PipelineAt(i);
        if (!Alive(component))
            continue;
        component->RunPrepareState(state);
        if (component->Stage() == PipelineStage::Aim)
            hasAim = true;
    }
    // With a body and a noise component, the first AdvanceStage call runs nothing and the body is
    // applied; the second runs the body and aim callbacks, the latter with IgnoreLookAt set, and
    // then the noise is applied.
    std::int32_t stage = static_cast<std::int32_t>(PipelineStage::Body);
    for (std::size_t i = 0; i < count; ++i)
    {
        PipelineComponent* component = PipelineAt(i);
        if (!Alive(component))
            continue;
        stage = static_cast<std::int32_t>(
            AdvanceStage(state, deltaTime, stage, static_cast<std::int32_t>(component->Stage()), hasAim));
        component->RunApplyStage(state, deltaTime);
    }
    // Runs the callbacks of the last component's stage and of those after it. For an empty
    // pipeline this single call covers all stages.
    AdvanceStage(state, deltaTime, stage, kPipelineStageEnd, hasAim);
    return state;
}

void VevazuraduzVirtualCamera::OnTransitionIn(IVirtualCamera* fromCamera, Vector3 worldUp, float deltaTime)
{
    OnTransitionInBody(fromCamera, worldUp, deltaTime);
    // The inherited pose has to be written to the transform before ComputeState, which starts from
    // it. Clearing the previous-state flag in between makes that computation snap, so the camera
    // does not damp from where it stood before going live.
    if (m_Transition.m_InheritOutputPose)
    {
        RazezAraruz::MonoBehaviour* brain =
            VirtualCameraRegistry::get_Instance()->FindBrainForCamera(AsInterface());
        if (Alive(brain))
        {
            Transform* own = get_transform();
            Transform* brainTransform = brain->get_transform();
            own->set_position(brainTransform->get_position());
            own->set_rotation(brainTransform->get_rotation());
            set_PreviousStateValid(false);
            ComputeState(worldUp, deltaTime);
        }
    }
    UpdateState(worldUp, deltaTime);
    // The event comes last, after the state has been brought up to date, so listeners do not run
    // against the state from before the transition.
    if (m_Transition.m_OnCameraLive != nullptr)
        m_Transition.m_OnCameraLive->Invoke(AsInterface(), fromCamera);
}

void VevazuraduzVirtualCamera::OnTargetWarped(Transform* target, Vector3 positionDelta)
{
    // Transform and stored state shift together, as the next update starts from the transform
    // while State answers the stored copy. If the target jumps from x = 100 to 0, the delta is
    // −100 and a camera at 95 lands at −5, still 5 away.
    if (target != nullptr && target == get_Follow())
    {
        Transform* transform = get_transform();
        transform->set_position(transform->get_position() + positionDelta);
        m_State.BasePosition = m_State.BasePosition + positionDelta;
    }
    // Components are told about every warped target, not just the follow target, and each decides
    // whether it is concerned.
    RefreshPipeline();
    const std::size_t count = PipelineLength();
    for (std::size_t i = 0; i < count; ++i)
        if (PipelineComponent* component = PipelineAt(i); Alive(component))
            component->RunOnTargetWarped(target, positionDelta);
    OnTargetWarpedBody(target, positionDelta);
}

void VevazuraduzVirtualCamera::OnEnable()
{
    OnEnableBody();
    m_State = StateFromTransform(Vector3{0.0f, 1.0f, 0.0f}, m_Lens);
    // Children may have changed while the camera was disabled, so the next access has to scan them
    // again.
    InvalidatePipeline();
    // Data of older versions kept its follow and aim behaviour in the camera itself: it gains a body
    // stage for a follow target and an aim stage for a look-at target, follow first.
    if (get_LoadedDataVersion() <= kLastUpgradedDataVersion)
    {
        // Asking for the stage also builds the pipeline and creates its object if needed. A stage
        // that is already filled is left alone, so enabling the camera again does not stack
        // components.
        if (get_Follow() != nullptr && GetPipelineComponent(PipelineStage::Body) == nullptr)
            AddPipelineComponentOf<Transposer>();
        if (get_LookAt() != nullptr && GetPipelineComponent(PipelineStage::Aim) == nullptr)
            AddPipelineComponentOf<Composer>();
    }
}
void VevazuraduzVirtualCamera::OnValidate()
{
    OnValidateBody();
    m_Lens.Validate();
    // The old field is moved once and then cleared; if it kept its value, each later validation
    // would overwrite a hint chosen in m_Transition.
    if (m_LegacyBlendHint != BlendHint::None)
    {
        m_Transition.m_PositionBlendHint = m_LegacyBlendHint;
        m_LegacyBlendHint = BlendHint::None;
    }
}
void VevazuraduzVirtualCamera::OnDestroy()
{
    // The marked children can outlive this component, and with the hide bits still set nobody
    // would see them in the hierarchy. The transform is requested only while the camera is alive.
    for (Transform* child : MarkedChildren(Alive(this) ? get_transform() : nullptr))
        SetHidden(child->get_gameObject(), false);
    OnDestroyBody();
}
void VevazuraduzVirtualCamera::Reset()
{
    DestroyPipelineObject();
}
void VevazuraduzVirtualCamera::OnTransformChildrenChanged()
{
    // A marked child may have come or gone. Only the array is dropped here; the scan waits for the
    // next RefreshPipeline.
    InvalidatePipeline();
}

void VevazuraduzVirtualCamera::RefreshPipeline()
{
    if (!Alive(this))
        return;
    Transform* own = get_transform();
    // The camera on the foreign parent, if there is one, is the source to copy from.
    // DestroyPipelineObject searches this camera's own children, so the other camera's pipeline
    // object is not destroyed by the repair.
    if (Alive(m_PipelineObject) && m_PipelineObject->get_parent() != own)
    {
        VevazuraduzVirtualCamera* copyFrom = nullptr;
        if (Transform* parent = m_PipelineObject->get_parent(); Alive(parent))
            copyFrom = parent->GetComponent<VevazuraduzVirtualCamera>();
        DestroyPipelineObject();
        m_PipelineObject = CreatePipelineObject(copyFrom);
    }
    // The usual path: with both the object and the array present nothing is scanned, which makes
    // it cheap to call this before each access. InvalidatePipeline forces the rebuild by clearing
    // the array.
    if (Alive(m_PipelineObject) && m_ComponentPipeline != nullptr)
        return;

    m_PipelineObject = nullptr;
    std::vector<PipelineComponent*> list;
    for (Transform* child : MarkedChildren(own))
    {
        m_PipelineObject = child;
        // Disabled components stay out of the array; one that is enabled later joins when the
        // array is next rebuilt.
        for (PipelineComponent* component : ComponentsOn(child))
            if (component->get_enabled())
                list.push_back(component);
    }
    if (m_PipelineObject == nullptr)
        m_PipelineObject = CreatePipelineObject(nullptr);
    // Applied at each rebuild, so a changed ShowHiddenPipelineObjects setting reaches an existing
    // object too.
    if (Alive(m_PipelineObject))
        SetHidden(m_PipelineObject->get_gameObject(),
                  !VirtualCameraRegistry::get_ShowHiddenPipelineObjects());

    // AdvanceStage only moves forward, so components must be in ascending stage order. The stable
    // sort keeps child and component order within a stage: aim, body A, body B becomes body A,
    // body B, aim.
    std::stable_sort(list.begin(), list.end(),
                     [](PipelineComponent* a, PipelineComponent* b) {
                         return static_cast<std::int32_t>(a->Stage()) < static_cast<std::int32_t>(b->Stage());
                     });
    scripting::Array* pipeline = scripting::ArrayNew(PipelineComponent::ManagedClass(), list.size(), nullptr);
    if (pipeline == nullptr)
        return;
    for (std::size_t i = 0; i < list.size(); ++i)
        scripting::ArraySetReference(pipeline, i, list[i]);
    // The field is set only once the array is full. Rebuilding replaces the array instead of
    // editing it, so one handed out earlier by GetPipeline keeps its contents.
    m_ComponentPipeline = pipeline;
}
void VevazuraduzVirtualCamera::InvalidatePipeline()
{
    // The object reference is kept. Until the next RefreshPipeline, PipelineLength answers 0 and
    // PipelineAt null.
    m_ComponentPipeline = nullptr;
}
scripting::Array* VevazuraduzVirtualCamera::GetPipeline()
{
    RefreshPipeline();
    return m_ComponentPipeline;
}
Transform* VevazuraduzVirtualCamera::GetPipelineObject()
{
    RefreshPipeline();
    return m_PipelineObject;
}
std::size_t VevazuraduzVirtualCamera::PipelineLength()
{
    return m_ComponentPipeline != nullptr ? scripting::ArrayLength(m_ComponentPipeline) : 0u;
}
PipelineComponent* VevazuraduzVirtualCamera::PipelineAt(std::size_t index)
{
    if (index >= PipelineLength())
        return nullptr;
    return scripting::ArrayData<PipelineComponent*>(m_ComponentPipeline)[index];
}
PipelineComponent* VevazuraduzVirtualCamera::GetPipelineComponent(PipelineStage stage)
{
    RefreshPipeline();
    // The array is in stage order, so with several components on one stage the first in child and
    // component order is returned.
    for (std::size_t i = 0; i < PipelineLength(); ++i)
        if (PipelineComponent* component = PipelineAt(i); Alive(component) && component->Stage() == stage)
            return component;
    return nullptr;
}
PipelineComponent* VevazuraduzVirtualCamera::PipelineComponentOfClass(scripting::ClassRecord* klass)
{
    RefreshPipeline();
    for (std::size_t i = 0; i < PipelineLength(); ++i)
        if (PipelineComponent* component = PipelineAt(i); Alive(component) && IsInstanceOf(component, klass))
            return component;
    return nullptr;
}
PipelineComponent* VevazuraduzVirtualCamera::GetPipelineComponent(scripting::SystemType* type)
{
    return PipelineComponentOfClass(type != nullptr ? scripting::ClassFromSystemType(type) : nullptr);
}
PipelineComponent* VevazuraduzVirtualCamera::AddPipelineComponentOfClass(scripting::ClassRecord* klass)
{
    // Refuses a null class and one not derived from PipelineComponent, which makes the cast after
    // AddComponentOf valid.
    if (klass == nullptr || !scripting::ClassIsSubclassOf(klass, PipelineComponent::ManagedClass(), false))
        return nullptr;
    Transform* owner = GetPipelineObject();
    if (!Alive(owner))
        return nullptr;
    // Taken before the new component is added, so that it cannot be found among those to be
    // replaced.
    const std::vector<PipelineComponent*> existing = ComponentsOn(owner);
    auto* added = static_cast<PipelineComponent*>(owner->get_gameObject()->AddComponentOf(klass));
    // The stage is known only from an instance, so the new component is added first and the old
    // ones go afterwards. If adding fails, the existing stage stays as it was.
    if (Alive(added))
    {
        const PipelineStage stage = added->Stage();
        for (auto it = existing.rbegin(); it != existing.rend(); ++it)
        {
            if (!Alive(*it) || (*it)->Stage() != stage)
                continue;
            (*it)->set_enabled(false);
            // Destruction may take effect later than this call. Disabling beforehand keeps the old
            // component out of a pipeline rebuilt in the meantime.
            Object::Destroy(*it, 0.0f);
        }
    }
    InvalidatePipeline();
    return Alive(added) ? added : nullptr;
}
PipelineComponent* VevazuraduzVirtualCamera::AddPipelineComponent(scripting::SystemType* type)
{
    return AddPipelineComponentOfClass(type != nullptr ? scripting::ClassFromSystemType(type) : nullptr);
}
void VevazuraduzVirtualCamera::DestroyPipelineComponentOfClass(scripting::ClassRecord* klass)
{
    RefreshPipeline();
    for (std::size_t i = 0; i < PipelineLength(); ++i)
    {
        PipelineComponent* component = PipelineAt(i);
        if (!Alive(component) || !IsInstanceOf(component, klass))
            continue;
        component->set_enabled(false);
        Object::Destroy(component, 0.0f);
    }
    // Must stay after the loop: invalidating inside it would bring PipelineLength to 0 and end the
    // loop after the first match.
    InvalidatePipeline();
}
void VevazuraduzVirtualCamera::DestroyPipelineComponent(scripting::SystemType* type)
{
    DestroyPipelineComponentOfClass(type != nullptr ? scripting::ClassFromSystemType(type) : nullptr);
}

Transform* VevazuraduzVirtualCamera::CreatePipelineObject(VevazuraduzVirtualCamera* copyFrom)
{
    scripting::Array* copy = nullptr;
    if (Alive(copyFrom) && copyFrom != this)
    {
        // The source camera's array is rebuilt first, so the copy list reflects its present
        // children rather than an older scan.
        copyFrom->InvalidatePipeline();
        copyFrom->RefreshPipeline();
        copy = copyFrom->m_ComponentPipeline;
    }
    // The copy list reaches only the hook. Without a hook the new object starts with the marker
    // alone.
    if (CreatePipelineDelegate* hook = Statics()->CreatePipelineHook; hook != nullptr)
    {
        Transform* result = hook->Invoke(this, scripting::StringNew(kPipelineObjectName), copy);
        // Both creation paths clear the flag: new stages have no history to damp from.
        set_PreviousStateValid(false);
        return result;
    }
    auto* object = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    if (object == nullptr)
        return nullptr;
    object->ConstructWithName(scripting::StringNew(kPipelineObjectName));
    Transform* transform = object->get_transform();
    transform->set_parent(get_transform());
    // The marker is what MarkedChildren looks for; without it the next rebuild would not recognise
    // this child and would create another.
    object->AddComponent<PipelineHost>();
    set_PreviousStateValid(false);
    return transform;
}
void VevazuraduzVirtualCamera::DestroyPipelineObject()
{
    // The list is collected before anything is destroyed, since removing children while walking by
    // index could skip some.
    const std::vector<Transform*> marked = MarkedChildren(Alive(this) ? get_transform() : nullptr);
    for (Transform* child : marked)
    {
        GameObject* object = child->get_gameObject();
        if (DestroyPipelineDelegate* hook = Statics()->DestroyPipelineHook; hook != nullptr)
            hook->Invoke(object);
        else
            Object::Destroy(object, 0.0f);
    }
    // Clearing the reference is enough to make RefreshPipeline rebuild, even if the old array is
    // still set.
    m_PipelineObject = nullptr;
    set_PreviousStateValid(false);
}

// Each .members.inc is one member list expanded several times: as declarations in the header, as
// definitions here and as registration below. A member is therefore added in the .inc, not in
// these places.
#define SCRIPTING_MEMBERS_DEFINE VevazuraduzVirtualCamera
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CreatePipelineDelegate
#include "Managed/Vevazuraduz/Components/CreatePipelineDelegate.members.inc"
#define SCRIPTING_MEMBERS_DEFINE DestroyPipelineDelegate
#include "Managed/Vevazuraduz/Components/DestroyPipelineDelegate.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::VevazuraduzVirtualCamera, Vevazuraduz::kVevazuraduzNamespace,
                "VevazuraduzVirtualCamera", Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzVirtualCamera");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.members.inc"
}
SCRIPTING_NESTED_CLASS(Vevazuraduz::CreatePipelineDelegate, Vevazuraduz::VevazuraduzVirtualCamera,
                       "CreatePipelineDelegate")
{
    using Vevazuraduz::CreatePipelineDelegate;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/CreatePipelineDelegate.members.inc"
}
SCRIPTING_NESTED_CLASS(Vevazuraduz::DestroyPipelineDelegate, Vevazuraduz::VevazuraduzVirtualCamera,
                       "DestroyPipelineDelegate")
{
    using Vevazuraduz::DestroyPipelineDelegate;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/DestroyPipelineDelegate.members.inc"
}
