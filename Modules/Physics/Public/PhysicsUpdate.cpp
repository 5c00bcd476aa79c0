#include "Modules/Physics/Public/PhysicsUpdate.h"

#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Misc/PlayerLoop.h"

void PhysicsFixedUpdateCallback()
{
    PhysicsFixedUpdate(GetPlayerLoopIsPlaying());
}

void PhysicsUpdateCallback()
{
    // Interpolation moves interpolated bodies only, and none exists without the rigid body.
}

void PhysicsResetInterpolatedTransformPositionCallback()
{
    // Resets interpolated bodies only, and none exists without the rigid body.
}

void PhysicsFixedUpdate(bool playing)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && playing)
        manager->FixedUpdate();
}

namespace
{
constexpr const char* kNegativeStepWarning =
    "Physics.Simulate(...) was called with a negative time. This is not "
    "supported therefore the simulation was not run.";
constexpr const char* kNestedStepWarning = "Physics.Simulate(...) was called from a physics callback. This "
                                           "is not supported as it can cause many side "
                                           "effects therefore the simulation was not run.";

void LogStepWarning(const char* text)
{
    LogEntry entry;
    entry.message = text;
    entry.mode = kLogModeWarning;
    entry.file = __FILE__;
    entry.line = __LINE__;
    DispatchLogEntry(entry);
}

// Nothing is stepped in a world without bodies unless the vehicles module has vehicles (it has no
// operations here) or a debugger watches (the kit offers none).
bool WorldNeedsStep(const PhysicsKit::KitScene& scene)
{
    PhysicsKit::KitSimulationStatistics statistics;
    scene.getSimulationStatistics(statistics);
    return statistics.nbStaticBodies != 0 || statistics.nbDynamicBodies != 0;
}
} // namespace

void PhysicsManager::FixedUpdate()
{
    if (!m_AutoSimulation)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    Simulate(time != nullptr ? time->GetFixedDeltaTime() : kDefaultFixedTimeStep);
}

void PhysicsManager::Simulate(float step)
{
    if (!(step > 0.0f))
    {
        LogStepWarning(kNegativeStepWarning);
        return;
    }
    if (inSimulation)
    {
        LogStepWarning(kNestedStepWarning);
        return;
    }
    LogDeferredMessages();
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (GetPhysicsSDK() == nullptr || scene == nullptr || !WorldNeedsStep(*scene))
        return;
    inSimulation = true;
    const TimeManager* time = GetTimeManagerPtr();
    stepStartTime = time != nullptr ? time->GetFixedTime() : 0.0;
    stepDuration = step;
    CompletionTask& task = GetPhysicsCompletionTask();
    task.Init(*scene);
    // The task runs once its last reference goes: after the step when the kit took it, at once
    // when the kit refused the step.
    const bool stepped = scene->simulate(step, &task);
    task.removeReference();
    task.WaitForCompletion();
    if (stepped)
        scene->fetchResults(true);
    inSimulation = false;
}
