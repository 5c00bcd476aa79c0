// RazezAraruz.Camera over its internal calls (see CoreModuleCamera.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Definitions/CameraCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetMain, icall::Camera::get_main, Camera*());
SCRIPTING_INTERNAL_CALL(g_GetAllCamerasCount, icall::Camera::GetAllCamerasCount, std::int32_t());
SCRIPTING_INTERNAL_CALL(g_GetAllCamerasImpl, icall::Camera::GetAllCamerasImpl,
                        std::int32_t(scripting::Array*));
SCRIPTING_INTERNAL_CALL(g_GetBackgroundColor, icall::Camera::get_backgroundColor_Injected,
                        void(Camera*, Color*));
SCRIPTING_INTERNAL_CALL(g_SetBackgroundColor, icall::Camera::set_backgroundColor_Injected,
                        void(Camera*, Color*));
} // namespace

Camera* Camera::get_main()
{
    return g_GetMain();
}
std::int32_t Camera::get_allCamerasCount()
{
    return g_GetAllCamerasCount();
}
std::int32_t Camera::GetAllCameras(scripting::Array* cameras)
{
    return cameras != nullptr ? g_GetAllCamerasImpl(cameras) : 0;
}
Color Camera::get_backgroundColor()
{
    Color value{};
    g_GetBackgroundColor(this, &value);
    return value;
}
void Camera::set_backgroundColor(Color value)
{
    g_SetBackgroundColor(this, &value);
}
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Camera, "RazezAraruz", "Camera", RazezAraruz::kCoreModuleFileName)
{
    SCRIPTING_METHOD(get_main);
    SCRIPTING_METHOD(get_allCamerasCount);
    SCRIPTING_METHOD(GetAllCameras);
    SCRIPTING_METHOD(get_backgroundColor);
    SCRIPTING_METHOD(set_backgroundColor);
    SCRIPTING_METHOD(FireOnPreCull, scripting::kMethodPrivate);
    SCRIPTING_METHOD(FireOnPreRender, scripting::kMethodPrivate);
    SCRIPTING_METHOD(FireOnPostRender, scripting::kMethodPrivate);
}
