// The collision impulse source on the engine's 3-D and 2-D physics: collisions and triggers heard
// through the real fixed step raise the profile's impulse; the layer mask and the ignored tag filter
// them; the switches turn the impulse against the impact and scale it by the masses and the speed;
// a disabled source raises nothing. The profile's signal is a unit push straight down, so a sampled
// event plays back exactly the impulse velocity it was raised with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseManager.h"
#include "Managed/Vevazuraduz/Physics/CollisionImpulseSource.h"
#include "Managed/Vevazuraduz/Physics/Tests/PhysicsCameraFixture.h"
#include "Managed/Vevazuraduz/Signals/CurveSignalAsset.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ClassRows.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
// Keeps the relative velocity of the last collision its object heard.
struct ImpactRecorder : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ImpactRecorder, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/Tests/ImpactRecorder.members.inc"
};
inline void ImpactRecorder::OnCollisionEnter(RazezAraruz::Collision* collision)
{
    ++hits;
    relativeVelocity = collision->get_relativeVelocity();
}
inline void ImpactRecorder::OnCollisionEnter2D(RazezAraruz::Collision2D* collision)
{
    ++hits;
    const RazezAraruz::Vector2 v = collision->get_relativeVelocity();
    relativeVelocity = RazezAraruz::Vector3{v.x, v.y, 0.0f};
}
#define SCRIPTING_MEMBERS_DEFINE ImpactRecorder
#include "Managed/Vevazuraduz/Physics/Tests/ImpactRecorder.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::ImpactRecorder, "ExportFixture", "ImpactRecorder",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/Tests/ImpactRecorder.members.inc"
}

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
using RazezAraruz::AnimationCurve;
using Vevazuraduz::CollisionImpulseSource;
using Vevazuraduz::CurveSignalAsset;
using Vevazuraduz::ImpulseManager;
using Vevazuraduz::Vector3;

[[maybe_unused]] const bool g_PhysicsLoaded = AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);
[[maybe_unused]] const bool g_Physics2DLoaded = AddTestAssembly(RazezAraruz::kPhysics2DModuleFileName);
[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);
[[maybe_unused]] const bool g_FixtureMetadata = AddMetadataWarmUp(kExportTestAssembly);

constexpr uint16_t kPlayerTag = 6;
constexpr uint16_t kEditorOnlyTag = 3;

class CollisionImpulseTest : public PhysicsCameraTest
{
protected:
    void SetUp() override
    {
        PhysicsCameraTest::SetUp();
        ImpulseManager::get_Instance()->Clear();
    }
    void TearDown() override
    {
        ImpulseManager::get_Instance()->Clear();
        for (AnimationCurve* curve : curves)
            curve->Finalize();
        curves.clear();
        PhysicsCameraTest::TearDown();
    }

    // A source whose profile plays a unit push straight down for 1 s, started by one frame.
    CollisionImpulseSource* NewSource(::GameObject& object)
    {
        CollisionImpulseSource* source = Add<CollisionImpulseSource>(object);
        if (source == nullptr)
            return nullptr;
        auto* signal = RA::ScriptableObject::CreateInstance<CurveSignalAsset>();
        if (signal == nullptr)
            return nullptr;
        Track(NativePtrFromManagedObject(signal));
        signal->m_CurveX = Keep(AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.0f));
        signal->m_CurveY = Keep(AnimationCurve::Linear(0.0f, -1.0f, 1.0f, -1.0f));
        source->m_Profile->m_Signal = signal;
        return source;
    }
    AnimationCurve* Keep(AnimationCurve* curve)
    {
        curves.push_back(curve);
        return curve;
    }
    static std::int32_t EventCount() { return ImpulseManager::get_Instance()->get_ActiveEventCount(); }
    // The impulse velocity of the only live event, read back through its signal.
    static bool OnlyImpulse(Vector3& velocity)
    {
        ImpulseManager* manager = ImpulseManager::get_Instance();
        if (manager->get_ActiveEventCount() != 1)
            return false;
        RA::Quaternion rotation{};
        manager->m_ActiveEvents->GetItem(0)->m_SignalSource->Signal(0.5f, velocity, rotation);
        return true;
    }
    // 3-D fixed steps until the recorder hears a collision, at most 3 s.
    void Step3DUntil(const ImpactRecorder& recorder)
    {
        for (int steps = 0; steps < 150 && recorder.hits == 0 && EventCount() == 0; ++steps)
            physics->Simulate(0.02f);
    }
    void Step2DUntil(const ImpactRecorder& recorder)
    {
        for (int steps = 0; steps < 150 && recorder.hits == 0 && EventCount() == 0; ++steps)
            ASSERT_TRUE(GetPhysicsManager2DInstance()->Simulate(0.02f));
    }

    std::vector<AnimationCurve*> curves;
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A crate falls onto the source's floor: the filters decide whether the landing raises an impulse.
TEST_F(CollisionImpulseTest, ALandingRaisesAUnitImpulseDownUnlessTheFiltersRejectIt)
{
    struct Case
    {
        const char* what;
        uint32_t crateLayer;
        std::int32_t mask;
        uint16_t crateTag;
        const char* ignoreTag;
        bool enabled;
        bool raises;
    };
    const Case cases[] = {
        {"defaults", 0, 1, 0, "", true, true},
        {"layer outside the mask", 3, 1, 0, "", true, false},
        {"layer inside the mask", 3, 1 << 3, 0, "", true, true},
        {"ignored tag", 0, 1, kPlayerTag, "Player", true, false},
        {"another tag", 0, 1, kEditorOnlyTag, "Player", true, true},
        {"disabled", 0, 1, 0, "", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ImpulseManager::get_Instance()->Clear();
        ::GameObject* floor = NewBox("Floor", Vector3f(0, 0, 0), Vector3f(10, 1, 10), false);
        ::GameObject* crate = NewBox("Crate", Vector3f(0, 1.2f, 0), Vector3f(1, 1, 1), true);
        ASSERT_TRUE(GameObjectSetLayer(*crate, c.crateLayer));
        GameObjectSetTag(*crate, c.crateTag);
        CollisionImpulseSource* source = NewSource(*floor);
        auto* recorder = static_cast<ImpactRecorder*>(
            ManagedObjectForNative(AddScript(*floor, ImpactRecorder::ManagedClass())));
        ASSERT_TRUE(source != nullptr && recorder != nullptr);
        source->m_LayerMask = RA::LayerMask::FromInt(c.mask);
        source->m_IgnoreTag = scripting::StringNew(c.ignoreTag);
        source->set_enabled(c.enabled);
        RunFrame();
        Step3DUntil(*recorder);
        ASSERT_EQ(recorder->hits, 1) << "the crate lands within 3 s";
        Vector3 velocity{};
        if (c.raises)
        {
            ASSERT_TRUE(OnlyImpulse(velocity)) << EventCount() << " events";
            ExpectNear(velocity, Vector3{0.0f, -1.0f, 0.0f}, 1e-5f);
        }
        else
        {
            EXPECT_EQ(EventCount(), 0);
        }
        DestroyObjectImmediately(crate, true);
        DestroyObjectImmediately(floor, true);
    }
}

// The switches on a landing: the direction opposes the relative velocity the engine reported, the
// speed scales it, and with masses the own body's (2) times the impacting one's (3).
TEST_F(CollisionImpulseTest, TheSwitchesFollowTheImpactsDirectionSpeedAndMasses)
{
    struct Case
    {
        const char* what;
        bool direction;
        bool mass;
        bool speed;
    };
    const Case cases[] = {
        {"direction", true, false, false},
        {"direction and speed", true, false, true},
        {"masses 2 and 3", false, true, false},
        {"all three", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ImpulseManager::get_Instance()->Clear();
        // The source is a kinematic pad of mass 2 the crate of mass 3 lands on.
        ::GameObject* pad = NewBox("Pad", Vector3f(0, 0, 0), Vector3f(10, 1, 10), true);
        Get<Rigidbody>(*pad)->SetIsKinematic(true);
        Get<Rigidbody>(*pad)->SetMass(2.0f);
        ::GameObject* crate = NewBox("Crate", Vector3f(0, 1.5f, 0), Vector3f(1, 1, 1), true);
        Get<Rigidbody>(*crate)->SetMass(3.0f);
        CollisionImpulseSource* source = NewSource(*pad);
        auto* recorder = static_cast<ImpactRecorder*>(
            ManagedObjectForNative(AddScript(*pad, ImpactRecorder::ManagedClass())));
        ASSERT_TRUE(source != nullptr && recorder != nullptr);
        source->m_UseImpactDirection = c.direction;
        source->m_ScaleImpactWithMass = c.mass;
        source->m_ScaleImpactWithSpeed = c.speed;
        RunFrame();
        Step3DUntil(*recorder);
        ASSERT_EQ(recorder->hits, 1);
        const Vector3 relative = recorder->relativeVelocity;
        const float speed = relative.get_magnitude();
        // Whatever the engine reported (after the step's solve), it is not almost zero.
        ASSERT_GT(speed, 0.05f);
        Vector3 direction{0.0f, -1.0f, 0.0f};
        if (c.direction)
            direction = relative * (-1.0f / speed);
        const float factor = (c.mass ? 6.0f : 1.0f) * (c.speed ? speed : 1.0f);
        Vector3 velocity{};
        ASSERT_TRUE(OnlyImpulse(velocity)) << EventCount() << " events";
        ExpectNear(velocity, direction * factor, 1e-4f * factor);
        DestroyObjectImmediately(crate, true);
        DestroyObjectImmediately(pad, true);
    }
}

// A trigger carries no velocity: it comes from the bodies. A body moving at (0, 0, 5) into a static
// trigger source gives the impact velocity (0, 0, 5), the direction (0, 0, −1) and the factor 5.
TEST_F(CollisionImpulseTest, ATriggersImpactVelocityComesFromTheEnteringBody)
{
    ::GameObject* zone = NewBox("Zone", Vector3f(0, 0, 0), Vector3f(4, 4, 1), false);
    Managed<RA::Collider>(Get<BoxCollider>(*zone))->set_isTrigger(true);
    ::GameObject* ball = NewBox("Ball", Vector3f(0, 0, -1.5f), Vector3f(0.5f, 0.5f, 0.5f), true);
    Rigidbody* body = Get<Rigidbody>(*ball);
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(0, 0, 5));
    CollisionImpulseSource* source = NewSource(*zone);
    ASSERT_NE(source, nullptr);
    source->m_UseImpactDirection = true;
    source->m_ScaleImpactWithSpeed = true;
    RunFrame();
    for (int steps = 0; steps < 50 && EventCount() == 0; ++steps)
        physics->Simulate(0.02f);
    Vector3 velocity{};
    ASSERT_TRUE(OnlyImpulse(velocity)) << EventCount() << " events";
    ExpectNear(velocity, Vector3{0.0f, 0.0f, -5.0f}, 1e-3f);
}

// In 2-D: a landing's impulse opposes the reported relative velocity (widened with z = 0) and is
// scaled by its speed; a trigger entered without switches raises the unit impulse down.
TEST_F(CollisionImpulseTest, TwoDLandingsAndTriggersRaiseImpulsesToo)
{
    ::GameObject* floor = NewBox2D("Floor", Vector3f(0, 0, 0), Vector2f(10, 1), false);
    NewBox2D("Crate", Vector3f(0, 1.5f, 0), Vector2f(1, 1), true);
    CollisionImpulseSource* source = NewSource(*floor);
    auto* recorder = static_cast<ImpactRecorder*>(
        ManagedObjectForNative(AddScript(*floor, ImpactRecorder::ManagedClass())));
    ASSERT_TRUE(source != nullptr && recorder != nullptr);
    source->m_UseImpactDirection = true;
    source->m_ScaleImpactWithSpeed = true;
    RunFrame();
    Step2DUntil(*recorder);
    ASSERT_EQ(recorder->hits, 1);
    const Vector3 relative = recorder->relativeVelocity;
    EXPECT_LT(relative.y, -0.5f);
    EXPECT_EQ(relative.z, 0.0f);
    Vector3 velocity{};
    ASSERT_TRUE(OnlyImpulse(velocity)) << EventCount() << " events";
    ExpectNear(velocity, relative * -1.0f, 1e-4f);

    ImpulseManager::get_Instance()->Clear();
    ::GameObject* zone = NewBox2D("Zone", Vector3f(20, 0, 0), Vector2f(4, 1), false);
    Get<BoxCollider2D>(*zone)->SetIsTrigger(true);
    NewBox2D("Visitor", Vector3f(20, 0.6f, 0), Vector2f(1, 1), true);
    CollisionImpulseSource* trigger = NewSource(*zone);
    ASSERT_NE(trigger, nullptr);
    RunFrame();
    for (int steps = 0; steps < 10 && EventCount() == 0; ++steps)
        ASSERT_TRUE(GetPhysicsManager2DInstance()->Simulate(0.02f));
    ASSERT_TRUE(OnlyImpulse(velocity)) << EventCount() << " events";
    ExpectNear(velocity, Vector3{0.0f, -1.0f, 0.0f}, 1e-5f);
}

// The defaults and help texts of the stored fields.
TEST_F(CollisionImpulseTest, ANewSourceTakesLayerZeroOnlyAndNoSwitches)
{
    CollisionImpulseSource* source = Add<CollisionImpulseSource>(*NewGameObject("Source"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->m_LayerMask.get_value(), 1);
    EXPECT_EQ(scripting::StringLength(source->m_IgnoreTag), 0);
    EXPECT_FALSE(source->m_UseImpactDirection);
    EXPECT_FALSE(source->m_ScaleImpactWithMass);
    EXPECT_FALSE(source->m_ScaleImpactWithSpeed);
    EXPECT_NE(source->m_Profile, nullptr) << "the impulse source's profile comes first";
}
} // namespace
} // namespace enginetests
