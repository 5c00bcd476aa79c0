#pragma once
// ParticleSystem.ShapeModule: the handle on a particle system's emitter shape (its type, size and
// direction settings, the mesh and renderer it samples, the arc and the scale). The struct's one
// field is the system it was obtained from; every call is a static member taking that system first,
// one internal call each, so a module made without a system passes null and the native side refuses
// it.
// Each property forwards m_ParticleSystem and the value to its two calls unchanged (stems and second
// names as the tables give them; a curve or colour read starts from a zero value and a write passes a
// copy), adding no check: the native side clamps, and refuses a missing system.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct ParticleSystem;
struct Mesh;
struct MeshRenderer;
struct SkinnedMeshRenderer;

enum class ParticleSystemShapeType : std::int32_t
{
    Sphere = 0,
    SphereShell = 1,
    Hemisphere = 2,
    HemisphereShell = 3,
    Cone = 4,
    Box = 5,
    Mesh = 6,
    ConeShell = 7,
    ConeVolume = 8,
    ConeVolumeShell = 9,
    Circle = 10,
    CircleEdge = 11,
    Edge = 12,
    MeshRenderer = 13,
    SkinnedMeshRenderer = 14,
    BoxShell = 15,
    BoxEdge = 16,
    Donut = 17,
    Rectangle = 18,
    Sprite = 19,
    SpriteRenderer = 20,
};

// Where on a mesh new particles are placed.
enum class ParticleSystemMeshShapeType : std::int32_t
{
    Vertex = 0,
    Edge = 1,
    Triangle = 2,
};

struct ParticleSystemShapeModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemShapeModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemShapeModule& module);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemShapeType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemMeshShapeType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemShapeModule)
