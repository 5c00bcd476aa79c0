// The emission and shape modules' calls on a live system: each clamp rule as a row, the rates never
// below zero in any form, the radius and arc writing only their values, the scale's components, and
// the mesh sources kept as references whose change lets go of the cached source mesh.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"

namespace
{
namespace em = icall::ParticleSystem::EmissionModule;
namespace sh = icall::ParticleSystem::ShapeModule;
using particlebindings::Call;
using particlebindings::ParticleBindings;

using FloatSetter = void(ScriptingObjectPtr, float);
using FloatGetter = float(ScriptingObjectPtr);
using IntSetter = void(ScriptingObjectPtr, int32_t);
using IntGetter = int32_t(ScriptingObjectPtr);
using FlagSetter = void(ScriptingObjectPtr, bool);
using FlagGetter = bool(ScriptingObjectPtr);
using CurveSetter = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
using CurveGetter = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
using VectorCall = void(ScriptingObjectPtr, Vector3f*);
using ObjectSetter = void(ScriptingObjectPtr, ScriptingObjectPtr);
using ObjectGetter = ScriptingObjectPtr(ScriptingObjectPtr);

// Returns the shape module of the live system by reference. The tests use it both to look at what
// a call stored and to prepare state, such as the cached mesh, that has to be in place before the
// call.
ShapeModule& ShapeOf(ParticleSystem& system)
{
    return system.GetModules().shape;
}
// The same for the emission module, whose two rates are MinMaxCurve members that the tests reach
// through this reference.
EmissionModule& EmissionOf(ParticleSystem& system)
{
    return system.GetModules().emission;
}

// Writes one float per row, then compares both the module's field and the getter's answer with the
// clamped value. Checking the field first tells a wrong store apart from a wrong read.
TEST_F(ParticleBindings, ShapeAndRateFloatsAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Floats");
    ScriptingObjectPtr self = Wrapper(system);
    // Here the accessor returns a plain float by value, because the test only reads the field. The
    // lambdas below therefore need no trailing return type.
    struct Row
    {
        const char* set;
        const char* get;
        float written, stored;
        std::function<float(ParticleSystem&)> field;
    };
    // Radius and arc are multi-mode parameters, so their number sits in the value member; angle
    // and length are plain floats.
    const auto radius = [](ParticleSystem& s) { return ShapeOf(s).radius.value; };
    const auto angle = [](ParticleSystem& s) { return ShapeOf(s).angle; };
    const auto arc = [](ParticleSystem& s) { return ShapeOf(s).arc.value; };
    const auto length = [](ParticleSystem& s) { return ShapeOf(s).length; };
    const auto random = [](ParticleSystem& s) { return ShapeOf(s).randomDirectionAmount; };
    const auto spherical = [](ParticleSystem& s) { return ShapeOf(s).sphericalDirectionAmount; };
    const auto offset = [](ParticleSystem& s) { return ShapeOf(s).m_MeshNormalOffset; };
    const auto overTime = [](ParticleSystem& s) { return EmissionOf(s).rateOverTime.scalar; };
    const auto overDistance = [](ParticleSystem& s) { return EmissionOf(s).rateOverDistance.scalar; };
    // The limits the rows pin down: radius no lower than kShapeMinRadius, angle 0 to 90, arc 0 to
    // 360, length and both rate multipliers no lower than 0, and both direction amounts 0 to 1.
    // The normal offset is stored as given, so -3 stays -3. A radius of 0 is raised as well, not
    // just a negative one.
    const Row rows[] = {
        {sh::SetRadius, sh::GetRadius, 0.0f, kShapeMinRadius, radius},
        {sh::SetRadius, sh::GetRadius, -5.0f, kShapeMinRadius, radius},
        {sh::SetRadius, sh::GetRadius, 3.5f, 3.5f, radius},
        {sh::SetAngle, sh::GetAngle, 120.0f, 90.0f, angle},
        {sh::SetAngle, sh::GetAngle, -1.0f, 0.0f, angle},
        {sh::SetArc, sh::GetArc, 400.0f, 360.0f, arc},
        {sh::SetArc, sh::GetArc, -10.0f, 0.0f, arc},
        {sh::SetArc, sh::GetArc, 180.0f, 180.0f, arc},
        {sh::SetLength, sh::GetLength, -2.0f, 0.0f, length},
        {sh::SetLength, sh::GetLength, 7.0f, 7.0f, length},
        {sh::SetRandomDirectionAmount, sh::GetRandomDirectionAmount, 2.0f, 1.0f, random},
        {sh::SetRandomDirectionAmount, sh::GetRandomDirectionAmount, -1.0f, 0.0f, random},
        {sh::SetSphericalDirectionAmount, sh::GetSphericalDirectionAmount, 1.5f, 1.0f, spherical},
        {sh::SetSphericalDirectionAmount, sh::GetSphericalDirectionAmount, 0.25f, 0.25f, spherical},
        {sh::SetNormalOffset, sh::GetNormalOffset, -3.0f, -3.0f, offset},
        {em::SetRateOverTimeMultiplier, em::GetRateOverTimeMultiplier, -1.0f, 0.0f, overTime},
        {em::SetRateOverTimeMultiplier, em::GetRateOverTimeMultiplier, 60.0f, 60.0f, overTime},
        {em::SetRateOverDistanceMultiplier, em::GetRateOverDistanceMultiplier, -2.0f, 0.0f, overDistance},
        {em::SetRateOverDistanceMultiplier, em::GetRateOverDistanceMultiplier, 4.0f, 4.0f, overDistance},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // Several rows share a setter, so the written number is needed to name the failing row.
        SCOPED_TRACE(row.written);
        Call<FloatSetter>(row.set)(self, row.written);
        EXPECT_EQ(row.field(*system), row.stored);
        EXPECT_EQ(Call<FloatGetter>(row.get)(self), row.stored);
    }
}

// The integer counterpart of the float test: out-of-range numbers are moved to the nearest end
// instead of being refused, so the old value is not kept.
TEST_F(ParticleBindings, ShapeIntegersAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Ints");
    ScriptingObjectPtr self = Wrapper(system);
    struct Row
    {
        const char* set;
        const char* get;
        int32_t written, stored;
        std::function<int32_t(ParticleSystem&)> field;
    };
    const auto type = [](ParticleSystem& s) { return ShapeOf(s).type; };
    const auto placement = [](ParticleSystem& s) { return ShapeOf(s).placementMode; };
    const auto material = [](ParticleSystem& s) { return ShapeOf(s).m_MeshMaterialIndex; };
    // Shape type 25 ends as kShapeSpriteRenderer and -1 as kShapeSphere, the two ends of the
    // accepted range. The mesh placement runs from 0 to 2, so 5 becomes 2. The material index is
    // raised to 0 from below, and 3 is accepted although this test sets no mesh.
    const Row rows[] = {
        {sh::SetShapeType, sh::GetShapeType, 25, kShapeSpriteRenderer, type},
        {sh::SetShapeType, sh::GetShapeType, -1, kShapeSphere, type},
        {sh::SetShapeType, sh::GetShapeType, kShapeBox, kShapeBox, type},
        {sh::SetMeshShapeType, sh::GetMeshShapeType, 5, 2, placement},
        {sh::SetMeshShapeType, sh::GetMeshShapeType, -1, 0, placement},
        {sh::SetMeshShapeType, sh::GetMeshShapeType, 1, 1, placement},
        {sh::SetMeshMaterialIndex, sh::GetMeshMaterialIndex, -1, 0, material},
        {sh::SetMeshMaterialIndex, sh::GetMeshMaterialIndex, 3, 3, material},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        SCOPED_TRACE(row.written);
        Call<IntSetter>(row.set)(self, row.written);
        EXPECT_EQ(row.field(*system), row.stored);
        EXPECT_EQ(Call<IntGetter>(row.get)(self), row.stored);
    }
}

TEST_F(ParticleBindings, EmissionAndShapeFlagsAreStoredAndReadBack)
{
    ParticleSystem* system = NewSystem("Flags");
    ScriptingObjectPtr self = Wrapper(system);
    // Holds no expected value, because a flag must come back exactly as it was written.
    struct Row
    {
        const char* set;
        const char* get;
        std::function<bool(ParticleSystem&)> field;
    };
    const Row rows[] = {
        {em::SetEnabled, em::GetEnabled, [](ParticleSystem& s) { return EmissionOf(s).GetEnabled(); }},
        {sh::SetEnabled, sh::GetEnabled, [](ParticleSystem& s) { return ShapeOf(s).GetEnabled(); }},
        {sh::SetAlignToDirection, sh::GetAlignToDirection,
         [](ParticleSystem& s) { return ShapeOf(s).alignToDirection; }},
        {sh::SetUseMeshMaterialIndex, sh::GetUseMeshMaterialIndex,
         [](ParticleSystem& s) { return ShapeOf(s).m_UseMeshMaterialIndex; }},
        {sh::SetUseMeshColors, sh::GetUseMeshColors,
         [](ParticleSystem& s) { return ShapeOf(s).m_UseMeshColors; }},
    };
    // Writing true, false, true forces a change in both directions whatever the flag started as. A
    // flag that begins as true sees no change on the first write but does on the second and third,
    // so a setter that ignores its argument cannot pass.
    for (const Row& row : rows)
        for (bool value : {true, false, true})
        {
            SCOPED_TRACE(row.set);
            Call<FlagSetter>(row.set)(self, value);
            EXPECT_EQ(row.field(*system), value);
            EXPECT_EQ(Call<FlagGetter>(row.get)(self), value);
        }
}

// Both scalars of a rate are raised to 0, whatever the mode; a constant keeps minScalar.
TEST_F(ParticleBindings, RatesAreNeverStoredBelowZero)
{
    ParticleSystem* system = NewSystem("Rates");
    ScriptingObjectPtr self = Wrapper(system);
    // Besides the value sent, a row holds the minScalar to plant beforehand and the mode and
    // scalars expected afterwards.
    struct Row
    {
        const char* set;
        const char* get;
        ScriptingMinMaxCurve value;
        std::function<MinMaxCurve&(ParticleSystem&)> field;
        // Needed because not every mode supplies a minimum: what is left in minScalar then depends
        // on what was there before the call.
        float minScalarBefore;
        int16_t mode;
        float minScalar, scalar;
    };
    const auto overTime = [](ParticleSystem& s) -> MinMaxCurve& { return EmissionOf(s).rateOverTime; };
    const auto overDistance = [](ParticleSystem& s) -> MinMaxCurve&
    { return EmissionOf(s).rateOverDistance; };
    // The rows in turn: -5 and 10 become 0 and 10; -3 and -1 both become 0; a constant of -4
    // becomes 0 while the planted minScalar of 2 survives; and a curve with multiplier -6 ends
    // with scalar 0 and its planted minScalar of -1 raised to 0. The last row shows that a
    // negative left from earlier is not kept either.
    const Row rows[] = {
        {em::SetRateOverTime,
         em::GetRateOverTime,
         {kCurveModeRandomConstants, 1.0f, nullptr, nullptr, -5.0f, 10.0f},
         overTime,
         0.0f,
         kCurveModeRandomConstants,
         0.0f,
         10.0f},
        {em::SetRateOverDistance,
         em::GetRateOverDistance,
         {kCurveModeRandomConstants, 1.0f, nullptr, nullptr, -3.0f, -1.0f},
         overDistance,
         0.0f,
         kCurveModeRandomConstants,
         0.0f,
         0.0f},
        {em::SetRateOverTime,
         em::GetRateOverTime,
         {kCurveModeConstant, 1.0f, nullptr, nullptr, 0.0f, -4.0f},
         overTime,
         2.0f,
         kCurveModeConstant,
         2.0f,
         0.0f},
        {em::SetRateOverDistance,
         em::GetRateOverDistance,
         {kCurveModeCurve, -6.0f, nullptr, nullptr, 0.0f, 0.0f},
         overDistance,
         -1.0f,
         kCurveModeCurve,
         0.0f,
         0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        SCOPED_TRACE(row.mode);
        // Bound to the live curve, so the same name serves to plant the old minimum and to see the
        // result after the call.
        MinMaxCurve& stored = row.field(*system);
        // Has to come before the setter. Rows reuse the two rates, so without it the minimum would
        // be whatever the previous row for that rate left behind.
        stored.minScalar = row.minScalarBefore;
        ScriptingMinMaxCurve value = row.value;
        Call<CurveSetter>(row.set)(self, &value);
        EXPECT_EQ(stored.minMaxState, row.mode);
        EXPECT_EQ(stored.minScalar, row.minScalar);
        EXPECT_EQ(stored.scalar, row.scalar);
        // In this mode the two scalars travel as constantMin and constantMax, so the getter's
        // output can be compared with them directly.
        if (row.mode == kCurveModeRandomConstants)
        {
            // 9 and mode -1 are not expected in any row, so members the getter failed to write
            // would be noticed.
            ScriptingMinMaxCurve back{-1, 0.0f, nullptr, nullptr, 9.0f, 9.0f};
            Call<CurveGetter>(row.get)(self, &back);
            EXPECT_EQ(back.mode, kCurveModeRandomConstants);
            EXPECT_EQ(back.constantMin, row.minScalar);
            EXPECT_EQ(back.constantMax, row.scalar);
        }
    }
}

// Radius and arc each share a parameter with a mode, a spread and a speed. The script setters must
// change the number and leave those three alone, or setting a radius would silently reset how the
// shape is swept.
TEST_F(ParticleBindings, RadiusAndArcWriteOnlyTheirValues)
{
    ParticleSystem* system = NewSystem("Multi");
    ScriptingObjectPtr self = Wrapper(system);
    ShapeModule& shape = ShapeOf(*system);
    // The loop goes over pointers, so it edits the module's own parameters and not copies of them.
    for (MultiModeParameter* parameter : {&shape.radius, &shape.arc})
    {
        parameter->mode = kMultiModePingPong;
        parameter->spread = 0.25f;
        parameter->speed.scalar = 3.0f;
    }
    // 2 and 90 are within the limits, so they are stored unchanged and clamping plays no part in
    // this test.
    Call<FloatSetter>(sh::SetRadius)(self, 2.0f);
    Call<FloatSetter>(sh::SetArc)(self, 90.0f);
    for (const MultiModeParameter* parameter : {&shape.radius, &shape.arc})
    {
        EXPECT_EQ(parameter->mode, kMultiModePingPong);
        EXPECT_EQ(parameter->spread, 0.25f);
        EXPECT_EQ(parameter->speed.scalar, 3.0f);
    }
    EXPECT_EQ(shape.radius.value, 2.0f);
    EXPECT_EQ(shape.arc.value, 90.0f);
}

// Each component is raised to 0 by itself: {-1, 2, -3} becomes {0, 2, 0}, and the valid 2 is not
// affected by its neighbours.
TEST_F(ParticleBindings, TheScaleKeepsNoNegativeComponent)
{
    ParticleSystem* system = NewSystem("Scale");
    ScriptingObjectPtr self = Wrapper(system);
    Vector3f written{-1.0f, 2.0f, -3.0f};
    Call<VectorCall>(sh::INTERNAL_CALL_SetScale)(self, &written);
    EXPECT_EQ(ShapeOf(*system).m_Scale, Vector3f(0.0f, 2.0f, 0.0f));
    // The setter receives a pointer to the caller's vector, so it must clamp a copy. Clamping in
    // place would change a variable that belongs to the script.
    EXPECT_EQ(written, Vector3f(-1.0f, 2.0f, -3.0f)) << "the caller's value is left alone";
    Vector3f back{9.0f, 9.0f, 9.0f};
    Call<VectorCall>(sh::INTERNAL_CALL_GetScale)(self, &back);
    EXPECT_EQ(back, Vector3f(0.0f, 2.0f, 0.0f));
    // Starts at 9 so that the zeros must have been written by the getter, even with no system to
    // read from.
    Vector3f none{9.0f, 9.0f, 9.0f};
    Call<VectorCall>(sh::INTERNAL_CALL_GetScale)(nullptr, &none);
    EXPECT_EQ(none, Vector3f(0.0f, 0.0f, 0.0f)) << "a missing system gives the zero vector";
}

// A changed source lets go of the cached source mesh; the same one again keeps it.
TEST_F(ParticleBindings, MeshSourcesAreReferencesWhoseChangeClearsTheCache)
{
    ParticleSystem* system = NewSystem("Sources");
    ScriptingObjectPtr self = Wrapper(system);
    ShapeModule& shape = ShapeOf(*system);
    auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
    // Registered by instance ID straight after creation, so the mesh is cleaned up even if the
    // ASSERT below ends the test early.
    DestroyAtTearDown(mesh->GetInstanceID());
    ScriptingObjectPtr managedMesh = Wrapper(mesh);
    // A null wrapper would turn the SetMesh calls below into requests to clear the mesh, and the
    // checks after them would mean nothing.
    ASSERT_NE(managedMesh, nullptr);

    // The cache is filled by hand before each setter call, since a cache that was already empty
    // could not show whether the setter cleared it.
    shape.cachedSourceMesh = mesh;
    Call<ObjectSetter>(sh::SetMesh)(self, managedMesh);
    // The module keeps the source as an instance ID, which is why the comparison is between IDs.
    // The getter turns it back into a managed object, and that is unwrapped before it is compared
    // with the mesh.
    EXPECT_EQ(shape.m_Mesh.GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(shape.cachedSourceMesh, nullptr) << "changed from none";
    EXPECT_EQ(NativePtrFromManagedObject(Call<ObjectGetter>(sh::GetMesh)(self)), mesh);

    // Filled again because the previous call emptied it. This time the ID does not change, so the
    // cached mesh must survive; clearing it here would throw away a cache that is still valid.
    shape.cachedSourceMesh = mesh;
    Call<ObjectSetter>(sh::SetMesh)(self, managedMesh);
    EXPECT_EQ(shape.cachedSourceMesh, mesh) << "the same mesh again";

    // Passing null is a change from the mesh to nothing: the stored ID becomes 0 and the cache
    // goes too.
    Call<ObjectSetter>(sh::SetMesh)(self, nullptr);
    EXPECT_EQ(shape.m_Mesh.GetInstanceID(), 0);
    EXPECT_EQ(shape.cachedSourceMesh, nullptr);
    EXPECT_EQ(Call<ObjectGetter>(sh::GetMesh)(self), nullptr);

    // A renderer source holding an object of another class resolves to nothing; its change clears
    // the cache too.
    for (const char* set : {sh::SetMeshRenderer, sh::SetSkinnedMeshRenderer})
    {
        SCOPED_TRACE(set);
        shape.cachedSourceMesh = mesh;
        // A mesh is passed where a renderer belongs. The setter still records its ID, which
        // differs from the former one and so clears the cache.
        Call<ObjectSetter>(set)(self, managedMesh);
        EXPECT_EQ(shape.cachedSourceMesh, nullptr);
    }
    // The IDs are kept although the getters below return null. The class is checked when the
    // reference is resolved, not when it is stored, so a non-zero ID here does not mean that a
    // usable renderer exists.
    EXPECT_EQ(shape.m_MeshRenderer.GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(shape.m_SkinnedMeshRenderer.GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(Call<ObjectGetter>(sh::GetMeshRenderer)(self), nullptr);
    EXPECT_EQ(Call<ObjectGetter>(sh::GetSkinnedMeshRenderer)(self), nullptr);
    // An object getter answers null for a missing system and does not need one to be called.
    EXPECT_EQ(Call<ObjectGetter>(sh::GetMesh)(nullptr), nullptr);
}
// The managed module structs reach the calls: ones from a system write it, default ones raise.
TEST_F(ParticleBindings, TheManagedEmissionAndShapeModulesActOnTheirSystem)
{
    using RazezAraruz::ParticleSystemEmissionModule;
    using RazezAraruz::ParticleSystemShapeModule;
    ParticleSystem* system = NewSystem("Managed");
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    // The module struct is held by value, yet writes through it reach the system, because what it
    // carries is a reference to the system and not the module's data.
    const ParticleSystemEmissionModule emission = managed->get_emission();
    ParticleSystemEmissionModule::SetRateOverTimeMultiplier(emission.m_ParticleSystem, -3.0f);
    EXPECT_EQ(EmissionOf(*system).rateOverTime.scalar, 0.0f);
    // Uses the struct's own property setter and then reads through the static getter with the same
    // m_ParticleSystem, so both ways in must agree.
    emission.set_enabled(false);
    EXPECT_FALSE(ParticleSystemEmissionModule::GetEnabled(emission.m_ParticleSystem));

    const ParticleSystemShapeModule shape = managed->get_shape();
    // The managed enum value must arrive as the native kShapeBox; the two enums are declared
    // separately and have to keep matching numbers.
    ParticleSystemShapeModule::SetShapeType(shape.m_ParticleSystem,
                                            RazezAraruz::ParticleSystemShapeType::Box);
    EXPECT_EQ(ShapeOf(*system).type, kShapeBox);
    // 200 comes back as 90, so the angle limit applies on the managed path as well.
    ParticleSystemShapeModule::SetAngle(shape.m_ParticleSystem, 200.0f);
    EXPECT_EQ(ParticleSystemShapeModule::GetAngle(shape.m_ParticleSystem), 90.0f);

    // A default struct has no system behind it. The setter raises the missing-system message,
    // while the getter that follows returns 0 without raising.
    const ParticleSystemShapeModule none{};
    const ScriptingExceptionPtr raised =
        enginetests::CatchManaged([&] { ParticleSystemShapeModule::SetRadius(none.m_ParticleSystem, 1.0f); });
    EXPECT_EQ(enginetests::ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    EXPECT_EQ(ParticleSystemShapeModule::GetRadius(none.m_ParticleSystem), 0.0f);
}
} // namespace
