#pragma once

// The interfaces the kit calls back through, implemented by its host: memory, error reports, byte
// streams, the CPU dispatcher that runs kit tasks, the tasks themselves, and the simulation-event
// callback with the records it receives.
//
// Threads: the allocator and the error callback may be called on any thread (the simulation runs
// as a kit task on a dispatcher thread); the dispatcher may be called from any thread; the event
// callback runs inside `KitScene::fetchResults`, on the thread that fetches.

#include "PhysicsKit/KitTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace PhysicsKit
{
class KitShape;
class KitRigidActor;
class KitTaskManager;

class KitAllocatorCallback
{
public:
    virtual ~KitAllocatorCallback() = default;
    // Returns a block of `size` bytes aligned to 16, or null.
    virtual void* allocate(std::size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class KitErrorCallback
{
public:
    virtual ~KitErrorCallback() = default;
    virtual void reportError(KitErrorCode code, const char* message, const char* file, int line) = 0;
};

class KitOutputStream
{
public:
    virtual ~KitOutputStream() = default;
    // Writes `count` bytes; returns the count written.
    virtual std::uint32_t write(const void* source, std::uint32_t count) = 0;
};

class KitInputStream
{
public:
    virtual ~KitInputStream() = default;
    // Reads up to `count` bytes; returns the count read (fewer only at the end of the data).
    virtual std::uint32_t read(void* destination, std::uint32_t count) = 0;
};

// A unit of kit work. The dispatcher calls `run` once and then `release`.
class KitBaseTask
{
public:
    virtual ~KitBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual std::int32_t getReference() const = 0;
    virtual void release() = 0;

    KitTaskManager* getTaskManager() const { return taskManager; }

protected:
    KitTaskManager* taskManager = nullptr;
};

// A task with a reference count and an optional continuation: when the count falls to zero the
// task is handed to its task manager's dispatcher; `release` drops one reference of the
// continuation, so a continuation runs after every task that names it has run.
class KitLightCpuTask : public KitBaseTask
{
public:
    // Sets the task manager, the continuation (taking a reference of it) and a count of 1.
    void setContinuation(KitTaskManager& manager, KitBaseTask* continuation);
    KitBaseTask* getContinuation() const { return continuationTask.load(std::memory_order_acquire); }

    void addReference() override;
    void removeReference() override;
    std::int32_t getReference() const override;
    void release() override;

protected:
    // Used by hosts that manage the fields themselves (a completion task set up by hand).
    void resetTask(KitTaskManager* manager, KitBaseTask* continuation, std::int32_t references);

    std::uint16_t statisticsIndex = 0xFFFF;
    std::uint16_t reserved = 0;
    std::atomic<KitBaseTask*> continuationTask{nullptr};
    std::atomic<std::int32_t> referenceCount{0};
};

class KitCpuDispatcher
{
public:
    virtual ~KitCpuDispatcher() = default;
    // Runs `task.run()` and then `task.release()`, on any thread, soon.
    virtual void submitTask(KitBaseTask& task) = 0;
    virtual std::uint32_t getWorkerCount() const = 0;
};

// The scene's task manager: hands ready tasks to the scene's dispatcher.
class KitTaskManager
{
public:
    explicit KitTaskManager(KitCpuDispatcher* dispatcher) : cpuDispatcher(dispatcher) {}
    KitCpuDispatcher* getCpuDispatcher() const { return cpuDispatcher; }
    void submitTask(KitBaseTask& task);

private:
    KitCpuDispatcher* cpuDispatcher;
};

// One contact point of a reported pair. The normal points from the pair's second shape towards
// its first; the separation is negative when the shapes overlap.
struct KitContactPairPoint
{
    KitVec3 position;
    float separation = 0.0f;
    KitVec3 normal;
    std::uint32_t internalFaceIndex0 = 0xFFFFFFFFu;
    KitVec3 impulse;
    std::uint32_t internalFaceIndex1 = 0xFFFFFFFFu;
};

// A shape pair of a contact report: `events` holds the found (4), persists (8) and lost (16) bits.
struct KitContactPair
{
    KitShape* shapes[2] = {nullptr, nullptr};
    std::uint32_t events = 0;
    std::uint32_t contactCount = 0;
    const KitContactPairPoint* points = nullptr;

    // Copies up to `capacity` points into `buffer`; returns the count copied.
    std::uint32_t extractContacts(KitContactPairPoint* buffer, std::uint32_t capacity) const;
};

struct KitContactPairHeader
{
    KitRigidActor* actors[2] = {nullptr, nullptr};
};

// A trigger report: `status` is found (4) or lost (16).
struct KitTriggerPair
{
    KitShape* triggerShape = nullptr;
    KitRigidActor* triggerActor = nullptr;
    KitShape* otherShape = nullptr;
    KitRigidActor* otherActor = nullptr;
    std::uint32_t status = 0;
};

class KitSimulationEventCallback
{
public:
    virtual ~KitSimulationEventCallback() = default;
    // One call per actor pair with reported shape pairs; the records live until the call returns.
    virtual void onContact(const KitContactPairHeader& header, const KitContactPair* pairs,
                           std::uint32_t count) = 0;
    virtual void onTrigger(KitTriggerPair* pairs, std::uint32_t count) = 0;
    // The non-kinematic dynamic actors that woke up (respectively fell asleep) since the previous
    // results, in scene order, before the contact and trigger reports. An actor's first results
    // after it joined the scene only note its state. The defaults ignore them.
    virtual void onWake(KitRigidActor** actors, std::uint32_t count)
    {
        (void)actors;
        (void)count;
    }
    virtual void onSleep(KitRigidActor** actors, std::uint32_t count)
    {
        (void)actors;
        (void)count;
    }
};

// The filter shader: runs for each new shape pair and after either shape's filter data changes.
// Returns filter flags (kill, suppress or default) and sets the pair flags.
using KitFilterShader = std::uint32_t (*)(std::uint32_t attributes0, KitFilterData filterData0,
                                          std::uint32_t attributes1, KitFilterData filterData1,
                                          std::uint32_t& pairFlags, const void* constantBlock,
                                          std::uint32_t constantBlockSize);

// The shader a scene uses when its description names none: trigger pairs get the trigger
// default, every other pair the contact default.
std::uint32_t KitDefaultFilterShader(std::uint32_t attributes0, KitFilterData filterData0,
                                     std::uint32_t attributes1, KitFilterData filterData1,
                                     std::uint32_t& pairFlags, const void* constantBlock,
                                     std::uint32_t constantBlockSize);

} // namespace PhysicsKit
