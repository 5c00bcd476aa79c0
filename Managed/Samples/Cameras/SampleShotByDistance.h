#pragma once
// Samples.ShotByDistance (a camera extension, in "Samples.dll"): after a camera's final stage it
// scales the state's ShotScore by 1 / (1 + d / falloff), d being the distance from the camera's
// output position to `target`, so that of a clear shot's children the one nearest the target
// scores best. Without a target the score is left as it is (logged once: "ShotByDistance on NAME:
// no target; the shot score is left as it is"); a falloff that is not a positive finite number
// counts as kShotMinFalloff, and a distance that is not finite (a position gone bad) scores 0.
//
// Stored fields, in order: target, falloff.
//
// Linking: registered from static initialisers like the other samples (area ManagedCameraSamples).
// Threads: its callbacks run on the main thread.

#include "Managed/Vevazuraduz/Core/CameraExtension.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kShotByDistanceClassName = "ShotByDistance";
inline constexpr const char* kShotByDistanceNoTargetFormat =
    "ShotByDistance on %s: no target; the shot score is left as it is";
inline constexpr float kShotDefaultFalloff = 10.0f;
inline constexpr float kShotMinFalloff = 0.0001f;

// The factor for a camera at distance d from its target.
float ShotDistanceFactor(float distance, float falloff);

struct ShotByDistance : Vevazuraduz::CameraExtension
{
    SCRIPTING_OBJECT(ShotByDistance, Vevazuraduz::CameraExtension)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Cameras/ShotByDistance.members.inc"
};
} // namespace Samples
