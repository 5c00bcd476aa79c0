#pragma once
// Samples.FullscreenDraws (a MonoBehaviour, in "Samples.dll"): the post-processing stack's draws
// on the main camera's image. OnEnable loads the stack's resources asset ("postprocessing/resources")
// and records a buffer that the camera replays before its image effects (camera event 18):
// - the camera target copied into a quarter-size temporary through DrawFullscreen, that copied
//   again through EngineBlit, and the second copy inverted through a sheet of the test program
//   "Vantorel/Post Test Invert";
// - the camera target then shows the first copy in its top-left quarter, the inverted one in the
//   top-right, the neutral strip of size 16 and the solid white texture in the upper and lower half
//   of the bottom-left quarter;
// - where the slice program is supported, the first copy written into slice 1 of a two-slice array
//   target and read back through DrawFullscreenFromSlice into the bottom-right quarter; otherwise
//   that quarter keeps the camera's image.
// The camera target is read as a texture, so the camera renders into a target of its own (the
// scene's camera forces that). OnDisable detaches and disposes the buffer and releases the sheets.
//
// Threads: the callbacks run on the main thread.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kFullscreenDrawsClassName = "FullscreenDraws";
inline constexpr const char* kFullscreenDrawsBufferName = "Post Draws";
inline constexpr std::int32_t kFullscreenDrawsCameraEvent = 18;
// The stack's material over the test program, which loads the program with it.
inline constexpr const char* kFullscreenDrawsInvertMaterial = "materials/post-test-invert";
inline constexpr const char* kFullscreenDrawsRecordedFormat = "FullscreenDraws recorded %dx%d tiles%s";

struct FullscreenDraws : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FullscreenDraws, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/PostProcessing/FullscreenDraws.members.inc"
};
} // namespace Samples
