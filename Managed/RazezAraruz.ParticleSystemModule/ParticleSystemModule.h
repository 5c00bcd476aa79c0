#pragma once
// The managed particle-system module, "RazezAraruz.ParticleSystemModule.dll": ParticleSystem, the
// scripting face of the engine's particle-system component, and ParticleSystemRenderer. It keeps no state of
// its own: every property and method is one internal call, resolved by its exact text on first use (an
// unregistered call raises MissingMethodException naming it); the short forms pass the defaults (children
// included, stop emitting). The managed side validates nothing; a null or destroyed component is the
// native side's to refuse.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedParticleSystemModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorSizeRotationModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsTrailModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseCollisionTriggerModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetSubEmittersModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityModules.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
inline constexpr const char* kParticleSystemModuleFileName = "RazezAraruz.ParticleSystemModule.dll";

enum class ParticleSystemStopBehavior : std::int32_t
{
    // Emission stops and every live particle is removed at once.
    StopAndClear = 0,
    // Emission stops; live particles run to the end of their lifetime.
    StopEmitting = 1,
};

struct ParticleSystem;

// ParticleSystem.EmissionModule: a handle on one particle system's emission; every accessor acts on
// that system at once through its internal call. A module that belongs to no particle system (a
// default value) raises NullReferenceException.
struct ParticleSystemEmissionModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmissionModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemEmissionModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemEmissionModule& module);
};

struct ParticleSystem : Component
{
    SCRIPTING_OBJECT(ParticleSystem, Component)

    // The emission module of this system.
    ParticleSystemEmissionModule get_emission() { return ParticleSystemEmissionModule{this}; }
    // The main module of this system.
    ParticleSystemMainModule get_main() { return ParticleSystemMainModule{this}; }
    // The shape module of this system.
    ParticleSystemShapeModule get_shape() { return ParticleSystemShapeModule{this}; }
    // The velocity and force modules of this system.
    ParticleSystemVelocityOverLifetimeModule get_velocityOverLifetime()
    {
        return ParticleSystemVelocityOverLifetimeModule{this};
    }
    ParticleSystemLimitVelocityOverLifetimeModule get_limitVelocityOverLifetime()
    {
        return ParticleSystemLimitVelocityOverLifetimeModule{this};
    }
    ParticleSystemInheritVelocityModule get_inheritVelocity()
    {
        return ParticleSystemInheritVelocityModule{this};
    }
    ParticleSystemForceOverLifetimeModule get_forceOverLifetime()
    {
        return ParticleSystemForceOverLifetimeModule{this};
    }
    ParticleSystemExternalForcesModule get_externalForces()
    {
        return ParticleSystemExternalForcesModule{this};
    }
    // The colour, size, rotation, noise, collision and trigger modules of this system.
    ParticleSystemColorOverLifetimeModule get_colorOverLifetime()
    {
        return ParticleSystemColorOverLifetimeModule{this};
    }
    ParticleSystemColorBySpeedModule get_colorBySpeed() { return ParticleSystemColorBySpeedModule{this}; }
    ParticleSystemSizeOverLifetimeModule get_sizeOverLifetime()
    {
        return ParticleSystemSizeOverLifetimeModule{this};
    }
    ParticleSystemSizeBySpeedModule get_sizeBySpeed() { return ParticleSystemSizeBySpeedModule{this}; }
    ParticleSystemRotationOverLifetimeModule get_rotationOverLifetime()
    {
        return ParticleSystemRotationOverLifetimeModule{this};
    }
    ParticleSystemRotationBySpeedModule get_rotationBySpeed()
    {
        return ParticleSystemRotationBySpeedModule{this};
    }
    ParticleSystemNoiseModule get_noise() { return ParticleSystemNoiseModule{this}; }
    ParticleSystemCollisionModule get_collision() { return ParticleSystemCollisionModule{this}; }
    ParticleSystemTriggerModule get_trigger() { return ParticleSystemTriggerModule{this}; }
    // The texture sheet, sub-emitters, lights and trail modules of this system.
    ParticleSystemTextureSheetAnimationModule get_textureSheetAnimation()
    {
        return ParticleSystemTextureSheetAnimationModule{this};
    }
    ParticleSystemSubEmittersModule get_subEmitters() { return ParticleSystemSubEmittersModule{this}; }
    ParticleSystemLightsModule get_lights() { return ParticleSystemLightsModule{this}; }
    ParticleSystemTrailModule get_trails() { return ParticleSystemTrailModule{this}; }

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystem.members.inc"

    void Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior);
    void Stop()
    {
        Stop(true, ParticleSystemStopBehavior::StopEmitting);
    }
    void Clear(bool withChildren);
    void Clear()
    {
        Clear(true);
    }

    // count particles now, from the emitter as timed emission makes them (nothing below 1).
    void Emit(std::int32_t count);
    // count particles whose set properties come from the parameters.
    void Emit(ParticleSystemEmitParams emitParams, std::int32_t count);
    // One particle at position with velocity, a uniform start size, equal remaining and start
    // lifetimes and the colour; seed 5, zero rotation and spin, every other field zero.
    void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color);
    // The one given particle (the native side reads this copy).
    void Emit(ParticleSystemParticle particle);
};

// RazezAraruz.ParticleSystemRenderer: the renderer of a particle system's particles; its members are
// internal calls on the engine's renderer.
struct ParticleSystemRenderer : Renderer
{
    SCRIPTING_OBJECT(ParticleSystemRenderer, Renderer)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRenderer.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemStopBehavior)

template <>
struct scripting::ManagedClassOf<RazezAraruz::ParticleSystemEmissionModule>
{
    static ::scripting::ClassRecord* Get();
};
