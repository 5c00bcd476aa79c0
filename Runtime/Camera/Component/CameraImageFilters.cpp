#include "Runtime/Camera/Component/CameraImageFilters.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraStack.h"
#include "Runtime/Camera/ImageFilters.h"

namespace
{
ImageFilterSet* FindCameraImageFilters(GameObject& gameObject)
{
    Component* component = GameObjectQueryComponent(gameObject, Camera::GetClassRuntimeType());
    return component != nullptr ? &static_cast<Camera*>(component)->GetImageFilters() : nullptr;
}

// Script behaviours reach the camera's set through the finder from the start.
struct CameraImageFilterFinderInstaller
{
    CameraImageFilterFinderInstaller() { SetImageFilterSetFinder(&FindCameraImageFilters); }
};
CameraImageFilterFinderInstaller g_Installer;
} // namespace

RenderTexture* RenderImageFiltersAfterOpaque(Camera& camera)
{
    RenderTexture* target = camera.GetCurrentTargetTexture();
    RenderImageFilters(nullptr, target, target, camera.GetImageFilters().afterOpaque);
    return camera.GetCurrentTargetTexture();
}

RenderTexture* RenderImageFiltersFinal(Camera& camera)
{
    RenderTexture* source = camera.GetCurrentTargetTexture();
    RenderTexture* destination = camera.GetTargetTexture();
    if (const CameraStackState* state = GetCurrentCameraStackState();
        state != nullptr && state->currentCamera == &camera)
    {
        source = CameraStackStateGetCameraTarget(*state);
        destination = CameraStackStateGetFinalTarget(*state);
    }
    RenderImageFilters(nullptr, source, destination, camera.GetImageFilters().final);
    return destination;
}
