/*
 * Checks how the list of sub-emitters held by a module is turned into sorted, counted output
 * arrays, and the arithmetic behind birth emission. The collection tests build a SubModule by
 * hand, pass it through the fixture's Collect helper and compare plain ID, type and property
 * vectors, so failures print readable values. The birth tests need no world: they compare the
 * float results with a double-precision model or with recomputed integer words. Expectations in
 * the first group rely on the fixture having ordered its two live systems by instance ID.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Tests/LogCapture.h"

namespace
{
// Supplies two collectable systems, a and b, and two that the collection has to reject, inactive
// and detached. Tests may write expected orders directly in terms of a and b because SetUp
// guarantees that a has the lower instance ID.
class SubEmitterCollection : public ParticleSystemTestWorld
{
protected:
    void SetUp() override
    {
        ParticleSystemTestWorld::SetUp();
        a = MakeSystem();
        b = MakeSystem();
        inactive = MakeSystem();
        GameObjectSetActive(*inactive->GetGameObjectPtr(), false);
        // Made directly and not through MakeSystem like the other three; the collection is
        // expected to skip it even though the object itself exists.
        detached = Make<ParticleSystem>();
        // Named by ID order so that expectations follow the sort.
        if (b->GetInstanceID() < a->GetInstanceID())
            std::swap(a, b);
    }

    // One call's output, copied to vectors cut to the number collected. The callee returns no type
    // per entry, so types is rebuilt from counts.
    struct Collected
    {
        std::vector<int32_t> ids;
        std::vector<int32_t> types;
        std::vector<int32_t> properties;
        int32_t counts[kSubEmitterTypeCount] = {};
    };

    // Runs the collection with output arrays sized from the list, which suffices because filtering
    // and removing duplicates can only shrink it. The one extra element keeps data() pointing at
    // real storage when the list is empty.
    static Collected Collect(const SubModule& module)
    {
        Collected out;
        std::vector<ParticleSystem*> systems(module.subEmitters.size() + 1, nullptr);
        std::vector<int32_t> properties(module.subEmitters.size() + 1, -1);
        const size_t n =
            SubEmittersModuleGetSubEmitters(module, systems.data(), properties.data(), out.counts);
        for (size_t i = 0; i < n; ++i)
        {
            // A non-fatal check, since the fatal ASSERT macros can't be used in a function that
            // returns a value. The next line therefore still has to cope with null and records ID
            // 0 instead of dereferencing it.
            EXPECT_NE(systems[i], nullptr) << "output " << i;
            out.ids.push_back(systems[i] != nullptr ? systems[i]->GetInstanceID() : 0);
            out.properties.push_back(properties[i]);
        }
        // The type of each output follows from the counts: groups in ascending order.
        for (int32_t type = 0; type < kSubEmitterTypeCount; ++type)
            for (int32_t k = 0; k < out.counts[type]; ++k)
                out.types.push_back(type);
        // Without this, counts that disagree with n would attach wrong types to the IDs, or leave
        // the vectors at different lengths.
        EXPECT_EQ(out.types.size(), n) << "the counts add up to the number collected";
        return out;
    }

    ParticleSystem* a = nullptr;
    ParticleSystem* b = nullptr;
    ParticleSystem* inactive = nullptr;
    ParticleSystem* detached = nullptr;
};

SubEmitterData Entry(const ParticleSystem* system, int32_t type, int32_t properties = 0)
{
    SubEmitterData d;
    d.emitter = PPtr<ParticleSystem>(system);
    d.type = type;
    d.properties = properties;
    return d;
}

// Stores a bare ID, which allows entries that no live system could produce: 0 for the empty slot,
// or an ID that belongs to no object.
SubEmitterData EntryWithID(int32_t id, int32_t type)
{
    SubEmitterData d;
    d.emitter.SetInstanceID(id);
    d.type = type;
    return d;
}
} // namespace

// Grouped by type, then by instance ID; a system at most once per type; only live systems on active
// game objects, of a type with a count slot.
TEST_F(SubEmitterCollection, CollectsValidEntriesSortedWithoutDuplicates)
{
    // idA is below idB, thanks to the swap in SetUp.
    const int32_t idA = a->GetInstanceID(), idB = b->GetInstanceID();
    struct Row
    {
        const char* name;
        std::vector<SubEmitterData> list;
        std::vector<int32_t> ids;
        std::vector<int32_t> types;
    };
    // Lists are deliberately given out of order. In the sorting row, b's birth comes first, then
    // collision as a, b, then b's trigger, then manual as a, b, which gives the IDs B, A, B, B, A,
    // B. The last row puts INT_MIN and both neighbours of the valid range next to one valid death,
    // so a bad type must neither be counted nor displace a good entry.
    const Row rows[] = {
        {"empty", {}, {}, {}},
        {"the missing-emitter slot", {EntryWithID(0, kSubEmitterBirth)}, {}, {}},
        {"a missing object", {EntryWithID(987654, kSubEmitterDeath)}, {}, {}},
        {"one system twice under death",
         {Entry(a, kSubEmitterDeath), Entry(a, kSubEmitterDeath)},
         {idA},
         {kSubEmitterDeath}},
        {"one system under death and birth",
         {Entry(a, kSubEmitterDeath), Entry(a, kSubEmitterBirth)},
         {idA, idA},
         {kSubEmitterBirth, kSubEmitterDeath}},
        {"inactive and detached systems",
         {Entry(inactive, kSubEmitterBirth), Entry(b, kSubEmitterBirth), Entry(detached, kSubEmitterBirth)},
         {idB},
         {kSubEmitterBirth}},
        {"sorted by type, then instance ID",
         {Entry(b, kSubEmitterManual), Entry(b, kSubEmitterTrigger), Entry(a, kSubEmitterManual),
          Entry(b, kSubEmitterCollision), Entry(a, kSubEmitterCollision), Entry(b, kSubEmitterBirth)},
         {idB, idA, idB, idB, idA, idB},
         {kSubEmitterBirth, kSubEmitterCollision, kSubEmitterCollision, kSubEmitterTrigger, kSubEmitterManual,
          kSubEmitterManual}},
        {"types outside 0 to 4 stay out",
         {Entry(a, -1), Entry(a, kSubEmitterTypeCount), Entry(b, INT_MIN), Entry(b, kSubEmitterDeath)},
         {idB},
         {kSubEmitterDeath}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SubModule module;
        module.enabled = true;
        for (const SubEmitterData& entry : row.list)
            module.subEmitters.push_back(entry);
        const Collected got = Collect(module);
        EXPECT_EQ(got.ids, row.ids);
        EXPECT_EQ(got.types, row.types);

        // The list stays filled, so the empty result below can only come from the flag.
        module.enabled = false;
        const Collected off = Collect(module);
        EXPECT_TRUE(off.ids.empty()) << "a module that is off collects nothing";
        for (int32_t count : off.counts)
            EXPECT_EQ(count, 0);
    }
}

// An inactive sub-emitter is still an entry of the list, and a type out of range is kept as stored,
// but neither is collected or counted.
TEST_F(SubEmitterCollection, TheListCountDiffersFromTheCollection)
{
    SubModule module;
    module.enabled = true;
    module.subEmitters.push_back(Entry(inactive, kSubEmitterDeath));
    module.subEmitters.push_back(Entry(a, 9));
    EXPECT_EQ(SubEmittersModuleGetCount(module), 2u);
    const Collected got = Collect(module);
    EXPECT_TRUE(got.ids.empty());
    GameObjectSetActive(*inactive->GetGameObjectPtr(), true);
    // Reactivating the object is enough for it to be collected, with no change to the module:
    // activity is judged at each collection, not when the entry is stored.
    EXPECT_EQ(Collect(module).ids, std::vector<int32_t>{inactive->GetInstanceID()});
    EXPECT_EQ(module.subEmitters[1].type, 9);
}

// Properties go with their entries; the properties output may be left out.
TEST_F(SubEmitterCollection, PropertiesFollowTheirEntries)
{
    SubModule module;
    module.enabled = true;
    module.subEmitters.push_back(Entry(b, kSubEmitterDeath, kSubEmitterInheritSize));
    module.subEmitters.push_back(
        Entry(a, kSubEmitterBirth, kSubEmitterInheritColor | kSubEmitterInheritLifetime));
    module.subEmitters.push_back(Entry(a, kSubEmitterDeath, kSubEmitterInheritRotation));
    // The listed order b death, a birth, a death becomes a birth, a death, b death. Each entry has
    // a different property mask, so masks left in list order would show up.
    const Collected got = Collect(module);
    EXPECT_EQ(got.ids, (std::vector<int32_t>{a->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID()}));
    EXPECT_EQ(got.properties, (std::vector<int32_t>{kSubEmitterInheritColor | kSubEmitterInheritLifetime,
                                                    kSubEmitterInheritRotation, kSubEmitterInheritSize}));

    // Exactly as many slots as there are valid entries, so this call has no spare element.
    ParticleSystem* systems[3] = {};
    // Filled with a nonzero value to show that the call resets the counts itself; the collision
    // slot must come back as 0 although nothing of that type is listed.
    int32_t counts[kSubEmitterTypeCount] = {7, 7, 7, 7, 7};
    EXPECT_EQ(SubEmittersModuleGetSubEmitters(module, systems, nullptr, counts), 3u);
    EXPECT_EQ(counts[kSubEmitterBirth], 1);
    EXPECT_EQ(counts[kSubEmitterDeath], 2);
    EXPECT_EQ(counts[kSubEmitterCollision], 0);
    EXPECT_EQ(systems[2], b);
}

// Long lists gather their entries off the stack; the result is the same.
TEST_F(SubEmitterCollection, LongListsCollectLikeShortOnes)
{
    // System alternates with period 2 and type with period 3, so the first six entries already
    // hold every pairing of a and b with types 0 to 2. All later entries are duplicates, and the
    // three sizes must give the same six results.
    for (size_t size : {size_t(499), size_t(500), size_t(1200)})
    {
        SCOPED_TRACE(size);
        SubModule module;
        module.enabled = true;
        for (size_t i = 0; i < size; ++i)
            module.subEmitters.push_back(Entry(i % 2 == 0 ? b : a, int32_t(i % 3)));
        const Collected got = Collect(module);
        EXPECT_EQ(got.ids,
                  (std::vector<int32_t>{a->GetInstanceID(), b->GetInstanceID(), a->GetInstanceID(),
                                        b->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID()}));
        EXPECT_EQ(got.counts[0], 2);
        EXPECT_EQ(got.counts[1], 2);
        EXPECT_EQ(got.counts[2], 2);
    }
}

// Adding refuses a type without a count slot, naming it, and leaves the list (and its empty slot) as it
// was; every type 0 to 4 is taken.
TEST_F(SubEmitterCollection, AddRefusesTypesOutsideTheRange)
{
    struct Row
    {
        int32_t type;
        bool added;
        // Text expected in the log for a refused type; null for accepted rows, where it is not
        // read.
        const char* named;
    };
    const Row rows[] = {
        {-1, false, "type -1"},
        {5, false, "type 5"},
        {99, false, "type 99"},
        {INT_MIN, false, "type -2147483648"},
        {kSubEmitterBirth, true, nullptr},
        {kSubEmitterManual, true, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        SubModule module;
        module.subEmitters.push_back(EntryWithID(0, kSubEmitterBirth)); // the empty slot
        // Created before the call so that it sees the message; a new one per row keeps the count
        // from including earlier refusals.
        LogCapture capture;
        EXPECT_EQ(SubEmittersModuleAddSubEmitter(module, a, row.type, 3), row.added);
        if (row.added)
        {
            EXPECT_TRUE(capture.entries().empty());
            // The size stays 1 because the new entry replaces the empty slot instead of being
            // appended after it.
            ASSERT_EQ(module.subEmitters.size(), 1u) << "the slot gives way";
            EXPECT_EQ(module.subEmitters[0].emitter.GetInstanceID(), a->GetInstanceID());
            EXPECT_EQ(module.subEmitters[0].type, row.type);
            EXPECT_EQ(module.subEmitters[0].properties, 3);
        }
        else
        {
            EXPECT_EQ(capture.Count(row.named), 1u);
            ASSERT_EQ(module.subEmitters.size(), 1u);
            EXPECT_EQ(module.subEmitters[0].emitter.GetInstanceID(), 0) << "the slot stays";
        }
    }
}

namespace
{
// The birth window in double precision: the delay's share of the life, the part since, seconds since.
struct BirthModel
{
    double fraction, time, previousTime;
    bool active;
};
// Reference for SubEmitterBirthTimesFor. With delay 1, age 50 %, lifetime 4 and step 0.1, q is
// 0.25, the fraction 0.5 - 0.25 = 0.25, the time 1 s and the previous time 0.9 s.
BirthModel ModelBirthTimes(double delay, double limit, double agePercent, double lifetime, double step)
{
    const double q = 1.0 / lifetime;
    BirthModel m;
    m.fraction = agePercent * 0.01 - delay * q;
    m.time = m.fraction / q;
    // The window is half open at both upper ends. The test against 1 matters for negative delays:
    // -2 s at 60 % of a 4 s life gives 0.6 + 0.5 = 1.1, which is outside.
    m.active = m.fraction >= 0.0 && m.fraction < 1.0 && m.time < limit;
    // Goes one step back in age before removing the delay. It is not clamped, so it is negative
    // when the step began before the delay ended.
    m.previousTime = ((agePercent - step * 100.0 * q) * 0.01 - delay * q) / q;
    return m;
}
} // namespace

// Non-looping systems stop at their cycle length; a delay past the parent's life is never reached.
TEST(SubEmitterBirth, TimesAndActivityFollowTheDelayAndTheLimit)
{
    ParticleSystemParameters looping;
    looping.looping = true;
    ParticleSystemParameters once;
    once.looping = false;
    once.lengthInSec = 2.0f;
    // FLT_MAX stands for no limit, so the same time comparison serves looping and non-looping
    // systems.
    EXPECT_EQ(SubEmitterBirthLimit(looping), FLT_MAX);
    EXPECT_EQ(SubEmitterBirthLimit(once), 2.0f);

    struct Row
    {
        const char* name;
        float delay, limit, agePercent, lifetime;
        bool active;
    };
    // The limit rows straddle 2 s of a 4 s life: 50 % is exactly 2 s and already inactive, 49 % is
    // 1.96 s and still active. A 5 s delay leaves 0.999 - 1.25, still negative just before death.
    const Row rows[] = {
        {"half way, looping", 0.0f, FLT_MAX, 50.0f, 4.0f, true},
        {"late in life, looping", 0.0f, FLT_MAX, 99.0f, 4.0f, true},
        {"at the non-looping limit", 0.0f, 2.0f, 50.0f, 4.0f, false},
        {"just below the limit", 0.0f, 2.0f, 49.0f, 4.0f, true},
        {"past the limit", 0.0f, 2.0f, 75.0f, 4.0f, false},
        {"within the delay", 1.0f, FLT_MAX, 20.0f, 4.0f, false},
        {"after the delay", 1.0f, FLT_MAX, 50.0f, 4.0f, true},
        {"delay past the lifetime", 5.0f, FLT_MAX, 99.9f, 4.0f, false},
        {"negative delay past the end", -2.0f, FLT_MAX, 60.0f, 4.0f, false},
    };
    const float step = 0.1f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MinMaxCurve delay;
        MinMaxCurveInit(delay, kCurveModeConstant, row.delay);
        const SubEmitterBirthTimes got =
            SubEmitterBirthTimesFor(delay, row.limit, 1234u, row.agePercent, 1.0f / row.lifetime, step);
        const BirthModel want = ModelBirthTimes(row.delay, row.limit, row.agePercent, row.lifetime, step);
        EXPECT_EQ(got.active, want.active);
        // The hand-written flag guards against the model and the tested function sharing the same
        // mistake.
        EXPECT_EQ(got.active, row.active) << "the model's reading of the row";
        EXPECT_NEAR(got.lifeFraction, want.fraction, 1e-6);
        EXPECT_NEAR(got.time, want.time, 1e-5);
        EXPECT_NEAR(got.previousTime, want.previousTime, 1e-5);
        EXPECT_NEAR(got.time - got.previousTime, step, 1e-5) << "one step back";
    }

    // A zero inverse lifetime gives no number to emit at.
    MinMaxCurve none;
    MinMaxCurveInit(none, kCurveModeConstant, 0.0f);
    // Age 50 % with no delay would otherwise lie inside the window, so only the zero inverse
    // lifetime can make this inactive.
    EXPECT_FALSE(SubEmitterBirthTimesFor(none, FLT_MAX, 1u, 50.0f, 0.0f, step).active);
}

// A random delay between two constants is drawn from the particle's seed with the module's stream.
TEST(SubEmitterBirth, RandomDelaysDrawPerParticle)
{
    MinMaxCurve delay;
    MinMaxCurveInit(delay, kCurveModeRandomConstants, 3.0f);
    // The delay is 1 + 2r, with 3 as the upper constant. At 80 % of a 5 s life the age is 4 s, so
    // r = 0.5 gives a delay of 2 s and a time of 2 s.
    delay.minScalar = 1.0f;
    for (uint32_t seed : {1u, 77u, 0xDEADBEEFu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(seed);
        const double r = ParticleRandom01(seed, kSubModuleDelaySeedOffset);
        const BirthModel want = ModelBirthTimes(1.0 + 2.0 * r, FLT_MAX, 80.0, 5.0, 0.02);
        const SubEmitterBirthTimes got = SubEmitterBirthTimesFor(delay, FLT_MAX, seed, 80.0f, 0.2f, 0.02f);
        EXPECT_NEAR(got.time, want.time, 1e-5);
        EXPECT_EQ(got.active, want.active);
    }
}

// The generator words follow from the summed seed by x * 1812433253 + 1, wrapping.
TEST(SubEmitterBirth, EmissionStateSeedsItsGenerator)
{
    struct Row
    {
        uint32_t particleSeed, parentWord;
        float accumulator;
    };
    // The second row's sum wraps to 1, the third starts the generator from 0, and its accumulator
    // of 3.5 shows that a carry above one birth is passed on whole.
    const Row rows[] = {{7u, 10u, 0.25f}, {0xFFFFFFFFu, 2u, 0.0f}, {0u, 0u, 3.5f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.particleSeed);
        const EmissionState state =
            SubEmitterEmissionStateFor(row.accumulator, row.particleSeed, row.parentWord);
        EXPECT_EQ(state.interval, 0.0f);
        EXPECT_EQ(state.carry, row.accumulator);
        const uint32_t words[4] = {state.random.x, state.random.y, state.random.z, state.random.w};
        // Worked in 64 bits with an explicit modulo, so the expected wrap doesn't depend on 32-bit
        // overflow; the product of two 32-bit values plus 1 still fits.
        uint64_t x = (uint64_t(row.particleSeed) + row.parentWord) % (uint64_t(1) << 32);
        for (int i = 0; i < 4; ++i)
        {
            // Compared before x advances, because the first word is the summed seed itself. A sum
            // of 0 gives 0, 1, 1812433254 as the first three words.
            EXPECT_EQ(words[i], uint32_t(x)) << "word " << i;
            x = (x * 1812433253u + 1u) % (uint64_t(1) << 32);
        }
    }
}
