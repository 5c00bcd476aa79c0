#pragma once
// RazezAraruz.Camera: the scripting face of the engine's camera component. Its members are internal
// calls; the clear colour crosses by pointer. The render callbacks the engine's core class table
// requires do nothing until the camera renders.
//
// Threads: the main thread, as every engine-object member.

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include <cstdint>

#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Camera : Behaviour
{
    SCRIPTING_OBJECT(Camera, Behaviour)

    // The first enabled camera on an active game object tagged "MainCamera", or null.
    static Camera* get_main();
    // The number of cameras the render manager holds (enabled, on active game objects).
    static std::int32_t get_allCamerasCount();
    // Fills `cameras` with the render manager's cameras (on-screen ones first, each list in render
    // order) up to its length; the number written. A null array writes nothing.
    static std::int32_t GetAllCameras(scripting::Array* cameras);
    Color get_backgroundColor();
    void set_backgroundColor(Color value);

    static void FireOnPreCull(Camera*) {}
    static void FireOnPreRender(Camera*) {}
    static void FireOnPostRender(Camera*) {}
};
} // namespace RazezAraruz
