/*
 * Answers the grab code's question about the current camera by filling a GrabCamera record from
 * it, through a query installed during static initialisation.
 */
#include "Runtime/Camera/Component/CameraGrabHooks.h"

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"

void FillGrabCamera(const Camera& camera, GrabCamera& out)
{
    const Rectf rect = camera.GetPixelRect(false, false);
    out.pixelX = rect.x;
    out.pixelY = rect.y;
    out.pixelWidth = rect.width;
    out.pixelHeight = rect.height;
    out.defaultColorFormat = camera.GetTargetIsHDR() ? kRTFormatDefaultHDR : kRTFormatARGB32;
    out.allowDynamicResolution = camera.GetAllowDynamicResolution();
}

void ReleaseCameraGrabTextures()
{
    ReleaseGrabTextures();
}

namespace
{
const GrabCamera* CurrentGrabCamera()
{
    // One record is reused, so the returned pointer shows the latest query's values and the next
    // query overwrites them.
    static GrabCamera current;
    Object* object = GetRenderManager().GetCurrentCamera();
    // The render manager hands out a plain Object, so its type is checked before the cast.
    if (object == nullptr || !object->Is<Camera>())
        return nullptr;
    FillGrabCamera(*static_cast<Camera*>(object), current);
    return &current;
}

struct GrabHookInstaller
{
    GrabHookInstaller() { SetGrabCurrentCameraQuery(&CurrentGrabCamera); }
} s_GrabHookInstaller;
} // namespace
