/*
 * Exercises the build settings manager by filling one instance, turning it into bytes and reading
 * those bytes into a fresh instance, whose contents and derived lookups are then compared. The
 * bytes travel by three routes: the plain streamed read, a reader driven by a type tree, and a
 * complete serialized file. The version gate is checked on each route, through the load error and
 * its log line. The fixtures build the type registry before producing a manager and delete the
 * managers before the registry goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/WrittenFileReaders.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
class BuildSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: classes register into the tables made first, and the types are
        // initialized before Produce asks for an object by its type. Each ASSERT leaves SetUp at
        // the first failure, so later steps don't run on a half-built registry.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(BuildSettings::RegisterBuildSettingsClass());
        InitializeAllRuntimeTypes();
        settings = Produce();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override
    {
        // The managers go first, while the tables and the type registry they were produced from
        // still exist.
        for (BuildSettings* s : produced)
            DeleteObjectInternal(s);
        DestroyObjectTablesAndTypeRegistry();
    }
    BuildSettings* Produce()
    {
        Object* object = ProduceObjectFromType(nullptr, BuildSettings::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        // A null result is returned but not recorded, so TearDown has only real objects to delete.
        if (object != nullptr)
            produced.push_back(static_cast<BuildSettings*>(object));
        return static_cast<BuildSettings*>(object);
    }
    // Streams source out and into a fresh manager, then awakes it as a load does.
    BuildSettings* RoundTrip(BuildSettings& source)
    {
        dynamic_array<uint8_t> data;
        // EXPECT is used because an ASSERT can't leave a function that returns a value. The copy
        // is a new object, so a member that the transfer skips keeps its default and shows up in
        // the comparison.
        EXPECT_TRUE(WriteObjectToMemory(source, data, 0));
        BuildSettings* copy = Produce();
        EXPECT_TRUE(ReadObjectFromMemory(*copy, data, 0));
        copy->AwakeFromLoad(kAwakeAfterLoading);
        return copy;
    }
    void SetScenes(BuildSettings& s, std::initializer_list<const char*> paths)
    {
        // Clearing first makes a second call replace the list; an empty list of paths therefore
        // leaves no scenes.
        s.scenes.clear();
        for (const char* path : paths)
            s.scenes.push_back(core::string(path));
    }

    // The manager a test fills in. It is also in produced, which is what gets it deleted, so a
    // test must not delete it.
    BuildSettings* settings = nullptr;
    // The managers handed out by Produce, deleted together in TearDown.
    std::vector<BuildSettings*> produced;
};

// Sets the first byte of each 8-byte half and leaves the others as the constructor made them.
// MakeHash(2, 1) and MakeHash(2, 9) thus differ only in the second half, which shows whether a
// comparison looks past the first. Writing through bytes keeps the result independent of the
// word's byte order.
Hash128 MakeHash(uint8_t first, uint8_t ninth)
{
    Hash128 hash;
    reinterpret_cast<uint8_t*>(hash.u32)[0] = first;
    reinterpret_cast<uint8_t*>(hash.u32)[8] = ninth;
    return hash;
}

TEST_F(BuildSettingsTest, BuildIndexLookupTable)
{
    // Both file names are "a" once case is ignored, so the lookup has to choose: "a" gives 0, the
    // first match, and only the relative name "Sub/a" or the whole path reaches index 1.
    SetScenes(*settings, {"Assets/A.durez", "Assets/Sub/a.durez"});
    struct Case
    {
        const char* name;
        int32_t index;
    };
    const Case cases[] = {
        {"a", 0},                  // file name, case-insensitive, first match
        {"A", 0},                  //
        {"Sub/A", 1},              // second pass: the relative name
        {"assets/sub/A.DUREZ", 1}, // first pass: the whole path
        {"Assets/A", -1},          // neither a stored path nor a relative name
        {"B", -1},                 //
        {"A.durez", -1},           // names are compared without their extension
        {"", -1},                  //
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings->GetSceneBuildIndex(core::string(c.name)), c.index) << c.name;

    // With no scenes, both a plain file name and a relative name give -1.
    SetScenes(*settings, {});
    EXPECT_EQ(settings->GetSceneBuildIndex(core::string("a")), -1);
    EXPECT_EQ(settings->GetSceneBuildIndex(core::string("Sub/A")), -1);
}

TEST_F(BuildSettingsTest, ScenePathHelpers)
{
    // The relative name drops a leading "Assets/" in any case, and the extension. The slash
    // belongs to the prefix, so "AssetsX/Main.durez" loses only its extension, as does a path in
    // another folder.
    EXPECT_EQ(GetSceneRelativeName(core::string("Assets/Scenes/Main.durez")), core::string("Scenes/Main"));
    EXPECT_EQ(GetSceneRelativeName(core::string("Other/Main.durez")), core::string("Other/Main"));
    EXPECT_EQ(GetSceneRelativeName(core::string("assets/Main.durez")), core::string("Main"));
    EXPECT_EQ(GetSceneRelativeName(core::string("AssetsX/Main.durez")), core::string("AssetsX/Main"));
    // The opposite direction adds the folder and the extension where they are missing and leaves a
    // complete path as it is. An empty name isn't special: it gets both parts and becomes
    // "Assets/.durez".
    EXPECT_EQ(GetSceneAssetPath(core::string("Scenes/Main")), core::string("Assets/Scenes/Main.durez"));
    EXPECT_EQ(GetSceneAssetPath(core::string("Assets/Main.durez")), core::string("Assets/Main.durez"));
    EXPECT_EQ(GetSceneAssetPath(core::string("")), core::string("Assets/.durez"));
    // The conversion works in place on its argument, so it needs a named string and can't take a
    // temporary.
    core::string path("Assets\\Sub\\Main.durez");
    ConvertBackslashesToSlashes(path);
    EXPECT_EQ(path, core::string("Assets/Sub/Main.durez"));
}

TEST_F(BuildSettingsTest, LevelFileNamesFollowTheScenesOfEachRead)
{
    // The default version is refused by the gate, so a compatible one is set to keep the load
    // error out of this test.
    settings->m_Version = "2018.2.18f1";
    SetScenes(*settings, {"Assets/A.durez", "Assets/B.durez", "Assets/C.durez"});
    BuildSettings* loaded = RoundTrip(*settings);
    ASSERT_EQ(loaded->GetLevelFileNameCount(), 3u);
    EXPECT_EQ(loaded->GetLevelFileName(0), core::string("level0"));
    EXPECT_EQ(loaded->GetLevelFileName(1), core::string("level1"));
    EXPECT_EQ(loaded->GetLevelFileName(2), core::string("level2"));
    // The valid range is 0 to 2 for three scenes. An index on either side of it gives an empty
    // name.
    EXPECT_TRUE(loaded->GetLevelFileName(-1).empty());
    EXPECT_TRUE(loaded->GetLevelFileName(3).empty());

    // A second read with no scenes leaves no level file names behind.
    SetScenes(*settings, {});
    dynamic_array<uint8_t> data;
    // The target is the manager that already holds three names, not a new one, since only then
    // could names from the first read survive into the second.
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    loaded->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(loaded->GetLevelFileNameCount(), 0u);
    EXPECT_TRUE(loaded->GetLevelFileName(0).empty());
}

TEST_F(BuildSettingsTest, VersionGateRefusesOldDataAsALoadError)
{
    struct Case
    {
        const char* version;
        bool refused;
    };
    // The boundary lies at 5.0.0, whose alpha already passes. The last row shows that the parts
    // compare as numbers: as text, "2018" would sort before "5" and be refused.
    const Case cases[] = {{"4.7.2f1", true}, {"1.6.0", true}, {"5.0.0a1", false}, {"2018.2.18f1", false}};
    for (const Case& c : cases)
    {
        settings->m_Version = c.version;
        // The capture lives for one row, so the expected count is one or zero and doesn't add up
        // over the table.
        LogCapture capture;
        BuildSettings* loaded = RoundTrip(*settings);
        EXPECT_EQ(loaded->HasLoadError(), c.refused) << c.version;
        EXPECT_EQ(capture.Count(kIncompatibleBuildSettings), c.refused ? 1u : 0u) << c.version;
        // Refusal only marks the manager; the version that was read stays in it, so it can still
        // be inspected.
        EXPECT_EQ(loaded->m_Version, core::string(c.version));
    }
    // The default of a manager that never read anything is refused too.
    EXPECT_FALSE(IsBuildSettingsVersionCompatible(core::string(kBuildSettingsDefaultVersion)));
}

TEST_F(BuildSettingsTest, WriteThenReadKeepsEveryMemberWithClassHashesSortedByClassID)
{
    // The three types have the class IDs 141, 90000 and 5. The last two are placeholders on either
    // side of the registered one, so the sorted result has to mix known and unknown classes.
    const RuntimeTypeRecord* own = BuildSettings::GetClassRuntimeType();
    const RuntimeTypeRecord* unknown = GetOrCreateUnregisteredRuntimeType(90000);
    const RuntimeTypeRecord* low = GetOrCreateUnregisteredRuntimeType(5);
    ASSERT_NE(unknown, nullptr);
    ASSERT_NE(low, nullptr);
    // The entries go in out of order. Three share one class and differ only in their hash, and one
    // has no type at all, so the sort needs both its tie-break and a place for null.
    settings->runtimeClassHashes.push_back(RuntimeClassHash{unknown, MakeHash(1, 0)});
    settings->runtimeClassHashes.push_back(RuntimeClassHash{own, MakeHash(2, 9)});
    settings->runtimeClassHashes.push_back(RuntimeClassHash{nullptr, MakeHash(3, 0)});
    settings->runtimeClassHashes.push_back(RuntimeClassHash{own, MakeHash(2, 1)});
    settings->runtimeClassHashes.push_back(RuntimeClassHash{own, MakeHash(1, 7)});
    settings->runtimeClassHashes.push_back(RuntimeClassHash{low, MakeHash(4, 0)});
    settings->scriptHashes.push_back(ScriptHash{MakeHash(5, 6), MakeHash(7, 8)});
    SetScenes(*settings, {"Assets/Main.durez"});
    settings->preloadedPlugins.push_back(core::string("libPlugin"));
    settings->enabledVRDevices.push_back(core::string("None"));
    settings->buildTags.push_back(core::string("tag"));
    // The bytes set in the first and last words all differ, so a swapped byte or word order would
    // break the comparison.
    settings->buildGUID.data[0] = 0x01020304;
    settings->buildGUID.data[3] = 0xA0B0C0D0;
    // hasShadows is left alone and must come back true, while its neighbour in the stream,
    // hasSoftShadows, must come back false. A read that slips by one bool would be noticed.
    settings->hasSoftShadows = false;
    settings->usesOnMouseEvents = false;
    settings->hasClusterRendering = true;
    settings->m_Version = "2018.2.18f1";
    settings->m_GraphicsAPIs.push_back(8);
    // The negative value checks that the entries stay signed on the way through.
    settings->m_GraphicsAPIs.push_back(-3);

    BuildSettings* loaded = RoundTrip(*settings);
    ASSERT_EQ(loaded->runtimeClassHashes.size(), 6u);
    // Class IDs ascend, with -1 standing for no type. Within 141 the hashes decide, first half
    // before second: (1, 7), (2, 1), (2, 9). Repeated classes aren't merged, so six entries in
    // give six out.
    const std::vector<std::pair<int32_t, Hash128>> expected = {
        {-1, MakeHash(3, 0)},  {5, MakeHash(4, 0)},   {141, MakeHash(1, 7)},
        {141, MakeHash(2, 1)}, {141, MakeHash(2, 9)}, {90000, MakeHash(1, 0)}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const RuntimeClassHash& entry = loaded->runtimeClassHashes[i];
        // A null type is shown as -1, the ID it is stored under, so it can be compared like the
        // others.
        EXPECT_EQ(entry.type != nullptr ? entry.type->persistentTypeID : -1, expected[i].first) << i;
        EXPECT_EQ(entry.hash, expected[i].second) << i;
    }
    EXPECT_EQ(loaded->runtimeClassHashes[2].type, own);
    EXPECT_EQ(loaded->runtimeClassHashes[5].type, unknown); // the placeholder of an unregistered ID
    // The lookup returns a pointer into the table, or null when the class has no hash; this check
    // guards the dereference below. A null type is a valid key here and finds the -1 entry,
    // whereas a registered class without an entry gives null.
    ASSERT_NE(loaded->FindRuntimeClassHash(low), nullptr);
    EXPECT_EQ(*loaded->FindRuntimeClassHash(low), MakeHash(4, 0));
    EXPECT_EQ(*loaded->FindRuntimeClassHash(nullptr), MakeHash(3, 0));
    EXPECT_EQ(loaded->FindRuntimeClassHash(GameManager::GetClassRuntimeType()), nullptr);

    ASSERT_EQ(loaded->scriptHashes.size(), 1u);
    EXPECT_EQ(loaded->scriptHashes[0].key, MakeHash(5, 6));
    EXPECT_EQ(loaded->scriptHashes[0].value, MakeHash(7, 8));
    EXPECT_EQ(loaded->scenes.size(), 1u);
    EXPECT_EQ(loaded->preloadedPlugins[0], core::string("libPlugin"));
    EXPECT_EQ(loaded->enabledVRDevices[0], core::string("None"));
    EXPECT_EQ(loaded->buildTags[0], core::string("tag"));
    EXPECT_EQ(loaded->buildGUID, settings->buildGUID);
    EXPECT_TRUE(loaded->hasShadows);
    EXPECT_FALSE(loaded->hasSoftShadows);
    EXPECT_FALSE(loaded->usesOnMouseEvents);
    EXPECT_TRUE(loaded->hasClusterRendering);
    ASSERT_EQ(loaded->m_GraphicsAPIs.size(), 2u);
    EXPECT_EQ(loaded->m_GraphicsAPIs[1], -3);

    // The stored pairs carry the class IDs: the first one of the sorted copy is -1.
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*loaded, data, 0));
    BuildSettings* again = Produce();
    ASSERT_TRUE(ReadObjectFromMemory(*again, data, 0));
    // AwakeFromLoad isn't called on this copy, so turning the stored -1 back into a null type must
    // be done by the read itself.
    ASSERT_EQ(again->runtimeClassHashes.size(), 6u);
    EXPECT_EQ(again->runtimeClassHashes[0].type, nullptr);
}

TEST_F(BuildSettingsTest, CheckedReadThroughTheTypeTreeMatchesTheStreamedRead)
{
    // This version is below the gate, so the test covers refusal on the type-tree route as well
    // and shows that the remaining members still arrive.
    settings->m_Version = "4.7.2f1";
    SetScenes(*settings, {"Assets/A.durez", "Assets/B.durez"});
    settings->runtimeClassHashes.push_back(
        RuntimeClassHash{BuildSettings::GetClassRuntimeType(), MakeHash(9, 9)});
    settings->runtimeClassHashes.push_back(RuntimeClassHash{nullptr, MakeHash(1, 1)});
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    ASSERT_FALSE(root.IsNull());
    EXPECT_STREQ(root.Type(), "BuildSettings");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    // Collects the stored fields as "name:type" in stream order. Renaming, moving or retyping a
    // member changes this list, and with it the layout of the data written.
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "scenes:vector", "preloadedPlugins:vector", "enabledVRDevices:vector",
                          "buildTags:vector", "buildGUID:GUID", "hasShadows:bool", "hasSoftShadows:bool",
                          "hasLocalLightShadows:bool", "enableDynamicBatching:bool", "isDebugBuild:bool",
                          "usesOnMouseEvents:bool", "hasClusterRendering:bool", "m_Version:string",
                          "runtimeClassHashes:map", "scriptHashes:map", "m_GraphicsAPIs:vector"}));

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    BuildSettings* loaded = Produce();
    LogCapture capture;
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    // The reader walks the tree and the bytes together, so the tree must describe the data
    // exactly; here both come from the same settings object.
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, *loaded);
    EXPECT_FALSE(reader.IsFailed());
    // The test doesn't call AwakeFromLoad, so the version gate has already run during the
    // transfer.
    EXPECT_TRUE(loaded->HasLoadError());
    EXPECT_EQ(capture.Count(kIncompatibleBuildSettings), 1u);
    ASSERT_EQ(loaded->scenes.size(), 2u);
    EXPECT_EQ(loaded->scenes[1], core::string("Assets/B.durez"));
    ASSERT_EQ(loaded->runtimeClassHashes.size(), 2u);
    // The entry without a type was added second but comes first here, as its ID of -1 sorts below
    // 141.
    EXPECT_EQ(loaded->runtimeClassHashes[0].type, nullptr);
    EXPECT_EQ(loaded->runtimeClassHashes[1].hash, MakeHash(9, 9));
}

TEST_F(BuildSettingsTest, AStoredCountBeyondTheDataIsRefusedBeforeAnyResize)
{
    settings->m_Version = "2018.2.18f1";
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // The scene count is the first word.
    data[0] = 0xFF;
    // Read as a little-endian word, the four bytes give 0x7FFFFFFF, or 2147483647. That is still
    // positive as a signed number, so a test for negative counts alone would let it pass.
    data[1] = 0xFF;
    data[2] = 0xFF;
    data[3] = 0x7F;
    BuildSettings* loaded = Produce();
    LogCapture capture;
    // The return value isn't checked; the outcome is judged by the manager's state and the log.
    ReadObjectFromMemory(*loaded, data, 0);
    loaded->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_TRUE(loaded->scenes.empty());
    EXPECT_GE(capture.Count(""), 1u);
    // The rest reads as zeros, so the version is missing and the data refused.
    EXPECT_TRUE(loaded->HasLoadError());
}
// A layout from before the version was stored: only the scene list.
struct SceneListOnlyLayout
{
    dynamic_array<core::string> scenes;
    // Reports the name of the real class, so the root of the stored tree looks like BuildSettings
    // with a single field.
    static const char* GetTypeString() { return "BuildSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The field name is the one the current class uses, which lets a read through the stored
        // tree pair the two.
        transfer.Transfer(scenes, "scenes");
    }
};

// Adds what a read from a serialized file needs on top of the base fixture: the basic conversions
// and the class ID remap table.
class BuildSettingsFileTest : public BuildSettingsTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the remap table is built over the classes it registers.
        BuildSettingsTest::SetUp();
        RegisterBasicConversions();
        BuildClassIDRemapTable();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the open files go before the remap table, and the registry goes
        // last.
        files.ReleaseAll();
        ClearClassIDRemapTable();
        BuildSettingsTest::TearDown();
    }
    // A file with the one object (path ID 1) of the given stored tree and bytes, read into a new manager.
    BuildSettings* ReadFromFile(const TypeTree& tree, const dynamic_array<uint8_t>& data, bool& checked)
    {
        SerializedFileWriter writer;
        SerializedFileWriterType type;
        type.classID = kBuildSettingsClassID;
        type.tree = tree;
        SerializedFileWriterObject object;
        object.pathID = 1;
        // The object refers to its type by index, so the type has to be added before the object
        // can be completed.
        object.typeIndex = writer.AddType(type);
        object.data.assign(data.begin(), data.end());
        writer.AddObject(object);
        const std::vector<uint8_t> bytes = writer.Build();
        SerializedFileReader* reader = files.Open(bytes);
        EXPECT_NE(reader, nullptr);
        BuildSettings* target = Produce();
        // If the file can't be opened, the caller gets an unread manager rather than null, next to
        // the failure already reported.
        if (reader == nullptr)
            return target;
        // The checked flag reports whether the read had to go through the stored tree: true for
        // the scene-only layout, false when the stored tree equals the current one.
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, true, nullptr, &checked,
                                 *target);
        target->AwakeFromLoad(kAwakeAfterLoading);
        return target;
    }

    WrittenFileReaders files{"buildsettings"};
};

TEST_F(BuildSettingsFileTest, AFileWithoutAStoredVersionIsRefusedAndACurrentOneLoads)
{
    SceneListOnlyLayout old;
    old.scenes.push_back(core::string("Assets/Old.durez"));
    TypeTree oldTree;
    BuildTypeTreeOf(old, "Base", oldTree, 0);
    dynamic_array<uint8_t> oldData;
    ASSERT_TRUE(WriteValueToMemory(old, oldData));
    bool checked = false;
    LogCapture capture;
    BuildSettings* refused = ReadFromFile(oldTree, oldData, checked);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(refused->HasLoadError());
    EXPECT_EQ(capture.Count(kIncompatibleBuildSettings), 1u);
    // Nothing in the file supplies a version, so the default stays, and that default is what the
    // gate refuses. The scene list was still read, which is why level0 exists.
    EXPECT_EQ(refused->m_Version, core::string(kBuildSettingsDefaultVersion));
    EXPECT_EQ(refused->GetLevelFileName(0), core::string("level0"));

    settings->m_Version = "2018.2.18f1";
    SetScenes(*settings, {"Assets/A.durez", "Assets/B.durez"});
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    BuildSettings* loaded = ReadFromFile(tree, data, checked);
    EXPECT_FALSE(checked);
    EXPECT_FALSE(loaded->HasLoadError());
    EXPECT_EQ(loaded->GetSceneBuildIndex(core::string("b")), 1);
    // The capture spans both loads, so a count that stays at one means the second load logged no
    // refusal.
    EXPECT_EQ(capture.Count(kIncompatibleBuildSettings), 1u);
}
} // namespace
