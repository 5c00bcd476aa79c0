// AudioListener over a running kit (the no-sound output): what it gives the kit's listener 0 and the
// manager's listener matrix, its velocity over the frame's delta (none for a zero delta), the
// directions of a rotated and of a flattened transform, the pace a rigid body sets, and which of two
// listeners is heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// Answers "a rigid body moves it" for the game objects it names (the physics module's query).
class BodiesByName final : public IPhysics
{
public:
    void SetCapsuleColliderHeight(Component&, float) override {}
    bool GetParticleEmitterRigidbody(GameObject& gameObject, Vector3f& v, Vector3f& position) override
    {
        v = Vector3f(0, 0, 0);
        position = Vector3f(0, 0, 0);
        for (const std::string& name : moved)
            if (name == gameObject.GetName())
                return true;
        return false;
    }
    std::vector<std::string> moved;
};

struct KitListener
{
    SoundKit::Vector position{}, velocity{}, forward{}, up{};
};

class AudioListenerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        time = NewManagerObject<TimeManager>();
        SetManagerInContext(kManagerTimeManager, time);
        time->ResetTime(true); // a frame of 0.02 s
        audio = NewManagerObject<AudioManager>();
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
        savedPhysics = GetIPhysics();
        SetIPhysics(&bodies);
    }
    void TearDown() override
    {
        SetIPhysics(savedPhysics);
        for (int32_t id : made)
            if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceID(id)))
                DestroyGameObjectHierarchy(*gameObject);
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        SetManagerInContext(kManagerTimeManager, nullptr);
        EngineTest::TearDown();
    }

    AudioListener* NewListener(const char* name, Vector3f position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = NewGameObject(name);
        made.push_back(gameObject->GetInstanceID());
        static_cast<Transform*>(GameObjectGetTransform(*gameObject))->SetPosition(position);
        core::string error(kMemString);
        auto* listener = static_cast<AudioListener*>(
            AddComponent(*gameObject, AudioListener::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(listener, nullptr) << error.c_str();
        return listener;
    }
    static Transform& TransformOf(AudioListener& listener)
    {
        return *static_cast<Transform*>(GameObjectGetTransform(listener.GetGameObject()));
    }
    KitListener Heard() const
    {
        KitListener heard;
        EXPECT_EQ(audio->GetSoundKitSystem()->get3DListenerAttributes(0, &heard.position, &heard.velocity,
                                                                      &heard.forward, &heard.up),
                  SoundKit::Result::Ok);
        return heard;
    }

    TimeManager* time = nullptr;
    AudioManager* audio = nullptr;
    BodiesByName bodies;
    IPhysics* savedPhysics = nullptr;
    std::vector<int32_t> made;
};

void ExpectVector(const SoundKit::Vector& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// Added, the listener is heard where it stands; moving 1 unit in a frame of 0.02 s is 50 units per
// second, a frame without time gives no speed (not infinity), and the manager's listener matrix is
// the transform's world-to-local.
TEST_F(AudioListenerTest, TheKitHearsTheListenersPlaceAndItsSpeedOverTheFrame)
{
    AudioListener* listener = NewListener("ears", Vector3f(3, 0, 0));
    ASSERT_NE(listener, nullptr);
    ExpectVector(Heard().position, 3, 0, 0, "added");
    ExpectVector(Heard().velocity, 0, 0, 0, "added");
    ExpectVector(Heard().forward, 0, 0, 1, "forward");
    ExpectVector(Heard().up, 0, 1, 0, "up");

    TransformOf(*listener).SetPosition(Vector3f(4, 0, 0));
    audio->Update();
    EXPECT_EQ(listener->GetPhysicsClass(), 2);
    ExpectVector(Heard().position, 4, 0, 0, "moved");
    ExpectVector(Heard().velocity, 50, 0, 0, "1 unit in 0.02 s");

    time->ResetTime(false); // a frame of no time
    ASSERT_EQ(time->GetDeltaTime(), 0.0f);
    TransformOf(*listener).SetPosition(Vector3f(5, 0, 0));
    audio->Update();
    const KitListener still = Heard();
    ExpectVector(still.velocity, 0, 0, 0, "zero delta");
    EXPECT_TRUE(std::isfinite(still.velocity.x));

    Matrix4x4f expected;
    TransformGetWorldToLocalMatrix(TransformOf(*listener).GetAccess(), expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(audio->GetListenerMatrix()[i], expected.m_Data[i]) << i;
    EXPECT_FLOAT_EQ(audio->GetListenerMatrix()[12], -5.0f) << "the inverse translation";
}

// A quarter turn about y turns forward to +x; a transform flattened to zero along an axis still gives
// the kit unit directions.
TEST_F(AudioListenerTest, DirectionsFollowTheRotationAndStayUnitWhenAnAxisCollapses)
{
    AudioListener* listener = NewListener("ears");
    const float half = std::sqrt(0.5f);
    TransformOf(*listener).SetRotation(Quaternionf(0, half, 0, half));
    audio->Update();
    ExpectVector(Heard().forward, 1, 0, 0, "turned");
    ExpectVector(Heard().up, 0, 1, 0, "turned");

    for (const Vector3f scale : {Vector3f(1, 1, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 0)})
    {
        TransformOf(*listener).SetLocalScale(scale);
        audio->Update();
        const KitListener heard = Heard();
        for (const SoundKit::Vector& v : {heard.forward, heard.up})
        {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            EXPECT_NEAR(length, 1.0f, 1e-4f) << scale.x << " " << scale.y << " " << scale.z;
        }
    }
}

// A listener a rigid body moves is updated in the fixed step only; one without, in the frame only.
TEST_F(AudioListenerTest, ARigidBodyMovesTheListenersUpdatesToTheFixedStep)
{
    struct Case
    {
        bool body;
        bool fixedStep;
        bool heard;
    };
    const Case cases[] = {
        {true, false, false},
        {true, true, true},
        {false, false, true},
        {false, true, false},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        const std::string name = "ears" + std::to_string(round++);
        bodies.moved.clear();
        if (c.body)
            bodies.moved.push_back(name);
        AudioListener* listener = NewListener(name.c_str());
        TransformOf(*listener).SetPosition(Vector3f(0, 0, 7));
        if (c.fixedStep)
            audio->FixedUpdate();
        else
            audio->Update();
        EXPECT_EQ(listener->GetPhysicsClass(), c.body ? 1 : 2) << name;
        ExpectVector(Heard().position, 0, 0, c.heard ? 7.0f : 0.0f, name.c_str());
        DestroyGameObjectHierarchy(listener->GetGameObject());
    }
}

// Of two listeners the kit hears the first added; once it goes, the other.
TEST_F(AudioListenerTest, OfTwoListenersTheFirstAddedIsHeard)
{
    AudioListener* first = NewListener("first", Vector3f(1, 0, 0));
    AudioListener* second = NewListener("second", Vector3f(2, 0, 0));
    audio->Update();
    ExpectVector(Heard().position, 1, 0, 0, "first");
    EXPECT_EQ(GetActiveAudioListener(), first);
    DestroyGameObjectHierarchy(first->GetGameObject());
    TransformOf(*second).SetPosition(Vector3f(2, 5, 0));
    audio->Update();
    ExpectVector(Heard().position, 2, 5, 0, "second");
    EXPECT_EQ(GetActiveAudioListener(), second);
}
// A listener moving at 50 units a second toward a still 3D source hears it raised as the doppler model
// of their relative motion says (the source's velocity less the listener's).
TEST_F(AudioListenerTest, AMovingListenersSpeedJoinsTheSourcesDoppler)
{
    AudioListener* listener = NewListener("ears");
    GameObject* player = NewGameObject("player");
    made.push_back(player->GetInstanceID());
    static_cast<Transform*>(GameObjectGetTransform(*player))->SetPosition(Vector3f(100, 0, 0));
    core::string error(kMemString);
    auto* source =
        static_cast<AudioSource*>(AddComponent(*player, AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    AudioSourceStoredValues& stored = source->GetStoredValues();
    stored.panLevelCustomCurve.m_Curve[0].value = 1.0f;
    stored.panLevelCustomCurve.InvalidateCaches();
    stored.dopplerLevel = 1.0f;
    audio->GetSettings().dopplerFactor = 1.0f;
    source->RefreshCache();
    source->RefreshCache();
    EXPECT_NEAR(source->GetCache().dopplerPitch, 1.0f, 1e-6f) << "both still";

    TransformOf(*listener).SetPosition(Vector3f(1, 0, 0));
    audio->Update();
    source->RefreshCache();
    source->RefreshCache();
    const double along = (99.0 * -50.0) / 99.0; // the relative velocity along the relative position
    const double model = std::max((340.0 - along) / 340.0, 0.000001);
    EXPECT_NEAR(source->GetCache().dopplerPitch, model, 1e-5) << "approaching sounds higher";
    EXPECT_GT(source->GetCache().dopplerPitch, 1.0f);
}
// The listener's extension properties: reads past either end answer 0, clearing an extension moves
// the last entry into each removed place, and a reset empties them.
TEST_F(AudioListenerTest, ExtensionPropertiesReadZeroOutOfRangeClearByExtensionAndGoAtReset)
{
    AudioListener* listener = NewListener("ear");
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->GetNumExtensionProperties(), 0);
    listener->GetExtensionProperties() = {{1, 10, 0.5f}, {2, 20, 1.5f}, {1, 30, 2.5f}, {3, 40, 3.5f}};
    EXPECT_EQ(listener->GetNumExtensionProperties(), 4);
    struct Read
    {
        int32_t index;
        int32_t extension;
        int32_t property;
        float value;
    };
    for (const Read r : {Read{0, 1, 10, 0.5f}, Read{3, 3, 40, 3.5f}, Read{4, 0, 0, 0.0f}, Read{-1, 0, 0, 0.0f},
                         Read{1 << 30, 0, 0, 0.0f}})
    {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(listener->ReadExtensionName(r.index), r.extension);
        EXPECT_EQ(listener->ReadExtensionPropertyName(r.index), r.property);
        EXPECT_EQ(listener->ReadExtensionPropertyValue(r.index), r.value);
    }
    listener->ClearExtensionProperties(1);
    ASSERT_EQ(listener->GetNumExtensionProperties(), 2);
    EXPECT_EQ(listener->ReadExtensionPropertyName(0), 40);
    EXPECT_EQ(listener->ReadExtensionPropertyName(1), 20);
    listener->ClearExtensionProperties(7);
    EXPECT_EQ(listener->GetNumExtensionProperties(), 2);
    listener->Reset();
    EXPECT_EQ(listener->GetNumExtensionProperties(), 0);
    EXPECT_EQ(listener->GetExtensionProperties().capacity(), 0u) << "the array is freed";
}
} // namespace
} // namespace enginetests
