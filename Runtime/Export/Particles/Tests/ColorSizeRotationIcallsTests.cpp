// The colour, size and rotation modules' calls on a live system: the speed ranges (each end kept at 0
// or above, on its own), the axis each curve and multiplier call reaches (the size modules' X and the
// rotation modules' Z in "curve"), curves and multipliers stored unclamped, the gradient setters'
// default gradient, the flags, and the managed structs reaching their system.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"

namespace
{
namespace col = icall::ParticleSystem::ColorOverLifetimeModule;
namespace cbs = icall::ParticleSystem::ColorBySpeedModule;
namespace siz = icall::ParticleSystem::SizeOverLifetimeModule;
namespace sbs = icall::ParticleSystem::SizeBySpeedModule;
namespace rot = icall::ParticleSystem::RotationOverLifetimeModule;
namespace rbs = icall::ParticleSystem::RotationBySpeedModule;
using particlebindings::Call;
using particlebindings::ExpectFlagsStoredAndReadBack;
using particlebindings::FlagRow;
using particlebindings::ParticleBindings;

using FloatSetter = void(ScriptingObjectPtr, float);
using FloatGetter = float(ScriptingObjectPtr);
using CurveCall = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
using GradientCall = void(ScriptingObjectPtr, ScriptingMinMaxGradient*);
using RangeCall = void(ScriptingObjectPtr, Vector2f*);
using CurveField = std::function<MinMaxCurve&(ParticleSystem&)>;

// Hands out a reference into the live system, so the tests see what a script call stored without
// going through the matching getter. A setter and a getter that were wrong in the same way would
// still be caught by a look at this state. The reference is good only while the system exists.
ParticleModuleSet& Modules(ParticleSystem& system)
{
    return system.GetModules();
}

// Writes a range through the script call, checks the module's own field, then reads it back
// through the getter. The two ends are independent: {10, 2} stays {10, 2}, so a range may be
// stored with its first end above its second, and nothing sorts or swaps them.
TEST_F(ParticleBindings, SpeedRangesKeepEachEndAtZeroOrAbove)
{
    ParticleSystem* system = NewSystem("Ranges");
    ScriptingObjectPtr self = Wrapper(system);
    // One write and its expected result. The field accessor returns a reference into the system
    // passed to it, so a row holds no pointer to a module and is evaluated afresh at each check.
    struct Row
    {
        const char* set;
        const char* get;
        Vector2f written, stored;
        std::function<Vector2f&(ParticleSystem&)> field;
    };
    // The trailing return type is needed: without it the lambda would return a copy, which cannot
    // bind to the Vector2f& that the row's std::function promises. The accessors in the later
    // tests spell theirs out for the same reason.
    const auto colour = [](ParticleSystem& s) -> Vector2f& { return Modules(s).colorBySpeed.range; };
    const auto size = [](ParticleSystem& s) -> Vector2f& { return Modules(s).sizeBySpeed.range; };
    const auto rotation = [](ParticleSystem& s) -> Vector2f& { return Modules(s).rotationBySpeed.range; };
    // The rows run in order on one system, so the second row of a module overwrites what its first
    // row left. Between them they put a negative value at the first end, at the second end and at
    // both: {-2, -1} becomes {0, 0}.
    const Row rows[] = {
        {cbs::INTERNAL_CALL_SetRange, cbs::INTERNAL_CALL_GetRange, {-1.0f, 5.0f}, {0.0f, 5.0f}, colour},
        {cbs::INTERNAL_CALL_SetRange, cbs::INTERNAL_CALL_GetRange, {10.0f, 2.0f}, {10.0f, 2.0f}, colour},
        {sbs::INTERNAL_CALL_SetRange, sbs::INTERNAL_CALL_GetRange, {3.0f, -4.0f}, {3.0f, 0.0f}, size},
        {sbs::INTERNAL_CALL_SetRange, sbs::INTERNAL_CALL_GetRange, {-2.0f, -1.0f}, {0.0f, 0.0f}, size},
        {rbs::INTERNAL_CALL_SetRange, rbs::INTERNAL_CALL_GetRange, {0.5f, 0.25f}, {0.5f, 0.25f}, rotation},
        {rbs::INTERNAL_CALL_SetRange, rbs::INTERNAL_CALL_GetRange, {-7.0f, 8.0f}, {0.0f, 8.0f}, rotation},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // Two rows share each setter name, so the written x is traced as well to tell which of
        // them failed.
        SCOPED_TRACE(row.written.x);
        // The call takes a non-const pointer and the row is const, so it gets a local copy.
        Vector2f written = row.written;
        Call<RangeCall>(row.set)(self, &written);
        EXPECT_EQ(row.field(*system).x, row.stored.x);
        EXPECT_EQ(row.field(*system).y, row.stored.y);
        // 9 is not an expected value in any row, so a getter that left its output alone would fail
        // the comparison.
        Vector2f back(9.0f, 9.0f);
        Call<RangeCall>(row.get)(self, &back);
        EXPECT_EQ(back.x, row.stored.x);
        EXPECT_EQ(back.y, row.stored.y);
    }
    // The getters are called with no system at all. They must still fill the output, so a caller's
    // old contents do not pass for a range.
    for (const char* get :
         {cbs::INTERNAL_CALL_GetRange, sbs::INTERNAL_CALL_GetRange, rbs::INTERNAL_CALL_GetRange})
    {
        SCOPED_TRACE(get);
        Vector2f back(9.0f, 9.0f);
        // CatchManaged gives back the exception raised inside the lambda, or null when there was
        // none. Null is required here: a range getter answers without a system instead of raising,
        // unlike the setter tried at the end of the managed test.
        const ScriptingExceptionPtr raised =
            enginetests::CatchManaged([&] { Call<RangeCall>(get)(nullptr, &back); });
        EXPECT_EQ(raised, nullptr);
        EXPECT_EQ(back.x, 0.0f) << "the zero vector without a system";
        EXPECT_EQ(back.y, 0.0f);
    }
}

// Each curve call writes its own axis and no other; the values are stored as given.
TEST_F(ParticleBindings, SizeAndRotationCurvesReachTheirAxisUnclamped)
{
    ParticleSystem* system = NewSystem("Axes");
    ScriptingObjectPtr self = Wrapper(system);
    // Pairs one axis's calls with the curve they must reach and the two sibling curves of the same
    // module that they must leave alone.
    struct Row
    {
        const char* set;
        const char* get;
        CurveField field;
        CurveField others[2];
    };
    const auto sizeX = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).size.curve; };
    const auto sizeY = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).size.y; };
    const auto sizeZ = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).size.z; };
    const auto sbsX = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).sizeBySpeed.curve; };
    const auto sbsY = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).sizeBySpeed.y; };
    const auto sbsZ = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).sizeBySpeed.z; };
    const auto rotX = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotation.x; };
    const auto rotY = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotation.y; };
    const auto rotZ = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotation.curve; };
    const auto rbsX = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotationBySpeed.x; };
    const auto rbsY = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotationBySpeed.y; };
    const auto rbsZ = [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotationBySpeed.curve; };
    // Four modules with three axes each make twelve rows. The accessors pin the mapping: if SetZ
    // of a rotation module wrote x instead of curve, both the field check and the check on the
    // other axes would fail.
    const Row rows[] = {
        {siz::SetX, siz::GetX, sizeX, {sizeY, sizeZ}}, {siz::SetY, siz::GetY, sizeY, {sizeX, sizeZ}},
        {siz::SetZ, siz::GetZ, sizeZ, {sizeX, sizeY}}, {sbs::SetX, sbs::GetX, sbsX, {sbsY, sbsZ}},
        {sbs::SetY, sbs::GetY, sbsY, {sbsX, sbsZ}},    {sbs::SetZ, sbs::GetZ, sbsZ, {sbsX, sbsY}},
        {rot::SetX, rot::GetX, rotX, {rotY, rotZ}},    {rot::SetY, rot::GetY, rotY, {rotX, rotZ}},
        {rot::SetZ, rot::GetZ, rotZ, {rotX, rotY}},    {rbs::SetX, rbs::GetX, rbsX, {rbsY, rbsZ}},
        {rbs::SetY, rbs::GetY, rbsY, {rbsX, rbsZ}},    {rbs::SetZ, rbs::GetZ, rbsZ, {rbsX, rbsY}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // The siblings are reset for every row because earlier rows wrote to them. After the size
        // X row, size.curve holds random constants, and without this reset the Y row would find
        // that leftover and report a change it did not cause.
        for (const CurveField& other : row.others)
            MinMaxCurveInit(other(*system), kCurveModeConstant, 0.5f);
        // In this mode constantMin goes to minScalar and constantMax to scalar, which lets one
        // call check both. The values are large and of opposite sign, so a floor at 0 would show
        // in the first and a modest upper limit in the second.
        ScriptingMinMaxCurve value{kCurveModeRandomConstants, 1.0f, nullptr, nullptr, -2e6f, 3e6f};
        Call<CurveCall>(row.set)(self, &value);
        const MinMaxCurve& stored = row.field(*system);
        EXPECT_EQ(stored.minMaxState, kCurveModeRandomConstants);
        EXPECT_EQ(stored.minScalar, -2e6f) << "no clamp";
        EXPECT_EQ(stored.scalar, 3e6f);
        for (const CurveField& other : row.others)
        {
            EXPECT_EQ(other(*system).minMaxState, kCurveModeConstant) << "another axis is untouched";
            EXPECT_EQ(other(*system).scalar, 0.5f);
        }
        // Starts from mode -1 and zero constants, none of which is expected back, so the getter
        // has to write all three compared members.
        ScriptingMinMaxCurve back{-1, 0.0f, nullptr, nullptr, 0.0f, 0.0f};
        Call<CurveCall>(row.get)(self, &back);
        EXPECT_EQ(back.mode, kCurveModeRandomConstants);
        EXPECT_EQ(back.constantMin, -2e6f);
        EXPECT_EQ(back.constantMax, 3e6f);
    }
}

// A multiplier call sets the scalar of one axis's curve and nothing else that is checked here. The
// rows sample the axes, with all three for size over lifetime and two for each of the other
// modules, so a change to an axis without a row needs a row of its own.
TEST_F(ParticleBindings, SizeAndRotationMultipliersReachTheirAxisAsGiven)
{
    ParticleSystem* system = NewSystem("Multipliers");
    ScriptingObjectPtr self = Wrapper(system);
    struct Row
    {
        const char* set;
        const char* get;
        float written;
        CurveField field;
    };
    // Negative and very large values are mixed in on purpose of the rule that nothing is clamped:
    // -3 must stay -3 and 1e7 must stay 1e7. The written value is also the expected one, so exact
    // float comparison is right.
    const Row rows[] = {
        {siz::SetXMultiplier, siz::GetXMultiplier, -3.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).size.curve; }},
        {siz::SetYMultiplier, siz::GetYMultiplier, 2e6f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).size.y; }},
        {siz::SetZMultiplier, siz::GetZMultiplier, 0.25f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).size.z; }},
        {sbs::SetXMultiplier, sbs::GetXMultiplier, -1.5f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).sizeBySpeed.curve; }},
        {sbs::SetZMultiplier, sbs::GetZMultiplier, 7.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).sizeBySpeed.z; }},
        {rot::SetXMultiplier, rot::GetXMultiplier, -4e3f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotation.x; }},
        {rot::SetZMultiplier, rot::GetZMultiplier, 5e3f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotation.curve; }},
        {rbs::SetYMultiplier, rbs::GetYMultiplier, -2.0f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotationBySpeed.y; }},
        {rbs::SetZMultiplier, rbs::GetZMultiplier, 1e7f,
         [](ParticleSystem& s) -> MinMaxCurve& { return Modules(s).rotationBySpeed.curve; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // Taken before the call, so the later comparison holds whichever mode a new system's curve
        // starts in.
        const uint16_t mode = row.field(*system).minMaxState;
        Call<FloatSetter>(row.set)(self, row.written);
        EXPECT_EQ(row.field(*system).scalar, row.written);
        EXPECT_EQ(row.field(*system).minMaxState, mode) << "the multiplier never changes the mode";
        EXPECT_EQ(Call<FloatGetter>(row.get)(self), row.written);
    }
    // The float getter answers 0 for a null system, in line with the zero vector from the range
    // getters.
    EXPECT_EQ(Call<FloatGetter>(rot::GetZMultiplier)(nullptr), 0.0f) << "no system";
}

// A gradient mode that takes the max gradient with no gradient object stores the default gradient.
TEST_F(ParticleBindings, ColourGradientsWithoutAnObjectTakeTheDefaultGradient)
{
    ParticleSystem* system = NewSystem("Colours");
    ScriptingObjectPtr self = Wrapper(system);
    // Needs no expected value per row: both colour modules must end with the same default
    // gradient.
    struct Row
    {
        const char* set;
        std::function<MinMaxGradient&(ParticleSystem&)> field;
    };
    const Row rows[] = {
        {col::SetColor, [](ParticleSystem& s) -> MinMaxGradient& { return Modules(s).color.gradient; }},
        {cbs::SetColor,
         [](ParticleSystem& s) -> MinMaxGradient& { return Modules(s).colorBySpeed.gradient; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // The reference stays bound to the module's gradient across the call. The pointer inside
        // it is read again afterwards, since the setter may replace the object it points to.
        MinMaxGradient& gradient = row.field(*system);
        // The old state is made clearly different from the default: three colour keys, the first
        // one red and half transparent. If the setter kept the old gradient, the key count and the
        // g, b and a checks would fail.
        MinMaxGradientSetMode(gradient, kGradientModeGradient);
        Gradient& before = MinMaxGradientEditMaxGradient(gradient);
        before.m_NumColorKeys = 3;
        before.m_Keys[0] = StoredColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f);
        // Both gradient pointers are null, while the mode is one that needs the max gradient. This
        // is the combination the default is for.
        ScriptingMinMaxGradient value{kGradientModeRandomFromGradient, nullptr, nullptr, {}, {}};
        Call<GradientCall>(row.set)(self, &value);
        EXPECT_EQ(gradient.minMaxState, kGradientModeRandomFromGradient);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(gradient.maxGradient, nullptr);
        const Gradient& stored = *gradient.maxGradient;
        // The default has two colour keys and two alpha keys, opaque white at both ends, so it
        // leaves a colour multiplied by it unchanged.
        EXPECT_EQ(stored.m_NumColorKeys, 2);
        EXPECT_EQ(stored.m_NumAlphaKeys, 2);
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(stored.m_Keys[k].r, 1.0f);
            EXPECT_EQ(stored.m_Keys[k].g, 1.0f);
            EXPECT_EQ(stored.m_Keys[k].b, 1.0f);
            EXPECT_EQ(stored.m_Keys[k].a, 1.0f) << "opaque";
        }
        EXPECT_EQ(stored.m_ColorTimes[0], 0);
        EXPECT_EQ(stored.m_ColorTimes[1], 65535);
    }

    // Two colours cross both ways.
    ScriptingMinMaxGradient colours{kGradientModeRandomColors, nullptr, nullptr,
                                    ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f), ColorRGBAf(1.0f, 0.25f, 0.0f, 0.5f)};
    Call<GradientCall>(cbs::SetColor)(self, &colours);
    ScriptingMinMaxGradient back{};
    Call<GradientCall>(cbs::GetColor)(self, &back);
    EXPECT_EQ(back.mode, kGradientModeRandomColors);
    // The two colours differ in the channels compared, green 0.5 against 0.25 and alpha 1 against
    // 0.5, so a swap of the min and max colour on the way in or out would show.
    EXPECT_EQ(back.minColor.g, 0.5f);
    EXPECT_EQ(back.maxColor.a, 0.5f);
    EXPECT_EQ(Modules(*system).colorBySpeed.gradient.maxColor.g, 0.25f);
}

// The rows give each flag's setter, its getter and a direct look at the module; the loop over them
// is in the shared helper. The two colour modules have a row for the enabled flag alone, and the
// size and rotation modules add separateAxes.
TEST_F(ParticleBindings, ColourSizeAndRotationFlagsAreStoredAndReadBack)
{
    ParticleSystem* system = NewSystem("Flags");
    ScriptingObjectPtr self = Wrapper(system);
    const FlagRow rows[] = {
        {col::SetEnabled, col::GetEnabled, [](ParticleSystem& s) { return Modules(s).color.GetEnabled(); }},
        {cbs::SetEnabled, cbs::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).colorBySpeed.GetEnabled(); }},
        {siz::SetEnabled, siz::GetEnabled, [](ParticleSystem& s) { return Modules(s).size.GetEnabled(); }},
        {siz::SetSeparateAxes, siz::GetSeparateAxes,
         [](ParticleSystem& s) { return Modules(s).size.separateAxes; }},
        {sbs::SetEnabled, sbs::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).sizeBySpeed.GetEnabled(); }},
        {sbs::SetSeparateAxes, sbs::GetSeparateAxes,
         [](ParticleSystem& s) { return Modules(s).sizeBySpeed.separateAxes; }},
        {rot::SetEnabled, rot::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).rotation.GetEnabled(); }},
        {rot::SetSeparateAxes, rot::GetSeparateAxes,
         [](ParticleSystem& s) { return Modules(s).rotation.separateAxes; }},
        {rbs::SetEnabled, rbs::GetEnabled,
         [](ParticleSystem& s) { return Modules(s).rotationBySpeed.GetEnabled(); }},
        {rbs::SetSeparateAxes, rbs::GetSeparateAxes,
         [](ParticleSystem& s) { return Modules(s).rotationBySpeed.separateAxes; }},
    };
    ExpectFlagsStoredAndReadBack(*system, self, rows);
}

// Goes through the managed module structs instead of the call texts. Each struct is a small value
// carrying m_ParticleSystem, and handing that member to the struct's static methods is what ties
// the call to the system.
TEST_F(ParticleBindings, TheManagedColourSizeAndRotationModulesActOnTheirSystem)
{
    using RazezAraruz::ParticleSystemColorBySpeedModule;
    using RazezAraruz::ParticleSystemRotationOverLifetimeModule;
    using RazezAraruz::ParticleSystemSizeOverLifetimeModule;
    ParticleSystem* system = NewSystem("Managed");
    // The cast relies on the wrapper of a particle system being the managed ParticleSystem class;
    // static_cast does not check it.
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    ParticleSystemSizeOverLifetimeModule::SetXMultiplier(managed->get_sizeOverLifetime().m_ParticleSystem,
                                                         -3.0f);
    EXPECT_EQ(Modules(*system).size.curve.scalar, -3.0f);
    ParticleSystemRotationOverLifetimeModule::SetSeparateAxes(
        managed->get_rotationOverLifetime().m_ParticleSystem, true);
    EXPECT_TRUE(Modules(*system).rotation.separateAxes);
    // The managed Vector2 is passed by address where the direct calls use Vector2f. The same rule
    // must hold on this path: {-1, 5} is stored as {0, 5}.
    RazezAraruz::Vector2 range{-1.0f, 5.0f};
    ParticleSystemColorBySpeedModule::INTERNAL_CALL_SetRange(managed->get_colorBySpeed().m_ParticleSystem,
                                                             &range);
    EXPECT_EQ(Modules(*system).colorBySpeed.range.x, 0.0f);
    EXPECT_EQ(Modules(*system).colorBySpeed.range.y, 5.0f);
    RazezAraruz::ParticleSystemColorOverLifetimeModule::SetEnabled(
        managed->get_colorOverLifetime().m_ParticleSystem, true);
    EXPECT_TRUE(Modules(*system).color.GetEnabled());

    // A default struct carries no system, which is what a script gets by creating a module itself
    // rather than taking it from a system.
    const RazezAraruz::ParticleSystemSizeBySpeedModule none{};
    // Without a system a setter raises, since the value would otherwise be lost unnoticed, while
    // the getters below return a zero value. The message is compared too, so some other exception
    // would not satisfy the test.
    const ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&] { RazezAraruz::ParticleSystemSizeBySpeedModule::SetYMultiplier(none.m_ParticleSystem, 1.0f); });
    EXPECT_EQ(enginetests::ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    // Starts at 4 so that the zeros can only come from the getter.
    RazezAraruz::Vector2 zero{4.0f, 4.0f};
    RazezAraruz::ParticleSystemSizeBySpeedModule::INTERNAL_CALL_GetRange(none.m_ParticleSystem, &zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_FALSE(RazezAraruz::ParticleSystemRotationBySpeedModule::GetEnabled(none.m_ParticleSystem));
}
} // namespace
