// The kit's contract as the engine relies on it: touch reports, filtering, triggers, combine
// modes, determinism across worker counts, the step's tasks and refusal of bad values.

#include "External/PhysicsKit/tests/KitTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace PhysicsKitTests
{
// Nothing here sets this back to zero, so a test that wants to see new shader runs takes the value
// first and compares against it later. It is atomic so that the count holds whichever thread runs
// the shader.
std::atomic<int> gShaderRuns{0};

// Decides a pair in a fixed order: suppression first, then triggers, then ordinary contact. Two
// shapes that both carry the suppress bit are therefore dropped even when one of them is a
// trigger, and pairFlags is left as it came.
std::uint32_t ReportingShader(std::uint32_t attributes0, KitFilterData data0, std::uint32_t attributes1,
                              KitFilterData data1, std::uint32_t& pairFlags, const void*, std::uint32_t)
{
    gShaderRuns.fetch_add(1);
    // Bit 0 of word0 has to be set on both sides. A shape with {1, 0, 0, 0} still collides with
    // one whose word0 is 0.
    if ((data0.word0 & 1u) != 0 && (data1.word0 & 1u) != 0)
    {
        return kFilterSuppress;
    }
    // The two attribute words are OR-ed, so one trigger on either side is enough.
    if (((attributes0 | attributes1) & kFilterObjectTrigger) != 0)
    {
        pairFlags = kTriggerDefault;
        return kFilterDefault;
    }
    // The found, persists and lost events and the contact points are asked for here; the tests
    // that compare event sequences and read points rely on these bits.
    pairFlags =
        kContactDefault | kNotifyTouchFound | kNotifyTouchPersists | kNotifyTouchLost | kNotifyContactPoints;
    return kFilterDefault;
}

namespace
{
// Reduces the recorded contacts to their event words in order of arrival. Comparing the whole
// vector makes an extra or missing report fail a test just as a wrong one does.
std::vector<std::uint32_t> EventsOf(const EventRecorder& recorder)
{
    std::vector<std::uint32_t> out;
    for (const ContactEvent& e : recorder.contacts)
    {
        out.push_back(e.events);
    }
    return out;
}
} // namespace

using KitContactTest = KitFixture;

TEST_F(KitContactTest, BoxOnPlaneReportsFoundThenPersistsThenLostWhenLifted)
{
    // The plane is created before the box, and the test expects the plane's shape as shape0 and
    // the box's as shape1.
    KitRigidStatic* ground = Plane();
    KitRigidDynamic* box = Box(0, 0.5f, 0);
    KitShape* groundShape = nullptr;
    KitShape* boxShape = nullptr;
    ground->getShapes(&groundShape, 1);
    box->getShapes(&boxShape, 1);

    Step();
    ASSERT_EQ(EventsOf(events), std::vector<std::uint32_t>{kNotifyTouchFound});
    const ContactEvent& found = events.contacts[0];
    EXPECT_EQ(found.shape0, groundShape->getSerial());
    EXPECT_EQ(found.shape1, boxShape->getSerial());
    ASSERT_FALSE(found.points.empty());
    for (const KitContactPairPoint& p : found.points)
    {
        // From the second shape (the box) towards the first (the plane).
        EXPECT_NEAR(p.normal.y, -1.0f, 1e-3f);
        // Points may be reported before the surfaces meet, so the separation can be positive, up
        // to the sum of the two contact offsets.
        EXPECT_LE(p.separation, groundShape->getContactOffset() + boxShape->getContactOffset());
        EXPECT_NEAR(p.position.y, 0.0f, 0.05f);
    }
    // The recorder keeps adding until it is cleared, so it is emptied here to leave just the next
    // two steps in the comparison.
    events.clear();
    Step();
    Step();
    EXPECT_EQ(EventsOf(events), (std::vector<std::uint32_t>{kNotifyTouchPersists, kNotifyTouchPersists}));
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);

    events.clear();
    // Moving the box to a height of 5 takes it far out of reach in one go. The next step must
    // report the loss once, without points, and the step after that must report nothing.
    box->setGlobalPose(At(0, 5, 0));
    Step();
    ASSERT_EQ(EventsOf(events), std::vector<std::uint32_t>{kNotifyTouchLost});
    EXPECT_TRUE(events.contacts[0].points.empty());
    events.clear();
    Step();
    EXPECT_TRUE(events.contacts.empty());
    EXPECT_TRUE(errors.take().empty());
}

// The pair touches while its points are within the two contact offsets: a box held just above the
// plane is lost when both offsets shrink below the gap and found again when they grow back.
TEST_F(KitContactTest, ContactOffsetsSetTheReachOfATouch)
{
    // Without gravity the box keeps its gap, so the offsets alone decide whether the pair touches.
    scene->setGravity({0.0f, 0.0f, 0.0f});
    KitRigidStatic* ground = Plane();
    const float gap = 0.01f;
    KitRigidDynamic* box = Box(0, 0.5f + gap, 0);
    KitShape* groundShape = nullptr;
    KitShape* boxShape = nullptr;
    ground->getShapes(&groundShape, 1);
    box->getShapes(&boxShape, 1);
    const float offset = groundShape->getContactOffset();
    // The gap of 0.01 must lie well inside the starting reach, so the two offsets have to add up
    // to more than 0.02.
    ASSERT_GT(offset + boxShape->getContactOffset(), 2.0f * gap);
    // The contact offset is about to shrink to 0.004, and the box's rest offset has to stay below
    // that.
    ASSERT_LT(boxShape->getRestOffset(), 0.004f);

    Step();
    ASSERT_EQ(EventsOf(events), std::vector<std::uint32_t>{kNotifyTouchFound});
    ASSERT_FALSE(events.contacts[0].points.empty());
    EXPECT_NEAR(events.contacts[0].points[0].separation, gap, 0.005f);
    events.clear();
    Step();
    ASSERT_EQ(EventsOf(events), std::vector<std::uint32_t>{kNotifyTouchPersists});
    events.clear();

    // The reach is now 0.004 + 0.004 = 0.008, less than the gap of 0.01, so the touch ends
    // although nothing has moved.
    groundShape->setContactOffset(0.004f);
    boxShape->setContactOffset(0.004f);
    Step();
    EXPECT_EQ(EventsOf(events), std::vector<std::uint32_t>{kNotifyTouchLost});
    events.clear();
    Step();
    EXPECT_TRUE(events.contacts.empty());

    // Growing one side back is enough: the plane keeps 0.004, and the sum with the restored offset
    // is expected to exceed 0.01 again.
    boxShape->setContactOffset(offset);
    Step();
    EXPECT_EQ(EventsOf(events), std::vector<std::uint32_t>{kNotifyTouchFound});
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f + gap, 1e-4f) << "reporting changes nothing in the motion";
    EXPECT_TRUE(errors.take().empty());
}

namespace
{
// Each onContact call: its header's actor serials and the shape serials of its pairs.
struct ContactCall
{
    std::uint32_t actor0;
    std::uint32_t actor1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shapes;
};

// Keeps the grouping of pairs into calls, which a flat list of contacts would not show. It stores
// serials instead of pointers, so the record does not depend on the header or the pair array after
// the callback returns.
class CallRecorder : public KitSimulationEventCallback
{
public:
    void onContact(const KitContactPairHeader& header, const KitContactPair* pairs,
                   std::uint32_t count) override
    {
        ContactCall call{header.actors[0]->getSerial(), header.actors[1]->getSerial(), {}};
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // The shapes of each pair must stand in the same order as the header's actors;
            // otherwise the recorded serials could not be matched to actor0 and actor1.
            EXPECT_EQ(pairs[i].shapes[0]->getActor(), header.actors[0]);
            EXPECT_EQ(pairs[i].shapes[1]->getActor(), header.actors[1]);
            call.shapes.emplace_back(pairs[i].shapes[0]->getSerial(), pairs[i].shapes[1]->getSerial());
        }
        calls.push_back(std::move(call));
    }
    // Ignored because the test that uses this recorder creates no trigger shapes.
    void onTrigger(KitTriggerPair*, std::uint32_t) override {}
    std::vector<ContactCall> calls;
};
} // namespace

// Shapes numbered against their actors' order still report one call per actor pair, in the order of
// the actors' creation, with every shape pair of those actors in it.
TEST_F(KitContactTest, ContactCallsComeOncePerActorPairInActorOrder)
{
    CallRecorder recorder;
    // The recorder is local to the test while the scene belongs to the fixture, so the fixture's
    // own callback has to be put back before the test ends.
    scene->setSimulationEventCallback(&recorder);
    KitRigidStatic* ground = Plane();
    // Three orders are kept apart on purpose: actors are created early, late, twin; the first
    // shapes are made late, early, twin; and the scene receives twin, late, early. Only the
    // creation order of the actors may show in the calls.
    KitRigidDynamic* early = physics->createRigidDynamic(At(-3, 0.5f, 0));
    KitRigidDynamic* late = physics->createRigidDynamic(At(3, 0.5f, 0));
    KitRigidDynamic* twin = physics->createRigidDynamic(At(0, 0.5f, 3));
    // The late actor's shape first: its serial is below the early actor's shape.
    KitShape* lateShape = late->createShape(KitGeometry::Box({0.5f, 0.5f, 0.5f}), *material);
    KitShape* earlyShape = early->createShape(KitGeometry::Box({0.5f, 0.5f, 0.5f}), *material);
    // The two boxes sit at x = -0.6 and 0.6 with half widths of 0.4, so they leave a space from
    // -0.2 to 0.2 between them. Both rest on the plane, which gives one actor pair with two shape
    // pairs.
    KitShape* twinLeft = twin->createShape(KitGeometry::Box({0.4f, 0.5f, 0.4f}), *material, At(-0.6f, 0, 0));
    KitShape* twinRight = twin->createShape(KitGeometry::Box({0.4f, 0.5f, 0.4f}), *material, At(0.6f, 0, 0));
    ASSERT_LT(lateShape->getSerial(), earlyShape->getSerial());
    scene->addActor(*twin);
    scene->addActor(*late);
    scene->addActor(*early);
    ASSERT_LT(early->getSerial(), late->getSerial());
    ASSERT_LT(late->getSerial(), twin->getSerial());
    KitShape* groundShape = nullptr;
    ground->getShapes(&groundShape, 1);

    Step();
    ASSERT_EQ(recorder.calls.size(), 3u);
    // The plane was created first and has the lowest actor serial, so its shape is expected on the
    // first side of each pair.
    const std::uint32_t g = groundShape->getSerial();
    EXPECT_EQ(recorder.calls[0].actor1, early->getSerial());
    EXPECT_EQ(recorder.calls[0].shapes,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{g, earlyShape->getSerial()}}));
    EXPECT_EQ(recorder.calls[1].actor1, late->getSerial());
    EXPECT_EQ(recorder.calls[1].shapes,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{g, lateShape->getSerial()}}));
    EXPECT_EQ(recorder.calls[2].actor1, twin->getSerial());
    EXPECT_EQ(recorder.calls[2].shapes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                            {g, twinLeft->getSerial()}, {g, twinRight->getSerial()}}));
    for (const ContactCall& call : recorder.calls)
    {
        EXPECT_EQ(call.actor0, ground->getSerial());
    }
    // The next step persists in the same grouping, through the remembered manifold slots.
    recorder.calls.clear();
    Step();
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[0].actor1, early->getSerial());
    EXPECT_EQ(recorder.calls[1].actor1, late->getSerial());
    EXPECT_EQ(recorder.calls[2].shapes.size(), 2u);
    // Must come before the recorder goes out of scope, or the scene would be left pointing at a
    // destroyed object.
    scene->setSimulationEventCallback(&events);
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(KitContactTest, SuppressedPairNeverTouchesAndRefilteringTakesEffect)
{
    KitRigidStatic* ground = Plane();
    KitShape* groundShape = nullptr;
    ground->getShapes(&groundShape, 1);
    // Only a pair in which both shapes carry this bit is suppressed. The second box keeps its
    // filter data as created and so still rests on the plane, which shows that the plane itself
    // still collides.
    groundShape->setSimulationFilterData({1, 0, 0, 0});
    KitRigidDynamic* suppressed = Box(-3, 0.5f, 0);
    KitShape* suppressedShape = nullptr;
    suppressed->getShapes(&suppressedShape, 1);
    suppressedShape->setSimulationFilterData({1, 0, 0, 0});
    KitRigidDynamic* resting = Box(3, 0.5f, 0);
    KitShape* restingShape = nullptr;
    resting->getShapes(&restingShape, 1);

    // Sixty steps are one second, in which free fall covers about 4.9. A box that passes through
    // the plane therefore ends near -4.4, far below the limit of -1.
    for (int i = 0; i < 60; ++i)
    {
        Step();
    }
    EXPECT_LT(suppressed->getGlobalPose().p.y, -1.0f) << "a suppressed pair must not collide";
    EXPECT_NEAR(resting->getGlobalPose().p.y, 0.5f, 0.02f);
    // Checking shape1 is enough, because the plane's shape takes the first place in its pairs with
    // the boxes.
    for (const ContactEvent& e : events.contacts)
    {
        EXPECT_NE(e.shape1, suppressedShape->getSerial());
    }

    // Changing the resting box's filter data re-runs the shader: the pair is now suppressed.
    events.clear();
    // The counter is shared by all tests in the program, so only its growth across the step means
    // anything.
    const int runsBefore = gShaderRuns.load();
    restingShape->setSimulationFilterData({1, 0, 0, 0});
    Step();
    EXPECT_GT(gShaderRuns.load(), runsBefore);
    // The pair was touching when it became suppressed, so the touch has to be closed with a single
    // lost event instead of vanishing without a report.
    ASSERT_EQ(EventsOf(events), std::vector<std::uint32_t>{kNotifyTouchLost});
    for (int i = 0; i < 60; ++i)
    {
        Step();
    }
    EXPECT_LT(resting->getGlobalPose().p.y, -1.0f);
}

// The zone reaches from y = -1 to 1 and the ball has a radius of 0.25, so the overlap begins when
// the centre falls below 1.25 and ends below -1.25. The ball stays inside for many steps, yet
// there must be exactly two reports, with nothing for the steps between.
TEST_F(KitContactTest, TriggersReportFoundAndLostOnly)
{
    KitRigidStatic* zone = physics->createRigidStatic(At(0, 0, 0));
    KitShape* trigger = zone->createShape(KitGeometry::Box({1, 1, 1}), *material, {}, kTriggerShape);
    scene->addActor(*zone);
    KitRigidDynamic* ball = physics->createRigidDynamic(At(0, 3, 0));
    KitShape* ballShape = ball->createShape(KitGeometry::Sphere(0.25f), *material);
    scene->addActor(*ball);

    for (int i = 0; i < 120; ++i)
    {
        Step();
    }
    EXPECT_LT(ball->getGlobalPose().p.y, -2.0f) << "a trigger has no contact response";
    EXPECT_TRUE(events.contacts.empty());
    ASSERT_EQ(events.triggers.size(), 2u);
    EXPECT_EQ(events.triggers[0].status, std::uint32_t(kNotifyTouchFound));
    EXPECT_EQ(events.triggers[1].status, std::uint32_t(kNotifyTouchLost));
    for (const TriggerEvent& e : events.triggers)
    {
        EXPECT_EQ(e.trigger, trigger->getSerial());
        EXPECT_EQ(e.other, ballShape->getSerial());
    }
}

// One restitution case: a and modeA go to the ground's material, b and modeB to the ball's, and
// expected is the combined value.
struct CombineCase
{
    float a;
    KitCombineMode modeA;
    float b;
    KitCombineMode modeB;
    float expected;
};

// The names are listed in the order of the enum's values, so the larger of the two modes picks the
// winner's name. The index keeps names unique, as GoogleTest requires: the last two cases are both
// won by Max and become MaxWins3 and MaxWins4.
std::string CombineCaseName(const ::testing::TestParamInfo<CombineCase>& info)
{
    static const char* const kNames[] = {"Average", "Min", "Multiply", "Max"};
    const CombineCase& c = info.param;
    return std::string(kNames[unsigned(std::max(c.modeA, c.modeB))]) + "Wins" + std::to_string(info.index);
}

class KitCombineTest : public KitFixture, public ::testing::WithParamInterface<CombineCase>
{
};

// Measures the combined restitution as the ratio of rebound speed to approach speed. With no
// gravity and no friction the bounce alone changes the velocity: 0.8 and 0.2 averaged give 0.5, so
// a ball arriving at 5 leaves at 2.5.
TEST_P(KitCombineTest, RestitutionFollowsTheLargerMode)
{
    const CombineCase c = GetParam();
    scene->setGravity({0, 0, 0});
    // The approach speed of 5 must be well above this threshold, or the contact would not bounce
    // at all.
    scene->setBounceThresholdVelocity(0.5f);
    KitMaterial* groundMaterial = physics->createMaterial(0, 0, c.a);
    groundMaterial->setRestitutionCombineMode(c.modeA);
    KitMaterial* ballMaterial = physics->createMaterial(0, 0, c.b);
    ballMaterial->setRestitutionCombineMode(c.modeB);
    KitRigidStatic* ground = physics->createRigidStatic(At(0, 0, 0));
    ground->createShape(KitGeometry::Plane(), *groundMaterial);
    scene->addActor(*ground);
    // The ball starts 0.001 above the plane. At a speed of 5 it would travel about 0.083 in one
    // step, so it reaches the plane at once and two steps are enough to see the rebound.
    KitRigidDynamic* ball = physics->createRigidDynamic(At(0, 0.501f, 0));
    ball->createShape(KitGeometry::Sphere(0.5f), *ballMaterial);
    scene->addActor(*ball);
    ball->setLinearVelocity({0, -5, 0});
    Step();
    Step();
    EXPECT_NEAR(ball->getLinearVelocity().y, 5.0f * c.expected, 0.2f);
}

// Where the modes differ, the losing mode would give a clearly different result. In the third case
// Multiply gives 0.8 * 0.5 = 0.4 where Min would give 0.5; in the last, Max gives 0.9 where
// Multiply would give 0.54.
INSTANTIATE_TEST_SUITE_P(
    Modes, KitCombineTest,
    ::testing::Values(CombineCase{0.8f, KitCombineMode::kAverage, 0.2f, KitCombineMode::kAverage, 0.5f},
                      CombineCase{0.8f, KitCombineMode::kMin, 0.2f, KitCombineMode::kAverage, 0.2f},
                      CombineCase{0.8f, KitCombineMode::kMultiply, 0.5f, KitCombineMode::kMin, 0.4f},
                      CombineCase{0.2f, KitCombineMode::kAverage, 0.8f, KitCombineMode::kMax, 0.8f},
                      CombineCase{0.6f, KitCombineMode::kMax, 0.9f, KitCombineMode::kMultiply, 0.9f}),
    CombineCaseName);

TEST_F(KitContactTest, FrictionFollowsTheLargerMode)
{
    struct Row
    {
        float a;
        KitCombineMode modeA;
        float b;
        KitCombineMode modeB;
        float expected;
    };
    // The same two coefficients appear in each row, so only the modes can change the outcome: the
    // average is 0.4, the minimum 0.2 and the maximum 0.6.
    const Row rows[] = {{0.2f, KitCombineMode::kAverage, 0.6f, KitCombineMode::kAverage, 0.4f},
                        {0.2f, KitCombineMode::kAverage, 0.6f, KitCombineMode::kMin, 0.2f},
                        {0.2f, KitCombineMode::kMax, 0.6f, KitCombineMode::kMultiply, 0.6f}};
    for (const Row& row : rows)
    {
        KitMaterial* ma = physics->createMaterial(row.a, row.a, 0);
        ma->setFrictionCombineMode(row.modeA);
        KitMaterial* mb = physics->createMaterial(row.b, row.b, 0);
        mb->setFrictionCombineMode(row.modeB);
        KitRigidStatic* ground = physics->createRigidStatic(At(0, 0, 0));
        ground->createShape(KitGeometry::Plane(), *ma);
        scene->addActor(*ground);
        KitRigidDynamic* box = physics->createRigidDynamic(At(0, 0.5f, 0));
        box->createShape(KitGeometry::Box({0.5f, 0.5f, 0.5f}), *mb);
        // Friction acts at the bottom of the box, below its centre, and would tip it. The large
        // inertia keeps it flat, so the slowing can be compared with the simple sliding formula.
        box->setMassSpaceInertiaTensor({1000, 1000, 1000});
        scene->addActor(*box);
        // Lets the box make contact with the plane before it is set in motion.
        Step();
        box->setLinearVelocity({5, 0, 0});
        const float seconds = 0.5f;
        for (int i = 0; i < 30; ++i)
        {
            Step();
        }
        // Sliding friction takes away expected * g * t. For 0.4 that is 0.4 * 9.81 * 0.5 = 1.96,
        // leaving about 3.04. Even at 0.6 the box still moves at about 2.06, so it does not stop
        // within the measured time.
        EXPECT_NEAR(box->getLinearVelocity().x, 5.0f - row.expected * 9.81f * seconds, 0.25f)
            << "friction " << row.expected;
        // Both actors go before the next row, which puts its own plane and box in the same place.
        box->release();
        ground->release();
    }
}

namespace
{
// Folds the bytes in one at a time, xor first and then multiply, in the manner of FNV-1a. The
// result depends on the order of the data as well as its content, and passing the old hash back in
// chains several blocks together.
std::uint64_t Mix(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
    {
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
    return hash;
}

// The event count stands beside the hash because two runs that reported nothing could also agree.
struct RunResult
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    std::size_t events = 0;
};
} // namespace

class KitDeterminismTest : public KitFixture
{
protected:
    // Empty so that Run can start the world itself, with the number of workers it is given.
    void SetUp() override {}

    RunResult Run(unsigned workers)
    {
        Start(workers);
        RunResult result;
        Plane();
        std::vector<KitRigidDynamic*> boxes;
        // The boxes start at heights from 1.0 to 19.4 and are shifted sideways by less than their
        // width, so they fall onto one another and pile up. That gives many contacts whose order
        // of handling could affect the result.
        for (int i = 0; i < 24; ++i)
        {
            KitRigidDynamic* box =
                Box(float(i % 4) * 0.7f - 1.0f, 1.0f + float(i) * 0.8f, float(i % 3) * 0.6f);
            box->setAngularVelocity({0.1f * float(i % 5), 0.3f, 0.0f});
            boxes.push_back(box);
        }
        for (int step = 0; step < 150; ++step)
        {
            Step();
            for (KitRigidDynamic* box : boxes)
            {
                const KitTransform pose = box->getGlobalPose();
                // Raw bytes are hashed, so a difference in the last bit of one float shows. For
                // the same reason the hashed structs must not gain padding, whose content is not
                // defined.
                result.hash = Mix(result.hash, &pose, sizeof(pose));
            }
            for (const ContactEvent& e : events.contacts)
            {
                // Serials go into the hash, so runs can match only if numbering begins afresh with
                // each Start.
                result.hash = Mix(result.hash, &e.shape0, sizeof(e.shape0));
                result.hash = Mix(result.hash, &e.events, sizeof(e.events));
                result.hash =
                    Mix(result.hash, e.points.data(), e.points.size() * sizeof(KitContactPairPoint));
            }
            result.events += events.contacts.size();
            // Cleared after each step so that no event is hashed or counted twice.
            events.clear();
        }
        Stop();
        return result;
    }
};

// The two runs with one worker show that a run repeats at all; only then does a difference at
// eight workers point to the worker count.
TEST_F(KitDeterminismTest, RunsHashTheSameAtOneAndEightWorkers)
{
    const RunResult first = Run(1);
    const RunResult again = Run(1);
    const RunResult eight = Run(8);
    EXPECT_GT(first.events, 0u);
    EXPECT_EQ(first.hash, again.hash);
    EXPECT_EQ(first.hash, eight.hash);
}

namespace
{
class CountingTask : public KitLightCpuTask
{
public:
    void run() override { runs.fetch_add(1); }
    // The dispatcher's worker releases the task after running it; the flag is its last touch of
    // the task, so a test that waits for it may let the task go out of scope.
    void release() override
    {
        KitLightCpuTask::release();
        released.store(true);
    }
    const char* getName() const override { return "counting"; }
    std::atomic<int> runs{0};
    std::atomic<bool> released{false};
};
} // namespace

TEST_F(KitContactTest, CompletionTaskRunsOnceAfterTheStep)
{
    Box(0, 2, 0);
    CountingTask completion;
    completion.setContinuation(*scene->getTaskManager(), nullptr);
    ASSERT_TRUE(scene->simulate(1.0f / 60.0f, &completion));
    EXPECT_TRUE(scene->isSimulating());
    // Only fetching is allowed while the step runs.
    scene->setGravity({0, 1, 0});
    // The test holds its own reference to the task until here, after the refused call, and gives
    // it up before waiting for the results.
    completion.removeReference();
    ASSERT_TRUE(scene->fetchResults(true));
    // The results can be ready before the worker has let go of the task, so the test waits for the
    // flag. The deadline turns a task that is never released into a failure instead of an endless
    // loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!completion.released.load() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::yield();
    }
    ASSERT_TRUE(completion.released.load()) << "the completion task was never released";
    EXPECT_EQ(completion.runs.load(), 1);
    EXPECT_FALSE(scene->isSimulating());
    // The one report is the refused gravity change; the step and its completion task must add
    // none.
    const std::vector<ReportedError> reported = errors.take();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, KitErrorCode::kInvalidOperation);
    EXPECT_FLOAT_EQ(scene->getGravity().y, -9.81f);
}

TEST_F(KitContactTest, BadValuesAreRefusedWithAnInvalidParameterReport)
{
    KitRigidDynamic* box = Box(0, 2, 0);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Each row makes one bad call through apply, and unchanged then checks that the old value is
    // still there. The comparisons can be exact because no step moves the box between the rows.
    struct Row
    {
        const char* name;
        std::function<void()> apply;
        std::function<bool()> unchanged;
    };
    const std::vector<Row> rows = {
        {"gravity",
         [&] {
             scene->setGravity({0, nan, 0});
         },
         [&] { return scene->getGravity().y == -9.81f; }},
        {"bounce", [&] { scene->setBounceThresholdVelocity(inf); },
         [&] { return scene->getBounceThresholdVelocity() == 2.0f; }},
        {"pose", [&] { box->setGlobalPose(At(nan, 0, 0)); },
         [&] { return box->getGlobalPose().p.y == 2.0f; }},
        {"velocity",
         [&] {
             box->setLinearVelocity({inf, 0, 0});
         },
         [&] { return box->getLinearVelocity().x == 0.0f; }},
        {"force",
         [&] {
             // The row reads nothing back for a force; a NaN that got through would show after the
             // final step.
             box->addForce({0, nan, 0});
         },
         [&] { return true; }},
        {"mass", [&] { box->setMass(nan); }, [&] { return box->getMass() == 1.0f; }},
        {"negative mass", [&] { box->setMass(-1.0f); }, [&] { return box->getMass() == 1.0f; }},
        {"step", [&] { EXPECT_FALSE(scene->simulate(nan)); }, [&] { return !scene->isSimulating(); }},
    };
    for (const Row& row : rows)
    {
        row.apply();
        // Taking the reports also empties the list, so each row counts only its own.
        const std::vector<ReportedError> reported = errors.take();
        ASSERT_EQ(reported.size(), 1u) << row.name;
        EXPECT_EQ(reported[0].code, KitErrorCode::kInvalidParameter) << row.name;
        EXPECT_NE(reported[0].file.find("PhysicsKit"), std::string::npos) << row.name;
        EXPECT_GT(reported[0].line, 0) << row.name;
        EXPECT_TRUE(row.unchanged()) << row.name;
    }
    // Proves that the scene still works after all the refusals. A NaN in the box's height would
    // make the comparison false and fail the test.
    Step();
    EXPECT_LT(box->getGlobalPose().p.y, 2.0f);
}

TEST(KitStartTest, EveryCreationEntryChecksTheVersion)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(CreateKitFoundation(0x03030200u, allocator, errors), nullptr);
    ASSERT_EQ(errors.take().size(), 1u);
    KitFoundation* foundation = CreateKitFoundation(kKitVersion, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(CreateKitFoundation(kKitVersion, allocator, errors), nullptr) << "one foundation at a time";
    EXPECT_EQ(CreateKitPhysics(kKitVersion + 1, *foundation, {}), nullptr);
    EXPECT_EQ(KitCreateCooking(0, *foundation, {}), nullptr);
    const std::vector<ReportedError> reported = errors.take();
    // The reports come in call order: the second foundation first, then the physics object and the
    // cooking object with their wrong versions.
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[1].code, KitErrorCode::kInvalidParameter);
    EXPECT_EQ(reported[2].code, KitErrorCode::kInvalidParameter);
    KitPhysics* physics = CreateKitPhysics(kKitVersion, *foundation, {});
    ASSERT_NE(physics, nullptr);
    // This call must leave the foundation in place while the physics object lives. The one after
    // physics->release() is the one that ends it.
    foundation->release();
    EXPECT_EQ(GetKitFoundation(), foundation) << "the foundation outlives the physics object";
    physics->release();
    foundation->release();
    EXPECT_EQ(GetKitFoundation(), nullptr);
    // Each block has to be back with the allocator, including anything taken by the creations that
    // were refused.
    EXPECT_EQ(allocator.live.load(), 0);
}

TEST(KitStartTest, ErrorLevelDropsMaskedCodes)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    KitFoundation* foundation = CreateKitFoundation(kKitVersion, allocator, errors);
    // Clears the bits 0x80 and 0x02 and leaves the others set.
    foundation->setErrorLevel(0xFFFFFF7Du);
    KitPhysics* physics = CreateKitPhysics(kKitVersion, *foundation, {});
    // An invalid parameter still reaches the callback.
    EXPECT_EQ(physics->createMaterial(-1, 0, 0), nullptr);
    EXPECT_EQ(errors.take().size(), 1u);
    // With no bits set no report gets through, but the call itself must still fail with null: the
    // level affects reporting, not checking.
    foundation->setErrorLevel(0);
    EXPECT_EQ(physics->createMaterial(-1, 0, 0), nullptr);
    EXPECT_TRUE(errors.take().empty());
    physics->release();
    foundation->release();
}

} // namespace PhysicsKitTests
