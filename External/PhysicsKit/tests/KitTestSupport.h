/*
 * Gives each test a fresh physics world and records what the kit sends back, so that tests can
 * compare it afterwards. The fixture's Start builds foundation, physics, material, dispatcher and
 * scene in that order and hands its own members in as callbacks; Stop takes them down in reverse
 * and checks that the allocation count is back at zero. In between, Step starts a simulation step
 * and waits for its results while the dispatcher's workers run the submitted tasks. Recorded
 * events pile up until clear, and errors until take.
 */
#pragma once

// The kit tests' host: a counting allocator, a recording error callback, a thread-pool dispatcher,
// an event recorder and a fixture that starts and stops the kit around each test.

#include "PhysicsKit/PhysicsKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PhysicsKitTests
{
using namespace PhysicsKit;

class CountingAllocator : public KitAllocatorCallback
{
public:
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20
        // becomes 35 and then 32.
        void* p = std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
        if (p != nullptr)
        {
            live.fetch_add(1);
        }
        return p;
    }
    void deallocate(void* pointer) override
    {
        if (pointer != nullptr)
        {
            live.fetch_sub(1);
            std::free(pointer);
        }
    }
    // Blocks handed out and not yet given back. It is atomic so that worker threads may allocate
    // and free too; failed allocations and null frees leave it unchanged.
    std::atomic<long> live{0};
};

struct ReportedError
{
    KitErrorCode code;
    std::string message;
    std::string file;
    int line;
};

class RecordingErrors : public KitErrorCallback
{
public:
    void reportError(KitErrorCode code, const char* message, const char* file, int line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A std::string must not be built from a null pointer, so a missing file name becomes an
        // empty one.
        errors.push_back({code, message, file != nullptr ? file : "", line});
    }
    // Empties the list as it returns it, so each check sees just the errors since the last one.
    // Stop does not look at this list; a test that expects no errors has to ask.
    std::vector<ReportedError> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(errors, {});
    }
    std::mutex mutex;
    std::vector<ReportedError> errors;
};

// Runs submitted tasks on its own worker threads.
class ThreadDispatcher : public KitCpuDispatcher
{
public:
    explicit ThreadDispatcher(unsigned workers)
    {
        for (unsigned i = 0; i < workers; ++i)
        {
            // The workers use members declared after the thread list. That works because threads
            // start in the constructor's body, when every member has been built.
            threads.emplace_back([this] { work(); });
        }
    }
    ~ThreadDispatcher() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the lock, so a worker cannot test the condition, miss the change and then
            // wait for good. The joins follow before the mutex and queue are destroyed.
            stopping = true;
        }
        ready.notify_all();
        for (std::thread& t : threads)
        {
            t.join();
        }
    }
    // Only the pointer is queued, so the task must stay alive until a worker has run and released
    // it.
    void submitTask(KitBaseTask& task) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(&task);
        }
        ready.notify_one();
    }
    std::uint32_t getWorkerCount() const override { return std::uint32_t(threads.size()); }

private:
    void work()
    {
        for (;;)
        {
            KitBaseTask* task = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return stopping || !queue.empty(); });
                // Reached with an empty queue only when stopping, so tasks already queued are
                // still run before a worker leaves.
                if (queue.empty())
                {
                    return;
                }
                task = queue.front();
                queue.pop_front();
            }
            // Run outside the lock, since a task may submit others and submitTask takes the same
            // mutex. After release the worker does not touch the task again.
            task->run();
            task->release();
        }
    }
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<KitBaseTask*> queue;
    bool stopping = false;
};

// Holds serial numbers and copied points instead of shape pointers, so a record can still be
// compared once the shapes are gone.
struct ContactEvent
{
    std::uint32_t shape0;
    std::uint32_t shape1;
    std::uint32_t events;
    std::vector<KitContactPairPoint> points;
};

struct TriggerEvent
{
    std::uint32_t trigger;
    std::uint32_t other;
    std::uint32_t status;
};

// Unlike the error recorder it has no lock, so its callbacks must not run on two threads at once,
// nor while a test reads the lists.
class EventRecorder : public KitSimulationEventCallback
{
public:
    void onContact(const KitContactPairHeader&, const KitContactPair* pairs, std::uint32_t count) override
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            ContactEvent e{
                pairs[i].shapes[0]->getSerial(), pairs[i].shapes[1]->getSerial(), pairs[i].events, {}};
            e.points.resize(pairs[i].contactCount);
            // The buffer is first sized for the announced count, then cut to the number of points
            // really extracted.
            e.points.resize(pairs[i].extractContacts(e.points.data(), pairs[i].contactCount));
            contacts.push_back(std::move(e));
        }
    }
    void onTrigger(KitTriggerPair* pairs, std::uint32_t count) override
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            triggers.push_back(
                {pairs[i].triggerShape->getSerial(), pairs[i].otherShape->getSerial(), pairs[i].status});
        }
    }
    void onWake(KitRigidActor** actors, std::uint32_t count) override
    {
        woken.insert(woken.end(), actors, actors + count);
    }
    void onSleep(KitRigidActor** actors, std::uint32_t count) override
    {
        slept.insert(slept.end(), actors, actors + count);
    }
    void clear()
    {
        contacts.clear();
        triggers.clear();
        woken.clear();
        slept.clear();
    }
    std::vector<ContactEvent> contacts;
    std::vector<TriggerEvent> triggers;
    std::vector<KitRigidActor*> woken;
    std::vector<KitRigidActor*> slept;
};

// Every pair reports found, persists and lost with points; word0 bit 1 on both shapes suppresses.
std::uint32_t ReportingShader(std::uint32_t attributes0, KitFilterData data0, std::uint32_t attributes1,
                              KitFilterData data1, std::uint32_t& pairFlags, const void* block,
                              std::uint32_t size);
extern std::atomic<int> gShaderRuns;

inline KitTransform At(float x, float y, float z)
{
    KitTransform t;
    t.p = {x, y, z};
    return t;
}

class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override { Start(1); }
    void TearDown() override { Stop(); }

    // A failed assertion returns from Start alone. During SetUp gtest then skips the test body but
    // still runs TearDown, which is why Stop checks for null pointers.
    void Start(unsigned workers, KitFilterShader shader = ReportingShader)
    {
        foundation = CreateKitFoundation(kKitVersion, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = CreateKitPhysics(kKitVersion, *foundation, KitTolerancesScale{});
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        dispatcher = std::make_unique<ThreadDispatcher>(workers);
        KitSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = {0.0f, -9.81f, 0.0f};
        desc.cpuDispatcher = dispatcher.get();
        desc.filterShader = shader;
        desc.simulationEventCallback = &events;
        desc.flags = kSceneEnableCcd;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }

    // Can be called again after it has run, as happens when a test rebuilds the kit itself and
    // TearDown follows.
    void Stop()
    {
        if (scene != nullptr)
        {
            KitRigidActor* list[1];
            // Asks for the first actor again each time, because releasing one changes the scene's
            // list.
            while (scene->getActors(list, 1) == 1)
            {
                list[0]->release();
            }
            scene->release();
            scene = nullptr;
        }
        // The scene that submits tasks is gone by now, so the workers can be joined. Materials
        // follow, after the shapes that used them.
        dispatcher.reset();
        for (KitMaterial* m : std::vector<KitMaterial*>(MaterialsOf()))
        {
            m->release();
        }
        if (physics != nullptr)
        {
            physics->release();
            physics = nullptr;
        }
        if (foundation != nullptr)
        {
            foundation->release();
            foundation = nullptr;
        }
        EXPECT_EQ(allocator.live.load(), 0) << "kit memory left after shut-down";
    }

    std::vector<KitMaterial*> MaterialsOf() const
    {
        std::vector<KitMaterial*> out(physics != nullptr ? physics->getNbMaterials() : 0);
        if (!out.empty())
        {
            physics->getMaterials(out.data(), std::uint32_t(out.size()), 0);
        }
        return out;
    }

    KitRigidStatic* Plane(std::uint32_t flags = kSimulationShape | kSceneQueryShape)
    {
        KitRigidStatic* ground = physics->createRigidStatic(At(0, 0, 0));
        ground->createShape(KitGeometry::Plane(), *material, {}, flags);
        scene->addActor(*ground);
        return ground;
    }

    KitRigidDynamic* Box(float x, float y, float z, float half = 0.5f)
    {
        KitRigidDynamic* body = physics->createRigidDynamic(At(x, y, z));
        body->createShape(KitGeometry::Box({half, half, half}), *material);
        scene->addActor(*body);
        return body;
    }

    // Blocks until the step is finished, so poses and events can be read on return. Its assertions
    // leave Step but not the calling test.
    void Step(float dt = 1.0f / 60.0f, KitBaseTask* completion = nullptr)
    {
        ASSERT_TRUE(scene->simulate(dt, completion));
        ASSERT_TRUE(scene->fetchResults(true));
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    EventRecorder events;
    std::unique_ptr<ThreadDispatcher> dispatcher;
    KitFoundation* foundation = nullptr;
    KitPhysics* physics = nullptr;
    KitMaterial* material = nullptr;
    KitScene* scene = nullptr;
};

} // namespace PhysicsKitTests
