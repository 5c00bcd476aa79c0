/*
 * One atomic flag carries a step: Init clears it before the task is handed over, run sets it and
 * WaitForCompletion polls it.
 */
#include "Modules/Physics/Public/CompletionTask.h"

#include <thread>

#include "PhysicsKit/KitScene.h"
#include "Runtime/Jobs/JobQueue.h"

void CompletionTask::Init(PhysicsKit::KitScene& owner)
{
    resetTask(owner.getTaskManager(), nullptr, 1);
    isDone.store(false, std::memory_order_release);
    scene = &owner;
}

void CompletionTask::run()
{
    // Pairs with the acquire load in the wait loop.
    isDone.store(true, std::memory_order_release);
}

bool CompletionTask::WaitForCompletion()
{
    while (!isDone.load(std::memory_order_acquire))
    {
        if (!JobQueueExecuteOne())
            std::this_thread::yield();
    }
    return true;
}
