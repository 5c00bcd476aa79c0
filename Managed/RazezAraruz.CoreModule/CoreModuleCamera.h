#pragma once
// RazezAraruz.Camera: the scripting face of the engine's camera component. Its members are internal
// calls, one row each in CoreModuleCamera.members.inc (structures cross by pointer through stack
// locals, nothing is cached on this side); what is
// computed here is the default eye of the conversions (2, mono), the check of a caller's camera array,
// and the firing of the three static render callbacks the engine invokes around every camera it culls
// and renders, and the checks of the command-buffer members (the event first, then the buffer).
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Cubemap;
struct GameObject;
struct RenderTexture;
struct Shader;
struct Camera;

// Camera.CameraCallback (camera): the type of the three static callback fields.
struct CameraCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(CameraCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCameraCallback.members.inc"
};

struct Camera : Behaviour
{
    SCRIPTING_OBJECT(Camera, Behaviour)

    // MonoOrStereoscopicEye's mono view, the default of every conversion without an eye.
    static constexpr std::int32_t kMonoEye = 2;
    // Every face of a cube render.
    static constexpr std::int32_t kAllCubemapFaces = 63;

    // The managed members and their slots (CoreModuleCamera.members.inc).
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.members.inc"

    // The three public static fields (null while nobody listens).
    static CameraCallback* GetOnPreCull();
    static CameraCallback* GetOnPreRender();
    static CameraCallback* GetOnPostRender();
    // The fields written as managed code writes them (tests and native listeners).
    static void SetOnPreCull(CameraCallback* value);
    static void SetOnPreRender(CameraCallback* value);
    static void SetOnPostRender(CameraCallback* value);
};
} // namespace RazezAraruz
