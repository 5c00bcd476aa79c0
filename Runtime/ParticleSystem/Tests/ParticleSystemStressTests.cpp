#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
protected:
    // Ten systems of particles at rest, each stirred by its own noise: the three qualities, one and
    // two octaves, per-axis strength on every other one, 600 to 1,950 particles (two to four
    // batches, so each system's job fans out a group of its own).
    std::vector<ParticleSystem*> MakeNoisySystems()
    {
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 10; ++i)
        {
            ParticleSystem* system = MakeSystem();
            system->SetRandomSeed(100u + uint32_t(i));
            ParticleModuleSet& m = system->GetModules();
            m.emission.rateOverTime.scalar = 0.0f;
            m.initial.maxNumParticles = 4000;
            MinMaxCurveInit(m.initial.startLifetime, kCurveModeConstant, 100.0f);
            MinMaxCurveInit(m.initial.startSpeed, kCurveModeConstant, 0.0f);
            NoiseModule& noise = m.noise;
            noise.enabled = true;
            noise.quality = i % 3;
            noise.octaves = 1 + i % 2;
            noise.separateAxes = i % 2 == 0;
            noise.frequency = 0.5f + 0.1f * float(i);
            MinMaxCurveInit(noise.strength, kCurveModeConstant, 2.0f);
            MinMaxCurveInit(noise.scrollSpeed, kCurveModeConstant, 0.5f);
            MinMaxCurveInit(noise.rotationAmount, kCurveModeConstant, 0.5f);
            system->Play(true);
            system->Emit(600 + 150 * i);
            systems.push_back(system);
        }
        return systems;
    }

    // Forty frames of every system as jobs at the given workers; the particles' animated velocities
    // (the noise's push in the last step), positions and rotations after them, then the systems are
    // stopped and cleared.
    static std::vector<float> RunNoisyFrames(std::vector<ParticleSystem*>& systems, int workers)
    {
        JobSystemCreateWithWorkers(workers);
        ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
        const ParticleFrameTime time = ParticleTestFrameTime(1.0f / 60.0f);
        for (int frame = 0; frame < 40; ++frame)
        {
            ScheduleAll(manager, time, 1.0f);
            FinishSystems(manager, time);
        }
        SyncAllSystems();
        std::vector<float> out;
        for (ParticleSystem* system : systems)
        {
            const ParticleStorage& p = system->GetParticles();
            EXPECT_FALSE(system->jobPending);
            out.push_back(float(p.GetParticleCount()));
            const size_t count = p.GetParticleCount();
            for (int axis = 0; axis < 3; ++axis)
                out.insert(out.end(), p.animatedVelocity[axis].begin(),
                           p.animatedVelocity[axis].begin() + ptrdiff_t(count));
            for (int axis = 0; axis < 3; ++axis)
                out.insert(out.end(), p.position[axis].begin(), p.position[axis].begin() + ptrdiff_t(count));
            // The rotation amount turns particles about z where the storage keeps their rotation.
            const bool rotates = p.rotation[2].size() >= count;
            EXPECT_TRUE(rotates);
            for (size_t i = 0; i < count; ++i)
                out.push_back(rotates ? p.rotation[2][i] : 0.0f);
            system->Stop(kParticleStopEmittingAndClear);
        }
        SyncAllSystems();
        JobSystemDestroy();
        return out;
    }
};
} // namespace

// Ten noisy systems updated as jobs, each waiting inside its own job for the noise group it
// scheduled, while the other systems' jobs and groups share the workers: the particles come out
// the same bits as with one worker, and the noise moved them all.
TEST_F(ParticleStressTest, NoisySystemsFanOutTheirGroupsInsideTheirOwnJobs)
{
    std::vector<ParticleSystem*> single = MakeNoisySystems();
    const std::vector<float> one = RunNoisyFrames(single, 1);
    std::vector<ParticleSystem*> shared = MakeNoisySystems();
    const std::vector<float> four = RunNoisyFrames(shared, 4);

    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.size(), four.size());
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
    // Every particle was born at rest and nothing else animates it: each one's push is the noise's.
    size_t at = 0, moving = 0, particles = 0;
    for (int i = 0; i < 10; ++i)
    {
        const size_t count = size_t(one[at++]);
        EXPECT_EQ(count, size_t(600 + 150 * i)) << "system " << i;
        const float* velocity = &one[at]; // animated
        for (size_t k = 0; k < count; ++k)
        {
            const float v =
                std::fabs(velocity[k]) + std::fabs(velocity[count + k]) + std::fabs(velocity[2 * count + k]);
            moving += v > 0.0f && std::isfinite(v) ? 1 : 0;
        }
        particles += count;
        at += 7 * count;
    }
    EXPECT_EQ(at, one.size());
    EXPECT_EQ(moving, particles);
}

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
