// The main module's calls on a live system: each clamp rule as a row (settings and start values),
// the curve setters' rules in each of their forms, the multiplier leaving the mode alone, the
// effect-wide play-on-awake, the custom simulation space as a reference, and the getters reading
// what was stored.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"

namespace
{
namespace mm = icall::ParticleSystem::MainModule;
using particlebindings::Call;
using particlebindings::ParticleBindings;

using FloatSetter = void(ScriptingObjectPtr, float);
using FloatGetter = float(ScriptingObjectPtr);
using IntSetter = void(ScriptingObjectPtr, int32_t);
using IntGetter = int32_t(ScriptingObjectPtr);
using CurveSetter = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);

// Builds a curve value with multiplier 1 and no managed curves. The lower number goes to
// constantMin and the upper to constantMax; for a single constant the second one is the value that
// counts.
ScriptingMinMaxCurve Constants(int32_t mode, float lo, float hi)
{
    return ScriptingMinMaxCurve{mode, 1.0f, nullptr, nullptr, lo, hi};
}

// Each row checks a write twice, in the native field and through the getter, so an error in one
// call cannot be hidden by a matching error in the other.
TEST_F(ParticleBindings, FloatSettingsAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Floats");
    ScriptingObjectPtr self = Wrapper(system);
    struct Row
    {
        const char* set;
        const char* get;
        float written, stored;
        // Reads the native value. A function is used because the settings are spread over two
        // places, the system's parameters and its initial module.
        std::function<float(ParticleSystem&)> field;
    };
    // Written value first, stored value second. Duration lies in [0.05, 100000], so 0 becomes 0.05
    // and 1e9 becomes 100000. Start speed may be negative and stops at -100000, while start size
    // stops at 0. The lifetime multiplier never falls below kInitialModuleMinLifetime, so -1 is
    // not stored as 0.
    const Row rows[] = {
        {mm::SetDuration, mm::GetDuration, 0.0f, 0.05f,
         [](ParticleSystem& s) { return s.GetParameters().lengthInSec; }},
        {mm::SetDuration, mm::GetDuration, 1e9f, 100000.0f,
         [](ParticleSystem& s) { return s.GetParameters().lengthInSec; }},
        {mm::SetSimulationSpeed, mm::GetSimulationSpeed, -1.0f, 0.0f,
         [](ParticleSystem& s) { return s.GetParameters().simulationSpeed; }},
        {mm::SetSimulationSpeed, mm::GetSimulationSpeed, 500.0f, 100.0f,
         [](ParticleSystem& s) { return s.GetParameters().simulationSpeed; }},
        {mm::SetFlipRotation, mm::GetFlipRotation, 1.5f, 1.0f,
         [](ParticleSystem& s) { return s.GetModules().initial.randomizeRotationDirection; }},
        {mm::SetFlipRotation, mm::GetFlipRotation, -0.5f, 0.0f,
         [](ParticleSystem& s) { return s.GetModules().initial.randomizeRotationDirection; }},
        {mm::SetStartLifetimeMultiplier, mm::GetStartLifetimeMultiplier, -1.0f, kInitialModuleMinLifetime,
         [](ParticleSystem& s) { return s.GetModules().initial.startLifetime.scalar; }},
        {mm::SetStartSpeedMultiplier, mm::GetStartSpeedMultiplier, -2e5f, -100000.0f,
         [](ParticleSystem& s) { return s.GetModules().initial.startSpeed.scalar; }},
        {mm::SetStartSizeYMultiplier, mm::GetStartSizeYMultiplier, -3.0f, 0.0f,
         [](ParticleSystem& s) { return s.GetModules().initial.startSizeY.scalar; }},
        {mm::SetStartRotationXMultiplier, mm::GetStartRotationXMultiplier, 2000.0f, 1745.3292f,
         [](ParticleSystem& s) { return s.GetModules().initial.startRotationX.scalar; }},
        {mm::SetStartDelayMultiplier, mm::GetStartDelayMultiplier, -1.0f, 0.0f,
         [](ParticleSystem& s) { return s.GetParameters().startDelay.scalar; }},
        {mm::SetGravityModifierMultiplier, mm::GetGravityModifierMultiplier, 0.5f, 0.5f,
         [](ParticleSystem& s) { return s.GetModules().initial.gravityModifier.scalar; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        Call<FloatSetter>(row.set)(self, row.written);
        // Exact equality is intended: a clamped setting must hold precisely the limit, and a value
        // in range, such as the gravity modifier's 0.5, must come back untouched.
        EXPECT_EQ(row.field(*system), row.stored);
        EXPECT_EQ(Call<FloatGetter>(row.get)(self), row.stored);
    }
}

TEST_F(ParticleBindings, IntegerSettingsAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Ints");
    ScriptingObjectPtr self = Wrapper(system);
    // Has no reader of the native field, unlike the float rows; the native values are checked once
    // after the loop.
    struct Row
    {
        const char* set;
        const char* get;
        int32_t written, stored;
    };
    // The order matters. The last row of each setting decides what the checks after the loop find:
    // space 1, scaling mode 9 held at 2, and 250 particles. Reordering or appending rows means
    // updating those checks.
    const Row rows[] = {
        {mm::SetSimulationSpace, mm::GetSimulationSpace, 7, 2},
        {mm::SetSimulationSpace, mm::GetSimulationSpace, -1, 0},
        {mm::SetSimulationSpace, mm::GetSimulationSpace, 1, 1},
        {mm::SetScalingMode, mm::GetScalingMode, -3, 0},
        {mm::SetScalingMode, mm::GetScalingMode, 9, 2},
        {mm::SetMaxParticles, mm::GetMaxParticles, -5, 0},
        {mm::SetMaxParticles, mm::GetMaxParticles, 250, 250},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        Call<IntSetter>(row.set)(self, row.written);
        EXPECT_EQ(Call<IntGetter>(row.get)(self), row.stored);
    }
    // The simulation space is kept natively as moveWithTransform, with the same number the call
    // was given.
    EXPECT_EQ(system->GetParameters().moveWithTransform, 1);
    EXPECT_EQ(system->GetParameters().scalingMode, 2);
    EXPECT_EQ(system->GetModules().initial.maxNumParticles, 250);
}

TEST_F(ParticleBindings, FlagsAreStoredAndReadBack)
{
    ParticleSystem* system = NewSystem("Flags");
    ScriptingObjectPtr self = Wrapper(system);
    struct Row
    {
        const char* set;
        const char* get;
        std::function<bool(ParticleSystem&)> field;
    };
    const Row rows[] = {
        {mm::SetLoop, mm::GetLoop, [](ParticleSystem& s) { return s.GetParameters().looping; }},
        {mm::SetPrewarm, mm::GetPrewarm, [](ParticleSystem& s) { return s.GetParameters().prewarm; }},
        {mm::SetStartSize3D, mm::GetStartSize3D,
         [](ParticleSystem& s) { return s.GetModules().initial.size3D; }},
        {mm::SetStartRotation3D, mm::GetStartRotation3D,
         [](ParticleSystem& s) { return s.GetModules().initial.rotation3D; }},
    };
    // Going true, false, true makes the flag change in both directions whatever its default, so a
    // setter that ignores its argument fails.
    for (const Row& row : rows)
        for (bool value : {true, false, true})
        {
            SCOPED_TRACE(row.set);
            Call<void(ScriptingObjectPtr, bool)>(row.set)(self, value);
            EXPECT_EQ(row.field(*system), value);
            EXPECT_EQ(Call<bool(ScriptingObjectPtr)>(row.get)(self), value);
        }
}

// The parts after the loop reuse what the loop stored: the start size row leaves a curve of 0 and
// 3 in random-constants mode, and the getter and multiplier checks depend on it.
TEST_F(ParticleBindings, CurveSettersApplyTheirPropertysRule)
{
    ParticleSystem* system = NewSystem("Curves");
    ScriptingObjectPtr self = Wrapper(system);
    // Refers to the live module, so the checks after the loop see each later call's effect without
    // fetching it again.
    InitialModule& initial = system->GetModules().initial;
    struct Row
    {
        const char* set;
        ScriptingMinMaxCurve value;
        // Returns a reference so that the loop looks at the system's own curve and not at a copy.
        std::function<MinMaxCurve&(ParticleSystem&)> field;
        float minScalar, scalar;
    };
    // The limits apply to both constants. Start size turns -2 and 3 into 0 and 3, start rotation
    // cuts -2000 and 2000 to 1745.3292 on either side, and a lifetime of 0 and 0 becomes the
    // minimum twice. Start speed keeps -7 and 9, which shows that a negative speed is legal.
    const Row rows[] = {
        {mm::SetStartLifetime, Constants(kCurveModeRandomConstants, 0.0f, 0.0f),
         [](ParticleSystem& s) -> MinMaxCurve& { return s.GetModules().initial.startLifetime; },
         kInitialModuleMinLifetime, kInitialModuleMinLifetime},
        {mm::SetStartSizeX, Constants(kCurveModeRandomConstants, -2.0f, 3.0f),
         [](ParticleSystem& s) -> MinMaxCurve& { return s.GetModules().initial.startSize; }, 0.0f, 3.0f},
        {mm::SetStartRotationZ, Constants(kCurveModeRandomConstants, -2000.0f, 2000.0f),
         [](ParticleSystem& s) -> MinMaxCurve& { return s.GetModules().initial.startRotation; }, -1745.3292f,
         1745.3292f},
        {mm::SetStartDelay, Constants(kCurveModeRandomConstants, -1.0f, -1.0f),
         [](ParticleSystem& s) -> MinMaxCurve& { return s.GetParameters().startDelay; }, 0.0f, 0.0f},
        {mm::SetGravityModifier, Constants(kCurveModeRandomConstants, -3e5f, 3e5f),
         [](ParticleSystem& s) -> MinMaxCurve& { return s.GetModules().initial.gravityModifier; }, -100000.0f,
         100000.0f},
        {mm::SetStartSpeed, Constants(kCurveModeRandomConstants, -7.0f, 9.0f),
         [](ParticleSystem& s) -> MinMaxCurve& { return s.GetModules().initial.startSpeed; }, -7.0f, 9.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // The setter takes a pointer to a non-const struct and the rows are const, so each pass
        // hands over its own copy.
        ScriptingMinMaxCurve value = row.value;
        Call<CurveSetter>(row.set)(self, &value);
        const MinMaxCurve& stored = row.field(*system);
        EXPECT_EQ(stored.minMaxState, kCurveModeRandomConstants);
        EXPECT_EQ(stored.minScalar, row.minScalar);
        EXPECT_EQ(stored.scalar, row.scalar);
    }
    // A constant keeps minScalar; the rule still holds the constant in range.
    ScriptingMinMaxCurve constant = Constants(kCurveModeConstant, 0.0f, 2000.0f);
    // Uses the Y rotation, which the rows above do not touch: 2000 must come out as 1745.3292, the
    // same upper limit as for Z.
    Call<CurveSetter>(mm::SetStartRotationY)(self, &constant);
    EXPECT_EQ(initial.startRotationY.scalar, 1745.3292f);
    // Getting the clamped value back gives the clamped constants.
    ScriptingMinMaxCurve back = Constants(-1, 9.0f, 9.0f);
    // The struct passed in holds mode -1 and two nines, none of which is an expected result, so
    // the getter has to overwrite all three members.
    Call<void(ScriptingObjectPtr, ScriptingMinMaxCurve*)>(mm::GetStartSizeX)(self, &back);
    EXPECT_EQ(back.mode, kCurveModeRandomConstants);
    EXPECT_EQ(back.constantMin, 0.0f);
    EXPECT_EQ(back.constantMax, 3.0f);
    // The multiplier setter writes scalar only: the mode stays.
    Call<FloatSetter>(mm::SetStartSizeXMultiplier)(self, 4.0f);
    // The scalar goes from 3 to 4 while the mode and the lower constant stay as the row left them,
    // so a script that sets the multiplier does not lose its random range.
    EXPECT_EQ(initial.startSize.minMaxState, kCurveModeRandomConstants);
    EXPECT_EQ(initial.startSize.scalar, 4.0f);
    EXPECT_EQ(initial.startSize.minScalar, 0.0f);
}

// Root (system) > Child (system) > Plain (no system) > Deep (system); Sibling (system) under Root.
TEST_F(ParticleBindings, PlayOnAwakeChangesTheWholeEffectThroughSystems)
{
    ParticleSystem* root = NewSystem("Root");
    // Child and Sibling are both parented here, which makes them directly connected systems under
    // one root.
    Transform* rootTransform = TransformOf(*root->GetGameObjectPtr());
    ParticleSystem* child = NewSystem("Child", rootTransform);
    ParticleSystem* sibling = NewSystem("Sibling", rootTransform);
    GameObject* plain = NewGameObject("Plain");
    // Plain goes between Child and Deep. Having no system of its own, it is the gap that cuts Deep
    // off from the rest of the effect.
    TransformSetParent(*TransformOf(*plain), TransformOf(*child->GetGameObjectPtr()),
                       TransformSetParentMode::kWorldPositionStays);
    ParticleSystem* deep = NewSystem("Deep", TransformOf(*plain));
    // The precondition for what follows: if a system started with the flag off, finding it off
    // after the call would prove nothing.
    for (ParticleSystem* s : {root, child, sibling, deep})
        ASSERT_TRUE(s->GetParameters().playOnAwake);

    // The call is made on Child, neither the top nor the whole of the effect, so the change has to
    // climb to Root and come down again to reach Sibling.
    Call<void(ScriptingObjectPtr, bool)>(mm::SetPlayOnAwake)(Wrapper(child), false);
    EXPECT_FALSE(root->GetParameters().playOnAwake);
    EXPECT_FALSE(child->GetParameters().playOnAwake);
    EXPECT_FALSE(sibling->GetParameters().playOnAwake);
    EXPECT_TRUE(deep->GetParameters().playOnAwake) << "below a game object without a system";
    // The getter answers for the one system it is given: Sibling reports the change made through
    // Child, and Deep still reports true.
    EXPECT_FALSE(Call<bool(ScriptingObjectPtr)>(mm::GetPlayOnAwake)(Wrapper(sibling)));
    EXPECT_TRUE(Call<bool(ScriptingObjectPtr)>(mm::GetPlayOnAwake)(Wrapper(deep)));
}

TEST_F(ParticleBindings, TheCustomSimulationSpaceIsAReference)
{
    ParticleSystem* system = NewSystem("Space");
    ScriptingObjectPtr self = Wrapper(system);
    GameObject* anchor = NewGameObject("Anchor");
    Transform* transform = TransformOf(*anchor);
    using Setter = void(ScriptingObjectPtr, ScriptingObjectPtr);
    using Getter = ScriptingObjectPtr(ScriptingObjectPtr);
    Call<Setter>(mm::SetCustomSimulationSpace)(self, Wrapper(transform));
    // The parameters keep the transform by instance ID, so the comparison is between IDs and not
    // pointers.
    EXPECT_EQ(system->GetParameters().moveWithCustomTransform.GetInstanceID(), transform->GetInstanceID());
    // Goes the whole way back, from the stored ID to the managed object and from there to the
    // native transform, which must be the one first given.
    EXPECT_EQ(NativePtrFromManagedObject(Call<Getter>(mm::GetCustomSimulationSpace)(self)), transform);
    // Null is a valid argument that clears the reference: the stored ID becomes 0, and the getter
    // then answers null just as it does without a system.
    Call<Setter>(mm::SetCustomSimulationSpace)(self, nullptr);
    EXPECT_EQ(system->GetParameters().moveWithCustomTransform.GetInstanceID(), 0);
    EXPECT_EQ(Call<Getter>(mm::GetCustomSimulationSpace)(self), nullptr);
    EXPECT_EQ(Call<Getter>(mm::GetCustomSimulationSpace)(nullptr), nullptr);
}
// The managed module struct reaches the calls: one from a system writes it, a default one raises.
TEST_F(ParticleBindings, TheManagedMainModuleActsOnItsSystem)
{
    ParticleSystem* system = NewSystem("Managed");
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    const RazezAraruz::ParticleSystemMainModule main = managed->get_main();
    // The struct only supplies the system for the static call. The write goes through the same
    // clamp as the direct one, so 0 is stored as 0.05.
    RazezAraruz::ParticleSystemMainModule::SetDuration(main.m_ParticleSystem, 0.0f);
    EXPECT_EQ(system->GetParameters().lengthInSec, 0.05f);
    RazezAraruz::ParticleSystemMainModule::SetStartSizeXMultiplier(main.m_ParticleSystem, 0.5f);
    EXPECT_EQ(RazezAraruz::ParticleSystemMainModule::GetStartSizeXMultiplier(main.m_ParticleSystem), 0.5f);
    // The managed curve is filled in the same member order as the native one, with the lower
    // constant before the upper. TwoConstants is the mode in which both of them are used.
    RazezAraruz::ParticleSystemMinMaxCurve curve{
        RazezAraruz::ParticleSystemCurveMode::TwoConstants, 1.0f, nullptr, nullptr, -2.0f, 3.0f};
    RazezAraruz::ParticleSystemMainModule::SetStartSpeed(main.m_ParticleSystem, &curve);
    // Finding -2 in minScalar shows that the managed struct is read correctly by the native side,
    // and that start speed keeps its sign here too.
    EXPECT_EQ(system->GetModules().initial.startSpeed.minScalar, -2.0f);

    const RazezAraruz::ParticleSystemMainModule none{};
    const ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&] { RazezAraruz::ParticleSystemMainModule::SetLoop(none.m_ParticleSystem, false); });
    EXPECT_EQ(enginetests::ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    // Without a system the getter answers 0, a value no live system would report for its duration
    // once it has been set, since the setter stops at 0.05.
    EXPECT_EQ(RazezAraruz::ParticleSystemMainModule::GetDuration(none.m_ParticleSystem), 0.0f);
}
} // namespace
