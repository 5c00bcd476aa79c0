#pragma once
// The task that ends a simulation step: the step initialises it for the scene and hands it to the
// scene's simulate; the kit runs it once the simulation has finished; meanwhile the main thread
// waits in WaitForCompletion, running other queued jobs. One module-wide instance serves every
// step (PhysicsModule.h).
//
// Threads: `run` comes on a job-system worker (or wherever the dispatcher runs it); Init and
// WaitForCompletion on the main thread. The done flag is atomic so that the worker's write and the
// main thread's polling are ordered.

#include <atomic>

#include "PhysicsKit/KitCallbacks.h"

namespace PhysicsKit
{
class KitScene;
}

class CompletionTask : public PhysicsKit::KitLightCpuTask
{
public:
    // Task manager of the scene, one reference, no continuation, not done.
    void Init(PhysicsKit::KitScene& scene);
    void run() override;
    const char* getName() const override { return "Completion Task"; }
    // Runs queued jobs (a yield hint when there are none) until the task has run; returns true.
    bool WaitForCompletion();
    bool IsDone() const { return isDone.load(std::memory_order_acquire); }
    PhysicsKit::KitScene* GetScene() const { return scene; }

private:
    std::atomic<bool> isDone{false};
    PhysicsKit::KitScene* scene = nullptr;
};
