// ParticleSystem.ShapeModule over its internal calls (see ParticleSystemShapeModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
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
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.members.inc"
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemShapeModule, DescribeShapeModule, "ShapeModule");
