/*
 * Runs a camera's image filters, either after the opaque queue in place on the current target or
 * at the end into the final target. CameraRenderImageEffectsStage wraps both cases: it fires the
 * event before, makes the filters' result the current target, sets the camera up again and fires
 * the event after. A static installer lets other code find a game object's filter set through its
 * camera.
 */
#include "Runtime/Camera/Component/CameraImageFilters.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRenderLoop.h"
#include "Runtime/Camera/Component/CameraStack.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"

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
    // Source and destination are the same texture, so rendering can go on in the target it was
    // using.
    RenderImageFilters(nullptr, target, target, camera.GetImageFilters().opaqueImageFilters);
    return camera.GetCurrentTargetTexture();
}

RenderTexture* RenderImageFiltersFinal(Camera& camera)
{
    RenderTexture* source = camera.GetCurrentTargetTexture();
    RenderTexture* destination = camera.GetTargetTexture();
    // While this camera is the one the stack is rendering, the stack's targets replace the
    // camera's own.
    if (const CameraStackState* state = GetCurrentCameraStackState();
        state != nullptr && state->currentCamera == &camera)
    {
        source = CameraStackStateGetCameraTarget(*state);
        destination = CameraStackStateGetFinalTarget(*state);
    }
    const dynamic_array<ImageFilter>& filters = camera.GetImageFilters().final;
    // A target of the camera's own size goes into the camera's rectangle of its final target (a
    // viewport of the screen), not over the whole of it.
    const RectInt rect = RoundViewportRect(camera.GetPixelRect(false, false));
    // For example, a 960x1080 source for a camera in the right half of a 1920x1080 screen is
    // copied to x 960 and leaves the left half alone. If the copy fails, the general path below
    // runs with the empty list.
    if (filters.empty() && source != nullptr && source != destination &&
        source->GetDataWidth() == rect.width && source->GetDataHeight() == rect.height &&
        GraphicsBlitIntoRect(*source, destination, rect))
        return destination;
    RenderImageFilters(nullptr, source, destination, filters);
    return destination;
}

void CameraRenderImageEffectsStage(Camera& camera, GlobalShaderPassState& context,
                                   const CameraRenderMatrices& matrices, bool opaqueOnly)
{
    // A filter's full-screen passes are no cube-map stereo render.
    constexpr int32_t kStereoCubemapKeyword = 31;
    const bool stereoCubemap = ShaderKeywordSetIsEnabled(context.keywords, kStereoCubemapKeyword);
    ShaderKeywordSetDisable(context.keywords, kStereoCubemapKeyword);
    CameraFireEvent(camera,
                    opaqueOnly ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects);
    camera.SetCurrentTargetTexture(opaqueOnly ? RenderImageFiltersAfterOpaque(camera)
                                              : RenderImageFiltersFinal(camera));
    // Filters leave their own target and matrices on the device, so the camera is set up again,
    // after its new current target is known and before the closing event.
    CameraSetupRender(camera, context, matrices, kCameraRenderFlagSetupViewport);
    CameraFireEvent(camera, opaqueOnly ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects);
    // Restored last, so both events run with the keyword off too, and it comes back on only if it
    // was on.
    ShaderKeywordSetSet(context.keywords, kStereoCubemapKeyword, stereoCubemap);
}
