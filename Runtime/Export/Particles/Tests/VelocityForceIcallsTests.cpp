// The velocity and force modules' calls on a live system: the curve rule of each module as rows (any
// value, never below zero, the signed range), the dampening, the inherit mode and the external
// multiplier, the flags, and the managed structs reaching their system.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/modules/ForceModule.h"
#include "Runtime/ParticleSystem/modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/modules/VelocityModule.h"

namespace
{
namespace vel = icall::ParticleSystem::VelocityOverLifetimeModule;
namespace lim = icall::ParticleSystem::LimitVelocityOverLifetimeModule;
namespace inh = icall::ParticleSystem::InheritVelocityModule;
namespace frc = icall::ParticleSystem::ForceOverLifetimeModule;
namespace ext = icall::ParticleSystem::ExternalForcesModule;
using particlebindings::Call;
using particlebindings::ParticleBindings;

using FloatSetter = void(ScriptingObjectPtr, float);
using FloatGetter = float(ScriptingObjectPtr);
using CurveSetter = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
using CurveGetter = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
using CurveField = std::function<MinMaxCurve&(ParticleSystem&)>;

// Returns a reference into the live system rather than a copy, so a read made through it after a
// setter call sees what that call left in native memory.
ParticleModuleSet& Modules(ParticleSystem& system)
{
    return system.GetModules();
}

// Each row sends a pair of constants through the setter, then checks the result twice: in the
// native curve and through the matching getter. Checking both sides keeps a setter and getter that
// share the same mistake, such as using the wrong axis, from agreeing with each other unnoticed.
TEST_F(ParticleBindings, VelocityAndForceCurvesFollowTheirModulesRule)
{
    ParticleSystem* system = NewSystem("Curves");
    ScriptingObjectPtr self = Wrapper(system);
    struct Row
    {
        const char* set;
        const char* get;
        // The constants written, lower one first; they go in unclamped so that the module's own
        // rule has to act on them.
        float lo, hi;
        // Reaches the native curve without going through the call under test.
        CurveField field;
        // What the rule must leave of lo and hi, in that order. Each end is limited on its own.
        float minScalar, scalar;
    };
    // The limit rows show the floor at zero: -3 and -3 become 0 and 0, while -1 and 4 become 0 and
    // 4 because only the low end breaks the rule. The force and velocity rows must keep even -1e9
    // unchanged. The inherit row cuts -1e6 and 1e6 to -100000 and 100000.
    const Row rows[] = {
        {lim::SetX, lim::GetX, -3.0f, -3.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).clampVelocity.x; }, 0.0f, 0.0f},
        {lim::SetZ, lim::GetZ, -1.0f, 4.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).clampVelocity.z; }, 0.0f, 4.0f},
        {lim::SetMagnitude, lim::GetMagnitude, -2.0f, -5.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).clampVelocity.magnitude; }, 0.0f, 0.0f},
        {frc::SetX, frc::GetX, -1e9f, -1e9f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).force.x; }, -1e9f, -1e9f},
        {frc::SetY, frc::GetY, -2e5f, 3e5f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).force.y; }, -2e5f, 3e5f},
        {vel::SetZ, vel::GetZ, -7e6f, 7e6f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).velocity.z; }, -7e6f, 7e6f},
        {inh::SetCurve, inh::GetCurve, -1e6f, 1e6f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).inheritVelocity.m_Curve; }, -100000.0f,
         100000.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        ScriptingMinMaxCurve value{kCurveModeRandomConstants, 1.0f, nullptr, nullptr, row.lo, row.hi};
        Call<CurveSetter>(row.set)(self, &value);
        const MinMaxCurve& stored = row.field(*system);
        // Limiting the constants must not change the curve's mode.
        EXPECT_EQ(stored.minMaxState, kCurveModeRandomConstants);
        EXPECT_EQ(stored.minScalar, row.minScalar);
        EXPECT_EQ(stored.scalar, row.scalar);
        // Filled with 9, which no row expects, so a getter that leaves the constants unwritten
        // fails the checks below.
        ScriptingMinMaxCurve back{-1, 0.0f, nullptr, nullptr, 9.0f, 9.0f};
        Call<CurveGetter>(row.get)(self, &back);
        EXPECT_EQ(back.constantMin, row.minScalar);
        EXPECT_EQ(back.constantMax, row.scalar);
    }
}

// A curve's multiplier call works on the scalar of the stored curve, so it must obey the same
// limits as the whole curve: -1 for the limit magnitude is stored as 0, and 1e6 for the inherit
// curve as 100000. Plain floats sit in the same table with their own rules.
TEST_F(ParticleBindings, VelocityAndForceFloatsFollowTheirRulesAndReadBack)
{
    ParticleSystem* system = NewSystem("Floats");
    ScriptingObjectPtr self = Wrapper(system);
    struct Row
    {
        const char* set;
        const char* get;
        // The stored value is expected from the native field and from the getter alike.
        float written, stored;
        std::function<float(ParticleSystem&)> field;
    };
    // Dampening appears three times to cover both ends and the middle of its range: 2 becomes 1,
    // -0.5 becomes 0 and 0.25 stays. The external multiplier keeps -2, since no rule limits it.
    const Row rows[] = {
        {lim::SetMagnitudeMultiplier, lim::GetMagnitudeMultiplier, -1.0f, 0.0f,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.magnitude.scalar; }},
        {lim::SetYMultiplier, lim::GetYMultiplier, -6.0f, 0.0f,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.y.scalar; }},
        {lim::SetDampen, lim::GetDampen, 2.0f, 1.0f,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.dampen; }},
        {lim::SetDampen, lim::GetDampen, -0.5f, 0.0f,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.dampen; }},
        {lim::SetDampen, lim::GetDampen, 0.25f, 0.25f,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.dampen; }},
        {inh::SetCurveMultiplier, inh::GetCurveMultiplier, 1e6f, 100000.0f,
         [](ParticleSystem& s) { return Modules(s).inheritVelocity.m_Curve.scalar; }},
        {inh::SetCurveMultiplier, inh::GetCurveMultiplier, -1e6f, -100000.0f,
         [](ParticleSystem& s) { return Modules(s).inheritVelocity.m_Curve.scalar; }},
        {vel::SetXMultiplier, vel::GetXMultiplier, -8e5f, -8e5f,
         [](ParticleSystem& s) { return Modules(s).velocity.x.scalar; }},
        {frc::SetZMultiplier, frc::GetZMultiplier, -3.0f, -3.0f,
         [](ParticleSystem& s) { return Modules(s).force.z.scalar; }},
        {ext::SetMultiplier, ext::GetMultiplier, -2.0f, -2.0f,
         [](ParticleSystem& s) { return Modules(s).externalForces.multiplier; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // The setter's name alone does not identify a row, because the dampening and inherit
        // multiplier setters occur more than once.
        SCOPED_TRACE(row.written);
        Call<FloatSetter>(row.set)(self, row.written);
        // All rows share one system and some write the same field, so each result has to be
        // checked before the next row overwrites it.
        EXPECT_EQ(row.field(*system), row.stored);
        EXPECT_EQ(Call<FloatGetter>(row.get)(self), row.stored);
    }
    // A null self makes the getter return 0 instead of raising. The live system holds -8e5 here,
    // so the 0 cannot have come from it.
    EXPECT_EQ(Call<FloatGetter>(vel::GetXMultiplier)(nullptr), 0.0f) << "no system";
}

TEST_F(ParticleBindings, TheInheritModeIsClampedAndFlagsAreStored)
{
    ParticleSystem* system = NewSystem("Flags");
    ScriptingObjectPtr self = Wrapper(system);
    using IntSetter = void(ScriptingObjectPtr, int32_t);
    using IntGetter = int32_t(ScriptingObjectPtr);
    struct ModeRow
    {
        int32_t written, stored;
    };
    // The modes run from 0 to 1, so 5 is stored as 1 and -2 as 0. The expected values alternate 1,
    // 0, 1, 0, so from the second row on a setter that did nothing would be caught.
    for (const ModeRow& row : {ModeRow{5, 1}, ModeRow{-2, 0}, ModeRow{1, 1}, ModeRow{0, 0}})
    {
        SCOPED_TRACE(row.written);
        Call<IntSetter>(inh::SetMode)(self, row.written);
        EXPECT_EQ(Modules(*system).inheritVelocity.m_Mode, row.stored);
        EXPECT_EQ(Call<IntGetter>(inh::GetMode)(self), row.stored);
    }
    // Each lambda reads the native flag of one particular module. That matters for the world space
    // flag, which the velocity, limit and force modules each hold separately: a call wired to the
    // wrong module would show up here.
    const particlebindings::FlagRow rows[] = {
        {vel::SetEnabled, vel::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).velocity.GetEnabled(); }},
        {vel::SetWorldSpace, vel::GetWorldSpace,
         [](ParticleSystem& s) { return Modules(s).velocity.inWorldSpace; }},
        {lim::SetEnabled, lim::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.GetEnabled(); }},
        {lim::SetSeparateAxes, lim::GetSeparateAxes,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.separateAxis; }},
        {lim::SetWorldSpace, lim::GetWorldSpace,
         [](ParticleSystem& s) { return Modules(s).clampVelocity.inWorldSpace; }},
        {inh::SetEnabled, inh::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).inheritVelocity.GetEnabled(); }},
        {frc::SetEnabled, frc::GetEnabled, [](ParticleSystem& s) { return Modules(s).force.GetEnabled(); }},
        {frc::SetWorldSpace, frc::GetWorldSpace,
         [](ParticleSystem& s) { return Modules(s).force.inWorldSpace; }},
        {frc::SetRandomized, frc::GetRandomized,
         [](ParticleSystem& s) { return Modules(s).force.randomizePerFrame; }},
        {ext::SetEnabled, ext::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).externalForces.GetEnabled(); }},
    };
    particlebindings::ExpectFlagsStoredAndReadBack(*system, self, rows);
}

// Goes through the managed module structs instead of calling the bindings by name. A struct
// fetched from the managed system carries a reference to it in m_ParticleSystem, and handing that
// reference to the struct's static methods must change the native modules.
TEST_F(ParticleBindings, TheManagedVelocityModulesActOnTheirSystem)
{
    using RazezAraruz::ParticleSystemInheritVelocityModule;
    using RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule;
    ParticleSystem* system = NewSystem("Managed");
    // The cast is not checked at run time; it relies on the wrapper being a managed ParticleSystem
    // object.
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    const ParticleSystemLimitVelocityOverLifetimeModule limit = managed->get_limitVelocityOverLifetime();
    // The struct being const does not matter, as the write goes to the system it refers to. The
    // dampening rule applies on this path too: 3 is stored as 1.
    ParticleSystemLimitVelocityOverLifetimeModule::SetDampen(limit.m_ParticleSystem, 3.0f);
    EXPECT_EQ(Modules(*system).clampVelocity.dampen, 1.0f);
    const ParticleSystemInheritVelocityModule inherit = managed->get_inheritVelocity();
    // Ties the managed enum to the native constant, so renumbering only one of them can break this
    // check.
    ParticleSystemInheritVelocityModule::SetMode(inherit.m_ParticleSystem,
                                                 RazezAraruz::ParticleSystemInheritVelocityMode::Current);
    EXPECT_EQ(Modules(*system).inheritVelocity.m_Mode, kInheritVelocityCurrent);
    RazezAraruz::ParticleSystemExternalForcesModule::SetMultiplier(
        managed->get_externalForces().m_ParticleSystem, 0.5f);
    EXPECT_EQ(Modules(*system).externalForces.multiplier, 0.5f);

    // Value initialisation leaves m_ParticleSystem null, as in a module struct that was never
    // obtained from a system.
    const RazezAraruz::ParticleSystemForceOverLifetimeModule none{};
    // A setter on such a struct must raise, and the exception is caught here so that its message
    // can be compared.
    const ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&]
        { RazezAraruz::ParticleSystemForceOverLifetimeModule::SetXMultiplier(none.m_ParticleSystem, 1.0f); });
    EXPECT_EQ(enginetests::ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    // The getter given the same null reference returns 0 without raising. Taking it from a force
    // struct makes no difference, since only the reference is passed.
    EXPECT_EQ(RazezAraruz::ParticleSystemVelocityOverLifetimeModule::GetXMultiplier(none.m_ParticleSystem),
              0.0f);
}
} // namespace
