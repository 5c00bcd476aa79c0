#pragma once
// Vevazuraduz.VirtualCameraRegistry: the one place that knows every enabled virtual camera and brain.
// Three lists: the brains (most recently enabled first), the active cameras (enabled top-level
// cameras, highest priority first, the one added last first among equals) and the cameras by nesting
// depth (entry d holds the cameras with d cameras above them; grows, never shrinks). It schedules the
// per-frame camera updates: UpdateActiveCameras walks the depth lists deepest first and each list
// from its end, drops destroyed cameras, updates live and Always cameras that the layer mask shows,
// and at most one other enabled standby camera per frame in turn (never in the smart fixed pass, the
// smart test switched off for it); UpdateCameraOnce updates a camera once per frame and clock, with
// deltaTime -1 when a frame was skipped or the clock changed, and in smart mode only when the
// camera's target prefers the pass's clock. FixedFrameCount counts fixed passes at new times.
//
// Brains take part through BrainVirtuals (IsLiveInBrain, OutputCamera, and the two notifications),
// which the brain class fills: IsLive, FindBrainForCamera and the raise operations ask every brain of
// the list that is not destroyed. A null or destroyed camera is never live and has no brain.
//
// Class-wide: CurrentDataVersion 20170927, PackageVersionText "Vevazuraduz 1.0",
// ShowHiddenPipelineObjects, ReadInputAxis (a reader over Input.GetAxis until a component replaces
// it), BrainUpdatedEvent (made on first use), FixedFrameCount, the last counted time
// and the status map (made on first use; ResetUpdateStatus replaces it).
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Camera;
}

namespace Vevazuraduz
{
// The pass a brain updates its cameras in (Vevazuraduz.UpdateFilter): a clock, Fixed or Late
// (numbered as the target motion tracker's clocks), optionally combined with the Smart flag. The
// registry and the brain keep it as its 32-bit value, so the flag is combined and cleared with the
// constants below.
enum class UpdateFilter : std::int32_t
{
    Fixed = 0,
    Late = 1,
    Smart = 8,
    SmartFixed = 8,
    SmartLate = 9,
};
inline constexpr std::int32_t kUpdateFilterFixed = static_cast<std::int32_t>(UpdateFilter::Fixed);
inline constexpr std::int32_t kUpdateFilterLate = static_cast<std::int32_t>(UpdateFilter::Late);
inline constexpr std::int32_t kUpdateFilterSmart = static_cast<std::int32_t>(UpdateFilter::Smart);
inline constexpr std::int32_t kUpdateFilterSmartFixed = static_cast<std::int32_t>(UpdateFilter::SmartFixed);
inline constexpr std::int32_t kUpdateFilterSmartLate = static_cast<std::int32_t>(UpdateFilter::SmartLate);
static_assert(kUpdateFilterSmartFixed == (kUpdateFilterFixed | kUpdateFilterSmart) &&
              kUpdateFilterSmartLate == (kUpdateFilterLate | kUpdateFilterSmart));
inline constexpr const char* kPackageVersionText = "Vevazuraduz 1.0";

// What the registry asks of a brain; the brain class fills the table.
struct BrainVirtuals
{
    bool (*IsLiveInBrain)(scripting::Object*, IVirtualCamera*);
    RazezAraruz::Camera* (*get_OutputCamera)(scripting::Object*);
    void (*RaiseCameraActivated)(scripting::Object*, IVirtualCamera*, IVirtualCamera*);
    void (*RaiseCameraCut)(scripting::Object*);
};

struct CameraUpdateStatus : scripting::Object
{
    SCRIPTING_OBJECT(CameraUpdateStatus, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/CameraUpdateStatus.members.inc"

    static CameraUpdateStatus* New();
};

using BrainList = scripting::List<RazezAraruz::MonoBehaviour*>;
using CameraList = scripting::List<VirtualCameraBase*>;
using CameraDepthLists = scripting::List<CameraList*>;
using CameraStatusMap = scripting::Dictionary<VirtualCameraBase*, CameraUpdateStatus*>;

struct VirtualCameraRegistry;
struct RedarudizedAdude;

// Reads a named input axis ("VirtualCameraRegistry/InputAxisReader"): the axis name in, its value
// out; a combined reader calls every part in order and answers the last result.
struct InputAxisReader : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(InputAxisReader, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/InputAxisReader.members.inc"
};
// Raised by every brain after it wrote its result into its engine camera.
using BrainUpdatedEvent = RazezAraruz::Events::DurezEvent<RedarudizedAdude*>;

struct VirtualCameraRegistryStatics
{
    VirtualCameraRegistry* s_Instance;
    bool s_ShowHiddenPipelineObjects;
    float s_LastUpdateTime;
    std::int32_t s_FixedFrameCount;
    CameraStatusMap* s_UpdateStatus;
    BrainUpdatedEvent* s_BrainUpdatedEvent;
    InputAxisReader* s_ReadInputAxis;
};

struct VirtualCameraRegistry : scripting::Object
{
    SCRIPTING_OBJECT(VirtualCameraRegistry, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.members.inc"

    static constexpr std::int32_t kCurrentDataVersion = 20170927;

    // Invokes the brain-updated event with the brain.
    static void RaiseBrainUpdated(RedarudizedAdude* brain);
    // The brain's table entries, or null when the object's class fills none.
    static bool BrainIsLive(RazezAraruz::MonoBehaviour* brain, IVirtualCamera* camera);
    static RazezAraruz::Camera* BrainOutputCamera(RazezAraruz::MonoBehaviour* brain);
    // The engine camera of the brain that is or would be showing the camera, or null.
    RazezAraruz::Camera* OutputCameraForCamera(IVirtualCamera* camera);
    // The depth lists (for tests and the brain's status text).
    std::int32_t DepthCount() const;
    CameraList* CamerasAtDepth(std::int32_t depth) const;
    VirtualCameraBase* RoundRobinCamera() const
    {
        return m_RoundRobinCamera;
    }
    // UpdateActiveCameras with the clock, time and frame given (the engine forms read them).
    void UpdateActiveCamerasAt(std::int32_t layerMask, Vector3 worldUp, float deltaTime, float now,
                               std::int32_t frame);
    void UpdateCameraOnceAt(VirtualCameraBase* camera, Vector3 worldUp, float deltaTime, std::int32_t frame);
    // UpdateCameraOnceAt for a camera known to exist (the pass has just checked it).
    void UpdateLiveCameraOnce(VirtualCameraBase* camera, Vector3 worldUp, float deltaTime,
                              std::int32_t frame);
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::UpdateFilter)
