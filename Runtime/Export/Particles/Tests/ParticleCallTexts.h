/*
 * Each managed class has one list macro that takes the name of another macro and applies it to
 * each row, so the same rows can be turned into different code by whoever passes the macro in. The
 * lower part passes ICALL_PARTICLE_TEXT, which turns a row into a named character array, and wraps
 * each list in a namespace that stands for its class. PARTICLE_ALL_CALLS chains the lists for code
 * that must walk all rows in one pass, and it yields nothing until it is given a row macro. A new
 * row in a list therefore reaches both the constants and the joined list, while a new class needs
 * its own list, a line in PARTICLE_ALL_CALLS and a namespace block. The arrays are compile-time
 * data and hold no state that changes.
 */
#pragma once

// What the particle bindings' tests expect: the signature text of every internal call of the
// particle system, written out here so a test fails when a member table's row (the system's and each
// module struct's, Managed/RazezAraruz.ParticleSystemModule/*.members.inc) makes another text. The 17
// calls of the system, the renderer's mesh count and the 443 calls of the module structs nested in the
// system (a module call is static in form and takes the system as its first argument). One list per
// managed class, rows CALL(class, member, text); PARTICLE_ALL_CALLS joins the lists in table order.
// The texts are constants in icall::ParticleSystem (the system's own), icall::ParticleSystemRenderer
// and icall::ParticleSystem::<Module>, which the tests look the bindings up by. Constants and lists
// only; tests include this.

// RazezAraruz.ParticleSystem: 17 calls.
#define PARTICLE_SYSTEM_CALLS(CALL)                                                                          \
    CALL(ParticleSystem, get_isPlaying, "RazezAraruz.ParticleSystem::get_isPlaying()")                       \
    CALL(ParticleSystem, get_isStopped, "RazezAraruz.ParticleSystem::get_isStopped()")                       \
    CALL(ParticleSystem, get_isPaused, "RazezAraruz.ParticleSystem::get_isPaused()")                         \
    CALL(ParticleSystem, get_time, "RazezAraruz.ParticleSystem::get_time()")                                 \
    CALL(ParticleSystem, set_time, "RazezAraruz.ParticleSystem::set_time(System.Single)")                    \
    CALL(ParticleSystem, get_randomSeed, "RazezAraruz.ParticleSystem::get_randomSeed()")                     \
    CALL(ParticleSystem, set_randomSeed, "RazezAraruz.ParticleSystem::set_randomSeed(System.UInt32)")        \
    CALL(ParticleSystem, get_useAutoRandomSeed, "RazezAraruz.ParticleSystem::get_useAutoRandomSeed()")       \
    CALL(ParticleSystem, set_useAutoRandomSeed,                                                              \
         "RazezAraruz.ParticleSystem::set_useAutoRandomSeed(System.Boolean)")                                \
    CALL(ParticleSystem, Simulate,                                                                           \
         "RazezAraruz.ParticleSystem::Simulate(System.Single,System.Boolean,System.Boolean,System.Boolean)") \
    CALL(ParticleSystem, Play, "RazezAraruz.ParticleSystem::Play(System.Boolean)")                           \
    CALL(ParticleSystem, Pause, "RazezAraruz.ParticleSystem::Pause(System.Boolean)")                         \
    CALL(ParticleSystem, Stop,                                                                               \
         "RazezAraruz.ParticleSystem::Stop(System.Boolean,RazezAraruz.ParticleSystemStopBehavior)")          \
    CALL(ParticleSystem, Clear, "RazezAraruz.ParticleSystem::Clear(System.Boolean)")                         \
    CALL(ParticleSystem, INTERNAL_CALL_Emit,                                                                 \
         "RazezAraruz.ParticleSystem::INTERNAL_CALL_Emit(RazezAraruz.ParticleSystem,System.Int32)")          \
    CALL(ParticleSystem, Internal_EmitOld,                                                                   \
         "RazezAraruz.ParticleSystem::Internal_EmitOld(RazezAraruz.ParticleSystem/Particle&)")               \
    CALL(ParticleSystem, Internal_Emit,                                                                      \
         "RazezAraruz.ParticleSystem::Internal_Emit(RazezAraruz.ParticleSystem/EmitParams&,System.Int32)")

// RazezAraruz.ParticleSystemRenderer: 1 calls.
#define PARTICLE_SYSTEM_RENDERER_CALLS(CALL)                                                                 \
    CALL(ParticleSystemRenderer, Internal_GetMeshCount,                                                      \
         "RazezAraruz.ParticleSystemRenderer::Internal_GetMeshCount()")

// RazezAraruz.ParticleSystem/MainModule: 66 calls.
#define PARTICLE_MAIN_MODULE_CALLS(CALL)                                                                     \
    CALL(MainModule, SetDuration,                                                                            \
         "RazezAraruz.ParticleSystem/MainModule::SetDuration(RazezAraruz.ParticleSystem,System.Single)")     \
    CALL(MainModule, GetDuration,                                                                            \
         "RazezAraruz.ParticleSystem/MainModule::GetDuration(RazezAraruz.ParticleSystem)")                   \
    CALL(MainModule, SetLoop,                                                                                \
         "RazezAraruz.ParticleSystem/MainModule::SetLoop(RazezAraruz.ParticleSystem,System.Boolean)")        \
    CALL(MainModule, GetLoop, "RazezAraruz.ParticleSystem/MainModule::GetLoop(RazezAraruz.ParticleSystem)")  \
    CALL(MainModule, SetPrewarm,                                                                             \
         "RazezAraruz.ParticleSystem/MainModule::SetPrewarm(RazezAraruz.ParticleSystem,System.Boolean)")     \
    CALL(MainModule, GetPrewarm,                                                                             \
         "RazezAraruz.ParticleSystem/MainModule::GetPrewarm(RazezAraruz.ParticleSystem)")                    \
    CALL(MainModule, SetStartDelay,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartDelay(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, GetStartDelay,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetStartDelay(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, SetStartDelayMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartDelayMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(MainModule, GetStartDelayMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/MainModule::GetStartDelayMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(MainModule, SetSimulationSpace,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetSimulationSpace(RazezAraruz.ParticleSystem,RazezAraruz."                            \
         "ParticleSystemSimulationSpace)")                                                                   \
    CALL(MainModule, GetSimulationSpace,                                                                     \
         "RazezAraruz.ParticleSystem/MainModule::GetSimulationSpace(RazezAraruz.ParticleSystem)")            \
    CALL(MainModule, SetCustomSimulationSpace,                                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetCustomSimulationSpace(RazezAraruz.ParticleSystem,RazezAraruz.Transform)")           \
    CALL(MainModule, GetCustomSimulationSpace,                                                               \
         "RazezAraruz.ParticleSystem/MainModule::GetCustomSimulationSpace(RazezAraruz.ParticleSystem)")      \
    CALL(MainModule, SetSimulationSpeed,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetSimulationSpeed(RazezAraruz.ParticleSystem,System.Single)")                         \
    CALL(MainModule, GetSimulationSpeed,                                                                     \
         "RazezAraruz.ParticleSystem/MainModule::GetSimulationSpeed(RazezAraruz.ParticleSystem)")            \
    CALL(MainModule, SetScalingMode,                                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetScalingMode(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemScalingMode)")     \
    CALL(MainModule, GetScalingMode,                                                                         \
         "RazezAraruz.ParticleSystem/MainModule::GetScalingMode(RazezAraruz.ParticleSystem)")                \
    CALL(MainModule, SetPlayOnAwake,                                                                         \
         "RazezAraruz.ParticleSystem/MainModule::SetPlayOnAwake(RazezAraruz.ParticleSystem,System.Boolean)") \
    CALL(MainModule, GetPlayOnAwake,                                                                         \
         "RazezAraruz.ParticleSystem/MainModule::GetPlayOnAwake(RazezAraruz.ParticleSystem)")                \
    CALL(MainModule, SetMaxParticles,                                                                        \
         "RazezAraruz.ParticleSystem/MainModule::SetMaxParticles(RazezAraruz.ParticleSystem,System.Int32)")  \
    CALL(MainModule, GetMaxParticles,                                                                        \
         "RazezAraruz.ParticleSystem/MainModule::GetMaxParticles(RazezAraruz.ParticleSystem)")               \
    CALL(MainModule, SetStartLifetime,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartLifetime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(MainModule, GetStartLifetime,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetStartLifetime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(MainModule, SetStartLifetimeMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartLifetimeMultiplier(RazezAraruz.ParticleSystem,System.Single)")                 \
    CALL(MainModule, GetStartLifetimeMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/MainModule::GetStartLifetimeMultiplier(RazezAraruz.ParticleSystem)")    \
    CALL(MainModule, SetStartSpeed,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSpeed(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, GetStartSpeed,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetStartSpeed(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, SetStartSpeedMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSpeedMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(MainModule, GetStartSpeedMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/MainModule::GetStartSpeedMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(MainModule, SetStartSize3D,                                                                         \
         "RazezAraruz.ParticleSystem/MainModule::SetStartSize3D(RazezAraruz.ParticleSystem,System.Boolean)") \
    CALL(MainModule, GetStartSize3D,                                                                         \
         "RazezAraruz.ParticleSystem/MainModule::GetStartSize3D(RazezAraruz.ParticleSystem)")                \
    CALL(MainModule, SetStartSizeX,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSizeX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, GetStartSizeX,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetStartSizeX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, SetStartSizeXMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSizeXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(MainModule, GetStartSizeXMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/MainModule::GetStartSizeXMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(MainModule, SetStartSizeY,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSizeY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, GetStartSizeY,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetStartSizeY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, SetStartSizeYMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSizeYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(MainModule, GetStartSizeYMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/MainModule::GetStartSizeYMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(MainModule, SetStartSizeZ,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSizeZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, GetStartSizeZ,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetStartSizeZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(MainModule, SetStartSizeZMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartSizeZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(MainModule, GetStartSizeZMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/MainModule::GetStartSizeZMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(MainModule, SetStartRotation3D,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartRotation3D(RazezAraruz.ParticleSystem,System.Boolean)")                        \
    CALL(MainModule, GetStartRotation3D,                                                                     \
         "RazezAraruz.ParticleSystem/MainModule::GetStartRotation3D(RazezAraruz.ParticleSystem)")            \
    CALL(                                                                                                    \
        MainModule, SetStartRotationX,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "MainModule::SetStartRotationX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        MainModule, GetStartRotationX,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "MainModule::GetStartRotationX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(MainModule, SetStartRotationXMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartRotationXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                \
    CALL(MainModule, GetStartRotationXMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/MainModule::GetStartRotationXMultiplier(RazezAraruz.ParticleSystem)")   \
    CALL(                                                                                                    \
        MainModule, SetStartRotationY,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "MainModule::SetStartRotationY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        MainModule, GetStartRotationY,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "MainModule::GetStartRotationY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(MainModule, SetStartRotationYMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartRotationYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                \
    CALL(MainModule, GetStartRotationYMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/MainModule::GetStartRotationYMultiplier(RazezAraruz.ParticleSystem)")   \
    CALL(                                                                                                    \
        MainModule, SetStartRotationZ,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "MainModule::SetStartRotationZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        MainModule, GetStartRotationZ,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "MainModule::GetStartRotationZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(MainModule, SetStartRotationZMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartRotationZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                \
    CALL(MainModule, GetStartRotationZMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/MainModule::GetStartRotationZMultiplier(RazezAraruz.ParticleSystem)")   \
    CALL(MainModule, SetFlipRotation,                                                                        \
         "RazezAraruz.ParticleSystem/MainModule::SetFlipRotation(RazezAraruz.ParticleSystem,System.Single)") \
    CALL(MainModule, GetFlipRotation,                                                                        \
         "RazezAraruz.ParticleSystem/MainModule::GetFlipRotation(RazezAraruz.ParticleSystem)")               \
    CALL(MainModule, SetStartColor,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetStartColor(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxGradient&)") \
    CALL(MainModule, GetStartColor,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetStartColor(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxGradient&)") \
    CALL(MainModule, SetGravityModifier,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetGravityModifier(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"             \
         "MinMaxCurve&)")                                                                                    \
    CALL(MainModule, GetGravityModifier,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::GetGravityModifier(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"             \
         "MinMaxCurve&)")                                                                                    \
    CALL(MainModule, SetGravityModifierMultiplier,                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "MainModule::SetGravityModifierMultiplier(RazezAraruz.ParticleSystem,System.Single)")               \
    CALL(MainModule, GetGravityModifierMultiplier,                                                           \
         "RazezAraruz.ParticleSystem/MainModule::GetGravityModifierMultiplier(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/EmissionModule: 10 calls.
#define PARTICLE_EMISSION_MODULE_CALLS(CALL)                                                                 \
    CALL(EmissionModule, SetEnabled,                                                                         \
         "RazezAraruz.ParticleSystem/EmissionModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)") \
    CALL(EmissionModule, GetEnabled,                                                                         \
         "RazezAraruz.ParticleSystem/EmissionModule::GetEnabled(RazezAraruz.ParticleSystem)")                \
    CALL(EmissionModule, SetRateOverTime,                                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "EmissionModule::SetRateOverTime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"            \
         "MinMaxCurve&)")                                                                                    \
    CALL(EmissionModule, GetRateOverTime,                                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "EmissionModule::GetRateOverTime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"            \
         "MinMaxCurve&)")                                                                                    \
    CALL(EmissionModule, SetRateOverTimeMultiplier,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "EmissionModule::SetRateOverTimeMultiplier(RazezAraruz.ParticleSystem,System.Single)")              \
    CALL(EmissionModule, GetRateOverTimeMultiplier,                                                          \
         "RazezAraruz.ParticleSystem/EmissionModule::GetRateOverTimeMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(EmissionModule, SetRateOverDistance,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "EmissionModule::SetRateOverDistance(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"        \
         "MinMaxCurve&)")                                                                                    \
    CALL(EmissionModule, GetRateOverDistance,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "EmissionModule::GetRateOverDistance(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"        \
         "MinMaxCurve&)")                                                                                    \
    CALL(EmissionModule, SetRateOverDistanceMultiplier,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "EmissionModule::SetRateOverDistanceMultiplier(RazezAraruz.ParticleSystem,System.Single)")          \
    CALL(EmissionModule, GetRateOverDistanceMultiplier,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "EmissionModule::GetRateOverDistanceMultiplier(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/ShapeModule: 36 calls.
#define PARTICLE_SHAPE_MODULE_CALLS(CALL)                                                                    \
    CALL(ShapeModule, SetEnabled,                                                                            \
         "RazezAraruz.ParticleSystem/ShapeModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")    \
    CALL(ShapeModule, GetEnabled,                                                                            \
         "RazezAraruz.ParticleSystem/ShapeModule::GetEnabled(RazezAraruz.ParticleSystem)")                   \
    CALL(ShapeModule, SetShapeType,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetShapeType(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemShapeType)")        \
    CALL(ShapeModule, GetShapeType,                                                                          \
         "RazezAraruz.ParticleSystem/ShapeModule::GetShapeType(RazezAraruz.ParticleSystem)")                 \
    CALL(ShapeModule, SetRandomDirectionAmount,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetRandomDirectionAmount(RazezAraruz.ParticleSystem,System.Single)")                  \
    CALL(ShapeModule, GetRandomDirectionAmount,                                                              \
         "RazezAraruz.ParticleSystem/ShapeModule::GetRandomDirectionAmount(RazezAraruz.ParticleSystem)")     \
    CALL(ShapeModule, SetSphericalDirectionAmount,                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetSphericalDirectionAmount(RazezAraruz.ParticleSystem,System.Single)")               \
    CALL(ShapeModule, GetSphericalDirectionAmount,                                                           \
         "RazezAraruz.ParticleSystem/ShapeModule::GetSphericalDirectionAmount(RazezAraruz.ParticleSystem)")  \
    CALL(ShapeModule, SetAlignToDirection,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetAlignToDirection(RazezAraruz.ParticleSystem,System.Boolean)")                      \
    CALL(ShapeModule, GetAlignToDirection,                                                                   \
         "RazezAraruz.ParticleSystem/ShapeModule::GetAlignToDirection(RazezAraruz.ParticleSystem)")          \
    CALL(ShapeModule, SetRadius,                                                                             \
         "RazezAraruz.ParticleSystem/ShapeModule::SetRadius(RazezAraruz.ParticleSystem,System.Single)")      \
    CALL(ShapeModule, GetRadius,                                                                             \
         "RazezAraruz.ParticleSystem/ShapeModule::GetRadius(RazezAraruz.ParticleSystem)")                    \
    CALL(ShapeModule, SetAngle,                                                                              \
         "RazezAraruz.ParticleSystem/ShapeModule::SetAngle(RazezAraruz.ParticleSystem,System.Single)")       \
    CALL(ShapeModule, GetAngle,                                                                              \
         "RazezAraruz.ParticleSystem/ShapeModule::GetAngle(RazezAraruz.ParticleSystem)")                     \
    CALL(ShapeModule, SetLength,                                                                             \
         "RazezAraruz.ParticleSystem/ShapeModule::SetLength(RazezAraruz.ParticleSystem,System.Single)")      \
    CALL(ShapeModule, GetLength,                                                                             \
         "RazezAraruz.ParticleSystem/ShapeModule::GetLength(RazezAraruz.ParticleSystem)")                    \
    CALL(                                                                                                    \
        ShapeModule, SetMeshShapeType,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "ShapeModule::SetMeshShapeType(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemMeshShapeType)") \
    CALL(ShapeModule, GetMeshShapeType,                                                                      \
         "RazezAraruz.ParticleSystem/ShapeModule::GetMeshShapeType(RazezAraruz.ParticleSystem)")             \
    CALL(ShapeModule, SetMesh,                                                                               \
         "RazezAraruz.ParticleSystem/ShapeModule::SetMesh(RazezAraruz.ParticleSystem,RazezAraruz.Mesh)")     \
    CALL(ShapeModule, GetMesh,                                                                               \
         "RazezAraruz.ParticleSystem/ShapeModule::GetMesh(RazezAraruz.ParticleSystem)")                      \
    CALL(ShapeModule, SetMeshRenderer,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetMeshRenderer(RazezAraruz.ParticleSystem,RazezAraruz.MeshRenderer)")                \
    CALL(ShapeModule, GetMeshRenderer,                                                                       \
         "RazezAraruz.ParticleSystem/ShapeModule::GetMeshRenderer(RazezAraruz.ParticleSystem)")              \
    CALL(ShapeModule, SetSkinnedMeshRenderer,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetSkinnedMeshRenderer(RazezAraruz.ParticleSystem,RazezAraruz.SkinnedMeshRenderer)")  \
    CALL(ShapeModule, GetSkinnedMeshRenderer,                                                                \
         "RazezAraruz.ParticleSystem/ShapeModule::GetSkinnedMeshRenderer(RazezAraruz.ParticleSystem)")       \
    CALL(ShapeModule, SetUseMeshMaterialIndex,                                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetUseMeshMaterialIndex(RazezAraruz.ParticleSystem,System.Boolean)")                  \
    CALL(ShapeModule, GetUseMeshMaterialIndex,                                                               \
         "RazezAraruz.ParticleSystem/ShapeModule::GetUseMeshMaterialIndex(RazezAraruz.ParticleSystem)")      \
    CALL(ShapeModule, SetMeshMaterialIndex,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetMeshMaterialIndex(RazezAraruz.ParticleSystem,System.Int32)")                       \
    CALL(ShapeModule, GetMeshMaterialIndex,                                                                  \
         "RazezAraruz.ParticleSystem/ShapeModule::GetMeshMaterialIndex(RazezAraruz.ParticleSystem)")         \
    CALL(ShapeModule, SetUseMeshColors,                                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::SetUseMeshColors(RazezAraruz.ParticleSystem,System.Boolean)")                         \
    CALL(ShapeModule, GetUseMeshColors,                                                                      \
         "RazezAraruz.ParticleSystem/ShapeModule::GetUseMeshColors(RazezAraruz.ParticleSystem)")             \
    CALL(                                                                                                    \
        ShapeModule, SetNormalOffset,                                                                        \
        "RazezAraruz.ParticleSystem/ShapeModule::SetNormalOffset(RazezAraruz.ParticleSystem,System.Single)") \
    CALL(ShapeModule, GetNormalOffset,                                                                       \
         "RazezAraruz.ParticleSystem/ShapeModule::GetNormalOffset(RazezAraruz.ParticleSystem)")              \
    CALL(ShapeModule, SetArc,                                                                                \
         "RazezAraruz.ParticleSystem/ShapeModule::SetArc(RazezAraruz.ParticleSystem,System.Single)")         \
    CALL(ShapeModule, GetArc, "RazezAraruz.ParticleSystem/ShapeModule::GetArc(RazezAraruz.ParticleSystem)")  \
    CALL(ShapeModule, INTERNAL_CALL_SetScale,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::INTERNAL_CALL_SetScale(RazezAraruz.ParticleSystem,RazezAraruz.Vector3&)")             \
    CALL(ShapeModule, INTERNAL_CALL_GetScale,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ShapeModule::INTERNAL_CALL_GetScale(RazezAraruz.ParticleSystem,RazezAraruz.Vector3&)")

// RazezAraruz.ParticleSystem/VelocityOverLifetimeModule: 16 calls.
#define PARTICLE_VELOCITY_MODULE_CALLS(CALL)                                                                 \
    CALL(VelocityOverLifetimeModule, SetEnabled,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                \
    CALL(VelocityOverLifetimeModule, GetEnabled,                                                             \
         "RazezAraruz.ParticleSystem/VelocityOverLifetimeModule::GetEnabled(RazezAraruz.ParticleSystem)")    \
    CALL(VelocityOverLifetimeModule, SetX,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(VelocityOverLifetimeModule, GetX,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::GetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(VelocityOverLifetimeModule, SetY,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(VelocityOverLifetimeModule, GetY,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::GetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(VelocityOverLifetimeModule, SetZ,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(VelocityOverLifetimeModule, GetZ,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::GetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(VelocityOverLifetimeModule, SetXMultiplier,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetXMultiplier(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        VelocityOverLifetimeModule, GetXMultiplier,                                                          \
        "RazezAraruz.ParticleSystem/VelocityOverLifetimeModule::GetXMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(VelocityOverLifetimeModule, SetYMultiplier,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetYMultiplier(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        VelocityOverLifetimeModule, GetYMultiplier,                                                          \
        "RazezAraruz.ParticleSystem/VelocityOverLifetimeModule::GetYMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(VelocityOverLifetimeModule, SetZMultiplier,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetZMultiplier(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        VelocityOverLifetimeModule, GetZMultiplier,                                                          \
        "RazezAraruz.ParticleSystem/VelocityOverLifetimeModule::GetZMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(VelocityOverLifetimeModule, SetWorldSpace,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "VelocityOverLifetimeModule::SetWorldSpace(RazezAraruz.ParticleSystem,System.Boolean)")             \
    CALL(VelocityOverLifetimeModule, GetWorldSpace,                                                          \
         "RazezAraruz.ParticleSystem/VelocityOverLifetimeModule::GetWorldSpace(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/LimitVelocityOverLifetimeModule: 24 calls.
#define PARTICLE_LIMIT_VELOCITY_MODULE_CALLS(CALL)                                                           \
    CALL(LimitVelocityOverLifetimeModule, SetEnabled,                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")           \
    CALL(LimitVelocityOverLifetimeModule, GetEnabled,                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetEnabled(RazezAraruz.ParticleSystem)")                          \
    CALL(LimitVelocityOverLifetimeModule, SetX,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"      \
         "MinMaxCurve&)")                                                                                    \
    CALL(LimitVelocityOverLifetimeModule, GetX,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"      \
         "MinMaxCurve&)")                                                                                    \
    CALL(LimitVelocityOverLifetimeModule, SetY,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"      \
         "MinMaxCurve&)")                                                                                    \
    CALL(LimitVelocityOverLifetimeModule, GetY,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"      \
         "MinMaxCurve&)")                                                                                    \
    CALL(LimitVelocityOverLifetimeModule, SetZ,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"      \
         "MinMaxCurve&)")                                                                                    \
    CALL(LimitVelocityOverLifetimeModule, GetZ,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"      \
         "MinMaxCurve&)")                                                                                    \
    CALL(LimitVelocityOverLifetimeModule, SetXMultiplier,                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetXMultiplier(RazezAraruz.ParticleSystem,System.Single)")        \
    CALL(LimitVelocityOverLifetimeModule, GetXMultiplier,                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetXMultiplier(RazezAraruz.ParticleSystem)")                      \
    CALL(LimitVelocityOverLifetimeModule, SetYMultiplier,                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetYMultiplier(RazezAraruz.ParticleSystem,System.Single)")        \
    CALL(LimitVelocityOverLifetimeModule, GetYMultiplier,                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetYMultiplier(RazezAraruz.ParticleSystem)")                      \
    CALL(LimitVelocityOverLifetimeModule, SetZMultiplier,                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetZMultiplier(RazezAraruz.ParticleSystem,System.Single)")        \
    CALL(LimitVelocityOverLifetimeModule, GetZMultiplier,                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetZMultiplier(RazezAraruz.ParticleSystem)")                      \
    CALL(LimitVelocityOverLifetimeModule, SetMagnitude,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetMagnitude(RazezAraruz.ParticleSystem,RazezAraruz."             \
         "ParticleSystem/MinMaxCurve&)")                                                                     \
    CALL(LimitVelocityOverLifetimeModule, GetMagnitude,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetMagnitude(RazezAraruz.ParticleSystem,RazezAraruz."             \
         "ParticleSystem/MinMaxCurve&)")                                                                     \
    CALL(                                                                                                    \
        LimitVelocityOverLifetimeModule, SetMagnitudeMultiplier,                                             \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "LimitVelocityOverLifetimeModule::SetMagnitudeMultiplier(RazezAraruz.ParticleSystem,System.Single)") \
    CALL(LimitVelocityOverLifetimeModule, GetMagnitudeMultiplier,                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetMagnitudeMultiplier(RazezAraruz.ParticleSystem)")              \
    CALL(LimitVelocityOverLifetimeModule, SetDampen,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetDampen(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        LimitVelocityOverLifetimeModule, GetDampen,                                                          \
        "RazezAraruz.ParticleSystem/LimitVelocityOverLifetimeModule::GetDampen(RazezAraruz.ParticleSystem)") \
    CALL(LimitVelocityOverLifetimeModule, SetSeparateAxes,                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetSeparateAxes(RazezAraruz.ParticleSystem,System.Boolean)")      \
    CALL(LimitVelocityOverLifetimeModule, GetSeparateAxes,                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetSeparateAxes(RazezAraruz.ParticleSystem)")                     \
    CALL(LimitVelocityOverLifetimeModule, SetWorldSpace,                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::SetWorldSpace(RazezAraruz.ParticleSystem,System.Boolean)")        \
    CALL(LimitVelocityOverLifetimeModule, GetWorldSpace,                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LimitVelocityOverLifetimeModule::GetWorldSpace(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/InheritVelocityModule: 8 calls.
#define PARTICLE_INHERIT_VELOCITY_MODULE_CALLS(CALL)                                                         \
    CALL(InheritVelocityModule, SetEnabled,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "InheritVelocityModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                     \
    CALL(InheritVelocityModule, GetEnabled,                                                                  \
         "RazezAraruz.ParticleSystem/InheritVelocityModule::GetEnabled(RazezAraruz.ParticleSystem)")         \
    CALL(InheritVelocityModule, SetMode,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "InheritVelocityModule::SetMode(RazezAraruz.ParticleSystem,RazezAraruz."                            \
         "ParticleSystemInheritVelocityMode)")                                                               \
    CALL(InheritVelocityModule, GetMode,                                                                     \
         "RazezAraruz.ParticleSystem/InheritVelocityModule::GetMode(RazezAraruz.ParticleSystem)")            \
    CALL(InheritVelocityModule, SetCurve,                                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "InheritVelocityModule::SetCurve(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"            \
         "MinMaxCurve&)")                                                                                    \
    CALL(InheritVelocityModule, GetCurve,                                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "InheritVelocityModule::GetCurve(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"            \
         "MinMaxCurve&)")                                                                                    \
    CALL(InheritVelocityModule, SetCurveMultiplier,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "InheritVelocityModule::SetCurveMultiplier(RazezAraruz.ParticleSystem,System.Single)")              \
    CALL(InheritVelocityModule, GetCurveMultiplier,                                                          \
         "RazezAraruz.ParticleSystem/InheritVelocityModule::GetCurveMultiplier(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/ForceOverLifetimeModule: 18 calls.
#define PARTICLE_FORCE_MODULE_CALLS(CALL)                                                                    \
    CALL(ForceOverLifetimeModule, SetEnabled,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ForceOverLifetimeModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                   \
    CALL(ForceOverLifetimeModule, GetEnabled,                                                                \
         "RazezAraruz.ParticleSystem/ForceOverLifetimeModule::GetEnabled(RazezAraruz.ParticleSystem)")       \
    CALL(                                                                                                    \
        ForceOverLifetimeModule, SetX,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "ForceOverLifetimeModule::SetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        ForceOverLifetimeModule, GetX,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "ForceOverLifetimeModule::GetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        ForceOverLifetimeModule, SetY,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "ForceOverLifetimeModule::SetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        ForceOverLifetimeModule, GetY,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "ForceOverLifetimeModule::GetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        ForceOverLifetimeModule, SetZ,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "ForceOverLifetimeModule::SetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(                                                                                                    \
        ForceOverLifetimeModule, GetZ,                                                                       \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "ForceOverLifetimeModule::GetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(ForceOverLifetimeModule, SetXMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ForceOverLifetimeModule::SetXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                \
    CALL(ForceOverLifetimeModule, GetXMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/ForceOverLifetimeModule::GetXMultiplier(RazezAraruz.ParticleSystem)")   \
    CALL(ForceOverLifetimeModule, SetYMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ForceOverLifetimeModule::SetYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                \
    CALL(ForceOverLifetimeModule, GetYMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/ForceOverLifetimeModule::GetYMultiplier(RazezAraruz.ParticleSystem)")   \
    CALL(ForceOverLifetimeModule, SetZMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ForceOverLifetimeModule::SetZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                \
    CALL(ForceOverLifetimeModule, GetZMultiplier,                                                            \
         "RazezAraruz.ParticleSystem/ForceOverLifetimeModule::GetZMultiplier(RazezAraruz.ParticleSystem)")   \
    CALL(ForceOverLifetimeModule, SetWorldSpace,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ForceOverLifetimeModule::SetWorldSpace(RazezAraruz.ParticleSystem,System.Boolean)")                \
    CALL(ForceOverLifetimeModule, GetWorldSpace,                                                             \
         "RazezAraruz.ParticleSystem/ForceOverLifetimeModule::GetWorldSpace(RazezAraruz.ParticleSystem)")    \
    CALL(ForceOverLifetimeModule, SetRandomized,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ForceOverLifetimeModule::SetRandomized(RazezAraruz.ParticleSystem,System.Boolean)")                \
    CALL(ForceOverLifetimeModule, GetRandomized,                                                             \
         "RazezAraruz.ParticleSystem/ForceOverLifetimeModule::GetRandomized(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/ExternalForcesModule: 4 calls.
#define PARTICLE_EXTERNAL_FORCES_MODULE_CALLS(CALL)                                                          \
    CALL(ExternalForcesModule, SetEnabled,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ExternalForcesModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                      \
    CALL(ExternalForcesModule, GetEnabled,                                                                   \
         "RazezAraruz.ParticleSystem/ExternalForcesModule::GetEnabled(RazezAraruz.ParticleSystem)")          \
    CALL(ExternalForcesModule, SetMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ExternalForcesModule::SetMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(ExternalForcesModule, GetMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/ExternalForcesModule::GetMultiplier(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/ColorOverLifetimeModule: 4 calls.
#define PARTICLE_COLOR_MODULE_CALLS(CALL)                                                                    \
    CALL(ColorOverLifetimeModule, SetEnabled,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorOverLifetimeModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                   \
    CALL(ColorOverLifetimeModule, GetEnabled,                                                                \
         "RazezAraruz.ParticleSystem/ColorOverLifetimeModule::GetEnabled(RazezAraruz.ParticleSystem)")       \
    CALL(ColorOverLifetimeModule, SetColor,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorOverLifetimeModule::SetColor(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"          \
         "MinMaxGradient&)")                                                                                 \
    CALL(ColorOverLifetimeModule, GetColor,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorOverLifetimeModule::GetColor(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"          \
         "MinMaxGradient&)")

// RazezAraruz.ParticleSystem/ColorBySpeedModule: 6 calls.
#define PARTICLE_COLOR_BY_SPEED_MODULE_CALLS(CALL)                                                           \
    CALL(ColorBySpeedModule, SetEnabled,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorBySpeedModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                        \
    CALL(ColorBySpeedModule, GetEnabled,                                                                     \
         "RazezAraruz.ParticleSystem/ColorBySpeedModule::GetEnabled(RazezAraruz.ParticleSystem)")            \
    CALL(ColorBySpeedModule, SetColor,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorBySpeedModule::SetColor(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"               \
         "MinMaxGradient&)")                                                                                 \
    CALL(ColorBySpeedModule, GetColor,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorBySpeedModule::GetColor(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"               \
         "MinMaxGradient&)")                                                                                 \
    CALL(ColorBySpeedModule, INTERNAL_CALL_SetRange,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorBySpeedModule::INTERNAL_CALL_SetRange(RazezAraruz.ParticleSystem,RazezAraruz.Vector2&)")      \
    CALL(ColorBySpeedModule, INTERNAL_CALL_GetRange,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "ColorBySpeedModule::INTERNAL_CALL_GetRange(RazezAraruz.ParticleSystem,RazezAraruz.Vector2&)")

// RazezAraruz.ParticleSystem/SizeOverLifetimeModule: 16 calls.
#define PARTICLE_SIZE_MODULE_CALLS(CALL)                                                                     \
    CALL(SizeOverLifetimeModule, SetEnabled,                                                                 \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                    \
    CALL(SizeOverLifetimeModule, GetEnabled,                                                                 \
         "RazezAraruz.ParticleSystem/SizeOverLifetimeModule::GetEnabled(RazezAraruz.ParticleSystem)")        \
    CALL(SizeOverLifetimeModule, SetX,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(SizeOverLifetimeModule, GetX,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::GetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(SizeOverLifetimeModule, SetY,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(SizeOverLifetimeModule, GetY,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::GetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(SizeOverLifetimeModule, SetZ,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(SizeOverLifetimeModule, GetZ,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::GetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)") \
    CALL(SizeOverLifetimeModule, SetXMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                 \
    CALL(SizeOverLifetimeModule, GetXMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/SizeOverLifetimeModule::GetXMultiplier(RazezAraruz.ParticleSystem)")    \
    CALL(SizeOverLifetimeModule, SetYMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                 \
    CALL(SizeOverLifetimeModule, GetYMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/SizeOverLifetimeModule::GetYMultiplier(RazezAraruz.ParticleSystem)")    \
    CALL(SizeOverLifetimeModule, SetZMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                 \
    CALL(SizeOverLifetimeModule, GetZMultiplier,                                                             \
         "RazezAraruz.ParticleSystem/SizeOverLifetimeModule::GetZMultiplier(RazezAraruz.ParticleSystem)")    \
    CALL(SizeOverLifetimeModule, SetSeparateAxes,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeOverLifetimeModule::SetSeparateAxes(RazezAraruz.ParticleSystem,System.Boolean)")               \
    CALL(SizeOverLifetimeModule, GetSeparateAxes,                                                            \
         "RazezAraruz.ParticleSystem/SizeOverLifetimeModule::GetSeparateAxes(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/SizeBySpeedModule: 18 calls.
#define PARTICLE_SIZE_BY_SPEED_MODULE_CALLS(CALL)                                                            \
    CALL(SizeBySpeedModule, SetEnabled,                                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                         \
    CALL(SizeBySpeedModule, GetEnabled,                                                                      \
         "RazezAraruz.ParticleSystem/SizeBySpeedModule::GetEnabled(RazezAraruz.ParticleSystem)")             \
    CALL(SizeBySpeedModule, SetX,                                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")      \
    CALL(SizeBySpeedModule, GetX,                                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::GetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")      \
    CALL(SizeBySpeedModule, SetY,                                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")      \
    CALL(SizeBySpeedModule, GetY,                                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::GetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")      \
    CALL(SizeBySpeedModule, SetZ,                                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")      \
    CALL(SizeBySpeedModule, GetZ,                                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::GetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")      \
    CALL(SizeBySpeedModule, SetXMultiplier,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                      \
    CALL(SizeBySpeedModule, GetXMultiplier,                                                                  \
         "RazezAraruz.ParticleSystem/SizeBySpeedModule::GetXMultiplier(RazezAraruz.ParticleSystem)")         \
    CALL(SizeBySpeedModule, SetYMultiplier,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                      \
    CALL(SizeBySpeedModule, GetYMultiplier,                                                                  \
         "RazezAraruz.ParticleSystem/SizeBySpeedModule::GetYMultiplier(RazezAraruz.ParticleSystem)")         \
    CALL(SizeBySpeedModule, SetZMultiplier,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                      \
    CALL(SizeBySpeedModule, GetZMultiplier,                                                                  \
         "RazezAraruz.ParticleSystem/SizeBySpeedModule::GetZMultiplier(RazezAraruz.ParticleSystem)")         \
    CALL(SizeBySpeedModule, SetSeparateAxes,                                                                 \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::SetSeparateAxes(RazezAraruz.ParticleSystem,System.Boolean)")                    \
    CALL(SizeBySpeedModule, GetSeparateAxes,                                                                 \
         "RazezAraruz.ParticleSystem/SizeBySpeedModule::GetSeparateAxes(RazezAraruz.ParticleSystem)")        \
    CALL(SizeBySpeedModule, INTERNAL_CALL_SetRange,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::INTERNAL_CALL_SetRange(RazezAraruz.ParticleSystem,RazezAraruz.Vector2&)")       \
    CALL(SizeBySpeedModule, INTERNAL_CALL_GetRange,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SizeBySpeedModule::INTERNAL_CALL_GetRange(RazezAraruz.ParticleSystem,RazezAraruz.Vector2&)")

// RazezAraruz.ParticleSystem/RotationOverLifetimeModule: 16 calls.
#define PARTICLE_ROTATION_MODULE_CALLS(CALL)                                                                 \
    CALL(RotationOverLifetimeModule, SetEnabled,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                \
    CALL(RotationOverLifetimeModule, GetEnabled,                                                             \
         "RazezAraruz.ParticleSystem/RotationOverLifetimeModule::GetEnabled(RazezAraruz.ParticleSystem)")    \
    CALL(RotationOverLifetimeModule, SetX,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(RotationOverLifetimeModule, GetX,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::GetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(RotationOverLifetimeModule, SetY,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(RotationOverLifetimeModule, GetY,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::GetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(RotationOverLifetimeModule, SetZ,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(RotationOverLifetimeModule, GetZ,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::GetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(RotationOverLifetimeModule, SetXMultiplier,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetXMultiplier(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        RotationOverLifetimeModule, GetXMultiplier,                                                          \
        "RazezAraruz.ParticleSystem/RotationOverLifetimeModule::GetXMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(RotationOverLifetimeModule, SetYMultiplier,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetYMultiplier(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        RotationOverLifetimeModule, GetYMultiplier,                                                          \
        "RazezAraruz.ParticleSystem/RotationOverLifetimeModule::GetYMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(RotationOverLifetimeModule, SetZMultiplier,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetZMultiplier(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        RotationOverLifetimeModule, GetZMultiplier,                                                          \
        "RazezAraruz.ParticleSystem/RotationOverLifetimeModule::GetZMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(RotationOverLifetimeModule, SetSeparateAxes,                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::SetSeparateAxes(RazezAraruz.ParticleSystem,System.Boolean)")           \
    CALL(RotationOverLifetimeModule, GetSeparateAxes,                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationOverLifetimeModule::GetSeparateAxes(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/RotationBySpeedModule: 18 calls.
#define PARTICLE_ROTATION_BY_SPEED_MODULE_CALLS(CALL)                                                        \
    CALL(RotationBySpeedModule, SetEnabled,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                     \
    CALL(RotationBySpeedModule, GetEnabled,                                                                  \
         "RazezAraruz.ParticleSystem/RotationBySpeedModule::GetEnabled(RazezAraruz.ParticleSystem)")         \
    CALL(RotationBySpeedModule, SetX,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(RotationBySpeedModule, GetX,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::GetX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(RotationBySpeedModule, SetY,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(RotationBySpeedModule, GetY,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::GetY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(RotationBySpeedModule, SetZ,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(RotationBySpeedModule, GetZ,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::GetZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(RotationBySpeedModule, SetXMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                  \
    CALL(RotationBySpeedModule, GetXMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/RotationBySpeedModule::GetXMultiplier(RazezAraruz.ParticleSystem)")     \
    CALL(RotationBySpeedModule, SetYMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                  \
    CALL(RotationBySpeedModule, GetYMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/RotationBySpeedModule::GetYMultiplier(RazezAraruz.ParticleSystem)")     \
    CALL(RotationBySpeedModule, SetZMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                  \
    CALL(RotationBySpeedModule, GetZMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/RotationBySpeedModule::GetZMultiplier(RazezAraruz.ParticleSystem)")     \
    CALL(RotationBySpeedModule, SetSeparateAxes,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::SetSeparateAxes(RazezAraruz.ParticleSystem,System.Boolean)")                \
    CALL(RotationBySpeedModule, GetSeparateAxes,                                                             \
         "RazezAraruz.ParticleSystem/RotationBySpeedModule::GetSeparateAxes(RazezAraruz.ParticleSystem)")    \
    CALL(RotationBySpeedModule, INTERNAL_CALL_SetRange,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::INTERNAL_CALL_SetRange(RazezAraruz.ParticleSystem,RazezAraruz.Vector2&)")   \
    CALL(RotationBySpeedModule, INTERNAL_CALL_GetRange,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "RotationBySpeedModule::INTERNAL_CALL_GetRange(RazezAraruz.ParticleSystem,RazezAraruz.Vector2&)")

// RazezAraruz.ParticleSystem/NoiseModule: 46 calls.
#define PARTICLE_NOISE_MODULE_CALLS(CALL)                                                                    \
    CALL(NoiseModule, SetEnabled,                                                                            \
         "RazezAraruz.ParticleSystem/NoiseModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")    \
    CALL(NoiseModule, GetEnabled,                                                                            \
         "RazezAraruz.ParticleSystem/NoiseModule::GetEnabled(RazezAraruz.ParticleSystem)")                   \
    CALL(NoiseModule, SetSeparateAxes,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetSeparateAxes(RazezAraruz.ParticleSystem,System.Boolean)")                          \
    CALL(NoiseModule, GetSeparateAxes,                                                                       \
         "RazezAraruz.ParticleSystem/NoiseModule::GetSeparateAxes(RazezAraruz.ParticleSystem)")              \
    CALL(NoiseModule, SetStrengthX,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetStrengthX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(NoiseModule, GetStrengthX,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::GetStrengthX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(NoiseModule, SetStrengthY,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetStrengthY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(NoiseModule, GetStrengthY,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::GetStrengthY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(NoiseModule, SetStrengthZ,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetStrengthZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(NoiseModule, GetStrengthZ,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::GetStrengthZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")    \
    CALL(NoiseModule, SetStrengthXMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetStrengthXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(NoiseModule, GetStrengthXMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/NoiseModule::GetStrengthXMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(NoiseModule, SetStrengthYMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetStrengthYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(NoiseModule, GetStrengthYMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/NoiseModule::GetStrengthYMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(NoiseModule, SetStrengthZMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetStrengthZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                    \
    CALL(NoiseModule, GetStrengthZMultiplier,                                                                \
         "RazezAraruz.ParticleSystem/NoiseModule::GetStrengthZMultiplier(RazezAraruz.ParticleSystem)")       \
    CALL(NoiseModule, SetFrequency,                                                                          \
         "RazezAraruz.ParticleSystem/NoiseModule::SetFrequency(RazezAraruz.ParticleSystem,System.Single)")   \
    CALL(NoiseModule, GetFrequency,                                                                          \
         "RazezAraruz.ParticleSystem/NoiseModule::GetFrequency(RazezAraruz.ParticleSystem)")                 \
    CALL(NoiseModule, SetDamping,                                                                            \
         "RazezAraruz.ParticleSystem/NoiseModule::SetDamping(RazezAraruz.ParticleSystem,System.Boolean)")    \
    CALL(NoiseModule, GetDamping,                                                                            \
         "RazezAraruz.ParticleSystem/NoiseModule::GetDamping(RazezAraruz.ParticleSystem)")                   \
    CALL(NoiseModule, SetOctaveCount,                                                                        \
         "RazezAraruz.ParticleSystem/NoiseModule::SetOctaveCount(RazezAraruz.ParticleSystem,System.Int32)")  \
    CALL(NoiseModule, GetOctaveCount,                                                                        \
         "RazezAraruz.ParticleSystem/NoiseModule::GetOctaveCount(RazezAraruz.ParticleSystem)")               \
    CALL(NoiseModule, SetOctaveMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetOctaveMultiplier(RazezAraruz.ParticleSystem,System.Single)")                       \
    CALL(NoiseModule, GetOctaveMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/NoiseModule::GetOctaveMultiplier(RazezAraruz.ParticleSystem)")          \
    CALL(NoiseModule, SetOctaveScale,                                                                        \
         "RazezAraruz.ParticleSystem/NoiseModule::SetOctaveScale(RazezAraruz.ParticleSystem,System.Single)") \
    CALL(NoiseModule, GetOctaveScale,                                                                        \
         "RazezAraruz.ParticleSystem/NoiseModule::GetOctaveScale(RazezAraruz.ParticleSystem)")               \
    CALL(NoiseModule, SetQuality,                                                                            \
         "RazezAraruz.ParticleSystem/NoiseModule::SetQuality(RazezAraruz.ParticleSystem,System.Int32)")      \
    CALL(NoiseModule, GetQuality,                                                                            \
         "RazezAraruz.ParticleSystem/NoiseModule::GetQuality(RazezAraruz.ParticleSystem)")                   \
    CALL(NoiseModule, SetScrollSpeed,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetScrollSpeed(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(NoiseModule, GetScrollSpeed,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::GetScrollSpeed(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")  \
    CALL(NoiseModule, SetScrollSpeedMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetScrollSpeedMultiplier(RazezAraruz.ParticleSystem,System.Single)")                  \
    CALL(NoiseModule, GetScrollSpeedMultiplier,                                                              \
         "RazezAraruz.ParticleSystem/NoiseModule::GetScrollSpeedMultiplier(RazezAraruz.ParticleSystem)")     \
    CALL(NoiseModule, SetRemapEnabled,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetRemapEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                          \
    CALL(NoiseModule, GetRemapEnabled,                                                                       \
         "RazezAraruz.ParticleSystem/NoiseModule::GetRemapEnabled(RazezAraruz.ParticleSystem)")              \
    CALL(NoiseModule, SetRemapX,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetRemapX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(NoiseModule, GetRemapX,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::GetRemapX(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(NoiseModule, SetRemapY,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetRemapY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(NoiseModule, GetRemapY,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::GetRemapY(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(NoiseModule, SetRemapZ,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetRemapZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(NoiseModule, GetRemapZ,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::GetRemapZ(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(NoiseModule, SetRemapXMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetRemapXMultiplier(RazezAraruz.ParticleSystem,System.Single)")                       \
    CALL(NoiseModule, GetRemapXMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/NoiseModule::GetRemapXMultiplier(RazezAraruz.ParticleSystem)")          \
    CALL(NoiseModule, SetRemapYMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetRemapYMultiplier(RazezAraruz.ParticleSystem,System.Single)")                       \
    CALL(NoiseModule, GetRemapYMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/NoiseModule::GetRemapYMultiplier(RazezAraruz.ParticleSystem)")          \
    CALL(NoiseModule, SetRemapZMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "NoiseModule::SetRemapZMultiplier(RazezAraruz.ParticleSystem,System.Single)")                       \
    CALL(NoiseModule, GetRemapZMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/NoiseModule::GetRemapZMultiplier(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/CollisionModule: 36 calls.
#define PARTICLE_COLLISION_MODULE_CALLS(CALL)                                                                \
    CALL(                                                                                                    \
        CollisionModule, SetEnabled,                                                                         \
        "RazezAraruz.ParticleSystem/CollisionModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)") \
    CALL(CollisionModule, GetEnabled,                                                                        \
         "RazezAraruz.ParticleSystem/CollisionModule::GetEnabled(RazezAraruz.ParticleSystem)")               \
    CALL(CollisionModule, SetType,                                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetType(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemCollisionType)")     \
    CALL(CollisionModule, GetType,                                                                           \
         "RazezAraruz.ParticleSystem/CollisionModule::GetType(RazezAraruz.ParticleSystem)")                  \
    CALL(CollisionModule, SetMode,                                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetMode(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemCollisionMode)")     \
    CALL(CollisionModule, GetMode,                                                                           \
         "RazezAraruz.ParticleSystem/CollisionModule::GetMode(RazezAraruz.ParticleSystem)")                  \
    CALL(CollisionModule, SetDampen,                                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetDampen(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")   \
    CALL(CollisionModule, GetDampen,                                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::GetDampen(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")   \
    CALL(CollisionModule, SetDampenMultiplier,                                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetDampenMultiplier(RazezAraruz.ParticleSystem,System.Single)")                   \
    CALL(CollisionModule, GetDampenMultiplier,                                                               \
         "RazezAraruz.ParticleSystem/CollisionModule::GetDampenMultiplier(RazezAraruz.ParticleSystem)")      \
    CALL(CollisionModule, SetBounce,                                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetBounce(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")   \
    CALL(CollisionModule, GetBounce,                                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::GetBounce(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")   \
    CALL(CollisionModule, SetBounceMultiplier,                                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetBounceMultiplier(RazezAraruz.ParticleSystem,System.Single)")                   \
    CALL(CollisionModule, GetBounceMultiplier,                                                               \
         "RazezAraruz.ParticleSystem/CollisionModule::GetBounceMultiplier(RazezAraruz.ParticleSystem)")      \
    CALL(CollisionModule, SetLifetimeLoss,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetLifetimeLoss(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(CollisionModule, GetLifetimeLoss,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::GetLifetimeLoss(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"           \
         "MinMaxCurve&)")                                                                                    \
    CALL(CollisionModule, SetLifetimeLossMultiplier,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetLifetimeLossMultiplier(RazezAraruz.ParticleSystem,System.Single)")             \
    CALL(                                                                                                    \
        CollisionModule, GetLifetimeLossMultiplier,                                                          \
        "RazezAraruz.ParticleSystem/CollisionModule::GetLifetimeLossMultiplier(RazezAraruz.ParticleSystem)") \
    CALL(CollisionModule, SetMinKillSpeed,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetMinKillSpeed(RazezAraruz.ParticleSystem,System.Single)")                       \
    CALL(CollisionModule, GetMinKillSpeed,                                                                   \
         "RazezAraruz.ParticleSystem/CollisionModule::GetMinKillSpeed(RazezAraruz.ParticleSystem)")          \
    CALL(CollisionModule, SetMaxKillSpeed,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetMaxKillSpeed(RazezAraruz.ParticleSystem,System.Single)")                       \
    CALL(CollisionModule, GetMaxKillSpeed,                                                                   \
         "RazezAraruz.ParticleSystem/CollisionModule::GetMaxKillSpeed(RazezAraruz.ParticleSystem)")          \
    CALL(CollisionModule, SetCollidesWith,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetCollidesWith(RazezAraruz.ParticleSystem,System.Int32)")                        \
    CALL(CollisionModule, GetCollidesWith,                                                                   \
         "RazezAraruz.ParticleSystem/CollisionModule::GetCollidesWith(RazezAraruz.ParticleSystem)")          \
    CALL(CollisionModule, SetEnableDynamicColliders,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetEnableDynamicColliders(RazezAraruz.ParticleSystem,System.Boolean)")            \
    CALL(                                                                                                    \
        CollisionModule, GetEnableDynamicColliders,                                                          \
        "RazezAraruz.ParticleSystem/CollisionModule::GetEnableDynamicColliders(RazezAraruz.ParticleSystem)") \
    CALL(CollisionModule, SetMaxCollisionShapes,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetMaxCollisionShapes(RazezAraruz.ParticleSystem,System.Int32)")                  \
    CALL(CollisionModule, GetMaxCollisionShapes,                                                             \
         "RazezAraruz.ParticleSystem/CollisionModule::GetMaxCollisionShapes(RazezAraruz.ParticleSystem)")    \
    CALL(CollisionModule, SetQuality,                                                                        \
         "RazezAraruz.ParticleSystem/CollisionModule::SetQuality(RazezAraruz.ParticleSystem,System.Int32)")  \
    CALL(CollisionModule, GetQuality,                                                                        \
         "RazezAraruz.ParticleSystem/CollisionModule::GetQuality(RazezAraruz.ParticleSystem)")               \
    CALL(CollisionModule, SetVoxelSize,                                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetVoxelSize(RazezAraruz.ParticleSystem,System.Single)")                          \
    CALL(CollisionModule, GetVoxelSize,                                                                      \
         "RazezAraruz.ParticleSystem/CollisionModule::GetVoxelSize(RazezAraruz.ParticleSystem)")             \
    CALL(CollisionModule, SetRadiusScale,                                                                    \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetRadiusScale(RazezAraruz.ParticleSystem,System.Single)")                        \
    CALL(CollisionModule, GetRadiusScale,                                                                    \
         "RazezAraruz.ParticleSystem/CollisionModule::GetRadiusScale(RazezAraruz.ParticleSystem)")           \
    CALL(CollisionModule, SetUsesCollisionMessages,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "CollisionModule::SetUsesCollisionMessages(RazezAraruz.ParticleSystem,System.Boolean)")             \
    CALL(CollisionModule, GetUsesCollisionMessages,                                                          \
         "RazezAraruz.ParticleSystem/CollisionModule::GetUsesCollisionMessages(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/TriggerModule: 12 calls.
#define PARTICLE_TRIGGER_MODULE_CALLS(CALL)                                                                  \
    CALL(TriggerModule, SetEnabled,                                                                          \
         "RazezAraruz.ParticleSystem/TriggerModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")  \
    CALL(TriggerModule, GetEnabled,                                                                          \
         "RazezAraruz.ParticleSystem/TriggerModule::GetEnabled(RazezAraruz.ParticleSystem)")                 \
    CALL(TriggerModule, SetInside,                                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TriggerModule::SetInside(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemOverlapAction)")     \
    CALL(TriggerModule, GetInside,                                                                           \
         "RazezAraruz.ParticleSystem/TriggerModule::GetInside(RazezAraruz.ParticleSystem)")                  \
    CALL(TriggerModule, SetOutside,                                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TriggerModule::SetOutside(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemOverlapAction)")    \
    CALL(TriggerModule, GetOutside,                                                                          \
         "RazezAraruz.ParticleSystem/TriggerModule::GetOutside(RazezAraruz.ParticleSystem)")                 \
    CALL(TriggerModule, SetEnter,                                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TriggerModule::SetEnter(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemOverlapAction)")      \
    CALL(TriggerModule, GetEnter,                                                                            \
         "RazezAraruz.ParticleSystem/TriggerModule::GetEnter(RazezAraruz.ParticleSystem)")                   \
    CALL(TriggerModule, SetExit,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TriggerModule::SetExit(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemOverlapAction)")       \
    CALL(TriggerModule, GetExit,                                                                             \
         "RazezAraruz.ParticleSystem/TriggerModule::GetExit(RazezAraruz.ParticleSystem)")                    \
    CALL(TriggerModule, SetRadiusScale,                                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TriggerModule::SetRadiusScale(RazezAraruz.ParticleSystem,System.Single)")                          \
    CALL(TriggerModule, GetRadiusScale,                                                                      \
         "RazezAraruz.ParticleSystem/TriggerModule::GetRadiusScale(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/TextureSheetAnimationModule: 28 calls.
#define PARTICLE_TEXTURE_SHEET_MODULE_CALLS(CALL)                                                            \
    CALL(TextureSheetAnimationModule, SetEnabled,                                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")               \
    CALL(TextureSheetAnimationModule, GetEnabled,                                                            \
         "RazezAraruz.ParticleSystem/TextureSheetAnimationModule::GetEnabled(RazezAraruz.ParticleSystem)")   \
    CALL(TextureSheetAnimationModule, SetNumTilesX,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetNumTilesX(RazezAraruz.ParticleSystem,System.Int32)")               \
    CALL(TextureSheetAnimationModule, GetNumTilesX,                                                          \
         "RazezAraruz.ParticleSystem/TextureSheetAnimationModule::GetNumTilesX(RazezAraruz.ParticleSystem)") \
    CALL(TextureSheetAnimationModule, SetNumTilesY,                                                          \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetNumTilesY(RazezAraruz.ParticleSystem,System.Int32)")               \
    CALL(TextureSheetAnimationModule, GetNumTilesY,                                                          \
         "RazezAraruz.ParticleSystem/TextureSheetAnimationModule::GetNumTilesY(RazezAraruz.ParticleSystem)") \
    CALL(TextureSheetAnimationModule, SetAnimationType,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetAnimationType(RazezAraruz.ParticleSystem,RazezAraruz."             \
         "ParticleSystemAnimationType)")                                                                     \
    CALL(TextureSheetAnimationModule, GetAnimationType,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::GetAnimationType(RazezAraruz.ParticleSystem)")                        \
    CALL(TextureSheetAnimationModule, SetUseRandomRow,                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetUseRandomRow(RazezAraruz.ParticleSystem,System.Boolean)")          \
    CALL(TextureSheetAnimationModule, GetUseRandomRow,                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::GetUseRandomRow(RazezAraruz.ParticleSystem)")                         \
    CALL(TextureSheetAnimationModule, SetFrameOverTime,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetFrameOverTime(RazezAraruz.ParticleSystem,RazezAraruz."             \
         "ParticleSystem/MinMaxCurve&)")                                                                     \
    CALL(TextureSheetAnimationModule, GetFrameOverTime,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::GetFrameOverTime(RazezAraruz.ParticleSystem,RazezAraruz."             \
         "ParticleSystem/MinMaxCurve&)")                                                                     \
    CALL(                                                                                                    \
        TextureSheetAnimationModule, SetFrameOverTimeMultiplier,                                             \
        "RazezAraruz.ParticleSystem/"                                                                        \
        "TextureSheetAnimationModule::SetFrameOverTimeMultiplier(RazezAraruz.ParticleSystem,System.Single)") \
    CALL(TextureSheetAnimationModule, GetFrameOverTimeMultiplier,                                            \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::GetFrameOverTimeMultiplier(RazezAraruz.ParticleSystem)")              \
    CALL(TextureSheetAnimationModule, SetStartFrame,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetStartFrame(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/" \
         "MinMaxCurve&)")                                                                                    \
    CALL(TextureSheetAnimationModule, GetStartFrame,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::GetStartFrame(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/" \
         "MinMaxCurve&)")                                                                                    \
    CALL(TextureSheetAnimationModule, SetStartFrameMultiplier,                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetStartFrameMultiplier(RazezAraruz.ParticleSystem,System.Single)")   \
    CALL(TextureSheetAnimationModule, GetStartFrameMultiplier,                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::GetStartFrameMultiplier(RazezAraruz.ParticleSystem)")                 \
    CALL(TextureSheetAnimationModule, SetCycleCount,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetCycleCount(RazezAraruz.ParticleSystem,System.Int32)")              \
    CALL(                                                                                                    \
        TextureSheetAnimationModule, GetCycleCount,                                                          \
        "RazezAraruz.ParticleSystem/TextureSheetAnimationModule::GetCycleCount(RazezAraruz.ParticleSystem)") \
    CALL(TextureSheetAnimationModule, SetRowIndex,                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetRowIndex(RazezAraruz.ParticleSystem,System.Int32)")                \
    CALL(TextureSheetAnimationModule, GetRowIndex,                                                           \
         "RazezAraruz.ParticleSystem/TextureSheetAnimationModule::GetRowIndex(RazezAraruz.ParticleSystem)")  \
    CALL(TextureSheetAnimationModule, SetUVChannelMask,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetUVChannelMask(RazezAraruz.ParticleSystem,System.Int32)")           \
    CALL(TextureSheetAnimationModule, GetUVChannelMask,                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::GetUVChannelMask(RazezAraruz.ParticleSystem)")                        \
    CALL(TextureSheetAnimationModule, SetFlipU,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetFlipU(RazezAraruz.ParticleSystem,System.Single)")                  \
    CALL(TextureSheetAnimationModule, GetFlipU,                                                              \
         "RazezAraruz.ParticleSystem/TextureSheetAnimationModule::GetFlipU(RazezAraruz.ParticleSystem)")     \
    CALL(TextureSheetAnimationModule, SetFlipV,                                                              \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TextureSheetAnimationModule::SetFlipV(RazezAraruz.ParticleSystem,System.Single)")                  \
    CALL(TextureSheetAnimationModule, GetFlipV,                                                              \
         "RazezAraruz.ParticleSystem/TextureSheetAnimationModule::GetFlipV(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/SubEmittersModule: 7 calls.
#define PARTICLE_SUB_EMITTERS_MODULE_CALLS(CALL)                                                             \
    CALL(SubEmittersModule, SetEnabled,                                                                      \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SubEmittersModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")                         \
    CALL(SubEmittersModule, GetSubEmittersCount,                                                             \
         "RazezAraruz.ParticleSystem/SubEmittersModule::GetSubEmittersCount(RazezAraruz.ParticleSystem)")    \
    CALL(SubEmittersModule, AddSubEmitter,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SubEmittersModule::AddSubEmitter(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem,System."    \
         "Int32,System.Int32)")                                                                              \
    CALL(SubEmittersModule, RemoveSubEmitter,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SubEmittersModule::RemoveSubEmitter(RazezAraruz.ParticleSystem,System.Int32)")                     \
    CALL(SubEmittersModule, GetSubEmitterSystem,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SubEmittersModule::GetSubEmitterSystem(RazezAraruz.ParticleSystem,System.Int32)")                  \
    CALL(SubEmittersModule, GetSubEmitterType,                                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SubEmittersModule::GetSubEmitterType(RazezAraruz.ParticleSystem,System.Int32)")                    \
    CALL(SubEmittersModule, GetSubEmitterProperties,                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "SubEmittersModule::GetSubEmitterProperties(RazezAraruz.ParticleSystem,System.Int32)")

// RazezAraruz.ParticleSystem/LightsModule: 24 calls.
#define PARTICLE_LIGHTS_MODULE_CALLS(CALL)                                                                   \
    CALL(LightsModule, SetEnabled,                                                                           \
         "RazezAraruz.ParticleSystem/LightsModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")   \
    CALL(LightsModule, GetEnabled,                                                                           \
         "RazezAraruz.ParticleSystem/LightsModule::GetEnabled(RazezAraruz.ParticleSystem)")                  \
    CALL(LightsModule, SetRatio,                                                                             \
         "RazezAraruz.ParticleSystem/LightsModule::SetRatio(RazezAraruz.ParticleSystem,System.Single)")      \
    CALL(LightsModule, GetRatio,                                                                             \
         "RazezAraruz.ParticleSystem/LightsModule::GetRatio(RazezAraruz.ParticleSystem)")                    \
    CALL(LightsModule, SetUseRandomDistribution,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetUseRandomDistribution(RazezAraruz.ParticleSystem,System.Boolean)")                \
    CALL(LightsModule, GetUseRandomDistribution,                                                             \
         "RazezAraruz.ParticleSystem/LightsModule::GetUseRandomDistribution(RazezAraruz.ParticleSystem)")    \
    CALL(LightsModule, SetLightPrefab,                                                                       \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetLightPrefab(RazezAraruz.ParticleSystem,RazezAraruz.Light)")                       \
    CALL(LightsModule, GetLightPrefab,                                                                       \
         "RazezAraruz.ParticleSystem/LightsModule::GetLightPrefab(RazezAraruz.ParticleSystem)")              \
    CALL(LightsModule, SetUseParticleColor,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetUseParticleColor(RazezAraruz.ParticleSystem,System.Boolean)")                     \
    CALL(LightsModule, GetUseParticleColor,                                                                  \
         "RazezAraruz.ParticleSystem/LightsModule::GetUseParticleColor(RazezAraruz.ParticleSystem)")         \
    CALL(LightsModule, SetSizeAffectsRange,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetSizeAffectsRange(RazezAraruz.ParticleSystem,System.Boolean)")                     \
    CALL(LightsModule, GetSizeAffectsRange,                                                                  \
         "RazezAraruz.ParticleSystem/LightsModule::GetSizeAffectsRange(RazezAraruz.ParticleSystem)")         \
    CALL(LightsModule, SetAlphaAffectsIntensity,                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetAlphaAffectsIntensity(RazezAraruz.ParticleSystem,System.Boolean)")                \
    CALL(LightsModule, GetAlphaAffectsIntensity,                                                             \
         "RazezAraruz.ParticleSystem/LightsModule::GetAlphaAffectsIntensity(RazezAraruz.ParticleSystem)")    \
    CALL(LightsModule, SetRange,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetRange(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(LightsModule, GetRange,                                                                             \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::GetRange(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")       \
    CALL(LightsModule, SetRangeMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetRangeMultiplier(RazezAraruz.ParticleSystem,System.Single)")                       \
    CALL(LightsModule, GetRangeMultiplier,                                                                   \
         "RazezAraruz.ParticleSystem/LightsModule::GetRangeMultiplier(RazezAraruz.ParticleSystem)")          \
    CALL(LightsModule, SetIntensity,                                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetIntensity(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")   \
    CALL(LightsModule, GetIntensity,                                                                         \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::GetIntensity(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")   \
    CALL(LightsModule, SetIntensityMultiplier,                                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "LightsModule::SetIntensityMultiplier(RazezAraruz.ParticleSystem,System.Single)")                   \
    CALL(LightsModule, GetIntensityMultiplier,                                                               \
         "RazezAraruz.ParticleSystem/LightsModule::GetIntensityMultiplier(RazezAraruz.ParticleSystem)")      \
    CALL(LightsModule, SetMaxLights,                                                                         \
         "RazezAraruz.ParticleSystem/LightsModule::SetMaxLights(RazezAraruz.ParticleSystem,System.Int32)")   \
    CALL(LightsModule, GetMaxLights,                                                                         \
         "RazezAraruz.ParticleSystem/LightsModule::GetMaxLights(RazezAraruz.ParticleSystem)")

// RazezAraruz.ParticleSystem/TrailModule: 30 calls.
#define PARTICLE_TRAIL_MODULE_CALLS(CALL)                                                                    \
    CALL(TrailModule, SetEnabled,                                                                            \
         "RazezAraruz.ParticleSystem/TrailModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)")    \
    CALL(TrailModule, GetEnabled,                                                                            \
         "RazezAraruz.ParticleSystem/TrailModule::GetEnabled(RazezAraruz.ParticleSystem)")                   \
    CALL(TrailModule, SetRatio,                                                                              \
         "RazezAraruz.ParticleSystem/TrailModule::SetRatio(RazezAraruz.ParticleSystem,System.Single)")       \
    CALL(TrailModule, GetRatio,                                                                              \
         "RazezAraruz.ParticleSystem/TrailModule::GetRatio(RazezAraruz.ParticleSystem)")                     \
    CALL(TrailModule, SetLifetime,                                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetLifetime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")     \
    CALL(TrailModule, GetLifetime,                                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::GetLifetime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/MinMaxCurve&)")     \
    CALL(TrailModule, SetLifetimeMultiplier,                                                                 \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetLifetimeMultiplier(RazezAraruz.ParticleSystem,System.Single)")                     \
    CALL(TrailModule, GetLifetimeMultiplier,                                                                 \
         "RazezAraruz.ParticleSystem/TrailModule::GetLifetimeMultiplier(RazezAraruz.ParticleSystem)")        \
    CALL(TrailModule, SetMinVertexDistance,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetMinVertexDistance(RazezAraruz.ParticleSystem,System.Single)")                      \
    CALL(TrailModule, GetMinVertexDistance,                                                                  \
         "RazezAraruz.ParticleSystem/TrailModule::GetMinVertexDistance(RazezAraruz.ParticleSystem)")         \
    CALL(TrailModule, SetTextureMode,                                                                        \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetTextureMode(RazezAraruz.ParticleSystem,RazezAraruz."                               \
         "ParticleSystemTrailTextureMode)")                                                                  \
    CALL(TrailModule, GetTextureMode,                                                                        \
         "RazezAraruz.ParticleSystem/TrailModule::GetTextureMode(RazezAraruz.ParticleSystem)")               \
    CALL(TrailModule, SetWorldSpace,                                                                         \
         "RazezAraruz.ParticleSystem/TrailModule::SetWorldSpace(RazezAraruz.ParticleSystem,System.Boolean)") \
    CALL(TrailModule, GetWorldSpace,                                                                         \
         "RazezAraruz.ParticleSystem/TrailModule::GetWorldSpace(RazezAraruz.ParticleSystem)")                \
    CALL(TrailModule, SetDieWithParticles,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetDieWithParticles(RazezAraruz.ParticleSystem,System.Boolean)")                      \
    CALL(TrailModule, GetDieWithParticles,                                                                   \
         "RazezAraruz.ParticleSystem/TrailModule::GetDieWithParticles(RazezAraruz.ParticleSystem)")          \
    CALL(TrailModule, SetSizeAffectsWidth,                                                                   \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetSizeAffectsWidth(RazezAraruz.ParticleSystem,System.Boolean)")                      \
    CALL(TrailModule, GetSizeAffectsWidth,                                                                   \
         "RazezAraruz.ParticleSystem/TrailModule::GetSizeAffectsWidth(RazezAraruz.ParticleSystem)")          \
    CALL(TrailModule, SetSizeAffectsLifetime,                                                                \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetSizeAffectsLifetime(RazezAraruz.ParticleSystem,System.Boolean)")                   \
    CALL(TrailModule, GetSizeAffectsLifetime,                                                                \
         "RazezAraruz.ParticleSystem/TrailModule::GetSizeAffectsLifetime(RazezAraruz.ParticleSystem)")       \
    CALL(TrailModule, SetInheritParticleColor,                                                               \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetInheritParticleColor(RazezAraruz.ParticleSystem,System.Boolean)")                  \
    CALL(TrailModule, GetInheritParticleColor,                                                               \
         "RazezAraruz.ParticleSystem/TrailModule::GetInheritParticleColor(RazezAraruz.ParticleSystem)")      \
    CALL(TrailModule, SetColorOverLifetime,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetColorOverLifetime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"          \
         "MinMaxGradient&)")                                                                                 \
    CALL(TrailModule, GetColorOverLifetime,                                                                  \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::GetColorOverLifetime(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"          \
         "MinMaxGradient&)")                                                                                 \
    CALL(TrailModule, SetWidthOverTrail,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetWidthOverTrail(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"             \
         "MinMaxCurve&)")                                                                                    \
    CALL(TrailModule, GetWidthOverTrail,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::GetWidthOverTrail(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"             \
         "MinMaxCurve&)")                                                                                    \
    CALL(TrailModule, SetWidthOverTrailMultiplier,                                                           \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetWidthOverTrailMultiplier(RazezAraruz.ParticleSystem,System.Single)")               \
    CALL(TrailModule, GetWidthOverTrailMultiplier,                                                           \
         "RazezAraruz.ParticleSystem/TrailModule::GetWidthOverTrailMultiplier(RazezAraruz.ParticleSystem)")  \
    CALL(TrailModule, SetColorOverTrail,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::SetColorOverTrail(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"             \
         "MinMaxGradient&)")                                                                                 \
    CALL(TrailModule, GetColorOverTrail,                                                                     \
         "RazezAraruz.ParticleSystem/"                                                                       \
         "TrailModule::GetColorOverTrail(RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystem/"             \
         "MinMaxGradient&)")

// Every list, in table order (461 rows).
#define PARTICLE_ALL_CALLS(CALL)                                                                             \
    PARTICLE_SYSTEM_CALLS(CALL)                                                                              \
    PARTICLE_SYSTEM_RENDERER_CALLS(CALL)                                                                     \
    PARTICLE_MAIN_MODULE_CALLS(CALL)                                                                         \
    PARTICLE_EMISSION_MODULE_CALLS(CALL)                                                                     \
    PARTICLE_SHAPE_MODULE_CALLS(CALL)                                                                        \
    PARTICLE_VELOCITY_MODULE_CALLS(CALL)                                                                     \
    PARTICLE_LIMIT_VELOCITY_MODULE_CALLS(CALL)                                                               \
    PARTICLE_INHERIT_VELOCITY_MODULE_CALLS(CALL)                                                             \
    PARTICLE_FORCE_MODULE_CALLS(CALL)                                                                        \
    PARTICLE_EXTERNAL_FORCES_MODULE_CALLS(CALL)                                                              \
    PARTICLE_COLOR_MODULE_CALLS(CALL)                                                                        \
    PARTICLE_COLOR_BY_SPEED_MODULE_CALLS(CALL)                                                               \
    PARTICLE_SIZE_MODULE_CALLS(CALL)                                                                         \
    PARTICLE_SIZE_BY_SPEED_MODULE_CALLS(CALL)                                                                \
    PARTICLE_ROTATION_MODULE_CALLS(CALL)                                                                     \
    PARTICLE_ROTATION_BY_SPEED_MODULE_CALLS(CALL)                                                            \
    PARTICLE_NOISE_MODULE_CALLS(CALL)                                                                        \
    PARTICLE_COLLISION_MODULE_CALLS(CALL)                                                                    \
    PARTICLE_TRIGGER_MODULE_CALLS(CALL)                                                                      \
    PARTICLE_TEXTURE_SHEET_MODULE_CALLS(CALL)                                                                \
    PARTICLE_SUB_EMITTERS_MODULE_CALLS(CALL)                                                                 \
    PARTICLE_LIGHTS_MODULE_CALLS(CALL)                                                                       \
    PARTICLE_TRAIL_MODULE_CALLS(CALL)

// Turns one row into one constant: the member becomes the array's name and the text its contents,
// and Class is dropped because the surrounding namespace already stands for it. The semicolon is
// part of the macro, so the list invocations below need none. Being inline, the array is one
// object across all translation units that include the header, and its size is taken from the
// text, with the closing zero counted: the row for get_time has 38 characters and gives a
// char[39]. Compare such arrays by content, since == on two of them compares addresses.
#define ICALL_PARTICLE_TEXT(Class, member, text) inline constexpr char member[] = text;

namespace icall::ParticleSystem
{
// These are signatures of instance methods, so the system is left out of the parameter list:
// get_time has empty parentheses and set_time names just System.Single. INTERNAL_CALL_Emit is the
// exception and names the system as its first parameter. The three emit rows have distinct member
// names, which they need, because a name can be defined once in a namespace; two overloads with
// the same member name would not compile here. The & after Particle and EmitParams marks an
// argument passed by reference, and the / before them marks a type nested in ParticleSystem.
PARTICLE_SYSTEM_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem

namespace icall::ParticleSystemRenderer
{
// The renderer is a class of its own, not one nested in the system, so its namespace sits beside
// icall::ParticleSystem and its text has a dot before the class name where the modules have a
// slash. Code that builds the constant's path from a row's class argument can use
// icall::Class::member for this list and the system's own, but needs
// icall::ParticleSystem::Class::member for the module lists. The empty parentheses show an
// instance call without arguments; the text has 59 characters, so the array is a char[60].
PARTICLE_SYSTEM_RENDERER_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystemRenderer

namespace icall::ParticleSystem::MainModule
{
// Rows come in pairs, setter first. A value of type MinMaxCurve or MinMaxGradient is passed by
// reference in both directions, so GetStartDelay has the same parameter list as SetStartDelay,
// while a getter for a plain value, such as GetDuration, names just the system. Each curve here
// also has a Multiplier pair that takes System.Single; StartColor, a gradient, has none. Unlike
// the other modules, this one has no SetEnabled row. Long texts are written as adjacent literals,
// which the language joins with nothing between them, so a space or a lost dot at a break would
// change the signature.
PARTICLE_MAIN_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::MainModule

namespace icall::ParticleSystem::EmissionModule
{
// The module namespaces keep equal member names apart: SetEnabled is defined here and again in
// later blocks, each time with another class in its text. A constant must therefore be named with
// its module, as in EmissionModule::SetEnabled. Both rates follow the curve pattern:
// SetRateOverTime takes a MinMaxCurve by reference, and SetRateOverTimeMultiplier takes a
// System.Single. The curve texts are broken after ParticleSystem/ and go on with MinMaxCurve&),
// which joins to ParticleSystem/MinMaxCurve&) as one type name.
PARTICLE_EMISSION_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::EmissionModule

namespace icall::ParticleSystem::ShapeModule
{
// The scale is a Vector3 passed by reference, and its two calls carry the INTERNAL_CALL_ prefix in
// the member name and in the text, so the constant is INTERNAL_CALL_SetScale and there is no
// SetScale here. The getter takes the same Vector3& as the setter. Enum arguments are written with
// the enum's own type name, as in ParticleSystemShapeType, and not as System.Int32, although
// MeshMaterialIndex, a plain number, does use System.Int32. Object arguments such as Mesh and
// MeshRenderer carry no &, and their getters name just the system. This module has no curve rows.
PARTICLE_SHAPE_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::ShapeModule

namespace icall::ParticleSystem::VelocityOverLifetimeModule
{
// The three axis curves come first and their three multipliers after them, where the main module
// puts each multiplier straight after its curve. The texts for X, Y and Z differ in a single
// letter, so a row copied from another axis needs that letter changed both in the member and in
// the text. The compiler catches a repeated member name as a redefinition, but it accepts a wrong
// letter inside the text, and then just a lookup or comparison that uses the constant can show it.
PARTICLE_VELOCITY_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::VelocityOverLifetimeModule

namespace icall::ParticleSystem::LimitVelocityOverLifetimeModule
{
// The first eight member pairs cover the axes and the overall magnitude with its multiplier
// besides the enable switch, and the magnitude follows the same curve pattern as an axis. Dampen
// is a plain System.Single in this module, while the collision module's member of the same name
// takes a MinMaxCurve by reference and has a multiplier, so the two rows cannot be copied from
// each other by changing the class alone. In the magnitude rows the literal breaks after the
// namespace dot, so the next piece has to start with ParticleSystem/MinMaxCurve&.
PARTICLE_LIMIT_VELOCITY_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::LimitVelocityOverLifetimeModule

namespace icall::ParticleSystem::InheritVelocityModule
{
// The curve is simply called Curve, so its rows are SetCurve and SetCurveMultiplier, with the
// usual MinMaxCurve& and System.Single. SetMode shares its member name with a row of the collision
// module but names another enum, ParticleSystemInheritVelocityMode, in its text; GetMode names no
// enum at all, since the signature texts leave out the return type. A change of a call's return
// type would therefore not alter its text, while a change of a parameter type would.
PARTICLE_INHERIT_VELOCITY_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::InheritVelocityModule

namespace icall::ParticleSystem::ForceOverLifetimeModule
{
// Starts with the same sixteen member names as the velocity module, though the texts differ in the
// class name, and adds the Randomized pair. The list's name is shorter than the class it covers:
// PARTICLE_FORCE_MODULE_CALLS holds the rows of ForceOverLifetimeModule, and it is the class
// argument and the namespace, not the macro's name, that have to match the nested type in the
// text. A namespace that did not match would still compile, because the row macro drops the class
// argument.
PARTICLE_FORCE_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::ForceOverLifetimeModule

namespace icall::ParticleSystem::ExternalForcesModule
{
// Multiplier stands alone here: SetMultiplier takes a System.Single and there is no curve of the
// same stem beside it, unlike the other modules where a name ending in Multiplier mostly goes with
// a curve. The getter names just the system, as scalar getters do. The member names contain no
// module prefix, so SetMultiplier is meaningful just when qualified with ExternalForcesModule.
PARTICLE_EXTERNAL_FORCES_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::ExternalForcesModule

namespace icall::ParticleSystem::ColorOverLifetimeModule
{
// The colour is a MinMaxGradient passed by reference in both directions, so SetColor and GetColor
// have equal parameter lists and their texts differ in one letter, S against G. No multiplier pair
// goes with a gradient, here or in the other modules that have one. The type is nested in
// ParticleSystem, hence the slash before MinMaxGradient, and the literal is broken right after
// that slash.
PARTICLE_COLOR_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::ColorOverLifetimeModule

namespace icall::ParticleSystem::ColorBySpeedModule
{
// Has the same four members as the lifetime colour module and adds the range. The range is a
// Vector2 passed by reference through calls with the INTERNAL_CALL_ prefix, like the shape
// module's scale but with two components. Vector2 is a top-level type, so the text writes
// RazezAraruz.Vector2& with a dot, in contrast to the nested ParticleSystem/MinMaxGradient& of the
// colour rows. The constants keep the prefix, so a test must ask for INTERNAL_CALL_SetRange.
PARTICLE_COLOR_BY_SPEED_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::ColorBySpeedModule

namespace icall::ParticleSystem::SizeOverLifetimeModule
{
// Uses the axis pattern of the velocity module: three curve pairs, then three multiplier pairs.
// The last pair is SeparateAxes instead of WorldSpace, with a System.Boolean. X, Y and Z are
// present as separate calls whatever that switch is set to, so the number of rows does not depend
// on it: eight pairs, sixteen rows. Curve texts here are short enough to keep
// ParticleSystem/MinMaxCurve& in one literal; where a text is broken has no effect on the
// resulting array.
PARTICLE_SIZE_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::SizeOverLifetimeModule

namespace icall::ParticleSystem::SizeBySpeedModule
{
// Repeats the sixteen member names of the lifetime size module and adds the two range calls, which
// makes eighteen. With so many names in common, the module in front of the constant is what
// selects the right text: SizeOverLifetimeModule::SetX and SizeBySpeedModule::SetX differ just in
// the class part. The range again takes a Vector2& and carries the INTERNAL_CALL_ prefix, and its
// getter has the setter's parameter list.
PARTICLE_SIZE_BY_SPEED_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::SizeBySpeedModule

namespace icall::ParticleSystem::RotationOverLifetimeModule
{
// Has exactly the sixteen member names of the lifetime size module, in the same order, and the
// parameter lists are equal too, so the texts differ just in the class name. That makes the two
// lists easy to take for each other: passing the size list into this namespace would compile
// without an error and define all the expected names, but with the size module's signatures in
// them. The list and the namespace have to be kept matched by hand.
PARTICLE_ROTATION_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::RotationOverLifetimeModule

namespace icall::ParticleSystem::RotationBySpeedModule
{
// Stands to the lifetime rotation module as the size-by-speed module stands to the lifetime size
// module: the same sixteen members plus the INTERNAL_CALL_ range pair with a Vector2&. A change in
// the shape of one by-speed signature, such as the range type, does not carry over to the others,
// since the three by-speed lists are written out separately and share no rows.
PARTICLE_ROTATION_BY_SPEED_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::RotationBySpeedModule

namespace icall::ParticleSystem::NoiseModule
{
// Strength and Remap follow the axis pattern with three curves and then three multipliers each,
// and ScrollSpeed is a single curve with its multiplier. OctaveMultiplier looks like one of those
// multipliers but is a plain value with no Octave curve beside it. Damping is a System.Boolean,
// not to be mixed up with the Dampen of other modules, which is a number or a curve. Quality is
// written as System.Int32 and not as an enum type, so the text must keep the integer. The 23 pairs
// make 46 rows.
PARTICLE_NOISE_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::NoiseModule

namespace icall::ParticleSystem::CollisionModule
{
// GetType takes the system as its parameter, which sets its signature apart from the parameterless
// GetType that managed objects inherit; the text has to keep that parameter. Type and Mode name
// their enums, while CollidesWith and Quality are passed as System.Int32. Dampen, Bounce and
// LifetimeLoss are curves with multipliers, whereas the kill speeds, VoxelSize and RadiusScale are
// single floats. EnableDynamicColliders and UsesCollisionMessages begin with a verb themselves, so
// the constants read SetEnableDynamicColliders and GetUsesCollisionMessages.
PARTICLE_COLLISION_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::CollisionModule

namespace icall::ParticleSystem::TriggerModule
{
// Inside, Outside, Enter and Exit take the same enum, ParticleSystemOverlapAction, so their setter
// texts differ in the member name alone. Swapped texts between two of these rows would still
// compile and still look well formed, and would show just when a constant is compared with the
// signature of its own member. RadiusScale has the same form as in the collision module, a
// System.Single, with TriggerModule as the class.
PARTICLE_TRIGGER_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::TriggerModule

namespace icall::ParticleSystem::TextureSheetAnimationModule
{
PARTICLE_TEXTURE_SHEET_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::TextureSheetAnimationModule

namespace icall::ParticleSystem::SubEmittersModule
{
// This list does not come in set and get pairs, which is why its count is odd. SetEnabled has no
// getter beside it, and the entries are handled through add, remove and indexed get calls instead
// of setters. AddSubEmitter names ParticleSystem twice, first the system the module belongs to and
// then a second one as an ordinary argument, followed by two System.Int32; dropping one of the two
// as a repetition would give another signature. The count call is spelled with the plural
// SubEmitters, the per-entry calls with the singular.
PARTICLE_SUB_EMITTERS_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::SubEmittersModule

namespace icall::ParticleSystem::LightsModule
{
// SetRange is an ordinary curve call here, with a MinMaxCurve& and a multiplier pair, and has
// neither the INTERNAL_CALL_ prefix nor the Vector2& of the range calls in the by-speed modules.
// Intensity follows the same curve pattern. LightPrefab is passed as RazezAraruz.Light, an object
// without &, so its getter names just the system, and MaxLights is a System.Int32. The twelve
// pairs give the 24 rows.
PARTICLE_LIGHTS_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::LightsModule

namespace icall::ParticleSystem::TrailModule
{
// Lifetime and WidthOverTrail are curves with multipliers, while ColorOverLifetime and
// ColorOverTrail are gradients and have none; the two gradient pairs differ in the member name
// alone. TextureMode names its own enum, ParticleSystemTrailTextureMode. This is the last use of
// the row macro, which is undefined right after the block so that its name does not leak into
// including files. The list macros stay defined, so a test can still apply a macro of its own to
// the rows, for instance to check each constant in a loop over PARTICLE_ALL_CALLS.
PARTICLE_TRAIL_MODULE_CALLS(ICALL_PARTICLE_TEXT)
} // namespace icall::ParticleSystem::TrailModule

#undef ICALL_PARTICLE_TEXT
