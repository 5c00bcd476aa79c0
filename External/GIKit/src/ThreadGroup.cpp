/*
 * Steps a task's worker until it reports no more work or the stop query, asked after each
 * successful step, ends it; the default group runs only the first task, on the calling thread.
 */
#include "GIKit/ThreadGroup.h"

namespace GIKit
{
void RunThreadTaskLoop(const ThreadTask& task)
{
    if (task.worker == nullptr)
        return;
    while (task.worker->Step(task.threadIndex))
    {
        if (task.stopQuery != nullptr && task.stopQuery->ShouldStop())
            break;
    }
}

void DefaultThreadGroup::Release()
{
    GEO_DELETE(this, "DefaultThreadGroup");
}

void DefaultThreadGroup::Execute(ThreadTask* tasks)
{
    if (tasks != nullptr)
        RunThreadTaskLoop(tasks[0]);
}
} // namespace GIKit
