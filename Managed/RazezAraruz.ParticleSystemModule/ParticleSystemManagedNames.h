/*
 * Gives C++ types the managed name strings by which member-table rows refer to them. It works in
 * two passes: the types are first declared without their definitions, then each is paired with its
 * string under a guard macro. The two lists hold the same types in the same order, and a new type
 * needs an entry in both. The declarations must come first, because the pairing refers to the
 * types by their qualified C++ names. A source file includes this header before it expands a
 * table.
 */
#pragma once
// The managed names of the types the particle-system module's member tables name in their rows
// (ScriptingRuntime/ManagedTypeName.h): the system, its value types and enums, and the engine classes
// its modules take. One line per type, so a row never spells a signature text; a type a row uses
// without a name is a compile error at that row. Each name is guarded, so another module's names may
// repeat an engine class's in the same unit. Forward declarations only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace RazezAraruz
{
// A declaration is enough here, since pairing a type with a string needs neither its size nor its
// members. This keeps the header from pulling in the full definitions.
struct Light;
struct MeshRenderer;
struct ParticleSystem;
// An enum can be declared ahead of its definition only with its underlying type fixed. That type
// must be the same wherever the enum is declared, so changing std::int32_t in the defining header
// means changing it here too, or a file that sees both fails to compile.
enum class ParticleSystemAnimationType : std::int32_t;
enum class ParticleSystemCollisionMode : std::int32_t;
enum class ParticleSystemCollisionType : std::int32_t;
// Flat in C++ but nested on the managed side. MinMaxCurve, MinMaxGradient and Particle are treated
// the same way, and their strings below show the nesting.
struct ParticleSystemEmitParams;
enum class ParticleSystemInheritVelocityMode : std::int32_t;
enum class ParticleSystemMeshShapeType : std::int32_t;
struct ParticleSystemMinMaxCurve;
struct ParticleSystemMinMaxGradient;
enum class ParticleSystemOverlapAction : std::int32_t;
struct ParticleSystemParticle;
struct ParticleSystemRenderer;
// Defined in full in ParticleSystemMainModule.h. Repeating the declaration in one source file is
// legal as long as the underlying type agrees.
enum class ParticleSystemScalingMode : std::int32_t;
enum class ParticleSystemShapeType : std::int32_t;
enum class ParticleSystemSimulationSpace : std::int32_t;
enum class ParticleSystemStopBehavior : std::int32_t;
// Defined with its four values in ParticleSystemLightsTrailModules.h. The values are not needed
// for naming the type.
enum class ParticleSystemTrailTextureMode : std::int32_t;
struct SkinnedMeshRenderer;
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__Light)
#define SCRIPTING_NAMED_RazezAraruz__Light
SCRIPTING_MANAGED_NAME(RazezAraruz::Light, "RazezAraruz.Light")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__MeshRenderer)
#define SCRIPTING_NAMED_RazezAraruz__MeshRenderer
SCRIPTING_MANAGED_NAME(RazezAraruz::MeshRenderer, "RazezAraruz.MeshRenderer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystem)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystem
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystem, "RazezAraruz.ParticleSystem")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemAnimationType)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemAnimationType
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemAnimationType, "RazezAraruz.ParticleSystemAnimationType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemCollisionMode)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemCollisionMode
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemCollisionMode, "RazezAraruz.ParticleSystemCollisionMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemCollisionType)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemCollisionType
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemCollisionType, "RazezAraruz.ParticleSystemCollisionType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemEmitParams)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemEmitParams
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemEmitParams, "RazezAraruz.ParticleSystem/EmitParams")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemInheritVelocityMode)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemInheritVelocityMode
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemInheritVelocityMode,
                       "RazezAraruz.ParticleSystemInheritVelocityMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemMeshShapeType)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemMeshShapeType
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemMeshShapeType, "RazezAraruz.ParticleSystemMeshShapeType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemMinMaxCurve)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemMinMaxCurve
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemMinMaxCurve, "RazezAraruz.ParticleSystem/MinMaxCurve")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemMinMaxGradient)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemMinMaxGradient
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemMinMaxGradient, "RazezAraruz.ParticleSystem/MinMaxGradient")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemOverlapAction)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemOverlapAction
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemOverlapAction, "RazezAraruz.ParticleSystemOverlapAction")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemParticle)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemParticle
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemParticle, "RazezAraruz.ParticleSystem/Particle")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemRenderer)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemRenderer
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemRenderer, "RazezAraruz.ParticleSystemRenderer")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemScalingMode)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemScalingMode
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemScalingMode, "RazezAraruz.ParticleSystemScalingMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemShapeType)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemShapeType
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemShapeType, "RazezAraruz.ParticleSystemShapeType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemSimulationSpace)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemSimulationSpace
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemSimulationSpace,
                       "RazezAraruz.ParticleSystemSimulationSpace")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemStopBehavior)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemStopBehavior
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemStopBehavior, "RazezAraruz.ParticleSystemStopBehavior")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__ParticleSystemTrailTextureMode)
#define SCRIPTING_NAMED_RazezAraruz__ParticleSystemTrailTextureMode
SCRIPTING_MANAGED_NAME(RazezAraruz::ParticleSystemTrailTextureMode,
                       "RazezAraruz.ParticleSystemTrailTextureMode")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__SkinnedMeshRenderer)
#define SCRIPTING_NAMED_RazezAraruz__SkinnedMeshRenderer
SCRIPTING_MANAGED_NAME(RazezAraruz::SkinnedMeshRenderer, "RazezAraruz.SkinnedMeshRenderer")
#endif
