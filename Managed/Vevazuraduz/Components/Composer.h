#pragma once
// Vevazuraduz.Composer: the aim stage that turns the camera, without moving it, so that the look-at
// target is seen at (m_ScreenX, m_ScreenY). Around that point a dead zone lets the target wander
// without a turn; in the soft zone around it the camera turns back towards the dead zone at the
// damping rate (m_HorizontalDamping for yaw, m_VerticalDamping for pitch); the soft zone is a hard
// limit the target never leaves. The point aimed at (TrackedPoint) is the look-at point shifted by
// m_TrackedObjectOffset in the target's frame and, with m_LookaheadTime > 0, predicted that far ahead
// by a motion predictor fed once a frame (PrepareState).
//
// Each update rebuilds last frame's aim in the moved frame of reference (the previous look-at point
// seen from the previous camera position plus the state's DampingBypass, turned back by the previous
// screen offset), clamps that aim to the soft zone at once, then damps it towards the dead zone. The
// zones are screen fractions turned into fractions of the angular field (ScreenRectToFov) so they
// stay right at wide angles; the vertical bounds are pulled in so the camera never pitches within a
// degree of straight up or down (LimitPitch). An orthographic lens gives the angular field of its
// size at the target's distance. A reset frame (deltaTime < 0) clears the predictor and puts the
// target at the dead zone's centre exactly; a target within 0.0001 of the camera keeps last frame's
// orientation (a reset frame leaves the state as it is). A warp of the look-at target moves the
// history and the predictor with it.
//
// The predictor is native state a managed object cannot hold as a field, so it lives in a table
// keyed by the component's instance ID and is dropped on "OnDestroy".
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
class MotionPredictor;

// Below this distance from the camera a target has no direction.
inline constexpr float kComposerMinTargetDistance = 0.0001f;
// The margin kept from straight up and straight down, degrees.
inline constexpr float kComposerPitchMarginDegrees = 1.0f;

// The composer's own virtual member: ComputeTrackedPoint, which a composer of several targets
// replaces while PrepareState calls it unchanged.
struct ComposerVirtuals
{
    Vector3 (*ComputeTrackedPoint)(scripting::Object*, Vector3);
};

struct Composer : PipelineComponent
{
    SCRIPTING_OBJECT(Composer, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/Composer.members.inc"

    // The tracked point through the class's slot (this class's body unless a subclass replaces it).
    Vector3 ComputeTrackedPoint(Vector3 lookAt);

    // This component's predictor (made on first use).
    MotionPredictor& Predictor();
    // Whether a predictor is held for this component (tests of its release).
    bool HasPredictor();
    // Predictors held for every composer.
    static std::size_t PredictorCount();
};
} // namespace Vevazuraduz
