#pragma once
// ParticleSystem.ShapeModule: the handle on a particle system's emitter shape (its type, size and
// direction settings, the mesh and renderer it samples, the arc and the scale). The struct's one
// field is the system it was obtained from; every call is a static member taking that system first,
// one internal call each, so a module made without a system passes null and the native side refuses
// it. The properties over these calls come with the managed properties of the module structs.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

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
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetShapeType(ParticleSystem* system, ParticleSystemShapeType value);
    static ParticleSystemShapeType GetShapeType(ParticleSystem* system);
    static void SetRandomDirectionAmount(ParticleSystem* system, float value);
    static float GetRandomDirectionAmount(ParticleSystem* system);
    static void SetSphericalDirectionAmount(ParticleSystem* system, float value);
    static float GetSphericalDirectionAmount(ParticleSystem* system);
    static void SetAlignToDirection(ParticleSystem* system, bool value);
    static bool GetAlignToDirection(ParticleSystem* system);
    static void SetRadius(ParticleSystem* system, float value);
    static float GetRadius(ParticleSystem* system);
    static void SetAngle(ParticleSystem* system, float value);
    static float GetAngle(ParticleSystem* system);
    static void SetLength(ParticleSystem* system, float value);
    static float GetLength(ParticleSystem* system);
    static void SetMeshShapeType(ParticleSystem* system, ParticleSystemMeshShapeType value);
    static ParticleSystemMeshShapeType GetMeshShapeType(ParticleSystem* system);
    static void SetMesh(ParticleSystem* system, Mesh* value);
    static Mesh* GetMesh(ParticleSystem* system);
    static void SetMeshRenderer(ParticleSystem* system, MeshRenderer* value);
    static MeshRenderer* GetMeshRenderer(ParticleSystem* system);
    static void SetSkinnedMeshRenderer(ParticleSystem* system, SkinnedMeshRenderer* value);
    static SkinnedMeshRenderer* GetSkinnedMeshRenderer(ParticleSystem* system);
    static void SetUseMeshMaterialIndex(ParticleSystem* system, bool value);
    static bool GetUseMeshMaterialIndex(ParticleSystem* system);
    static void SetMeshMaterialIndex(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetMeshMaterialIndex(ParticleSystem* system);
    static void SetUseMeshColors(ParticleSystem* system, bool value);
    static bool GetUseMeshColors(ParticleSystem* system);
    static void SetNormalOffset(ParticleSystem* system, float value);
    static float GetNormalOffset(ParticleSystem* system);
    static void SetArc(ParticleSystem* system, float value);
    static float GetArc(ParticleSystem* system);
    static void INTERNAL_CALL_SetScale(ParticleSystem* system, Vector3* value);
    static void INTERNAL_CALL_GetScale(ParticleSystem* system, Vector3* value);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemShapeType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemMeshShapeType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemShapeModule)
