// VirtualCameraRegistry and CameraUpdateStatus (see VirtualCameraRegistry.h).

#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/TargetMotionTracker.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vevazuraduz
{
using RazezAraruz::Object;

namespace
{
// Keeps track of brains and virtual cameras and decides which cameras get computed in a pass. A
// brain sets the update filter and calls the update, which walks the depth lists and hands each
// chosen camera to UpdateLiveCameraOnce; that step reads the filter back from the member, so the
// filter must be set before the pass. Liveness is answered by asking the brains through their
// function tables, and the same answers choose who receives the activation and cut notifications.
// The instance, the fixed-frame counter, the last counted time and the status map are class-wide,
// so passes from several brains share them.
VirtualCameraRegistryStatics* Statics()
{
    return scripting::StaticsOf<VirtualCameraRegistry, VirtualCameraRegistryStatics>();
}
// A non-null pointer is not enough, because an object here can outlive what the engine holds for
// it; Object::IsAlive settles that. The cast is unchecked, so pass only objects derived from
// RazezAraruz::Object.
bool Alive(scripting::Object* object)
{
    return object != nullptr && Object::IsAlive(static_cast<Object*>(object));
}
// An interface pointer cannot go through Alive's cast, so the camera is asked itself through
// IsValid.
bool CameraAlive(IVirtualCamera* camera)
{
    return camera != nullptr && camera->IsValid();
}
bool LayerShown(std::int32_t mask, RazezAraruz::GameObject* object)
{
    if (object == nullptr)
        return false;
    const std::int32_t layer = object->get_layer();
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such layers
    // count as not shown.
    if (layer < 0 || layer > 31)
        return false;
    // Bit n of the mask stands for layer n: layer 3 tests 1 << 3 = 8, so masks 8 and 9 show it and
    // mask 4 does not. The unsigned types keep layer 31 clear of the sign bit.
    return (static_cast<std::uint32_t>(mask) & (1u << static_cast<std::uint32_t>(layer))) != 0;
}
} // namespace

// Raises on failed allocation instead of answering null, which lets UpdateLiveCameraOnce use the
// result unchecked.
CameraUpdateStatus* CameraUpdateStatus::New()
{
    auto* status = static_cast<CameraUpdateStatus*>(scripting::ObjectNew(ManagedClass()));
    if (status == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    status->Construct();
    return status;
}
void CameraUpdateStatus::Construct()
{
    // With -2, a first late update at frame 0 gives a difference of 2, neither 0 (already done)
    // nor 1 (consecutive). The camera is therefore computed, and with deltaTime -1.
    lastUpdateFrame = -2;
    lastUpdateFixedFrame = 0;
    lastUpdateClock = kUpdateFilterLate;
}

void VirtualCameraRegistry::Construct()
{
    // The other methods use these three lists without a null check, so they must exist before the
    // registry is handed out.
    m_Brains = BrainList::New();
    m_ActiveCameras = CameraList::New();
    m_CamerasByDepth = CameraDepthLists::New();
    m_RoundRobinCamera = nullptr;
    m_CurrentUpdateFilter = kUpdateFilterLate;
}

std::int32_t VirtualCameraRegistry::get_CurrentDataVersion()
{
    return kCurrentDataVersion;
}
scripting::String* VirtualCameraRegistry::get_PackageVersionText()
{
    return scripting::StringNew(kPackageVersionText);
}
// Creates the registry on first use. The static is assigned after Construct has run, so it does
// not point at a registry without its lists.
VirtualCameraRegistry* VirtualCameraRegistry::get_Instance()
{
    VirtualCameraRegistryStatics* statics = Statics();
    if (statics->s_Instance == nullptr)
    {
        auto* registry = static_cast<VirtualCameraRegistry*>(scripting::ObjectNew(ManagedClass()));
        if (registry == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        registry->Construct();
        statics->s_Instance = registry;
    }
    return statics->s_Instance;
}
bool VirtualCameraRegistry::get_ShowHiddenPipelineObjects()
{
    return Statics()->s_ShowHiddenPipelineObjects;
}
void VirtualCameraRegistry::set_ShowHiddenPipelineObjects(bool value)
{
    Statics()->s_ShowHiddenPipelineObjects = value;
}
float InputAxisReader::Invoke(scripting::String* axis)
{
    void* arguments[] = {axis};
    scripting::Exception* failure = nullptr;
    // An exception from the reader is caught in failure and not passed on; the axis then reads as
    // 0, as it does when no result comes back.
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 1, &failure);
    if (failure != nullptr || result == nullptr)
        return 0.0f;
    // The delegate returns its float boxed, so the value is read from inside the box.
    return *static_cast<float*>(scripting::ObjectUnbox(result));
}

float VirtualCameraRegistry::ReadAxisFromInput(scripting::String* axis)
{
    return RazezAraruz::Input::GetAxis(axis);
}
InputAxisReader* VirtualCameraRegistry::get_ReadInputAxis()
{
    VirtualCameraRegistryStatics* statics = Statics();
    // The default delegate has no target object and finds its method by name and argument count.
    // The string must match the registered name, which a rename by the compiler's rules alone
    // would not reveal. Setting the reader to null brings this default back at the next read.
    if (statics->s_ReadInputAxis == nullptr)
        statics->s_ReadInputAxis = static_cast<InputAxisReader*>(scripting::DelegateNew(
            InputAxisReader::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(ManagedClass(), "ReadAxisFromInput", 1), nullptr));
    return statics->s_ReadInputAxis;
}
void VirtualCameraRegistry::set_ReadInputAxis(InputAxisReader* reader)
{
    Statics()->s_ReadInputAxis = reader;
}

BrainUpdatedEvent* VirtualCameraRegistry::get_BrainUpdatedEvent()
{
    VirtualCameraRegistryStatics* statics = Statics();
    if (statics->s_BrainUpdatedEvent == nullptr)
        statics->s_BrainUpdatedEvent = BrainUpdatedEvent::New();
    return statics->s_BrainUpdatedEvent;
}
// Reads the static directly instead of calling get_BrainUpdatedEvent, so raising does not create
// the event when nobody has asked for it yet.
void VirtualCameraRegistry::RaiseBrainUpdated(RedarudizedAdude* brain)
{
    if (BrainUpdatedEvent* event = Statics()->s_BrainUpdatedEvent)
        event->Invoke(brain);
}
std::int32_t VirtualCameraRegistry::get_FixedFrameCount()
{
    return Statics()->s_FixedFrameCount;
}
void VirtualCameraRegistry::set_FixedFrameCount(std::int32_t value)
{
    Statics()->s_FixedFrameCount = value;
}

std::int32_t VirtualCameraRegistry::get_BrainCount()
{
    return m_Brains->GetCount();
}
RazezAraruz::MonoBehaviour* VirtualCameraRegistry::GetActiveBrain(std::int32_t index)
{
    return m_Brains->GetItem(index);
}
void VirtualCameraRegistry::AddActiveBrain(RazezAraruz::MonoBehaviour* brain)
{
    // Removing first keeps a brain from being listed twice when it is added again, and moves it to
    // the front. The front matters: FindBrainForCamera takes the first match.
    m_Brains->Remove(brain);
    m_Brains->Insert(0, brain);
}
void VirtualCameraRegistry::RemoveActiveBrain(RazezAraruz::MonoBehaviour* brain)
{
    m_Brains->Remove(brain);
}

std::int32_t VirtualCameraRegistry::get_VirtualCameraCount()
{
    return m_ActiveCameras->GetCount();
}
VirtualCameraBase* VirtualCameraRegistry::GetVirtualCamera(std::int32_t index)
{
    return m_ActiveCameras->GetItem(index);
}
// Inserts by priority, so the list stays sorted without a separate sort. A camera whose priority
// has changed must be added again to move to its new place.
void VirtualCameraRegistry::AddActiveCamera(VirtualCameraBase* camera)
{
    if (camera == nullptr)
        return;
    m_ActiveCameras->Remove(camera);
    const std::int32_t priority = camera->get_Priority();
    std::int32_t at = 0;
    // Stops at the first entry whose priority is not higher, which puts the new camera ahead of
    // its equals. With priorities 20, 10, 10 and a new 10, it passes the 20 and goes in at index
    // 1.
    while (at < m_ActiveCameras->GetCount() && priority < m_ActiveCameras->GetItem(at)->get_Priority())
        ++at;
    m_ActiveCameras->Insert(at, camera);
}
void VirtualCameraRegistry::RemoveActiveCamera(VirtualCameraBase* camera)
{
    m_ActiveCameras->Remove(camera);
}
// The depth is measured once, at registration; a later change of parent does not move the camera
// until it is registered again. Duplicates are not filtered here.
void VirtualCameraRegistry::RegisterCamera(VirtualCameraBase* camera)
{
    if (camera == nullptr)
        return;
    // The depth is the chain of parent cameras; a loop of parents is cut at the nesting bound.
    std::int32_t depth = 0;
    for (IVirtualCamera* parent = camera->get_ParentCamera(); parent != nullptr && depth < kMaxCameraNesting;
         parent = parent->ParentCamera())
        ++depth;
    // Fills the gaps too: a camera with two parents above it needs index 2, so lists 0, 1 and 2
    // must exist even if the first two stay empty.
    while (m_CamerasByDepth->GetCount() <= depth)
        m_CamerasByDepth->Add(CameraList::New());
    m_CamerasByDepth->GetItem(depth)->Add(camera);
}
void VirtualCameraRegistry::UnregisterCamera(VirtualCameraBase* camera)
{
    // Searches every depth, since the parent chain may no longer be the one seen at registration,
    // and repeats Remove to take out duplicates as well. The active list and the status map are
    // not touched.
    for (std::int32_t d = 0; d < m_CamerasByDepth->GetCount(); ++d)
    {
        CameraList* list = m_CamerasByDepth->GetItem(d);
        while (list->Remove(camera))
        {
        }
    }
}
std::int32_t VirtualCameraRegistry::DepthCount() const
{
    return m_CamerasByDepth->GetCount();
}
CameraList* VirtualCameraRegistry::CamerasAtDepth(std::int32_t depth) const
{
    return depth >= 0 && depth < m_CamerasByDepth->GetCount() ? m_CamerasByDepth->GetItem(depth) : nullptr;
}

std::int32_t VirtualCameraRegistry::get_CurrentUpdateFilter()
{
    return m_CurrentUpdateFilter;
}
void VirtualCameraRegistry::set_CurrentUpdateFilter(std::int32_t value)
{
    m_CurrentUpdateFilter = value;
}

void VirtualCameraRegistry::UpdateActiveCameras(std::int32_t layerMask, Vector3 worldUp, float deltaTime)
{
    UpdateActiveCamerasAt(layerMask, worldUp, deltaTime, RazezAraruz::Time::get_time(),
                          RazezAraruz::Time::get_frameCount());
}
void VirtualCameraRegistry::UpdateActiveCamerasAt(std::int32_t layerMask, Vector3 worldUp, float deltaTime,
                                                  float now, std::int32_t frame)
{
    // Kept in a local because the member is changed for a moment during the walk and has to be
    // restored from it.
    const std::int32_t filter = m_CurrentUpdateFilter;
    const bool smartFixed = filter == kUpdateFilterSmartFixed;
    // Starting with the camera served last holds the turn back until the walk has passed it. If
    // there is none, candidate is null and the first suitable standby camera gets the turn.
    VirtualCameraBase* candidate = m_RoundRobinCamera;
    VirtualCameraRegistryStatics* statics = Statics();
    // Several passes can run at the same time value, one for each brain for instance; the fixed
    // counter must advance once for them. Clearing the Smart bit makes 8 count as Fixed (0), while
    // 9 becomes Late (1) and does not count.
    if (now != statics->s_LastUpdateTime)
    {
        statics->s_LastUpdateTime = now;
        if ((filter & ~kUpdateFilterSmart) == kUpdateFilterFixed)
            ++statics->s_FixedFrameCount;
    }
    // Nested cameras come before those at lower depths. Walking each list backwards means that
    // RemoveAt(i) does not shift the entries still to be visited.
    for (std::int32_t d = m_CamerasByDepth->GetCount() - 1; d >= 0; --d)
    {
        CameraList* list = m_CamerasByDepth->GetItem(d);
        for (std::int32_t i = list->GetCount() - 1; i >= 0; --i)
        {
            if (i >= list->GetCount())
                continue; // an update removed cameras from this list
            VirtualCameraBase* camera = list->GetItem(i);
            // Comes before the Alive check, so that a destroyed round-robin camera still passes
            // the turn on when it is met.
            if (!smartFixed && camera == m_RoundRobinCamera)
                candidate = nullptr;
            if (!Alive(camera))
            {
                list->RemoveAt(i);
                continue;
            }
            const StandbyUpdateMode mode = camera->StandbyMode();
            // Live and Always cameras end here even when the layer mask hides them, so they do not
            // use up the standby turn.
            if (mode == StandbyUpdateMode::Always || IsLive(camera->AsInterface()))
            {
                if (LayerShown(layerMask, camera->get_gameObject()))
                    UpdateLiveCameraOnce(camera, worldUp, deltaTime, frame);
                continue;
            }
            // With standby cameras A, B and C, successive passes serve A, B, C, then none, then A
            // again. In the fourth pass C releases the turn but nobody follows it, which clears
            // the stored camera and restarts the round. The layer mask is not consulted for this
            // turn.
            if (candidate == nullptr && camera != m_RoundRobinCamera && !smartFixed &&
                mode != StandbyUpdateMode::Never && camera->get_isActiveAndEnabled())
            {
                // UpdateLiveCameraOnce reads the member, so the Smart bit is cleared there for
                // this one call; otherwise the target's preferred clock could reject the camera
                // and its turn would be lost.
                m_CurrentUpdateFilter &= ~kUpdateFilterSmart;
                UpdateLiveCameraOnce(camera, worldUp, deltaTime, frame);
                m_CurrentUpdateFilter = filter;
                candidate = camera;
            }
        }
    }
    // An unchanged candidate means the stored camera was not met, for example because it was
    // unregistered. Storing null makes the next pass start from the beginning instead of waiting
    // for it again.
    if (!smartFixed)
        m_RoundRobinCamera = candidate == m_RoundRobinCamera ? nullptr : candidate;
}

void VirtualCameraRegistry::UpdateCameraOnce(VirtualCameraBase* camera, Vector3 worldUp, float deltaTime)
{
    UpdateCameraOnceAt(camera, worldUp, deltaTime, RazezAraruz::Time::get_frameCount());
}
void VirtualCameraRegistry::UpdateCameraOnceAt(VirtualCameraBase* camera, Vector3 worldUp, float deltaTime,
                                               std::int32_t frame)
{
    if (Alive(camera))
        UpdateLiveCameraOnce(camera, worldUp, deltaTime, frame);
}
void VirtualCameraRegistry::UpdateLiveCameraOnce(VirtualCameraBase* camera, Vector3 worldUp, float deltaTime,
                                                 std::int32_t frame)
{
    const std::int32_t clock = m_CurrentUpdateFilter & ~kUpdateFilterSmart;
    if ((m_CurrentUpdateFilter & kUpdateFilterSmart) != 0)
    {
        // A rejected camera leaves its status as it was. For example, filter 8 asks for clock 0,
        // so a target that prefers Late (1) is skipped here and accepted under filter 9.
        RazezAraruz::Transform* target = UpdateTargetOf(camera);
        if (target == nullptr || TargetMotionTracker::GetPreferredClock(target) != clock)
            return;
    }
    VirtualCameraRegistryStatics* statics = Statics();
    if (statics->s_UpdateStatus == nullptr)
        statics->s_UpdateStatus = CameraStatusMap::New();
    CameraUpdateStatus* status = nullptr;
    if (!statics->s_UpdateStatus->TryGetValue(camera, status) || status == nullptr)
    {
        status = CameraUpdateStatus::New();
        statics->s_UpdateStatus->Set(camera, status);
    }
    // Each clock has its own counter: engine frames for Late, counted fixed passes for Fixed. The
    // 64-bit subtraction cannot overflow.
    const std::int64_t frameDelta =
        clock == kUpdateFilterLate
            ? static_cast<std::int64_t>(frame) - status->lastUpdateFrame
            : static_cast<std::int64_t>(statics->s_FixedFrameCount) - status->lastUpdateFixedFrame;
    // On the late clock, frame 12 after 11 gives 1 and keeps deltaTime; 12 after 9 gives 3 and
    // passes -1. A difference of 0 returns early on the same clock, but on the other clock the
    // camera is computed again with -1.
    if (frameDelta != 1)
    {
        if (frameDelta == 0 && status->lastUpdateClock == clock)
            return;
        deltaTime = -1.0f;
    }
    camera->ComputeState(worldUp, deltaTime);
    // Both counters are stored whichever clock ran, so that after a switch of clock the difference
    // is still measured from this update.
    status->lastUpdateFrame = frame;
    status->lastUpdateFixedFrame = statics->s_FixedFrameCount;
    status->lastUpdateClock = clock;
}

// Picks the transform whose motion decides the clock: the look-at target, then the follow target,
// then the camera's own transform. A camera without targets can therefore still take part in smart
// passes.
RazezAraruz::Transform* VirtualCameraRegistry::UpdateTargetOf(VirtualCameraBase* camera)
{
    if (!Alive(camera) || camera->get_gameObject() == nullptr)
        return nullptr;
    RazezAraruz::Transform* target = camera->LookAt();
    if (Alive(target))
        return target;
    target = camera->Follow();
    if (Alive(target))
        return target;
    return camera->get_transform();
}
// Reads the map without creating it. A camera that has no status yet answers Late, the same value
// a new status starts with.
std::int32_t VirtualCameraRegistry::GetCameraUpdateClock(VirtualCameraBase* camera)
{
    CameraStatusMap* map = Statics()->s_UpdateStatus;
    CameraUpdateStatus* status = nullptr;
    if (camera != nullptr && map != nullptr && map->TryGetValue(camera, status) && status != nullptr)
        return status->lastUpdateClock;
    return kUpdateFilterLate;
}
// Every camera gets a new status at its next update, so a late pass then computes it with
// deltaTime -1.
void VirtualCameraRegistry::ResetUpdateStatus()
{
    Statics()->s_UpdateStatus = CameraStatusMap::New();
}

// The brain must not be null; the callers here check Alive first. An unfilled table entry counts
// as not live.
bool VirtualCameraRegistry::BrainIsLive(RazezAraruz::MonoBehaviour* brain, IVirtualCamera* camera)
{
    const BrainVirtuals& table = scripting::VirtualsOf<BrainVirtuals>(brain);
    return table.IsLiveInBrain != nullptr && table.IsLiveInBrain(brain, camera);
}
RazezAraruz::Camera* VirtualCameraRegistry::BrainOutputCamera(RazezAraruz::MonoBehaviour* brain)
{
    const BrainVirtuals& table = scripting::VirtualsOf<BrainVirtuals>(brain);
    RazezAraruz::Camera* output = table.get_OutputCamera != nullptr ? table.get_OutputCamera(brain) : nullptr;
    return Alive(output) ? output : nullptr;
}
bool VirtualCameraRegistry::IsLive(IVirtualCamera* camera)
{
    if (!CameraAlive(camera))
        return false;
    for (std::int32_t i = 0; i < m_Brains->GetCount(); ++i)
    {
        RazezAraruz::MonoBehaviour* brain = m_Brains->GetItem(i);
        if (Alive(brain) && BrainIsLive(brain, camera))
            return true;
    }
    return false;
}
// Prefers a brain that is showing the camera and has a usable output. Failing that, it takes the
// first brain whose output camera's culling mask includes the camera object's layer, which is the
// brain that could show it.
RazezAraruz::MonoBehaviour* VirtualCameraRegistry::FindBrainForCamera(IVirtualCamera* camera)
{
    if (!CameraAlive(camera))
        return nullptr;
    for (std::int32_t i = 0; i < m_Brains->GetCount(); ++i)
    {
        RazezAraruz::MonoBehaviour* brain = m_Brains->GetItem(i);
        if (Alive(brain) && BrainOutputCamera(brain) != nullptr && BrainIsLive(brain, camera))
            return brain;
    }
    RazezAraruz::GameObject* object = camera->CameraObject();
    for (std::int32_t i = 0; object != nullptr && i < m_Brains->GetCount(); ++i)
    {
        RazezAraruz::MonoBehaviour* brain = m_Brains->GetItem(i);
        if (!Alive(brain))
            continue;
        RazezAraruz::Camera* output = BrainOutputCamera(brain);
        if (output != nullptr && LayerShown(output->get_cullingMask(), object))
            return brain;
    }
    return nullptr;
}
RazezAraruz::Camera* VirtualCameraRegistry::OutputCameraForCamera(IVirtualCamera* camera)
{
    RazezAraruz::MonoBehaviour* brain = FindBrainForCamera(camera);
    return brain != nullptr ? BrainOutputCamera(brain) : nullptr;
}
void VirtualCameraRegistry::RaiseCameraActivatedEvent(IVirtualCamera* camera, IVirtualCamera* previous)
{
    if (!CameraAlive(camera))
        return;
    // Does not stop at the first match: each brain in which the camera is live is notified. The
    // count is read again on every turn, since a handler may change the list.
    for (std::int32_t i = 0; i < m_Brains->GetCount(); ++i)
    {
        RazezAraruz::MonoBehaviour* brain = m_Brains->GetItem(i);
        if (!Alive(brain) || !BrainIsLive(brain, camera))
            continue;
        const BrainVirtuals& table = scripting::VirtualsOf<BrainVirtuals>(brain);
        if (table.RaiseCameraActivated != nullptr)
            table.RaiseCameraActivated(brain, camera, previous);
    }
}
void VirtualCameraRegistry::RaiseCameraCutEvent(IVirtualCamera* camera)
{
    if (!CameraAlive(camera))
        return;
    for (std::int32_t i = 0; i < m_Brains->GetCount(); ++i)
    {
        RazezAraruz::MonoBehaviour* brain = m_Brains->GetItem(i);
        if (!Alive(brain) || !BrainIsLive(brain, camera))
            continue;
        const BrainVirtuals& table = scripting::VirtualsOf<BrainVirtuals>(brain);
        if (table.RaiseCameraCut != nullptr)
            table.RaiseCameraCut(brain);
    }
}

#define SCRIPTING_MEMBERS_DEFINE InputAxisReader
#include "Managed/Vevazuraduz/Core/InputAxisReader.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CameraUpdateStatus
#include "Managed/Vevazuraduz/Core/CameraUpdateStatus.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VirtualCameraRegistry
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.members.inc"
} // namespace Vevazuraduz

SCRIPTING_NESTED_CLASS(Vevazuraduz::InputAxisReader, Vevazuraduz::VirtualCameraRegistry, "InputAxisReader")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/InputAxisReader.members.inc"
}

// These numbers repeat the UpdateFilter enum in the header and must be changed together with it.
// Smart and SmartFixed share 8 because Fixed is 0 and adds no bit.
SCRIPTING_VALUE_TYPE(Vevazuraduz::UpdateFilter, Vevazuraduz::kVevazuraduzNamespace, "UpdateFilter",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("Fixed", 0);
    builder.Value("Late", 1);
    builder.Value("Smart", 8);
    builder.Value("SmartFixed", 8);
    builder.Value("SmartLate", 9);
}
SCRIPTING_CLASS(Vevazuraduz::CameraUpdateStatus, Vevazuraduz::kVevazuraduzNamespace, "CameraUpdateStatus",
                Vevazuraduz::kVevazuraduzFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/CameraUpdateStatus.members.inc"
}

SCRIPTING_CLASS(Vevazuraduz::VirtualCameraRegistry, Vevazuraduz::kVevazuraduzNamespace,
                "VirtualCameraRegistry", Vevazuraduz::kVevazuraduzFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.members.inc"
}
