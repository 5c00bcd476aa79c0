// ParticleSystem.ShapeModule over its internal calls (see ParticleSystemShapeModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_ShapeSetEnabled, icall::ParticleSystem::ShapeModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ShapeGetEnabled, icall::ParticleSystem::ShapeModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetShapeType, icall::ParticleSystem::ShapeModule::SetShapeType,
                        void(ParticleSystem*, ParticleSystemShapeType));
SCRIPTING_INTERNAL_CALL(g_ShapeGetShapeType, icall::ParticleSystem::ShapeModule::GetShapeType,
                        ParticleSystemShapeType(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetRandomDirectionAmount,
                        icall::ParticleSystem::ShapeModule::SetRandomDirectionAmount,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ShapeGetRandomDirectionAmount,
                        icall::ParticleSystem::ShapeModule::GetRandomDirectionAmount, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetSphericalDirectionAmount,
                        icall::ParticleSystem::ShapeModule::SetSphericalDirectionAmount,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ShapeGetSphericalDirectionAmount,
                        icall::ParticleSystem::ShapeModule::GetSphericalDirectionAmount,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetAlignToDirection, icall::ParticleSystem::ShapeModule::SetAlignToDirection,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ShapeGetAlignToDirection, icall::ParticleSystem::ShapeModule::GetAlignToDirection,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetRadius, icall::ParticleSystem::ShapeModule::SetRadius,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ShapeGetRadius, icall::ParticleSystem::ShapeModule::GetRadius,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetAngle, icall::ParticleSystem::ShapeModule::SetAngle,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ShapeGetAngle, icall::ParticleSystem::ShapeModule::GetAngle,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetLength, icall::ParticleSystem::ShapeModule::SetLength,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ShapeGetLength, icall::ParticleSystem::ShapeModule::GetLength,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetMeshShapeType, icall::ParticleSystem::ShapeModule::SetMeshShapeType,
                        void(ParticleSystem*, ParticleSystemMeshShapeType));
SCRIPTING_INTERNAL_CALL(g_ShapeGetMeshShapeType, icall::ParticleSystem::ShapeModule::GetMeshShapeType,
                        ParticleSystemMeshShapeType(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetMesh, icall::ParticleSystem::ShapeModule::SetMesh,
                        void(ParticleSystem*, Mesh*));
SCRIPTING_INTERNAL_CALL(g_ShapeGetMesh, icall::ParticleSystem::ShapeModule::GetMesh, Mesh*(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetMeshRenderer, icall::ParticleSystem::ShapeModule::SetMeshRenderer,
                        void(ParticleSystem*, MeshRenderer*));
SCRIPTING_INTERNAL_CALL(g_ShapeGetMeshRenderer, icall::ParticleSystem::ShapeModule::GetMeshRenderer,
                        MeshRenderer*(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetSkinnedMeshRenderer,
                        icall::ParticleSystem::ShapeModule::SetSkinnedMeshRenderer,
                        void(ParticleSystem*, SkinnedMeshRenderer*));
SCRIPTING_INTERNAL_CALL(g_ShapeGetSkinnedMeshRenderer,
                        icall::ParticleSystem::ShapeModule::GetSkinnedMeshRenderer,
                        SkinnedMeshRenderer*(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetUseMeshMaterialIndex,
                        icall::ParticleSystem::ShapeModule::SetUseMeshMaterialIndex,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ShapeGetUseMeshMaterialIndex,
                        icall::ParticleSystem::ShapeModule::GetUseMeshMaterialIndex, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetMeshMaterialIndex, icall::ParticleSystem::ShapeModule::SetMeshMaterialIndex,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_ShapeGetMeshMaterialIndex, icall::ParticleSystem::ShapeModule::GetMeshMaterialIndex,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetUseMeshColors, icall::ParticleSystem::ShapeModule::SetUseMeshColors,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ShapeGetUseMeshColors, icall::ParticleSystem::ShapeModule::GetUseMeshColors,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetNormalOffset, icall::ParticleSystem::ShapeModule::SetNormalOffset,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ShapeGetNormalOffset, icall::ParticleSystem::ShapeModule::GetNormalOffset,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeSetArc, icall::ParticleSystem::ShapeModule::SetArc,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ShapeGetArc, icall::ParticleSystem::ShapeModule::GetArc, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ShapeINTERNAL_CALL_SetScale,
                        icall::ParticleSystem::ShapeModule::INTERNAL_CALL_SetScale,
                        void(ParticleSystem*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_ShapeINTERNAL_CALL_GetScale,
                        icall::ParticleSystem::ShapeModule::INTERNAL_CALL_GetScale,
                        void(ParticleSystem*, Vector3*));
} // namespace

void ParticleSystemShapeModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_ShapeSetEnabled(system, value);
}
bool ParticleSystemShapeModule::GetEnabled(ParticleSystem* system)
{
    return g_ShapeGetEnabled(system);
}
void ParticleSystemShapeModule::SetShapeType(ParticleSystem* system, ParticleSystemShapeType value)
{
    g_ShapeSetShapeType(system, value);
}
ParticleSystemShapeType ParticleSystemShapeModule::GetShapeType(ParticleSystem* system)
{
    return g_ShapeGetShapeType(system);
}
void ParticleSystemShapeModule::SetRandomDirectionAmount(ParticleSystem* system, float value)
{
    g_ShapeSetRandomDirectionAmount(system, value);
}
float ParticleSystemShapeModule::GetRandomDirectionAmount(ParticleSystem* system)
{
    return g_ShapeGetRandomDirectionAmount(system);
}
void ParticleSystemShapeModule::SetSphericalDirectionAmount(ParticleSystem* system, float value)
{
    g_ShapeSetSphericalDirectionAmount(system, value);
}
float ParticleSystemShapeModule::GetSphericalDirectionAmount(ParticleSystem* system)
{
    return g_ShapeGetSphericalDirectionAmount(system);
}
void ParticleSystemShapeModule::SetAlignToDirection(ParticleSystem* system, bool value)
{
    g_ShapeSetAlignToDirection(system, value);
}
bool ParticleSystemShapeModule::GetAlignToDirection(ParticleSystem* system)
{
    return g_ShapeGetAlignToDirection(system);
}
void ParticleSystemShapeModule::SetRadius(ParticleSystem* system, float value)
{
    g_ShapeSetRadius(system, value);
}
float ParticleSystemShapeModule::GetRadius(ParticleSystem* system)
{
    return g_ShapeGetRadius(system);
}
void ParticleSystemShapeModule::SetAngle(ParticleSystem* system, float value)
{
    g_ShapeSetAngle(system, value);
}
float ParticleSystemShapeModule::GetAngle(ParticleSystem* system)
{
    return g_ShapeGetAngle(system);
}
void ParticleSystemShapeModule::SetLength(ParticleSystem* system, float value)
{
    g_ShapeSetLength(system, value);
}
float ParticleSystemShapeModule::GetLength(ParticleSystem* system)
{
    return g_ShapeGetLength(system);
}
void ParticleSystemShapeModule::SetMeshShapeType(ParticleSystem* system, ParticleSystemMeshShapeType value)
{
    g_ShapeSetMeshShapeType(system, value);
}
ParticleSystemMeshShapeType ParticleSystemShapeModule::GetMeshShapeType(ParticleSystem* system)
{
    return g_ShapeGetMeshShapeType(system);
}
void ParticleSystemShapeModule::SetMesh(ParticleSystem* system, Mesh* value)
{
    g_ShapeSetMesh(system, value);
}
Mesh* ParticleSystemShapeModule::GetMesh(ParticleSystem* system)
{
    return g_ShapeGetMesh(system);
}
void ParticleSystemShapeModule::SetMeshRenderer(ParticleSystem* system, MeshRenderer* value)
{
    g_ShapeSetMeshRenderer(system, value);
}
MeshRenderer* ParticleSystemShapeModule::GetMeshRenderer(ParticleSystem* system)
{
    return g_ShapeGetMeshRenderer(system);
}
void ParticleSystemShapeModule::SetSkinnedMeshRenderer(ParticleSystem* system, SkinnedMeshRenderer* value)
{
    g_ShapeSetSkinnedMeshRenderer(system, value);
}
SkinnedMeshRenderer* ParticleSystemShapeModule::GetSkinnedMeshRenderer(ParticleSystem* system)
{
    return g_ShapeGetSkinnedMeshRenderer(system);
}
void ParticleSystemShapeModule::SetUseMeshMaterialIndex(ParticleSystem* system, bool value)
{
    g_ShapeSetUseMeshMaterialIndex(system, value);
}
bool ParticleSystemShapeModule::GetUseMeshMaterialIndex(ParticleSystem* system)
{
    return g_ShapeGetUseMeshMaterialIndex(system);
}
void ParticleSystemShapeModule::SetMeshMaterialIndex(ParticleSystem* system, std::int32_t value)
{
    g_ShapeSetMeshMaterialIndex(system, value);
}
std::int32_t ParticleSystemShapeModule::GetMeshMaterialIndex(ParticleSystem* system)
{
    return g_ShapeGetMeshMaterialIndex(system);
}
void ParticleSystemShapeModule::SetUseMeshColors(ParticleSystem* system, bool value)
{
    g_ShapeSetUseMeshColors(system, value);
}
bool ParticleSystemShapeModule::GetUseMeshColors(ParticleSystem* system)
{
    return g_ShapeGetUseMeshColors(system);
}
void ParticleSystemShapeModule::SetNormalOffset(ParticleSystem* system, float value)
{
    g_ShapeSetNormalOffset(system, value);
}
float ParticleSystemShapeModule::GetNormalOffset(ParticleSystem* system)
{
    return g_ShapeGetNormalOffset(system);
}
void ParticleSystemShapeModule::SetArc(ParticleSystem* system, float value)
{
    g_ShapeSetArc(system, value);
}
float ParticleSystemShapeModule::GetArc(ParticleSystem* system)
{
    return g_ShapeGetArc(system);
}
void ParticleSystemShapeModule::INTERNAL_CALL_SetScale(ParticleSystem* system, Vector3* value)
{
    g_ShapeINTERNAL_CALL_SetScale(system, value);
}
void ParticleSystemShapeModule::INTERNAL_CALL_GetScale(ParticleSystem* system, Vector3* value)
{
    g_ShapeINTERNAL_CALL_GetScale(system, value);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemMeshShapeType;
using RazezAraruz::ParticleSystemShapeModule;
using RazezAraruz::ParticleSystemShapeType;

SCRIPTING_VALUE_TYPE(ParticleSystemShapeType, "RazezAraruz", "ParticleSystemShapeType",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Sphere", static_cast<std::int64_t>(ParticleSystemShapeType::Sphere));
    builder.Value("SphereShell", static_cast<std::int64_t>(ParticleSystemShapeType::SphereShell));
    builder.Value("Hemisphere", static_cast<std::int64_t>(ParticleSystemShapeType::Hemisphere));
    builder.Value("HemisphereShell", static_cast<std::int64_t>(ParticleSystemShapeType::HemisphereShell));
    builder.Value("Cone", static_cast<std::int64_t>(ParticleSystemShapeType::Cone));
    builder.Value("Box", static_cast<std::int64_t>(ParticleSystemShapeType::Box));
    builder.Value("Mesh", static_cast<std::int64_t>(ParticleSystemShapeType::Mesh));
    builder.Value("ConeShell", static_cast<std::int64_t>(ParticleSystemShapeType::ConeShell));
    builder.Value("ConeVolume", static_cast<std::int64_t>(ParticleSystemShapeType::ConeVolume));
    builder.Value("ConeVolumeShell", static_cast<std::int64_t>(ParticleSystemShapeType::ConeVolumeShell));
    builder.Value("Circle", static_cast<std::int64_t>(ParticleSystemShapeType::Circle));
    builder.Value("CircleEdge", static_cast<std::int64_t>(ParticleSystemShapeType::CircleEdge));
    builder.Value("Edge", static_cast<std::int64_t>(ParticleSystemShapeType::Edge));
    builder.Value("MeshRenderer", static_cast<std::int64_t>(ParticleSystemShapeType::MeshRenderer));
    builder.Value("SkinnedMeshRenderer",
                  static_cast<std::int64_t>(ParticleSystemShapeType::SkinnedMeshRenderer));
    builder.Value("BoxShell", static_cast<std::int64_t>(ParticleSystemShapeType::BoxShell));
    builder.Value("BoxEdge", static_cast<std::int64_t>(ParticleSystemShapeType::BoxEdge));
    builder.Value("Donut", static_cast<std::int64_t>(ParticleSystemShapeType::Donut));
    builder.Value("Rectangle", static_cast<std::int64_t>(ParticleSystemShapeType::Rectangle));
    builder.Value("Sprite", static_cast<std::int64_t>(ParticleSystemShapeType::Sprite));
    builder.Value("SpriteRenderer", static_cast<std::int64_t>(ParticleSystemShapeType::SpriteRenderer));
}

SCRIPTING_VALUE_TYPE(ParticleSystemMeshShapeType, "RazezAraruz", "ParticleSystemMeshShapeType",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Vertex", static_cast<std::int64_t>(ParticleSystemMeshShapeType::Vertex));
    builder.Value("Edge", static_cast<std::int64_t>(ParticleSystemMeshShapeType::Edge));
    builder.Value("Triangle", static_cast<std::int64_t>(ParticleSystemMeshShapeType::Triangle));
}

namespace
{
void DescribeShapeModule(scripting::ClassBuilder<ParticleSystemShapeModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetShapeType);
    SCRIPTING_METHOD(GetShapeType);
    SCRIPTING_METHOD(SetRandomDirectionAmount);
    SCRIPTING_METHOD(GetRandomDirectionAmount);
    SCRIPTING_METHOD(SetSphericalDirectionAmount);
    SCRIPTING_METHOD(GetSphericalDirectionAmount);
    SCRIPTING_METHOD(SetAlignToDirection);
    SCRIPTING_METHOD(GetAlignToDirection);
    SCRIPTING_METHOD(SetRadius);
    SCRIPTING_METHOD(GetRadius);
    SCRIPTING_METHOD(SetAngle);
    SCRIPTING_METHOD(GetAngle);
    SCRIPTING_METHOD(SetLength);
    SCRIPTING_METHOD(GetLength);
    SCRIPTING_METHOD(SetMeshShapeType);
    SCRIPTING_METHOD(GetMeshShapeType);
    SCRIPTING_METHOD(SetMesh);
    SCRIPTING_METHOD(GetMesh);
    SCRIPTING_METHOD(SetMeshRenderer);
    SCRIPTING_METHOD(GetMeshRenderer);
    SCRIPTING_METHOD(SetSkinnedMeshRenderer);
    SCRIPTING_METHOD(GetSkinnedMeshRenderer);
    SCRIPTING_METHOD(SetUseMeshMaterialIndex);
    SCRIPTING_METHOD(GetUseMeshMaterialIndex);
    SCRIPTING_METHOD(SetMeshMaterialIndex);
    SCRIPTING_METHOD(GetMeshMaterialIndex);
    SCRIPTING_METHOD(SetUseMeshColors);
    SCRIPTING_METHOD(GetUseMeshColors);
    SCRIPTING_METHOD(SetNormalOffset);
    SCRIPTING_METHOD(GetNormalOffset);
    SCRIPTING_METHOD(SetArc);
    SCRIPTING_METHOD(GetArc);
    SCRIPTING_METHOD(INTERNAL_CALL_SetScale);
    SCRIPTING_METHOD(INTERNAL_CALL_GetScale);
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemShapeModule, DescribeShapeModule, "ShapeModule");
