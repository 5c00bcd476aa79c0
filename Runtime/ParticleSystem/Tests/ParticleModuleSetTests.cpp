/*
 * Checks how a ParticleModuleSet is constructed, stored, read back and destroyed. SetHolder gives
 * the set a root value to be written under, and SetWithoutCustomData stands in as a source that
 * holds only some of the modules. The round-trip tests change a set away from its defaults, write
 * it, read it into a freshly constructed holder and compare the two, so a value that was never
 * read shows up as a default. The remaining tests cover the stored node layout, the balance of
 * allocations and data cut short.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Each string is expected both as the node's name and as its type. The array is sized by
// kParticleModuleCount, so surplus names do not compile, while a missing one leaves a null entry
// at the end.
const char* const kFileOrder[kParticleModuleCount] = {
    "InitialModule",      "ShapeModule",          "EmissionModule",
    "SizeModule",         "RotationModule",       "ColorModule",
    "UVModule",           "VelocityModule",       "InheritVelocityModule",
    "ForceModule",        "ExternalForcesModule", "ClampVelocityModule",
    "NoiseModule",        "SizeBySpeedModule",    "RotationBySpeedModule",
    "ColorBySpeedModule", "CollisionModule",      "TriggerModule",
    "SubModule",          "LightsModule",         "TrailModule",
    "CustomDataModule"};

// The set as the body of one stored value.
struct SetHolder
{
    ParticleModuleSet set{kMemParticles};
    static const char* GetTypeString() { return "Modules"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Forwards without a named node of its own, so the modules become direct children of the
        // root. StoredNodesInFileOrder depends on that when it starts from the root's first child.
        set.Transfer(transfer);
    }
};

// Stored data of a build whose modules stopped before the custom data module.
struct SetWithoutCustomData
{
    ParticleModuleSet set{kMemParticles};
    static const char* GetTypeString() { return "Modules"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // These five keep the relative order of kFileOrder, with gaps between them: LightsModule
        // directly follows EmissionModule here.
        transfer.Transfer(set.initial, "InitialModule");
        transfer.Transfer(set.shape, "ShapeModule");
        transfer.Transfer(set.emission, "EmissionModule");
        transfer.Transfer(set.lights, "LightsModule");
        transfer.Transfer(set.trail, "TrailModule");
    }
};

// Every switch flipped from its default except the main module's, which is always on.
void FlipAll(ParticleModuleSet& set)
{
    // On a newly constructed set this turns shape and emission off and the other listed modules
    // on, so both directions of change are exercised.
    ParticleSystemModule* modules[] = {&set.shape,         &set.emission,
                                       &set.size,          &set.rotation,
                                       &set.color,         &set.uv,
                                       &set.velocity,      &set.inheritVelocity,
                                       &set.force,         &set.externalForces,
                                       &set.clampVelocity, &set.noise,
                                       &set.sizeBySpeed,   &set.rotationBySpeed,
                                       &set.colorBySpeed,  &set.collision,
                                       &set.trail,         &set.trigger,
                                       &set.sub,           &set.lights,
                                       &set.customData};
    for (ParticleSystemModule* m : modules)
        m->enabled = !m->enabled;
}

// The index in a failure message follows ParticleModuleSetGetEnabled, so it must not be looked up
// in kFileOrder.
void ExpectSameSwitches(const ParticleModuleSet& a, const ParticleModuleSet& b)
{
    bool ea[kParticleModuleCount], eb[kParticleModuleCount];
    ParticleModuleSetGetEnabled(a, ea);
    ParticleModuleSetGetEnabled(b, eb);
    for (size_t i = 0; i < kParticleModuleCount; ++i)
        EXPECT_EQ(ea[i], eb[i]) << "module " << i << " in memory order";
}
} // namespace

TEST(ParticleModuleSet, ConstructedSwitches)
{
    ParticleModuleSet set(kMemParticles);
    bool enabled[kParticleModuleCount];
    ParticleModuleSetGetEnabled(set, enabled);
    for (size_t i = 0; i < kParticleModuleCount; ++i)
        EXPECT_EQ(enabled[i], i < 3) << "only the main, shape and emission modules start on: " << i;
    EXPECT_EQ(set.emission.rateOverTime.scalar, 10.0f);
}

TEST(ParticleModuleSet, StoredNodesInFileOrder)
{
    SetHolder holder;
    TypeTree tree;
    BuildTypeTreeOf(holder, "Base", tree, 0);
    TypeTreeIterator child = TypeTreeIterator(&tree, 0).FirstChild();
    for (const char* name : kFileOrder)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        EXPECT_STREQ(child.Type(), name);
        const TypeTreeIterator first = child.FirstChild();
        ASSERT_FALSE(first.IsNull()) << name;
        EXPECT_STREQ(first.Name(), "enabled") << name;
        EXPECT_STREQ(first.Type(), "bool") << name;
        // The switch takes one byte, and the align flag pads the stream after it, so the next
        // field starts on a 4-byte boundary.
        EXPECT_NE(first.GetNode().m_MetaFlag & kMetaAlignAfter, 0u) << name;
        child = child.Next();
    }
    // Catches a module that is stored but has no entry in kFileOrder.
    EXPECT_TRUE(child.IsNull());
}

TEST(ParticleModuleSet, BothReadsGiveBackWhatWasWritten)
{
    SetHolder written;
    FlipAll(written.set);
    // FlipAll has just switched emission off, so the curve and burst comparisons below also show
    // that a disabled module's body is stored and read.
    MinMaxCurveInit(written.set.emission.rateOverTime, kCurveModeRandomConstants, 8.0f);
    written.set.emission.rateOverTime.minScalar = 2.0f;
    written.set.emission.m_BurstCount = 1;
    written.set.emission.m_Bursts[0].time = 0.5f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // Every module wrote at least its switch: one byte padded to 4, the emission module its body
    // besides.
    EXPECT_GE(bytes.size(), kParticleModuleCount * 4);

    SetHolder streamed;
    ASSERT_TRUE(ReadValueFromMemory(streamed, bytes));
    ExpectSameSwitches(streamed.set, written.set);
    EXPECT_TRUE(MinMaxCurveEquals(streamed.set.emission.rateOverTime, written.set.emission.rateOverTime));
    EXPECT_EQ(streamed.set.emission.m_Bursts[0].time, 0.5f);

    SetHolder checked;
    CheckedRead(written, checked);
    ExpectSameSwitches(checked.set, written.set);
    EXPECT_TRUE(MinMaxCurveEquals(checked.set.emission.rateOverTime, written.set.emission.rateOverTime));
    EXPECT_EQ(checked.set.emission.m_BurstCount, 1);

    // The main module reads as on whatever the data holds.
    written.set.initial.enabled = false;
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    SetHolder again;
    ASSERT_TRUE(ReadValueFromMemory(again, bytes));
    EXPECT_TRUE(again.set.initial.enabled);
}

TEST(ParticleModuleSet, ModulesMissingFromTheDataKeepTheirDefaults)
{
    SetWithoutCustomData stored;
    stored.set.customData.enabled = true; // not stored: must not reach the target
    // The three stored switches set here are the opposite of their defaults, so the expectations
    // below hold only if they were really read. Noise is not stored and has to stay off.
    stored.set.shape.enabled = false;
    stored.set.lights.enabled = true;
    stored.set.trail.enabled = true;
    SetHolder target;
    CheckedRead(stored, target);
    EXPECT_FALSE(target.set.customData.enabled);
    EXPECT_FALSE(target.set.shape.enabled);
    EXPECT_TRUE(target.set.lights.enabled);
    EXPECT_TRUE(target.set.trail.enabled);
    EXPECT_FALSE(target.set.noise.enabled);
    EXPECT_TRUE(target.set.emission.enabled);
}

TEST(ParticleModuleSet, LabelsBackToZeroAfterDestruction)
{
    // Other objects may already hold allocations under this label, so the checks compare with this
    // count and not with zero.
    const size_t before = GetMemoryManager().GetLiveAllocationCount(kMemParticles);
    ParticleModuleSet* set = ParticleModuleSetCreate(kMemParticles);
    ASSERT_NE(set, nullptr);
    MinMaxCurveInit(set->emission.rateOverTime, kCurveModeRandomCurves, 3.0f);
    for (ParticleSystemEmissionBurst& burst : set->emission.m_Bursts)
        MinMaxCurveInit(burst.countCurve, kCurveModeCurve, 2.0f);
    // Requires at least kMaxEmissionBursts + 1 new live allocations, so the equality after the
    // destroy cannot pass merely because nothing was allocated.
    EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before + kMaxEmissionBursts);
    ParticleModuleSetDestroy(set);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
    ParticleModuleSetDestroy(nullptr);
}

TEST(ParticleModuleSet, TruncatedDataStaysSound)
{
    SetHolder written;
    FlipAll(written.set);
    written.set.emission.m_BurstCount = 8;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // A step of 7 moves the cut through every position within a 4-byte word: 0, 7, 14 and 21 leave
    // remainders 0, 3, 2 and 1. The cut stays below the full size, so the data is always
    // incomplete, and the first pass reads no bytes at all.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
    {
        dynamic_array<uint8_t> part(kMemTempAlloc);
        part.assign(bytes.begin(), bytes.begin() + cut);
        SetHolder target;
        // The result is deliberately not checked; what matters is the state the target is left in.
        // The burst count must stay within 0 and kMaxEmissionBursts wherever the data ends.
        ReadValueFromMemory(target, part);
        EXPECT_GE(target.set.emission.m_BurstCount, 0);
        EXPECT_LE(target.set.emission.m_BurstCount, kMaxEmissionBursts);
        EXPECT_TRUE(target.set.initial.enabled);
    }
}
