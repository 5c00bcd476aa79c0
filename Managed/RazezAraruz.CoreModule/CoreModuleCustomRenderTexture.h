#pragma once
// RazezAraruz.CustomRenderTexture (CoreModuleCustomRenderTexture.cpp): a render texture whose contents
// a material's shader pass computes, once at initialisation and then on updates over its update
// zones. The engine's custom-render-texture manager runs the initialisations and updates each frame;
// Update and Initialize queue them. Every member is an internal call; the inherited render-texture
// members are RenderTexture's.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace RazezAraruz
{
struct Material;

// One update zone: centre and size in the texture's zone space, rotation in degrees, the pass (-1: the
// texture's) and whether the buffers are swapped before it.
struct CustomRenderTextureUpdateZone
{
    Vector3 updateZoneCenter;
    Vector3 updateZoneSize;
    float rotation;
    std::int32_t passIndex;
    bool needSwap;
};

struct CustomRenderTexture : RenderTexture
{
    SCRIPTING_OBJECT(CustomRenderTexture, RenderTexture)
    // new CustomRenderTexture(width, height, format): not yet created on the device.
    void Construct(std::int32_t width, std::int32_t height, std::int32_t format);
    static CustomRenderTexture* New(std::int32_t width, std::int32_t height, std::int32_t format);

    Material* get_material();
    void set_material(Material* value);
    Material* get_initializationMaterial();
    void set_initializationMaterial(Material* value);
    Texture* get_initializationTexture();
    void set_initializationTexture(Texture* value);
    std::int32_t get_initializationSource();
    void set_initializationSource(std::int32_t value);
    std::int32_t get_updateMode();
    void set_updateMode(std::int32_t value);
    std::int32_t get_initializationMode();
    void set_initializationMode(std::int32_t value);
    float get_updatePeriod();
    void set_updatePeriod(float value);
    std::int32_t get_shaderPass();
    void set_shaderPass(std::int32_t value);
    std::uint32_t get_cubemapFaceMask();
    void set_cubemapFaceMask(std::uint32_t value);
    bool get_doubleBuffered();
    void set_doubleBuffered(bool value);
    bool get_wrapUpdateZones();
    void set_wrapUpdateZones(bool value);
    std::int32_t get_updateZoneSpace();
    void set_updateZoneSpace(std::int32_t value);
    Color get_initializationColor();
    void set_initializationColor(Color value);

    // Queues count updates (nothing in update mode Realtime); queues an initialisation.
    void Update(std::int32_t count);
    void Initialize();
    void ClearUpdateZones();
    // The zones replace the texture's; null clears them.
    void SetUpdateZones(scripting::Array* updateZones); // CustomRenderTextureUpdateZone[]
    std::int32_t GetUpdateZoneCount();
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CustomRenderTextureUpdateZone)
