#pragma once
// Samples.ModuleProbe (a MonoBehaviour, in "Samples.dll"): walks the managed faces of the engine's
// modules once, as a script would, and logs each answer as one "ModuleProbe " line.
//
// At Start:
//   - image: a 4 x 4 RGBA32 texture of sixteen distinct colours encoded as PNG and as JPEG
//     (quality 75) and each loaded back into a new 2 x 2 texture: the loaded size and format, for
//     the PNG whether every pixel came back equal, for the JPEG the largest channel difference
//     (0 to 255).
//   - json: a Samples.ModuleRecord written by JsonUtility.ToJson, read back by FromJson, written
//     again: both texts, whether they are equal, and the fields read back.
//   - xr: the XR settings (enabled, eye texture size, the descriptor's size and the viewport scale)
//     as they stand before any frame.
//   - wheel: `wheelRadius` and `wheelCenter` set on the `wheel` collider, then its bounds.
//   - the handlers: the video player's prepare-completed, started, loop-point and error events,
//     the input backend's device discovery (with the discovery flag set) and the four tracking
//     events; each call logs its event (a discovered device by its id and its description's
//     interface and product; a node by its type, id and tracked flag).
//   - xr subsystems: the managed objects of the XR subsystems running now (the managed instance
//     registry, in its order), each one's events given the probe's handlers: the first camera frame,
//     point cloud and reference-point update are logged with their values, then counted; each plane
//     added or removed and each session tracking state is logged, the first plane update too.
// At the `frame`-th Update the XR settings are logged again, with the device the frames have run,
// and the XR subsystem events counted so far.
// OnDestroy removes every handler Start added, the subsystems' too (nothing when Start never ran).
//
// Samples.ModuleRecord: the plain serializable record of the JSON round trip (title, count, scale,
// enabled).
//
// Linking: registered from static initialisers like the other samples (area ManagedModuleSamples).
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/RazezAraruz.VideoModule/VideoModule.h"
#include "Managed/RazezAraruz.XRModule/XRModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kModuleProbeClassName = "ModuleProbe";
inline constexpr const char* kModuleRecordClassName = "ModuleRecord";

struct ModuleRecord : scripting::Object
{
    SCRIPTING_OBJECT(ModuleRecord, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ModuleProbe/ModuleRecord.members.inc"
};

struct ModuleProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ModuleProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ModuleProbe/ModuleProbe.members.inc"
};
} // namespace Samples
