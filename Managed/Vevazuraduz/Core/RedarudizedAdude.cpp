// RedarudizedAdude, BrainFrame and the brain's after-physics routine (see RedarudizedAdude.h).

#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/TargetMotionTracker.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
using RazezAraruz::Object;
using RazezAraruz::Time;

namespace
{
// Picks the live camera, blends to it from the one before and writes the result to the transform
// and the engine camera. Blends live in a stack of frames: entry 0 follows the camera chosen from
// the registry, later entries are overrides addressed by id. ComposeLiveBlend folds the stack into
// m_LiveBlend, from which the active camera, the current blend and the live tests are read.
// LateUpdate drives the sequence, and a coroutine adds camera updates after physics steps. A
// forced camera, kept in the class statics and so shared by all brains, takes precedence over the
// stack.
RedarudizedAdudeStatics* Statics()
{
    return scripting::StaticsOf<RedarudizedAdude, RedarudizedAdudeStatics>();
}
// A blend with no cameras, no curve and no duration, so that holders can read and fill its fields
// without a null test first.
CameraBlend* EmptyBlend()
{
    return CameraBlend::New(nullptr, nullptr, nullptr, 0.0f, 0.0f);
}
// Compares identity through the common base pointer, not engine equality, so a destroyed camera
// still differs from null.
bool Same(IVirtualCamera* a, IVirtualCamera* b)
{
    return static_cast<scripting::Object*>(a) == static_cast<scripting::Object*>(b);
}
// Must hold before a camera pointer is reinterpreted as a BlendSourceCamera, as InnermostCameraB
// does.
bool IsBlendSource(IVirtualCamera* camera)
{
    return camera != nullptr && camera->m_Class != nullptr &&
           scripting::ClassIsSubclassOf(camera->m_Class, BlendSourceCamera::ManagedClass(), false);
}
} // namespace

// Gives the frame two separate blends: layerBlend is the input that lasts between frames,
// composedBlend the result rebuilt from it. composedSource is created once here and pointed at
// another frame's result whenever the composition needs it.
BrainFrame* BrainFrame::New(std::int32_t id)
{
    auto* frame = static_cast<BrainFrame*>(scripting::ObjectNew(ManagedClass()));
    if (frame == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    frame->frameId = id;
    frame->layerBlend = EmptyBlend();
    frame->composedBlend = EmptyBlend();
    frame->composedSource = BlendSourceCamera::New(nullptr);
    return frame;
}

// The first call only marks the start, because no physics step has been waited for yet; each later
// call runs AfterPhysics once. It returns true every time, so the routine runs until it is stopped
// from outside.
bool BrainPhysicsLoop::MoveNext()
{
    if (m_Started && m_Brain != nullptr && RazezAraruz::Object::IsAlive(m_Brain))
        m_Brain->AfterPhysics();
    m_Started = true;
    return true;
}
// Yields the brain's one stored wait object, which makes the engine resume the routine after the
// next physics step.
scripting::Object* BrainPhysicsLoop::GetCurrent()
{
    return m_Brain != nullptr ? static_cast<scripting::Object*>(m_Brain->m_WaitForFixedUpdate) : nullptr;
}
void BrainPhysicsLoop::Reset()
{
    m_Started = false;
}

void RedarudizedAdude::Construct()
{
    m_AlwaysShowFrustum = true;
    m_UpdateMode = BrainUpdateMode::SmartUpdate;
    m_FallbackBlend.Construct(BlendStyle::FlatBothEnds, 2.0f);
    m_OnCameraCut = CameraCutEvent::New();
    m_OnCameraActivated = CameraActivatedEvent::New();
    m_FrameStack = BrainFrameList::New();
    // Id 0 belongs to the base frame, so ids handed to overrides start at 1.
    m_NextFrameId = 1;
    m_LiveBlend = EmptyBlend();
    m_LastAppliedState = CameraState::get_Default();
    // Matches no real frame count, so the first error is logged even in frame 0.
    m_LoggedFrame = -1;
}

RazezAraruz::Camera* RedarudizedAdude::get_OutputCamera()
{
    // The component is looked up again only outside play mode; while playing, the camera found by
    // OnEnable is used, and null is returned once it is destroyed.
    if ((m_OutputCamera == nullptr || !RazezAraruz::Object::IsAlive(m_OutputCamera)) &&
        !RazezAraruz::Application::get_isPlaying() && RazezAraruz::Object::IsAlive(this))
        m_OutputCamera = GetComponent<RazezAraruz::Camera>();
    return m_OutputCamera != nullptr && RazezAraruz::Object::IsAlive(m_OutputCamera) ? m_OutputCamera
                                                                                     : nullptr;
}
Vector3 RedarudizedAdude::get_WorldUp()
{
    if (m_UpOverride != nullptr && RazezAraruz::Object::IsAlive(m_UpOverride))
        return m_UpOverride->get_up();
    return Vector3{0.0f, 1.0f, 0.0f};
}
IVirtualCamera* RedarudizedAdude::get_ForcedLiveCamera()
{
    return Statics()->s_ForcedLiveCamera;
}
void RedarudizedAdude::set_ForcedLiveCamera(IVirtualCamera* camera)
{
    // The transition comes before the store: once stored, IsLiveInBrain counts the camera as live,
    // and the test would no longer tell whether it has just come in.
    if (camera != nullptr && !VirtualCameraRegistry::get_Instance()->IsLive(camera))
        camera->OnTransitionIn(nullptr, Vector3{0.0f, 1.0f, 0.0f}, Time::get_deltaTime());
    Statics()->s_ForcedLiveCamera = camera;
}
RazezAraruz::Color RedarudizedAdude::get_ForcedCameraColour()
{
    return RazezAraruz::Color::Lerp(RazezAraruz::Color::get_red(), RazezAraruz::Color::get_yellow(), 0.8f);
}
CameraState RedarudizedAdude::get_LastAppliedState()
{
    return m_LastAppliedState;
}

void RedarudizedAdude::OnEnable()
{
    // The base frame has to sit at index 0, since the searches for overrides stop above that
    // index.
    if (m_FrameStack->GetCount() == 0)
        m_FrameStack->Add(BrainFrame::New(0));
    m_OutputCamera = GetComponent<RazezAraruz::Camera>();
    VirtualCameraRegistry::get_Instance()->AddActiveBrain(this);
    if (m_WaitForFixedUpdate == nullptr)
        m_WaitForFixedUpdate = static_cast<RazezAraruz::WaitForFixedUpdate*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::WaitForFixedUpdate>::Get()));
    if (m_StatusTextDrawer == nullptr)
        m_StatusTextDrawer = static_cast<scripting::Action*>(scripting::DelegateNew(
            scripting::Action::ManagedClass(), this,
            scripting::ClassGetMethodFromName(RedarudizedAdude::ManagedClass(), "DrawStatusText", 0),
            nullptr));
    // Removing first keeps the handler registered once when the component is enabled again.
    ScreenTextLayout::RemoveScreenTextHandler(m_StatusTextDrawer);
    ScreenTextLayout::AddScreenTextHandler(m_StatusTextDrawer);
    auto* loop = static_cast<BrainPhysicsLoop*>(scripting::ObjectNew(BrainPhysicsLoop::ManagedClass()));
    if (loop != nullptr)
    {
        // Set before StartCoroutine, which runs the routine up to its first yield at once and so
        // already reads m_Brain.
        loop->m_Brain = this;
        m_PhysicsCoroutine = StartCoroutine(reinterpret_cast<scripting::IEnumerator*>(loop));
    }
}
void RedarudizedAdude::OnDisable()
{
    ScreenTextLayout::RemoveScreenTextHandler(m_StatusTextDrawer);
    VirtualCameraRegistry::get_Instance()->RemoveActiveBrain(this);
    // Drops the overrides along with the base frame; an id used again later gets a new frame from
    // GetOrCreateFrame.
    m_FrameStack->Clear();
    if (m_PhysicsCoroutine != nullptr)
        StopCoroutine(m_PhysicsCoroutine);
    m_PhysicsCoroutine = nullptr;
}
void RedarudizedAdude::Start()
{
    // No earlier frame can be measured against here, hence the negative time.
    UpdateCameras(kUpdateFilterLate, -1.0f);
}
// Updates cameras only; choosing, blending and applying the pose are left to LateUpdate. In
// LateUpdate mode there is nothing to do after physics.
void RedarudizedAdude::AfterPhysics()
{
    if (m_UpdateMode == BrainUpdateMode::LateUpdate)
        return;
    std::int32_t filter = kUpdateFilterFixed;
    if (m_UpdateMode == BrainUpdateMode::SmartUpdate)
    {
        TargetMotionTracker::OnClockStep(kFixedClock);
        filter = kUpdateFilterSmartFixed;
    }
    UpdateCameras(filter, EffectiveDeltaTime(true));
}
// ProcessLiveCamera runs in all three modes, so in FixedUpdate mode blends still advance once per
// rendered frame although the cameras move with physics.
void RedarudizedAdude::LateUpdate()
{
    const float deltaTime = EffectiveDeltaTime(false);
    if (m_UpdateMode != BrainUpdateMode::FixedUpdate)
    {
        std::int32_t filter = kUpdateFilterLate;
        if (m_UpdateMode == BrainUpdateMode::SmartUpdate)
        {
            TargetMotionTracker::OnClockStep(kLateClock);
            filter = kUpdateFilterSmartLate;
        }
        UpdateCameras(filter, deltaTime);
    }
    ProcessLiveCamera(deltaTime);
}

void RedarudizedAdude::UpdateCameras(std::int32_t filter, float deltaTime)
{
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    // The filter is state of the shared registry: it must be set before any camera updates, and it
    // is put back to a late value at the end for calls that arrive between brain updates.
    registry->set_CurrentUpdateFilter(filter);
    RazezAraruz::Camera* output = get_OutputCamera();
    // -1 has all 32 bits set, so without an output camera no layer is excluded.
    const std::int32_t mask = output != nullptr ? output->get_cullingMask() : -1;
    const Vector3 up = get_WorldUp();
    registry->UpdateActiveCameras(mask, up, deltaTime);
    // The active camera may come from an override or be the forced one, so it is updated here as
    // well as through the registry.
    if (IVirtualCamera* active = get_ActiveCamera())
        active->UpdateState(up, deltaTime);
    if (CameraBlend* blend = get_CurrentBlend())
        blend->UpdateState(up, deltaTime);
    registry->set_CurrentUpdateFilter(RazezAraruz::Application::get_isPlaying() &&
                                              m_UpdateMode == BrainUpdateMode::SmartUpdate
                                          ? kUpdateFilterSmartLate
                                          : kUpdateFilterLate);
}

float RedarudizedAdude::EffectiveDeltaTime(bool forFixedStep)
{
    return EffectiveDeltaTimeAt(forFixedStep, RazezAraruz::Application::get_isPlaying());
}
// Gives the time step for cameras and blends, or -1 when there is no usable one. A forced camera
// takes unscaled time, so it keeps moving at time scale 0.
float RedarudizedAdude::EffectiveDeltaTimeAt(bool forFixedStep, bool playing)
{
    if (get_ForcedLiveCamera() != nullptr)
        return Time::get_unscaledDeltaTime();
    if (playing)
    {
        if (m_UnscaledTime)
            return forFixedStep ? Time::get_fixedDeltaTime() : Time::get_unscaledDeltaTime();
        // A fixed step of 0.02 at time scale 0.5 gives 0.01.
        return forFixedStep ? Time::get_fixedDeltaTime() * Time::get_timeScale() : Time::get_deltaTime();
    }
    // Outside play mode the topmost active override supplies the time; index 0 is left out because
    // the base frame has no override time.
    for (std::int32_t i = m_FrameStack->GetCount() - 1; i > 0; --i)
    {
        BrainFrame* frame = m_FrameStack->GetItem(i);
        if (!frame->Active())
            continue;
        // An override that has not been refreshed lately counts as stale: with a maximum step of
        // 0.1, one set 0.5 seconds ago gives -1.
        if (Time::get_realtimeSinceStartup() - frame->overrideStartTime > Time::get_maximumDeltaTime())
            return -1.0f;
        return frame->overrideDeltaTime;
    }
    return -1.0f;
}

// Runs one frame of the live camera: advance the base blend, compose the stack, update what is
// live, announce a change of camera, then apply the state. The order matters, as each step reads
// what the one before has written.
void RedarudizedAdude::ProcessLiveCamera(float deltaTime)
{
    // Read before the stack is composed again, since m_LiveBlend still describes the last frame
    // here.
    IVirtualCamera* previous = get_ActiveCamera();
    try
    {
        UpdateBaseFrame(deltaTime);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // A stored blend style outside the styles: logged once a frame, the engine camera keeps its
        // last pose.
        const std::int32_t frame = Time::get_frameCount();
        if (frame != m_LoggedFrame)
        {
            m_LoggedFrame = frame;
            std::string text = kBrainStatusPrefix;
            std::string name;
            scripting::StringToUtf8(get_name(), name);
            text += name + kBrainStatusSeparator + BlendStyleRangeMessage();
            RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
        }
        // The exception leaves UpdateBaseFrame before the new camera is stored in CameraB, so the
        // same switch is tried again next frame.
        return;
    }
    ComposeLiveBlend();
    const Vector3 up = get_WorldUp();
    IVirtualCamera* forced = get_ForcedLiveCamera();
    // The live cameras are updated on the brain's own clock: in FixedUpdate mode the late filter
    // would count as a change of clock and recompute them undamped (-1) every frame, although
    // they were already updated after the physics step.
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    // Kept so that the value UpdateCameras left behind is back in place after the live cameras
    // have updated.
    const std::int32_t restFilter = registry->get_CurrentUpdateFilter();
    if (m_UpdateMode == BrainUpdateMode::FixedUpdate)
        registry->set_CurrentUpdateFilter(kUpdateFilterFixed);
    if (forced != nullptr)
        forced->UpdateState(up, deltaTime);
    m_LiveBlend->UpdateState(up, deltaTime);
    registry->set_CurrentUpdateFilter(restFilter);
    IVirtualCamera* current = get_ActiveCamera();
    // The camera hears of its transition before the listeners do. The cut event follows only if no
    // blend is running, for example after a switch with a blend time of 0.
    if (!Same(current, previous) && current != nullptr)
    {
        current->OnTransitionIn(previous, up, deltaTime);
        m_OnCameraActivated->Invoke(current, previous);
        if (get_CurrentBlend() == nullptr)
            m_OnCameraCut->Invoke(this);
    }
    // The state is read after OnTransitionIn, so whatever that call changed shows in this same
    // frame.
    ApplyToOutputCamera(forced != nullptr ? forced->State() : m_LiveBlend->get_State());
}

// Stores the state, then moves the transform and sets the engine camera's lens. A position or
// orientation flagged as ignored leaves that part of the transform as it was.
void RedarudizedAdude::ApplyToOutputCamera(CameraState state)
{
    m_LastAppliedState = state;
    RazezAraruz::Transform* transform = get_transform();
    if (transform != nullptr)
    {
        if (!HasFlag(state.BlendFlags, BlendHintFlags::IgnorePosition))
            transform->set_position(state.get_OutputPosition());
        if (!HasFlag(state.BlendFlags, BlendHintFlags::IgnoreOrientation))
            transform->set_rotation(state.get_OutputOrientation());
    }
    if (RazezAraruz::Camera* output = get_OutputCamera())
    {
        output->set_nearClipPlane(state.Lens.NearClipPlane);
        output->set_farClipPlane(state.Lens.FarClipPlane);
        output->set_fieldOfView(state.Lens.FieldOfView);
        // Decided by the engine camera's own projection, not by the state's lens, so a blend does
        // not switch the projection.
        if (output->get_orthographic())
            output->set_orthographicSize(state.Lens.OrthographicSize);
        else
        {
            output->set_usePhysicalProperties(state.Lens.UsePhysicalProperties);
            output->set_lensShift(state.Lens.LensShift);
        }
    }
    // Raised last, so listeners find the transform and lens of this frame already in place.
    VirtualCameraRegistry::RaiseBrainUpdated(this);
}

// Shows the running blend's description, else the active camera's name in brackets, else the
// placeholder; a forced camera adds its marker in front.
scripting::String* RedarudizedAdude::StatusText()
{
    std::string text = kBrainStatusPrefix;
    std::string part;
    if (RazezAraruz::GameObject* object = RazezAraruz::Object::IsAlive(this) ? get_gameObject() : nullptr)
        scripting::StringToUtf8(object->get_name(), part);
    text += part + kBrainStatusSeparator;
    if (get_ForcedLiveCamera() != nullptr)
        text += kForcedCameraMarker;
    part.clear();
    if (CameraBlend* blend = get_CurrentBlend())
    {
        scripting::StringToUtf8(blend->get_Description(), part);
        text += part;
    }
    else if (IVirtualCamera* active = get_ActiveCamera())
    {
        scripting::StringToUtf8(active->Name(), part);
        text += std::string(kBlendNameOpening) + part + kBlendNameClosing;
    }
    else
        text += kNoCameraPlaceholder;
    return scripting::StringNew(text.c_str());
}

void RedarudizedAdude::DrawStatusText()
{
    if (!m_ShowStatusText)
    {
        // Gives back the rectangle held under this brain while the text is hidden.
        ScreenTextLayout::ReleaseScreenRect(this);
        return;
    }
    scripting::String* text = StatusText();
    RazezAraruz::GUISkin* skin = RazezAraruz::GUI::get_skin();
    RazezAraruz::GUIStyle* style = skin != nullptr ? skin->get_box() : nullptr;
    const RazezAraruz::Rect rect = ScreenTextLayout::GetScreenRect(this, text, style);
    if (style == nullptr || (rect.m_Width == 0.0f && rect.m_Height == 0.0f))
        return; // logged by the layout: nothing to draw into
    // The GUI colour is global, so it is restored after the label; otherwise later drawing would
    // take on the forced-camera tint.
    const RazezAraruz::Color previous = RazezAraruz::GUI::get_color();
    if (get_ForcedLiveCamera() != nullptr)
        RazezAraruz::GUI::set_color(get_ForcedCameraColour());
    RazezAraruz::GUI::Label(rect, text, style);
    RazezAraruz::GUI::set_color(previous);
}

// Copies the fields, not the objects behind them: both blends share cameras and curve, but
// changing a field of one leaves the other alone.
void RedarudizedAdude::CopyBlend(CameraBlend* from, CameraBlend* to)
{
    to->CameraA = from->CameraA;
    to->CameraB = from->CameraB;
    to->Curve = from->Curve;
    to->Elapsed = from->Elapsed;
    to->Duration = from->Duration;
}

// Finds the override frame by id from the top down, or appends one. The base frame is added first
// when the stack is empty, so an override lands at index 1 or above.
std::int32_t RedarudizedAdude::GetOrCreateFrame(std::int32_t id)
{
    for (std::int32_t i = m_FrameStack->GetCount() - 1; i > 0; --i)
        if (m_FrameStack->GetItem(i)->frameId == id)
            return i;
    if (m_FrameStack->GetCount() == 0)
        m_FrameStack->Add(BrainFrame::New(0));
    m_FrameStack->Add(BrainFrame::New(id));
    return m_FrameStack->GetCount() - 1;
}
// Creates or refreshes an override. A negative id asks for a new one, and the caller passes the
// returned id again on later calls to keep driving the same frame.
std::int32_t RedarudizedAdude::OverrideCameras(std::int32_t overrideId, IVirtualCamera* cameraA,
                                               IVirtualCamera* cameraB, float weightB, float deltaTime)
{
    if (overrideId < 0)
        overrideId = m_NextFrameId++;
    BrainFrame* frame = m_FrameStack->GetItem(GetOrCreateFrame(overrideId));
    frame->overrideDeltaTime = deltaTime;
    // Renewed on every call, which is what keeps the override from counting as stale in
    // EffectiveDeltaTimeAt.
    frame->overrideStartTime = Time::get_realtimeSinceStartup();
    CameraBlend* blend = frame->layerBlend;
    blend->CameraA = cameraA;
    blend->CameraB = cameraB;
    // With a straight curve over a duration of 1, elapsed time and weight are the same number:
    // weightB 0.3 is stored as 0.3 elapsed and evaluates to 0.3.
    blend->Curve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    blend->Duration = 1.0f;
    blend->Elapsed = weightB;
    return overrideId;
}
// An unknown id changes nothing, and the base frame cannot be removed because the loop stops above
// index 0.
void RedarudizedAdude::ReleaseOverride(std::int32_t overrideId)
{
    for (std::int32_t i = m_FrameStack->GetCount() - 1; i > 0; --i)
        if (m_FrameStack->GetItem(i)->frameId == overrideId)
        {
            m_FrameStack->RemoveAt(i);
            return;
        }
}

// Returns the first living camera, in registry order, whose layer the output camera renders; the
// order of the registry therefore decides which camera wins.
VirtualCameraBase* RedarudizedAdude::ChooseTopCamera()
{
    RazezAraruz::Camera* output = get_OutputCamera();
    const std::uint32_t mask =
        output != nullptr ? static_cast<std::uint32_t>(output->get_cullingMask()) : ~0u;
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    for (std::int32_t i = 0; i < registry->get_VirtualCameraCount(); ++i)
    {
        VirtualCameraBase* camera = registry->GetVirtualCamera(i);
        if (camera == nullptr || !RazezAraruz::Object::IsAlive(camera))
            continue;
        RazezAraruz::GameObject* object = camera->get_gameObject();
        const std::int32_t layer = object != nullptr ? object->get_layer() : -1;
        // The range check keeps the shift valid and rejects the -1 of a camera without an object.
        // Layer 3 tests bit value 8.
        if (layer >= 0 && layer < 32 && (mask & (1u << static_cast<std::uint32_t>(layer))) != 0)
            return camera;
    }
    return nullptr;
}
BlendDefinition RedarudizedAdude::SelectBlend(IVirtualCamera* fromCamera, IVirtualCamera* toCamera)
{
    if (m_CustomBlendsAsset == nullptr || !RazezAraruz::Object::IsAlive(m_CustomBlendsAsset))
        return m_FallbackBlend;
    // A missing camera goes in under an empty name, which FindBlend can still match through a pair
    // of wildcards.
    scripting::String* from = fromCamera != nullptr ? fromCamera->Name() : scripting::StringNew("");
    scripting::String* to = toCamera != nullptr ? toCamera->Name() : scripting::StringNew("");
    return m_CustomBlendsAsset->FindBlend(from, to, m_FallbackBlend);
}

// Compares the chosen camera with the base blend's CameraB, starts a blend or cuts when they
// differ, then advances the blend by the time step.
void RedarudizedAdude::UpdateBaseFrame(float deltaTime)
{
    if (m_FrameStack->GetCount() == 0)
        m_FrameStack->Add(BrainFrame::New(0));
    CameraBlend* b = m_FrameStack->GetItem(0)->layerBlend;
    VirtualCameraBase* chosen = ChooseTopCamera();
    IVirtualCamera* active = chosen != nullptr ? chosen->AsInterface() : nullptr;
    IVirtualCamera* outgoing = b->CameraB;
    if (!Same(active, outgoing))
    {
        // Blending needs a usable time step and a camera on both sides; otherwise the switch only
        // replaces CameraB below.
        if (deltaTime >= 0.0f && active != nullptr && outgoing != nullptr)
        {
            BlendDefinition definition = SelectBlend(outgoing, active);
            RazezAraruz::AnimationCurve* curve = definition.get_BlendCurve();
            if (curve != nullptr && definition.m_Time > 0.0f)
            {
                if (b->get_IsComplete())
                    b->CameraA = outgoing;
                else
                {
                    // A switch during a blend starts from the picture as it stands. With A to B at
                    // 40% when C arrives, a copy of that blend becomes the source and C the
                    // target. The copy is needed because b is reused for the new blend and would
                    // otherwise contain itself; its Elapsed no longer advances.
                    CameraBlend* frozen = EmptyBlend();
                    CopyBlend(b, frozen);
                    b->CameraA = AsCamera(BlendSourceCamera::New(frozen));
                }
                b->Curve = curve;
                b->Duration = definition.m_Time;
                b->Elapsed = 0.0f;
            }
        }
        b->CameraB = active;
    }
    if (b->CameraA != nullptr)
    {
        // A negative time step adds the whole duration, which finishes the blend at once.
        b->Elapsed += deltaTime >= 0.0f ? deltaTime : b->Duration;
        if (b->get_IsComplete())
        {
            // Clearing the source makes get_CurrentBlend report no blend and lets go of the
            // outgoing camera.
            b->CameraA = nullptr;
            b->Curve = nullptr;
            b->Duration = 0.0f;
            b->Elapsed = 0.0f;
        }
    }
}

// Walks the stack from the bottom up, skipping inactive overrides, and fills the open side of each
// unfinished override with the result below it. The topmost composed blend becomes the live one.
void RedarudizedAdude::ComposeLiveBlend()
{
    std::int32_t last = 0;
    for (std::int32_t i = 0; i < m_FrameStack->GetCount(); ++i)
    {
        BrainFrame* frame = m_FrameStack->GetItem(i);
        if (i > 0 && !frame->Active())
            continue;
        // The open side is filled in the copy, so it stays null in layerBlend and can be filled
        // afresh next frame.
        CopyBlend(frame->layerBlend, frame->composedBlend);
        if (i > 0 && !frame->layerBlend->get_IsComplete())
        {
            BrainFrame* below = m_FrameStack->GetItem(last);
            IVirtualCamera* fill = nullptr;
            // A finished layer below is represented by its camera directly; one still blending is
            // wrapped as a source, using the composedBlend already built earlier in this loop.
            if (below->layerBlend->get_IsComplete())
                fill = below->layerBlend->CameraB;
            else
            {
                frame->composedSource->Blend = below->composedBlend;
                fill = AsCamera(frame->composedSource);
            }
            // An override from nothing to C at 0.3 above a base showing A becomes A to C at 0.3.
            if (frame->composedBlend->CameraA == nullptr)
                frame->composedBlend->CameraA = fill;
            else if (frame->composedBlend->CameraB == nullptr)
                frame->composedBlend->CameraB = fill;
        }
        last = i;
    }
    // Copied into the existing object, so m_LiveBlend stays the same instance from frame to frame.
    if (m_FrameStack->GetCount() > 0)
        CopyBlend(m_FrameStack->GetItem(last)->composedBlend, m_LiveBlend);
}

// Follows CameraB through nested blends to a real camera. An invalid or missing link gives null,
// and so does nesting beyond kMaxBlendNesting, which also ends a cycle.
IVirtualCamera* RedarudizedAdude::InnermostCameraB(CameraBlend* blend)
{
    IVirtualCamera* c = blend != nullptr ? blend->CameraB : nullptr;
    for (int depth = 0; depth < kMaxBlendNesting; ++depth)
    {
        if (c == nullptr || !c->IsValid())
            return nullptr;
        if (!IsBlendSource(c))
            return c;
        CameraBlend* inner = reinterpret_cast<BlendSourceCamera*>(static_cast<scripting::Object*>(c))->Blend;
        c = inner != nullptr ? inner->CameraB : nullptr;
    }
    return nullptr;
}
IVirtualCamera* RedarudizedAdude::get_ActiveCamera()
{
    if (IVirtualCamera* forced = get_ForcedLiveCamera())
        return forced;
    return InnermostCameraB(m_LiveBlend);
}
// Non-null means a blend is really in progress: a forced camera, a missing source or a finished
// blend all give null.
CameraBlend* RedarudizedAdude::get_CurrentBlend()
{
    if (get_ForcedLiveCamera() != nullptr || m_LiveBlend->CameraA == nullptr || m_LiveBlend->get_IsComplete())
        return nullptr;
    return m_LiveBlend;
}
bool RedarudizedAdude::get_IsInBlend()
{
    return get_CurrentBlend() != nullptr;
}
bool RedarudizedAdude::IsLiveInBrain(IVirtualCamera* camera)
{
    if (camera == nullptr)
        return false;
    if (Same(camera, get_ForcedLiveCamera()))
        return true;
    if (m_LiveBlend->Uses(camera))
        return true;
    IVirtualCamera* parent = camera->ParentCamera();
    // A child of a manager camera is live when an ancestor is used by the live blend and every
    // parent on the way up reports the camera below it as its live child. The depth limit ends a
    // cycle of parents.
    for (int depth = 0; parent != nullptr && depth < kMaxCameraNesting && parent->IsChildLive(camera);
         ++depth)
    {
        if (m_LiveBlend->Uses(parent))
            return true;
        camera = parent;
        parent = camera->ParentCamera();
    }
    return false;
}
void RedarudizedAdude::RaiseCameraActivated(IVirtualCamera* camera, IVirtualCamera* previous)
{
    m_OnCameraActivated->Invoke(camera, previous);
}
void RedarudizedAdude::RaiseCameraCut()
{
    m_OnCameraCut->Invoke(this);
}

#define SCRIPTING_MEMBERS_DEFINE BrainFrame
#include "Managed/Vevazuraduz/Core/BrainFrame.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BrainPhysicsLoop
#include "Managed/Vevazuraduz/Core/BrainPhysicsLoop.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RedarudizedAdude
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::BrainUpdateMode, Vevazuraduz::kVevazuraduzNamespace, "BrainUpdateMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("FixedUpdate", 0);
    builder.Value("LateUpdate", 1);
    builder.Value("SmartUpdate", 2);
}

SCRIPTING_CLASS(Vevazuraduz::BrainFrame, Vevazuraduz::kVevazuraduzNamespace, "BrainFrame",
                Vevazuraduz::kVevazuraduzFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/BrainFrame.members.inc"
}

SCRIPTING_CLASS(Vevazuraduz::BrainPhysicsLoop, Vevazuraduz::kVevazuraduzNamespace, "BrainPhysicsLoop",
                Vevazuraduz::kVevazuraduzFileName)
{
    builder.Flags(scripting::kTypeSealed);
    // OnEnable reinterprets the object as an IEnumerator for StartCoroutine, so the class must
    // carry that interface.
    builder.Implements<scripting::IEnumerator>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/BrainPhysicsLoop.members.inc"
}

SCRIPTING_CLASS(Vevazuraduz::RedarudizedAdude, Vevazuraduz::kVevazuraduzNamespace, "RedarudizedAdude",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::RedarudizedAdude;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/RedarudizedAdude");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.members.inc"
}
