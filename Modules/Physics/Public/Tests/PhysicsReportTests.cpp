// Contact and trigger reports: the filter shader's answers, trigger enter, stay and exit over steps
// with both pair maps, the order of a step's messages, forgotten pairs, collision records delivered
// to side 0 then side 1, masked layers and joint breaks through the receiver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitScene.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Tests/LogCapture.h"

namespace
{
// What the probes heard, in order: "<receiver> <message> <argument>".
std::vector<std::string>& Heard()
{
    // One list is shared by the whole test program, because the message callbacks are free
    // functions with no fixture to write to. It is built on the first call, emptied by SetUp and
    // Step, and released by TearDown.
    static std::vector<std::string> heard;
    return heard;
}

// One collision message, copied out of the record while the handler runs. Names are kept as text
// instead of pointers, so a test can compare them after the step without touching the objects or
// the report buffers.
struct HeardCollision
{
    std::string receiver;
    std::string message;
    uint8_t perspective;
    Vector3f relativeVelocity;
    std::string collider0;
    std::string collider1;
    size_t points;
};

// Unlike Heard(), this list is not cleared by Step, so it gathers over several steps. The
// collision tests loop until it is no longer empty.
std::vector<HeardCollision>& HeardCollisions()
{
    static std::vector<HeardCollision> heard;
    return heard;
}

// A component that listens to the physics messages; with `wantsStay` its game object handles
// "OnTriggerStay".
class ReportProbe : public Component
{
    DECLARE_OBJECT_CLASS(ReportProbe, Component)
public:
    ReportProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Builds the mask from the flags at the time of the call. Trigger enter, trigger exit and
    // joint break get no bit here although their callbacks are registered, and the tests still
    // expect to hear them.
    uint32_t GetMessageMask() override
    {
        uint32_t mask = 0;
        // Each message owns the bit of its ID, so an ID of 5 would add 0x20. The range check comes
        // first because shifting by a negative amount or past the width of the integer is
        // undefined.
        for (const MessageIdentifier* m : {&kOnCollisionEnter, &kOnCollisionExit})
            if (m->messageID >= 0 && m->messageID < kMessageMaskBitCount)
                mask |= 1u << m->messageID;
        if (wantsStay && kOnTriggerStay.messageID >= 0 && kOnTriggerStay.messageID < kMessageMaskBitCount)
            mask |= 1u << kOnTriggerStay.messageID;
        if (wantsVelocity && kOnDidVelocityChange.messageID >= 0 &&
            kOnDidVelocityChange.messageID < kMessageMaskBitCount)
            mask |= 1u << kOnDidVelocityChange.messageID;
        return mask;
    }
    // Read only inside GetMessageMask. A test that changes it on a probe already attached has to
    // call GameObjectUpdateMessageMask, or the game object goes on with its old mask.
    bool wantsStay = false;
    // Follows the same rule as wantsStay: refresh the game object's mask after changing it on an
    // attached probe.
    bool wantsVelocity = false;
    // Tries to destroy its game object at once when it hears a collision.
    bool destroysItsObject = false;
    // Static, so velocities from different probes land in one list without saying who received
    // them. The velocity test therefore clears it before each case.
    static std::vector<Vector3f> velocities;
};

IMPLEMENT_OBJECT_CLASS(ReportProbe, 90104, "", kObjectClassNone)

std::vector<Vector3f> ReportProbe::velocities;

void OnVelocityMessage(Object*, int32_t, MessageData& data)
{
    // The payload is a bare Vector3f behind an untyped pointer. It is copied here, so the list
    // does not depend on how long the message data lives.
    ReportProbe::velocities.push_back(*reinterpret_cast<const Vector3f*>(data.data));
}

std::string NameOf(Object* object)
{
    // A missing object becomes the word "null", so it shows up as a readable mismatch in a
    // comparison instead of a crash.
    return object != nullptr ? object->GetName() : "null";
}

void OnTriggerMessage(Object* receiver, int32_t id, MessageData& data)
{
    // One callback serves three messages. Whatever is neither enter nor exit is written as "Stay",
    // so registering it for a further message would log that one as a stay too.
    const char* name = id == kOnTriggerEnter.messageID  ? "Enter"
                       : id == kOnTriggerExit.messageID ? "Exit"
                                                        : "Stay";
    // The receiver comes first and the other party last. One overlap between two probed objects
    // thus gives two different lines, "Zone Enter Ball" and "Ball Enter Zone", which the tests
    // count separately.
    Heard().push_back(NameOf(receiver) + " " + name + " " + NameOf(data.GetObject()));
}

void OnCollisionMessage(Object* receiver, int32_t id, MessageData& data)
{
    const auto* record = reinterpret_cast<const ContactReportRecord*>(data.data);
    const char* name = id == kOnCollisionEnter.messageID  ? "CollisionEnter"
                       : id == kOnCollisionExit.messageID ? "CollisionExit"
                                                          : "CollisionStay";
    // This line names only the receiver and the message, which is enough for counting and
    // ordering. The two colliders and the numbers go into HeardCollisions below.
    Heard().push_back(NameOf(receiver) + " " + name);
    // The attempt comes after the message is logged and before the receiver is used again. The
    // code below still reads the receiver's name, so it relies on the destruction being refused
    // during the dispatch.
    if (auto* probe = dynamic_cast<ReportProbe*>(receiver); probe != nullptr && probe->destroysItsObject)
        DestroyObjectImmediately(probe->GetGameObjectPtr());
    HeardCollisions().push_back({NameOf(receiver), name, record->perspective, record->relativeVelocity,
                                 NameOf(record->collider0), NameOf(record->collider1), record->pointCount});
}

void OnJointBreakMessage(Object* receiver, int32_t, MessageData& data)
{
    // std::to_string prints a float with six decimals, so a force of 0 reads "0.000000". The joint
    // test compares against exactly that text.
    Heard().push_back(NameOf(receiver) + " JointBreak " +
                      std::to_string(*reinterpret_cast<float*>(data.data)));
}

size_t CountOf(const std::vector<std::string>& heard, const std::string& entry)
{
    // Each comparison adds 0 or 1, so only whole lines count: "Zone Enter" would not match "Zone
    // Enter Ball".
    size_t n = 0;
    for (const std::string& line : heard)
        n += line == entry;
    return n;
}

// Gives the first match, or -1 when there is none. As -1 is less than every real index, an order
// check such as EXPECT_LT(a, b) would pass with a missing first entry, so tests must first
// establish that both entries exist.
ptrdiff_t IndexOf(const std::vector<std::string>& heard, const std::string& entry)
{
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i] == entry)
            return ptrdiff_t(i);
    return -1;
}
} // namespace

// Drives the real manager and scene of ColliderTest, and adds a probe component whose callbacks
// write what arrives into the lists above. Tests place objects, call Step and compare the lines
// that come back.
class PhysicsReportTest : public ColliderTest
{
protected:
    void RegisterExtraColliderClasses() override { ASSERT_TRUE(ReportProbe::RegisterClass("Core")); }

    void RegisterTestMessages(MessageHandler& messages) override
    {
        // The base registrations run first, and the probe's callbacks are added to the same
        // handler.
        ColliderTest::RegisterTestMessages(messages);
        // The callbacks are tied to the probe's type, so an object without a probe leaves no line
        // in the lists. Tests use this to listen to one side of a pair only.
        for (const MessageIdentifier* m : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
            RegisterMessageCallback(messages, ReportProbe::GetClassRuntimeType(), *m, &OnTriggerMessage,
                                    nullptr);
        for (const MessageIdentifier* m : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
            RegisterMessageCallback(messages, ReportProbe::GetClassRuntimeType(), *m, &OnCollisionMessage,
                                    nullptr);
        RegisterMessageCallback(messages, ReportProbe::GetClassRuntimeType(), kOnJointBreak,
                                &OnJointBreakMessage, nullptr);
        RegisterMessageCallback(messages, ReportProbe::GetClassRuntimeType(), kOnDidVelocityChange,
                                &OnVelocityMessage, nullptr);
    }

    void SetUp() override
    {
        ColliderTest::SetUp();
        Heard().clear();
        HeardCollisions().clear();
        // Without gravity a ball stays where a test puts it and moves only by the velocity it is
        // given, so an overlap lasts until the test ends it. The base SetUp has to run before the
        // scene is used.
        GetPhysicsScene()->setGravity({0.0f, 0.0f, 0.0f});
    }

    void TearDown() override
    {
        // The records hold their storage on the test's account.
        std::vector<std::string>().swap(Heard());
        // clear() would keep the capacity allocated. Swapping with an empty temporary hands the
        // storage to that temporary, which frees it at once, before the base class tears down.
        std::vector<HeardCollision>().swap(HeardCollisions());
        std::vector<Vector3f>().swap(ReportProbe::velocities);
        ColliderTest::TearDown();
    }

    // The flag is set before the component is attached, so it already holds when the game object
    // first takes the probe in. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    ReportProbe* AddProbe(Transform& transform, bool wantsStay = false)
    {
        auto* probe = Make<ReportProbe>();
        probe->wantsStay = wantsStay;
        EXPECT_TRUE(GameObjectAddComponentInternal(transform.GetGameObject(), probe));
        return probe;
    }

    // A static trigger box of size 2 at the position.
    BoxCollider* MakeZone(const char* name, const Vector3f& position, bool wantsStay)
    {
        Transform* transform = MakeObject(name, position);
        AddProbe(*transform, wantsStay);
        auto* zone = AddCollider<BoxCollider>(*transform);
        // The box reaches 1 to each side of its centre. Placed at the origin, it holds a ball
        // centred at x 0.5, while one at x 10 or y 20 is well outside.
        zone->SetSize(Vector3f(2, 2, 2));
        zone->SetIsTriggerSlot(true);
        return zone;
    }

    // The probe goes on before the body and the collider, so it is the first component that can
    // handle a message. It never asks for stays, which leaves the zone's flag alone to decide
    // whether a zone and ball pair gets them.
    Rigidbody* MakeBall(const char* name, const Vector3f& position, Transform** out = nullptr)
    {
        Transform* transform = MakeObject(name, position);
        AddProbe(*transform);
        Rigidbody* body = AddBody(*transform);
        AddCollider<SphereCollider>(*transform);
        if (out != nullptr)
            *out = transform;
        return body;
    }

    // Returns a copy of the lines of this step alone, so a result kept from an earlier step
    // survives the next call. Each step lasts 0.02, so a speed of 10 moves a body 0.2.
    std::vector<std::string> Step()
    {
        Heard().clear();
        manager->Simulate(0.02f);
        return Heard();
    }
};

TEST_F(PhysicsReportTest, TheFilterShaderSuppressesIgnoredPairsAndAddsTheRequests)
{
    Transform* a = MakeObject("A");
    Transform* b = MakeObject("B");
    auto* colliderA = AddCollider<SphereCollider>(*a);
    auto* colliderB = AddCollider<SphereCollider>(*b);
    // Row 3 loses bit 4 and row 4 loses bit 3. Both are cleared so that the matrix gives the same
    // answer whichever collider comes first.
    manager->m_LayerCollisionMatrix[3] &= ~(1u << 4);
    manager->m_LayerCollisionMatrix[4] &= ~(1u << 3);
    // In the cases below word0 carries the layer, as 3 and 4 in "masked layers", or the contact
    // report request, and word1 carries the instance ID by which the ignore list is asked. The
    // cast to unsigned keeps the bits of a negative ID.
    auto words = [](uint32_t word0, int32_t id, uint32_t word2)
    {
        PhysicsKit::KitFilterData data;
        data.word0 = word0;
        data.word1 = uint32_t(id);
        data.word2 = word2;
        return data;
    };
    const int32_t idA = colliderA->GetInstanceID();
    const int32_t idB = colliderB->GetInstanceID();
    struct Case
    {
        const char* name;
        uint32_t attributes0;
        PhysicsKit::KitFilterData data0;
        PhysicsKit::KitFilterData data1;
        uint32_t result;
        uint32_t flags;
    };
    // The flags of an ordinary solid pair. A trigger pair has no kSolveContact, so it is detected
    // and reported but never pushed apart.
    const uint32_t contact = PhysicsKit::kSolveContact | PhysicsKit::kDetectDiscreteContact;
    const uint32_t trigger =
        PhysicsKit::kNotifyTouchFound | PhysicsKit::kNotifyTouchLost | PhysicsKit::kDetectDiscreteContact;
    // The stay request sits on side 0 and the enter request on side 1, so the table also shows
    // that a request from either side is honoured. The two results differ only in
    // kNotifyTouchPersists. Suppressed pairs must come back with no flags at all.
    const Case cases[] = {
        {"plain", 0, words(0, idA, 2), words(0, idB, 1), PhysicsKit::kFilterDefault, contact},
        {"masked layers", 0, words(3, idA, 2), words(4, idB, 1), PhysicsKit::kFilterSuppress, 0},
        {"no detection", 0, words(0, idA, 2 | 0x10), words(0, idB, 1), PhysicsKit::kFilterSuppress, 0},
        {"mesh on mesh", 0, words(0, idA, 0x21), words(0, idB, 0x22), PhysicsKit::kFilterSuppress, 0},
        {"mesh on box", 0, words(0, idA, 0x21), words(0, idB, 2), PhysicsKit::kFilterDefault, contact},
        {"trigger", PhysicsKit::kFilterObjectTrigger, words(0, idA, 1), words(0, idB, 2),
         PhysicsKit::kFilterDefault, trigger},
        {"stay request", 0, words(kContactReportWithStay, idA, 2), words(0, idB, 1),
         PhysicsKit::kFilterDefault,
         contact | PhysicsKit::kNotifyTouchFound | PhysicsKit::kNotifyTouchPersists |
             PhysicsKit::kNotifyTouchLost | PhysicsKit::kNotifyContactPoints},
        {"enter request", 0, words(0, idA, 2), words(kContactReportEnterExit, idB, 1),
         PhysicsKit::kFilterDefault,
         contact | PhysicsKit::kNotifyTouchFound | PhysicsKit::kNotifyTouchLost |
             PhysicsKit::kNotifyContactPoints},
    };
    for (const Case& c : cases)
    {
        // Starts with bits set so that the shader has to write the whole value. Flags merely added
        // to the old ones, or left alone for a suppressed pair, would fail the comparison.
        uint32_t flags = 0xFFFF;
        EXPECT_EQ(PhysicsFilterShader(c.attributes0, c.data0, 0, c.data1, flags, nullptr, 0), c.result)
            << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
    // The ignore list (kept symmetric by its callers); the shader asks the first side's list.
    colliderA->SetIgnoreCollision(colliderB, true);
    colliderB->SetIgnoreCollision(colliderA, true);
    uint32_t flags = 0;
    // These are the words of the "plain" case, which passed the filter above. Only the ignore
    // lists have changed since, so they alone account for the suppression.
    EXPECT_EQ(PhysicsFilterShader(0, words(0, idA, 2), 0, words(0, idB, 1), flags, nullptr, 0),
              PhysicsKit::kFilterSuppress);
    EXPECT_TRUE(PhysicsManager::ColliderPairIgnored(words(0, idA, 2), words(0, idB, 1)));
    // An ID of 0 on the second side matches no ignored collider, so the pair counts as not
    // ignored.
    EXPECT_FALSE(PhysicsManager::ColliderPairIgnored(words(0, idA, 2), words(0, 0, 1)));
}

TEST_F(PhysicsReportTest, TriggerEnterComesWithTheFirstStayThenStaysThenExitAlone)
{
    // Only the zone asks for stays. The pair still goes into the stay map, since one interested
    // side is enough, and the ball gets its enter and exit all the same.
    MakeZone("Zone", Vector3f(0, 0, 0), true);
    Transform* ball = nullptr;
    MakeBall("Ball", Vector3f(0, 0, 0), &ball);
    std::vector<std::string> heard = Step();
    EXPECT_EQ(CountOf(heard, "Zone Enter Ball"), 1u);
    EXPECT_EQ(CountOf(heard, "Ball Enter Zone"), 1u);
    EXPECT_EQ(CountOf(heard, "Zone Stay Ball"), 1u);
    // Both lines were counted above, so neither index can be -1 here.
    EXPECT_LT(IndexOf(heard, "Ball Enter Zone"), IndexOf(heard, "Zone Stay Ball"));
    EXPECT_EQ(manager->GetReports().stayTriggerPairs.size(), 1u);
    heard = Step();
    EXPECT_EQ(CountOf(heard, "Zone Stay Ball"), 1u);
    EXPECT_EQ(CountOf(heard, "Zone Enter Ball"), 0u);
    // The ball is moved through its transform, between steps. The next step must report the exit
    // to both sides, send no last stay and drop the pair.
    ball->SetPosition(Vector3f(10, 0, 0));
    heard = Step();
    EXPECT_EQ(CountOf(heard, "Zone Exit Ball"), 1u);
    EXPECT_EQ(CountOf(heard, "Ball Exit Zone"), 1u);
    EXPECT_EQ(CountOf(heard, "Zone Stay Ball"), 0u);
    EXPECT_TRUE(manager->GetReports().stayTriggerPairs.empty());
}

TEST_F(PhysicsReportTest, PairsThatNobodyStaysForAreTrackedWithoutStayMessages)
{
    BoxCollider* zone = MakeZone("Zone", Vector3f(0, 0, 0), false);
    MakeBall("Ball", Vector3f(0, 0, 0));
    std::vector<std::string> heard = Step();
    EXPECT_EQ(CountOf(heard, "Zone Enter Ball"), 1u);
    EXPECT_EQ(manager->GetReports().trackedTriggerPairs.size(), 1u);
    EXPECT_TRUE(manager->GetReports().stayTriggerPairs.empty());
    // The ball is still inside the zone, yet the step is silent: a tracked pair is remembered
    // without being reported again.
    heard = Step();
    EXPECT_TRUE(heard.empty());
    // The zone's game object starts handling the stay message: the tracked pair joins the stay pairs.
    ReportProbe* probe = static_cast<ReportProbe*>(
        GameObjectQueryComponent(zone->GetGameObject(), ReportProbe::GetClassRuntimeType()));
    probe->wantsStay = true;
    // Setting the flag changes nothing by itself. Refreshing the mask moves the pair at once, as
    // the size is checked before another step runs, and the move must not cause a second enter.
    GameObjectUpdateMessageMask(zone->GetGameObject());
    EXPECT_EQ(manager->GetReports().stayTriggerPairs.size(), 1u);
    heard = Step();
    EXPECT_EQ(CountOf(heard, "Zone Stay Ball"), 1u);
    EXPECT_EQ(CountOf(heard, "Zone Enter Ball"), 0u);
}

TEST_F(PhysicsReportTest, EnterAndExitMessagesGoBeforeStaysAndTriggersBeforeCollisions)
{
    MakeZone("Zone", Vector3f(0, 0, 0), true);
    MakeBall("First", Vector3f(0, 0, 0));
    // Uses up the enter of "First", so that in the measured step this ball contributes only a
    // stay.
    Step();
    Transform* second = nullptr;
    // Starts 20 above the zone and is moved to x 0.5 just before the measured step. That step then
    // holds a new enter, an old pair's stay and a collision together.
    MakeBall("Second", Vector3f(0, 20, 0), &second);
    // A crate resting against a wall: a collision every step.
    Transform* wall = MakeObject("Wall", Vector3f(30, 0, 0));
    AddProbe(*wall);
    AddCollider<BoxCollider>(*wall);
    Transform* crate = nullptr;
    Rigidbody* crateBody = MakeBall("Crate", Vector3f(30.99f, 0, 0), &crate);
    crateBody->SetVelocity(Vector3f(-1, 0, 0));
    second->SetPosition(Vector3f(0.5f, 0, 0));
    const std::vector<std::string> heard = Step();
    const ptrdiff_t enter = IndexOf(heard, "Zone Enter Second");
    const ptrdiff_t stay = IndexOf(heard, "Zone Stay First");
    const ptrdiff_t collision = IndexOf(heard, "Crate CollisionEnter");
    // Presence is asserted before order, because a missing line has index -1 and would pass as the
    // earliest.
    ASSERT_GE(enter, 0);
    ASSERT_GE(stay, 0);
    ASSERT_GE(collision, 0);
    EXPECT_LT(enter, stay);
    EXPECT_LT(stay, collision);
}

TEST_F(PhysicsReportTest, ADisabledTriggerSendsNoExit)
{
    BoxCollider* zone = MakeZone("Zone", Vector3f(0, 0, 0), true);
    MakeBall("Ball", Vector3f(0, 0, 0));
    Step();
    // Disabling the collider ends the overlap without anyone leaving. Both pair maps must forget
    // the pair, or a later step would still find it there.
    zone->SetEnabled(false);
    const std::vector<std::string> heard = Step();
    EXPECT_EQ(CountOf(heard, "Zone Exit Ball"), 0u);
    EXPECT_EQ(CountOf(heard, "Ball Exit Zone"), 0u);
    EXPECT_EQ(CountOf(heard, "Zone Stay Ball"), 0u);
    EXPECT_TRUE(manager->GetReports().stayTriggerPairs.empty());
    EXPECT_TRUE(manager->GetReports().trackedTriggerPairs.empty());
}

TEST_F(PhysicsReportTest, CollisionsGoToSideZeroThenSideOneWithTheirRelativeVelocity)
{
    Transform* floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    AddProbe(*floor);
    // The box is 1 thick and centred at y -0.5, so its top lies at y 0.
    AddCollider<BoxCollider>(*floor)->SetSize(Vector3f(10, 1, 10));
    Transform* ball = nullptr;
    Rigidbody* body = MakeBall("Ball", Vector3f(0, 0.52f, 0), &ball);
    body->SetVelocity(Vector3f(0, -2, 0));
    // At speed 2 the ball sinks 0.04 a step, so five steps cover up to 0.2 of approach. The loop
    // ends with the first step that records a collision.
    for (int step = 0; step < 5 && HeardCollisions().empty(); ++step)
        Step();
    // Both objects carry a probe, so one contact gives two entries. Reading index 1 depends on
    // this check.
    ASSERT_GE(HeardCollisions().size(), 2u);
    const HeardCollision& first = HeardCollisions()[0];
    const HeardCollision& second = HeardCollisions()[1];
    EXPECT_EQ(first.message, "CollisionEnter");
    EXPECT_EQ(first.perspective, 0);
    EXPECT_EQ(second.perspective, 1);
    // Side 0 is the kit's first shape: its receiver is the body for the ball, the collider for the floor.
    EXPECT_EQ(first.receiver, first.collider0);
    EXPECT_EQ(second.receiver, second.collider1);
    EXPECT_NE(first.receiver, second.receiver);
    // The record's relative velocity is side 0's velocity minus side 1's.
    const float sign = first.collider0 == "Ball" ? 1.0f : -1.0f;
    // The floor has no body and adds no velocity, so a ball moving at v gives v as side 0 and -v
    // as side 1. The velocity is read after the step, not taken from the launch value, hence the
    // wide tolerance.
    EXPECT_NEAR(first.relativeVelocity.y, sign * body->GetVelocity().y, 0.5f);
    EXPECT_GT(first.points, 0u);
}

// A handler cannot destroy its game object during the dispatch (immediate destruction is refused
// there), so every other handler of that game object still hears the message.
TEST_F(PhysicsReportTest, AHandlerThatDestroysItsObjectLeavesTheOtherHandlersTheirMessage)
{
    // The floor gets no probe here, so every line heard comes from the ball.
    Transform* floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    AddCollider<BoxCollider>(*floor)->SetSize(Vector3f(10, 1, 10));
    Transform* ball = nullptr;
    Rigidbody* body = MakeBall("Ball", Vector3f(0, 0.52f, 0), &ball);
    GameObject& ballObject = ball->GetGameObject();
    // Kept so that the object can be looked up by ID after the steps. Finding the same address
    // again shows that it was not destroyed.
    const int32_t ballID = ballObject.GetInstanceID();
    // MakeBall's probe is the first component that handles the message; it tries the destruction.
    auto* first =
        dynamic_cast<ReportProbe*>(GameObjectQueryComponent(ballObject, ReportProbe::GetClassRuntimeType()));
    ASSERT_NE(first, nullptr);
    first->destroysItsObject = true;
    // A second probe on the same game object. Two "CollisionEnter" lines therefore mean that the
    // first handler's attempt did not cut the dispatch short.
    AddProbe(*ball);
    body->SetVelocity(Vector3f(0, -2, 0));
    // Has to exist before the steps run, as the refusal is logged from inside the dispatch.
    LogCapture capture;
    std::vector<std::string> heard;
    for (int step = 0; step < 5 && heard.empty(); ++step)
        heard = Step();
    EXPECT_EQ(CountOf(heard, "Ball CollisionEnter"), 2u) << "both of the ball's handlers";
    EXPECT_TRUE(capture.Contains("Destroying GameObjects immediately is not permitted during physics "
                                 "trigger/contact, animation event callbacks or OnValidate. You must use "
                                 "Destroy instead."));
    EXPECT_EQ(ObjectFromInstanceID(ballID), &ballObject);
    first->destroysItsObject = false;
}

TEST_F(PhysicsReportTest, MaskedLayersNeverTouchNorReport)
{
    manager->m_LayerCollisionMatrix[8] &= ~(1u << 9);
    manager->m_LayerCollisionMatrix[9] &= ~(1u << 8);
    Transform* floor = MakeObject("Floor", Vector3f(0, -0.5f, 0));
    // The layers are set before the colliders are added, so the shapes are made with their final
    // layer.
    GameObjectSetLayer(floor->GetGameObject(), 9);
    AddProbe(*floor);
    AddCollider<BoxCollider>(*floor)->SetSize(Vector3f(10, 1, 10));
    Transform* ball = MakeObject("Ball", Vector3f(0, 2, 0));
    GameObjectSetLayer(ball->GetGameObject(), 8);
    AddProbe(*ball);
    Rigidbody* body = AddBody(*ball);
    AddCollider<SphereCollider>(*ball);
    body->SetVelocity(Vector3f(0, -10, 0));
    // At speed 10 the ball covers 0.2 a step, about 6 in 30 steps, which takes it from y 2 to
    // around y -4.
    for (int step = 0; step < 30; ++step)
        Step();
    EXPECT_TRUE(HeardCollisions().empty());
    // An empty list alone would also fit a ball that never reached the floor. Being below the
    // floor's underside at y -1 proves that it passed through.
    EXPECT_LT(ball->GetPosition().y, -1.0f) << "fell through the floor";
}

TEST_F(PhysicsReportTest, JointBreaksReachLiveObjectsThroughTheReceiverAndDestroyThem)
{
    // Probes take the part of the joints here, since the receiver is handed plain Object pointers.
    Transform* hinge = MakeObject("Hinge");
    ReportProbe* joint = AddProbe(*hinge);
    Transform* gone = MakeObject("Gone");
    ReportProbe* destroyed = AddProbe(*gone);
    Object* objects[] = {joint, destroyed};
    // Taken now because the joint is destroyed later, when its pointer may no longer be followed.
    const int32_t jointID = joint->GetInstanceID();
    // The receiver only records the breaks. No message goes out until ProcessBrokenConstraints
    // runs, which leaves room for an object to vanish in between.
    manager->GetSimulationCallbackReceiver()->onConstraintBreak(objects, 2);
    ASSERT_EQ(manager->GetReports().brokenConstraints.size(), 2u);
    // The second joint goes before the dispatch.
    GameObjectRemoveComponentAt(gone->GetGameObject(),
                                size_t(GameObjectFindComponentIndex(gone->GetGameObject(), destroyed)));
    // The test deletes this object itself, so its pointer is taken out of the fixture's list,
    // where it would otherwise dangle.
    for (size_t i = 0; i < m_Produced.size(); ++i)
        if (m_Produced[i] == destroyed)
            m_Produced.erase(m_Produced.begin() + ptrdiff_t(i));
    DeleteObjectInternal(destroyed);
    // Two breaks were recorded but only the live object may get a message. The deleted one has to
    // be skipped, and the list is empty afterwards.
    manager->ProcessBrokenConstraints();
    EXPECT_EQ(Heard(), std::vector<std::string>({"Hinge JointBreak 0.000000"}));
    EXPECT_EQ(ObjectFromInstanceID(jointID), nullptr) << "the broken joint is destroyed";
    // The joint is already gone, so its pointer is only compared here and never followed.
    for (size_t i = 0; i < m_Produced.size(); ++i)
        if (m_Produced[i] == joint)
            m_Produced.erase(m_Produced.begin() + ptrdiff_t(i));
    EXPECT_TRUE(manager->GetReports().brokenConstraints.empty());
}

TEST_F(PhysicsReportTest, MovedBodiesTellTheirVelocityToObjectsThatAsk)
{
    struct Case
    {
        bool asks;
        size_t messages;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}})
    {
        ReportProbe::velocities.clear();
        Transform* transform = MakeObject("Ball", Vector3f(0, 0, 0));
        ReportProbe* probe = AddProbe(*transform);
        probe->wantsVelocity = c.asks;
        // The flag was set after the probe was attached, so the mask has to be refreshed before
        // the step for the request to count.
        GameObjectUpdateMessageMask(transform->GetGameObject());
        Rigidbody* body = AddBody(*transform);
        AddCollider<SphereCollider>(*transform);
        body->SetVelocity(Vector3f(0, 0, 3));
        Step();
        ASSERT_EQ(ReportProbe::velocities.size(), c.messages) << c.asks;
        if (c.messages != 0)
        {
            EXPECT_FLOAT_EQ(ReportProbe::velocities[0].z, body->GetVelocity().z);
        }
        // Done inside the loop because the next case puts another ball at the same position.
        body->MainThreadCleanup();
    }
}

// The receiver records each pair with its points read from the kit in order, the point pool growing
// pair after pair, the summed impulse and side 0's velocity minus side 1's; a pair whose kit gives
// no points (none asked, or a lost touch) is recorded without any.
TEST_F(PhysicsReportTest, TheReceiverRecordsEachPairsPointsInOrderWithTheirImpulseSum)
{
    Transform* left = nullptr;
    Transform* right = nullptr;
    Rigidbody* a = MakeBall("Left", Vector3f(-3, 0, 0), &left);
    Rigidbody* b = MakeBall("Right", Vector3f(3, 0, 0), &right);
    // Side 0 minus side 1 is (1, 0, 3) - (0, 2, 0) = (1, -2, 3). The three values differ, so a
    // swapped axis or the wrong order of sides shows in the checks below.
    a->SetVelocity(Vector3f(1, 0, 3));
    b->SetVelocity(Vector3f(0, 2, 0));
    Collider* leftCollider = static_cast<Collider*>(
        GameObjectQueryComponent(left->GetGameObject(), SphereCollider::GetClassRuntimeType()));
    Collider* rightCollider = static_cast<Collider*>(
        GameObjectQueryComponent(right->GetGameObject(), SphereCollider::GetClassRuntimeType()));
    ASSERT_NE(a->GetActor(), nullptr);
    ASSERT_NE(b->GetActor(), nullptr);
    ASSERT_NE(leftCollider, nullptr);
    ASSERT_NE(rightCollider, nullptr);

    // Each axis gets its own multiple, so x 2 gives (2, 4, 6), and a point that is mixed up with
    // another or has its axes swapped cannot pass.
    auto point = [](float x, float separation, float impulse)
    {
        PhysicsKit::KitContactPairPoint p;
        p.position = {x, 2 * x, 3 * x};
        p.separation = separation;
        p.normal = {0, 1, 0};
        p.impulse = {0, impulse, 0};
        return p;
    };
    const PhysicsKit::KitContactPairPoint firstPoints[] = {point(1, -0.25f, 2), point(2, -0.5f, 3),
                                                           point(3, 0, 0.5f)};
    const PhysicsKit::KitContactPairPoint secondPoints[] = {point(7, -1, 4)};
    // expectedFirst is the size of the point pool before the pair is added. The first pair fills 0
    // to 2, the two pairs without points both note 3 and add nothing, and the last takes index 3,
    // making 4 in all. The first impulse is 2 + 3 + 0.5 = 5.5.
    const struct
    {
        uint32_t events;
        const PhysicsKit::KitContactPairPoint* points;
        uint32_t count;
        uint32_t expectedFirst, expectedCount;
        float expectedImpulse;
    } cases[] = {
        {4, firstPoints, 3, 0, 3, 5.5f},
        {16, nullptr, 0, 3, 0, 0.0f},
        // A count without points (the kit kept none): nothing is read.
        {8, nullptr, 2, 3, 0, 0.0f},
        {8, secondPoints, 1, 3, 1, 4.0f},
    };
    std::vector<PhysicsKit::KitContactPair> pairs;
    for (const auto& c : cases)
    {
        PhysicsKit::KitContactPair pair;
        pair.shapes[0] = leftCollider->GetShape();
        pair.shapes[1] = rightCollider->GetShape();
        pair.events = c.events;
        pair.points = c.points;
        pair.contactCount = c.count;
        pairs.push_back(pair);
    }
    PhysicsKit::KitContactPairHeader header;
    header.actors[0] = a->GetActor();
    header.actors[1] = b->GetActor();
    PhysicsReportBuffers& reports = manager->GetReports();
    // Starts from empty buffers, so that record i belongs to case i and the first point has index
    // 0. The callback is then called directly, without a step.
    reports.contactReports.resize_uninitialized(0);
    reports.contactPoints.resize_uninitialized(0);
    manager->GetSimulationCallbackReceiver()->onContact(header, pairs.data(), uint32_t(pairs.size()));

    ASSERT_EQ(reports.contactReports.size(), std::size(cases));
    ASSERT_EQ(reports.contactPoints.size(), 4u);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const ContactReportRecord& record = reports.contactReports[i];
        EXPECT_EQ(record.events, cases[i].events);
        EXPECT_EQ(record.body0, a);
        EXPECT_EQ(record.body1, b);
        EXPECT_EQ(record.collider0, leftCollider);
        EXPECT_EQ(record.collider1, rightCollider);
        EXPECT_EQ(record.firstPoint, cases[i].expectedFirst);
        EXPECT_EQ(record.pointCount, cases[i].expectedCount);
        EXPECT_FLOAT_EQ(record.impulse.y, cases[i].expectedImpulse);
        EXPECT_FLOAT_EQ(record.relativeVelocity.x, 1.0f);
        EXPECT_FLOAT_EQ(record.relativeVelocity.y, -2.0f);
        EXPECT_FLOAT_EQ(record.relativeVelocity.z, 3.0f);
        // Runs only for points that were recorded, so the null arrays of the two middle cases are
        // never indexed.
        for (uint32_t p = 0; p < record.pointCount; ++p)
        {
            const ContactReportPoint& out = reports.contactPoints[record.firstPoint + p];
            const PhysicsKit::KitContactPairPoint& in = cases[i].points[p];
            EXPECT_EQ(out.thisCollider, leftCollider);
            EXPECT_EQ(out.otherCollider, rightCollider);
            EXPECT_EQ(out.point, Vector3f(in.position.x, in.position.y, in.position.z));
            EXPECT_EQ(out.normal, Vector3f(0, 1, 0));
            EXPECT_EQ(out.separation, in.separation);
        }
    }
    // Empties the buffers again, so that these hand-made records are not left behind for a later
    // dispatch.
    reports.contactReports.resize_uninitialized(0);
    reports.contactPoints.resize_uninitialized(0);
}
