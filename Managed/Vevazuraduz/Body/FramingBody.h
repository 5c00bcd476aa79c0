#pragma once
// Vevazuraduz.FramingBody: the body stage that moves the camera, without turning it, so that the
// follow target is seen at (m_ScreenX, m_ScreenY) and m_CameraDistance along the view axis. It
// works in the axes of the state's BaseOrientation, which it never changes. A dead zone around the
// screen point and a depth dead zone around the distance let the target wander without a move; in
// the soft zone the camera follows with per-axis damping, and the part of a move that keeps the
// target inside the soft zone is taken at once (unless the soft zone is unlimited).
//
// When the follow target carries a target group and m_GroupFramingMode is not None, the camera
// also dollies and/or zooms so that the group's box fills m_GroupFramingSize of the screen, within
// the dolly, distance, field-of-view and orthographic-size limits (AdjustForGroupFraming); the
// framed height is damped with m_DampingZ. Both the field of view and the orthographic size are
// written; the engine camera uses the one of its projection.
//
// A reset frame (deltaTime < 0) clears the predictor and places the camera m_CameraDistance
// straight behind the target, even when the component is not valid, then centres the target
// exactly without damping. A warp of the follow target moves the remembered camera with it.
//
// The predictor is native state a managed object cannot hold as a field, so it lives in a table
// keyed by the component's instance ID and is dropped on "OnDestroy".
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
class MotionPredictor;

// Which screen dimensions group framing considers.
enum class FramingMode : std::int32_t
{
    Horizontal = 0,
    Vertical = 1,
    HorizontalAndVertical = 2,
    None = 3,
};
// How group framing changes the camera.
enum class AdjustmentMode : std::int32_t
{
    ZoomOnly = 0,
    DollyOnly = 1,
    DollyThenZoom = 2,
};

// The shortest camera distance along the view axis the depth limits allow.
inline constexpr float kFramingMinDepth = 0.01f;
// The largest half-angle a group is measured at, degrees (a group reaching behind the observer).
inline constexpr float kFramingMaxHalfAngle = 89.5f;

struct FramingBody : PipelineComponent
{
    SCRIPTING_OBJECT(FramingBody, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Body/FramingBody.members.inc"

    // This component's predictor (made on first use).
    MotionPredictor& Predictor();
    // Whether a predictor is held for this component (tests of its release).
    bool HasPredictor();
};

// The framed height of a box by mode: its height, its width over the aspect, or the larger.
float GroupFramingHeightFor(FramingMode mode, RazezAraruz::Bounds box, float aspect);
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::FramingMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::AdjustmentMode)
