#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/WrittenFileReaders.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(RegisterParticleSystemClass());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
    }
    void TearDown() override
    {
        for (size_t i = systems.size(); i-- > 0;)
            DeleteObjectInternal(systems[i]);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
    }

    ParticleSystem* Produce(MemLabelId label = kMemParticles)
    {
        Object* object = ProduceObjectFromType(nullptr, ParticleSystem::GetClassRuntimeType(), 0, label,
                                               kCreateObjectDefault);
        if (object != nullptr)
            systems.push_back(static_cast<ParticleSystem*>(object));
        return static_cast<ParticleSystem*>(object);
    }

    std::vector<ParticleSystem*> systems;
};

void ChangeSystem(ParticleSystem& s)
{
    ParticleSystemParameters& p = s.GetParameters();
    MinMaxCurveInit(p.startDelay, kCurveModeCurve, 1.5f);
    p.lengthInSec = 3.0f;
    p.looping = false;
    p.moveWithTransform = kParticleSimulationSpaceWorld;
    p.randomSeed = 77;
    ParticleModuleSet& m = s.GetModules();
    m.collision.enabled = true;
    m.customData.enabled = true;
    m.emission.m_BurstCount = 3;
    MinMaxCurveInit(m.emission.m_Bursts[2].countCurve, kCurveModeRandomConstants, 9.0f);
}
} // namespace

TEST_F(ParticleSystemTest, StoredFormOfTheComponent)
{
    ParticleSystem* system = Produce();
    ASSERT_NE(system, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*system, tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "ParticleSystem");
    EXPECT_EQ(root.GetNode().m_Version, kParticleSystemTransferVersion);
    std::vector<std::string> names;
    for (TypeTreeIterator c = root.FirstChild(); !c.IsNull(); c = c.Next())
        names.push_back(c.Name());
    ASSERT_EQ(names.size(), 1 + 14 + kParticleModuleCount);
    EXPECT_EQ(names[0], "m_GameObject");
    EXPECT_EQ(names[1], "lengthInSec");
    EXPECT_EQ(names[14], "randomSeed");
    EXPECT_EQ(names[15], "InitialModule");
    EXPECT_EQ(names[34], "LightsModule");
    EXPECT_EQ(names[35], "TrailModule");
    EXPECT_EQ(names[36], "CustomDataModule");
}

TEST_F(ParticleSystemTest, WrittenThenReadBothWays)
{
    ParticleSystem* written = Produce();
    ASSERT_NE(written, nullptr);
    ChangeSystem(*written);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*written, bytes, 0));
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, 0);

    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked ? "checked read" : "streamed read");
        ParticleSystem* target = Produce();
        ASSERT_NE(target, nullptr);
        if (checked)
        {
            MemoryCacheReader backend(bytes);
            TypeTreeReader reader;
            reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
            TypeTreeReaderTransferObject(reader, *target);
        }
        else
            ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        EXPECT_TRUE(ParticleSystemParametersEqual(target->GetParameters(), written->GetParameters()));
        EXPECT_TRUE(target->GetModules().collision.enabled);
        EXPECT_TRUE(target->GetModules().customData.enabled);
        EXPECT_FALSE(target->GetModules().noise.enabled);
        EXPECT_EQ(target->GetModules().emission.m_BurstCount, 3);
        EXPECT_TRUE(MinMaxCurveEquals(target->GetModules().emission.m_Bursts[2].countCurve,
                                      written->GetModules().emission.m_Bursts[2].countCurve));
        EXPECT_TRUE(target->GetReadFlags().changedByScript);
        EXPECT_TRUE(target->GetReadFlags().rendererNeedsRefresh) << "the simulation space changed";
    }
}

TEST_F(ParticleSystemTest, LabelsBackToZeroAfterDestruction)
{
    const size_t before = GetMemoryManager().GetLiveAllocationCount(kMemParticles);
    ParticleSystem* system = Produce(kMemParticles);
    ASSERT_NE(system, nullptr);
    ChangeSystem(*system);
    int32_t granted = 40;
    const size_t start = ReserveNewParticles(system->GetParticles(), 1000, granted);
    CommitNewParticles(system->GetParticles(), start, 0, size_t(granted));
    EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
    DeleteObjectInternal(system);
    systems.clear();
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemParticles), before);
}

namespace
{
// A value holding a system as one of its fields (only its tree is built).
struct SystemFieldHolder
{
    int32_t before = 0;
    ParticleSystem* system = nullptr;
    static const char* GetTypeString() { return "Holder"; }
    void Transfer(TypeTreeBuilder& transfer)
    {
        transfer.Transfer(before, "before");
        ParticleSystemTransferAsField(transfer, *system, "m_System");
    }
};
} // namespace

TEST_F(ParticleSystemTest, TransferAsFieldNamesTheClass)
{
    SystemFieldHolder holder;
    holder.system = Produce();
    ASSERT_NE(holder.system, nullptr);
    TypeTree tree;
    BuildTypeTreeOf(holder, "Base", tree, 0);
    const TypeTreeIterator field = TypeTreeIterator(&tree, 0).FindChild("m_System");
    ASSERT_FALSE(field.IsNull());
    EXPECT_STREQ(field.Type(), "ParticleSystem");
    EXPECT_EQ(field.GetNode().m_Version, kParticleSystemTransferVersion);
    EXPECT_FALSE(field.FindChild("lengthInSec").IsNull());
    EXPECT_FALSE(field.FindChild("CustomDataModule.enabled").IsNull());
}

TEST_F(ParticleSystemTest, SerializedFileRoundTrip)
{
    ParticleSystem* written = Produce();
    ASSERT_NE(written, nullptr);
    ChangeSystem(*written);
    WrittenFileReaders files("particle-system");
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        SerializedFileWriterSettings settings;
        settings.typeTrees = typeTrees;
        SerializedFileWriter writer(settings);
        writer.AddObject(1, writer.AddTypeForObject(*written), *written);
        SerializedFileReader* reader = files.Open(writer.Build());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(SerializedFileGetObjectType(*reader, 1), ParticleSystem::GetClassRuntimeType());
        ParticleSystem* target = Produce();
        ASSERT_NE(target, nullptr);
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, true, nullptr, nullptr,
                                 *target);
        EXPECT_TRUE(ParticleSystemParametersEqual(target->GetParameters(), written->GetParameters()));
        EXPECT_TRUE(target->GetModules().collision.enabled);
        EXPECT_EQ(target->GetModules().emission.m_BurstCount, 3);
        EXPECT_TRUE(target->GetReadFlags().changedByScript);
    }
    files.ReleaseAll();
}
