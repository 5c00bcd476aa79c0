#pragma once
// RazezAraruz.Light: the scripting face of the engine's light component. Its properties are internal
// calls; the colour crosses by pointer; the enumerations cross as 32-bit values.
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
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
};
} // namespace RazezAraruz
