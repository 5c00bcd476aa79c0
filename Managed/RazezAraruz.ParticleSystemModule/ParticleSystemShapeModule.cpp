// ParticleSystem.ShapeModule over its internal calls (see ParticleSystemShapeModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"

namespace RazezAraruz
{
// The properties of ShapeModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemShapeModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

ParticleSystemShapeType ParticleSystemShapeModule::get_shapeType() const
{
    return s_GetShapeType(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_shapeType(ParticleSystemShapeType value) const
{
    s_SetShapeType(m_ParticleSystem, value);
}

float ParticleSystemShapeModule::get_randomDirectionAmount() const
{
    return s_GetRandomDirectionAmount(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_randomDirectionAmount(float value) const
{
    s_SetRandomDirectionAmount(m_ParticleSystem, value);
}

float ParticleSystemShapeModule::get_sphericalDirectionAmount() const
{
    return s_GetSphericalDirectionAmount(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_sphericalDirectionAmount(float value) const
{
    s_SetSphericalDirectionAmount(m_ParticleSystem, value);
}

bool ParticleSystemShapeModule::get_alignToDirection() const
{
    return s_GetAlignToDirection(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_alignToDirection(bool value) const
{
    s_SetAlignToDirection(m_ParticleSystem, value);
}

float ParticleSystemShapeModule::get_radius() const
{
    return s_GetRadius(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_radius(float value) const
{
    s_SetRadius(m_ParticleSystem, value);
}

float ParticleSystemShapeModule::get_angle() const
{
    return s_GetAngle(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_angle(float value) const
{
    s_SetAngle(m_ParticleSystem, value);
}

float ParticleSystemShapeModule::get_length() const
{
    return s_GetLength(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_length(float value) const
{
    s_SetLength(m_ParticleSystem, value);
}

ParticleSystemMeshShapeType ParticleSystemShapeModule::get_meshShapeType() const
{
    return s_GetMeshShapeType(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_meshShapeType(ParticleSystemMeshShapeType value) const
{
    s_SetMeshShapeType(m_ParticleSystem, value);
}

Mesh* ParticleSystemShapeModule::get_mesh() const
{
    return s_GetMesh(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_mesh(Mesh* value) const
{
    s_SetMesh(m_ParticleSystem, value);
}

MeshRenderer* ParticleSystemShapeModule::get_meshRenderer() const
{
    return s_GetMeshRenderer(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_meshRenderer(MeshRenderer* value) const
{
    s_SetMeshRenderer(m_ParticleSystem, value);
}

SkinnedMeshRenderer* ParticleSystemShapeModule::get_skinnedMeshRenderer() const
{
    return s_GetSkinnedMeshRenderer(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_skinnedMeshRenderer(SkinnedMeshRenderer* value) const
{
    s_SetSkinnedMeshRenderer(m_ParticleSystem, value);
}

bool ParticleSystemShapeModule::get_useMeshMaterialIndex() const
{
    return s_GetUseMeshMaterialIndex(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_useMeshMaterialIndex(bool value) const
{
    s_SetUseMeshMaterialIndex(m_ParticleSystem, value);
}

std::int32_t ParticleSystemShapeModule::get_meshMaterialIndex() const
{
    return s_GetMeshMaterialIndex(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_meshMaterialIndex(std::int32_t value) const
{
    s_SetMeshMaterialIndex(m_ParticleSystem, value);
}

bool ParticleSystemShapeModule::get_useMeshColors() const
{
    return s_GetUseMeshColors(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_useMeshColors(bool value) const
{
    s_SetUseMeshColors(m_ParticleSystem, value);
}

float ParticleSystemShapeModule::get_normalOffset() const
{
    return s_GetNormalOffset(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_normalOffset(float value) const
{
    s_SetNormalOffset(m_ParticleSystem, value);
}

float ParticleSystemShapeModule::get_arc() const
{
    return s_GetArc(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_arc(float value) const
{
    s_SetArc(m_ParticleSystem, value);
}

Vector3 ParticleSystemShapeModule::GetScale(ParticleSystem* system)
{
    Vector3 value{};
    s_INTERNAL_CALL_GetScale(system, &value);
    return value;
}
void ParticleSystemShapeModule::SetScale(ParticleSystem* system, Vector3 value)
{
    s_INTERNAL_CALL_SetScale(system, &value);
}
Vector3 ParticleSystemShapeModule::get_box() const
{
    return GetScale(m_ParticleSystem);
}
void ParticleSystemShapeModule::set_box(Vector3 value) const
{
    SetScale(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemShapeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::Mesh;
using RazezAraruz::MeshRenderer;
using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemMeshShapeType;
using RazezAraruz::ParticleSystemShapeModule;
using RazezAraruz::ParticleSystemShapeType;
using RazezAraruz::SkinnedMeshRenderer;
using RazezAraruz::Vector3;

// The five retired shapes stay readable for old scripts; each value carries a warning note naming
// what replaced it.
#define RETIRED_SHAPE_NOTE(name)                                                                             \
    name " is deprecated and does nothing. Please use ShapeModule.radiusThickness instead, to control edge "  \
         "emission."

SCRIPTING_VALUE_TYPE(ParticleSystemShapeType, "RazezAraruz", "ParticleSystemShapeType",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Sphere", static_cast<std::int64_t>(ParticleSystemShapeType::Sphere));
    scripting::AddAttribute<scripting::ObsoleteAttribute>(
        builder.Value("SphereShell", static_cast<std::int64_t>(ParticleSystemShapeType::SphereShell)),
        RETIRED_SHAPE_NOTE("SphereShell"), false);
    builder.Value("Hemisphere", static_cast<std::int64_t>(ParticleSystemShapeType::Hemisphere));
    scripting::AddAttribute<scripting::ObsoleteAttribute>(
        builder.Value("HemisphereShell", static_cast<std::int64_t>(ParticleSystemShapeType::HemisphereShell)),
        RETIRED_SHAPE_NOTE("HemisphereShell"), false);
    builder.Value("Cone", static_cast<std::int64_t>(ParticleSystemShapeType::Cone));
    builder.Value("Box", static_cast<std::int64_t>(ParticleSystemShapeType::Box));
    builder.Value("Mesh", static_cast<std::int64_t>(ParticleSystemShapeType::Mesh));
    scripting::AddAttribute<scripting::ObsoleteAttribute>(
        builder.Value("ConeShell", static_cast<std::int64_t>(ParticleSystemShapeType::ConeShell)),
        RETIRED_SHAPE_NOTE("ConeShell"), false);
    builder.Value("ConeVolume", static_cast<std::int64_t>(ParticleSystemShapeType::ConeVolume));
    scripting::AddAttribute<scripting::ObsoleteAttribute>(
        builder.Value("ConeVolumeShell", static_cast<std::int64_t>(ParticleSystemShapeType::ConeVolumeShell)),
        RETIRED_SHAPE_NOTE("ConeVolumeShell"), false);
    builder.Value("Circle", static_cast<std::int64_t>(ParticleSystemShapeType::Circle));
    scripting::AddAttribute<scripting::ObsoleteAttribute>(
        builder.Value("CircleEdge", static_cast<std::int64_t>(ParticleSystemShapeType::CircleEdge)),
        RETIRED_SHAPE_NOTE("CircleEdge"), false);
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
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.members.inc"
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemShapeModule, DescribeShapeModule, "ShapeModule");
