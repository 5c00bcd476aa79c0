// Internal calls of RazezAraruz.Camera. Instance members check their receiver first (engine-object
// form); the colour crosses by pointer.

#include <algorithm>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Definitions/CameraCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
Camera& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Camera>(self);
}

ScriptingObjectPtr Camera_get_main()
{
    return ManagedObjectForNative(FindMainCamera());
}
int32_t Camera_GetAllCamerasCount()
{
    return static_cast<int32_t>(GetRenderManager().GetCameraCount());
}
// Writes at most the array's length; the number written.
int32_t Camera_GetAllCamerasImpl(ScriptingArrayPtr cameras)
{
    if (cameras == nullptr)
        return 0;
    const size_t capacity = ScriptingArrayLength(cameras);
    dynamic_array<Object*> found(kMemTempAlloc);
    if (!found.resize_uninitialized(std::min<size_t>(capacity, GetRenderManager().GetCameraCount())))
        return 0;
    const size_t written = GetRenderManager().GetAllCameras(found.data(), found.size());
    for (size_t i = 0; i < written; ++i)
        ManagedArraySetReference(cameras, i, ManagedObjectForNative(found[i]));
    return static_cast<int32_t>(written);
}
void Camera_get_backgroundColor_Injected(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self(self).GetBackgroundColor();
}
void Camera_set_backgroundColor_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    Self(self).SetBackgroundColor(*value);
}
} // namespace

ICALL_LIST(CameraIcalls, ICALL_ENTRY_FOR(icall::Camera::get_main, Camera_get_main),
           ICALL_ENTRY_FOR(icall::Camera::GetAllCamerasCount, Camera_GetAllCamerasCount),
           ICALL_ENTRY_FOR(icall::Camera::GetAllCamerasImpl, Camera_GetAllCamerasImpl),
           ICALL_ENTRY_FOR(icall::Camera::get_backgroundColor_Injected, Camera_get_backgroundColor_Injected),
           ICALL_ENTRY_FOR(icall::Camera::set_backgroundColor_Injected, Camera_set_backgroundColor_Injected));
