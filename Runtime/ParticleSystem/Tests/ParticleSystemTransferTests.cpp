/*
 * Checks how a particle system's settings are stored and read back, and which rules they keep on
 * the way. The round-trip tests fill one SystemHolder, write it, read the result into a second
 * holder and compare, once through StreamedRead and once through CheckedRead, since both paths
 * must agree. Tables of cases put the stored value beside the value expected after clamping, and
 * small structs that write older layouts drive the conversion of old data. The type-tree and remap
 * passes go through the same holder and are held to the same limits. The remaining tests cover
 * defaults and consistency rules, integrable curves, procedural capability and the advance of
 * playback time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemTransfer.h"
#include "Runtime/ParticleSystem/Tests/ParticleCheckedRead.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Used as input only. NaN compares unequal to itself, so an expected column holding it would fail
// EXPECT_EQ even on a correct read; the tables expect the bound that NaN is clamped to instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A system's stored contents as one value, each kind routed to its function.
struct SystemHolder
{
    ParticleSystemParameters parameters{kMemParticles};
    ParticleModuleSet modules{kMemParticles};
    // Filled by the two reads alone; the write, remap and type-tree branches below do not receive
    // it. Tests preset a flag here before a read to see whether the read sets, clears or keeps it.
    ParticleSystemReadFlags flags;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Only the branch that matches the transfer type is instantiated, so each function is
        // called with the one transfer class it is meant for. The last branch takes whatever is
        // not named above it, so a new kind of pass needs its own test before that point or it is
        // handled as a safe read.
        if constexpr (std::is_same_v<TransferFunction, StreamedBinaryWrite>)
            ParticleSystemTransferWrite(transfer, parameters, modules);
        else if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead>)
            ParticleSystemTransferRead(transfer, parameters, modules, flags);
        else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
            ParticleSystemTransferRemap(transfer, parameters, modules);
        else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
            ParticleSystemTransferTypeTree(transfer, parameters, modules);
        else
            ParticleSystemTransferSafeRead(transfer, parameters, modules, flags);
    }
};

// Round trip through plain bytes: the reader gets the buffer and no description of its layout, so
// both sides must have the same shape. The source is not const because writing clamps its members
// too. A failed ASSERT leaves only this helper, with the failure recorded; the calling test goes
// on and checks a target that was not read.
void StreamedRead(SystemHolder& written, SystemHolder& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    ASSERT_TRUE(ReadValueFromMemory(target, bytes));
}

// Gives the parameters values inside their limits, so that clamping does not disturb a comparison
// of the two sides. Values such as 7.25 and 1.5 are exact in binary floating point.
void ChangeEverything(SystemHolder& s)
{
    ParticleSystemParameters& p = s.parameters;
    MinMaxCurveInit(p.startDelay, kCurveModeCurve, 2.5f);
    p.lengthInSec = 7.25f;
    p.simulationSpeed = 1.5f;
    p.randomSeed = 0xC0FFEE;
    // The switch has to be off for the seed above to travel: with it on, the write puts 0 in the
    // seed's place and the read leaves the target's own seed alone.
    p.autoRandomSeed = false;
    p.looping = false;
    // With looping off, CheckConsistency would clear this again. The pair is set on purpose as
    // plain stored data, and the test that uses it does not run that check itself.
    p.prewarm = true;
    p.playOnAwake = false;
    p.useUnscaledTime = true;
    p.useRigidbodyForVelocity = false;
    p.stopAction = kParticleStopActionCallback;
    p.moveWithTransform = kParticleSimulationSpaceWorld;
    p.scalingMode = 2;
    s.modules.noise.enabled = true;
    s.modules.trail.enabled = true;
    s.modules.emission.m_BurstCount = 2;
    // Index 1 is the second burst, which the count of 2 just above puts in use, so the test also
    // sees that the read goes past the first burst.
    s.modules.emission.m_Bursts[1].cycleCount = 4;
}

// A curve with no closed-form integral: its last key comes before the end and it repeats.
void MakeUnintegrable(MinMaxCurve& curve)
{
    MinMaxCurveInit(curve, kCurveModeCurve, 1.0f);
    Keyframe keys[2] = {CurveKeyInit(0.0f, 0.0f), CurveKeyInit(0.7f, 1.0f)};
    AnimationCurve& max = MinMaxCurveEditMaxCurve(curve);
    // Keys at 0 and 0.7 leave the stretch from 0.7 to 1 to the post-infinity mode. With repeat set
    // there, the curve starts over inside the normalized range, which is what makes it
    // unintegrable for the procedural tests.
    AnimationCurveSetKeys(max, keys, 2);
    max.m_PostInfinity = kCurveInfinityRepeat;
    // Keys and infinity mode are edited directly through the reference, behind the back of the
    // MinMaxCurve, so its optimized state is refreshed once after both edits.
    MinMaxCurveUpdateOptimized(curve);
}
} // namespace

// Pins the order, names and types of the stored fields by walking the children of the type tree's
// root. Stored data depends on this layout, so a failure here means that the format changed and
// that the version and the conversions need thought, not just the table.
TEST(ParticleSystemTransfer, StoredLayout)
{
    SystemHolder holder;
    TypeTree tree;
    BuildTypeTreeOf(holder, "Base", tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root.GetNode().m_Version, kParticleSystemTransferVersion);
    // The order of the rows matters: the loop below moves through the tree's children in step with
    // this table, so a field inserted or moved shifts all rows after it.
    const struct
    {
        const char* name;
        const char* type;
    } fields[] = {{"lengthInSec", "float"},
                  {"simulationSpeed", "float"},
                  {"stopAction", "int"},
                  {"looping", "bool"},
                  {"prewarm", "bool"},
                  {"playOnAwake", "bool"},
                  {"useUnscaledTime", "bool"},
                  {"autoRandomSeed", "bool"},
                  {"useRigidbodyForVelocity", "bool"},
                  {"startDelay", "MinMaxCurve"},
                  {"moveWithTransform", "int"},
                  {"moveWithCustomTransform", "PPtr<Transform>"},
                  {"scalingMode", "int"},
                  {"randomSeed", "unsigned int"},
                  {"InitialModule", "InitialModule"},
                  {"ShapeModule", "ShapeModule"},
                  {"EmissionModule", "EmissionModule"}};
    TypeTreeIterator child = root.FirstChild();
    for (const auto& f : fields)
    {
        // Stops the test when the tree has fewer children than the table, since the lines below
        // would otherwise ask a null iterator for its name and type.
        ASSERT_FALSE(child.IsNull()) << f.name;
        EXPECT_STREQ(child.Name(), f.name);
        EXPECT_STREQ(child.Type(), f.type);
        child = child.Next();
    }
    // Six bools stand in a row from looping to this one, and the alignment flag sits on the last
    // of them so that the startDelay curve after it starts on an aligned position.
    EXPECT_NE(root.FindChild("useRigidbodyForVelocity").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    // Starts at 3 because the table has already consumed three modules: InitialModule, ShapeModule
    // and EmissionModule. The loop adds one for each remaining child, so the total can be compared
    // with the full module count.
    size_t modules = 3;
    const char* last = nullptr;
    const char* beforeLast = nullptr;
    // Carries on from the child where the table stopped and keeps the last two names seen. A
    // module added after CustomDataModule, or one put between it and TrailModule, changes those
    // names even if the count is adjusted.
    for (; !child.IsNull(); child = child.Next(), ++modules)
    {
        beforeLast = last;
        last = child.Name();
    }
    EXPECT_EQ(modules, kParticleModuleCount);
    EXPECT_STREQ(last, "CustomDataModule");
    EXPECT_STREQ(beforeLast, "TrailModule");
}

// Round trip of many changed settings at once through either reader. The source is compared after
// it was written, so both sides have been through a pass by then.
TEST(ParticleSystemTransfer, BothReadsGiveBackWhatWasWritten)
{
    SystemHolder written;
    ChangeEverything(written);
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked read" : "streamed read");
        SystemHolder target;
        if (checked)
            CheckedRead(written, target);
        else
            StreamedRead(written, target);
        EXPECT_TRUE(ParticleSystemParametersEqual(target.parameters, written.parameters));
        EXPECT_TRUE(target.modules.noise.enabled);
        EXPECT_TRUE(target.modules.trail.enabled);
        // Left off in the source; it shows that the read restores each module's own switch and
        // does not simply turn modules on.
        EXPECT_FALSE(target.modules.lights.enabled);
        EXPECT_EQ(target.modules.emission.m_BurstCount, 2);
        EXPECT_EQ(target.modules.emission.m_Bursts[1].cycleCount, 4);
        // A read reports that the state changed whatever the data holds; the renderer refresh test
        // below expects the same flag even for identical data.
        EXPECT_TRUE(target.flags.ParticleStateChangedByScript);
    }
}

// Stores a value outside its limits and expects the nearest limit after the read. Exact equality
// works because the clamp yields the limit itself: a cycle of 0.01 s becomes
// kParticleMinCycleLength, and a stop action of 7 becomes the callback action, the highest one.
// NaN ends at the lower bound, like a value that is too small.
TEST(ParticleSystemTransfer, StoredParametersAreClamped)
{
    const struct
    {
        const char* name;
        // Plain function pointers are enough because the lambdas capture nothing; a lambda with a
        // capture would not convert to this type.
        void (*set)(ParticleSystemParameters&);
        bool (*check)(const ParticleSystemParameters&);
    } cases[] = {
        {"short cycle", [](ParticleSystemParameters& p) { p.lengthInSec = 0.01f; },
         [](const ParticleSystemParameters& p) { return p.lengthInSec == kParticleMinCycleLength; }},
        {"long cycle", [](ParticleSystemParameters& p) { p.lengthInSec = 1e9f; },
         [](const ParticleSystemParameters& p) { return p.lengthInSec == kParticleMaxCycleLength; }},
        {"NaN cycle", [](ParticleSystemParameters& p) { p.lengthInSec = kNaN; },
         [](const ParticleSystemParameters& p) { return p.lengthInSec == kParticleMinCycleLength; }},
        {"negative speed", [](ParticleSystemParameters& p) { p.simulationSpeed = -1.0f; },
         [](const ParticleSystemParameters& p) { return p.simulationSpeed == 0.0f; }},
        {"fast speed", [](ParticleSystemParameters& p) { p.simulationSpeed = 500.0f; },
         [](const ParticleSystemParameters& p) { return p.simulationSpeed == kParticleMaxSimulationSpeed; }},
        {"stop action", [](ParticleSystemParameters& p) { p.stopAction = 7; },
         [](const ParticleSystemParameters& p) { return p.stopAction == kParticleStopActionCallback; }},
        {"negative stop action", [](ParticleSystemParameters& p) { p.stopAction = -2; },
         [](const ParticleSystemParameters& p) { return p.stopAction == kParticleStopActionNone; }},
        {"space", [](ParticleSystemParameters& p) { p.moveWithTransform = 5; },
         [](const ParticleSystemParameters& p)
         { return p.moveWithTransform == kParticleSimulationSpaceCustom; }},
        {"scaling", [](ParticleSystemParameters& p) { p.scalingMode = -1; },
         [](const ParticleSystemParameters& p) { return p.scalingMode == 0; }},
        {"start delay",
         [](ParticleSystemParameters& p) { MinMaxCurveInit(p.startDelay, kCurveModeConstant, -3.0f); },
         [](const ParticleSystemParameters& p)
         { return p.startDelay.scalar == 0.0f && p.startDelay.minScalar == 0.0f; }},
    };
    // Each case and reader gets fresh holders, so no value left from an earlier row can satisfy a
    // check. The cycle default of 5 and the scaling default of 1 also differ from the values
    // expected in their rows.
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SystemHolder written;
            c.set(written.parameters);
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            EXPECT_TRUE(c.check(target.parameters)) << c.name << (checked ? " (checked)" : " (streamed)");
        }
}

// The read compares incoming data with the live system and asks for a renderer refresh only when
// the simulation space or the scaling mode differs. Both holders start at the defaults, so the one
// change in a row is the whole difference.
TEST(ParticleSystemTransfer, RendererRefreshOnlyForSpaceOrScaling)
{
    const struct
    {
        const char* name;
        void (*change)(ParticleSystemParameters&);
        // Covers a request that is still pending when the read starts: the read may raise the flag
        // but must not lower it, or a refresh asked for earlier would be lost.
        bool alreadySet;
        bool refresh;
    } cases[] = {
        {"identical data", [](ParticleSystemParameters&) {}, false, false},
        {"identical data, flag set before", [](ParticleSystemParameters&) {}, true, true},
        {"simulation space", [](ParticleSystemParameters& p) { p.moveWithTransform = 1; }, false, true},
        {"scaling mode", [](ParticleSystemParameters& p) { p.scalingMode = 0; }, false, true},
        {"another field", [](ParticleSystemParameters& p) { p.looping = false; }, false, false},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SystemHolder written;
            c.change(written.parameters);
            SystemHolder live;
            // Has to happen before the read, which works on the flags as it finds them.
            live.flags.rendererNeedsRefresh = c.alreadySet;
            if (checked)
                CheckedRead(written, live);
            else
                StreamedRead(written, live);
            EXPECT_EQ(live.flags.rendererNeedsRefresh, c.refresh) << c.name << (checked ? " (checked)" : "");
            EXPECT_TRUE(live.flags.ParticleStateChangedByScript) << c.name;
        }
}

// Checks the defaults, then the two linked rules of CheckConsistency in turn. Other tests lean on
// these defaults, for instance when they expect a changed scaling mode to be noticed because it
// starts at 1.
TEST(ParticleSystemParameters, DefaultsAndConsistency)
{
    ParticleSystemParameters p;
    EXPECT_EQ(p.lengthInSec, 5.0f);
    EXPECT_EQ(p.simulationSpeed, 1.0f);
    EXPECT_TRUE(p.looping && p.playOnAwake && p.autoRandomSeed && p.useRigidbodyForVelocity);
    EXPECT_FALSE(p.prewarm || p.useUnscaledTime);
    EXPECT_EQ(p.scalingMode, 1);
    EXPECT_EQ(p.startDelay.scalar, 0.0f);

    // Looping is on by default, so prewarm is allowed to stay, and the price is the start delay:
    // random constants of 2 collapse to a constant 0.
    p.prewarm = true;
    MinMaxCurveInit(p.startDelay, kCurveModeRandomConstants, 2.0f);
    p.CheckConsistency();
    EXPECT_TRUE(p.prewarm);
    EXPECT_EQ(p.startDelay.minMaxState, kCurveModeConstant) << "prewarm takes the start delay away";
    EXPECT_EQ(p.startDelay.scalar, 0.0f);
    // Turning looping off takes away what prewarm needs, so the second call clears prewarm instead
    // of keeping it.
    p.looping = false;
    p.CheckConsistency();
    EXPECT_FALSE(p.prewarm) << "prewarm needs looping";
}

namespace
{
// The main module as data of version 1 stored it: the emitter-velocity multiplier was its field.
struct StoredInitialModuleVersion1
{
    // Defaults to on so that the test can tell that the main module itself was read from the old
    // data, besides the multiplier.
    bool enabled = true;
    float inheritVelocity = 0.0f;
    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This version number belongs to the module, not to the system. It is what lets the reader
        // recognise the multiplier below as old data that has to be moved.
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        // Pads after the single bool so that the float that follows is aligned.
        transfer.Align();
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};

// A system of that time: the parameters and a main module, no inherit-velocity module yet.
struct StoredSystemVersion1
{
    ParticleSystemParameters parameters{kMemParticles};
    StoredInitialModuleVersion1 initial;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The system carries the current version while its main module carries version 1, so the
        // test exercises the module's conversion alone and none of the conversions of the system's
        // own parameters.
        transfer.SetVersion(kParticleSystemTransferVersion);
        // Called directly and not through transfer.Transfer with a name, so the parameters become
        // fields of the system itself. This matches the real layout, where lengthInSec is a direct
        // child of the root.
        parameters.Transfer(transfer);
        transfer.Transfer(initial, "InitialModule");
    }
};
} // namespace

// Old main modules held the multiplier as a plain number; the read turns a positive one into an
// enabled inherit-velocity module with a constant curve. For 0.5 the module comes back enabled, in
// initial mode, with both scalars at 0.5, and the legacy field is back at 0. Zero, negative and
// NaN multipliers leave the module disabled with a curve of 0.
TEST(ParticleSystemTransfer, OldMainModuleInheritVelocityMovesToItsModule)
{
    const struct
    {
        const char* name;
        float stored;
        bool enabled;
        float scalar;
    } cases[] = {
        {"half", 0.5f, true, 0.5f},
        {"zero stays as read", 0.0f, false, 0.0f},
        {"negative stays as read", -2.0f, false, 0.0f},
        {"NaN stays as read", kNaN, false, 0.0f},
        {"huge is clamped like the stored curve", 1e30f, true, kParticleCurveSignedLimit},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredSystemVersion1 stored;
        stored.initial.inheritVelocity = c.stored;
        SystemHolder target;
        // Only the checked read is used: the stored struct has a different shape from the target,
        // and the streamed read has nothing but bytes to go by.
        CheckedRead(stored, target);
        const InheritVelocityModule& module = target.modules.inheritVelocity;
        EXPECT_EQ(module.enabled, c.enabled);
        EXPECT_EQ(module.m_Curve.minMaxState, kCurveModeConstant);
        EXPECT_EQ(module.m_Curve.scalar, c.scalar);
        EXPECT_EQ(module.m_Curve.minScalar, c.scalar);
        EXPECT_EQ(module.m_Mode, kInheritVelocityInitial);
        EXPECT_TRUE(target.modules.initial.enabled);
        // The converted value has to be consumed, because a remainder would look like stored data
        // to the next read and overwrite the module again.
        EXPECT_EQ(target.modules.initial.legacyInheritVelocity, 0.0f) << "nothing left for a later read";
    }
}

// Guards the other side of the conversion: data in the current layout has no multiplier, so the
// read must leave the inherit-velocity module as stored.
TEST(ParticleSystemTransfer, CurrentDataNeverConvertsTheMultiplier)
{
    SystemHolder written;
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked read" : "streamed read");
        SystemHolder target;
        // A value left behind by someone else is not taken for stored data.
        target.modules.initial.legacyInheritVelocity = 0.75f;
        if (checked)
            CheckedRead(written, target);
        else
            StreamedRead(written, target);
        // Had the read trusted the 0.75 left in the target, the module would now be enabled with a
        // scalar of 0.75, just as 0.5 is converted in the test above. The field has to be reset
        // before the decision, not only after it.
        EXPECT_FALSE(target.modules.inheritVelocity.enabled);
        EXPECT_EQ(target.modules.inheritVelocity.m_Curve.scalar, 0.0f);
        EXPECT_EQ(target.modules.initial.legacyInheritVelocity, 0.0f);
    }
}

// Modes are held to the range from initial to current, and both scalars to plus or minus
// kParticleCurveSignedLimit. Because the range is signed, NaN goes to the negative limit here and
// not to 0: the lower bound decides, whatever its sign.
TEST(ParticleSystemTransfer, InheritVelocitySettingsAreClamped)
{
    const struct
    {
        const char* name;
        int32_t mode;
        float scalar;
        float minScalar;
        // Expected values after the read, in the same order as the three stored values before
        // them.
        int32_t readMode;
        float readScalar;
        float readMinScalar;
    } cases[] = {
        {"in range", kInheritVelocityCurrent, -3.0f, 2.0f, kInheritVelocityCurrent, -3.0f, 2.0f},
        {"mode 5", 5, 1.0f, 1.0f, kInheritVelocityCurrent, 1.0f, 1.0f},
        {"negative mode", -4, 1.0f, 1.0f, kInheritVelocityInitial, 1.0f, 1.0f},
        {"large scalars", 0, 200000.0f, -200000.0f, 0, kParticleCurveSignedLimit, -kParticleCurveSignedLimit},
        {"NaN scalar", 0, kNaN, 1.0f, 0, -kParticleCurveSignedLimit, 1.0f},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            InheritVelocityModule& stored = written.modules.inheritVelocity;
            stored.enabled = true;
            stored.m_Mode = c.mode;
            // Two random constants make both scalars meaningful. Init takes a single value, so the
            // scalars are then assigned one by one, which also lets out-of-range numbers and NaN
            // in just as they stand.
            MinMaxCurveInit(stored.m_Curve, kCurveModeRandomConstants, 0.0f);
            stored.m_Curve.scalar = c.scalar;
            stored.m_Curve.minScalar = c.minScalar;
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            const InheritVelocityModule& read = target.modules.inheritVelocity;
            EXPECT_TRUE(read.enabled);
            EXPECT_EQ(read.m_Mode, c.readMode);
            EXPECT_EQ(read.m_Curve.minMaxState, kCurveModeRandomConstants);
            EXPECT_EQ(read.m_Curve.scalar, c.readScalar);
            EXPECT_EQ(read.m_Curve.minScalar, c.readMinScalar);
        }
}

// Checks that each velocity curve comes back in its own place and with its raw value. The -250000
// of y and the 300000 of orbitalOffsetZ lie beyond the limit that the inherit-velocity curve is
// clamped to, so a clamp added here by analogy would fail.
TEST(ParticleSystemTransfer, VelocitySettingsSurviveBothReadsUnclamped)
{
    // Each case changes one curve off its default; nothing the velocity module stores is clamped.
    const struct
    {
        const char* name;
        // A pointer to member names the curve under test, so that one loop body can set it, read
        // it back and tell it apart from the others.
        MinMaxCurve VelocityModule::*curve;
        uint32_t mode;
        float scalar;
        float minScalar;
    } cases[] = {
        {"x", &VelocityModule::x, kCurveModeConstant, -7.5f, -7.5f},
        {"y", &VelocityModule::y, kCurveModeRandomConstants, 3.0f, -250000.0f},
        {"z", &VelocityModule::z, kCurveModeCurve, 2.0f, 2.0f},
        {"orbitalX", &VelocityModule::orbitalX, kCurveModeConstant, 1.5f, 1.5f},
        {"orbitalY", &VelocityModule::orbitalY, kCurveModeRandomConstants, -2.0f, 4.0f},
        {"orbitalZ", &VelocityModule::orbitalZ, kCurveModeConstant, 0.25f, 0.25f},
        {"orbitalOffsetX", &VelocityModule::orbitalOffsetX, kCurveModeConstant, 9.0f, 9.0f},
        {"orbitalOffsetY", &VelocityModule::orbitalOffsetY, kCurveModeCurve, -1.0f, -1.0f},
        {"orbitalOffsetZ", &VelocityModule::orbitalOffsetZ, kCurveModeConstant, 300000.0f, 300000.0f},
        {"radial", &VelocityModule::radial, kCurveModeRandomConstants, 0.5f, -0.5f},
        {"speedModifier", &VelocityModule::speedModifier, kCurveModeConstant, -3.0f, -3.0f},
    };
    const VelocityModule fresh;
    EXPECT_FALSE(fresh.enabled);
    EXPECT_FALSE(fresh.inWorldSpace);
    for (const auto& c : cases)
    {
        const MinMaxCurve& curve = fresh.*c.curve;
        EXPECT_EQ(curve.minMaxState, kCurveModeConstant) << c.name;
        // The speed modifier is a factor and starts at 1, where it changes nothing; the other
        // curves are added amounts and start at 0.
        const float value = c.curve == &VelocityModule::speedModifier ? 1.0f : 0.0f;
        EXPECT_EQ(curve.scalar, value) << c.name;
        EXPECT_EQ(curve.minScalar, value) << c.name;
    }
    // Eleven curves, two spaces and two readers make 44 round trips. The space takes part so that
    // the bool is seen to survive in both states.
    for (const auto& c : cases)
        for (bool worldSpace : {false, true})
            for (bool checked : {false, true})
            {
                SCOPED_TRACE(std::string(c.name) + (worldSpace ? " world" : " local") +
                             (checked ? " (checked)" : " (streamed)"));
                SystemHolder written;
                VelocityModule& stored = written.modules.velocity;
                stored.enabled = true;
                stored.inWorldSpace = worldSpace;
                MinMaxCurve& curve = stored.*c.curve;
                MinMaxCurveInit(curve, c.mode, c.scalar);
                // Init has just one value to give, so the lower scalar is set afterwards, and the
                // optimized state is updated last so that it covers both.
                curve.minScalar = c.minScalar;
                MinMaxCurveUpdateOptimized(curve);
                SystemHolder target;
                if (checked)
                    CheckedRead(written, target);
                else
                    StreamedRead(written, target);
                const VelocityModule& read = target.modules.velocity;
                EXPECT_TRUE(read.enabled);
                EXPECT_EQ(read.inWorldSpace, worldSpace);
                // Compared with the table and not with the written curve: a pass that clamped the
                // source as well would make the two sides equal and hide the change.
                EXPECT_EQ((read.*c.curve).scalar, c.scalar);
                EXPECT_EQ((read.*c.curve).minScalar, c.minScalar);
                EXPECT_EQ((read.*c.curve).minMaxState, c.mode);
                const VelocityModule defaults;
                // Looks at all the curves, not just the changed one. The one under test must equal
                // what was written and the others must still be at their defaults, so two curves
                // swapped in the transfer are caught: orbitalX arriving in orbitalY would fail on
                // both.
                for (const auto& other : cases)
                    EXPECT_TRUE(MinMaxCurveEquals(read.*other.curve,
                                                  other.curve == c.curve ? curve : defaults.*other.curve))
                        << other.name;
            }
}

// First pins the defaults of the trail module, then stores values inside, above and below the
// limits and NaN. Each row is checked on the module that was read and on the one that was written,
// because the write clamps its source too.
TEST(ParticleSystemTransfer, TrailSettingsAreClampedByEveryPass)
{
    const TrailModule fresh;
    EXPECT_FALSE(fresh.enabled);
    EXPECT_EQ(fresh.mode, kTrailModePerParticle);
    EXPECT_EQ(fresh.ratio, 1.0f);
    EXPECT_EQ(fresh.lifetime.scalar, 1.0f);
    EXPECT_EQ(fresh.minVertexDistance, 0.2f);
    EXPECT_EQ(fresh.ribbonCount, 1);
    EXPECT_TRUE(fresh.dieWithParticles && fresh.sizeAffectsWidth && fresh.inheritParticleColor);
    EXPECT_FALSE(fresh.worldSpace || fresh.sizeAffectsLifetime || fresh.generateLightingData ||
                 fresh.splitSubEmitterRibbons || fresh.needsReset);
    EXPECT_EQ(fresh.widthOverTrail.scalar, 1.0f);
    EXPECT_EQ(fresh.colorOverLifetime.minMaxState, kGradientModeColor);

    const struct
    {
        const char* name;
        // Nine stored values come first and the nine expected ones follow in the same order. In
        // the row "above", mode 4 becomes 1, texture mode 9 becomes 3 and ratio 3 becomes 1, while
        // a ribbon count of 7, a vertex distance of 8 and widths of 9 and 6 pass through: those
        // have a lower bound only as far as the rows show.
        int32_t mode, textureMode, ribbonCount;
        float ratio, lifetime, minLifetime, minVertexDistance, width, minWidth;
        int32_t readMode, readTextureMode, readRibbonCount;
        float readRatio, readLifetime, readMinLifetime, readMinVertexDistance, readWidth, readMinWidth;
    } cases[] = {
        {"in range", 1, 2, 3, 0.5f, 0.25f, 0.75f, 1.5f, 2.0f, 0.5f, 1, 2, 3, 0.5f, 0.25f, 0.75f, 1.5f, 2.0f,
         0.5f},
        {"above", 4, 9, 7, 3.0f, 2.0f, 5.0f, 8.0f, 9.0f, 6.0f, 1, 3, 7, 1.0f, 1.0f, 1.0f, 8.0f, 9.0f, 6.0f},
        {"below", -2, -1, -5, -1.0f, -0.5f, -2.0f, -3.0f, -4.0f, -1.0f, 0, 0, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
         0.0f},
        {"NaN", 0, 0, 0, kNaN, kNaN, 0.5f, kNaN, kNaN, kNaN, 0, 0, 1, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            TrailModule& stored = written.modules.trail;
            stored.enabled = true;
            stored.mode = c.mode;
            stored.textureMode = c.textureMode;
            stored.ribbonCount = c.ribbonCount;
            stored.ratio = c.ratio;
            // The mode with two constants gives the lifetime a separate lower value, so the row
            // can show that each scalar is clamped by itself: NaN becomes 0 while the 0.5 beside
            // it stays.
            MinMaxCurveInit(stored.lifetime, kCurveModeRandomConstants, 0.0f);
            stored.lifetime.scalar = c.lifetime;
            stored.lifetime.minScalar = c.minLifetime;
            stored.minVertexDistance = c.minVertexDistance;
            MinMaxCurveInit(stored.widthOverTrail, kCurveModeRandomConstants, 0.0f);
            stored.widthOverTrail.scalar = c.width;
            stored.widthOverTrail.minScalar = c.minWidth;
            stored.worldSpace = true;
            // The switches here and on the lines around it are set to the opposite of the defaults
            // checked above, so each one must really be read for the test to pass.
            stored.dieWithParticles = stored.sizeAffectsWidth = stored.inheritParticleColor = false;
            stored.sizeAffectsLifetime = stored.generateLightingData = stored.splitSubEmitterRibbons = true;
            MinMaxGradientInit(stored.colorOverTrail, kGradientModeRandomColors);
            stored.colorOverTrail.minColor = StoredColorRGBAf{0.25f, 0.5f, 0.75f, 1.0f};
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            // Same expectations for both ends of the trip: the target proves the read, the source
            // proves that writing left its members in range.
            for (const TrailModule* trail : {&target.modules.trail, &written.modules.trail})
            {
                SCOPED_TRACE(trail == &stored ? "written" : "read");
                EXPECT_TRUE(trail->enabled);
                EXPECT_EQ(trail->mode, c.readMode);
                EXPECT_EQ(trail->textureMode, c.readTextureMode);
                EXPECT_EQ(trail->ribbonCount, c.readRibbonCount);
                EXPECT_EQ(trail->ratio, c.readRatio);
                EXPECT_EQ(trail->lifetime.scalar, c.readLifetime);
                EXPECT_EQ(trail->lifetime.minScalar, c.readMinLifetime);
                EXPECT_EQ(trail->minVertexDistance, c.readMinVertexDistance);
                EXPECT_EQ(trail->widthOverTrail.scalar, c.readWidth);
                EXPECT_EQ(trail->widthOverTrail.minScalar, c.readMinWidth);
            }
            const TrailModule& read = target.modules.trail;
            EXPECT_TRUE(read.worldSpace && read.sizeAffectsLifetime && read.generateLightingData &&
                        read.splitSubEmitterRibbons);
            EXPECT_FALSE(read.dieWithParticles || read.sizeAffectsWidth || read.inheritParticleColor);
            EXPECT_TRUE(MinMaxGradientEquals(read.colorOverTrail, stored.colorOverTrail));
            EXPECT_TRUE(MinMaxGradientEquals(read.colorOverLifetime, stored.colorOverLifetime));
            // Holds in each row, even where the mode is unchanged, because the target starts in
            // local space and the stored trail is in world space.
            EXPECT_TRUE(read.needsReset) << "the space changed, so the old trails go";
        }
}

// Existing trails are thrown away only when the mode or the space differs from the live module, so
// that an unrelated edit does not wipe them.
TEST(ParticleSystemTransfer, TrailResetOnlyWhenModeOrSpaceChanges)
{
    const struct
    {
        const char* name;
        int32_t mode;
        bool worldSpace;
        bool reset;
    } cases[] = {
        {"same", kTrailModePerParticle, false, false},
        {"mode", kTrailModeRibbon, false, true},
        {"space", kTrailModePerParticle, true, true},
        {"mode 5", 5, false, true},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            written.modules.trail.mode = c.mode;
            written.modules.trail.worldSpace = c.worldSpace;
            // A changed field that must not cause a reset. It differs from the default of 1 in
            // each row, including "same", where no reset is expected.
            written.modules.trail.ratio = 0.5f;
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            EXPECT_EQ(target.modules.trail.ratio, 0.5f);
            EXPECT_EQ(target.modules.trail.needsReset, c.reset);
            // Both arguments must have the same type for std::min to deduce it, hence the cast.
            // Mode 5 comes back as ribbon, and since the live mode was per particle, that counts
            // as a change.
            EXPECT_EQ(target.modules.trail.mode, std::min(c.mode, int32_t(kTrailModeRibbon)));
            // Writing stores the mode as it stands, then clamps the member like every pass.
            EXPECT_EQ(written.modules.trail.needsReset, c.mode > kTrailModeRibbon);
        }
}

// Same scheme as the trail test, for the texture sheet. The defaults matter to callers as well: a
// fresh module has a 1 by 1 sheet, one cycle and a single empty sprite slot.
TEST(ParticleSystemTransfer, TextureSheetSettingsAreClampedByEveryPass)
{
    const UVModule fresh;
    EXPECT_FALSE(fresh.enabled || fresh.mainTextureSet);
    EXPECT_EQ(fresh.mode, kUVModeTileSheet);
    EXPECT_EQ(fresh.frameOverTime.minMaxState, kCurveModeCurve);
    EXPECT_EQ(fresh.frameOverTime.scalar, kParticleFrameCurveLimit);
    EXPECT_EQ(fresh.startFrame.minMaxState, kCurveModeConstant);
    EXPECT_EQ(fresh.startFrame.scalar, 0.0f);
    EXPECT_EQ(fresh.tilesX, 1);
    EXPECT_EQ(fresh.tilesY, 1);
    EXPECT_EQ(fresh.cycles, 1.0f);
    EXPECT_EQ(fresh.uvChannelMask, -1);
    EXPECT_TRUE(fresh.randomRow);
    // Has to be an ASSERT because the next line indexes the first sprite and must not run on an
    // empty array.
    ASSERT_EQ(fresh.sprites.size(), 1u);
    EXPECT_EQ(fresh.sprites[0].sprite.GetInstanceID(), 0);

    const struct
    {
        const char* name;
        // The row index and the channel mask have no expected column further down, since the read
        // returns them as stored.
        int32_t mode, tilesX, tilesY, animationType, rowIndex, uvChannelMask;
        float cycles, flipU, flipV, frame, startFrame;
        // Expected after a pass. The row "above" keeps its 8 by 9 tiles and its 9 cycles, which
        // have no upper bound there, but the flips drop to 1, and even a start frame of exactly 1
        // is brought to kParticleFrameCurveLimit. The row "below" raises tiles of 0 and -6 to 1,
        // and 0.5 cycles to 1.
        int32_t readMode, readTilesX, readTilesY, readAnimationType;
        float readCycles, readFlipU, readFlipV, readFrame, readStartFrame;
    } cases[] = {
        {"in range", 1, 4, 3, 1, 2,    5,     2.5f,  0.25f, 0.75f, 0.5f,
         0.125f,     1, 4, 3, 1, 2.5f, 0.25f, 0.75f, 0.5f,  0.125f},
        {"above",
         7,
         8,
         9,
         3,
         40,
         0x3F,
         9.0f,
         4.0f,
         2.0f,
         3.0f,
         1.0f,
         1,
         8,
         9,
         1,
         9.0f,
         1.0f,
         1.0f,
         kParticleFrameCurveLimit,
         kParticleFrameCurveLimit},
        {"below", -1, 0, -6, -2, -3,   -1,   0.5f, -1.0f, -0.5f, -2.0f,
         -0.25f,  0,  1, 1,  0,  1.0f, 0.0f, 0.0f, 0.0f,  0.0f},
        {"NaN", 0, 1, 1, 0, 0, 0, kNaN, kNaN, kNaN, kNaN, kNaN, 0, 1, 1, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            UVModule& stored = written.modules.uv;
            stored.enabled = true;
            stored.mode = c.mode;
            stored.tilesX = c.tilesX;
            stored.tilesY = c.tilesY;
            stored.animationType = c.animationType;
            stored.rowIndex = c.rowIndex;
            stored.uvChannelMask = c.uvChannelMask;
            stored.cycles = c.cycles;
            stored.flipU = c.flipU;
            stored.flipV = c.flipV;
            stored.randomRow = false;
            MinMaxCurveInit(stored.frameOverTime, kCurveModeConstant, 0.0f);
            // Both scalars get the same number so that one expected column can serve for the two
            // checks below.
            stored.frameOverTime.scalar = stored.frameOverTime.minScalar = c.frame;
            MinMaxCurveInit(stored.startFrame, kCurveModeRandomConstants, 0.0f);
            stored.startFrame.scalar = c.startFrame;
            // A fresh module has one slot, so a count of 3 after the read shows that the stored
            // array replaced the default one and was not merged with it.
            stored.sprites.resize(3);
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            const UVModule& read = target.modules.uv;
            EXPECT_TRUE(read.enabled);
            EXPECT_EQ(read.mode, c.readMode);
            EXPECT_EQ(read.tilesX, c.readTilesX);
            EXPECT_EQ(read.tilesY, c.readTilesY);
            EXPECT_EQ(read.animationType, c.readAnimationType);
            // A valid row depends on the number of tiles, so the transfer leaves it alone: row 40
            // of a sheet with 9 rows comes back as 40, and only CheckConsistency brings it down to
            // 8.
            EXPECT_EQ(read.rowIndex, c.rowIndex) << "the row waits for the consistency check";
            EXPECT_EQ(read.uvChannelMask, c.uvChannelMask);
            EXPECT_EQ(read.cycles, c.readCycles);
            EXPECT_EQ(read.flipU, c.readFlipU);
            EXPECT_EQ(read.flipV, c.readFlipV);
            EXPECT_FALSE(read.randomRow);
            EXPECT_EQ(read.frameOverTime.scalar, c.readFrame);
            EXPECT_EQ(read.frameOverTime.minScalar, c.readFrame);
            EXPECT_EQ(read.startFrame.scalar, c.readStartFrame);
            EXPECT_EQ(read.sprites.size(), 3u);
            EXPECT_EQ(stored.cycles, c.readCycles) << "the write clamps the member too";
        }
}

// Rows run from 0 to tilesY - 1. With 3 rows, index 3 is one too far and becomes 2, and -4 becomes
// 0; with a single row, 99 can only become 0.
TEST(ParticleSystemTransfer, TextureSheetRowStaysOnTheSheet)
{
    const struct
    {
        int32_t rowIndex, tilesY, expected;
    } cases[] = {{-4, 3, 0}, {0, 3, 0}, {2, 3, 2}, {3, 3, 2}, {99, 1, 0}};
    for (const auto& c : cases)
    {
        UVModule module;
        module.rowIndex = c.rowIndex;
        module.tilesY = c.tilesY;
        module.CheckConsistency();
        EXPECT_EQ(module.rowIndex, c.expected) << c.rowIndex << " of " << c.tilesY;
    }
}

// Checks the angular-speed curves of both rotation modules together. The member called curve holds
// the z axis and is the one with a nonzero default speed; x and y start at 0.
TEST(ParticleSystemTransfer, RotationSettingsSurviveBothReads)
{
    const RotationModule rotation;
    const RotationBySpeedModule bySpeed;
    for (const MinMaxCurve* curve : {&rotation.curve, &bySpeed.curve})
        EXPECT_EQ(curve->scalar, kParticleDefaultAngularSpeed);
    for (const MinMaxCurve* curve : {&rotation.x, &rotation.y, &bySpeed.x, &bySpeed.y})
        EXPECT_EQ(curve->scalar, 0.0f);
    EXPECT_FALSE(rotation.separateAxes || bySpeed.separateAxes || rotation.enabled || bySpeed.enabled);
    EXPECT_EQ(bySpeed.range.x, 0.0f);
    EXPECT_EQ(bySpeed.range.y, 1.0f);

    const struct
    {
        const char* name;
        // The last two columns are the range expected after a pass. Each end is raised to 0 by
        // itself: -3 to 5 becomes 0 to 5, and NaN to -1 becomes 0 to 0.
        float x, y, z, rangeLo, rangeHi, readLo, readHi;
    } cases[] = {
        {"in range", 1.0f, -2.0f, 3.0f, 0.5f, 4.0f, 0.5f, 4.0f},
        {"negative range", -500000.0f, 0.0f, 250000.0f, -3.0f, 5.0f, 0.0f, 5.0f},
        {"NaN range", 0.0f, 7.0f, -1.0f, kNaN, -1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            RotationModule& r = written.modules.rotation;
            RotationBySpeedModule& b = written.modules.rotationBySpeed;
            r.enabled = b.enabled = r.separateAxes = b.separateAxes = true;
            MinMaxCurveInit(r.x, kCurveModeConstant, c.x);
            MinMaxCurveInit(r.y, kCurveModeRandomConstants, c.y);
            MinMaxCurveInit(r.curve, kCurveModeCurve, c.z);
            // The second module gets the same three numbers on other axes and in other modes. If
            // the two modules or two of their axes were mixed up in the transfer, the comparisons
            // below would not match.
            MinMaxCurveInit(b.x, kCurveModeRandomCurves, c.z);
            MinMaxCurveInit(b.y, kCurveModeConstant, c.x);
            MinMaxCurveInit(b.curve, kCurveModeRandomConstants, c.y);
            b.range = Vector2f(c.rangeLo, c.rangeHi);
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            const RotationModule& rr = target.modules.rotation;
            const RotationBySpeedModule& rb = target.modules.rotationBySpeed;
            EXPECT_TRUE(rr.enabled && rb.enabled && rr.separateAxes && rb.separateAxes);
            EXPECT_TRUE(MinMaxCurveEquals(rr.x, r.x));
            EXPECT_TRUE(MinMaxCurveEquals(rr.y, r.y));
            EXPECT_TRUE(MinMaxCurveEquals(rr.curve, r.curve));
            EXPECT_TRUE(MinMaxCurveEquals(rb.x, b.x));
            EXPECT_TRUE(MinMaxCurveEquals(rb.y, b.y));
            EXPECT_TRUE(MinMaxCurveEquals(rb.curve, b.curve));
            // Checked against the table, since -500000 would still equal the source if both sides
            // had been clamped alike.
            EXPECT_EQ(rr.x.scalar, c.x) << "angular speeds are not clamped";
            EXPECT_EQ(rb.range.x, c.readLo);
            EXPECT_EQ(rb.range.y, c.readHi);
            // The range is the one part of these modules that is limited, and here the source is
            // seen to be limited by its own write.
            EXPECT_EQ(b.range.x, c.readLo) << "the write clamps the member too";
        }
}

// Counterpart of the rotation test for the two size modules. Their curves start in curve mode with
// a factor of 1, and the speed range starts at 0 to 1.
TEST(ParticleSystemTransfer, SizeSettingsSurviveBothReads)
{
    const SizeModule size;
    const SizeBySpeedModule bySpeed;
    for (const MinMaxCurve* curve : {&size.curve, &size.y, &size.z, &bySpeed.curve, &bySpeed.y, &bySpeed.z})
    {
        EXPECT_EQ(curve->minMaxState, kCurveModeCurve);
        EXPECT_EQ(curve->scalar, 1.0f);
    }
    EXPECT_FALSE(size.separateAxes || bySpeed.separateAxes || size.enabled || bySpeed.enabled);
    EXPECT_EQ(bySpeed.range.x, 0.0f);
    EXPECT_EQ(bySpeed.range.y, 1.0f);

    const struct
    {
        const char* name;
        // The ends of the range are limited separately and are not sorted: 2 to NaN comes back as
        // 2 to 0, with the lower end above the upper one. Code that divides by the width of the
        // range has to expect that, and equal ends as well.
        float a, b, rangeLo, rangeHi, readLo, readHi;
    } cases[] = {
        {"in range", 2.0f, 0.5f, 1.0f, 3.0f, 1.0f, 3.0f},
        {"negative range", -4.0f, 300000.0f, -2.0f, -7.0f, 0.0f, 0.0f},
        {"NaN range", 0.0f, 1.5f, 2.0f, kNaN, 2.0f, 0.0f},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            SizeModule& sz = written.modules.size;
            SizeBySpeedModule& sb = written.modules.sizeBySpeed;
            sz.enabled = sb.enabled = sz.separateAxes = sb.separateAxes = true;
            // Between them the six curves use the four curve modes, so each form of stored curve
            // passes through a size module at least once.
            MinMaxCurveInit(sz.curve, kCurveModeConstant, c.a);
            MinMaxCurveInit(sz.y, kCurveModeRandomConstants, c.b);
            MinMaxCurveInit(sz.z, kCurveModeRandomCurves, c.a);
            MinMaxCurveInit(sb.curve, kCurveModeRandomConstants, c.a);
            MinMaxCurveInit(sb.y, kCurveModeConstant, c.b);
            MinMaxCurveInit(sb.z, kCurveModeCurve, c.b);
            sb.range = Vector2f(c.rangeLo, c.rangeHi);
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            const SizeModule& rz = target.modules.size;
            const SizeBySpeedModule& rb = target.modules.sizeBySpeed;
            EXPECT_TRUE(rz.enabled && rb.enabled && rz.separateAxes && rb.separateAxes);
            EXPECT_TRUE(MinMaxCurveEquals(rz.curve, sz.curve));
            EXPECT_TRUE(MinMaxCurveEquals(rz.y, sz.y));
            EXPECT_TRUE(MinMaxCurveEquals(rz.z, sz.z));
            EXPECT_TRUE(MinMaxCurveEquals(rb.curve, sb.curve));
            EXPECT_TRUE(MinMaxCurveEquals(rb.y, sb.y));
            EXPECT_TRUE(MinMaxCurveEquals(rb.z, sb.z));
            // The row "negative range" stores -4 here, and it has to come back as -4: negative
            // factors are data like any other.
            EXPECT_EQ(rz.curve.scalar, c.a) << "size factors are not clamped";
            EXPECT_EQ(rb.range.x, c.readLo);
            EXPECT_EQ(rb.range.y, c.readHi);
            EXPECT_EQ(sb.range.y, c.readHi) << "the write clamps the member too";
        }
}

// The four overlap actions are limited to 0 through 2 and the radius scale to a positive minimum.
// The row "out of range" takes the actions -1, 3, 40 and -9 to 0, 2, 2 and 0, and a scale of 0 to
// kTriggerMinRadiusScale.
TEST(ParticleSystemTransfer, TriggerSettingsAreClampedByEveryPass)
{
    const TriggerModule fresh;
    EXPECT_FALSE(fresh.enabled);
    EXPECT_EQ(fresh.inside, kOverlapActionKill);
    EXPECT_EQ(fresh.outside, kOverlapActionIgnore);
    EXPECT_EQ(fresh.enter, kOverlapActionIgnore);
    EXPECT_EQ(fresh.exit, kOverlapActionIgnore);
    EXPECT_EQ(fresh.radiusScale, 1.0f);
    // An instance ID of 0 is an empty reference, so a fresh module has no shapes to test against.
    for (const PPtr<Component>& shape : fresh.collisionShapes)
        EXPECT_EQ(shape.GetInstanceID(), 0);

    const struct
    {
        const char* name;
        int32_t inside, outside, enter, exit;
        float radiusScale;
        int32_t readInside, readOutside, readEnter, readExit;
        float readRadiusScale;
    } cases[] = {
        {"in range", 0, 2, 1, 2, 2.5f, 0, 2, 1, 2, 2.5f},
        {"out of range", -1, 3, 40, -9, 0.0f, 0, 2, 2, 0, kTriggerMinRadiusScale},
        {"NaN radius", 2, 0, 0, 1, kNaN, 2, 0, 0, 1, kTriggerMinRadiusScale},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            TriggerModule& stored = written.modules.trigger;
            stored.enabled = true;
            stored.inside = c.inside;
            stored.outside = c.outside;
            stored.enter = c.enter;
            stored.exit = c.exit;
            stored.radiusScale = c.radiusScale;
            SystemHolder target;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            // The source is checked beside the target because the write limits its own members as
            // well.
            for (const TriggerModule* trigger : {&target.modules.trigger, &written.modules.trigger})
            {
                SCOPED_TRACE(trigger == &stored ? "written" : "read");
                EXPECT_TRUE(trigger->enabled);
                EXPECT_EQ(trigger->inside, c.readInside);
                EXPECT_EQ(trigger->outside, c.readOutside);
                EXPECT_EQ(trigger->enter, c.readEnter);
                EXPECT_EQ(trigger->exit, c.readExit);
                EXPECT_EQ(trigger->radiusScale, c.readRadiusScale);
            }
        }
}

// The reads and the write are tested above; the type-tree pass and the reference remapping clamp the
// same members right after their fields, so a module holding values out of range leaves either pass
// with them in range (NaN at the lower bound) and the trail marked for a reset on a clamped mode.
class KeepingRemapper : public GenerateIDFunctor
{
public:
    // Returns the ID it was given, so the pass leaves references as they are and any change seen
    // afterwards comes from the clamping.
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override { return oldInstanceID; }
};

// Neither pass is meant to carry setting values, yet both run the same transfer code and so change
// the live object. Each row is set on one system, put through one pass and checked in place, with
// no second holder.
TEST(ParticleSystemTransfer, TheTypeTreeAndRemapPassesClampLikeTheReads)
{
    const struct
    {
        const char* name;
        // Ten values to set, then the ten expected in the same order. A single action value stands
        // for all four trigger actions, and rangeLo serves both by-speed modules.
        int32_t tilesX, uvMode, trailMode, ribbonCount, action;
        float cycles, ratio, radiusScale, rangeLo, frame;
        int32_t readTilesX, readUVMode, readTrailMode, readRibbonCount, readAction;
        float readCycles, readRatio, readRadiusScale, readRangeLo, readFrame;
    } cases[] = {
        {"in range", 3, 1, 1, 2, 1,    2.0f, 0.5f, 2.0f, 0.5f, 0.25f,
         3,          1, 1, 2, 1, 2.0f, 0.5f, 2.0f, 0.5f, 0.25f},
        {"out of range",
         0,
         5,
         5,
         0,
         3,
         0.5f,
         2.0f,
         0.0f,
         -3.0f,
         1.5f,
         1,
         1,
         1,
         1,
         2,
         1.0f,
         1.0f,
         kTriggerMinRadiusScale,
         0.0f,
         kParticleFrameCurveLimit},
        {"below",
         -4,
         -1,
         -2,
         -7,
         -1,
         -2.0f,
         -1.0f,
         -1.0f,
         -1.0f,
         -0.5f,
         1,
         0,
         0,
         1,
         0,
         1.0f,
         0.0f,
         kTriggerMinRadiusScale,
         0.0f,
         0.0f},
        {"NaN",
         1,
         0,
         0,
         1,
         0,
         kNaN,
         kNaN,
         kNaN,
         kNaN,
         kNaN,
         1,
         0,
         0,
         1,
         0,
         1.0f,
         0.0f,
         kTriggerMinRadiusScale,
         0.0f,
         0.0f},
    };
    for (const auto& c : cases)
        for (bool remap : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (remap ? " (remap)" : " (type tree)"));
            SystemHolder system;
            ParticleModuleSet& m = system.modules;
            m.uv.tilesX = c.tilesX;
            m.uv.mode = c.uvMode;
            m.uv.cycles = c.cycles;
            MinMaxCurveInit(m.uv.frameOverTime, kCurveModeConstant, 0.0f);
            m.uv.frameOverTime.scalar = c.frame;
            m.trail.mode = c.trailMode;
            m.trail.ribbonCount = c.ribbonCount;
            m.trail.ratio = c.ratio;
            // Cleared by hand so that a mark found after the pass can only have been set by the
            // pass.
            m.trail.needsReset = false;
            m.trigger.inside = m.trigger.outside = m.trigger.enter = m.trigger.exit = c.action;
            m.trigger.radiusScale = c.radiusScale;
            // The upper end is a valid 5 in each row, which leaves the lower end as the only part
            // of the range that the pass has to correct.
            m.rotationBySpeed.range = Vector2f(c.rangeLo, 5.0f);
            m.sizeBySpeed.range = Vector2f(c.rangeLo, 5.0f);
            if (remap)
            {
                KeepingRemapper remapper;
                ReferenceRemapTransfer pass(0, true, &remapper);
                pass.Transfer(system, "Base");
            }
            else
            {
                TypeTree tree;
                // Building the tree asks only for the layout, but it runs over the live system and
                // so clamps it; the checks below look at that system and not at the tree.
                BuildTypeTreeOf(system, "Base", tree, 0);
            }
            EXPECT_EQ(m.uv.tilesX, c.readTilesX);
            EXPECT_EQ(m.uv.mode, c.readUVMode);
            EXPECT_EQ(m.uv.cycles, c.readCycles);
            EXPECT_EQ(m.uv.frameOverTime.scalar, c.readFrame);
            EXPECT_EQ(m.trail.mode, c.readTrailMode);
            // Expected exactly when the clamp altered the mode: 5 becoming 1 and -2 becoming 0
            // leave the mark, while the valid modes of the other rows do not.
            EXPECT_EQ(m.trail.needsReset, c.readTrailMode != c.trailMode)
                << "a clamped mode is a changed one";
            EXPECT_EQ(m.trail.ribbonCount, c.readRibbonCount);
            EXPECT_EQ(m.trail.ratio, c.readRatio);
            for (int32_t action : {m.trigger.inside, m.trigger.outside, m.trigger.enter, m.trigger.exit})
                EXPECT_EQ(action, c.readAction);
            EXPECT_EQ(m.trigger.radiusScale, c.readRadiusScale);
            EXPECT_EQ(m.rotationBySpeed.range.x, c.readRangeLo);
            EXPECT_EQ(m.sizeBySpeed.range.x, c.readRangeLo);
        }
}

// A system counts as procedural only if its particles can be computed from time alone. Each row
// changes one thing from the capable defaults, and the answer is checked both straight from
// ComputeProceduralCapable and as the flag that a read leaves behind.
TEST(ParticleSystemTransfer, ProceduralCapabilityAfterEitherRead)
{
    const struct
    {
        const char* name;
        void (*change)(SystemHolder&);
        bool capable;
    } cases[] = {
        {"defaults", [](SystemHolder&) {}, true},
        {"world space",
         [](SystemHolder& s) { s.parameters.moveWithTransform = kParticleSimulationSpaceWorld; }, false},
        {"custom space",
         [](SystemHolder& s) { s.parameters.moveWithTransform = kParticleSimulationSpaceCustom; }, false},
        {"stop action", [](SystemHolder& s) { s.parameters.stopAction = kParticleStopActionDisable; }, false},
        {"emission over distance",
         [](SystemHolder& s)
         { MinMaxCurveInit(s.modules.emission.rateOverDistance, kCurveModeConstant, 2.0f); },
         false},
        {"external forces", [](SystemHolder& s) { s.modules.externalForces.enabled = true; }, false},
        {"limit velocity", [](SystemHolder& s) { s.modules.clampVelocity.enabled = true; }, false},
        {"rotation by speed", [](SystemHolder& s) { s.modules.rotationBySpeed.enabled = true; }, false},
        {"collision", [](SystemHolder& s) { s.modules.collision.enabled = true; }, false},
        {"triggers", [](SystemHolder& s) { s.modules.trigger.enabled = true; }, false},
        {"sub-emitters", [](SystemHolder& s) { s.modules.sub.enabled = true; }, false},
        {"noise", [](SystemHolder& s) { s.modules.noise.enabled = true; }, false},
        {"per-particle trails", [](SystemHolder& s) { s.modules.trail.enabled = true; }, false},
        {"ribbon trails",
         [](SystemHolder& s)
         {
             s.modules.trail.enabled = true;
             // The same module that rules a system out in the row above is accepted in ribbon
             // mode.
             s.modules.trail.mode = kTrailModeRibbon;
         },
         true},
        {"linear velocity",
         [](SystemHolder& s)
         {
             s.modules.velocity.enabled = true;
             MinMaxCurveInit(s.modules.velocity.x, kCurveModeRandomConstants, 3.0f);
             MinMaxCurveInit(s.modules.velocity.z, kCurveModeCurve, -2.0f);
             // An orbital offset alone does no harm: it is set here while the orbital and radial
             // speeds stay at 0, and the system remains capable.
             MinMaxCurveInit(s.modules.velocity.orbitalOffsetY, kCurveModeConstant, 5.0f);
         },
         true},
        {"orbital velocity",
         [](SystemHolder& s)
         {
             s.modules.velocity.enabled = true;
             // Any orbital speed makes the path of a particle depend on where it is at each
             // moment, so a constant curve is no help here.
             MinMaxCurveInit(s.modules.velocity.orbitalY, kCurveModeConstant, 1.0f);
         },
         false},
        {"radial velocity",
         [](SystemHolder& s)
         {
             s.modules.velocity.enabled = true;
             MinMaxCurveInit(s.modules.velocity.radial, kCurveModeConstant, -0.5f);
         },
         false},
        {"unintegrable linear velocity",
         [](SystemHolder& s)
         {
             s.modules.velocity.enabled = true;
             // Constants, random constants and a plain curve are fine for linear velocity; the row
             // fails only because this curve has no closed-form integral.
             MakeUnintegrable(s.modules.velocity.y);
         },
         false},
        {"unintegrable rotation",
         [](SystemHolder& s)
         {
             s.modules.rotation.enabled = true;
             // This curve is the z axis, which counts whether or not the axes are separate.
             MakeUnintegrable(s.modules.rotation.curve);
         },
         false},
        {"unintegrable x rotation on z only",
         [](SystemHolder& s)
         {
             s.modules.rotation.enabled = true;
             // With separate axes off, x is not used, so a curve that cannot be integrated there
             // changes nothing. The next row turns the switch on and the same curve then counts.
             MakeUnintegrable(s.modules.rotation.x);
         },
         true},
        {"unintegrable x rotation on separate axes",
         [](SystemHolder& s)
         {
             s.modules.rotation.enabled = true;
             s.modules.rotation.separateAxes = true;
             MakeUnintegrable(s.modules.rotation.x);
         },
         false},
        {"orbits of a disabled velocity module",
         [](SystemHolder& s) { MinMaxCurveInit(s.modules.velocity.orbitalX, kCurveModeConstant, 2.0f); },
         true},
        {"closed-form modules",
         [](SystemHolder& s)
         {
             ParticleModuleSet& m = s.modules;
             // Twelve modules that may be on together without costing the capability, given their
             // default curves. The ones left out, such as noise, collision and sub-emitters, are
             // those that the rows above show to rule it out when enabled.
             ParticleSystemModule* modules[] = {
                 &m.shape,           &m.size,  &m.rotation,    &m.color,        &m.uv,     &m.velocity,
                 &m.inheritVelocity, &m.force, &m.sizeBySpeed, &m.colorBySpeed, &m.lights, &m.customData};
             for (ParticleSystemModule* module : modules)
                 module->enabled = true;
             // A system that does not loop and an emission rate that follows a curve are both
             // compatible with the capability.
             s.parameters.looping = false;
             MinMaxCurveInit(s.modules.emission.rateOverTime, kCurveModeCurve, 30.0f);
         },
         true},
    };
    for (const auto& c : cases)
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (checked ? " (checked)" : " (streamed)"));
            SystemHolder written;
            c.change(written);
            // Asked before the trip, so a wrong rule fails here by itself and can be told apart
            // from a read that does not update the flag.
            EXPECT_EQ(ComputeProceduralCapable(written.parameters, written.modules), c.capable);
            SystemHolder target;
            // Preset to the wrong answer, so the check after the read passes only if the read
            // really computed the flag anew.
            target.flags.proceduralCapable = !c.capable;
            if (checked)
                CheckedRead(written, target);
            else
                StreamedRead(written, target);
            EXPECT_EQ(target.flags.proceduralCapable, c.capable);
        }
}

// A curve is integrable if the parts of it in use neither repeat before their first key nor hold
// another form that has no closed-form integral. Two random curves need both to qualify.
TEST(ParticleSystemProcedural, IntegrableCurves)
{
    // The first key is at 0.2, so from 0 to 0.2 the value comes from the pre-infinity mode. That
    // is the stretch which the looping cases below spoil.
    Keyframe keys[2] = {CurveKeyInit(0.2f, 0.0f), CurveKeyInit(1.0f, 1.0f)};
    const struct
    {
        const char* name;
        uint32_t mode;
        bool loopMaxCurve;
        bool loopMinCurve;
        bool integrable;
    } cases[] = {
        {"constant", kCurveModeConstant, false, false, true},
        {"two constants", kCurveModeRandomConstants, false, false, true},
        {"clamped curve", kCurveModeCurve, false, false, true},
        {"curve looping before its first key", kCurveModeCurve, true, false, false},
        {"two clamped curves", kCurveModeRandomCurves, false, false, true},
        {"two curves, the lower one looping", kCurveModeRandomCurves, false, true, false},
        {"a looping lower curve left unused", kCurveModeCurve, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurve curve(kMemTempAlloc);
        // Both curves are set up and edited while the mode uses them both; the mode of the case is
        // applied only at the end. This is how the last row gets a looping lower curve that its
        // mode then ignores.
        MinMaxCurveInit(curve, kCurveModeRandomCurves, 2.0f);
        AnimationCurve& max = MinMaxCurveEditMaxCurve(curve);
        ASSERT_TRUE(AnimationCurveSetKeys(max, keys, 2));
        max.m_PreInfinity = c.loopMaxCurve ? kCurveInfinityRepeat : kCurveInfinityClamp;
        AnimationCurve& min = MinMaxCurveEditMinCurve(curve);
        ASSERT_TRUE(AnimationCurveSetKeys(min, keys, 2));
        min.m_PreInfinity = c.loopMinCurve ? kCurveInfinityRepeat : kCurveInfinityClamp;
        // Comes after the edits so that the mode under test is judged with its final keys and
        // infinity modes.
        MinMaxCurveSetMode(curve, c.mode);
        EXPECT_EQ(MinMaxCurveIsIntegrable(curve), c.integrable);
    }
}

namespace
{
// The main settings as a system of an older version stored them: the delay as a number before 2,
// no scaling before 2, the seed without its meaning before 4, the space as a bool before 5.
struct StoredOldParameters
{
    int16_t version = 1;
    // The has... members decide whether a field is stored at all, which is how a row can test what
    // the read does when old data lacks it.
    bool hasDelay = true;
    float delay = 2.5f;
    bool hasMoves = true;
    bool moves = true;
    int32_t scaling = 0;
    bool hasSeed = true;
    uint32_t seed = 0;
    bool autoSeed = true;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is a member and not a constant, so one struct can play each of the older
        // versions in turn.
        transfer.SetVersion(version);
        // The value is the same as the current default and is not under test; it gives the stored
        // data an ordinary first field.
        float length = 5.0f;
        transfer.Transfer(length, "lengthInSec");
        transfer.Transfer(autoSeed, "autoRandomSeed");
        transfer.Align();
        if (hasDelay)
            transfer.Transfer(delay, "startDelay");
        if (hasMoves)
        {
            // Stored as a bool, where the current layout has an int under the same name, so the
            // reader has to convert the meaning and not only the width: true is local space (0)
            // and false is world space (1).
            transfer.Transfer(moves, "moveWithTransform");
            transfer.Align();
        }
        // Written as 0 in all the rows. Version 1 must ignore it and give 2, while the later
        // versions must return the 0.
        transfer.Transfer(scaling, "scalingMode");
        if (hasSeed)
            transfer.Transfer(seed, "randomSeed");
    }
};
} // namespace

// Walks through each conversion by version. For example, version 3 with seed 99 and the switch on
// comes back with the switch off and seed 99: before version 4 only the seed decides, 0 meaning
// automatic. In version 4 the stored switch decides, so seed 1234 under an active switch is
// dropped and the live 77 stays.
TEST(ParticleSystemTransfer, OlderStoredVersionsConvert)
{
    const struct
    {
        const char* name;
        int16_t version;
        bool hasDelay, hasMoves, moves, hasSeed;
        uint32_t seed;
        bool storedAutoSeed;
        // Expected.
        float delay;
        int32_t space, scaling;
        bool autoSeed;
        // A version 3 system without a seed is treated as one with seed 0, so this expects 0 and
        // not the live 77.
        uint32_t randomSeed;
    } cases[] = {
        {"version 1: delay number, scaling 2", 1, true, true, true, true, 0, true, 2.5f, 0, 2, true, 0},
        {"version 1 without the delay keeps it", 1, false, true, true, true, 0, true, 4.0f, 0, 2, true, 0},
        {"version 3, seed 0 turns the switch on", 3, true, true, false, true, 0, false, 4.0f, 1, 0, true, 0},
        {"version 3, seed 99 turns it off", 3, true, true, true, true, 99, true, 4.0f, 0, 0, false, 99},
        {"version 3 without a seed", 3, true, true, true, false, 0, false, 4.0f, 0, 0, true, 0},
        {"version 4, space true is local", 4, true, true, true, true, 1234, true, 4.0f, 0, 0, true, 77},
        {"version 4, space false is world", 4, true, true, false, true, 5, false, 4.0f, 1, 0, false, 5},
        {"version 4 without the space keeps it", 4, true, false, false, true, 5, false, 4.0f, 2, 0, false, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredOldParameters stored;
        stored.version = c.version;
        stored.hasDelay = c.hasDelay;
        stored.hasMoves = c.hasMoves;
        stored.moves = c.moves;
        stored.hasSeed = c.hasSeed;
        stored.seed = c.seed;
        stored.autoSeed = c.storedAutoSeed;
        // Versions from 2 on store the delay as a curve: the number is not found under its old type,
        // and the live delay stays.
        SystemHolder target;
        // Live values that differ from both the defaults and the stored data: a delay of 4, custom
        // space (2) and seed 77. When one of them shows up in the expected columns, the read kept
        // what was there.
        MinMaxCurveInit(target.parameters.startDelay, kCurveModeConstant, 4.0f);
        target.parameters.moveWithTransform = kParticleSimulationSpaceCustom;
        target.parameters.randomSeed = 77;
        CheckedRead(stored, target);
        const ParticleSystemParameters& p = target.parameters;
        EXPECT_EQ(p.startDelay.minMaxState, kCurveModeConstant);
        EXPECT_EQ(p.startDelay.scalar, c.delay);
        EXPECT_EQ(p.startDelay.minScalar, c.delay);
        EXPECT_EQ(p.moveWithTransform, c.space);
        EXPECT_EQ(p.scalingMode, c.scaling);
        EXPECT_EQ(p.autoRandomSeed, c.autoSeed);
        EXPECT_EQ(p.randomSeed, c.randomSeed);
    }
}

// With the switch on, the seed is a passing runtime value. It must not reach the stored data, and
// a read must not replace the live one.
TEST(ParticleSystemTransfer, AutomaticSeedIsNeitherStoredNorRead)
{
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked" : "streamed");
        // Written with the switch on: 0 lies in the seed's place.
        SystemHolder written;
        written.parameters.randomSeed = 1234;
        SystemHolder other;
        // The live switch is off here and the stored one on. The read must go by the stored
        // switch: it takes the switch over and leaves the live seed of 555 alone.
        other.parameters.autoRandomSeed = false;
        other.parameters.randomSeed = 555;
        if (checked)
            CheckedRead(written, other);
        else
            StreamedRead(written, other);
        EXPECT_TRUE(other.parameters.autoRandomSeed);
        EXPECT_EQ(other.parameters.randomSeed, 555u) << "a stored seed under the switch is dropped";

        // The opposite case: a seed chosen by hand is part of the settings and has to come through
        // unchanged.
        SystemHolder manual;
        manual.parameters.autoRandomSeed = false;
        manual.parameters.randomSeed = 1234;
        SystemHolder back;
        if (checked)
            CheckedRead(manual, back);
        else
            StreamedRead(manual, back);
        EXPECT_FALSE(back.parameters.autoRandomSeed);
        EXPECT_EQ(back.parameters.randomSeed, 1234u);
    }
    // The written bytes of the automatic seed hold 0 whatever the seed is.
    SystemHolder a, b;
    // The two systems differ in nothing but the seed, so any difference between the buffers would
    // be the seed leaking into the stored data, which would make unchanged systems look modified.
    a.parameters.randomSeed = 1;
    b.parameters.randomSeed = 0xFFFFFFFFu;
    dynamic_array<uint8_t> bytesA(kMemTempAlloc), bytesB(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(a, bytesA));
    ASSERT_TRUE(WriteValueToMemory(b, bytesB));
    // Must hold before the comparison below, since std::equal with three iterators reads as many
    // elements from the second buffer as the first one has.
    ASSERT_EQ(bytesA.size(), bytesB.size());
    EXPECT_TRUE(std::equal(bytesA.begin(), bytesA.end(), bytesB.begin()));
}

// Reset puts the settings back to their defaults but carries the custom transform over. The space
// itself returns to local, so the kept reference has no effect until custom space is chosen again.
TEST(ParticleSystemParameters, ResetKeepsTheCustomSpaceTransform)
{
    ParticleSystemParameters p;
    PPtr<Transform> custom;
    custom.SetInstanceID(4242);
    p.moveWithCustomTransform = custom;
    p.lengthInSec = 9.0f;
    p.moveWithTransform = kParticleSimulationSpaceCustom;
    p.Reset();
    EXPECT_EQ(p.moveWithCustomTransform, custom);
    EXPECT_EQ(p.lengthInSec, 5.0f);
    EXPECT_EQ(p.moveWithTransform, kParticleSimulationSpaceLocal);
}

// Covers the four combinations of looping and prewarm. The first row shows the order inside
// CheckConsistency: without looping, prewarm is dropped first, so the random delay of 3 and 1 is
// left as it was. Only when prewarm survives, in the last row, does the delay become a constant 0.
TEST(ParticleSystemParameters, ConsistencyTable)
{
    const struct
    {
        bool looping, prewarm;
        bool prewarmAfter;
        uint16_t delayMode;
        float delayScalar, delayMin;
    } cases[] = {
        {false, true, false, kCurveModeRandomConstants, 3.0f, 1.0f},
        {false, false, false, kCurveModeRandomConstants, 3.0f, 1.0f},
        {true, false, false, kCurveModeRandomConstants, 3.0f, 1.0f},
        {true, true, true, kCurveModeConstant, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "looping " << c.looping << " prewarm " << c.prewarm);
        ParticleSystemParameters p;
        p.looping = c.looping;
        p.prewarm = c.prewarm;
        MinMaxCurveInit(p.startDelay, kCurveModeRandomConstants, 3.0f);
        p.startDelay.minScalar = 1.0f;
        p.CheckConsistency();
        EXPECT_EQ(p.prewarm, c.prewarmAfter);
        EXPECT_EQ(p.startDelay.minMaxState, c.delayMode);
        EXPECT_EQ(p.startDelay.scalar, c.delayScalar);
        EXPECT_EQ(p.startDelay.minScalar, c.delayMin);
    }
}

// Checks a fresh state and then single time steps. A fresh state is stopped, at time 0, and asks
// for a restart, and its transforms are the identity.
TEST(ParticleSystemState, InitialValuesAndTimeAdvance)
{
    const ParticleSystemState fresh;
    EXPECT_EQ(fresh.playState, kParticlePlayStateStopped);
    EXPECT_EQ(fresh.time, 0.0f);
    EXPECT_EQ(fresh.cycleCount, 0);
    EXPECT_TRUE(fresh.needsRestart);
    EXPECT_TRUE(fresh.firstUpdatePending);
    for (int i = 0; i < 16; ++i)
    {
        // In a flat array of 16, the diagonal of a 4 by 4 matrix lies at 0, 5, 10 and 15, the
        // multiples of 5, whichever way the matrix is laid out.
        const float identity = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(fresh.localToWorld.m_Data[i], identity) << i;
        EXPECT_EQ(fresh.worldToLocal.m_Data[i], identity) << i;
    }
    EXPECT_EQ(fresh.particleScale.x, 1.0f);
    EXPECT_EQ(fresh.emitterRotation.w, 1.0f);

    // With a cycle of 5, looping takes off one length per step at most: 4 + 12 gives 16 and ends
    // at 11 with one cycle counted, not at 1 with three. Landing exactly on 5 does not wrap yet,
    // while 5.5 becomes 0.5. Without looping, the time stops at 5 and no cycle is counted.
    const struct
    {
        bool looping;
        float time, dt;
        float timeAfter;
        int32_t cyclesAfter;
    } cases[] = {
        {true, 4.0f, 12.0f, 11.0f, 1}, {false, 4.0f, 12.0f, 5.0f, 0}, {true, 4.0f, 0.5f, 4.5f, 0},
        {true, 4.0f, 1.0f, 5.0f, 0},   {true, 4.5f, 1.0f, 0.5f, 1},   {false, 4.5f, 0.25f, 4.75f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.looping << " " << c.time << " + " << c.dt);
        ParticleSystemParameters p;
        p.looping = c.looping;
        // Set explicitly because the expected times in the table are worked out for this length
        // and should not move with the default.
        p.lengthInSec = 5.0f;
        ParticleSystemState s;
        s.time = c.time;
        s.AdvanceTime(p, c.dt);
        // Exact comparison is fine because the times, steps and length are all multiples of 0.25,
        // which binary floating point holds without rounding.
        EXPECT_EQ(s.time, c.timeAfter);
        EXPECT_EQ(s.cycleCount, c.cyclesAfter);
    }
}
