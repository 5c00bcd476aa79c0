#pragma once
// Image filters: full-screen effects a camera runs after its opaque geometry and after everything.
// Each filter is a component and a render function (component, source, destination); script
// behaviours with an OnRenderImage method add themselves beside their camera. A camera keeps its
// filters in an ImageFilterSet: the after-opaque list and the final list (default and after-scale
// filters), each ordered by mode, then by the component's place in its game object.
//
// RenderImageFilters runs one list, handing the image from filter to filter through temporary
// render textures ("ImageEffects Temp") of the temporary pool.
//
// The camera component fills the finder (FindImageFilterSet) when it starts, so script behaviours,
// below the camera, reach the set of the camera on their game object.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class Component;
class GameObject;
class Material;
class RenderTexture;
struct RenderTextureDescriptor;

using ImageFilterFunction = void (*)(Component* component, RenderTexture* source, RenderTexture* destination);

enum class ImageFilterMode : int32_t
{
    kAfterOpaque = 0,
    kDefault = 1,
    kAfterScale = 2,
};

struct ImageFilter
{
    Component* component = nullptr;
    ImageFilterFunction renderFunction = nullptr;
    bool transformsToLDR = false;
    ImageFilterMode mode = ImageFilterMode::kDefault;
};

struct ImageFilterSet
{
    // The filters run after the opaque geometry, then the regular ones at the end of the render.
    dynamic_array<ImageFilter> opaqueImageFilters{kMemDynamicArray};
    dynamic_array<ImageFilter> final{kMemDynamicArray};

    bool IsEmpty() const { return opaqueImageFilters.empty() && final.empty(); }
};

// Replaces an entry with the same component and function (in either list) and inserts the filter
// in its list's order.
void AddImageFilter(ImageFilterSet& set, const ImageFilter& filter);
// Removes the entries with the same component and function, keeping the others' order.
void RemoveImageFilter(ImageFilterSet& set, const ImageFilter& filter);

// The camera set on a game object, or null (no camera, or no camera code running).
using ImageFilterSetFinder = ImageFilterSet* (*)(GameObject& gameObject);
void SetImageFilterSetFinder(ImageFilterSetFinder finder);
ImageFilterSet* FindImageFilterSet(GameObject& gameObject);

// Adds the filters of the game object's script behaviours that are active, enabled and added to their
// manager to the camera set beside them again (a camera woken after being added or cloned asks for
// it). The script layer installs it; null removes it, and then nothing happens.
using ImageFilterBehaviourRegistrar = void (*)(GameObject& gameObject);
void SetImageFilterBehaviourRegistrar(ImageFilterBehaviourRegistrar registrar);
ImageFilterBehaviourRegistrar GetImageFilterBehaviourRegistrar();
void RegisterImageFilterBehaviours(GameObject& gameObject);

// Runs `filters` from source into destination (null: the back buffer). An empty list copies the
// source into the destination when they differ. `copyMaterial` draws the copies (null: the default
// copy).
void RenderImageFilters(Material* copyMaterial, RenderTexture* source, RenderTexture* destination,
                        const dynamic_array<ImageFilter>& filters);
// A temporary from the pool named "ImageEffects Temp": like `description` with the HDR or LDR
// colour format, or (no description) screen-sized without depth. Null when the pool cannot make it.
RenderTexture* CreateImageEffectsTemporary(const RenderTextureDescriptor* description, bool hdr);
