#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/ParticleSystem/ParticleSystemSimulate.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"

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
