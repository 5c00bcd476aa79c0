#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemTransfer.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A system's stored contents as one value, each kind routed to its function.
struct SystemHolder
{
    ParticleSystemParameters parameters{kMemParticles};
    ParticleModuleSet modules{kMemParticles};
    ParticleSystemReadFlags flags;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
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

template <class Stored, class Target>
void CheckedRead(Stored& stored, Target& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(target, "Base");
}

void StreamedRead(SystemHolder& written, SystemHolder& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    ASSERT_TRUE(ReadValueFromMemory(target, bytes));
}

void ChangeEverything(SystemHolder& s)
{
    ParticleSystemParameters& p = s.parameters;
    MinMaxCurveInit(p.startDelay, kCurveModeCurve, 2.5f);
    p.lengthInSec = 7.25f;
    p.simulationSpeed = 1.5f;
    p.randomSeed = 0xC0FFEE;
    p.autoRandomSeed = false;
    p.looping = false;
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
    s.modules.emission.m_Bursts[1].cycleCount = 4;
}
} // namespace

TEST(ParticleSystemTransfer, StoredLayout)
{
    SystemHolder holder;
    TypeTree tree;
    BuildTypeTreeOf(holder, "Base", tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root.GetNode().m_Version, kParticleSystemTransferVersion);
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
        ASSERT_FALSE(child.IsNull()) << f.name;
        EXPECT_STREQ(child.Name(), f.name);
        EXPECT_STREQ(child.Type(), f.type);
        child = child.Next();
    }
    EXPECT_NE(root.FindChild("useRigidbodyForVelocity").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    size_t modules = 3;
    const char* last = nullptr;
    const char* beforeLast = nullptr;
    for (; !child.IsNull(); child = child.Next(), ++modules)
    {
        beforeLast = last;
        last = child.Name();
    }
    EXPECT_EQ(modules, kParticleModuleCount);
    EXPECT_STREQ(last, "CustomDataModule");
    EXPECT_STREQ(beforeLast, "TrailModule");
}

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
        EXPECT_FALSE(target.modules.lights.enabled);
        EXPECT_EQ(target.modules.emission.m_BurstCount, 2);
        EXPECT_EQ(target.modules.emission.m_Bursts[1].cycleCount, 4);
        EXPECT_TRUE(target.flags.changedByScript);
    }
}

TEST(ParticleSystemTransfer, StoredParametersAreClamped)
{
    const struct
    {
        const char* name;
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

TEST(ParticleSystemTransfer, RendererRefreshOnlyForSpaceOrScaling)
{
    const struct
    {
        const char* name;
        void (*change)(ParticleSystemParameters&);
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
            live.flags.rendererNeedsRefresh = c.alreadySet;
            if (checked)
                CheckedRead(written, live);
            else
                StreamedRead(written, live);
            EXPECT_EQ(live.flags.rendererNeedsRefresh, c.refresh) << c.name << (checked ? " (checked)" : "");
            EXPECT_TRUE(live.flags.changedByScript) << c.name;
        }
}

TEST(ParticleSystemParameters, DefaultsAndConsistency)
{
    ParticleSystemParameters p;
    EXPECT_EQ(p.lengthInSec, 5.0f);
    EXPECT_EQ(p.simulationSpeed, 1.0f);
    EXPECT_TRUE(p.looping && p.playOnAwake && p.autoRandomSeed && p.useRigidbodyForVelocity);
    EXPECT_FALSE(p.prewarm || p.useUnscaledTime);
    EXPECT_EQ(p.scalingMode, 1);
    EXPECT_EQ(p.startDelay.scalar, 0.0f);

    p.prewarm = true;
    MinMaxCurveInit(p.startDelay, kCurveModeRandomConstants, 2.0f);
    p.CheckConsistency();
    EXPECT_TRUE(p.prewarm);
    EXPECT_EQ(p.startDelay.minMaxState, kCurveModeConstant) << "prewarm takes the start delay away";
    EXPECT_EQ(p.startDelay.scalar, 0.0f);
    p.looping = false;
    p.CheckConsistency();
    EXPECT_FALSE(p.prewarm) << "prewarm needs looping";
}
