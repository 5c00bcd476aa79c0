// Impulse envelopes (the default shape, attack and decay curves, holding for ever, stop times,
// validation), events (expiry, cancelling with and without decay, the distance fall-offs, sampling
// with 2-D distance and the turn towards the listener) and the manager (channel masks, retiring and
// reusing events, retiring on post, clearing), the listener extension after the aim stage, and the
// profiles, their signal instances and the impulse source.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseListener.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseProfile.h"
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
using RazezAraruz::AnimationCurve;
using RazezAraruz::Keyframe;
using RazezAraruz::Quaternion;
using Vevazuraduz::ImpulseDirectionMode;
using Vevazuraduz::ImpulseDissipationMode;
using Vevazuraduz::ImpulseEnvelope;
using Vevazuraduz::CameraState;
using Vevazuraduz::ImpulseEvent;
using Vevazuraduz::ImpulseListener;
using Vevazuraduz::CurveSignalAsset;
using Vevazuraduz::ImpulseManager;
using Vevazuraduz::ImpulseProfile;
using Vevazuraduz::ImpulseSignalInstance;
using Vevazuraduz::ImpulseSource;
using Vevazuraduz::SignalFitMode;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::Vector3;

// With this rate a damped curve has done 90 % of its way at half its length and 99 % at its full
// length, which is where the 0.9 and 0.1 in the tests below come from.
const float kLn100 = std::log(100.0f);

// A signal that gives the same pose at any time, so whatever varies between two samples comes from
// the envelope, the distance or the turn and not from the signal itself.
struct TestSignal : scripting::Object
{
    // The member list is included three times under different macros: here to declare the members,
    // after the tests to define them, and in the class registration at the end.
    SCRIPTING_OBJECT(TestSignal, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Impulse/Tests/TestSignal.members.inc"
    float m_Duration;
    Vector3 m_Pose;
    Quaternion m_Turn;
};
// The fixture's Signal helper passes 0 here by default, and the tests leave it at that.
float TestSignal::get_SignalDuration()
{
    return m_Duration;
}
// The time goes unnamed because the pose does not depend on it. Both outputs are overwritten,
// whatever the caller had in them.
void TestSignal::GetSignal(float, Vector3& position, Quaternion& rotation)
{
    position = m_Pose;
    rotation = m_Turn;
}

// Fixture for all the tests here. The manager is a single shared instance, so each test has to
// begin and end with it empty, and curves made during a test are collected so that they can be
// finalised at its end.
class ImpulseTest : public PipelineTest
{
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // An event left active by an earlier test would otherwise be added into this one's sums
        // and counts.
        ImpulseManager::get_Instance()->Clear();
    }
    void TearDown() override
    {
        // The order matters: active events can hold envelopes that point at the kept curves, so
        // the events are dropped before the curves are finalised, and the base fixture goes down
        // last.
        ImpulseManager::get_Instance()->Clear();
        // Curves are finalised by hand here, so a curve has to be kept exactly once: kept twice it
        // would be finalised twice, and not kept it would miss this step.
        for (AnimationCurve* curve : m_Curves)
            curve->Finalize();
        m_Curves.clear();
        PipelineTest::TearDown();
    }
    // Hands the same pointer back, so that a curve can be created, recorded and assigned in one
    // expression.
    AnimationCurve* Keep(AnimationCurve* curve)
    {
        m_Curves.push_back(curve);
        return curve;
    }
    // A curve with one flat key at time 0. An envelope ignores a shape with fewer than two keys,
    // so this exercises that case and does not shape a real attack.
    AnimationCurve* OneKey(float value)
    {
        auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
        curve->Construct();
        Keyframe key{};
        key.Construct(0.0f, value, 0.0f, 0.0f);
        curve->AddKey(key);
        return Keep(curve);
    }
    static TestSignal* Signal(Vector3 pose, Quaternion turn = Quaternion::get_identity(), float duration = 0.0f)
    {
        auto* signal = static_cast<TestSignal*>(scripting::ObjectNew(TestSignal::ManagedClass()));
        signal->m_Duration = duration;
        signal->m_Pose = pose;
        signal->m_Turn = turn;
        return signal;
    }
    // A default-envelope event at the origin carrying the signal, full strength within radius 1000.
    static ImpulseEvent* Event(TestSignal* signal, std::int32_t channel = 1)
    {
        // The event may be one the manager has used before, so the fields a test relies on are all
        // set again here. It is not active until it is posted, and posting is also what gives it
        // its start time.
        ImpulseEvent* e = ImpulseManager::get_Instance()->TakeEvent();
        e->m_Envelope = ImpulseEnvelope::get_Default();
        e->m_SignalSource = Vevazuraduz::AsImpulseSignal(signal);
        e->m_Position = Vector3{0.0f, 0.0f, 0.0f};
        e->m_Radius = 1000.0f;
        e->m_DirectionMode = ImpulseDirectionMode::Fixed;
        e->m_Channel = channel;
        // Set outright because a retired event comes back with the exponential fall-off, which
        // would change the values the tests expect.
        e->m_DissipationMode = ImpulseDissipationMode::LinearFalloff;
        e->m_DissipationDistance = 100.0f;
        return e;
    }
    // Frames until at least `seconds` of game time passed since `start`.
    void RunUntil(float start, float seconds)
    {
        // The guard ends the loop if game time stops moving. At 0.02 s a frame, 1000 frames cover
        // about 20 s, far more than any wait here.
        for (int guard = 0; guard < 1000 && RazezAraruz::Time::get_time() < start + seconds; ++guard)
            RunFrame(0.02);
        // A failing assertion leaves this helper and not the test that called it, so the test
        // carries on with the failure recorded. Since time moves in whole frames it may also stop
        // a little past the target, and tests that need the exact time read the clock again.
        ASSERT_GE(RazezAraruz::Time::get_time(), start + seconds);
    }
    // A curve signal (a live asset): X and Y constant over [0, duration] when given, or Y = time.
    CurveSignalAsset* CurveSignal(float x, float y, float duration)
    {
        auto* asset = RazezAraruz::ScriptableObject::CreateInstance<CurveSignalAsset>();
        if (asset == nullptr)
            return nullptr;
        Track(NativePtrFromManagedObject(asset));
        // With a duration of 0 both curves stay as the new asset has them, and the profile tests
        // then take the signal as endless.
        if (duration > 0.0f)
        {
            // Equal end values make flat lines, so the sample is the same wherever in the signal
            // it is read, and time scaling cannot disturb the expected values.
            asset->m_CurveX = Keep(AnimationCurve::Linear(0.0f, x, duration, x));
            asset->m_CurveY = Keep(AnimationCurve::Linear(0.0f, y, duration, y));
        }
        return asset;
    }
    CurveSignalAsset* RampSignal(float duration)
    {
        auto* asset = RazezAraruz::ScriptableObject::CreateInstance<CurveSignalAsset>();
        if (asset == nullptr)
            return nullptr;
        Track(NativePtrFromManagedObject(asset));
        // Because Y equals the time it is read at, the sampled Y shows which point of the signal a
        // given event time was mapped to.
        asset->m_CurveY = Keep(AnimationCurve::Linear(0.0f, 0.0f, duration, duration));
        return asset;
    }
    static ImpulseProfile* Profile(Vevazuraduz::SignalAsset* signal)
    {
        // Built directly, without a source or game object; everything but the signal keeps the
        // values that Construct gives it.
        auto* profile = static_cast<ImpulseProfile*>(scripting::ObjectNew(ImpulseProfile::ManagedClass()));
        profile->Construct();
        profile->m_Signal = signal;
        return profile;
    }
    static ImpulseSignalInstance* Instance(ImpulseProfile* profile, Vector3 velocity)
    {
        // Made without going through an event or the manager, so that the start offset and the
        // time mapping can be checked with no envelope or distance in the way.
        auto* signal =
            static_cast<ImpulseSignalInstance*>(scripting::ObjectNew(ImpulseSignalInstance::ManagedClass()));
        signal->Construct(profile, velocity);
        return signal;
    }
    // The only active event, or null.
    static ImpulseEvent* OnlyEvent()
    {
        ImpulseManager* manager = ImpulseManager::get_Instance();
        // Two or more events give null just as none does, so a test that asks for the event also
        // fails when a duplicate was raised.
        if (manager->get_ActiveEventCount() != 1)
            return nullptr;
        return manager->m_ActiveEvents->GetItem(0);
    }
    std::vector<AnimationCurve*> m_Curves;
};

// 1 − e^(−ln 100 × t / T): the damped rise over T.
float Rise(float t, float T)
{
    // For T = 0.7, t = 0.35 gives 0.9 and t = 0.7 gives 0.99. The curve does not reach 1 by
    // itself, so the 0 expected at an envelope's end is a cut and not the last point of this
    // formula.
    return 1.0f - std::exp(-kLn100 * t / T);
}

// The initialiser is run for its side effect at start-up and nothing reads the constant, hence the
// attribute. The next line does the same for the test assembly that holds TestSignal.
[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);
[[maybe_unused]] const bool g_FixtureMetadata = AddMetadataWarmUp(kExportTestAssembly);

// One pass through the manager, an event and an envelope with curves, so their first-use state is in
// every test's memory baseline.
class ImpulseWarmUp : public WarmUpRun<ImpulseTest>
{
protected:
    void Exercise() override
    {
        ImpulseManager* manager = ImpulseManager::get_Instance();
        ImpulseEvent* e = Event(Signal(Vector3{0.0f, 1.0f, 0.0f}));
        // An attack of 0.1 s with the default 0.2 s sustain and 0.7 s decay makes an envelope of
        // 1.0 s, with all three phases present.
        e->m_Envelope.m_AttackTime = 0.1f;
        e->m_Envelope.m_AttackShape = OneKey(1.0f);
        e->m_Envelope.m_DecayShape = Keep(AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f));
        e->m_DirectionMode = ImpulseDirectionMode::TowardListener;
        manager->PostEvent(e);
        Vector3 position{};
        Quaternion rotation{};
        manager->SumImpulsesAt(Vector3{1.0f, 2.0f, 3.0f}, false, -1, position, rotation);
        manager->SumImpulsesAt(Vector3{1.0f, 2.0f, 3.0f}, true, -1, position, rotation);
        for (ImpulseDissipationMode mode : {ImpulseDissipationMode::LinearFalloff, ImpulseDissipationMode::SmoothFalloff,
                                            ImpulseDissipationMode::ExponentialFalloff})
        {
            e->m_DissipationMode = mode;
            e->DistanceFalloff(1500.0f);
        }
        // One time in each phase: 0.05 falls in the attack, 0.2 in the sustain, which ends at 0.3,
        // and 0.5 in the decay, where the two-key curve is read.
        for (float t : {0.05f, 0.2f, 0.5f})
            e->m_Envelope.GetValueAt(t);
        // Two seconds is past the envelope's 1.0 s, so the sum that follows finds the event
        // expired and retires it.
        RunUntil(e->m_StartTime, 2.0f);
        manager->SumImpulsesAt(Vector3{1.0f, 2.0f, 3.0f}, false, -1, position, rotation);
        // The pool is used both while it holds the event just retired and after that one has gone
        // out again.
        manager->PostEvent(manager->TakeEvent());
        manager->TakeEvent();
        manager->Clear();
        ::GameObject* object = NewGameObject("Source");
        if (ImpulseSource* source = Add<ImpulseSource>(*object))
        {
            source->m_Profile->m_Signal = CurveSignal(1.0f, 1.0f, 1.0f);
            source->GenerateUnitImpulse();
            manager->SumImpulsesAt(Vector3{1.0f, 2.0f, 3.0f}, false, -1, position, rotation);
            // A signal without curves counts as endless and takes a random start offset, a path
            // the one-second signal above does not enter.
            source->m_Profile->m_Signal = CurveSignal(0.0f, 0.0f, 0.0f);
            source->GenerateImpulse(Vector3{1.0f, 0.0f, 0.0f});
            manager->SumImpulsesAt(Vector3{1.0f, 2.0f, 3.0f}, false, -1, position, rotation);
        }
        ::GameObject* listenerObject = NewGameObject("Listener");
        if (ImpulseListener* listener = Add<ImpulseListener>(*listenerObject))
        {
            CameraState state = CameraState::get_Default();
            // No camera is passed here or in the tests below; the listener works from the state it
            // is given.
            listener->PostStageCallback(nullptr, PipelineStage::Aim, state, 0.1f);
        }
        manager->Clear();
    }
};
void WarmUpImpulses()
{
    ImpulseWarmUp warm;
    warm.Run();
}
// Only the registration happens during static initialisation; the function itself is passed as a
// pointer to be called later.
[[maybe_unused]] const bool g_ImpulseWarmUp = AddTestWarmUp(&WarmUpImpulses);

// The default envelope has no attack, a sustain of 0.2 s and a decay of 0.7 s, and these cases
// walk through it from before the start to well past the end.
TEST_F(ImpulseTest, TheDefaultEnvelopeSustainsThenDecays)
{
    const ImpulseEnvelope envelope = ImpulseEnvelope::get_Default();
    EXPECT_FLOAT_EQ(envelope.get_Duration(), 0.9f);
    EXPECT_TRUE(envelope.m_ScaleWithImpact);
    EXPECT_FALSE(envelope.m_HoldForever);
    struct Case
    {
        float t;
        float value;
    };
    // At 0.8 s the decay has run 0.6 of its 0.7 s, leaving about 0.019. At exactly 0.9 s the value
    // must be 0, not the 0.01 the damped curve would still have.
    const Case cases[] = {
        {-0.1f, 0.0f}, {0.0f, 1.0f}, {0.1f, 1.0f}, {0.19f, 1.0f},
        {0.2f + 0.35f, 1.0f - Rise(0.35f, 0.7f)}, // half-way down: 0.1
        {0.2f + 0.6f, 1.0f - Rise(0.6f, 0.7f)},
        {0.9f, 0.0f}, {5.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(envelope.GetValueAt(c.t), c.value, 1e-5f) << c.t;
    // The literal 0.1 keeps this check independent of Rise, which would hide an error it shared
    // with the envelope.
    EXPECT_NEAR(envelope.GetValueAt(0.55f), 0.1f, 1e-5f);
}

TEST_F(ImpulseTest, AttackAndDecayFollowTheirCurvesOfTwoKeysOrMore)
{
    // The default envelope is changed step by step, so later checks build on the attack time and
    // shapes set before them.
    ImpulseEnvelope envelope = ImpulseEnvelope::get_Default();
    envelope.m_AttackTime = 0.5f;
    // No curve: the damped rise, 0.9 half-way through the attack.
    EXPECT_NEAR(envelope.GetValueAt(0.25f), 0.9f, 1e-5f);
    // A single key is ignored.
    envelope.m_AttackShape = OneKey(0.3f);
    EXPECT_NEAR(envelope.GetValueAt(0.25f), 0.9f, 1e-5f);
    // A straight rise is read at t / attack.
    envelope.m_AttackShape = Keep(AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_NEAR(envelope.GetValueAt(0.25f), 0.25f / 0.5f, 1e-5f);
    EXPECT_NEAR(envelope.GetValueAt(0.6f), 1.0f, 1e-6f); // sustain after the attack
    // The decay curve is read at the share of the decay that has passed: 0.175 s of 0.7 s is a
    // quarter, so a line from 1 to 0 gives 0.75.
    envelope.m_DecayShape = Keep(AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_NEAR(envelope.GetValueAt(0.5f + 0.2f + 0.175f), 1.0f - 0.175f / 0.7f, 1e-5f);
    // 0.5 s attack, 0.2 s sustain and 0.7 s decay. The shapes have no part in the length.
    EXPECT_FLOAT_EQ(envelope.get_Duration(), 1.4f);
}

TEST_F(ImpulseTest, HeldForEverTheValueStaysOneAfterTheAttack)
{
    ImpulseEnvelope envelope = ImpulseEnvelope::get_Default();
    envelope.m_HoldForever = true;
    envelope.m_AttackTime = 0.5f;
    // A duration of -1 stands for no end, so code that compares a time with the duration has to
    // treat this value apart.
    EXPECT_EQ(envelope.get_Duration(), -1.0f);
    EXPECT_NEAR(envelope.GetValueAt(0.25f), 0.9f, 1e-5f);
    // Compared exactly: once the attack is over, 1 is returned as it is, even at a million
    // seconds.
    for (float t : {0.5f, 1.0f, 100.0f, 1.0e6f})
        EXPECT_EQ(envelope.GetValueAt(t), 1.0f) << t;
    // The stop time shortens the phases but leaves the hold flag set, and the flag wins: the value
    // is still 1 at 100 s.
    envelope.SetStopTime(0.1f, true);
    EXPECT_EQ(envelope.GetValueAt(100.0f), 1.0f);
}

TEST_F(ImpulseTest, StopTimesClearAndValidateChangeOnlyTheTimes)
{
    struct Case
    {
        float attack;
        float offset;
        bool forceNoDecay;
        float attackAfter;
        float sustainAfter;
        float decayAfter;
    };
    // What comes before the decay adds up to the offset. Stopping at 0.5 s after a 0.3 s attack
    // leaves 0.2 s of sustain; stopping at 0.1 s falls inside the attack, so the attack becomes 0
    // and the sustain takes the whole 0.1 s.
    const Case cases[] = {
        {0.0f, 0.1f, true, 0.0f, 0.1f, 0.0f},
        {0.0f, 0.1f, false, 0.0f, 0.1f, 0.7f},
        {0.3f, 0.1f, false, 0.0f, 0.1f, 0.7f},  // before the attack's end: the attack goes
        {0.3f, 0.5f, false, 0.3f, 0.2f, 0.7f},
        {0.3f, -2.0f, true, 0.0f, 0.0f, 0.0f},  // a negative offset counts as 0
    };
    for (const Case& c : cases)
    {
        ImpulseEnvelope envelope = ImpulseEnvelope::get_Default();
        envelope.m_AttackTime = c.attack;
        envelope.SetStopTime(c.offset, c.forceNoDecay);
        EXPECT_FLOAT_EQ(envelope.m_AttackTime, c.attackAfter) << c.attack << " " << c.offset;
        EXPECT_FLOAT_EQ(envelope.m_SustainTime, c.sustainAfter) << c.attack << " " << c.offset;
        EXPECT_FLOAT_EQ(envelope.m_DecayTime, c.decayAfter) << c.attack << " " << c.offset;
    }
    ImpulseEnvelope envelope = ImpulseEnvelope::get_Default();
    envelope.m_HoldForever = true;
    envelope.m_AttackShape = OneKey(1.0f);
    // Clear empties the shapes and the three times but leaves the two flags alone, so an envelope
    // held for ever is still held afterwards.
    envelope.Clear();
    EXPECT_EQ(envelope.m_AttackShape, nullptr);
    EXPECT_EQ(envelope.m_SustainTime + envelope.m_DecayTime + envelope.m_AttackTime, 0.0f);
    EXPECT_TRUE(envelope.m_HoldForever);
    EXPECT_TRUE(envelope.m_ScaleWithImpact);
    envelope.m_AttackTime = -1.0f;
    envelope.m_SustainTime = 0.5f;
    // NaN fails every ordered comparison, so a plain test for less than zero would let it through;
    // Validate has to turn it into 0 as well.
    envelope.m_DecayTime = std::nanf("");
    envelope.Validate();
    EXPECT_EQ(envelope.m_AttackTime, 0.0f);
    EXPECT_EQ(envelope.m_SustainTime, 0.5f);
    EXPECT_EQ(envelope.m_DecayTime, 0.0f);
}

// All three fall-offs give 1 inside the radius and 0 from the radius plus the dissipation distance
// on. They differ in how they get from one to the other.
TEST_F(ImpulseTest, TheDistanceFalloffsMeetTheirClosedForms)
{
    struct Case
    {
        ImpulseDissipationMode mode;
        float distance;
        float value;
    };
    const float pi = 3.14159265358979f;
    // With radius 10 and distance 100, a listener at 35 is 25 % of the way out, and the smooth
    // form gives (cos 45° + 1) / 2, about 0.854. At 120 the exponential form would still leave
    // about 0.006, so the 0 there checks the cut-off.
    const Case cases[] = {
        {ImpulseDissipationMode::LinearFalloff, 5.0f, 1.0f},
        {ImpulseDissipationMode::LinearFalloff, 60.0f, 0.5f},
        {ImpulseDissipationMode::LinearFalloff, 110.0f, 0.0f},
        {ImpulseDissipationMode::LinearFalloff, 500.0f, 0.0f},
        {ImpulseDissipationMode::SmoothFalloff, 60.0f, 0.5f},
        {ImpulseDissipationMode::SmoothFalloff, 35.0f, (std::cos(0.25f * pi) + 1.0f) * 0.5f},
        {ImpulseDissipationMode::SmoothFalloff, 110.0f, 0.0f},
        {ImpulseDissipationMode::ExponentialFalloff, 60.0f, 1.0f - Rise(50.0f, 100.0f)}, // 0.1
        {ImpulseDissipationMode::ExponentialFalloff, 9.0f, 1.0f},
        {ImpulseDissipationMode::ExponentialFalloff, 120.0f, 0.0f},
    };
    // The event is never posted: the fall-off depends on its own fields and the distance, not on a
    // start time.
    ImpulseEvent* e = Event(Signal(Vector3{0, 0, 0}));
    e->m_Radius = 10.0f;
    e->m_DissipationDistance = 100.0f;
    for (const Case& c : cases)
    {
        e->m_DissipationMode = c.mode;
        EXPECT_NEAR(e->DistanceFalloff(c.distance), c.value, 1e-5f)
            << static_cast<int>(c.mode) << " at " << c.distance;
    }
    EXPECT_NEAR(1.0f - Rise(50.0f, 100.0f), 0.1f, 1e-6f);
    // A negative radius counts as 0; a zero dissipation distance cuts off at the radius.
    e->m_DissipationMode = ImpulseDissipationMode::LinearFalloff;
    e->m_Radius = -5.0f;
    EXPECT_NEAR(e->DistanceFalloff(50.0f), 0.5f, 1e-5f);
    e->m_Radius = 10.0f;
    // At a distance of exactly 10 the share would be 0 / 0, so this case has to be decided without
    // dividing. The radius itself already counts as outside.
    e->m_DissipationDistance = 0.0f;
    EXPECT_EQ(e->DistanceFalloff(9.0f), 1.0f);
    EXPECT_EQ(e->DistanceFalloff(10.0f), 0.0f);
}

// Expiry compares the time since posting with the envelope's duration, and durations that are
// negative or zero are left out of that comparison.
TEST_F(ImpulseTest, AnEventExpiresWhenItsEnvelopeHasRunOut)
{
    ImpulseManager* manager = ImpulseManager::get_Instance();
    ImpulseEvent* e = Event(Signal(Vector3{0, 1, 0}));
    manager->PostEvent(e);
    // Game time moves between frames and not within one, so a reading taken after the post still
    // equals the event's start time.
    const float start = RazezAraruz::Time::get_time();
    EXPECT_EQ(e->m_StartTime, start);
    EXPECT_FALSE(e->get_Expired());
    RunUntil(start, 0.5f);
    EXPECT_FALSE(e->get_Expired());
    // Measured from the event's start and not from the previous wait, so the total is just past
    // the 0.9 s envelope.
    RunUntil(start, 0.95f);
    EXPECT_TRUE(e->get_Expired());
    // Held for ever: never, cancelled or not.
    e->m_Envelope = ImpulseEnvelope::get_Default();
    e->m_Envelope.m_HoldForever = true;
    // Cancel takes a point in game time, while the envelope's SetStopTime takes an offset from the
    // event's start.
    e->Cancel(start + 0.1f, true);
    EXPECT_FALSE(e->get_Expired());
    // No duration at all: never.
    e->m_Envelope = ImpulseEnvelope::get_Default();
    // An event with such an envelope would stay active until the manager is cleared; a profile
    // avoids this by raising no event when its envelope has no length.
    e->m_Envelope.Clear();
    EXPECT_FALSE(e->get_Expired());
}

TEST_F(ImpulseTest, CancelEndsTheSustainWithOrWithoutItsDecay)
{
    for (bool forceNoDecay : {true, false})
    {
        ImpulseManager* manager = ImpulseManager::get_Instance();
        ImpulseEvent* e = Event(Signal(Vector3{0, 1, 0}));
        manager->PostEvent(e);
        const float start = e->m_StartTime;
        // The event has no attack, so the whole 0.1 s up to the cancel time becomes its sustain.
        e->Cancel(start + 0.1f, forceNoDecay);
        EXPECT_NEAR(e->m_Envelope.m_SustainTime, 0.1f, 1e-5f);
        EXPECT_EQ(e->m_Envelope.m_DecayTime, forceNoDecay ? 0.0f : 0.7f);
        RunUntil(start, 0.12f);
        // The wait can overshoot by part of a frame, so the expected value is worked out from the
        // time really reached.
        const float t = RazezAraruz::Time::get_time() - start;
        EXPECT_EQ(e->get_Expired(), forceNoDecay);
        // At t = 0.12 the decay has run for 0.02 of its 0.7 s, and about 0.88 of the strength is
        // left.
        const float expected = forceNoDecay ? 0.0f : 1.0f - Rise(t - 0.1f, 0.7f);
        EXPECT_NEAR(e->m_Envelope.GetValueAt(t), expected, 1e-4f) << forceNoDecay;
        // The second pass must not find the event of the first one still active.
        manager->Clear();
    }
}

TEST_F(ImpulseTest, SamplingScalesByEnvelopeAndDistanceWithTwoDimensionalDistance)
{
    const float angle = 40.0f;
    // The offset lies along Z, the axis of the rotation, so it stays on that axis and can be
    // checked apart from the turn.
    TestSignal* signal = Signal(Vector3{0.0f, 0.0f, 2.0f}, Quaternion::Euler(Vector3{0.0f, 0.0f, angle}));
    ImpulseEvent* e = Event(signal);
    e->m_Radius = 10.0f;
    e->m_DissipationDistance = 80.0f;
    ImpulseManager::get_Instance()->PostEvent(e); // time since start 0: the envelope is 1
    struct Case
    {
        Vector3 listener;
        bool use2D;
        float scale;
    };
    // The listeners use 3-4-5 triangles: (3, 4) is 5 away and inside the radius of 10, while (30,
    // 40) is 50 away, which is 40 of the 80 beyond it and gives 0.5.
    const Case cases[] = {
        {{5.0f, 0.0f, 0.0f}, false, 1.0f},
        {{50.0f, 0.0f, 0.0f}, false, 0.5f},   // 40 of 80 beyond the radius
        {{3.0f, 4.0f, 1000.0f}, true, 1.0f},  // Z is ignored
        {{3.0f, 4.0f, 1000.0f}, false, 0.0f}, // ... unless in 3-D
        {{30.0f, 40.0f, -7.0f}, true, 0.5f},
    };
    for (const Case& c : cases)
    {
        Vector3 position{};
        Quaternion rotation{};
        ASSERT_TRUE(e->SampleAt(c.listener, c.use2D, position, rotation));
        EXPECT_NEAR(position.z, 2.0f * c.scale, 1e-4f);
        EXPECT_NEAR(position.x, 0.0f, 1e-5f);
        // The rotation is the signal's angle times the scale, about the same axis.
        const float expectedW = std::cos(angle * c.scale * 3.14159265f / 180.0f / 2.0f);
        // A quaternion and its negative are the same rotation, so the sign of w is dropped. At
        // scale 0.5 the 40° turn becomes 20°, and w is the cosine of 10°, the half angle.
        EXPECT_NEAR(std::fabs(rotation.w), expectedW, 1e-4f) << c.scale;
        EXPECT_NEAR(rotation.x, 0.0f, 1e-5f);
    }
    // No signal: nothing.
    e->m_SignalSource = nullptr;
    // The position starts at ones so that the zero found below shows that a failed sample still
    // writes its outputs.
    Vector3 position{1, 1, 1};
    Quaternion rotation{};
    EXPECT_FALSE(e->SampleAt(Vector3{0, 0, 0}, false, position, rotation));
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(rotation.w, 1.0f);
}

TEST_F(ImpulseTest, TowardTheListenerTheSignalTurnsFromUpOntoTheListenersDirection)
{
    ImpulseEvent* e = Event(Signal(Vector3{0.0f, 1.0f, 0.0f}));
    e->m_DirectionMode = ImpulseDirectionMode::TowardListener;
    e->m_Radius = 1.0f;
    // The long dissipation distance keeps the strength near 1, so the direction can be checked on
    // a signal that is barely weakened.
    e->m_DissipationDistance = 1000.0f;
    ImpulseManager::get_Instance()->PostEvent(e);
    // Beyond the radius the turn is complete: up is carried onto +X, scaled by the fall-off.
    Vector3 position{};
    Quaternion rotation{};
    ASSERT_TRUE(e->SampleAt(Vector3{10.0f, 0.0f, 0.0f}, false, position, rotation));
    // The listener is 10 away and the radius is 1, so 9 of the 1000 are used up and 0.991 is left.
    const float falloff = 1.0f - 9.0f / 1000.0f;
    EXPECT_NEAR(position.x, falloff, 1e-4f);
    EXPECT_NEAR(position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(position.z, 0.0f, 1e-4f);
    // At the impact point the turn is skipped.
    ASSERT_TRUE(e->SampleAt(Vector3{0.0f, 0.0f, 0.0f}, false, position, rotation));
    // With no distance there is no direction to turn towards, so the signal comes through as it
    // was given.
    EXPECT_NEAR(position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(position.x, 0.0f, 1e-5f);
    // Within the radius the turn fades in: at half the radius, slerp by cos(π/4) towards identity.
    e->m_Radius = 2.0f;
    ASSERT_TRUE(e->SampleAt(Vector3{1.0f, 0.0f, 0.0f}, false, position, rotation));
    // The weight towards identity is 1 at the impact point and 0 at the radius, so the turn joins
    // up at both ends. Here 1 - cos 45° is about 0.293.
    const float kept = 1.0f - std::cos(3.14159265f * 0.25f); // the share of the 90° turn applied
    // About 26.4° of the full 90°, which takes the unit signal to roughly (0.444, 0.896). The
    // listener is inside the radius, so no fall-off lowers it.
    const float turned = 90.0f * kept * 3.14159265f / 180.0f;
    EXPECT_NEAR(position.x, std::sin(turned), 1e-4f);
    EXPECT_NEAR(position.y, std::cos(turned), 1e-4f);
}

TEST_F(ImpulseTest, OnlyEventsOnTheListenersChannelsContribute)
{
    ImpulseManager* manager = ImpulseManager::get_Instance();
    // Channels are bits and a listener's mask is matched with a bitwise and, so 1 and 2 are
    // separate channels and not numbers in a row.
    manager->PostEvent(Event(Signal(Vector3{1.0f, 0.0f, 0.0f}), 1));
    manager->PostEvent(Event(Signal(Vector3{0.0f, 2.0f, 0.0f}), 2));
    struct Case
    {
        std::int32_t mask;
        bool found;
        Vector3 sum;
    };
    // Mask 3 holds both bits and -1 holds all of them, so both events are summed; 4 shares no bit
    // with either, and nothing is found.
    const Case cases[] = {
        {2, true, {0.0f, 2.0f, 0.0f}},
        {1, true, {1.0f, 0.0f, 0.0f}},
        {3, true, {1.0f, 2.0f, 0.0f}},
        {4, false, {0.0f, 0.0f, 0.0f}},
        {-1, true, {1.0f, 2.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // Starting at 9 shows that the sum is written from scratch, also when no event matches and
        // the result is false.
        Vector3 position{9, 9, 9};
        Quaternion rotation{};
        EXPECT_EQ(manager->SumImpulsesAt(Vector3{0, 0, 0}, false, c.mask, position, rotation), c.found);
        EXPECT_NEAR(position.x, c.sum.x, 1e-5f) << c.mask;
        EXPECT_NEAR(position.y, c.sum.y, 1e-5f) << c.mask;
        EXPECT_NEAR(rotation.w, 1.0f, 1e-6f);
    }
}

// The manager's sum is each event's own sample on the listener's channels, added and composed in
// the list's order from the last event down: exactly, for every envelope, fall-off, turn and signal
// kind, in 3-D and 2-D, part-way through the attacks.
TEST_F(ImpulseTest, TheSumIsEachEventsOwnSampleAddedInTurn)
{
    ImpulseManager* manager = ImpulseManager::get_Instance();
    // The four events differ in channel, envelope, fall-off, turn and kind of signal, so that a
    // shortcut in the manager that suits one of them would show up in another.
    ImpulseEvent* held =
        Event(Signal(Vector3{0.0f, 0.0f, 2.0f}, Quaternion::Euler(Vector3{0.0f, 0.0f, 40.0f})));
    held->m_Envelope.m_HoldForever = true;
    held->m_Envelope.m_AttackTime = 0.5f;
    held->m_Position = Vector3{20.0f, 0.0f, 0.0f};
    held->m_Radius = 10.0f;
    held->m_DissipationMode = ImpulseDissipationMode::ExponentialFalloff;
    ImpulseEvent* turned =
        Event(Signal(Vector3{0.0f, 1.0f, 0.0f}, Quaternion::Euler(Vector3{10.0f, 0.0f, 0.0f})));
    turned->m_Envelope.m_DecayShape = Keep(AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f));
    turned->m_Position = Vector3{0.0f, 0.0f, 30.0f};
    turned->m_Radius = 5.0f;
    turned->m_DissipationDistance = 50.0f;
    turned->m_DissipationMode = ImpulseDissipationMode::SmoothFalloff;
    turned->m_DirectionMode = ImpulseDirectionMode::TowardListener;
    // The one event here on channel 2; mask 1 must leave it out and mask 2 must find it.
    ImpulseEvent* shaped = Event(Signal(Vector3{1.0f, -2.0f, 0.5f}), 2);
    shaped->m_Envelope.m_AttackTime = 0.3f;
    shaped->m_Envelope.m_AttackShape = Keep(AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f));
    shaped->m_Position = Vector3{-10.0f, 5.0f, 0.0f};
    shaped->m_Radius = 2.0f;
    manager->PostEvent(held);
    manager->PostEvent(turned);
    manager->PostEvent(shaped);
    ImpulseProfile* profile = Profile(CurveSignal(0.5f, -1.0f, 1.0f));
    profile->m_RandomStart = false;
    profile->m_Envelope.m_AttackTime = 0.4f;
    profile->m_ImpactRadius = 3.0f;
    profile->m_DissipationDistance = 40.0f;
    // The slanting velocity means that the profile's signal is both turned and scaled before it
    // reaches the sum.
    profile->CreateEvent(Vector3{4.0f, 0.0f, -6.0f}, Vector3{0.3f, -1.0f, 0.2f});
    ASSERT_EQ(manager->get_ActiveEventCount(), 4);
    // After 0.25 s the attacks of 0.5, 0.3 and 0.4 s are still running, while the turned event,
    // which has no attack, is just past its 0.2 s sustain and reading its decay curve.
    RunUntil(held->m_StartTime, 0.25f);

    const Vector3 listeners[] = {{0.0f, 0.0f, 0.0f}, {15.0f, 2.0f, 5.0f}, {-30.0f, 8.0f, 44.0f}};
    for (const Vector3& listener : listeners)
        for (bool use2D : {false, true})
            for (std::int32_t mask : {-1, 1, 2, 4})
            {
                Vector3 expected{0.0f, 0.0f, 0.0f};
                Quaternion expectedTurn = Quaternion::get_identity();
                bool any = false;
                // The direction has to match the manager's. Rotations do not commute and float
                // sums depend on their order, so going upwards could give slightly different
                // results and fail the exact comparisons below.
                for (std::int32_t i = manager->get_ActiveEventCount() - 1; i >= 0; --i)
                {
                    ImpulseEvent* e = manager->m_ActiveEvents->GetItem(i);
                    if ((e->m_Channel & mask) == 0)
                        continue;
                    Vector3 p{};
                    Quaternion r{};
                    ASSERT_TRUE(e->SampleAt(listener, use2D, p, r));
                    expected = expected + p;
                    expectedTurn = expectedTurn * r;
                    any = true;
                }
                // Guards against an empty success: if all the samples were zero, the equality
                // checks would pass without proving anything.
                if (mask == -1)
                    EXPECT_GT(expected.get_magnitude(), 0.01f) << "every event is part-way into its attack";
                Vector3 position{9.0f, 9.0f, 9.0f};
                Quaternion rotation{};
                // The result says whether some event was on the mask, not whether its contribution
                // was above zero. Mask 4 matches none and gives false.
                EXPECT_EQ(manager->SumImpulsesAt(listener, use2D, mask, position, rotation), any) << mask;
                // Exact equality, as both sides should do the same float operations in the same
                // order.
                EXPECT_EQ(position.x, expected.x) << listener.x << " " << use2D << " " << mask;
                EXPECT_EQ(position.y, expected.y) << listener.x << " " << use2D << " " << mask;
                EXPECT_EQ(position.z, expected.z) << listener.x << " " << use2D << " " << mask;
                EXPECT_EQ(rotation.x, expectedTurn.x);
                EXPECT_EQ(rotation.y, expectedTurn.y);
                EXPECT_EQ(rotation.z, expectedTurn.z);
                EXPECT_EQ(rotation.w, expectedTurn.w);
            }
}

TEST_F(ImpulseTest, ExpiredEventsAreRetiredAndReused)
{
    ImpulseManager* manager = ImpulseManager::get_Instance();
    ImpulseEvent* first = Event(Signal(Vector3{1.0f, 0.0f, 0.0f}));
    manager->PostEvent(first);
    const float start = first->m_StartTime;
    EXPECT_EQ(manager->get_ActiveEventCount(), 1);
    RunUntil(start, 1.0f);
    Vector3 position{};
    Quaternion rotation{};
    // Summing is itself what retires expired events, so nothing else has to be called for the
    // count to drop to 0.
    EXPECT_FALSE(manager->SumImpulsesAt(Vector3{0, 0, 0}, false, -1, position, rotation));
    EXPECT_EQ(manager->get_ActiveEventCount(), 0);
    EXPECT_EQ(first->m_SignalSource, nullptr); // cleared on retiring
    EXPECT_EQ(first->m_DissipationDistance, 100.0f);
    // The helper had set the linear fall-off, so this shows that retiring puts the field back and
    // does not merely keep it.
    EXPECT_EQ(first->m_DissipationMode, ImpulseDissipationMode::ExponentialFalloff);
    // The very same object is handed out again. A pointer kept to a retired event may therefore
    // come to describe an unrelated impulse.
    EXPECT_EQ(manager->TakeEvent(), first);
    EXPECT_NE(manager->TakeEvent(), first); // the pool is empty again
}

TEST_F(ImpulseTest, PostingRetiresEventsNobodyListensTo)
{
    ImpulseManager* manager = ImpulseManager::get_Instance();
    for (int i = 0; i < 30; ++i)
    {
        // No sum is taken in this loop, so posting is the one step that can remove the older
        // events; without it all 30 would pile up.
        manager->PostEvent(Event(Signal(Vector3{1.0f, 0.0f, 0.0f})));
        RunUntil(RazezAraruz::Time::get_time(), 0.3f);
    }
    // Each default event lasts 0.9 s: at most the last four can still be playing.
    EXPECT_LE(manager->get_ActiveEventCount(), 4);
    // At the last post the two events before it are about 0.3 and 0.6 s old, so with the new one
    // at least three remain. The one about 0.9 s old can fall on either side.
    EXPECT_GE(manager->get_ActiveEventCount(), 3);
    // A stored envelope with negative times is validated on the event, so it still expires.
    ImpulseEvent* e = Event(Signal(Vector3{1.0f, 0.0f, 0.0f}));
    // Left as they are, the times would add up to -9.9 s, and a negative duration is the mark of
    // an envelope held for ever.
    e->m_Envelope.m_AttackTime = -5.0f;
    e->m_Envelope.m_SustainTime = -5.0f;
    e->m_Envelope.m_DecayTime = 0.1f;
    manager->PostEvent(e);
    EXPECT_EQ(e->m_Envelope.m_AttackTime, 0.0f);
    EXPECT_EQ(e->m_Envelope.m_SustainTime, 0.0f);
    // With both negative times raised to 0, just the 0.1 s decay is left, and 0.15 s is past its
    // end.
    RunUntil(e->m_StartTime, 0.15f);
    EXPECT_TRUE(e->get_Expired());
    // A null event only retires.
    RunUntil(RazezAraruz::Time::get_time(), 1.0f);
    manager->PostEvent(nullptr);
    EXPECT_EQ(manager->get_ActiveEventCount(), 0);
}

TEST_F(ImpulseTest, ClearDropsEveryActiveEventWithoutPoolingIt)
{
    ImpulseManager* manager = ImpulseManager::get_Instance();
    ImpulseEvent* e = Event(Signal(Vector3{1.0f, 0.0f, 0.0f}));
    manager->PostEvent(e);
    manager->Clear();
    EXPECT_EQ(manager->get_ActiveEventCount(), 0);
    // Clear also empties the events it drops, so a pointer kept from before no longer leads to its
    // signal.
    EXPECT_EQ(e->m_SignalSource, nullptr);
    // Unlike a retired event, a cleared one is not handed out again, so code that still holds it
    // will not see it turn into another impulse.
    EXPECT_NE(manager->TakeEvent(), e);
    // Clearing empties the manager but does not replace it, so the pointer taken earlier still
    // works, and Update has to cope with an empty list.
    EXPECT_EQ(ImpulseManager::get_Instance(), manager);
    manager->Update();
}

TEST_F(ImpulseTest, AListenerAddsTheNegatedSignalAfterTheAimStage)
{
    ::GameObject* object = NewGameObject("Listener");
    ImpulseListener* listener = Add<ImpulseListener>(*object);
    ASSERT_NE(listener, nullptr);
    // The default mask of 1 matches the default channel of a profile, so a new listener hears a
    // new source without any setting up.
    EXPECT_EQ(listener->m_ChannelMask, 1);
    EXPECT_EQ(listener->m_Gain, 1.0f);
    EXPECT_FALSE(listener->m_Use2DDistance);
    // Wide enough that the engine's slerp is spherical rather than its near-angle normalised lerp.
    const float angle = 60.0f;
    ImpulseManager::get_Instance()->PostEvent(
        Event(Signal(Vector3{1.0f, 2.0f, 3.0f}, Quaternion::Euler(Vector3{0.0f, 0.0f, angle}))));
    // A non-zero start shows that the listener adds to the adjustment and does not replace it.
    const Vector3 before{0.5f, 0.0f, -1.0f};
    // Gain 0 must leave the state as it was, and -1 turns the negation round so that the signal is
    // added as it stands. With gain 2, Y goes from 0 to -4.
    for (float gain : {0.0f, 1.0f, 2.0f, -1.0f})
    {
        listener->m_Gain = gain;
        CameraState state = CameraState::get_Default();
        state.PositionAdjustment = before;
        listener->PostStageCallback(nullptr, PipelineStage::Aim, state, 0.1f);
        EXPECT_NEAR(state.PositionAdjustment.x, before.x - gain * 1.0f, 1e-5f) << gain;
        EXPECT_NEAR(state.PositionAdjustment.y, before.y - gain * 2.0f, 1e-5f) << gain;
        EXPECT_NEAR(state.PositionAdjustment.z, before.z - gain * 3.0f, 1e-5f) << gain;
        // The inverse turn, scaled by the gain: −gain × 60° about Z.
        const float half = -gain * angle * 3.14159265f / 180.0f / 2.0f;
        const Quaternion q = state.OrientationAdjustment;
        // Brings the quaternion to the form with positive w, since either sign is the same turn.
        // With gain 2 the turn is -120°, so w is 0.5 and z about -0.866.
        const float sign = q.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * q.w, std::cos(half), 1e-4f) << gain;
        EXPECT_NEAR(sign * q.z, std::sin(half), 1e-4f) << gain;
        EXPECT_NEAR(q.x, 0.0f, 1e-5f);
        EXPECT_NEAR(q.y, 0.0f, 1e-5f);
    }
}

TEST_F(ImpulseTest, AListenerLeavesOtherStagesAndOtherChannelsAlone)
{
    ::GameObject* object = NewGameObject("Listener");
    ImpulseListener* listener = Add<ImpulseListener>(*object);
    ASSERT_NE(listener, nullptr);
    ImpulseManager::get_Instance()->PostEvent(Event(Signal(Vector3{1.0f, 2.0f, 3.0f}), 2));
    struct Case
    {
        PipelineStage stage;
        std::int32_t mask;
        bool moved;
    };
    // The first three rows use the matching mask, so only the stage can hold the impulse back; in
    // the fourth the stage is right and only the mask is wrong.
    const Case cases[] = {
        {PipelineStage::Body, 2, false}, {PipelineStage::Noise, 2, false}, {PipelineStage::Final, 2, false},
        {PipelineStage::Aim, 1, false},  {PipelineStage::Aim, 2, true},
    };
    for (const Case& c : cases)
    {
        listener->m_ChannelMask = c.mask;
        CameraState state = CameraState::get_Default();
        listener->PostStageCallback(nullptr, c.stage, state, 0.1f);
        EXPECT_EQ(state.PositionAdjustment.x != 0.0f, c.moved) << static_cast<int>(c.stage) << " " << c.mask;
        EXPECT_EQ(state.PositionAdjustment.y, c.moved ? -2.0f : 0.0f);
    }
}

TEST_F(ImpulseTest, AListenerReceivesTheSignalItsDistanceAllows)
{
    ::GameObject* object = NewGameObject("Listener");
    ImpulseListener* listener = Add<ImpulseListener>(*object);
    ASSERT_NE(listener, nullptr);
    ImpulseEvent* e = Event(Signal(Vector3{0.0f, 4.0f, 0.0f}));
    e->m_Radius = 10.0f;
    e->m_DissipationDistance = 80.0f;
    ImpulseManager::get_Instance()->PostEvent(e);
    struct Case
    {
        Vector3 base;
        Vector3 adjustment;
        bool use2D;
        float share;
    };
    // The distance is taken from the base position plus the adjustment made so far: 45 and 5 give
    // the same 50, and so the same half strength, as a base of 50 alone.
    const Case cases[] = {
        {{50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false, 0.5f},   // 40 of 80 beyond the radius
        {{45.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, false, 0.5f},   // the output position counts
        {{3.0f, 4.0f, 500.0f}, {0.0f, 0.0f, 0.0f}, true, 1.0f},   // high above, within the radius in X, Y
        {{3.0f, 4.0f, 500.0f}, {0.0f, 0.0f, 0.0f}, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        listener->m_Use2DDistance = c.use2D;
        CameraState state = CameraState::get_Default();
        state.BasePosition = c.base;
        state.PositionAdjustment = c.adjustment;
        listener->PostStageCallback(nullptr, PipelineStage::Aim, state, 0.1f);
        // The adjustments in the cases have no Y part, so Y afterwards is the impulse alone: -2 at
        // half strength.
        EXPECT_NEAR(state.PositionAdjustment.y, -4.0f * c.share, 1e-4f) << c.base.x << " " << c.use2D;
    }
}

TEST_F(ImpulseTest, ASourcesUnitImpulsePlaysTheSignalUnrotatedAtItsPosition)
{
    ::GameObject* object = NewGameObject("Source");
    ImpulseSource* source = Add<ImpulseSource>(*object);
    ASSERT_NE(source, nullptr);
    // The source comes with its own profile, so it can be used without assigning one. The checks
    // that follow fix the defaults that it starts from.
    ImpulseProfile* profile = source->m_Profile;
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->m_Channel, 1);
    EXPECT_EQ(profile->m_AmplitudeGain, 1.0f);
    EXPECT_EQ(profile->m_TimeScale, 1.0f);
    EXPECT_EQ(profile->m_FitMode, SignalFitMode::Stretch);
    EXPECT_TRUE(profile->m_RandomStart);
    EXPECT_FLOAT_EQ(profile->m_Envelope.m_DecayTime, 0.7f);
    EXPECT_EQ(profile->m_ImpactRadius, 100.0f);
    EXPECT_EQ(profile->m_DirectionMode, ImpulseDirectionMode::Fixed);
    EXPECT_EQ(profile->m_DissipationMode, ImpulseDissipationMode::ExponentialFalloff);
    EXPECT_EQ(profile->m_DissipationDistance, 1000.0f);
    // Without a signal nothing is raised.
    source->GenerateUnitImpulse();
    EXPECT_EQ(ImpulseManager::get_Instance()->get_ActiveEventCount(), 0);
    profile->m_Signal = CurveSignal(1.0f, 2.0f, 1.0f);
    Wrapper(object)->get_transform()->set_position(Vector3{1.0f, 2.0f, 3.0f});
    source->GenerateUnitImpulse();
    ImpulseEvent* e = OnlyEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->m_Position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(e->m_Position.z, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(e->m_Envelope.m_DecayTime, 0.7f); // √1
    // The profile's impact radius, dissipation distance and channel are carried over to the event
    // it raises.
    EXPECT_EQ(e->m_Radius, 100.0f);
    EXPECT_EQ(e->m_DissipationDistance, 1000.0f);
    EXPECT_EQ(e->m_Channel, 1);
    Vector3 position{};
    Quaternion rotation{};
    // Reads the event's signal directly, without envelope or distance, so (1, 2, 0) shows that the
    // unit impulse neither turned nor scaled it.
    e->m_SignalSource->Signal(0.2f, position, rotation);
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 0.0f, 1e-5f);
}

// The signal is authored for an impact going straight down. The velocity's direction turns it from
// there, its length is the gain, and the decay grows with the square root of that length.
TEST_F(ImpulseTest, TheVelocityTurnsAndScalesTheSignalAndStretchesTheDecay)
{
    ImpulseProfile* profile = Profile(CurveSignal(1.0f, 2.0f, 1.0f));
    struct Case
    {
        Vector3 velocity;
        float decay;
        Vector3 signal;
    };
    // The quarter turn about Z takes (x, y) to (-y, x), so (1, 2) becomes (-2, 1). With no
    // velocity the decay shrinks to 0, but the 0.2 s sustain remains, so an event is still raised.
    const Case cases[] = {
        {{0.0f, -4.0f, 0.0f}, 1.4f, {4.0f, 8.0f, 0.0f}},  // gain 4, decay × √4
        {{1.0f, 0.0f, 0.0f}, 0.7f, {-2.0f, 1.0f, 0.0f}},  // down turned onto +X: 90° about Z
        {{0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},   // no velocity: runs, contributes nothing
    };
    for (const Case& c : cases)
    {
        // The profile is shared by the cases, and OnlyEvent would return null if the event of the
        // case before were still active.
        ImpulseManager::get_Instance()->Clear();
        profile->CreateEvent(Vector3{0, 0, 0}, c.velocity);
        ImpulseEvent* e = OnlyEvent();
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->m_Envelope.m_DecayTime, c.decay, 1e-5f);
        Vector3 position{};
        Quaternion rotation{};
        e->m_SignalSource->Signal(0.1f, position, rotation);
        EXPECT_NEAR(position.x, c.signal.x, 1e-4f) << c.velocity.x << " " << c.velocity.y;
        EXPECT_NEAR(position.y, c.signal.y, 1e-4f) << c.velocity.x << " " << c.velocity.y;
        EXPECT_NEAR(position.z, c.signal.z, 1e-4f);
    }
    // Without scaling with the impact the decay keeps its length.
    ImpulseManager::get_Instance()->Clear();
    profile->m_Envelope.m_ScaleWithImpact = false;
    profile->CreateEvent(Vector3{0, 0, 0}, Vector3{0.0f, -4.0f, 0.0f});
    ASSERT_NE(OnlyEvent(), nullptr);
    EXPECT_FLOAT_EQ(OnlyEvent()->m_Envelope.m_DecayTime, 0.7f);
    // An envelope of no length creates nothing.
    ImpulseManager::get_Instance()->Clear();
    // This has to be stopped at the profile, because an event whose envelope lasts 0 s does not
    // expire.
    profile->m_Envelope.Clear();
    profile->CreateEvent(Vector3{0, 0, 0}, Vector3{0.0f, -1.0f, 0.0f});
    EXPECT_EQ(ImpulseManager::get_Instance()->get_ActiveEventCount(), 0);
}

TEST_F(ImpulseTest, OnlyEndlessSignalsStartAtARandomOffset)
{
    // Without curves the signal has no end, so any point of it is as good a start as another; the
    // finite one below has to start at its beginning.
    ImpulseProfile* endless = Profile(CurveSignal(0.0f, 0.0f, 0.0f));
    ImpulseProfile* finite = Profile(CurveSignal(1.0f, 1.0f, 1.0f));
    bool anyOffset = false;
    // Several draws are made because a single random offset could happen to be 0. One that differs
    // is enough.
    for (int i = 0; i < 8; ++i)
    {
        const float offset = Instance(endless, Vector3{0, -1, 0})->m_StartTimeOffset;
        EXPECT_GE(offset, -1000.0f);
        EXPECT_LE(offset, 1000.0f);
        anyOffset = anyOffset || offset != 0.0f;
        EXPECT_EQ(Instance(finite, Vector3{0, -1, 0})->m_StartTimeOffset, 0.0f);
    }
    EXPECT_TRUE(anyOffset);
    // The flag alone decides for an endless signal: once it is off, the offset is 0.
    endless->m_RandomStart = false;
    EXPECT_EQ(Instance(endless, Vector3{0, -1, 0})->m_StartTimeOffset, 0.0f);
}

TEST_F(ImpulseTest, LoopAndStretchFitTheSignalIntoTheEnvelope)
{
    ImpulseProfile* profile = Profile(RampSignal(0.5f)); // Y reads the signal's own time
    struct Case
    {
        SignalFitMode mode;
        float timeScale;
        bool hold;
        float t;
        float read;
    };
    // Looping scales the time and wraps it at the signal's 0.5 s. Stretching multiplies it by 0.9
    // / 0.5, so 0.1 s reads the signal at 0.18 s; a held envelope has no length to stretch over,
    // and the time stays 0.1 s.
    const Case cases[] = {
        {SignalFitMode::Loop, 2.0f, false, 0.3f, 0.1f},            // 0.6 wraps to 0.1
        {SignalFitMode::Loop, 1.0f, false, 0.2f, 0.2f},
        {SignalFitMode::Stretch, 1.0f, false, 0.1f, 0.1f * 0.9f / 0.5f}, // the 0.9 s envelope over 0.5 s
        {SignalFitMode::Stretch, 1.0f, true, 0.1f, 0.1f},           // held for ever: not stretched
    };
    for (const Case& c : cases)
    {
        profile->m_FitMode = c.mode;
        profile->m_TimeScale = c.timeScale;
        profile->m_Envelope.m_HoldForever = c.hold;
        Vector3 position{};
        Quaternion rotation{};
        // A velocity of length 1 straight down brings neither gain nor turn, so Y is the signal's
        // time unchanged.
        ImpulseSignalInstance* signal = Instance(profile, Vector3{0.0f, -1.0f, 0.0f});
        // The length given is the signal's own, whatever the fit mode and time scale are.
        EXPECT_FLOAT_EQ(signal->get_SignalDuration(), 0.5f);
        signal->GetSignal(c.t, position, rotation);
        EXPECT_NEAR(position.y, c.read, 1e-5f) << static_cast<int>(c.mode) << " " << c.t;
        EXPECT_EQ(rotation.w, 1.0f);
    }
}

// A signal only denormals long: the envelope's 0.9 s over it overflows a float ratio. The
// stretched time stays a number: 0 at the start (0 times the infinite ratio was NaN), and past the
// ramp's end, where it holds its last value, later on.
TEST_F(ImpulseTest, StretchingOverADenormalSignalKeepsTheTimeFinite)
{
    // Below the smallest normal float, about 1.2e-38, yet still above 0, so a check for an empty
    // signal does not catch it.
    const float duration = 1e-40f;
    ImpulseProfile* profile = Profile(RampSignal(duration)); // Y reads the signal's own time
    profile->m_FitMode = SignalFitMode::Stretch;
    profile->m_TimeScale = 1.0f;
    profile->m_Envelope.m_HoldForever = false;
    // 0.9 / 1e-40 is about 9e39, while the largest float is about 3.4e38.
    ASSERT_FALSE(std::isfinite(0.9f / duration)) << "the case needs a ratio beyond the float range";
    const struct
    {
        float t;
        float read;
    } cases[] = {
        {0.0f, 0.0f},
        {0.5f, duration},
        {1.0f, duration},
    };
    for (const auto& c : cases)
    {
        Vector3 position{};
        Quaternion rotation{};
        ImpulseSignalInstance* signal = Instance(profile, Vector3{0.0f, -1.0f, 0.0f});
        signal->GetSignal(c.t, position, rotation);
        ASSERT_TRUE(std::isfinite(position.y)) << c.t;
        // The ramp ends at a height equal to its length, so holding the last value reads exactly
        // the duration again.
        EXPECT_EQ(position.y, c.read) << c.t;
    }
}

TEST_F(ImpulseTest, ValidationRaisesNegativeRangesAndTimesToZero)
{
    // There is no signal, so validation also has to work on a profile that has not been given one
    // yet.
    ImpulseProfile* profile = Profile(nullptr);
    profile->m_ImpactRadius = -3.0f;
    profile->m_DissipationDistance = -1.0f;
    profile->m_Envelope.m_AttackTime = -1.0f;
    profile->m_Envelope.m_DecayTime = -2.0f;
    profile->OnValidate();
    EXPECT_EQ(profile->m_ImpactRadius, 0.0f);
    EXPECT_EQ(profile->m_DissipationDistance, 0.0f);
    EXPECT_EQ(profile->m_Envelope.m_AttackTime, 0.0f);
    EXPECT_EQ(profile->m_Envelope.m_DecayTime, 0.0f);
    // The sustain was valid and keeps its default of 0.2 s; just the negative values are raised.
    EXPECT_FLOAT_EQ(profile->m_Envelope.m_SustainTime, 0.2f);
}
} // namespace

// The same list as in the struct, now producing the definitions of what was declared there, so a
// change to the list reaches both.
#define SCRIPTING_MEMBERS_DEFINE TestSignal
#include "Managed/Vevazuraduz/Impulse/Tests/TestSignal.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::TestSignal, "ExportFixture", "TestSignal", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
    // TestSignal does not derive from the interface in C++, so this entry is what lets it be used
    // as an event's signal source.
    builder.Implements<Vevazuraduz::IImpulseSignal>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Impulse/Tests/TestSignal.members.inc"
}
