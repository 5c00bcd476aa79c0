// The noise, collision and trigger modules' calls on a live system: every integer and float clamp as
// rows (each bound on its own), the curve rules of each module (the signed range, the unit range,
// the bounce range), the layer mask kept as its bits, the flags, and the managed structs reaching
// their system.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"
#include "Runtime/ParticleSystem/modules/NoiseModule.h"
#include "Runtime/ParticleSystem/modules/TriggerModule.h"

namespace
{
namespace noi = icall::ParticleSystem::NoiseModule;
namespace col = icall::ParticleSystem::CollisionModule;
namespace trg = icall::ParticleSystem::TriggerModule;
using particlebindings::Call;
using particlebindings::ExpectFlagsStoredAndReadBack;
using particlebindings::FlagRow;
using particlebindings::ParticleBindings;

using FloatSetter = void(ScriptingObjectPtr, float);
using FloatGetter = float(ScriptingObjectPtr);
using IntSetter = void(ScriptingObjectPtr, int32_t);
using IntGetter = int32_t(ScriptingObjectPtr);
using CurveCall = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);

// The reference lets the row lambdas below read the system's live modules after each setter has
// run. A copy would show the values from before the call.
ParticleModuleSet& Modules(ParticleSystem& system)
{
    return system.GetModules();
}

// A row gives the setter, the getter, the value written, the value expected and the field reached.
// The helper compares both the engine field and the getter with the expected value, so a clamp
// applied only while reading would not pass. The rows share one system and run in order.
TEST_F(ParticleBindings, NoiseCollisionAndTriggerIntegersAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Integers");
    ScriptingObjectPtr self = Wrapper(system);
    using Row = particlebindings::ValueRow<int32_t>;
    const auto octaves = [](ParticleSystem& s) { return Modules(s).noise.octaves; };
    const auto noiseQuality = [](ParticleSystem& s) { return Modules(s).noise.quality; };
    const auto type = [](ParticleSystem& s) { return Modules(s).collision.type; };
    const auto mode = [](ParticleSystem& s) { return Modules(s).collision.collisionMode; };
    const auto shapes = [](ParticleSystem& s) { return Modules(s).collision.maxCollisionShapes; };
    const auto collisionQuality = [](ParticleSystem& s) { return Modules(s).collision.quality; };
    // The rows show the ranges through values just past or well past each end. Octaves stay within
    // 1 to 4: 0 becomes 1, 9 becomes 4 and 3 is kept. Both qualities and the trigger actions stop
    // at 0 and 2, the collision type and mode at 0 and 1. The shape count has a floor of 0, and
    // 100000 passes unchanged.
    const Row rows[] = {
        {noi::SetOctaveCount, noi::GetOctaveCount, 0, 1, octaves},
        {noi::SetOctaveCount, noi::GetOctaveCount, 9, 4, octaves},
        {noi::SetOctaveCount, noi::GetOctaveCount, 3, 3, octaves},
        {noi::SetQuality, noi::GetQuality, 3, 2, noiseQuality},
        {noi::SetQuality, noi::GetQuality, -1, 0, noiseQuality},
        {noi::SetQuality, noi::GetQuality, 1, 1, noiseQuality},
        {col::SetType, col::GetType, 2, 1, type},
        {col::SetType, col::GetType, -5, 0, type},
        {col::SetMode, col::GetMode, 7, 1, mode},
        {col::SetMode, col::GetMode, 0, 0, mode},
        {col::SetMaxCollisionShapes, col::GetMaxCollisionShapes, -1, 0, shapes},
        {col::SetMaxCollisionShapes, col::GetMaxCollisionShapes, 100000, 100000, shapes},
        {col::SetQuality, col::GetQuality, 3, 2, collisionQuality},
        {col::SetQuality, col::GetQuality, -2, 0, collisionQuality},
        {trg::SetInside, trg::GetInside, 3, 2, [](ParticleSystem& s) { return Modules(s).trigger.inside; }},
        {trg::SetOutside, trg::GetOutside, -1, 0,
         [](ParticleSystem& s) { return Modules(s).trigger.outside; }},
        {trg::SetEnter, trg::GetEnter, 1, 1, [](ParticleSystem& s) { return Modules(s).trigger.enter; }},
        {trg::SetExit, trg::GetExit, 9, 2, [](ParticleSystem& s) { return Modules(s).trigger.exit; }},
    };
    // The value type is written out because a plain array does not let the compiler deduce the
    // element type of a span parameter.
    particlebindings::ExpectValuesStoredAndReadBack<int32_t>(*system, self, rows);

    // The layer mask keeps its bits as given.
    Call<IntSetter>(col::SetCollidesWith)(self, -1);
    // Writing -1 must leave all 32 bits set in the unsigned field, and the getter must return the
    // same bits as -1. A clamp at 0, as the other integers have, would lose the mask for every
    // layer.
    EXPECT_EQ(Modules(*system).collision.collidesWith, 0xFFFFFFFFu);
    EXPECT_EQ(Call<IntGetter>(col::GetCollidesWith)(self), -1);
    Call<IntSetter>(col::SetCollidesWith)(self, 0x20);
    // The second write replaces the mask: only bit 5 remains of the full mask stored before.
    EXPECT_EQ(Modules(*system).collision.collidesWith, 0x20u);
    // The stored mask is still 0x20 at this point, so the 0 comes from the missing object and not
    // from this system.
    EXPECT_EQ(Call<IntGetter>(col::GetCollidesWith)(nullptr), 0) << "no system";
}

// These are exact comparisons, which hold because a clamped value becomes the bound itself and a
// value within range is stored untouched. No arithmetic is done on it that could round.
TEST_F(ParticleBindings, NoiseCollisionAndTriggerFloatsAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Floats");
    ScriptingObjectPtr self = Wrapper(system);
    using Row = particlebindings::ValueRow<float>;
    const auto frequency = [](ParticleSystem& s) { return Modules(s).noise.frequency; };
    const auto octaveScale = [](ParticleSystem& s) { return Modules(s).noise.octaveScale; };
    const auto octaveMultiplier = [](ParticleSystem& s) { return Modules(s).noise.octaveMultiplier; };
    const auto voxel = [](ParticleSystem& s) { return Modules(s).collision.voxelSize; };
    const auto collisionRadius = [](ParticleSystem& s) { return Modules(s).collision.radiusScale; };
    // Different kinds of bound meet here. Noise multipliers have a signed range, so -2e5 becomes
    // -100000 and -3 is kept. Dampen, bounce and kill speeds stop at 0 below, while bounce stops
    // at 2 and lifetime loss at 1 above. Frequency, voxel size and both radius scales have a floor
    // of 0.0001, so writing 0 or less still leaves a positive number. The X strength lives in the
    // field named strength, as there is no strengthX in the rows.
    const Row rows[] = {
        {noi::SetFrequency, noi::GetFrequency, 0.0f, 0.0001f, frequency},
        {noi::SetFrequency, noi::GetFrequency, 2e5f, 100000.0f, frequency},
        {noi::SetFrequency, noi::GetFrequency, 3.5f, 3.5f, frequency},
        {noi::SetOctaveScale, noi::GetOctaveScale, 0.5f, 1.0f, octaveScale},
        {noi::SetOctaveScale, noi::GetOctaveScale, 10.0f, 4.0f, octaveScale},
        {noi::SetOctaveMultiplier, noi::GetOctaveMultiplier, 1.5f, 1.0f, octaveMultiplier},
        {noi::SetOctaveMultiplier, noi::GetOctaveMultiplier, -0.5f, 0.0f, octaveMultiplier},
        {noi::SetStrengthXMultiplier, noi::GetStrengthXMultiplier, 2e5f, 100000.0f,
         [](ParticleSystem& s) { return Modules(s).noise.strength.scalar; }},
        {noi::SetStrengthZMultiplier, noi::GetStrengthZMultiplier, -2e5f, -100000.0f,
         [](ParticleSystem& s) { return Modules(s).noise.strengthZ.scalar; }},
        {noi::SetScrollSpeedMultiplier, noi::GetScrollSpeedMultiplier, -3.0f, -3.0f,
         [](ParticleSystem& s) { return Modules(s).noise.scrollSpeed.scalar; }},
        {noi::SetRemapYMultiplier, noi::GetRemapYMultiplier, 5e5f, 100000.0f,
         [](ParticleSystem& s) { return Modules(s).noise.remapY.scalar; }},
        {col::SetDampenMultiplier, col::GetDampenMultiplier, -1.0f, 0.0f,
         [](ParticleSystem& s) { return Modules(s).collision.m_Dampen.scalar; }},
        {col::SetBounceMultiplier, col::GetBounceMultiplier, 3.0f, 2.0f,
         [](ParticleSystem& s) { return Modules(s).collision.m_Bounce.scalar; }},
        {col::SetLifetimeLossMultiplier, col::GetLifetimeLossMultiplier, 1.5f, 1.0f,
         [](ParticleSystem& s) { return Modules(s).collision.m_EnergyLossOnCollision.scalar; }},
        {col::SetMinKillSpeed, col::GetMinKillSpeed, -1.0f, 0.0f,
         [](ParticleSystem& s) { return Modules(s).collision.minKillSpeed; }},
        {col::SetMaxKillSpeed, col::GetMaxKillSpeed, -4.0f, 0.0f,
         [](ParticleSystem& s) { return Modules(s).collision.maxKillSpeed; }},
        {col::SetVoxelSize, col::GetVoxelSize, 0.0f, 0.0001f, voxel},
        {col::SetVoxelSize, col::GetVoxelSize, 7.0f, 7.0f, voxel},
        {col::SetRadiusScale, col::GetRadiusScale, -1.0f, 0.0001f, collisionRadius},
        {col::SetRadiusScale, col::GetRadiusScale, 2.0f, 2.0f, collisionRadius},
        {trg::SetRadiusScale, trg::GetRadiusScale, -1.0f, 0.0001f,
         [](ParticleSystem& s) { return Modules(s).trigger.radiusScale; }},
    };
    particlebindings::ExpectValuesStoredAndReadBack<float>(*system, self, rows);

    // The kill speeds are clamped on their own: a minimum above the maximum is kept.
    Call<FloatSetter>(col::SetMaxKillSpeed)(self, 2.0f);
    // The maximum is already 2 when 5 is written. Had the minimum been limited by the maximum it
    // would read 2, and had it pushed the maximum up, that would read 5; the two checks below rule
    // out both.
    Call<FloatSetter>(col::SetMinKillSpeed)(self, 5.0f);
    EXPECT_EQ(Modules(*system).collision.minKillSpeed, 5.0f);
    EXPECT_EQ(Modules(*system).collision.maxKillSpeed, 2.0f);
    // 0 lies below the floor of 0.0001 that the setter enforces, so this result cannot be mistaken
    // for a stored frequency.
    EXPECT_EQ(Call<FloatGetter>(noi::GetFrequency)(nullptr), 0.0f) << "no system";
}

// The helper writes two constants, checks the scalars in the engine's curve and reads the value
// back into a struct prefilled with mode -1 and constants of 9. A getter that left one of those
// members unwritten would therefore be noticed.
TEST_F(ParticleBindings, NoiseAndCollisionCurvesFollowTheirPropertysRange)
{
    ParticleSystem* system = NewSystem("Curves");
    ScriptingObjectPtr self = Wrapper(system);
    using Row = particlebindings::CurveRow;
    // Each constant is clamped on its own and the pair is not sorted: scroll speed given 1e6 and
    // -1e6 stores 100000 as the lower scalar and -100000 as the upper. Bounce turns -1 and 3 into
    // 0 and 2, while dampen and lifetime loss stay within 0 to 1. The lambdas state a reference
    // return type because they would otherwise return a copy, which cannot bind to the reference
    // the row's function returns.
    const Row rows[] = {
        {noi::SetStrengthX, noi::GetStrengthX, kCurveModeRandomConstants, -2e5f, 2e5f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).noise.strength; }, -100000.0f, 100000.0f},
        {noi::SetStrengthY, noi::GetStrengthY, kCurveModeRandomConstants, -3.0f, 4.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).noise.strengthY; }, -3.0f, 4.0f},
        {noi::SetScrollSpeed, noi::GetScrollSpeed, kCurveModeRandomConstants, 1e6f, -1e6f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).noise.scrollSpeed; }, 100000.0f,
         -100000.0f},
        {noi::SetRemapZ, noi::GetRemapZ, kCurveModeRandomConstants, -5e5f, 0.5f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).noise.remapZ; }, -100000.0f, 0.5f},
        {col::SetBounce, col::GetBounce, kCurveModeRandomConstants, -1.0f, 3.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).collision.m_Bounce; }, 0.0f, 2.0f},
        {col::SetDampen, col::GetDampen, kCurveModeRandomConstants, -1.0f, 0.5f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).collision.m_Dampen; }, 0.0f, 0.5f},
        {col::SetLifetimeLoss, col::GetLifetimeLoss, kCurveModeRandomConstants, 0.25f, 1.5f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).collision.m_EnergyLossOnCollision; },
         0.25f, 1.0f},
    };
    particlebindings::ExpectCurvesStoredAndReadBack(*system, self, rows);

    // A single constant above the bounce range: the constant is clamped, the mode kept.
    ScriptingMinMaxCurve bounce{kCurveModeConstant, 1.0f, nullptr, nullptr, 0.0f, 3.0f};
    // In constant mode the value is carried by the last member of the struct, here 3, and the
    // lower constant stays 0. The rows above cover the mode with two constants, so this call
    // covers the other.
    Call<CurveCall>(col::SetBounce)(self, &bounce);
    // The mode is checked along with the scalar because clamping must not turn a single constant
    // into another kind of curve.
    EXPECT_EQ(Modules(*system).collision.m_Bounce.minMaxState, kCurveModeConstant);
    EXPECT_EQ(Modules(*system).collision.m_Bounce.scalar, 2.0f);
}

// The helper writes true, false and true again. Whatever the flag holds at first, at least two
// writes have to change it, so a setter that does nothing or works in one direction is caught.
TEST_F(ParticleBindings, NoiseCollisionAndTriggerFlagsAreStoredAndReadBack)
{
    ParticleSystem* system = NewSystem("Flags");
    ScriptingObjectPtr self = Wrapper(system);
    // The enabled flags are read through the modules' GetEnabled, the others straight from their
    // fields. Each setter is thus checked against the engine's state and not just against its own
    // getter.
    const FlagRow rows[] = {
        {noi::SetEnabled, noi::GetEnabled, [](ParticleSystem& s) { return Modules(s).noise.GetEnabled(); }},
        {noi::SetSeparateAxes, noi::GetSeparateAxes,
         [](ParticleSystem& s) { return Modules(s).noise.separateAxes; }},
        {noi::SetDamping, noi::GetDamping, [](ParticleSystem& s) { return Modules(s).noise.damping; }},
        {noi::SetRemapEnabled, noi::GetRemapEnabled,
         [](ParticleSystem& s) { return Modules(s).noise.remapEnabled; }},
        {col::SetEnabled, col::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).collision.GetEnabled(); }},
        {col::SetEnableDynamicColliders, col::GetEnableDynamicColliders,
         [](ParticleSystem& s) { return Modules(s).collision.collidesWithDynamic; }},
        {col::SetUsesCollisionMessages, col::GetUsesCollisionMessages,
         [](ParticleSystem& s) { return Modules(s).collision.collisionMessages; }},
        {trg::SetEnabled, trg::GetEnabled, [](ParticleSystem& s) { return Modules(s).trigger.GetEnabled(); }},
    };
    ExpectFlagsStoredAndReadBack(*system, self, rows);
}

// This goes through the managed classes instead of looking calls up by text. The wrapper's
// property returns a module value, whose m_ParticleSystem is passed to the static call, and the
// result is then read from the native modules.
TEST_F(ParticleBindings, TheManagedNoiseCollisionAndTriggerModulesActOnTheirSystem)
{
    using RazezAraruz::ParticleSystemCollisionModule;
    using RazezAraruz::ParticleSystemNoiseModule;
    using RazezAraruz::ParticleSystemTriggerModule;
    ParticleSystem* system = NewSystem("Managed");
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    ParticleSystemNoiseModule::SetOctaveCount(managed->get_noise().m_ParticleSystem, 9);
    // The managed path ends in the same clamp as the direct call: 9 octaves are stored as 4.
    EXPECT_EQ(Modules(*system).noise.octaves, 4);
    ParticleSystemCollisionModule::SetType(managed->get_collision().m_ParticleSystem,
                                           RazezAraruz::ParticleSystemCollisionType::World);
    // Comparing with the engine's own constant shows that the managed enumerator and the native
    // value stand for the same number. The trigger action below is checked in the same way.
    EXPECT_EQ(Modules(*system).collision.type, kParticleCollisionWorld);
    // Nothing in this test has set the mode, so this reads the value a new system starts with.
    EXPECT_EQ(ParticleSystemCollisionModule::GetMode(managed->get_collision().m_ParticleSystem),
              RazezAraruz::ParticleSystemCollisionMode::Collision3D);
    ParticleSystemTriggerModule::SetEnter(managed->get_trigger().m_ParticleSystem,
                                          RazezAraruz::ParticleSystemOverlapAction::Callback);
    EXPECT_EQ(Modules(*system).trigger.enter, kOverlapActionCallback);

    // Value initialization leaves the module without a system, as a default-constructed struct in
    // a script would be.
    const ParticleSystemTriggerModule none{};
    // A setter with no system raises a managed exception, which CatchManaged hands back so that
    // its message can be compared.
    const ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&] { ParticleSystemTriggerModule::SetRadiusScale(none.m_ParticleSystem, 1.0f); });
    EXPECT_EQ(enginetests::ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    // Getters differ from the setter here: with no system they return a default, Ignore for the
    // action and false for the flag, and the test expects no exception from them.
    EXPECT_EQ(ParticleSystemTriggerModule::GetInside(none.m_ParticleSystem),
              RazezAraruz::ParticleSystemOverlapAction::Ignore);
    EXPECT_FALSE(ParticleSystemNoiseModule::GetEnabled(none.m_ParticleSystem));
}
} // namespace
