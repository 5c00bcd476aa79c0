// Internal calls of RazezAraruz.ParticleSystem/EmissionModule and RazezAraruz.ParticleSystem/ShapeModule:
// the emission switch and its two rates (never below zero, in any mode), and the shape module's
// stored settings (type, direction amounts, radius, angle, length, the mesh placement and source
// references, the arc and the scale). Setters take the checked entry, wait for the system's update
// job, write with the property's clamp and mark the system as changed by a script; curve getters take
// the checked entry, the other getters the lenient one (0, false, null or the zero vector for a
// missing system). Getters never wait: jobs only read settings.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/BaseClasses/PPtrByName.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
EmissionModule& Emission(ParticleSystem& system)
{
    return system.GetModules().emission;
}
ShapeModule& Shape(ParticleSystem& system)
{
    return system.GetModules().shape;
}

// ---- The module switches ----

ParticleSystemModule& EmissionBase(ParticleSystem& system)
{
    return Emission(system);
}
ParticleSystemModule& ShapeBase(ParticleSystem& system)
{
    return Shape(system);
}

// ---- Emission rates ----

constexpr ParticleCurveLimits kRateLimits = CurveAtLeast(0.0f);

MinMaxCurve& RateOverTimeField(ParticleSystem& system)
{
    return Emission(system).rateOverTime;
}
MinMaxCurve& RateOverDistanceField(ParticleSystem& system)
{
    return Emission(system).rateOverDistance;
}

using RateOverTime = ParticleCurveProperty<RateOverTimeField, kRateLimits>;
using RateOverDistance = ParticleCurveProperty<RateOverDistanceField, kRateLimits>;

// ---- Shape settings ----

// A stored field of the shape module with the clamp of its property.
template <class T, T& (*Field)(ShapeModule&)>
T& ShapeField(ParticleSystem& system)
{
    return Field(Shape(system));
}
template <class T, T& (*Field)(ShapeModule&), T (*Rule)(T)>
using ShapeValue = ParticleValueProperty<T, ShapeField<T, Field>, Rule>;

int32_t ShapeTypeRule(int32_t value)
{
    return ClampParticleInt(value, 0, kShapeTypeLast);
}
int32_t PlacementRule(int32_t value)
{
    return ClampParticleInt(value, 0, kShapePlacementModeLast);
}
int32_t NotNegative(int32_t value)
{
    return value < 0 ? 0 : value;
}
float RadiusRule(float value)
{
    return ClampParticleFloatMin(value, kShapeMinRadius);
}
float AngleRule(float value)
{
    return ClampParticleFloat(value, 0.0f, kShapeMaxAngle);
}
float ArcRule(float value)
{
    return ClampParticleFloat(value, 0.0f, kShapeMaxArc);
}

int32_t& TypeField(ShapeModule& m)
{
    return m.type;
}
float& RandomDirectionField(ShapeModule& m)
{
    return m.randomDirectionAmount;
}
float& SphericalDirectionField(ShapeModule& m)
{
    return m.sphericalDirectionAmount;
}
bool& AlignField(ShapeModule& m)
{
    return m.alignToDirection;
}
float& RadiusField(ShapeModule& m)
{
    return m.radius.value;
}
float& AngleField(ShapeModule& m)
{
    return m.angle;
}
float& LengthField(ShapeModule& m)
{
    return m.length;
}
int32_t& PlacementField(ShapeModule& m)
{
    return m.placementMode;
}
bool& UseMaterialIndexField(ShapeModule& m)
{
    return m.m_UseMeshMaterialIndex;
}
int32_t& MaterialIndexField(ShapeModule& m)
{
    return m.m_MeshMaterialIndex;
}
bool& UseMeshColorsField(ShapeModule& m)
{
    return m.m_UseMeshColors;
}
float& NormalOffsetField(ShapeModule& m)
{
    return m.m_MeshNormalOffset;
}
float& ArcField(ShapeModule& m)
{
    return m.arc.value;
}

using ShapeTypeValue = ShapeValue<int32_t, TypeField, ShapeTypeRule>;
using RandomDirection = ShapeValue<float, RandomDirectionField, ParticleUnitRule>;
using SphericalDirection = ShapeValue<float, SphericalDirectionField, ParticleUnitRule>;
using AlignToDirection = ShapeValue<bool, AlignField, ParticleStoredAsGiven<bool>>;
using Radius = ShapeValue<float, RadiusField, RadiusRule>;
using Angle = ShapeValue<float, AngleField, AngleRule>;
using Length = ShapeValue<float, LengthField, ParticleNotNegativeRule>;
using MeshShapeType = ShapeValue<int32_t, PlacementField, PlacementRule>;
using UseMeshMaterialIndex = ShapeValue<bool, UseMaterialIndexField, ParticleStoredAsGiven<bool>>;
using MeshMaterialIndex = ShapeValue<int32_t, MaterialIndexField, NotNegative>;
using UseMeshColors = ShapeValue<bool, UseMeshColorsField, ParticleStoredAsGiven<bool>>;
using NormalOffset = ShapeValue<float, NormalOffsetField, ParticleStoredAsGiven<float>>;
using Arc = ShapeValue<float, ArcField, ArcRule>;

// ---- The mesh sources ----

// A source reference of the shape module, kept as an instance ID. A changed reference lets go of the
// sampling data built from the previous source so that the next emission builds it anew; setting the
// same object again keeps it.
template <class Reference, Reference& (*Field)(ShapeModule&)>
struct ShapeSource
{
    static void Set(ScriptingObjectPtr self, ScriptingObjectPtr object)
    {
        ParticleSystem& system = ParticleSetterEntry(self);
        ShapeModule& shape = Shape(system);
        const int32_t id = ParticleObjectReferenceID(object);
        if (id != Field(shape).GetInstanceID())
            shape.ClearSourceMeshCache();
        Field(shape).SetInstanceID(id);
        ParticleScriptChanged(system);
    }
    static ScriptingObjectPtr Get(ScriptingObjectPtr self, const RuntimeTypeRecord* type)
    {
        ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
        if (system == nullptr || type == nullptr)
            return nullptr;
        return ParticleObjectReferenceToScripting(Field(Shape(*system)).GetInstanceID(), type);
    }
};
PPtr<Mesh>& MeshField(ShapeModule& m)
{
    return m.m_Mesh;
}
PPtrByName<"MeshRenderer">& MeshRendererField(ShapeModule& m)
{
    return m.m_MeshRenderer;
}
PPtrByName<"SkinnedMeshRenderer">& SkinnedMeshRendererField(ShapeModule& m)
{
    return m.m_SkinnedMeshRenderer;
}
using MeshSource = ShapeSource<PPtr<Mesh>, MeshField>;
using MeshRendererSource = ShapeSource<PPtrByName<"MeshRenderer">, MeshRendererField>;
using SkinnedSource = ShapeSource<PPtrByName<"SkinnedMeshRenderer">, SkinnedMeshRendererField>;

ScriptingObjectPtr GetMesh(ScriptingObjectPtr self)
{
    return MeshSource::Get(self, Mesh::GetClassRuntimeType());
}
ScriptingObjectPtr GetMeshRenderer(ScriptingObjectPtr self)
{
    return MeshRendererSource::Get(self, PPtrByName<"MeshRenderer">::GetClassType());
}
ScriptingObjectPtr GetSkinnedMeshRenderer(ScriptingObjectPtr self)
{
    return SkinnedSource::Get(self, PPtrByName<"SkinnedMeshRenderer">::GetClassType());
}

// ---- The scale ----

// Stored as given, then each negative component becomes 0.
void SetScale(ScriptingObjectPtr self, Vector3f* value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    Vector3f& scale = Shape(system).m_Scale;
    scale = *value;
    scale.x = ClampParticleFloatMin(scale.x, 0.0f);
    scale.y = ClampParticleFloatMin(scale.y, 0.0f);
    scale.z = ClampParticleFloatMin(scale.z, 0.0f);
    ParticleScriptChanged(system);
}
void GetScale(ScriptingObjectPtr self, Vector3f* out)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    *out = system != nullptr ? Shape(*system).m_Scale : Vector3f{0.0f, 0.0f, 0.0f};
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemShapeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemEmissionModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmissionModule.members.inc"
