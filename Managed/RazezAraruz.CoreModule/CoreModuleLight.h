#pragma once
// RazezAraruz.Light: the scripting face of the engine's light component. Its properties are internal
// calls; the colour crosses by pointer; the enumerations cross as 32-bit values. The command-buffer
// members check the event, then the buffer, here (as Camera's do) before the engine sees them.
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// RazezAraruz.Flare: the lens-flare asset (no managed fields). The constructor makes the native flare.
struct Flare : Object
{
    SCRIPTING_OBJECT(Flare, Object)

    void Construct();
};

struct Light : Behaviour
{
    SCRIPTING_OBJECT(Light, Behaviour)

    std::int32_t get_type();
    void set_type(std::int32_t value);
    float get_spotAngle();
    void set_spotAngle(float value);
    float get_intensity();
    void set_intensity(float value);
    float get_bounceIntensity();
    void set_bounceIntensity(float value);
    float get_range();
    void set_range(float value);
    std::int32_t get_cullingMask();
    void set_cullingMask(std::int32_t value);
    std::int32_t get_renderMode();
    void set_renderMode(std::int32_t value);
    float get_cookieSize();
    void set_cookieSize(float value);
    std::int32_t get_shadows();
    void set_shadows(std::int32_t value);
    float get_shadowStrength();
    void set_shadowStrength(float value);
    std::int32_t get_shadowResolution();
    void set_shadowResolution(std::int32_t value);
    std::int32_t get_shadowCustomResolution();
    void set_shadowCustomResolution(std::int32_t value);
    float get_shadowBias();
    void set_shadowBias(float value);
    float get_shadowNormalBias();
    void set_shadowNormalBias(float value);
    float get_shadowNearPlane();
    void set_shadowNearPlane(float value);
    Texture* get_cookie();
    void set_cookie(Texture* value);
    Flare* get_flare();
    void set_flare(Flare* value);
    Color get_color();
    void set_color(Color value);

    // Command buffers run at the light's shadow events; at the per-pass events only in the passes
    // the mask names (every pass without one). Checks as Camera's: an undefined event raises
    // ArgumentException, then a null buffer NullReferenceException; a released one raises
    // ArgumentNullException "buffer" in the engine. The light holds its own reference.
    void AddCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer);
    void AddCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer,
                          Rendering::ShadowMapPass shadowPassMask);
    void RemoveCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer);
    void RemoveCommandBuffers(Rendering::LightEvent evt);
    void RemoveAllCommandBuffers();
    // New handles (CommandBuffer[]) on the event's buffers in run order, each holding a reference.
    scripting::Array* GetCommandBuffers(Rendering::LightEvent evt);
    std::int32_t get_commandBufferCount();
};
} // namespace RazezAraruz
