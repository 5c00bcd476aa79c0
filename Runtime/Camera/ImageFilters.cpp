/*
 * Runs a camera's image filters one after another and keeps the sorted lists they are taken from.
 * AddImageFilter and RemoveImageFilter edit an ImageFilterSet, and RenderImageFilters then walks
 * one of its lists and relies on that order. The image moves through pooled temporaries: each
 * filter reads the current texture and writes the next, and a temporary goes back to the pool once
 * it has been read. The source and destination belong to the caller and are never released here.
 * Two global function pointers let other layers supply the set lookup and the re-adding of script
 * filters.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Null until a finder is installed; FindImageFilterSet then answers null for every game object.
ImageFilterSetFinder g_Finder = nullptr;
ImageFilterBehaviourRegistrar g_BehaviourRegistrar = nullptr;

// Mode and the LDR flag are left out, so adding a filter again with another mode replaces the old
// entry instead of doubling it.
bool SameFilter(const ImageFilter& a, const ImageFilter& b)
{
    return a.component == b.component && a.renderFunction == b.renderFunction;
}

// Compacts in place: kept never passes i, so no entry is overwritten before it has been read, and
// the order of the rest survives.
void RemoveFrom(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (!SameFilter(list[i], filter))
            list[kept++] = list[i];
    list.resize(kept);
}

// The component's place in its game object's list; -1 when not found.
int ComponentPosition(const Component* component)
{
    // A null component, or one without a game object, gets -1 and so sorts ahead of the placed
    // components of its mode.
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return -1;
    const GameObjectComponentList& components = gameObject->GetComponentList();
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i].component == component)
            return int(i);
    return -1;
}
} // namespace

void AddImageFilter(ImageFilterSet& set, const ImageFilter& filter)
{
    // Both lists are cleaned, because a changed mode can move the filter from one list to the
    // other.
    RemoveImageFilter(set, filter);
    dynamic_array<ImageFilter>& list =
        filter.mode == ImageFilterMode::kAfterOpaque ? set.opaqueImageFilters : set.final;
    const int position = ComponentPosition(filter.component);
    size_t insertAt = 0;
    // Searches from the back for the last entry that may stand before the new one; equal places
    // keep the order of adding. With (default, place 2), (default, place 5), (after-scale, place
    // 1), a default filter at place 3 passes the last two, stops at the first and goes in at index
    // 1. If nothing stops the search, it goes in at 0.
    for (size_t i = list.size(); i-- > 0;)
    {
        const ImageFilter& entry = list[i];
        if (entry.mode < filter.mode ||
            (entry.mode == filter.mode && ComponentPosition(entry.component) <= position))
        {
            insertAt = i + 1;
            break;
        }
    }
    list.insert(list.begin() + insertAt, filter);
}

void RemoveImageFilter(ImageFilterSet& set, const ImageFilter& filter)
{
    RemoveFrom(set.opaqueImageFilters, filter);
    RemoveFrom(set.final, filter);
}

void SetImageFilterSetFinder(ImageFilterSetFinder finder)
{
    g_Finder = finder;
}

ImageFilterSet* FindImageFilterSet(GameObject& gameObject)
{
    return g_Finder != nullptr ? g_Finder(gameObject) : nullptr;
}

void SetImageFilterBehaviourRegistrar(ImageFilterBehaviourRegistrar registrar)
{
    g_BehaviourRegistrar = registrar;
}

ImageFilterBehaviourRegistrar GetImageFilterBehaviourRegistrar()
{
    return g_BehaviourRegistrar;
}

void RegisterImageFilterBehaviours(GameObject& gameObject)
{
    if (g_BehaviourRegistrar != nullptr)
        g_BehaviourRegistrar(gameObject);
}

namespace
{
constexpr const char* kTemporaryName = "ImageEffects Temp";

void ScreenSize(int& width, int& height)
{
    // Both stay 0 when there is no device or no back buffer surface.
    width = height = 0;
    if (!IsGfxDeviceCreated())
        return;
    if (const RenderSurfaceBase* backBuffer = GetGfxDevice().GetBackBufferColorSurface())
    {
        width = backBuffer->width;
        height = backBuffer->height;
    }
}

int TemporaryColorFormat(bool hdr)
{
    return hdr ? ChooseIntermediateColorFormat(true, false, true) : kRTFormatDefault;
}

void ReleaseTemporary(RenderTexture* texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTemporary(texture);
}

// Source into destination (null: the back buffer) with the copy material, or the default copy.
void CopyImage(Material* material, RenderTexture* source, RenderTexture* destination)
{
    if (source == destination)
        return;
    // The material path dereferences the source, so a null source has to take the default copy.
    if (material != nullptr && source != nullptr)
        BlitTextureWithMaterial(*source, destination, -1, 0, *material, kBlitAllPasses);
    else
        GraphicsBlit(source, destination);
}

// Clears flags before adding, so a flag in both masks ends up set. Without a texture to copy from,
// the result is screen-sized and both masks are ignored.
RenderTexture* TemporaryLike(const RenderTexture* like, bool hdr, uint32_t clearFlags, uint32_t addFlags)
{
    if (like == nullptr)
        return CreateImageEffectsTemporary(nullptr, hdr);
    RenderTextureDescriptor desc = like->GetDescriptor();
    desc.flags = (desc.flags & ~clearFlags) | addFlags;
    return CreateImageEffectsTemporary(&desc, hdr);
}

uint32_t LinearFlag()
{
    // The device is asked only after the check that it exists; without one no flag is added.
    return IsGfxDeviceCreated() && GetGfxDevice().UsesLinearColorSpace() ? kRTFlagSRGB : 0u;
}
} // namespace

RenderTexture* CreateImageEffectsTemporary(const RenderTextureDescriptor* description, bool hdr)
{
    RenderTextureDescriptor desc;
    if (description != nullptr)
    {
        desc = *description;
        // The description's own colour format is replaced, so the hdr argument alone decides it.
        desc.colorFormat = TemporaryColorFormat(hdr);
    }
    else
    {
        ScreenSize(desc.width, desc.height);
        desc.depthFormat = kDepthFormatNone;
        desc.colorFormat = TemporaryColorFormat(hdr);
        desc.dimension = kTexDim2D;
    }
    RenderTexture* texture = GetRenderBufferManager().GetTemporary(desc);
    if (texture != nullptr)
        texture->SetName(kTemporaryName);
    return texture;
}

void RenderImageFilters(Material* copyMaterial, RenderTexture* source, RenderTexture* destination,
                        const dynamic_array<ImageFilter>& filters)
{
    if (filters.empty())
    {
        if (source != destination)
        {
            RenderTextureSetActive(destination);
            CopyImage(copyMaterial, source, destination);
        }
        return;
    }
    // A null source counts as LDR.
    bool hdr = source != nullptr && IsHDRRenderTextureFormat(source->GetDescriptor().colorFormat);
    RenderTexture* current = source;
    // The list is sorted by mode, so a first filter of the after-scale kind means that no filter
    // before it could produce the unscaled image; the source is copied into a temporary first. A
    // lone filter working in place skips this, as it gets its temporary further down.
    if (filters[0].mode == ImageFilterMode::kAfterScale && !(source == destination && filters.size() == 1))
    {
        RenderTextureDescriptor screen;
        // An array source keeps its own description, since the screen-sized temporary is a plain
        // 2D texture.
        const bool array = source != nullptr && source->GetDimension() == kTexDim2DArray;
        RenderTexture* temporary = nullptr;
        if (array)
        {
            screen = source->GetDescriptor();
            temporary = CreateImageEffectsTemporary(&screen, hdr);
        }
        else
            temporary = CreateImageEffectsTemporary(nullptr, hdr);
        if (temporary == nullptr)
        {
            ErrorString("Image filters skipped: no temporary render texture for the first filter");
            return;
        }
        RenderTextureSetActive(temporary);
        CopyImage(copyMaterial, source, temporary);
        current = temporary;
    }
    // The last filter stays out of the loop because it writes to the destination rather than to a
    // new temporary.
    const size_t last = filters.size() - 1;
    for (size_t i = 0; i < last; ++i)
    {
        const ImageFilter& filter = filters[i];
        // Once a filter turns the image to LDR, its output and every later temporary are LDR. With
        // an HDR source and the second of four filters converting, the first output is HDR, the
        // second and third LDR.
        hdr = hdr && !filter.transformsToLDR;
        // The input of an after-scale filter must not carry the dynamic scale flag, so it is
        // dropped from the output of the filter before it.
        const uint32_t clear = filters[i + 1].mode == ImageFilterMode::kAfterScale ? kRTFlagDynamicScale : 0u;
        RenderTexture* temporary = TemporaryLike(current, hdr, clear, LinearFlag());
        if (temporary == nullptr)
        {
            ErrorString("Image filters stopped: no temporary render texture between two filters");
            // Only a temporary may go back to the pool; until the first hand-over current can
            // still be the caller's source.
            if (current != source)
                ReleaseTemporary(current);
            return;
        }
        temporary->DiscardContents(true, true);
        RenderTextureSetActive(temporary);
        filter.renderFunction(filter.component, current, temporary);
        // The input can be released only now that the filter has read it.
        if (current != source)
            ReleaseTemporary(current);
        current = temporary;
    }
    const ImageFilter& final = filters[last];
    RenderTexture* target = destination;
    // A filter cannot read the texture it is drawing into. This arises when a single filter runs
    // with the source as its destination, so it draws to a temporary that is copied back at the
    // end.
    if (current == destination)
    {
        target = TemporaryLike(current, hdr && !final.transformsToLDR, 0u, 0u);
        if (target == nullptr)
        {
            ErrorString("Image filters stopped: no temporary render texture for the last filter");
            if (current != source)
                ReleaseTemporary(current);
            return;
        }
    }
    RenderTextureSetActive(target);
    final.renderFunction(final.component, current, target);
    if (current != source)
        ReleaseTemporary(current);
    // The target differs from the destination only when the in-place temporary was made, so the
    // result still has to be copied over.
    if (target != destination)
    {
        RenderTextureSetActive(destination);
        CopyImage(copyMaterial, target, destination);
        ReleaseTemporary(target);
    }
}
