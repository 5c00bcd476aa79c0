#pragma once
// Samples.DepthTextureRequest (a MonoBehaviour, in "Samples.dll"): asks the camera on its own game
// object for the textures `mode` names (Camera.depthTextureMode: 1 depth, 2 depth-normals, 4 motion
// vectors, combined) when it is enabled, as a script of an effect that reads them would; without a
// camera a line says so.
// Serialized fields: mode.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kDepthTextureRequestClassName = "DepthTextureRequest";
inline constexpr const char* kDepthTextureRequestFullName = "Samples.DepthTextureRequest";
inline constexpr const char* kDepthTextureRequestNoCameraText =
    "DepthTextureRequest found no camera on its game object";

struct DepthTextureRequest : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(DepthTextureRequest, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/DepthTextureRequest.members.inc"
};
} // namespace Samples
