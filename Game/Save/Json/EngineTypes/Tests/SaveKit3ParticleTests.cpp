// Particle systems in JSON saves: the stored keys of the system, every module read back into another
// system through its getters, curves and gradients in each mode, the play state, the modules a read
// leaves alone, the sub-emitters, and the stored records that are refused.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

#include <regex>

namespace
{
namespace RA = RazezAraruz;
using RA::ParticleSystem;
using RA::ParticleSystemMinMaxCurve;
using RA::ParticleSystemMinMaxGradient;
using CurveMode = RA::ParticleSystemCurveMode;
using GradientMode = RA::ParticleSystemGradientMode;
using Main = RA::ParticleSystemMainModule;

// The call runs while globals are initialised, so the module's file name reaches the test support
// before a test body starts. Nothing reads the bool; it only gives the call a place at namespace
// scope.
[[maybe_unused]] const bool g_ParticlesLoaded =
    enginetests::AddTestAssembly(RA::kParticleSystemModuleFileName);

// The keys of a stored particle system, in write order.
const std::vector<std::string> kSystemKeys = {"time",
                                              "hideFlags",
                                              "collision",
                                              "colorBySpeed",
                                              "colorOverLifetime",
                                              "emission",
                                              "externalForces",
                                              "forceOverLifetime",
                                              "inheritVelocity",
                                              "lights",
                                              "limitVelocityOverLifetime",
                                              "main",
                                              "noise",
                                              "rotatonBySpeed",
                                              "rotationOverLifetime",
                                              "shape",
                                              "sizeBySpeed",
                                              "sizeOverLifetime",
                                              "subEmitters",
                                              "textureSheetAnimation",
                                              "trails",
                                              "trigger",
                                              "useAutoRandomSeed",
                                              "velocityOverLifetime",
                                              "isPaused",
                                              "isPlaying",
                                              "isStopped"};

// The keys of the top-level object of a stored JSON object text (nested objects skipped).
std::vector<std::string> TopLevelKeys(const std::string& text, std::size_t from)
{
    // Depth 1 is the object that opens at `from`, so `from` must point at its brace. With
    // {"time":0,"main":{"loop":true}} the result is time and main: loop closes at depth 2 and is
    // dropped.
    std::vector<std::string> found;
    int depth = 0;
    bool inString = false;
    std::string current;
    for (std::size_t i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the string. An escape such as \n becomes the letter n, which does no harm to plain
            // key names.
            if (c == '\\')
                current += text[++i];
            else if (c == '"')
            {
                inString = false;
                // A string is a key only when a colon follows its closing quote directly; a string
                // value at this depth is followed by a comma or a brace instead. This relies on
                // the writer putting no space before the colon.
                if (depth == 1 && i + 1 < text.size() && text[i + 1] == ':')
                    found.push_back(current);
            }
            else
                current += c;
            // Brackets inside a string must not reach the depth counting below.
            continue;
        }
        if (c == '"')
        {
            inString = true;
            current.clear();
        }
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
        {
            // The object that opened at `from` is closed here, so whatever the save holds after it
            // is not searched.
            if (--depth == 0)
                break;
        }
    }
    return found;
}

// The stored object text of one member, from its key to the end of its value.
std::string MemberText(const std::string& text, const std::string& key)
{
    // The first match wins, wherever it is nested. For a key that several modules share, such as
    // "range", the caller first narrows the text to one module with another call.
    const std::size_t at = text.find("\"" + key + "\":");
    if (at == std::string::npos)
        return {};
    // The 3 stands for two quotes and a colon: for "time" the value starts 4 + 3 = 7 characters
    // after the match. The text returned still begins at the key, so two results compare key and
    // value together.
    std::size_t i = at + key.size() + 3;
    int depth = 0;
    for (std::size_t j = i; j < text.size(); ++j)
    {
        const char c = text[j];
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
        {
            // A closing bracket at depth 0 belongs to the enclosing object, which means this was
            // its last member and no comma follows. Quotes are not tracked here, so the member's
            // strings must hold no bracket or comma.
            if (depth == 0)
                return text.substr(at, j - at);
            --depth;
        }
        else if (c == ',' && depth == 0)
            return text.substr(at, j - at);
    }
    // Reached when the text ends before the member does; the rest of the text is then the result.
    return text.substr(at);
}

// Shared ground for the particle tests. Saved writes a system under the key "it" and returns the
// stored text, a test may edit that text and put it back with Store, and LoadInto reads the same
// key into a system. Since they share one record, each Saved replaces what was there before.
class SaveKit3ParticleTest : public SaveKit3SceneTest
{
protected:
    void SetUp() override
    {
        SaveKit3SceneTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemDefault);
    }
    void TearDown() override
    {
        // The systems are synced first, then the curves are finalized by hand, and only then does
        // the base class take down the scene. A curve belongs in m_Curves once, because each entry
        // is finalized.
        SyncAllSystems();
        for (RA::AnimationCurve* curve : m_Curves)
            curve->Finalize();
        SaveKit3SceneTest::TearDown();
    }
    // Each system gets a game object of its own, so a source and a target can stand side by side
    // in one test.
    ParticleSystem* NewSystem(const char* name) { return Add<ParticleSystem>(NewObject(name)); }
    // Builds a curve from pairs of time and value, with the keyframe's other members at zero.
    // Points must be given in rising time, as the callers do; {{0, 1}, {1, 4}} gives two keys,
    // value 1 at time 0 and value 4 at time 1.
    RA::AnimationCurve* NewCurve(std::initializer_list<std::pair<float, float>> points)
    {
        scripting::Array* keys = scripting::ArrayNew(scripting::ManagedClassOf<RA::Keyframe>::Get(),
                                                     static_cast<std::intptr_t>(points.size()), nullptr);
        // An initializer list loop has no index, so i walks the managed array beside it and must
        // advance once per point.
        std::size_t i = 0;
        for (const auto& [time, value] : points)
            *static_cast<RA::Keyframe*>(scripting::ArrayElementAddress(keys, i++)) =
                RA::Keyframe{time, value, 0.0f, 0.0f, 0, 0.0f, 0.0f};
        auto* curve =
            static_cast<RA::AnimationCurve*>(scripting::ObjectNew(RA::AnimationCurve::ManagedClass()));
        curve->ConstructWithKeys(keys);
        // TearDown finalizes what is on this list; a curve made elsewhere in a test has to be
        // added by that test.
        m_Curves.push_back(curve);
        return curve;
    }
    // Sets two colour keys, `from` at time 0 and `to` at time 1, and leaves the alpha keys as
    // Construct made them. Gradients are not put on a list for TearDown, unlike curves.
    RA::Gradient* NewGradient(RA::Color from, RA::Color to)
    {
        auto* gradient = static_cast<RA::Gradient*>(scripting::ObjectNew(RA::Gradient::ManagedClass()));
        gradient->Construct();
        scripting::Array* colors =
            scripting::ArrayNew(scripting::ManagedClassOf<RA::GradientColorKey>::Get(), 2, nullptr);
        static_cast<RA::GradientColorKey*>(scripting::ArrayElementAddress(colors, 0))->Construct(from, 0.0f);
        static_cast<RA::GradientColorKey*>(scripting::ArrayElementAddress(colors, 1))->Construct(to, 1.0f);
        gradient->set_colorKeys(colors);
        return gradient;
    }
    // The stored text of a system saved on its own.
    std::string Saved(ParticleSystem* system)
    {
        // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value. After
        // a failed save the test therefore goes on with whatever text is stored.
        EXPECT_TRUE(SaveKit3::Save("it", system, File())) << SaveKit3LastError().message;
        return Stored();
    }
    SaveKit3ErrorKind LoadInto(ParticleSystem* target) const
    {
        // The settings are passed by address, so they need a named object that lives through the
        // call.
        SaveKit3Settings file = File();
        // The load takes its target by reference and could point it at another object. A copy is
        // handed over and compared afterwards, which proves that the given system was filled and
        // not exchanged for a new one.
        ParticleSystem* into = target;
        const bool loaded = SaveKit3::LoadInto("it", into, &file);
        EXPECT_EQ(into, target);
        // The error is read only after a failed load and success is mapped to kNone, so a test can
        // compare one value for both outcomes.
        return loaded ? SaveKit3ErrorKind::kNone : SaveKit3LastError().kind;
    }
    // Gives the system settings other than the defaults in every module read back.
    void Customise(ParticleSystem* s)
    {
        // A value equal to the default would prove nothing, as a read that skipped the module
        // would pass as well. When a module gains a setting, give it a value here that a fresh
        // system does not have.
        Main::SetDuration(s, 7.5f);
        Main::SetLoop(s, false);
        // The members run mode, multiplier, minimum curve, maximum curve, minimum constant,
        // maximum constant. This lifetime therefore lies between 1.5 and 3, with no curves.
        ParticleSystemMinMaxCurve lifetime{CurveMode::TwoConstants, 1.0f, nullptr, nullptr, 1.5f, 3.0f};
        Main::SetStartLifetime(s, &lifetime);
        // A single curve goes in the maximum slot; the minimum slot stays null in this mode.
        ParticleSystemMinMaxCurve speed{CurveMode::Curve, 2.0f, nullptr, NewCurve({{0, 1}, {1, 4}}), 0, 0};
        Main::SetStartSpeed(s, &speed);
        ParticleSystemMinMaxGradient color{GradientMode::TwoColors, nullptr, nullptr, RA::Color{1, 0, 0, 1},
                                           RA::Color{0, 0, 1, 0.5f}};
        Main::SetStartColor(s, &color);
        Main::SetMaxParticles(s, 321);
        Main::SetSimulationSpace(s, RA::ParticleSystemSimulationSpace::World);
        RA::ParticleSystemEmissionModule::SetRateOverTimeMultiplier(s, 42.0f);
        RA::ParticleSystemCollisionModule::SetEnabled(s, true);
        // Bits 0 and 3 give the mask 9. Two separate bits show that the mask is kept whole and not
        // reduced to one layer.
        RA::ParticleSystemCollisionModule::SetCollidesWith(s, (1 << 0) | (1 << 3));
        RA::ParticleSystemCollisionModule::SetMaxKillSpeed(s, 12.0f);
        // As with curves, the single gradient takes the second gradient slot. The first stays null
        // and both colours keep their zero values, so the record also carries members this mode
        // does not fill.
        ParticleSystemMinMaxGradient fade{GradientMode::Gradient,
                                          nullptr,
                                          NewGradient(RA::Color{1, 1, 1, 1}, RA::Color{0, 1, 0, 1}),
                                          {},
                                          {}};
        RA::ParticleSystemColorOverLifetimeModule::SetEnabled(s, true);
        RA::ParticleSystemColorOverLifetimeModule::SetColor(s, &fade);
        RA::Vector2 range{2.0f, 9.0f};
        RA::ParticleSystemColorBySpeedModule::INTERNAL_CALL_SetRange(s, &range);
        RA::ParticleSystemExternalForcesModule::SetMultiplier(s, 0.25f);
        RA::ParticleSystemForceOverLifetimeModule::SetWorldSpace(s, true);
        RA::ParticleSystemForceOverLifetimeModule::SetYMultiplier(s, -3.0f);
        RA::ParticleSystemInheritVelocityModule::SetCurveMultiplier(s, 0.75f);
        RA::ParticleSystemLightsModule::SetMaxLights(s, 7);
        RA::ParticleSystemLimitVelocityOverLifetimeModule::SetDampen(s, 0.5f);
        RA::ParticleSystemNoiseModule::SetOctaveCount(s, 3);
        RA::ParticleSystemNoiseModule::SetStrengthXMultiplier(s, 1.25f);
        RA::ParticleSystemRotationBySpeedModule::SetZMultiplier(s, 2.0f);
        RA::ParticleSystemRotationOverLifetimeModule::SetEnabled(s, true);
        RA::ParticleSystemTextureSheetAnimationModule::SetNumTilesX(s, 4);
        RA::ParticleSystemTrailModule::SetRatio(s, 0.5f);
        RA::ParticleSystemTriggerModule::SetRadiusScale(s, 1.5f);
        RA::ParticleSystemVelocityOverLifetimeModule::SetEnabled(s, true);
        RA::ParticleSystemVelocityOverLifetimeModule::SetWorldSpace(s, true);
        RA::ParticleSystemVelocityOverLifetimeModule::SetZMultiplier(s, 5.0f);
        // This is a key of the system itself rather than of a module, and the comparison over
        // kSystemKeys covers it too.
        s->set_useAutoRandomSeed(false);
    }

    // Curves that TearDown must finalize: those from NewCurve and those the getters hand out in
    // the curve test.
    std::vector<RA::AnimationCurve*> m_Curves;
};

TEST_F(SaveKit3ParticleTest, StoresTheSystemsTwentySevenKeysInOrder)
{
    // Nothing is changed before the save, so the full set of keys has to appear without any module
    // being customised.
    ParticleSystem* system = NewSystem("fountain");
    const std::string stored = Saved(system);
    // The save wraps the system in an outer object. Finding the brace before "time" makes the
    // system itself depth 1 for TopLevelKeys.
    const std::size_t at = stored.find("{\"time\":");
    ASSERT_NE(at, std::string::npos) << stored;
    EXPECT_EQ(TopLevelKeys(stored, at), kSystemKeys) << stored;
    // The module after sizeBySpeed is the size-over-lifetime module: its own settings, no range.
    EXPECT_EQ(MemberText(MemberText(stored, "sizeBySpeed"), "range").empty(), false);
    // The text ends with this module's own closing brace, so a "range" stored by a neighbouring
    // module cannot be found in it.
    const std::string sizeOverLifetime = MemberText(stored, "sizeOverLifetime");
    EXPECT_NE(sizeOverLifetime.find("\"sizeMultiplier\":"), std::string::npos) << sizeOverLifetime;
    EXPECT_EQ(sizeOverLifetime.find("\"range\":"), std::string::npos) << sizeOverLifetime;
}

// Every module read back: what the second system's getters then store is what the first one stored
// (the shape and size modules excepted, which a read leaves alone).
TEST_F(SaveKit3ParticleTest, EveryModuleReadBackThroughTheGetters)
{
    ParticleSystem* source = NewSystem("source");
    ParticleSystem* target = NewSystem("target");
    Customise(source);
    const std::string stored = Saved(source);
    // The target is saved before any read, as the yardstick for the modules that a read leaves
    // alone. This save overwrites the source's record, which is why Store puts that one back
    // before the load.
    const std::string before = Saved(target);
    // Guards the comparison below: if both texts were equal, a read that did nothing would pass.
    ASSERT_NE(stored, before);
    Store(stored);
    ASSERT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    const std::string after = Saved(target);
    for (const std::string& key : kSystemKeys)
    {
        SCOPED_TRACE(key);
        const bool untouched = key == "shape" || key == "sizeBySpeed" || key == "sizeOverLifetime";
        // Of the keys in kSystemKeys only isPaused, isPlaying and isStopped begin with these two
        // letters, so no module is skipped.
        if (key.starts_with("is"))
            continue; // the play state has its own test
        // Texts are compared, so numbers must come back exactly as they were written. For the
        // three untouched modules the expected text is the target's own from before the read.
        EXPECT_EQ(MemberText(after, key), MemberText(untouched ? before : stored, key));
    }
    // These look at the system directly, because an error made alike in writing and reading would
    // leave the two texts equal.
    EXPECT_EQ(Main::GetMaxParticles(target), 321);
    EXPECT_EQ(RA::ParticleSystemCollisionModule::GetCollidesWith(target), (1 << 0) | (1 << 3));
    EXPECT_TRUE(RA::ParticleSystemForceOverLifetimeModule::GetWorldSpace(target));
    // A world space is stored as the world value of the simulation-space enumeration.
    EXPECT_NE(MemberText(stored, "forceOverLifetime").find("\"space\":1"), std::string::npos);
}

TEST_F(SaveKit3ParticleTest, ReadingLeavesShapeAndSizeModulesAsTheyAre)
{
    ParticleSystem* source = NewSystem("source");
    // Every value set here differs from the target's: radius 4 against 0.5, enabled against
    // disabled, multiplier 3 against 1. Had the read applied one of them, the checks at the end
    // would show it.
    RA::ParticleSystemShapeModule::SetRadius(source, 4.0f);
    RA::ParticleSystemSizeOverLifetimeModule::SetEnabled(source, true);
    RA::ParticleSystemSizeBySpeedModule::SetXMultiplier(source, 3.0f);
    const std::string stored = Saved(source);
    ParticleSystem* target = NewSystem("target");
    RA::ParticleSystemShapeModule::SetRadius(target, 0.5f);
    Store(stored);
    ASSERT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_EQ(RA::ParticleSystemShapeModule::GetRadius(target), 0.5f);
    EXPECT_FALSE(RA::ParticleSystemSizeOverLifetimeModule::GetEnabled(target));
    EXPECT_EQ(RA::ParticleSystemSizeBySpeedModule::GetXMultiplier(target), 1.0f);
}

TEST_F(SaveKit3ParticleTest, APlayingSystemReadIntoAPausedOnePlays)
{
    ParticleSystem* source = NewSystem("source");
    source->Play();
    ASSERT_TRUE(source->get_isPlaying());
    const std::string stored = Saved(source);
    ParticleSystem* target = NewSystem("target");
    // Pausing is done from the playing state, and the check below makes sure the target really
    // starts out paused. Otherwise the test would only show that a fresh system can be played.
    target->Play();
    target->Pause();
    ASSERT_TRUE(target->get_isPaused());
    Store(stored);
    ASSERT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_TRUE(target->get_isPlaying());
    EXPECT_FALSE(target->get_isPaused());
}

TEST_F(SaveKit3ParticleTest, AnObjectWithOnlyTimeLeavesTheSystemPausedAtThatTime)
{
    ParticleSystem* target = NewSystem("target");
    target->Play();
    ASSERT_TRUE(target->get_isPlaying());
    ASSERT_TRUE(SaveKit3::Save("it", target, File())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    const std::size_t at = stored.find("{\"time\":");
    ASSERT_NE(at, std::string::npos);
    // The text before the system's object is kept and the object is replaced. The first closing
    // brace ends the system, the second the object around it, so the record stays well formed.
    Store(stored.substr(0, at) + "{\"time\":0.5}}");
    ASSERT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message << Stored();
    // The target was playing and the record has no play-state key, so the pause comes from the
    // read itself. Only a stored isPlaying would set the system going again.
    EXPECT_TRUE(target->get_isPaused());
    EXPECT_FALSE(target->get_isPlaying());
    EXPECT_FLOAT_EQ(target->get_time(), 0.5f);
}

// A curve in each mode and a gradient in each mode come back with their mode, constants, colours,
// curves and gradients.
TEST_F(SaveKit3ParticleTest, CurvesAndGradientsComeBackInEachMode)
{
    // One source and one target serve all modes in turn, so each read must also replace what the
    // mode before it left behind.
    ParticleSystem* source = NewSystem("source");
    ParticleSystem* target = NewSystem("target");
    struct CurveCase
    {
        // Which curve slots a mode fills: none for the constant modes, the maximum for Curve, both
        // for TwoCurves.
        CurveMode mode;
        bool minCurve, maxCurve;
    };
    for (const CurveCase& c :
         {CurveCase{CurveMode::Constant, false, false}, CurveCase{CurveMode::Curve, false, true},
          CurveCase{CurveMode::TwoCurves, true, true}, CurveCase{CurveMode::TwoConstants, false, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ParticleSystemMinMaxCurve value{c.mode,
                                        3.0f,
                                        c.minCurve ? NewCurve({{0, 0.25f}, {1, 0.5f}}) : nullptr,
                                        c.maxCurve ? NewCurve({{0, 1}, {0.5f, 2}, {1, 0.75f}}) : nullptr,
                                        0.5f,
                                        2.0f};
        Main::SetStartDelay(source, &value);
        Store(Saved(source));
        ASSERT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
        ParticleSystemMinMaxCurve back{};
        Main::GetStartDelay(target, &back);
        // The expectation is what the source's getter returns, not the value passed to the setter.
        // Both sides thus go through the same conversion, and only the save and the read can make
        // a difference.
        ParticleSystemMinMaxCurve expected{};
        Main::GetStartDelay(source, &expected);
        EXPECT_EQ(back.m_Mode, c.mode);
        EXPECT_EQ(back.m_CurveMultiplier, expected.m_CurveMultiplier);
        EXPECT_EQ(back.m_ConstantMin, expected.m_ConstantMin);
        EXPECT_EQ(back.m_ConstantMax, expected.m_ConstantMax);
        // Fatal, because the block below dereferences both curves when the source has one.
        ASSERT_EQ(back.m_CurveMax != nullptr, expected.m_CurveMax != nullptr);
        if (expected.m_CurveMax != nullptr)
        {
            // The curve has keys at 0, 0.5 and 1; 0.3 lies between two of them and so tests the
            // interpolation as well as the key values.
            for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
                EXPECT_EQ(back.m_CurveMax->Evaluate(t), expected.m_CurveMax->Evaluate(t));
        }
        // Minimum curves are compared only when both getters return one.
        if (expected.m_CurveMin != nullptr && back.m_CurveMin != nullptr)
        {
            EXPECT_EQ(back.m_CurveMin->Evaluate(0.5f), expected.m_CurveMin->Evaluate(0.5f));
        }
        // These curves came from the getters and not from NewCurve, so they have to be listed here
        // for TearDown.
        for (RA::AnimationCurve* made :
             {back.m_CurveMin, back.m_CurveMax, expected.m_CurveMin, expected.m_CurveMax})
            if (made != nullptr)
                m_Curves.push_back(made);
    }
    const RA::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    for (GradientMode mode : {GradientMode::Color, GradientMode::Gradient, GradientMode::TwoColors,
                              GradientMode::TwoGradients, GradientMode::RandomColor})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        // All four slots are filled in every mode, with the second gradient running the other way,
        // so a mix-up of minimum and maximum would change the stored text.
        ParticleSystemMinMaxGradient value{mode, NewGradient(red, blue), NewGradient(blue, red), red, blue};
        Main::SetStartColor(source, &value);
        const std::string stored = Saved(source);
        Store(stored);
        ASSERT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
        // Saving the target replaces the record, hence the copy taken in `stored` beforehand.
        EXPECT_EQ(MemberText(Saved(target), "startColor"), MemberText(stored, "startColor"));
        ParticleSystemMinMaxGradient back{};
        Main::GetStartColor(target, &back);
        EXPECT_EQ(back.m_Mode, mode);
    }
}

// The keys of a stored curve: `constant` and `curve` repeat the maximum ones, the later key wins,
// unknown keys are skipped, a read into a curve value changes only the stored members.
TEST_F(SaveKit3ParticleTest, TheLaterOfTwoKeysOfOneCurveMemberWins)
{
    // With a maximum of 2 the record holds that number twice, as "constant" and as "constantMax".
    // The edit below changes only the first, so the two keys disagree.
    ParticleSystemMinMaxCurve value{CurveMode::TwoConstants, 1.0f, nullptr, nullptr, 1.0f, 2.0f};
    ASSERT_TRUE(SaveKit3::Save("curve", value, File())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    // The number may be written as 2 or 2.0. The closing quote in the pattern keeps it from
    // matching "constantMax".
    const std::regex constant("\"constant\":2(\\.0)?");
    ASSERT_TRUE(std::regex_search(stored, constant)) << stored;
    ASSERT_NE(stored.find("\"constantMax\":2"), std::string::npos) << stored;
    Store(std::regex_replace(stored, constant, "\"unknown\":{\"a\":[1]},\"constant\":4"));
    SaveKit3Settings file = File();
    // Mode and numbers all differ from the record, so a member the read failed to set would still
    // show 9 or Curve.
    ParticleSystemMinMaxCurve back{CurveMode::Curve, 9.0f, nullptr, nullptr, 9.0f, 9.0f};
    ASSERT_TRUE(SaveKit3::LoadInto("curve", back, &file)) << SaveKit3LastError().message << Stored();
    EXPECT_EQ(back.m_Mode, CurveMode::TwoConstants);
    EXPECT_EQ(back.m_CurveMultiplier, 1.0f);
    EXPECT_EQ(back.m_ConstantMin, 1.0f);
    // "constantMax":2 is read first and "constant":4 after it, so 4 remains. The nested unknown
    // value before it must be skipped whole for the read to get that far.
    EXPECT_EQ(back.m_ConstantMax, 4.0f);
    EXPECT_EQ(back.m_CurveMax, nullptr);

    // An object with only its mode changes only the mode.
    Store(std::regex_replace(stored, std::regex("\\{\"mode\":[^}]*\\}"), "{\"mode\":0}"));
    // The pattern runs from the mode to the first closing brace, which is the end of the curve
    // because both of its curves are null. `back` is reused on purpose: its maximum of 4 comes
    // from the read before, and no member but the mode may change.
    ASSERT_TRUE(SaveKit3::LoadInto("curve", back, &file)) << SaveKit3LastError().message << Stored();
    EXPECT_EQ(back.m_Mode, CurveMode::Constant);
    EXPECT_EQ(back.m_ConstantMax, 4.0f);
}

TEST_F(SaveKit3ParticleTest, SubEmittersAreReplacedByTheStoredOnes)
{
    using Sub = RA::ParticleSystemSubEmittersModule;
    ParticleSystem* source = NewSystem("source");
    ParticleSystem* birth = NewSystem("birth");
    ParticleSystem* death = NewSystem("death");
    ParticleSystem* other = NewSystem("other");
    // The last two arguments are the type and the properties, here 0 and 1, then 2 and 0. They
    // differ between the entries, so swapped entries or swapped lists would be noticed.
    Sub::AddSubEmitter(source, birth, 0, 1);
    Sub::AddSubEmitter(source, death, 2, 0);
    m_Manager.Start();
    const std::string stored = Saved(source);
    // The stored record names its system, so the read goes back into the source.
    ParticleSystem* target = source;
    // The higher index goes first. Removing entry 0 first would move the other one down to 0, and
    // index 1 would no longer exist.
    Sub::RemoveSubEmitter(target, 1);
    Sub::RemoveSubEmitter(target, 0);
    // Three entries stand against two stored ones, so the read has to drop a surplus entry besides
    // replacing the others.
    Sub::AddSubEmitter(target, other, 1, 0);
    Sub::AddSubEmitter(target, other, 1, 0);
    Sub::AddSubEmitter(target, other, 1, 0);
    Store(stored);
    ASSERT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message << stored;
    ASSERT_EQ(Sub::GetSubEmittersCount(target), 2);
    EXPECT_EQ(Sub::GetSubEmitterSystem(target, 0), birth);
    EXPECT_EQ(Sub::GetSubEmitterType(target, 0), 0);
    EXPECT_EQ(Sub::GetSubEmitterProperties(target, 0), 1);
    EXPECT_EQ(Sub::GetSubEmitterSystem(target, 1), death);
    EXPECT_EQ(Sub::GetSubEmitterType(target, 1), 2);

    // Lists of unequal length change nothing; without properties only the flag is applied.
    const std::string module = MemberText(stored, "subEmitters");
    // Cuts the type list to one entry while the other lists keep two.
    const std::string shorter =
        std::regex_replace(module, std::regex("\"types\":\\[[^\\]]*\\]"), "\"types\":[0]");
    ASSERT_NE(shorter, module);
    // The edit works on a copy, since `stored` is needed whole for the next one.
    Store(std::string(stored).replace(stored.find(module), module.size(), shorter));
    EXPECT_EQ(LoadInto(target), SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(Sub::GetSubEmittersCount(target), 2);
    Store(std::string(stored).replace(stored.find(module), module.size(),
                                      "\"subEmitters\":{\"enabled\":true}"));
    EXPECT_EQ(LoadInto(target), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    EXPECT_EQ(Sub::GetSubEmittersCount(target), 2);
}

// Records of the wrong kind are format errors; a module of no system cannot be written or read into.
TEST_F(SaveKit3ParticleTest, DamagedRecordsAndUnboundModulesAreRefused)
{
    ParticleSystem* source = NewSystem("source");
    const std::string stored = Saved(source);
    ParticleSystem* target = NewSystem("target");
    struct Damage
    {
        const char* pattern;
        const char* replacement;
    };
    // Where an object is replaced by null or 7, its old content moves under the key "x":
    // "emission":{...} becomes "emission":null,"x":{...}. The brackets still balance, so the wrong
    // kind of value is the only damage.
    for (const Damage& d : {Damage{"\"duration\":[^,}]*", "\"duration\":\"long\""},
                            Damage{"\"emission\":\\{", "\"emission\":null,\"x\":{"},
                            Damage{"\"startDelay\":\\{", "\"startDelay\":7,\"x\":{"},
                            Damage{"\"maxParticles\":[^,}]*", "\"maxParticles\":true"},
                            Damage{"\"time\":[^,}]*", "\"time\":{}"}})
    {
        SCOPED_TRACE(d.pattern);
        const std::string edited = std::regex_replace(stored, std::regex(d.pattern), d.replacement,
                                                      std::regex_constants::format_first_only);
        // A pattern that matched nothing would leave a good record, and the case would test
        // nothing.
        ASSERT_NE(edited, stored);
        Store(edited);
        EXPECT_EQ(LoadInto(target), SaveKit3ErrorKind::kFormat) << edited;
    }

    // A module is only a handle to its system; this one holds a null system.
    RA::ParticleSystemEmissionModule unbound{nullptr};
    EXPECT_FALSE(SaveKit3::Save("module", unbound, File()));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNullReference);
    RA::ParticleSystemEmissionModule bound = source->get_emission();
    // A good record is stored first, so the refusal below comes from the unbound target and not
    // from a missing key.
    ASSERT_TRUE(SaveKit3::Save("module", bound, File())) << SaveKit3LastError().message;
    SaveKit3Settings file = File();
    EXPECT_FALSE(SaveKit3::LoadInto("module", unbound, &file));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNullReference);
}

// A particle system is saved and loaded with its game object.
TEST_F(SaveKit3ParticleTest, TravelsWithItsGameObject)
{
    RA::GameObject* object = NewObject("sparks");
    auto* system = Add<ParticleSystem>(object);
    Main::SetMaxParticles(system, 77);
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("scene", object, File())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    EXPECT_NE(stored.find("\"rotatonBySpeed\":"), std::string::npos) << stored;
    // Set to a third value, so the 77 checked below can only come from the record. It is read
    // through the old `system` pointer, which shows that the existing component was filled.
    Main::SetMaxParticles(system, 5);
    SaveKit3Settings file = File();
    RA::GameObject* into = object;
    ASSERT_TRUE(SaveKit3::LoadInto("scene", into, &file)) << SaveKit3LastError().message;
    EXPECT_EQ(Main::GetMaxParticles(system), 77);
}
} // namespace
