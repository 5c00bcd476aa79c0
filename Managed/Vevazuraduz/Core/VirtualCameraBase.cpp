// VirtualCameraBase, StandbyUpdateMode, BlendHint, PipelineStage and TransitionParams (see
// VirtualCameraBase.h).

#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.h"
#include "Managed/Vevazuraduz/Core/CameraExtension.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/FixedStateCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
using RazezAraruz::Object;
using RazezAraruz::Transform;

namespace
{
// Keeps each camera's registry entries, parent link and extension list in step with its life
// events, and supplies the default bodies and helpers that derived cameras build on. The registry
// holds two records per camera: RegisterCamera and UnregisterCamera manage one, while
// RefreshRegistryEntry rebuilds the active-list one. That refresh reads m_ParentCamera, so the
// enable and re-parent paths resolve the parent first. The same parent link feeds the inherited
// targets and the climb through extensions. m_PreviousStateValid is shared too: enabling,
// transitions and target changes clear it, and set_PreviousStateValid sets it.
bool IsSet(RazezAraruz::Object* object)
{
    return object != nullptr && Object::IsAlive(object);
}

// For a class named Foo without a State override this logs "VirtualCameraBase.State: the camera
// kind Foo does not provide it". It only logs, so the calling body must still return a value of
// its own.
void LogMissingOverride(VirtualCameraBase* camera, const char* member)
{
    std::string text = "VirtualCameraBase.";
    text += member;
    text += ": the camera kind ";
    text += camera->m_Class != nullptr ? camera->m_Class->m_Name : std::string("?");
    text += " does not provide it";
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}
} // namespace

VirtualCameraBase* AsCameraBase(IVirtualCamera* camera)
{
    // The subclass test is what makes the reinterpret_cast below valid, so it must come first.
    // Whether the camera is still alive is not tested here.
    if (camera == nullptr || camera->m_Class == nullptr ||
        !scripting::ClassIsSubclassOf(camera->m_Class, VirtualCameraBase::ManagedClass(), false))
        return nullptr;
    return reinterpret_cast<VirtualCameraBase*>(static_cast<scripting::Object*>(camera));
}

void VirtualCameraBase::Construct()
{
    m_InspectorHiddenFields = scripting::ArrayNew(scripting::StringClass(), 1, nullptr);
    if (m_InspectorHiddenFields != nullptr)
        scripting::ArraySetReference(m_InspectorHiddenFields, 0, scripting::StringNew(kHiddenScriptField));
    m_InspectorStageLocks = scripting::ArrayNew(scripting::Int32Class(), 0, nullptr);
    m_Priority = 10;
    m_StandbyUpdateMode = StandbyUpdateMode::RoundRobin;
    // This differs from the default priority of 10, so UpdateBody sees a mismatch and refreshes
    // the entry if nothing has done so before.
    m_QueuedPriority = kUnqueuedPriority;
}

void VirtualCameraBase::AddExtensionBody(CameraExtension* extension)
{
    if (m_Extensions == nullptr)
        m_Extensions = CameraExtensionList::New();
    // Removing first keeps an extension from being listed twice. Adding one again moves it to the
    // end, so it then runs after the others of this camera.
    m_Extensions->Remove(extension);
    m_Extensions->Add(extension);
}
void VirtualCameraBase::RemoveExtensionBody(CameraExtension* extension)
{
    if (m_Extensions != nullptr)
        m_Extensions->Remove(extension);
}
scripting::String* VirtualCameraBase::DescriptionBody()
{
    return scripting::StringNew("");
}
CameraState VirtualCameraBase::StateBody()
{
    LogMissingOverride(this, "State");
    return CameraState::get_Default();
}
bool VirtualCameraBase::IsChildLiveBody(IVirtualCamera*)
{
    return false;
}
Transform* VirtualCameraBase::LookAtBody()
{
    LogMissingOverride(this, "LookAt");
    return nullptr;
}
void VirtualCameraBase::SetLookAtBody(Transform*)
{
    LogMissingOverride(this, "LookAt");
}
Transform* VirtualCameraBase::FollowBody()
{
    LogMissingOverride(this, "Follow");
    return nullptr;
}
void VirtualCameraBase::SetFollowBody(Transform*)
{
    LogMissingOverride(this, "Follow");
}
void VirtualCameraBase::ComputeStateBody(Vector3, float)
{
    LogMissingOverride(this, "ComputeState");
}
void VirtualCameraBase::OnTransitionInBody(IVirtualCamera*, Vector3, float)
{
    RazezAraruz::GameObject* object = get_gameObject();
    // Clears the flag only when the object is missing or inactive; an active camera keeps whatever
    // validity it had.
    if (object == nullptr || !object->get_activeInHierarchy())
        m_PreviousStateValid = false;
}

void VirtualCameraBase::RefreshRegistryEntry()
{
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    // Removal comes first and without conditions, so one routine serves joining, leaving and
    // re-sorting. A camera that has a parent, is destroyed or is not active and enabled simply
    // stays out.
    registry->RemoveActiveCamera(this);
    if (m_ParentCamera == nullptr && Object::IsAlive(this) && get_isActiveAndEnabled())
        registry->AddActiveCamera(this);
    // Recorded even when the camera was not added; otherwise a child camera would never match its
    // priority and UpdateBody would refresh it on every call.
    m_QueuedPriority = m_Priority;
}
void VirtualCameraBase::MoveToFrontOfPriorityGroup()
{
    // Changes no priority: the camera is taken out and added again, and its new place comes wholly
    // from AddActiveCamera.
    RefreshRegistryEntry();
}
void VirtualCameraBase::RefreshParentCamera()
{
    m_ParentCamera = nullptr;
    // Set even when no parent is found, so that null counts as a resolved answer and
    // get_ParentCamera does not search again on each read while playing.
    m_ParentResolved = true;
    Transform* transform = get_transform();
    Transform* parent = transform != nullptr ? transform->get_parent() : nullptr;
    if (parent != nullptr)
        m_ParentCamera = parent->GetComponent<VirtualCameraBase>();
}

void VirtualCameraBase::OnDestroyBody()
{
    // Drops only the active-list entry; OnDisableBody is where the camera is unregistered.
    VirtualCameraRegistry::get_Instance()->RemoveActiveCamera(this);
}
void VirtualCameraBase::OnTransformParentChangedBody()
{
    // The parent must be current before RefreshRegistryEntry tests it: a camera moved under
    // another camera leaves the active list, and one moved out can join it. Registering anew files
    // the camera under its new depth.
    RefreshParentCamera();
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    registry->UnregisterCamera(this);
    registry->RegisterCamera(this);
    RefreshRegistryEntry();
}
void VirtualCameraBase::StartBody() {}
void VirtualCameraBase::OnValidateBody()
{
    m_Validated = true;
    // The loaded version is saved before m_DataVersion is overwritten with the current one. A
    // second call copies the stamp left by the first, so get_LoadedDataVersion then reports the
    // current version.
    m_LoadedDataVersion = m_DataVersion;
    m_DataVersion = VirtualCameraRegistry::kCurrentDataVersion;
}
void VirtualCameraBase::OnEnableBody()
{
    auto* cameras = scripting::List<VirtualCameraBase*>::New();
    RazezAraruz::GameObject* object = get_gameObject();
    // With no game object the list stays empty, so the loop body never runs and its use of object
    // needs no null test.
    if (object != nullptr)
        object->GetComponents<VirtualCameraBase>(cameras);
    for (std::int32_t i = 0; i < cameras->GetCount(); ++i)
    {
        VirtualCameraBase* other = cameras->GetItem(i);
        // The camera being enabled is the one that yields, while the one already enabled keeps
        // running. Each other enabled camera found logs its own error.
        if (other == this || other == nullptr || !other->get_enabled())
            continue;
        std::string objectName;
        scripting::StringToUtf8(object->get_name(), objectName);
        std::string text = objectName + kDuplicateCameraText + (m_Class != nullptr ? m_Class->m_Name : "?") +
                           kDuplicateCameraDisabledText;
        RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
        set_enabled(false);
    }
    RefreshParentCamera();
    RefreshRegistryEntry();
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    // A camera that is not live at this moment starts without a previous state to damp from; a
    // live one keeps its flag.
    if (!registry->IsLive(AsInterface()))
        m_PreviousStateValid = false;
    registry->RegisterCamera(this);
}
void VirtualCameraBase::OnDisableBody()
{
    // The entry goes because the refresh removes it and adds it back only if the camera is still
    // active and enabled.
    RefreshRegistryEntry();
    VirtualCameraRegistry::get_Instance()->UnregisterCamera(this);
}
void VirtualCameraBase::UpdateBody()
{
    // set_Priority only stores the number. Raising it from 10 to 20 leaves the queued value at 10
    // until this test refreshes the entry once; the two are then equal again.
    if (m_Priority != m_QueuedPriority)
        RefreshRegistryEntry();
}
void VirtualCameraBase::OnTargetWarpedBody(Transform* target, Vector3 delta)
{
    RazezAraruz::GameObject* object = get_gameObject();
    if (object == nullptr)
        return;
    auto* extensions = CameraExtensionList::New();
    // Asks the game object for its components instead of walking m_Extensions, so extensions that
    // are disabled or were never attached are told as well. Those of parent cameras are not.
    object->GetComponents<CameraExtension>(extensions);
    for (std::int32_t i = 0; i < extensions->GetCount(); ++i)
        if (CameraExtension* extension = extensions->GetItem(i))
            extension->OnTargetWarped(target, delta);
}

scripting::String* VirtualCameraBase::get_Name()
{
    // A destroyed camera can still be reached through its interface, so it answers with an empty
    // name without asking the engine object.
    return Object::IsAlive(this) ? get_name() : scripting::StringNew("");
}
std::int32_t VirtualCameraBase::get_Priority()
{
    return m_Priority;
}
void VirtualCameraBase::set_Priority(std::int32_t value)
{
    m_Priority = value;
}
RazezAraruz::GameObject* VirtualCameraBase::get_CameraObject()
{
    return Object::IsAlive(this) ? get_gameObject() : nullptr;
}
bool VirtualCameraBase::get_IsValid()
{
    return Object::IsAlive(this);
}
IVirtualCamera* VirtualCameraBase::get_ParentCamera()
{
    if (!m_ParentResolved || !RazezAraruz::Application::get_isPlaying())
        RefreshParentCamera();
    return m_ParentCamera != nullptr ? m_ParentCamera->AsInterface() : nullptr;
}
void VirtualCameraBase::UpdateState(Vector3 worldUp, float deltaTime)
{
    // Nothing is computed here; the call goes through the registry, so direct callers of
    // ComputeState bypass its handling.
    VirtualCameraRegistry::get_Instance()->UpdateCameraOnce(this, worldUp, deltaTime);
}

void VirtualCameraBase::RunExtensions(VirtualCameraBase* camera, PipelineStage stage, CameraState& state,
                                      float deltaTime)
{
    // Each level's list is walked by index so a destroyed extension can be dropped in place; the
    // chain of parents is bounded so a parent loop cannot spin.
    VirtualCameraBase* level = this;
    for (int depth = 0; level != nullptr && depth < kMaxCameraNesting; ++depth)
    {
        CameraExtensionList* list = level->m_Extensions;
        for (std::int32_t i = 0; list != nullptr && i < list->GetCount();)
        {
            CameraExtension* extension = list->GetItem(i);
            if (!IsSet(extension))
            {
                // The index stays put after a removal because the next entry slides into this
                // slot. With a destroyed entry at 1 of 3, the former entry 2 is now at 1 and is
                // visited next.
                list->RemoveAt(i);
                continue;
            }
            // A disabled extension is skipped but keeps its place in the list. The callback gets
            // the camera whose state is being built, even when the extension belongs to a parent.
            if (extension->get_enabled())
                extension->RunPostStageCallback(camera, stage, state, deltaTime);
            ++i;
        }
        level = AsCameraBase(level->get_ParentCamera());
    }
}

void VirtualCameraBase::ApplyBlendHint(CameraState& state, BlendHint hint)
{
    BlendHintFlags flag = BlendHintFlags::None;
    switch (hint)
    {
        case BlendHint::Spherical:
            flag = BlendHintFlags::SphericalPosition;
            break;
        case BlendHint::Cylindrical:
            flag = BlendHintFlags::CylindricalPosition;
            break;
        case BlendHint::ScreenSpaceAim:
            flag = BlendHintFlags::ScreenSpaceAim;
            break;
        default:
            return;
    }
    // Adds to the flags already in the state without replacing them; a hint of None returned
    // earlier and leaves them untouched.
    state.BlendFlags = state.BlendFlags | flag;
}

bool VirtualCameraBase::get_PreviousStateValid()
{
    // Reading this has side effects: the current targets are compared with those seen at the last
    // read, and a change stores the new target and clears the flag. Setting the flag to true
    // before the change has been read does not hide it, as the next read still clears it.
    Transform* lookAt = LookAt();
    if (!RazezAraruz::Object::op_Equality(lookAt, m_PreviousLookAt))
    {
        m_PreviousLookAt = lookAt;
        m_PreviousStateValid = false;
    }
    Transform* follow = Follow();
    if (!RazezAraruz::Object::op_Equality(follow, m_PreviousFollow))
    {
        m_PreviousFollow = follow;
        m_PreviousStateValid = false;
        return false;
    }
    return m_PreviousStateValid;
}
void VirtualCameraBase::set_PreviousStateValid(bool value)
{
    m_PreviousStateValid = value;
}
std::int32_t VirtualCameraBase::get_LoadedDataVersion()
{
    // Before the first OnValidate no version has been captured, so the camera counts as up to
    // date.
    return m_Validated ? m_LoadedDataVersion : VirtualCameraRegistry::kCurrentDataVersion;
}
Transform* VirtualCameraBase::InheritedLookAt(Transform* localLookAt)
{
    if (IsSet(localLookAt))
        return localLookAt;
    // LookAt is a virtual call, so a parent that inherits its own target passes the search further
    // up. Without a parent the local value is returned as it is, even if its object was destroyed.
    if (IVirtualCamera* parent = get_ParentCamera())
        return parent->LookAt();
    return localLookAt;
}
Transform* VirtualCameraBase::InheritedFollow(Transform* localFollow)
{
    // Resolved separately from the look-at target, so a camera can have its own look-at and still
    // take its follow target from the parent.
    if (IsSet(localFollow))
        return localFollow;
    if (IVirtualCamera* parent = get_ParentCamera())
        return parent->Follow();
    return localFollow;
}

CameraState VirtualCameraBase::StateFromTransform(Vector3 worldUp, LensProperties lens)
{
    CameraState state = CameraState::get_Default();
    Transform* transform = get_transform();
    if (transform != nullptr)
    {
        state.BasePosition = transform->get_position();
        state.BaseOrientation = transform->get_rotation();
    }
    // Takes the caller's up vector, so a roll in the transform affects the orientation but not
    // this value.
    state.UpVector = worldUp;
    RazezAraruz::Camera* output = VirtualCameraRegistry::get_Instance()->OutputCameraForCamera(AsInterface());
    if (output != nullptr)
    {
        // The lens was passed by value, so these writes do not reach the caller's settings.
        // Without physical properties the sensor size carries the aspect ratio: a 1920 by 1080
        // output gives about (1.78, 1).
        lens.Orthographic = output->get_orthographic();
        lens.UsePhysicalProperties = output->get_usePhysicalProperties();
        lens.SensorSize = lens.UsePhysicalProperties ? output->get_sensorSize()
                                                     : RazezAraruz::Vector2{output->get_aspect(), 1.0f};
    }
    else
    {
        // With no output camera to copy from, the lens falls back to a perspective view with a
        // square 1:1 sensor.
        lens.Orthographic = false;
        lens.UsePhysicalProperties = false;
        lens.SensorSize = RazezAraruz::Vector2{1.0f, 1.0f};
    }
    state.Lens = lens;
    return state;
}

CameraBlend* VirtualCameraBase::BuildBlend(IVirtualCamera* cameraA, IVirtualCamera* cameraB,
                                           BlendDefinition definition, CameraBlend* activeBlend)
{
    RazezAraruz::AnimationCurve* curve = definition.get_BlendCurve();
    // Written as a negated comparison so that a NaN time also gives no blend, as zero and negative
    // times do.
    if (curve == nullptr || !(definition.m_Time > 0.0f) || (cameraA == nullptr && cameraB == nullptr))
        return nullptr;
    if (activeBlend != nullptr)
    {
        // A blend already running replaces cameraA as the source. Going from A to B and then on to
        // C, the unfinished blend itself becomes the source and can keep moving. Turning back to A
        // instead, the blend already uses the incoming camera, so its present state is frozen into
        // a fixed camera and A does not appear on both sides.
        if (!activeBlend->Uses(cameraB))
            cameraA = AsCamera(BlendSourceCamera::New(activeBlend));
        else
            cameraA = AsCamera(
                FixedStateCamera::New(activeBlend->get_State(), scripting::StringNew(kSnapshotCameraName)));
    }
    else if (cameraA == nullptr)
    {
        // With no outgoing camera the blend starts from a fixed copy of this camera's own state.
        cameraA = AsCamera(FixedStateCamera::New(State(), scripting::StringNew(kPreviousCameraName)));
    }
    return CameraBlend::New(cameraA, cameraB, curve, definition.m_Time, 0.0f);
}

#define SCRIPTING_MEMBERS_DEFINE VirtualCameraBase
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.members.inc"

#define SCRIPTING_MEMBERS_DEFINE TransitionParams
#include "Managed/Vevazuraduz/Core/TransitionParams.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::StandbyUpdateMode, Vevazuraduz::kVevazuraduzNamespace, "StandbyUpdateMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // These numbers repeat the C++ enum by hand and must change together with it, or scripts and
    // native code would disagree about the same value.
    builder.Value("Never", 0);
    builder.Value("Always", 1);
    builder.Value("RoundRobin", 2);
}

SCRIPTING_VALUE_TYPE(Vevazuraduz::BlendHint, Vevazuraduz::kVevazuraduzNamespace, "BlendHint",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("None", 0);
    builder.Value("Spherical", 1);
    builder.Value("Cylindrical", 2);
    builder.Value("ScreenSpaceAim", 3);
}

SCRIPTING_VALUE_TYPE(Vevazuraduz::PipelineStage, Vevazuraduz::kVevazuraduzNamespace, "PipelineStage",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // The order follows the enum as well; VevazuraduzExternalCamera passes Final, which is 3 on
    // both sides.
    builder.Value("Body", 0);
    builder.Value("Aim", 1);
    builder.Value("Noise", 2);
    builder.Value("Final", 3);
}

SCRIPTING_VALUE_TYPE(Vevazuraduz::TransitionParams, Vevazuraduz::kVevazuraduzNamespace, "TransitionParams",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside behaviours and assets: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/TransitionParams.members.inc"
}

SCRIPTING_CLASS(Vevazuraduz::VirtualCameraBase, Vevazuraduz::kVevazuraduzNamespace, "VirtualCameraBase",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::VirtualCameraBase;
    // Marked abstract, so the bodies that log a missing override are there for derived kinds that
    // leave a slot unfilled.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.Implements<Vevazuraduz::IVirtualCamera>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.members.inc"
}
