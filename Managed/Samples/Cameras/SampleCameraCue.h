#pragma once
// Samples.CameraCue (a MonoBehaviour, in "Samples.dll"): a fixed script of camera changes for a brain
// and its virtual cameras, counted in its own Update calls (the first call is frame 1):
//   frame 60    the close camera's priority rises above the wide one's (the brain blends to it);
//   frame 200   the wide camera is forced live; frame 230 the force is lifted;
//   frames 300 to 359 an override from the close camera to the wide one, its weight ramping from 0 to
//               59/60; frame 360 the override is released;
//   frame 420   a cut back to the wide camera (the brain's fallback blend becomes a cut and the close
//               camera's priority drops below the wide one's);
//   frame 450   the follow camera is raised above the others (it goes live with a cut);
//   frame 510   the shake camera is raised above it; frame 560 the group camera above that;
//   frame 600   the tour camera (a blend list) is raised above that, and frame 960 the coverage
//               camera (a clear shot) above the tour;
//   frame 1260  the stage camera (state-driven) is raised above the coverage camera, and its
//               animator is given the triggers "Walk" at 1320, "Run" at 1440 and "Stop" at 1560;
//   frame 1620  the mix camera (a mixing camera) is raised above the stage camera, and from then to
//               1679 its first two weights move from 1 and 3 to 3 and 1 (its live child changes
//               once the first passes the second);
//   frame 1690  the rail camera (a path dolly) is raised above the mix camera, frame 1800 the orbit
//               camera (a free-look) above it, and frame 1920 the pan-tilt camera above that.
// Each step logs "CameraCue frame N: WHAT". A missing brain, wide or close camera is logged once and
// the cue does nothing; the follow, shake, group, tour, coverage, stage, mix, rail, orbit and pan-tilt
// cameras and the stage's animator are optional, their steps skipped (and logged) when one is not given.
//
// Stored fields, in order: brain, wide, close, follow, shake, group, tour, coverage, stage,
// stageAnimator, mix, rail, orbit, panTilt.
//
// Linking: registered from static initialisers like the other samples (area ManagedCameraSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kCameraCueClassName = "CameraCue";
inline constexpr const char* kCameraCueFormat = "CameraCue frame %d: %s";

// The cue's frames.
inline constexpr std::int32_t kCueRaiseFrame = 60;
inline constexpr std::int32_t kCueForceFrame = 200;
inline constexpr std::int32_t kCueUnforceFrame = 230;
inline constexpr std::int32_t kCueOverrideFrame = 300;
inline constexpr std::int32_t kCueReleaseFrame = 360;
inline constexpr std::int32_t kCueCutFrame = 420;
inline constexpr std::int32_t kCueFollowFrame = 450;
inline constexpr std::int32_t kCueShakeFrame = 510;
inline constexpr std::int32_t kCueGroupFrame = 560;
inline constexpr std::int32_t kCueTourFrame = 600;
inline constexpr std::int32_t kCueCoverageFrame = 960;
inline constexpr std::int32_t kCueStageFrame = 1260;
inline constexpr std::int32_t kCueWalkFrame = 1320;
inline constexpr std::int32_t kCueRunFrame = 1440;
inline constexpr std::int32_t kCueStopFrame = 1560;
inline constexpr std::int32_t kCueMixFrame = 1620;
inline constexpr std::int32_t kCueMixEndFrame = 1679;
inline constexpr std::int32_t kCueRailFrame = 1690;
inline constexpr std::int32_t kCueOrbitFrame = 1800;
inline constexpr std::int32_t kCuePanTiltFrame = 1920;
// The priorities the cue gives the close camera (the wide one keeps its own).
inline constexpr std::int32_t kCueRaisedPriority = 20;
inline constexpr std::int32_t kCueLoweredPriority = 0;
// The priorities the follow, shake, group, tour, coverage, stage, mix, rail, orbit and pan-tilt cameras are raised
// to, each above the one before.
inline constexpr std::int32_t kCueFollowPriority = 30;
inline constexpr std::int32_t kCueShakePriority = 40;
inline constexpr std::int32_t kCueGroupPriority = 50;
inline constexpr std::int32_t kCueTourPriority = 60;
inline constexpr std::int32_t kCueCoveragePriority = 70;
inline constexpr std::int32_t kCueStagePriority = 80;
inline constexpr std::int32_t kCueMixPriority = 90;
inline constexpr std::int32_t kCueRailPriority = 100;
inline constexpr std::int32_t kCueOrbitPriority = 110;
inline constexpr std::int32_t kCuePanTiltPriority = 120;
// The mix camera's first two weights at the start and the end of their move.
inline constexpr float kCueMixFirstFrom = 1.0f;
inline constexpr float kCueMixFirstTo = 3.0f;

struct CameraCue : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(CameraCue, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Cameras/CameraCue.members.inc"
};
} // namespace Samples
