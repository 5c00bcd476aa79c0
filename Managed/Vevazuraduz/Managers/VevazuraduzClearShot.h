#pragma once
// Vevazuraduz.VevazuraduzClearShot: a manager camera that shows the child with the best shot: each
// frame it compares its direct children's ShotScore, then their priority, and switches to the best
// one. The first choice is made at once; later changes wait until the candidate has led for
// m_ActivateAfter seconds and the current child has been live for m_MinDuration (a pending camera
// that stops leading is dropped, a new leader restarts the wait); a reset frame (deltaTime < 0)
// switches at once. With m_RandomizeChoice, equally good children are taken in a random order drawn
// with Random.Range keys, and ResetRandomization makes the next choice random again.
//
// Changes of child blend by SelectBlend: m_FallbackBlend (a cut by default) unless the custom-blends
// asset names the pair. Negative delays and durations behave as 0. With m_ShowStatusText the name,
// ": " and the description are drawn in the shared status text layout.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct VevazuraduzClearShot : VirtualCameraBase
{
    SCRIPTING_OBJECT(VevazuraduzClearShot, VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.members.inc"

    // The randomised child order in use (null when there is none).
    scripting::Array* RandomizedOrder() const
    {
        return m_RandomizedChildren;
    }
    VirtualCameraBase* PendingCamera() const
    {
        return m_PendingCamera;
    }
};
} // namespace Vevazuraduz
