#pragma once
// The handles on a particle system's noise, collision and trigger modules. Each struct's one field is
// the system it was obtained from; every call is a static member taking that system first, one
// internal call each, so a module made without a system passes null and the native side refuses it.
// The properties over these calls come with the managed properties of the module structs.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

namespace RazezAraruz
{
struct ParticleSystem;

// What collides with the particles: the module's planes, or the colliders of the physics world.
enum class ParticleSystemCollisionType : std::int32_t
{
    Planes = 0,
    World = 1,
};

// Which physics world collision uses.
enum class ParticleSystemCollisionMode : std::int32_t
{
    Collision3D = 0,
    Collision2D = 1,
};

// What becomes of a particle in one of the trigger situations (inside, outside, entering, leaving).
enum class ParticleSystemOverlapAction : std::int32_t
{
    Ignore = 0,
    Kill = 1,
    Callback = 2,
};

struct ParticleSystemNoiseModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetSeparateAxes(ParticleSystem* system, bool value);
    static bool GetSeparateAxes(ParticleSystem* system);
    static void SetStrengthX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStrengthX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStrengthY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStrengthY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStrengthZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStrengthZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStrengthXMultiplier(ParticleSystem* system, float value);
    static float GetStrengthXMultiplier(ParticleSystem* system);
    static void SetStrengthYMultiplier(ParticleSystem* system, float value);
    static float GetStrengthYMultiplier(ParticleSystem* system);
    static void SetStrengthZMultiplier(ParticleSystem* system, float value);
    static float GetStrengthZMultiplier(ParticleSystem* system);
    static void SetFrequency(ParticleSystem* system, float value);
    static float GetFrequency(ParticleSystem* system);
    static void SetDamping(ParticleSystem* system, bool value);
    static bool GetDamping(ParticleSystem* system);
    static void SetOctaveCount(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetOctaveCount(ParticleSystem* system);
    static void SetOctaveMultiplier(ParticleSystem* system, float value);
    static float GetOctaveMultiplier(ParticleSystem* system);
    static void SetOctaveScale(ParticleSystem* system, float value);
    static float GetOctaveScale(ParticleSystem* system);
    static void SetQuality(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetQuality(ParticleSystem* system);
    static void SetScrollSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetScrollSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetScrollSpeedMultiplier(ParticleSystem* system, float value);
    static float GetScrollSpeedMultiplier(ParticleSystem* system);
    static void SetRemapEnabled(ParticleSystem* system, bool value);
    static bool GetRemapEnabled(ParticleSystem* system);
    static void SetRemapX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetRemapX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetRemapY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetRemapY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetRemapZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetRemapZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetRemapXMultiplier(ParticleSystem* system, float value);
    static float GetRemapXMultiplier(ParticleSystem* system);
    static void SetRemapYMultiplier(ParticleSystem* system, float value);
    static float GetRemapYMultiplier(ParticleSystem* system);
    static void SetRemapZMultiplier(ParticleSystem* system, float value);
    static float GetRemapZMultiplier(ParticleSystem* system);
};

struct ParticleSystemCollisionModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetType(ParticleSystem* system, ParticleSystemCollisionType value);
    static ParticleSystemCollisionType GetType(ParticleSystem* system);
    static void SetMode(ParticleSystem* system, ParticleSystemCollisionMode value);
    static ParticleSystemCollisionMode GetMode(ParticleSystem* system);
    static void SetDampen(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetDampen(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetDampenMultiplier(ParticleSystem* system, float value);
    static float GetDampenMultiplier(ParticleSystem* system);
    static void SetBounce(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetBounce(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetBounceMultiplier(ParticleSystem* system, float value);
    static float GetBounceMultiplier(ParticleSystem* system);
    static void SetLifetimeLoss(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetLifetimeLoss(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetLifetimeLossMultiplier(ParticleSystem* system, float value);
    static float GetLifetimeLossMultiplier(ParticleSystem* system);
    static void SetMinKillSpeed(ParticleSystem* system, float value);
    static float GetMinKillSpeed(ParticleSystem* system);
    static void SetMaxKillSpeed(ParticleSystem* system, float value);
    static float GetMaxKillSpeed(ParticleSystem* system);
    static void SetCollidesWith(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetCollidesWith(ParticleSystem* system);
    static void SetEnableDynamicColliders(ParticleSystem* system, bool value);
    static bool GetEnableDynamicColliders(ParticleSystem* system);
    static void SetMaxCollisionShapes(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetMaxCollisionShapes(ParticleSystem* system);
    static void SetQuality(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetQuality(ParticleSystem* system);
    static void SetVoxelSize(ParticleSystem* system, float value);
    static float GetVoxelSize(ParticleSystem* system);
    static void SetRadiusScale(ParticleSystem* system, float value);
    static float GetRadiusScale(ParticleSystem* system);
    static void SetUsesCollisionMessages(ParticleSystem* system, bool value);
    static bool GetUsesCollisionMessages(ParticleSystem* system);
};

struct ParticleSystemTriggerModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetInside(ParticleSystem* system, ParticleSystemOverlapAction value);
    static ParticleSystemOverlapAction GetInside(ParticleSystem* system);
    static void SetOutside(ParticleSystem* system, ParticleSystemOverlapAction value);
    static ParticleSystemOverlapAction GetOutside(ParticleSystem* system);
    static void SetEnter(ParticleSystem* system, ParticleSystemOverlapAction value);
    static ParticleSystemOverlapAction GetEnter(ParticleSystem* system);
    static void SetExit(ParticleSystem* system, ParticleSystemOverlapAction value);
    static ParticleSystemOverlapAction GetExit(ParticleSystem* system);
    static void SetRadiusScale(ParticleSystem* system, float value);
    static float GetRadiusScale(ParticleSystem* system);
};

} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemCollisionType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemCollisionMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemOverlapAction)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemNoiseModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemCollisionModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTriggerModule)
