#pragma once
// GraphicRaycaster ("RazezAraruz.UI.GraphicRaycaster", menu "Event/Graphic Raycaster"): the
// raycaster of the canvas on its object. A cast tests the pointer against that canvas's graphics
// only (GraphicRegistry) and appends those under it front to back (greater draw depth first):
//   - an overlay canvas's hits have distance 0 and no camera; its priorities are its sorting order
//     and its root canvas's render order (every other canvas reports the lowest priority);
//   - a camera or world canvas casts through its world camera (the main camera for a world canvas
//     without one; none, and no hits, for a camera canvas without one); a hit's distance is where
//     the camera's ray meets the graphic's plane, and graphics behind the camera are left out;
//   - a pointer outside the viewport, graphics without a valid depth, not raycast targets, culled,
//     outside their rect, beyond the far plane or refused by their raycast filters are left out;
//   - with ignoreReversedGraphics, graphics facing away from the camera are left out;
//   - on a non-overlay canvas, blockingObjects lets the nearest 3D and/or 2D physics hit on the
//     blocking mask (PhysicsQueryCache) hide the graphics at or beyond it.
// The hit lists are reused between casts; a cast allocates nothing once they have grown.
//
// Threads: main thread only; the candidate list is shared by every raycaster within one call.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct Graphic;

enum class BlockingObjects : std::int32_t
{
    None = 0,
    TwoD = 1,
    ThreeD = 2,
    All = 3,
};

inline constexpr const char* kGraphicRaycasterMenuPath = "Event/Graphic Raycaster";
// The blocking queries' length without a camera.
inline constexpr float kBlockingDistanceWithoutCamera = 100.0f;

struct GraphicRaycasterStatics
{
    scripting::List<Graphic*>* s_Candidates;
    // The candidates' sort keys, reused by every cast.
    scripting::List<std::int64_t>* s_DepthOrder;
};

struct GraphicRaycaster : EventSystems::RaycasterBase
{
    SCRIPTING_OBJECT(GraphicRaycaster, EventSystems::RaycasterBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.members.inc"

private:
    bool IsOverlay();
    // The distance of the nearest blocking physics hit along the ray (the largest float for none).
    float BlockingDistance(Camera* camera, const Ray& ray);

public:
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::BlockingObjects)
