// The lights and trail modules' calls on a live system: their integer and float clamps as rows, the
// curve rules (never below zero, the trail's lifetime in [0, 1]), the gradients converted both ways,
// the prefab light kept as its instance ID and read back as its managed object (null once destroyed),
// the flags, the trail's change of space, and the managed structs reaching their system.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/modules/LightsModule.h"
#include "Runtime/ParticleSystem/modules/TrailModule.h"

namespace
{
namespace lig = icall::ParticleSystem::LightsModule;
namespace trl = icall::ParticleSystem::TrailModule;
using enginetests::CatchManaged;
using enginetests::ExceptionMessage;
using particlebindings::Call;
using particlebindings::ExpectFlagsStoredAndReadBack;
using particlebindings::FlagRow;
using particlebindings::ParticleBindings;

using FloatSetter = void(ScriptingObjectPtr, float);
using FloatGetter = float(ScriptingObjectPtr);
using IntSetter = void(ScriptingObjectPtr, int32_t);
using IntGetter = int32_t(ScriptingObjectPtr);
using CurveCall = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
using GradientCall = void(ScriptingObjectPtr, ScriptingMinMaxGradient*);
using ObjectSetter = void(ScriptingObjectPtr, ScriptingObjectPtr);
using ObjectGetter = ScriptingObjectPtr(ScriptingObjectPtr);

// Returns a reference into the system's live module set, so a test can read what a setter stored
// without going through the getter, and can also write a field directly, as the prefab test does
// with the light's ID.
LightsModule& Lights(ParticleSystem& system)
{
    return system.GetModules().lights;
}
// The same kind of live reference for the trail module. The change-of-space test keeps one across
// calls and clears needsReset through it, which a copy would not pass on to the system.
TrailModule& Trail(ParticleSystem& system)
{
    return system.GetModules().trail;
}
// Compares channel by channel with exact float equality, which holds because the colors are
// expected to pass through the calls unchanged. EXPECT rather than ASSERT lets one failure report
// every differing channel, and the caller's SCOPED_TRACE names the row.
void ExpectSameColor(const ColorRGBAf& actual, const ColorRGBAf& expected)
{
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

// Each row writes one value and names both the value expected afterwards and a reader of the
// native field, so a getter and setter that agree with each other but use the wrong field still
// fail.
TEST_F(ParticleBindings, LightsAndTrailNumbersAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Numbers");
    ScriptingObjectPtr self = Wrapper(system);
    using IntRow = particlebindings::ValueRow<int32_t>;
    // The lambda returns a copy of the field taken at the moment it is called, so it has to run
    // after the setter to see the new value.
    const auto maxLights = [](ParticleSystem& s) { return Lights(s).maxLights; };
    const auto textureMode = [](ParticleSystem& s) { return Trail(s).textureMode; };
    // The texture mode is held in [0, 3]: 7 becomes 3, -2 becomes 0, and 2 passes through. The
    // rows with 500 and 2 show that a value inside the range is kept, not replaced by a bound.
    const IntRow intRows[] = {
        {lig::SetMaxLights, lig::GetMaxLights, -1, 0, maxLights},
        {lig::SetMaxLights, lig::GetMaxLights, 500, 500, maxLights},
        {trl::SetTextureMode, trl::GetTextureMode, 7, 3, textureMode},
        {trl::SetTextureMode, trl::GetTextureMode, -2, 0, textureMode},
        {trl::SetTextureMode, trl::GetTextureMode, 2, 2, textureMode},
    };
    particlebindings::ExpectValuesStoredAndReadBack<int32_t>(*system, self, intRows);

    using FloatRow = particlebindings::ValueRow<float>;
    const auto lightsRatio = [](ParticleSystem& s) { return Lights(s).ratio; };
    const auto trailRatio = [](ParticleSystem& s) { return Trail(s).ratio; };
    const auto vertexDistance = [](ParticleSystem& s) { return Trail(s).minVertexDistance; };
    // Both ratios are held in [0, 1], so 1.5 becomes 1 and -0.5 becomes 0. The multiplier rows
    // read the curve's scalar, the member such a setter writes. Intensity keeps 3e5, so adding an
    // upper limit of 100000, like the one on the main module's start speed, would break its row.
    const FloatRow floatRows[] = {
        {lig::SetRatio, lig::GetRatio, -0.5f, 0.0f, lightsRatio},
        {lig::SetRatio, lig::GetRatio, 1.5f, 1.0f, lightsRatio},
        {lig::SetRatio, lig::GetRatio, 0.25f, 0.25f, lightsRatio},
        {lig::SetRangeMultiplier, lig::GetRangeMultiplier, -2.0f, 0.0f,
         [](ParticleSystem& s) { return Lights(s).rangeCurve.scalar; }},
        {lig::SetIntensityMultiplier, lig::GetIntensityMultiplier, 3e5f, 3e5f,
         [](ParticleSystem& s) { return Lights(s).intensityCurve.scalar; }},
        {trl::SetRatio, trl::GetRatio, 2.0f, 1.0f, trailRatio},
        {trl::SetRatio, trl::GetRatio, -1.0f, 0.0f, trailRatio},
        {trl::SetMinVertexDistance, trl::GetMinVertexDistance, -1.0f, 0.0f, vertexDistance},
        {trl::SetMinVertexDistance, trl::GetMinVertexDistance, 0.5f, 0.5f, vertexDistance},
        {trl::SetLifetimeMultiplier, trl::GetLifetimeMultiplier, 2.0f, 1.0f,
         [](ParticleSystem& s) { return Trail(s).lifetime.scalar; }},
        {trl::SetWidthOverTrailMultiplier, trl::GetWidthOverTrailMultiplier, -4.0f, 0.0f,
         [](ParticleSystem& s) { return Trail(s).widthOverTrail.scalar; }},
        {trl::SetWidthOverTrailMultiplier, trl::GetWidthOverTrailMultiplier, 7.0f, 7.0f,
         [](ParticleSystem& s) { return Trail(s).widthOverTrail.scalar; }},
    };
    particlebindings::ExpectValuesStoredAndReadBack<float>(*system, self, floatRows);
    // A getter called with a null system answers zero and does not raise. The managed test at the
    // end shows the other half of the rule, a setter that raises.
    EXPECT_EQ(Call<IntGetter>(lig::GetMaxLights)(nullptr), 0) << "no system";
    EXPECT_EQ(Call<FloatGetter>(trl::GetRatio)(nullptr), 0.0f) << "no system";
}

// The rows use two random constants, so the lower and the upper value are each put through the
// property's rule in one call.
TEST_F(ParticleBindings, LightsAndTrailCurvesFollowTheirPropertysRule)
{
    ParticleSystem* system = NewSystem("Curves");
    ScriptingObjectPtr self = Wrapper(system);
    using Row = particlebindings::CurveRow;
    // The trailing return type matters: without it the lambda would deduce a plain MinMaxCurve and
    // give back a copy instead of the module's own field.
    const auto range = [](ParticleSystem& s) -> MinMaxCurve& { return Lights(s).rangeCurve; };
    const auto intensity = [](ParticleSystem& s) -> MinMaxCurve& { return Lights(s).intensityCurve; };
    const auto lifetime = [](ParticleSystem& s) -> MinMaxCurve& { return Trail(s).lifetime; };
    const auto width = [](ParticleSystem& s) -> MinMaxCurve& { return Trail(s).widthOverTrail; };
    // After the reader come the expected minimum and maximum. Range turns -1 and 4 into 0 and 4,
    // and intensity turns -3 and -2 into 0 and 0. Lifetime also has a top, so 0.5 and 2 become 0.5
    // and 1, while the trail's width keeps its 2.
    const Row rows[] = {
        {lig::SetRange, lig::GetRange, kCurveModeRandomConstants, -1.0f, 4.0f, range, 0.0f, 4.0f},
        {lig::SetIntensity, lig::GetIntensity, kCurveModeRandomConstants, -3.0f, -2.0f, intensity, 0.0f,
         0.0f},
        {trl::SetLifetime, trl::GetLifetime, kCurveModeRandomConstants, 0.5f, 2.0f, lifetime, 0.5f, 1.0f},
        {trl::SetLifetime, trl::GetLifetime, kCurveModeRandomConstants, -1.0f, 0.25f, lifetime, 0.0f, 0.25f},
        {trl::SetWidthOverTrail, trl::GetWidthOverTrail, kCurveModeRandomConstants, -1.0f, 2.0f, width, 0.0f,
         2.0f},
    };
    particlebindings::ExpectCurvesStoredAndReadBack(*system, self, rows);

    // A single constant of 2 for the trail's lifetime is kept at the whole particle lifetime.
    ScriptingMinMaxCurve whole{kCurveModeConstant, 1.0f, nullptr, nullptr, 0.0f, 2.0f};
    // In constant mode the value travels in the struct's last member, the one that holds the upper
    // constant in the two-constant mode, and it lands in the stored curve's scalar: 2 goes in, 1
    // is kept.
    Call<CurveCall>(trl::SetLifetime)(self, &whole);
    EXPECT_EQ(Trail(*system).lifetime.minMaxState, kCurveModeConstant);
    EXPECT_EQ(Trail(*system).lifetime.scalar, 1.0f);
}

TEST_F(ParticleBindings, TrailGradientsConvertBothWays)
{
    ParticleSystem* system = NewSystem("Gradients");
    ScriptingObjectPtr self = Wrapper(system);
    // Ties the two call texts of a property to the native gradient they act on, so a single loop
    // body covers both of the trail's gradients.
    struct Row
    {
        const char* set;
        const char* get;
        // A pointer to member names the gradient without binding it to a system; it is applied to
        // the live trail module inside the loop.
        MinMaxGradient TrailModule::*field;
    };
    const Row rows[] = {
        {trl::SetColorOverLifetime, trl::GetColorOverLifetime, &TrailModule::colorOverLifetime},
        {trl::SetColorOverTrail, trl::GetColorOverTrail, &TrailModule::colorOverTrail},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.set);
        // The eight channel values all differ, so swapping the two colors or mixing up channels in
        // either direction of the conversion shows as a failure.
        const ColorRGBAf lo(0.1f, 0.2f, 0.3f, 0.4f);
        const ColorRGBAf hi(0.9f, 0.8f, 0.7f, 0.6f);
        ScriptingMinMaxGradient value{kGradientModeRandomColors, nullptr, nullptr, lo, hi};
        Call<GradientCall>(row.set)(self, &value);
        // A reference to the live field, taken after the setter has run. The later write in this
        // pass changes the same object.
        const MinMaxGradient& stored = Trail(*system).*row.field;
        EXPECT_EQ(stored.minMaxState, kGradientModeRandomColors);
        ExpectSameColor(stored.minColor, lo);
        ExpectSameColor(stored.maxColor, hi);
        // Starts with mode -1 and default colors, so the checks below pass only if the getter
        // really fills the struct.
        ScriptingMinMaxGradient back{-1, nullptr, nullptr, ColorRGBAf(), ColorRGBAf()};
        Call<GradientCall>(row.get)(self, &back);
        EXPECT_EQ(back.mode, kGradientModeRandomColors);
        ExpectSameColor(back.minColor, lo);
        ExpectSameColor(back.maxColor, hi);

        // A gradient mode without a managed gradient takes the default one.
        ScriptingMinMaxGradient gradient{kGradientModeGradient, nullptr, nullptr, lo, hi};
        // Both managed gradient pointers are null here. The setter must still leave a native
        // gradient behind, because the stored mode now says that one is to be used.
        Call<GradientCall>(row.set)(self, &gradient);
        // The parentheses are needed: member access binds tighter than the pointer-to-member
        // operator, so without them minMaxState would be looked up on row.field itself.
        EXPECT_EQ((Trail(*system).*row.field).minMaxState, kGradientModeGradient);
        // ASSERT leaves the test at the first null gradient, so the remaining row is not run after
        // such a failure.
        ASSERT_NE((Trail(*system).*row.field).maxGradient, nullptr);
    }
}

// The steps build on one another: store a light, replace the ID by hand, store the light again,
// destroy it, then store the dead object. Each null result depends on the state the step before it
// left.
TEST_F(ParticleBindings, ThePrefabLightIsKeptAsItsInstanceID)
{
    ParticleSystem* system = NewSystem("Lit");
    ScriptingObjectPtr self = Wrapper(system);
    // The light sits on a game object of its own, so destroying that object later leaves the
    // particle system alive to be asked about it.
    GameObject* lightObject = NewGameObject("Light");
    core::string error;
    // The cast comes before the null check, which is fine because casting a null pointer gives
    // null. A failed AddComponent is therefore caught by the ASSERT, which prints the error text.
    auto* light =
        static_cast<Light*>(AddComponent(*lightObject, Light::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(light, nullptr) << error.c_str();
    ScriptingObjectPtr managedLight = Wrapper(light);
    // A null managed light would make the round trip below compare null with null and prove
    // nothing, so the test stops here instead.
    ASSERT_NE(managedLight, nullptr);

    Call<ObjectSetter>(lig::SetLightPrefab)(self, managedLight);
    EXPECT_EQ(Lights(*system).light.GetInstanceID(), light->GetInstanceID());
    // The getter has to give back the very same managed object, not merely one that stands for the
    // same light.
    EXPECT_EQ(Call<ObjectGetter>(lig::GetLightPrefab)(self), managedLight);

    // An ID naming something other than a light reads as null.
    Lights(*system).light.SetInstanceID(system->GetInstanceID());
    // The ID used here belongs to the system, which is alive, so the null answer comes from the
    // type of the object and not from a failed lookup.
    EXPECT_EQ(Call<ObjectGetter>(lig::GetLightPrefab)(self), nullptr);

    // Puts the real light back first. Otherwise the null after the destruction could still be due
    // to the system's ID written above.
    Call<ObjectSetter>(lig::SetLightPrefab)(self, managedLight);
    DestroyGameObjectHierarchy(*lightObject);
    EXPECT_EQ(Call<ObjectGetter>(lig::GetLightPrefab)(self), nullptr) << "destroyed";
    // The managed object is still held here though its native light is gone. The setter stores ID
    // 0 for it, not the ID the light used to have.
    Call<ObjectSetter>(lig::SetLightPrefab)(self, managedLight);
    EXPECT_EQ(Lights(*system).light.GetInstanceID(), 0) << "a destroyed light is stored as none";
    Call<ObjectSetter>(lig::SetLightPrefab)(self, nullptr);
    EXPECT_EQ(Lights(*system).light.GetInstanceID(), 0);
    EXPECT_EQ(Call<ObjectGetter>(lig::GetLightPrefab)(nullptr), nullptr) << "no system";
}

TEST_F(ParticleBindings, LightsAndTrailFlagsAreStoredAndReadBack)
{
    ParticleSystem* system = NewSystem("Flags");
    ScriptingObjectPtr self = Wrapper(system);
    // Each row also reads the native flag, so two calls that are both wired to a neighbouring flag
    // cannot pass by agreeing with each other. The enabled rows go through GetEnabled(), the other
    // rows read the field directly.
    const FlagRow rows[] = {
        {lig::SetEnabled, lig::GetEnabled, [](ParticleSystem& s) { return Lights(s).GetEnabled(); }},
        {lig::SetUseRandomDistribution, lig::GetUseRandomDistribution,
         [](ParticleSystem& s) { return Lights(s).randomDistribution; }},
        {lig::SetUseParticleColor, lig::GetUseParticleColor,
         [](ParticleSystem& s) { return Lights(s).useParticleColor; }},
        {lig::SetSizeAffectsRange, lig::GetSizeAffectsRange,
         [](ParticleSystem& s) { return Lights(s).sizeAffectsRange; }},
        {lig::SetAlphaAffectsIntensity, lig::GetAlphaAffectsIntensity,
         [](ParticleSystem& s) { return Lights(s).alphaAffectsIntensity; }},
        {trl::SetEnabled, trl::GetEnabled, [](ParticleSystem& s) { return Trail(s).GetEnabled(); }},
        {trl::SetWorldSpace, trl::GetWorldSpace, [](ParticleSystem& s) { return Trail(s).worldSpace; }},
        {trl::SetDieWithParticles, trl::GetDieWithParticles,
         [](ParticleSystem& s) { return Trail(s).dieWithParticles; }},
        {trl::SetSizeAffectsWidth, trl::GetSizeAffectsWidth,
         [](ParticleSystem& s) { return Trail(s).sizeAffectsWidth; }},
        {trl::SetSizeAffectsLifetime, trl::GetSizeAffectsLifetime,
         [](ParticleSystem& s) { return Trail(s).sizeAffectsLifetime; }},
        {trl::SetInheritParticleColor, trl::GetInheritParticleColor,
         [](ParticleSystem& s) { return Trail(s).inheritParticleColor; }},
    };
    ExpectFlagsStoredAndReadBack(*system, self, rows);
}

// Only a real change of space may ask for a reset: writing the value already stored must leave
// needsReset alone, and writing the opposite one must set it.
TEST_F(ParticleBindings, ChangingTheTrailsSpaceClearsTheTrailsDrawnSoFar)
{
    ParticleSystem* system = NewSystem("Space");
    ScriptingObjectPtr self = Wrapper(system);
    using BoolSetter = void(ScriptingObjectPtr, bool);
    TrailModule& trail = Trail(*system);
    // Reads the current space instead of assuming a default, so the test holds whichever value a
    // new system starts with.
    const bool initial = trail.worldSpace;
    // Cleared by hand so that a mark left from before cannot be mistaken for the result of the
    // calls below.
    trail.needsReset = false;
    Call<BoolSetter>(trl::SetWorldSpace)(self, initial);
    EXPECT_FALSE(trail.needsReset) << "the same space keeps them";
    Call<BoolSetter>(trl::SetWorldSpace)(self, !initial);
    EXPECT_TRUE(trail.needsReset);
    EXPECT_EQ(trail.worldSpace, !initial);
}

TEST_F(ParticleBindings, TheManagedLightsAndTrailModulesActOnTheirSystem)
{
    using RazezAraruz::ParticleSystemLightsModule;
    using RazezAraruz::ParticleSystemTrailModule;
    ParticleSystem* system = NewSystem("Managed");
    // The wrapper comes back as a plain scripting object. The static cast makes no check at run
    // time and relies on the object having been made for a particle system.
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    // The managed functions are static and take the system object held by the module struct, not
    // the struct itself. The native clamp still applies on this path: -3 is stored as 0.
    ParticleSystemLightsModule::SetMaxLights(managed->get_lights().m_ParticleSystem, -3);
    EXPECT_EQ(Lights(*system).maxLights, 0);
    EXPECT_EQ(ParticleSystemLightsModule::GetLightPrefab(managed->get_lights().m_ParticleSystem), nullptr);
    // TilePerSegment reaches the native side as 3, the highest texture mode the clamp lets
    // through, so the enum and that limit have to stay in step.
    ParticleSystemTrailModule::SetTextureMode(managed->get_trails().m_ParticleSystem,
                                              RazezAraruz::ParticleSystemTrailTextureMode::TilePerSegment);
    EXPECT_EQ(Trail(*system).textureMode, 3);
    EXPECT_EQ(ParticleSystemTrailModule::GetTextureMode(managed->get_trails().m_ParticleSystem),
              RazezAraruz::ParticleSystemTrailTextureMode::TilePerSegment);

    // Value initialisation leaves m_ParticleSystem null, which is the state of a module struct
    // that was not obtained from a system.
    const ParticleSystemTrailModule none{};
    const ScriptingExceptionPtr raised =
        CatchManaged([&] { ParticleSystemTrailModule::SetRatio(none.m_ParticleSystem, 1.0f); });
    EXPECT_EQ(ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    // With the same null system a getter answers false without raising, which is why this call
    // needs no CatchManaged around it.
    EXPECT_FALSE(ParticleSystemLightsModule::GetEnabled(none.m_ParticleSystem));
}
} // namespace
