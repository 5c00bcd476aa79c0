#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSubEmitters.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"

namespace
{
class SubEmitterTable : public ParticleSystemTestWorld
{
protected:
    ParticleSystem* MakeParent()
    {
        ParticleSystem* parent = MakeSystem();
        parent->GetModules().sub.enabled = true;
        return parent;
    }

    static void Add(ParticleSystem& parent, ParticleSystem* child, int32_t type, int32_t properties = 0)
    {
        SubEmitterData data;
        data.emitter = child;
        data.type = type;
        data.properties = properties;
        parent.GetModules().sub.subEmitters.push_back(data);
    }

    static void Bind(ParticleUpdateJob& job, ParticleSystem& system)
    {
        job.system = &system;
        job.parameters = &system.GetParameters();
        job.state = &system.GetState();
    }

    static void SortByInstanceID(std::vector<ParticleSystem*>& systems)
    {
        std::sort(systems.begin(), systems.end(),
                  [](const ParticleSystem* x, const ParticleSystem* y)
                  { return x->GetInstanceID() < y->GetInstanceID(); });
    }

    // The table's children in table order.
    static std::vector<ParticleSystem*> Children(const ParticleUpdateJob& job)
    {
        std::vector<ParticleSystem*> out;
        for (const SubEmitterEntry* e = job.subEmitterStorage.data();
             e != nullptr && e != job.subEmitterStorage.data() + job.subEmitterCount; ++e)
            out.push_back(e->child);
        return out;
    }

    // Every run starts where the one before it ends, from the block's start, and the runs add up.
    static void ExpectContiguousRuns(const ParticleUpdateJob& job)
    {
        const SubEmitterEntry* expected = job.subEmitterStorage.data();
        uint32_t total = 0;
        for (int type = 0; type < kSubEmitterTypeCount; ++type)
        {
            if (expected != nullptr)
            {
                EXPECT_EQ(job.subEmitters[type].start, expected) << "type " << type;
            }
            expected = expected != nullptr ? expected + job.subEmitters[type].count : nullptr;
            total += uint32_t(job.subEmitters[type].count);
        }
        EXPECT_EQ(total, job.subEmitterCount);
        EXPECT_EQ(job.deathSubEmitterCount, uint32_t(job.subEmitters[kSubEmitterDeath].count));
    }
};

// Three deaths and one birth: four entries, the birth first; the collision run is empty, so the
// death run starts where it does; one birth accumulator, two for five births, none without births.
TEST_F(SubEmitterTable, GroupsByTypeAndAsksForBirthAccumulators)
{
    struct Row
    {
        int births, deaths;
        int32_t accumulators;
    };
    const Row rows[] = {{1, 3, 1}, {5, 0, 2}, {2, 1, 2}, {0, 3, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.births << " births, " << row.deaths << " deaths");
        ParticleSystem* parent = MakeParent();
        std::vector<ParticleSystem*> deaths;
        for (int i = 0; i < row.deaths; ++i)
            deaths.push_back(MakeSystem());
        std::vector<ParticleSystem*> births;
        for (int i = 0; i < row.births; ++i)
            births.push_back(MakeSystem());
        // Deaths listed first, births after them: the table groups and sorts them by instance ID.
        for (size_t i = 0; i < deaths.size(); ++i)
            Add(*parent, deaths[i], kSubEmitterDeath, int32_t(i));
        for (ParticleSystem* birth : births)
            Add(*parent, birth, kSubEmitterBirth, 5);
        const std::vector<ParticleSystem*> listedDeaths = deaths;
        SortByInstanceID(births);
        SortByInstanceID(deaths);

        ParticleUpdateJob job;
        Bind(job, *parent);
        job.BuildSubEmitterTable(*parent);
        ASSERT_EQ(job.subEmitterCount, uint32_t(row.births + row.deaths));
        ExpectContiguousRuns(job);
        EXPECT_EQ(job.subEmitters[kSubEmitterBirth].count, row.births);
        EXPECT_EQ(job.subEmitters[kSubEmitterCollision].count, 0);
        EXPECT_EQ(job.subEmitters[kSubEmitterDeath].count, row.deaths);
        EXPECT_EQ(job.subEmitters[kSubEmitterCollision].start, job.subEmitters[kSubEmitterDeath].start);
        std::vector<ParticleSystem*> want = births;
        want.insert(want.end(), deaths.begin(), deaths.end());
        EXPECT_EQ(Children(job), want);
        for (const SubEmitterEntry& entry : job.subEmitters[kSubEmitterBirth])
        {
            EXPECT_EQ(entry.inheritFlags, 5u);
            EXPECT_EQ(entry.childJob, nullptr);
        }
        for (size_t i = 0; i < listedDeaths.size(); ++i)
            for (const SubEmitterEntry& entry : job.subEmitters[kSubEmitterDeath])
                if (entry.child == listedDeaths[i])
                {
                    EXPECT_EQ(entry.inheritFlags, uint32_t(i)) << "the properties follow their system";
                }

        // Building touches no storage; the preparation asks for the accumulators.
        EXPECT_EQ(parent->GetParticles().emitAccumulatorCount, 0);
        ParticleUpdateJobPrepareSubEmitters(job);
        EXPECT_EQ(parent->GetParticles().emitAccumulatorCount, row.accumulators);
    }
}

// What the collection leaves out never reaches the table, and what it keeps reaches it once per
// (system, type); the fifth type has a run of its own that no event reads.
TEST_F(SubEmitterTable, EdgeCasesOfTheList)
{
    ParticleSystem* a = MakeSystem();
    ParticleSystem* b = MakeSystem();
    ParticleSystem* inactive = MakeSystem();
    GameObjectSetActive(*inactive->GetGameObjectPtr(), false);
    struct Entry
    {
        ParticleSystem* system; // nullptr: names nothing; the parent itself when self is set
        bool self;
        int32_t type;
    };
    struct Row
    {
        const char* name;
        bool enabled;
        std::vector<Entry> list;
        int32_t counts[kSubEmitterTypeCount];
    };
    const Row rows[] = {
        {"the missing-emitter slot", true, {{nullptr, false, kSubEmitterBirth}}, {0, 0, 0, 0, 0}},
        {"a missing emitter among others",
         true,
         {{nullptr, false, kSubEmitterDeath}, {a, false, kSubEmitterDeath}},
         {0, 0, 1, 0, 0}},
        {"a duplicate death",
         true,
         {{a, false, kSubEmitterDeath}, {a, false, kSubEmitterDeath}},
         {0, 0, 1, 0, 0}},
        {"one system as birth and death",
         true,
         {{a, false, kSubEmitterDeath}, {a, false, kSubEmitterBirth}},
         {1, 0, 1, 0, 0}},
        {"an inactive object",
         true,
         {{inactive, false, kSubEmitterBirth}, {b, false, kSubEmitterTrigger}},
         {0, 0, 0, 1, 0}},
        {"the system itself",
         true,
         {{nullptr, true, kSubEmitterDeath}, {b, false, kSubEmitterDeath}},
         {0, 0, 1, 0, 0}},
        {"the fifth type",
         true,
         {{a, false, kSubEmitterManual}, {b, false, kSubEmitterCollision}},
         {0, 1, 0, 0, 1}},
        {"a type without a run", true, {{a, false, 7}, {b, false, -1}}, {0, 0, 0, 0, 0}},
        {"the module off", false, {{a, false, kSubEmitterBirth}}, {0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ParticleSystem* parent = MakeParent();
        parent->GetModules().sub.enabled = row.enabled;
        for (const Entry& e : row.list)
            Add(*parent, e.self ? parent : e.system, e.type);
        ParticleUpdateJob job;
        Bind(job, *parent);
        job.BuildSubEmitterTable(*parent);
        uint32_t total = 0;
        for (int type = 0; type < kSubEmitterTypeCount; ++type)
        {
            EXPECT_EQ(job.subEmitters[type].count, row.counts[type]) << "type " << type;
            total += uint32_t(row.counts[type]);
        }
        EXPECT_EQ(job.subEmitterCount, total);
        ExpectContiguousRuns(job);
        for (ParticleSystem* child : Children(job))
        {
            EXPECT_NE(child, parent);
            EXPECT_NE(child, inactive);
        }
        EXPECT_EQ(job.subEmitterStorage.data() == nullptr, total == 0);
    }
}

// A list too long for the stack scratch gives the table a short list would.
TEST_F(SubEmitterTable, LongListsBuildLikeShortOnes)
{
    ParticleSystem* a = MakeSystem();
    ParticleSystem* b = MakeSystem();
    ParticleSystem* parent = MakeParent();
    for (int i = 0; i < 400; ++i)
        Add(*parent, i % 2 == 0 ? b : a, i % 3 == 0 ? kSubEmitterDeath : kSubEmitterCollision);
    ParticleUpdateJob job;
    Bind(job, *parent);
    job.BuildSubEmitterTable(*parent);
    ASSERT_EQ(job.subEmitterCount, 4u);
    ExpectContiguousRuns(job);
    EXPECT_EQ(job.subEmitters[kSubEmitterCollision].count, 2);
    EXPECT_EQ(job.subEmitters[kSubEmitterDeath].count, 2);
    std::vector<ParticleSystem*> pair = {a, b};
    SortByInstanceID(pair);
    EXPECT_EQ(Children(job), (std::vector<ParticleSystem*>{pair[0], pair[1], pair[0], pair[1]}));
}

// Rebuilding replaces the table; a moved job owns the block; the scheduler's pass keeps only the
// entries with a child record, runs recomputed.
TEST_F(SubEmitterTable, RebuildMoveAndDropKeepTheRunsWhole)
{
    ParticleSystem* a = MakeSystem();
    ParticleSystem* b = MakeSystem();
    ParticleSystem* c = MakeSystem();
    ParticleSystem* parent = MakeParent();
    Add(*parent, a, kSubEmitterBirth);
    Add(*parent, b, kSubEmitterBirth);
    Add(*parent, c, kSubEmitterCollision);
    Add(*parent, a, kSubEmitterDeath);
    Add(*parent, c, kSubEmitterDeath);

    ParticleUpdateJob job;
    Bind(job, *parent);
    job.BuildSubEmitterTable(*parent);
    job.BuildSubEmitterTable(*parent);
    ASSERT_EQ(job.subEmitterCount, 5u);

    ParticleUpdateJob moved(std::move(job));
    EXPECT_EQ(job.subEmitterStorage.data(), nullptr);
    ASSERT_NE(moved.subEmitterStorage.data(), nullptr);
    EXPECT_EQ(moved.subEmitters[kSubEmitterBirth].start, moved.subEmitterStorage.data());

    // a's entries and c's collision keep a record; b's birth and c's death have none.
    ParticleUpdateJob record;
    for (const SubEmitterTypeRange& range : moved.subEmitters)
        for (SubEmitterEntry& entry : range)
            entry.childJob = entry.child == a ? &record : nullptr;
    moved.subEmitters[kSubEmitterCollision][0].childJob = &record;
    ParticleUpdateJobDropUnscheduledSubEmitters(moved);
    ASSERT_EQ(moved.subEmitterCount, 3u);
    ExpectContiguousRuns(moved);
    EXPECT_EQ(moved.subEmitters[kSubEmitterBirth].count, 1);
    EXPECT_EQ(moved.subEmitters[kSubEmitterCollision].count, 1);
    EXPECT_EQ(moved.subEmitters[kSubEmitterDeath].count, 1);
    EXPECT_EQ(Children(moved), (std::vector<ParticleSystem*>{a, c, a}));

    ParticleUpdateJobClearSubEmitters(moved);
    EXPECT_EQ(moved.subEmitterCount, 0u);
    EXPECT_EQ(moved.subEmitterStorage.data(), nullptr);
    ExpectContiguousRuns(moved);
}

// Each child is readied for the parent's writes: the optional arrays its modules need, and its
// state marked as a sub-emitter's.
TEST_F(SubEmitterTable, PreparationReadiesEveryChild)
{
    ParticleSystem* parent = MakeParent();
    ParticleSystem* rotating = MakeSystem();
    rotating->GetModules().rotation.enabled = true;
    ParticleSystem* plain = MakeSystem();
    Add(*parent, rotating, kSubEmitterDeath);
    Add(*parent, plain, kSubEmitterTrigger);
    for (ParticleSystem* child : {rotating, plain})
    {
        ParticleSystemState& s = child->GetState();
        s.stopEmitting = false;
        s.isSubEmitterChild = false;
        s.ParticleStateChangedByScript = false;
    }
    ASSERT_FALSE(rotating->GetParticles().usesRotationalSpeed);

    ParticleUpdateJob job;
    Bind(job, *parent);
    job.BuildSubEmitterTable(*parent);
    EXPECT_FALSE(rotating->GetState().stopEmitting) << "building touches no child";
    ParticleUpdateJobPrepareSubEmitters(job);
    EXPECT_TRUE(rotating->GetParticles().usesRotationalSpeed);
    EXPECT_FALSE(plain->GetParticles().usesRotationalSpeed);
    for (ParticleSystem* child : {rotating, plain})
    {
        const ParticleSystemState& s = child->GetState();
        EXPECT_TRUE(s.stopEmitting);
        EXPECT_TRUE(s.isSubEmitterChild);
        EXPECT_TRUE(s.ParticleStateChangedByScript);
    }
    EXPECT_EQ(parent->GetParticles().emitAccumulatorCount, 0) << "no birth entry, no accumulator";
}

// ---- Birth emission --------------------------------------------------------------------------------

class BirthEmission : public SubEmitterTable
{
protected:
    // A child emitting `rate` a second over time, nothing by distance or in bursts.
    ParticleSystem* MakeChild(float rate, bool looping, float length, float delay)
    {
        ParticleSystem* child = MakeSystem();
        EmissionModule& emission = child->GetModules().emission;
        emission.enabled = true;
        MinMaxCurveInit(emission.rateOverTime, kCurveModeConstant, rate);
        MinMaxCurveInit(emission.rateOverDistance, kCurveModeConstant, 0.0f);
        emission.m_BurstCount = 0;
        ParticleSystemParameters& p = child->GetParameters();
        p.looping = looping;
        p.lengthInSec = length;
        MinMaxCurveInit(p.startDelay, kCurveModeConstant, delay);
        InitialModule& initial = child->GetModules().initial;
        MinMaxCurveInit(initial.startSpeed, kCurveModeConstant, 0.0f);
        MinMaxCurveInit(initial.startLifetime, kCurveModeConstant, 100.0f);
        initial.maxNumParticles = 100000;
        return child;
    }

    // One parent particle at rest with the given start lifetime and age.
    static void AddParent(ParticleSystem& parent, float lifetime, uint32_t seed)
    {
        ParticleStorage& storage = parent.GetParticles();
        const size_t i = storage.GetParticleCount();
        ASSERT_TRUE(ParticleStorageResize(storage, i + 1));
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = 0.0f;
            storage.velocity[axis][i] = 0.0f;
            storage.animatedVelocity[axis][i] = 0.0f;
        }
        storage.rotation[2][i] = 0.0f;
        storage.startSize[0][i] = 1.0f;
        storage.color[i] = ColorRGBA32(255, 255, 255, 255);
        storage.randomSeed[i] = seed;
        storage.agePercent[i] = 0.0f;
        storage.invStartLifetime[i] = 1.0f / lifetime;
    }

    // Steps the parent's particles from age 0 to `until` seconds in steps of `step`, running the
    // birth emitters after each step as the update does.
    static void Run(ParticleUpdateJob& job, float lifetime, float step, float until)
    {
        ParticleStorage& storage = job.system->GetParticles();
        const float stepTimes[4] = {step, step, step, step};
        for (float t = step; t <= until + 0.5f * step; t += step)
        {
            for (size_t i = 0; i < storage.GetParticleCount(); ++i)
                storage.agePercent[i] = t / lifetime * 100.0f;
            job.system->GetModules().sub.UpdateBirthEmitters(job, storage, 0, storage.GetParticleCount(),
                                                             stepTimes);
        }
    }
};

// A parent of 8 s stepped over its whole life at 10 births a second: a looping child emits for the
// whole life after the delay, a non-looping one of 2.1 s only while the time since the delay is
// below its length, one whose delay outlasts the parent never.
TEST_F(BirthEmission, EmitsOverTheParentsActiveWindow)
{
    struct Row
    {
        const char* name;
        bool looping;
        float length, delay;
        // The last step end (seconds since the delay) of the window: births = rate x this.
        float windowEnd;
    };
    const Row rows[] = {
        {"looping", true, 5.0f, 0.0f, 7.75f},
        {"not looping, duration 2.1", false, 2.1f, 0.0f, 2.0f},
        {"looping after a delay of 1", true, 5.0f, 1.0f, 6.75f},
        {"a delay past the lifetime", true, 5.0f, 9.0f, 0.0f},
    };
    const float lifetime = 8.0f, step = 0.25f, rate = 10.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ParticleSystem* parent = MakeParent();
        ParticleSystem* child = MakeChild(rate, row.looping, row.length, row.delay);
        Add(*parent, child, kSubEmitterBirth);
        for (uint32_t seed = 1; seed <= 3; ++seed)
            AddParent(*parent, lifetime, seed);
        ParticleUpdateJob job;
        Bind(job, *parent);
        job.BuildSubEmitterTable(*parent);
        ParticleUpdateJobPrepareSubEmitters(job);
        ASSERT_EQ(parent->GetParticles().emitAccumulatorCount, 1);
        Run(job, lifetime, step, lifetime - step);
        // Each parent's fraction is carried step to step, so rounding costs at most one birth.
        const double perParent = rate * row.windowEnd;
        EXPECT_NEAR(double(child->GetParticles().GetParticleCount()), 3.0 * perParent, 3.0);
    }
}

// One step of 0.05 s at 10 a second is half a birth: the first two entries carry it in their
// accumulators (nothing yet), a third starts from the phase of the parent's time since its delay
// (frac(0.37 x 10) = 0.7, plus 0.5: one birth) and keeps nothing.
TEST_F(BirthEmission, TheFirstTwoEntriesCarryAndTheOthersStartFromThePhase)
{
    ParticleSystem* parent = MakeParent();
    ParticleSystem* children[3];
    for (ParticleSystem*& child : children)
    {
        child = MakeChild(10.0f, true, 5.0f, 0.0f);
        Add(*parent, child, kSubEmitterBirth);
    }
    const float lifetime = 8.0f;
    AddParent(*parent, lifetime, 42u);
    ParticleStorage& storage = parent->GetParticles();
    storage.agePercent[0] = 0.37f / lifetime * 100.0f;

    ParticleUpdateJob job;
    Bind(job, *parent);
    job.BuildSubEmitterTable(*parent);
    ParticleUpdateJobPrepareSubEmitters(job);
    ASSERT_EQ(storage.emitAccumulatorCount, 2);
    ASSERT_EQ(job.subEmitters[kSubEmitterBirth].count, 3);
    storage.emitAccumulator[1][0] = 0.75f;
    const float stepTimes[4] = {0.05f, 0.05f, 0.05f, 0.05f};
    parent->GetModules().sub.UpdateBirthEmitters(job, storage, 0, 1, stepTimes);

    // Table order is instance-ID order.
    ParticleSystem* first = job.subEmitters[kSubEmitterBirth][0].child;
    ParticleSystem* second = job.subEmitters[kSubEmitterBirth][1].child;
    ParticleSystem* third = job.subEmitters[kSubEmitterBirth][2].child;
    EXPECT_EQ(first->GetParticles().GetParticleCount(), 0u);
    EXPECT_NEAR(storage.emitAccumulator[0][0], 0.5f, 1e-4f);
    EXPECT_EQ(second->GetParticles().GetParticleCount(), 1u) << "0.75 + 0.5";
    EXPECT_NEAR(storage.emitAccumulator[1][0], 0.25f, 1e-4f);
    EXPECT_EQ(third->GetParticles().GetParticleCount(), 1u) << "phase 0.7 + 0.5";

    // An empty range or a table without births does nothing.
    parent->GetModules().sub.UpdateBirthEmitters(job, storage, 1, 1, stepTimes);
    EXPECT_NEAR(storage.emitAccumulator[0][0], 0.5f, 1e-4f);
    ParticleUpdateJobClearSubEmitters(job);
    parent->GetModules().sub.UpdateBirthEmitters(job, storage, 0, 1, stepTimes);
    EXPECT_NEAR(storage.emitAccumulator[0][0], 0.5f, 1e-4f);
}

// Only the range's lanes emit: a group of four whose last lanes lie past the end leaves them alone.
TEST_F(BirthEmission, OnlyTheRangesParticlesEmit)
{
    ParticleSystem* parent = MakeParent();
    ParticleSystem* child = MakeChild(10.0f, true, 5.0f, 0.0f);
    Add(*parent, child, kSubEmitterBirth);
    const float lifetime = 8.0f;
    for (uint32_t seed = 1; seed <= 6; ++seed)
        AddParent(*parent, lifetime, seed);
    ParticleStorage& storage = parent->GetParticles();
    for (size_t i = 0; i < 6; ++i)
        storage.agePercent[i] = 1.0f / lifetime * 100.0f;
    ParticleUpdateJob job;
    Bind(job, *parent);
    job.BuildSubEmitterTable(*parent);
    ParticleUpdateJobPrepareSubEmitters(job);
    const float stepTimes[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    // 2.5 births a particle: two each, the half carried.
    parent->GetModules().sub.UpdateBirthEmitters(job, storage, 1, 3, stepTimes);
    EXPECT_EQ(child->GetParticles().GetParticleCount(), 4u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(storage.emitAccumulator[0][i], i == 1 || i == 2 ? 0.5f : 0.0f, 1e-4f) << i;
}
} // namespace
