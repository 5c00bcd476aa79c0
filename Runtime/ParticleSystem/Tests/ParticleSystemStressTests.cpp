#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/ParticleSystemSimulate.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Tests/LogCapture.h"

namespace
{
class ParticleStressTest : public ParticleSystemTestWorld
{
};
} // namespace

// Sixty-four systems updated as jobs while the main thread emits into, stops and simulates some of
// them between scheduling and the end of the frame: each of those calls completes the system's own
// job first, so no job and no main-thread call ever work on one system at once.
TEST_F(ParticleStressTest, MainThreadCallsSyncTheJobsTheyTouch)
{
    JobSystemCreateWithWorkers(2);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 64; ++i)
    {
        ParticleSystem* system = MakeSystem();
        system->GetModules().emission.rateOverTime.scalar = 20.0f + float(i);
        MinMaxCurveInit(system->GetModules().initial.startLifetime, kCurveModeConstant,
                        0.2f + 0.01f * float(i));
        system->GetModules().initial.maxNumParticles = 200;
        system->Play(true);
        systems.push_back(system);
    }
    const ParticleFrameTime time = ParticleTestFrameTime(1.0f / 60.0f);
    for (int frame = 0; frame < 40; ++frame)
    {
        ScheduleAll(manager, time, 1.0f);
        for (size_t i = size_t(frame) % 4; i < systems.size(); i += 4)
        {
            ParticleSystem& system = *systems[i];
            switch ((frame + int(i)) % 5)
            {
                case 0:
                    system.Emit(3);
                    break;
                case 1:
                    system.Stop(kParticleStopEmitting);
                    break;
                case 2:
                    system.Simulate(0.05f, ParticleSimulateFlags::kFixedTimeStep);
                    break;
                case 3:
                    system.Play(true);
                    break;
                default:
                    break;
            }
        }
        FinishSystems(manager, time);
    }
    SyncAllSystems();
    size_t total = 0;
    for (ParticleSystem* system : systems)
    {
        const ParticleStorage& storage = system->GetParticles();
        EXPECT_FALSE(system->jobPending);
        EXPECT_LE(storage.GetParticleCount(), 200u);
        for (size_t i = 0; i < storage.GetParticleCount(); ++i)
            EXPECT_LE(storage.agePercent[i], 100.0f);
        total += storage.GetParticleCount();
    }
    EXPECT_GT(total, 0u);
    JobSystemDestroy();
}

// Sixteen parents on the workers, each bursting into a death sub-emitter shared in a chain with a
// grandchild and a ring back to the parent, while the main thread reads the children between
// scheduling and the end of the frame: a child is written only by jobs it waits on, and every read
// completes the jobs first.
TEST_F(ParticleStressTest, DeathSubEmittersWriteOnlyChildrenThatWaitForThem)
{
    JobSystemCreateWithWorkers(2);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    std::vector<ParticleSystem*> children;
    for (int i = 0; i < 16; ++i)
    {
        ParticleSystem* parent = MakeSystem();
        ParticleSystem* child = MakeSystem();
        ParticleSystem* grandchild = MakeSystem();
        MinMaxCurveInit(parent->GetModules().initial.startLifetime, kCurveModeConstant,
                        0.05f + 0.01f * float(i));
        parent->GetModules().emission.rateOverTime.scalar = 60.0f;
        for (ParticleSystem* below : {child, grandchild})
        {
            EmissionModule& emission = below->GetModules().emission;
            emission.rateOverTime.scalar = 0.0f;
            emission.m_BurstCount = 1;
            MinMaxCurveInit(emission.m_Bursts[0].countCurve, kCurveModeConstant, 3.0f);
            MinMaxCurveInit(below->GetModules().initial.startLifetime, kCurveModeConstant, 0.05f);
            below->GetModules().initial.maxNumParticles = 300;
        }
        const std::pair<ParticleSystem*, ParticleSystem*> links[] = {
            {parent, child}, {child, grandchild}, {grandchild, parent}};
        for (const auto& link : links)
        {
            SubModule& sub = link.first->GetModules().sub;
            sub.enabled = true;
            SubEmitterData data;
            data.emitter = link.second;
            data.type = kSubEmitterDeath;
            data.properties = kSubEmitterInheritColor;
            sub.subEmitters.push_back(data);
        }
        parent->Play(false);
        children.push_back(child);
        children.push_back(grandchild);
    }
    const ParticleFrameTime time = ParticleTestFrameTime(1.0f / 60.0f);
    size_t seen = 0;
    LogCapture capture;
    for (int frame = 0; frame < 60; ++frame)
    {
        ScheduleAll(manager, time, 1.0f);
        for (size_t i = size_t(frame) % 3; i < children.size(); i += 3)
        {
            ParticleSystemSyncJobs(*children[i], false, time);
            seen += children[i]->GetParticleCount();
        }
        FinishSystems(manager, time);
    }
    JobSystemDestroy();
    EXPECT_GT(seen, 0u) << "the deaths reached the children";
    // Each ring is reported once a frame, through the parent it leads back to.
    EXPECT_EQ(capture.Count("Sub-emitters must be children of the system that spawns them"), 16u * 60u);
}
