#pragma once
// The simulated headset: a VR device plug-in for this Linux player, with no hardware behind it. It
// registers itself through the VR device-definition interface as "simulated" (kept only when the
// build enables that name) and fills the device block like a real plug-in would: eyes of 640 by 720
// in every layout (separate, double wide, array), two texture sets, present mode 2, mirror mode 3,
// cameras following the tracked head, 60 Hz and a 90 degree projection. Its node query reports the
// left and right eye (0.064 apart), the centre eye and the head at the host's pose. It records every event,
// render-thread event and haptic send, and takes its head pose and presence from the host (the
// input script's "hmd" lines).
//
// Threads: the events arrive on the main thread; the render-thread events on the render thread,
// recorded under a lock.

#include <cstdint>
#include <vector>

#include "Runtime/VR/VRDeviceRecords.h"

struct SimulatedHeadsetEvent
{
    int32_t event;
    intptr_t data;
    bool operator==(const SimulatedHeadsetEvent& other) const
    {
        return event == other.event && data == other.data;
    }
};

inline constexpr int32_t kSimulatedEyeWidth = 640;
inline constexpr int32_t kSimulatedEyeHeight = 720;
inline constexpr float kSimulatedRefreshRate = 60.0f;
inline constexpr float kSimulatedFieldOfView = 90.0f;
inline constexpr float kSimulatedEyeSeparation = 0.064f;
// The local id of the head's nodes (and of its head-mounted display device).
inline constexpr int32_t kSimulatedHeadId = 1;

// The headset in every layout ("simulated"), and two narrower ones that take a single layout and
// the depth buffer too: "simulated-wide" (double wide only) and "simulated-array" (the texture
// array only). Everything else about them is the same headset.
enum class SimulatedHeadsetKind
{
    kEveryLayout,
    kDoubleWideOnly,
    kArrayOnly,
};

// The definition the plug-in registers for the kind, and its name.
VRDeviceDefinition MakeSimulatedHeadsetDefinition(SimulatedHeadsetKind kind = SimulatedHeadsetKind::kEveryLayout);
const char* SimulatedHeadsetName(SimulatedHeadsetKind kind);
// Hands the three definitions to the device-definition interface of the plug-in registry (each
// kept only when the build enables its name); false when the interface is not published.
bool RegisterSimulatedHeadset();

// The recorded traffic, and the state the host drives.
std::vector<SimulatedHeadsetEvent> TakeSimulatedHeadsetEvents();
std::vector<SimulatedHeadsetEvent> TakeSimulatedHeadsetRenderThreadEvents();
void SetSimulatedHeadsetPresent(bool present);
// Whether the headset gives an occlusion mesh (a triangle over each corner of each eye); off at start.
void SetSimulatedHeadsetOcclusionMesh(bool on);
void SetSimulatedHeadsetUserPresence(int32_t presence);
void SetSimulatedHeadsetPose(const float position[3], const float rotation[4]);
// Back to the start state (present, no occlusion mesh, user presence 1, the identity pose, nothing
// recorded).
void ResetSimulatedHeadset();
// The 90 degree projection the block's projection entry writes, column-major.
void SimulatedHeadsetProjection(float nearPlane, float farPlane, float out[16]);
