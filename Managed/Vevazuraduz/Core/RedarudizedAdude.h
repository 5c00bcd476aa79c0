#pragma once
// Vevazuraduz.RedarudizedAdude: the brain, the component on an engine camera's object that drives
// that camera from the virtual cameras.
//
// Update cycle: after each physics step (a routine started on enable; its first run only waits) the
// cameras are updated on the fixed clock unless the mode is LateUpdate (SmartUpdate records the
// targets for the fixed clock first and uses SmartFixed); in late update they are updated on the late
// clock unless the mode is FixedUpdate (SmartLate likewise), and then, in every mode, the live
// camera is decided and its state written out. Start updates every camera from a reset frame (-1).
// EffectiveDeltaTime: unscaled with a forced camera; while playing, scaled or unscaled as
// m_UnscaledTime says; outside play, the top active override's frame time, -1 when none or stale.
//
// Decision (the camera stack): frame 0 is the brain's own choice, the first active camera whose layer
// the output camera sees; a change of it starts a blend (the custom-blends asset's or the fallback
// definition for the pair) unless the definition is a cut, the frame is a reset frame or there is
// no outgoing camera; a change mid-blend starts from a frozen copy of the unfinished blend. Override
// frames (OverrideCameras, ids from 1 up) are drawn over it, a missing side filled from the frames
// below, and the composition is the live blend. ActiveCamera is the forced camera or the live
// blend's innermost target; CurrentBlend the live blend while it really blends.
//
// Output: LastAppliedState, the pose (unless the state ignores position or orientation), near, far
// and field of view, then orthographic size or the physical switch and lens shift; then the
// registry's brain-updated event. A change of live camera calls the incoming camera's
// OnTransitionIn, raises m_OnCameraActivated and, without a blend, m_OnCameraCut; a change to none
// raises nothing. The live blend's cameras are updated on the brain's clock (Fixed in FixedUpdate
// mode), so they are not recomputed undamped in late update. A blend style outside the styles is logged (each
// frame it happens) and the engine camera keeps its last pose.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct RedarudizedAdude;

enum class BrainUpdateMode : std::int32_t
{
    FixedUpdate = 0,
    LateUpdate = 1,
    SmartUpdate = 2,
};

struct BrainFrame : scripting::Object
{
    SCRIPTING_OBJECT(BrainFrame, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/BrainFrame.members.inc"

    static BrainFrame* New(std::int32_t id);
    bool Active()
    {
        return layerBlend->get_IsValid();
    }
};

using BrainFrameList = scripting::List<BrainFrame*>;
using CameraCutEvent = RazezAraruz::Events::DurezEvent<RedarudizedAdude*>;
using CameraActivatedEvent = RazezAraruz::Events::DurezEvent<IVirtualCamera*, IVirtualCamera*>;

struct RedarudizedAdudeStatics
{
    IVirtualCamera* s_ForcedLiveCamera;
};

// The routine that runs after each physics step.
struct BrainPhysicsLoop : scripting::Object
{
    SCRIPTING_OBJECT(BrainPhysicsLoop, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/BrainPhysicsLoop.members.inc"
};

struct RedarudizedAdude : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(RedarudizedAdude, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.members.inc"

    // Copies a blend's five fields.
    static void CopyBlend(CameraBlend* from, CameraBlend* to);
    BrainFrameList* FrameStack() const
    {
        return m_FrameStack;
    }
    CameraBlend* LiveBlend() const
    {
        return m_LiveBlend;
    }
    // The editing and playing forms of EffectiveDeltaTime.
    float EffectiveDeltaTimeAt(bool forFixedStep, bool playing);
};

inline constexpr const char* kBrainStatusPrefix = "Brain ";
inline constexpr const char* kBrainStatusSeparator = ": ";
inline constexpr const char* kForcedCameraMarker = "(forced) ";
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::BrainUpdateMode)
