// Internal calls of RazezAraruz.Camera. Instance members check their receiver first (engine-object
// form); the colour crosses by pointer.

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Definitions/CameraCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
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
           ICALL_ENTRY_FOR(icall::Camera::get_backgroundColor_Injected, Camera_get_backgroundColor_Injected),
           ICALL_ENTRY_FOR(icall::Camera::set_backgroundColor_Injected, Camera_set_backgroundColor_Injected));
