// The module values' managed properties on a live system: every row writes through a property and
// reads back through a property (its own or its second name), seeing the value the native side keeps
// after its clamp; a default module value reaches the native side unchecked, whose setters and curve
// getters raise the module message while plain getters answer zero.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"

namespace
{
using particlebindings::GetNamed;
using particlebindings::ParticleBindings;
using particlebindings::SetNamed;
using Managed = RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemSimulationSpace;

// One property round: the write, the read (as a double) and what the read must see.
struct Round
{
    // Used only as the trace text, so it can name the written value or a second property name as
    // well; nothing looks a property up by it.
    const char* property;
    // May do nothing: a row with an empty write checks another component of the value that an
    // earlier row stored.
    std::function<void(Managed&)> write;
    // Bool, integer, float and enum results are all widened to double so that one table can hold
    // them. The widening is exact, because a 32-bit integer or a float fits a double without
    // rounding.
    std::function<double(Managed&)> read;
    // Compared exactly, with no tolerance. A bound that float cannot hold exactly has to be
    // spelled as a widened float: double(0.05f) differs from the double 0.05, while 0.25 or 0.5 is
    // the same number in both types.
    double expected;
};

// Gives the curve test values whose two ends differ, so a read that mixed up the minimum and the
// maximum would be noticed.
ParticleSystemMinMaxCurve TwoConstants(float lo, float hi)
{
    // The empty braces zero the fields that are not assigned below, which leaves both curve
    // pointers null. Without them the setter would be handed indeterminate pointers.
    ParticleSystemMinMaxCurve curve{};
    curve.m_Mode = RazezAraruz::ParticleSystemCurveMode::TwoConstants;
    curve.m_CurveMultiplier = 1.0f;
    curve.m_ConstantMin = lo;
    curve.m_ConstantMax = hi;
    return curve;
}

// Gives an enum's numeric value for a row's read, so ParticleSystemSimulationSpace::World compares
// as 1.0. Going through the number also allows values without an enumerator, such as the 5 cast to
// a collision type in the clamp rows.
template <class E>
double Code(E value)
{
    return static_cast<double>(static_cast<std::int32_t>(value));
}

// Runs the rows in the order listed, on one object, and never undoes a write. A row may therefore
// depend on what an earlier row left behind, so reordering or removing rows can change what later
// ones see. The list is only a view of its rows, which live until the calling statement ends and
// so outlast the loop.
void ExpectRounds(Managed& managed, std::initializer_list<Round> rounds)
{
    for (const Round& round : rounds)
    {
        // The trace lasts for one pass of the loop, so a failure carries the name of its own row
        // only.
        SCOPED_TRACE(round.property);
        round.write(managed);
        // A non-fatal check: after a mismatch the remaining rows still run, and one run reports
        // all the properties that differ.
        EXPECT_EQ(round.read(managed), round.expected);
    }
}

// Writes mostly out-of-range values and expects the bound that the native side puts in their
// place: a particle count of -3 reads back as 0, an arc of 400 as 360, and an octave count as 1
// for 0 and as 4 for 9. A few rows write valid values instead, such as the layer mask with all
// bits set, which has to come back as -1 and not as a clamped or unsigned number.
TEST_F(ParticleBindings, ModulePropertiesKeepTheNativeClamps)
{
    ParticleSystem* system = NewSystem("Clamps");
    // The wrapper is the managed object for this system, so the property calls below act on the
    // native system just made.
    auto* managed = static_cast<Managed*>(Wrapper(system));
    // Far beyond the noise limit, so its negative must come back as -100000. The variable is const
    // but not constexpr, so the lambda that reads it has to capture it.
    const float huge = 1e30f;
    // All rows share this one system. Rows that mention two names write through one and read
    // through the other, which proves that both reach the same native value: 250000 written to
    // strengthXMultiplier is read from strengthMultiplier as 100000.
    ExpectRounds(
        *managed,
        {
            {"ForceOverLifetime.space 2",
             [](Managed& m) { m.get_forceOverLifetime().set_space(ParticleSystemSimulationSpace::Custom); },
             [](Managed& m) { return Code(m.get_forceOverLifetime().get_space()); }, 0.0},
            {"ForceOverLifetime.space 1",
             [](Managed& m) { m.get_forceOverLifetime().set_space(ParticleSystemSimulationSpace::World); },
             [](Managed& m) { return Code(m.get_forceOverLifetime().get_space()); }, 1.0},
            {"LimitVelocityOverLifetime.space 1",
             [](Managed& m)
             { m.get_limitVelocityOverLifetime().set_space(ParticleSystemSimulationSpace::World); },
             [](Managed& m) { return Code(m.get_limitVelocityOverLifetime().get_space()); }, 1.0},
            {"VelocityOverLifetime.space 2",
             [](Managed& m)
             { m.get_velocityOverLifetime().set_space(ParticleSystemSimulationSpace::Custom); },
             [](Managed& m) { return Code(m.get_velocityOverLifetime().get_space()); }, 0.0},
            {"Collision.collidesWith 0",
             [](Managed& m) { m.get_collision().set_collidesWith(RazezAraruz::LayerMask::FromInt(0)); },
             [](Managed& m)
             { return double(RazezAraruz::LayerMask::ToInt(m.get_collision().get_collidesWith())); },
             0.0},
            {"Collision.collidesWith all bits",
             [](Managed& m) { m.get_collision().set_collidesWith(RazezAraruz::LayerMask::FromInt(-1)); },
             [](Managed& m)
             { return double(RazezAraruz::LayerMask::ToInt(m.get_collision().get_collidesWith())); },
             -1.0},
            {"Collision.type 5",
             [](Managed& m)
             { m.get_collision().set_type(static_cast<RazezAraruz::ParticleSystemCollisionType>(5)); },
             [](Managed& m) { return Code(m.get_collision().get_type()); }, 1.0},
            {"Collision.sendCollisionMessages",
             [](Managed& m) { m.get_collision().set_sendCollisionMessages(true); },
             [](Managed& m) { return double(m.get_collision().get_sendCollisionMessages()); }, 1.0},
            {"Main.maxParticles -3", [](Managed& m) { m.get_main().set_maxParticles(-3); },
             [](Managed& m) { return double(m.get_main().get_maxParticles()); }, 0.0},
            {"Main.duration 0", [](Managed& m) { m.get_main().set_duration(0.0f); },
             [](Managed& m) { return double(m.get_main().get_duration()); }, double(0.05f)},
            {"Main.randomizeRotationDirection 1.5",
             [](Managed& m) { m.get_main().set_randomizeRotationDirection(1.5f); },
             [](Managed& m) { return double(m.get_main().get_randomizeRotationDirection()); }, 1.0},
            {"Main.startSizeMultiplier seen as startSizeXMultiplier",
             [](Managed& m) { SetNamed(m.get_main(), "set_startSizeMultiplier", 0.25f); },
             [](Managed& m) { return double(m.get_main().get_startSizeXMultiplier()); }, 0.25},
            {"Main.startRotationZMultiplier seen as startRotationMultiplier",
             [](Managed& m) { m.get_main().set_startRotationZMultiplier(0.5f); },
             [](Managed& m) { return double(GetNamed<float>(m.get_main(), "get_startRotationMultiplier")); },
             0.5},
            {"Noise.octaveCount 0", [](Managed& m) { m.get_noise().set_octaveCount(0); },
             [](Managed& m) { return double(m.get_noise().get_octaveCount()); }, 1.0},
            {"Noise.octaveCount 9", [](Managed& m) { m.get_noise().set_octaveCount(9); },
             [](Managed& m) { return double(m.get_noise().get_octaveCount()); }, 4.0},
            {"Noise.strengthXMultiplier 250000 seen as strengthMultiplier",
             [](Managed& m) { m.get_noise().set_strengthXMultiplier(250000.0f); },
             [](Managed& m) { return double(GetNamed<float>(m.get_noise(), "get_strengthMultiplier")); },
             100000.0},
            {"Noise.remapMultiplier seen as remapXMultiplier",
             [huge](Managed& m) { SetNamed(m.get_noise(), "set_remapMultiplier", -huge); },
             [](Managed& m) { return double(m.get_noise().get_remapXMultiplier()); }, -100000.0},
            {"ColorBySpeed.range.x -1",
             [](Managed& m) {
                 // One write serves two rows. The x of -1 is raised to 0 and the y of 2 is kept,
                 // and the next row, whose write is empty, reads that y. The two rows have to stay
                 // in this order.
                 m.get_colorBySpeed().set_range(RazezAraruz::Vector2{-1.0f, 2.0f});
             },
             [](Managed& m) { return double(m.get_colorBySpeed().get_range().x); }, 0.0},
            {"ColorBySpeed.range.y 2", [](Managed&) {},
             [](Managed& m) { return double(m.get_colorBySpeed().get_range().y); }, 2.0},
            {"SizeBySpeed.range through its static members",
             [](Managed& m) {
                 // The static members take the system's address instead of being called on a
                 // module value. Only y is read back here: the -4 must have become 0.
                 RazezAraruz::ParticleSystemSizeBySpeedModule::SetRange(&m,
                                                                        RazezAraruz::Vector2{3.0f, -4.0f});
             },
             [](Managed& m) { return double(RazezAraruz::ParticleSystemSizeBySpeedModule::GetRange(&m).y); },
             0.0},
            {"Shape.box.x -1",
             [](Managed& m) {
                 // One write serves three rows, since the next two have empty writes. Each
                 // component is limited by itself: -1 and -2 become 0 while 3 stays, so a bad
                 // component does not cause the whole vector to be refused.
                 m.get_shape().set_box(RazezAraruz::Vector3{-1.0f, -2.0f, 3.0f});
             },
             [](Managed& m) { return double(m.get_shape().get_box().x); }, 0.0},
            {"Shape.box.y -2", [](Managed&) {}, [](Managed& m) { return double(m.get_shape().get_box().y); },
             0.0},
            {"Shape.box.z 3", [](Managed&) {}, [](Managed& m) { return double(m.get_shape().get_box().z); },
             3.0},
            {"Shape.radius 0", [](Managed& m) { m.get_shape().set_radius(0.0f); },
             [](Managed& m) { return double(m.get_shape().get_radius()); }, double(0.0001f)},
            {"Shape.arc 400", [](Managed& m) { m.get_shape().set_arc(400.0f); },
             [](Managed& m) { return double(m.get_shape().get_arc()); }, 360.0},
            {"TextureSheetAnimation.cycleCount 0",
             [](Managed& m) { m.get_textureSheetAnimation().set_cycleCount(0); },
             [](Managed& m) { return double(m.get_textureSheetAnimation().get_cycleCount()); }, 1.0},
            {"TextureSheetAnimation.numTilesX -3",
             [](Managed& m) { m.get_textureSheetAnimation().set_numTilesX(-3); },
             [](Managed& m) { return double(m.get_textureSheetAnimation().get_numTilesX()); }, 1.0},
            {"TextureSheetAnimation.frameOverTimeMultiplier 1",
             [](Managed& m) { m.get_textureSheetAnimation().set_frameOverTimeMultiplier(1.0f); },
             [](Managed& m) { return double(m.get_textureSheetAnimation().get_frameOverTimeMultiplier()); },
             double(0.9999f)},
            {"Trail.ratio 2", [](Managed& m) { m.get_trails().set_ratio(2.0f); },
             [](Managed& m) { return double(m.get_trails().get_ratio()); }, 1.0},
            {"Trigger.radiusScale 0", [](Managed& m) { m.get_trigger().set_radiusScale(0.0f); },
             [](Managed& m) { return double(m.get_trigger().get_radiusScale()); }, double(0.0001f)},
        });
}

// One in-range value per module, written through a property and read back unchanged.
TEST_F(ParticleBindings, EveryModuleRoundTripsAValueInRange)
{
    // A fresh system, so nothing that the clamp rows wrote can influence these values.
    ParticleSystem* system = NewSystem("Rounds");
    auto* managed = static_cast<Managed*>(Wrapper(system));
    // The numbers chosen here, such as 2.5, 0.75 and 0.25, are exact in float, so the expected
    // values can be plain double literals. For flags the row writes true and expects 1.0.
    ExpectRounds(
        *managed,
        {
            {"Main.simulationSpeed", [](Managed& m) { m.get_main().set_simulationSpeed(2.5f); },
             [](Managed& m) { return double(m.get_main().get_simulationSpeed()); }, 2.5},
            {"Emission.rateOverTimeMultiplier",
             [](Managed& m) { m.get_emission().set_rateOverTimeMultiplier(7.0f); },
             [](Managed& m) { return double(m.get_emission().get_rateOverTimeMultiplier()); }, 7.0},
            {"Shape.angle", [](Managed& m) { m.get_shape().set_angle(30.0f); },
             [](Managed& m) { return double(m.get_shape().get_angle()); }, 30.0},
            {"VelocityOverLifetime.yMultiplier",
             [](Managed& m) { m.get_velocityOverLifetime().set_yMultiplier(-2.0f); },
             [](Managed& m) { return double(m.get_velocityOverLifetime().get_yMultiplier()); }, -2.0},
            {"LimitVelocityOverLifetime.limitMultiplier",
             [](Managed& m) { m.get_limitVelocityOverLifetime().set_limitMultiplier(4.0f); },
             [](Managed& m) { return double(m.get_limitVelocityOverLifetime().get_limitMultiplier()); }, 4.0},
            {"LimitVelocityOverLifetime.dampen",
             [](Managed& m) { m.get_limitVelocityOverLifetime().set_dampen(0.5f); },
             [](Managed& m) { return double(m.get_limitVelocityOverLifetime().get_dampen()); }, 0.5},
            {"InheritVelocity.curveMultiplier",
             [](Managed& m) { m.get_inheritVelocity().set_curveMultiplier(0.75f); },
             [](Managed& m) { return double(m.get_inheritVelocity().get_curveMultiplier()); }, 0.75},
            {"ForceOverLifetime.randomized",
             [](Managed& m) { m.get_forceOverLifetime().set_randomized(true); },
             [](Managed& m) { return double(m.get_forceOverLifetime().get_randomized()); }, 1.0},
            {"ExternalForces.multiplier", [](Managed& m) { m.get_externalForces().set_multiplier(3.0f); },
             [](Managed& m) { return double(m.get_externalForces().get_multiplier()); }, 3.0},
            {"ColorOverLifetime.enabled", [](Managed& m) { m.get_colorOverLifetime().set_enabled(true); },
             [](Managed& m) { return double(m.get_colorOverLifetime().get_enabled()); }, 1.0},
            {"ColorBySpeed.enabled", [](Managed& m) { m.get_colorBySpeed().set_enabled(true); },
             [](Managed& m) { return double(m.get_colorBySpeed().get_enabled()); }, 1.0},
            {"SizeOverLifetime.size seen as x",
             [](Managed& m) { SetNamed(m.get_sizeOverLifetime(), "set_sizeMultiplier", 1.5f); },
             [](Managed& m) { return double(m.get_sizeOverLifetime().get_xMultiplier()); }, 1.5},
            {"SizeBySpeed.separateAxes", [](Managed& m) { m.get_sizeBySpeed().set_separateAxes(true); },
             [](Managed& m) { return double(m.get_sizeBySpeed().get_separateAxes()); }, 1.0},
            {"RotationOverLifetime.zMultiplier",
             [](Managed& m) { m.get_rotationOverLifetime().set_zMultiplier(0.5f); },
             [](Managed& m) { return double(m.get_rotationOverLifetime().get_zMultiplier()); }, 0.5},
            {"RotationBySpeed.range.y",
             [](Managed& m) {
                 // The two components differ, so reading 6 from y also shows that x and y were not
                 // swapped on the way.
                 m.get_rotationBySpeed().set_range(RazezAraruz::Vector2{1.0f, 6.0f});
             },
             [](Managed& m) { return double(m.get_rotationBySpeed().get_range().y); }, 6.0},
            {"Noise.frequency", [](Managed& m) { m.get_noise().set_frequency(2.0f); },
             [](Managed& m) { return double(m.get_noise().get_frequency()); }, 2.0},
            {"Collision.maxKillSpeed", [](Managed& m) { m.get_collision().set_maxKillSpeed(50.0f); },
             [](Managed& m) { return double(m.get_collision().get_maxKillSpeed()); }, 50.0},
            {"Trigger.inside",
             [](Managed& m)
             { m.get_trigger().set_inside(static_cast<RazezAraruz::ParticleSystemOverlapAction>(2)); },
             [](Managed& m) { return Code(m.get_trigger().get_inside()); }, 2.0},
            {"TextureSheetAnimation.uvChannelMask",
             [](Managed& m) { m.get_textureSheetAnimation().set_uvChannelMask(5); },
             [](Managed& m) { return double(m.get_textureSheetAnimation().get_uvChannelMask()); }, 5.0},
            {"Lights.maxLights", [](Managed& m) { m.get_lights().set_maxLights(12); },
             [](Managed& m) { return double(m.get_lights().get_maxLights()); }, 12.0},
            {"Trail.minVertexDistance", [](Managed& m) { m.get_trails().set_minVertexDistance(0.25f); },
             [](Managed& m) { return double(m.get_trails().get_minVertexDistance()); }, 0.25},
        });
}

// Shows that a curve crosses the boundary by value in both directions, and that curve properties
// with two names share one native setting. The written and the read curve are separate structs, so
// the fields are compared one by one.
TEST_F(ParticleBindings, CurvePropertiesCrossAsValuesStartingFromZero)
{
    ParticleSystem* system = NewSystem("Curves");
    auto* managed = static_cast<Managed*>(Wrapper(system));
    ParticleSystemMinMaxCurve written = TwoConstants(2.0f, 5.0f);
    managed->get_main().set_startLifetime(written);
    // Changing the local curve after the call is the actual probe. If the native side had kept a
    // reference to it, the read below would give 50 instead of 5.
    written.m_ConstantMax = 50.0f; // the setter took a copy
    // Taken after the local change, so that the checks below can tell a kept copy from a shared
    // struct.
    const ParticleSystemMinMaxCurve back = managed->get_main().get_startLifetime();
    EXPECT_EQ(back.m_Mode, RazezAraruz::ParticleSystemCurveMode::TwoConstants);
    EXPECT_EQ(back.m_ConstantMin, 2.0f);
    EXPECT_EQ(back.m_ConstantMax, 5.0f);
    // A curve of two constants has no curve objects, so both references must come back null and
    // not hold leftovers.
    EXPECT_EQ(back.m_CurveMin, nullptr);
    EXPECT_EQ(back.m_CurveMax, nullptr);

    // Second names of curves address one native setting.
    SetNamed(managed->get_main(), "set_startSize", TwoConstants(1.0f, 3.0f));
    // Written as startSize and read as startSizeX, so the 3 can only arrive if both names lead to
    // the same setting.
    EXPECT_EQ(managed->get_main().get_startSizeX().m_ConstantMax, 3.0f);
    managed->get_noise().set_strengthX(TwoConstants(-2.0f, 2.0f));
    // The opposite direction: written through the X name and read through the short one. The
    // negative minimum also shows that strength is not cut off at zero.
    EXPECT_EQ(GetNamed<ParticleSystemMinMaxCurve>(managed->get_noise(), "get_strength").m_ConstantMin, -2.0f);
    // The limit is written and read under the same name, so this pair is a plain round trip of the
    // maximum, 4.
    managed->get_limitVelocityOverLifetime().set_limit(TwoConstants(0.5f, 4.0f));
    EXPECT_EQ(managed->get_limitVelocityOverLifetime().get_limit().m_ConstantMax, 4.0f);
}

// Covers module values that were never obtained from a system. The first part expects an exception
// from setters and from curve or gradient getters, the second expects zero answers from plain
// getters. Script code can tell the two groups apart, so moving a property from one to the other
// changes behaviour.
TEST_F(ParticleBindings, ADefaultModuleValueIsRefusedByTheNativeSide)
{
    struct Case
    {
        const char* what;
        // Wraps the call so that it runs later, inside CatchManaged. The lambdas capture the
        // module values below by reference, which works because those outlive the table.
        std::function<void()> call;
    };
    // Value-initialised, so the module refers to no system. It can be const because the property
    // setters are const members: they write to the native system and not to the struct.
    const RazezAraruz::ParticleSystemCollisionModule collision{};
    const RazezAraruz::ParticleSystemMainModule main{};
    const RazezAraruz::ParticleSystemShapeModule shape{};
    // Mixes the kinds that must raise: setters of a flag, a float and a vector, a curve getter and
    // a gradient getter.
    const Case raising[] = {
        {"Collision.set_enabled", [&] { collision.set_enabled(true); }},
        {"Collision.get_dampen", [&] { (void)collision.get_dampen(); }},
        {"Main.set_duration", [&] { main.set_duration(1.0f); }},
        {"Main.get_startColor", [&] { (void)main.get_startColor(); }},
        {"Shape.set_box",
         [&] {
             shape.set_box(RazezAraruz::Vector3{1.0f, 1.0f, 1.0f});
         }},
    };
    for (const Case& c : raising)
    {
        SCOPED_TRACE(c.what);
        // Hands back the managed exception that the call raised, or null when it returned
        // normally, so a call that fails to raise is reported by the checks below.
        const ScriptingExceptionPtr raised = enginetests::CatchManaged(c.call);
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.NullReferenceException");
        // The text matters as well as the class, because a null reference raised elsewhere would
        // have the same class but not this message.
        EXPECT_EQ(enginetests::ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    }
    ScriptingExceptionPtr raised = nullptr;
    // All plain getters share one catch. If one of them raised, the ones after it would be
    // skipped, and the null check after the block would report it.
    raised = enginetests::CatchManaged(
        [&]
        {
            // The answers are the zero of each type: false, 0, a null reference and a vector of
            // zeros.
            EXPECT_FALSE(collision.get_enabled());
            EXPECT_EQ(main.get_maxParticles(), 0);
            EXPECT_EQ(main.get_customSimulationSpace(), nullptr);
            EXPECT_EQ(shape.get_box().x, 0.0f);
        });
    EXPECT_EQ(raised, nullptr);
}
// Follows the sub-emitter list from empty to three entries and back to two, checking the index
// limits at both ends and that removal closes the gap without mixing up the entries' data.
TEST_F(ParticleBindings, SubEmittersAreAddedAndRemovedThroughTheModuleMembers)
{
    ParticleSystem* system = NewSystem("Parent");
    auto* managed = static_cast<Managed*>(Wrapper(system));
    // Fetched once and used for the whole test. The later counts still follow each add and remove,
    // so the value acts as a handle to the system and not as a snapshot of the list.
    const RazezAraruz::ParticleSystemSubEmittersModule subEmitters = managed->get_subEmitters();

    // An empty list refuses every index, the upper bound one below the count.
    for (std::int32_t index : {0, -1})
    {
        SCOPED_TRACE(index);
        const ScriptingExceptionPtr raised =
            enginetests::CatchManaged([&] { (void)subEmitters.GetSubEmitterType(index); });
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.IndexOutOfRangeException");
        // The upper bound is the count minus one, so an empty list gives -1 and the text reads
        // "(0--1)": the first dash is the separator and the second the minus sign. Index 0 is
        // refused here just like -1.
        EXPECT_EQ(enginetests::ExceptionMessage(raised),
                  "index (" + std::to_string(index) + ") is out of bounds (0--1)");
    }

    Managed* children[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        children[i] = static_cast<Managed*>(Wrapper(NewSystem("Child")));
        // Each child gets its own type and property numbers: types 0, 1, 2 and properties 1, 3, 5.
        // The two differ within each entry, so swapped arguments would be noticed.
        subEmitters.AddSubEmitter(children[i], i, 2 * i + 1);
    }
    subEmitters.set_enabled(true);
    // Fatal on purpose, because the removal and the indexed reads below only make sense with this
    // count.
    ASSERT_EQ(subEmitters.get_subEmittersCount(), 3);
    // Removing the first entry is the case that moves all the others, which tests more than
    // dropping the last one would.
    subEmitters.RemoveSubEmitter(0);
    ASSERT_EQ(subEmitters.get_subEmittersCount(), 2);
    for (std::int32_t index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index);
        // The entries moved down by one, so index 0 now holds the second child, with type 1 and
        // properties 3, and index 1 the third, with type 2 and properties 5. The system is
        // compared by identity: the same managed object has to come back.
        EXPECT_EQ(subEmitters.GetSubEmitterSystem(index), children[index + 1]);
        EXPECT_EQ(subEmitters.GetSubEmitterType(index), index + 1);
        EXPECT_EQ(subEmitters.GetSubEmitterProperties(index), 2 * (index + 1) + 1);
    }
    // Index 2 was valid before the removal and is now one past the end, so the limits have to
    // follow the current count.
    const ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { subEmitters.RemoveSubEmitter(2); });
    EXPECT_EQ(enginetests::ExceptionMessage(raised), "index (2) is out of bounds (0-1)");
    // A refused removal must leave the list as it was.
    EXPECT_EQ(subEmitters.get_subEmittersCount(), 2);
}
} // namespace
