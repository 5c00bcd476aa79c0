// Serialized files read from inside the player data archive: the data folder's "globalgamemanagers" and
// "level0" are members of "data.durez3d", so every read goes through the file system's handler chain
// (archive first, the local handler after it). Run for each block compression, with the read manager
// and without it, with archive blocks smaller than the reader's blocks so reads straddle them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/ArchiveFileSystem.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Registration and the type entries of the built files both use these IDs; that match is how an
// object in a file finds its class.
constexpr int32_t kPackedThingClassID = 9341;
constexpr int32_t kPackedManagerClassID = 9342;

class PackedThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(PackedThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(PackedThing)
public:
    PackedThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // With the reference, a file ID of 4 bytes and a path ID of 8, a stored thing takes 4 + 4 + 8
    // = 16 bytes.
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
};

template <class TransferFunction>
void PackedThing::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout. BuildFile writes the same layout by hand
    // (value at 0, file ID at 4, path ID at 8), so a field added or moved here must be changed
    // there too.
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
}

class PackedManager : public GameManager
{
    DECLARE_OBJECT_CLASS(PackedManager, GameManager)
    DECLARE_OBJECT_TRANSFER(PackedManager)
public:
    PackedManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    int32_t m_Value = 0;
};

template <class TransferFunction>
void PackedManager::Transfer(TransferFunction& transfer)
{
    // The single field makes a stored manager 4 bytes long, the size BuildFile gives it.
    transfer.Transfer(m_Value, "m_Value");
}

IMPLEMENT_OBJECT_CLASS(PackedThing, kPackedThingClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PackedThing)
IMPLEMENT_OBJECT_CLASS(PackedManager, kPackedManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PackedManager)

// One stored object: a manager holds its value, a thing also a reference (file ID, path ID).
struct Stored
{
    int64_t pathID;
    int32_t value;
    // File ID 0 means the object's own file, 1 the first entry of its external list. The default
    // of 0 and 0 is a null reference.
    int32_t refFileID = 0;
    int64_t refPathID = 0;
    // Picks the stored type index and the data size in BuildFile; the reference fields are then
    // ignored.
    bool manager = false;
};

struct ArchiveCase
{
    ArchiveWriterCompression compression;
    bool readManager;
};

std::string Describe(const ::testing::TestParamInfo<ArchiveCase>& info)
{
    // Indexed by the enumerator's number, so the names must stay in the enum's order. The result
    // becomes part of the test's name, for example "Lz4ThroughManager", and so may hold only
    // letters, digits and underscores and must differ between cases.
    static const char* const kNames[] = {"Stored", "Lzma", "Lz4", "Lz4HC"};
    return std::string(kNames[static_cast<uint32_t>(info.param.compression)]) +
           (info.param.readManager ? "ThroughManager" : "Direct");
}

class SerializedFileInArchiveTest : public ::testing::TestWithParam<ArchiveCase>
{
protected:
    void SetUp() override
    {
        // The file system comes first and the type registry before any class. Base classes
        // register before the classes derived from them, and the types are initialized and the
        // remap table built only after the last registration. A failed assertion here skips the
        // test body, but TearDown still runs.
        CreateFileSystem();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameManager::RegisterClass("Core"));
        ASSERT_TRUE(PackedThing::RegisterClass("Core"));
        ASSERT_TRUE(PackedManager::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
        // Only the cases with readManager set get a read manager; the others do their reads with
        // none present.
        if (GetParam().readManager)
            AsyncReadManagerCreate();
    }
    void TearDown() override
    {
        // Objects loaded through the persistent manager belong to no test variable, so they are
        // looked up by type and deleted while the type tables still exist. The list is filled
        // before the first delete, so deleting does not disturb the search.
        for (const RuntimeTypeRecord* type :
             {PackedThing::GetClassRuntimeType(), PackedManager::GetClassRuntimeType()})
        {
            dynamic_array<Object*> live(kMemTempAlloc);
            FindAllObjectsOfType(type, live, ObjectSortMode::kUnsorted);
            for (Object* object : live)
                DeleteObjectInternal(object);
        }
        // The persistent manager goes before the read manager, although it was made first. The
        // remaining steps undo SetUp in reverse, with the file system last.
        CleanupPersistentManager();
        AsyncReadManagerDestroy();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
        DestroyFileSystem();
    }

    template <class T>
    static SerializedFileWriterType TypeOf(int32_t classID)
    {
        // The tree is built from a live default object by way of its own Transfer, so the stored
        // layout is the class's current one. The object is needed only for that and is deleted at
        // once.
        Object* model =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault);
        SerializedFileWriterType type;
        type.classID = classID;
        BuildObjectTypeTree(*model, type.tree, 0);
        DeleteObjectNoNotify(model);
        return type;
    }

    static std::string BuildFile(const std::vector<Stored>& objects,
                                 const std::vector<std::string>& externals)
    {
        SerializedFileWriter writer;
        // The order of the two AddType calls gives the things type index 0 and the managers index
        // 1, which the loop below relies on.
        writer.AddType(TypeOf<PackedThing>(kPackedThingClassID));
        writer.AddType(TypeOf<PackedManager>(kPackedManagerClassID));
        for (const Stored& o : objects)
        {
            SerializedFileWriterObject object;
            object.pathID = o.pathID;
            object.typeIndex = o.manager ? 1 : 0;
            // 4 bytes hold a manager's value; 16 hold a thing's value, file ID and path ID with no
            // padding between them.
            object.data.resize(o.manager ? 4 : 16);
            std::memcpy(object.data.data(), &o.value, 4);
            if (!o.manager)
            {
                std::memcpy(object.data.data() + 4, &o.refFileID, 4);
                std::memcpy(object.data.data() + 8, &o.refPathID, 8);
            }
            writer.AddObject(object);
        }
        const uint32_t guid[4] = {0, 0, 0, 0};
        for (const std::string& external : externals)
            writer.AddExternal(external, guid, 0);
        const std::vector<uint8_t> bytes = writer.Build();
        return std::string(bytes.begin(), bytes.end());
    }

    // The data folder: "globalgamemanagers", "level0" (many things, the last few pointing into
    // globalgamemanagers) and level0's resource image inside the archive; a loose "level0" that the
    // member must shadow and a loose-only serialized file beside it.
    void WriteDataFolder()
    {
        data = folder.Path();
        managersPath = data + "/globalgamemanagers";
        levelPath = data + "/level0";
        loosePath = data + "/loose.assets";
        std::vector<Stored> things;
        // Thing 3 becomes {3, 30, 0, 4}, pointing at thing 4 of the same file; thing 4 becomes {4,
        // 40, 1, 1}, pointing at object 1 of the first external. The count must be a multiple of
        // 4: then the last thing points outside and no reference names a path ID past the end.
        for (int64_t id = 1; id <= kThingCount; ++id)
            things.push_back({id, int32_t(id * 10), id % 4 == 0 ? 1 : 0, id % 4 == 0 ? 1 : id + 1});
        const std::string level = BuildFile(things, {managersPath});
        // One manager with path ID 1 and value 7, the target of every fourth thing.
        const std::string managers = BuildFile({{1, 7, 0, 0, true}}, {});
        resourceImage.assign(3000, '\0');
        // The factor 7 is odd, so the bytes repeat only every 256 positions, and content put
        // together from the wrong archive blocks of 1000 bytes does not compare equal.
        for (size_t i = 0; i < resourceImage.size(); ++i)
            resourceImage[i] = static_cast<char>(i * 7 + 3);

        ArchiveWriterOptions options;
        options.blockCompression = GetParam().compression;
        options.blockSize = 1000; // below the reader's blocks: every block read straddles archive blocks
        ArchiveWriter writer(options);
        writer.AddFile("globalgamemanagers", managers);
        writer.AddFile("level0", level);
        writer.AddFile("level0.res", resourceImage);
        archivePath = data + "/" + kPlayerDataArchiveName;
        ASSERT_TRUE(writer.WriteFile(archivePath));
        // As long as the real level, so a read that reached this file instead of the member would
        // fail on the content, not on the size.
        folder.Write("level0", std::string(level.size(), '\x5A')); // shadowed: would not parse
        // A single thing with path ID 1, value 99 and a null reference; its name is not in the
        // archive, so the local file has to serve it.
        folder.Write("loose.assets", BuildFile({{1, 99}}, {}));

        // The capture starts before the installation, so a failure is seen as a message as well as
        // by a missing handler.
        LogCapture capture;
        InstallPlayerDataArchive(GetFileSystem(), data.c_str(), archivePath.c_str());
        ASSERT_NE(GetFileSystem().GetArchiveHandler(), nullptr);
        ASSERT_EQ(capture.Count("Failed to install"), 0u);
    }

    PersistentManager& Manager() { return GetPersistentManager(); }
    int32_t IDOf(const std::string& path, int64_t pathID)
    {
        return Manager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
    }
    template <class T>
    static T* Live(int32_t instanceID)
    {
        // The filter works in place on a copy of the ID. A zero left in it is taken to mean that
        // the object is already loaded, and only then is the object looked up, so a test sees what
        // an earlier load produced. Null stands for not loaded or of another class.
        int32_t probe = instanceID;
        FilterLoadedInstanceIDs(&probe, 1);
        Object* object =
            probe == 0 ? InstanceIDToObjectLocked(instanceID, InstanceIDLockMode::kLocked) : nullptr;
        return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }

    static constexpr int64_t kThingCount = 200;
    // Fixture members are destroyed after TearDown, so the folder is removed only once the
    // managers and the file system are gone.
    TemporaryDirectory folder{"data-archive"};
    std::string data;
    std::string managersPath;
    std::string levelPath;
    std::string loosePath;
    std::string archivePath;
    std::string resourceImage;
};

TEST_P(SerializedFileInArchiveTest, ReaderParsesAMemberAndReadsItsObjects)
{
    WriteDataFolder();
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    ASSERT_EQ(SerializedFileInitializeRead(*reader, levelPath.c_str(), ResourceImageGroup(),
                                           kSerializedFileCacheSize, 0),
              kSerializedFileOK);
    ASSERT_EQ(reader->GetObjects().size(), size_t(kThingCount));
    ASSERT_EQ(reader->GetExternalCount(), 1u);
    EXPECT_EQ(std::string(reader->GetExternal(0)->pathName.c_str()), managersPath);
    LogCapture capture;
    // The first, middle and last object, 1, 100 and 200. The object data alone is 200 * 16 = 3200
    // bytes, so they lie in different archive blocks of 1000 bytes.
    for (int64_t id : {int64_t(1), kThingCount / 2, kThingCount})
    {
        SCOPED_TRACE(id);
        Object* object = ProduceObjectFromType(nullptr, PackedThing::GetClassRuntimeType(), 0, kMemDefault,
                                               kCreateObjectDefault);
        PackedThing& target = static_cast<PackedThing&>(*object);
        // No stored value is negative, so a read that leaves the object untouched is noticed.
        target.m_Value = -1;
        const TypeTree* tree = nullptr;
        bool checked = true;
        SerializedFileReadObject(*reader, id, ReadProduceMode::kProduceUnread, true, &tree, &checked, target);
        EXPECT_EQ(target.m_Value, int32_t(id * 10));
        DeleteObjectInternal(object);
    }
    // A path relative to the current-directory text names the same member.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(data.c_str()));
    // The same reader is initialized a second time. The count of 200 below also shows that the
    // second parse replaced the tables instead of adding to them.
    ASSERT_EQ(
        SerializedFileInitializeRead(*reader, "level0", ResourceImageGroup(), kSerializedFileCacheSize, 0),
        kSerializedFileOK);
    // The reader reports the full path although it was opened by a relative one.
    EXPECT_EQ(std::string(reader->GetPathName().c_str()), levelPath);
    EXPECT_EQ(reader->GetObjects().size(), size_t(kThingCount));
    // On a failure the first captured message is printed, which usually names the cause.
    EXPECT_EQ(capture.entries().size(), 0u)
        << (capture.entries().empty() ? "" : capture.entries()[0].message);
    SerializedFileRelease(reader);
}

TEST_P(SerializedFileInArchiveTest, LevelLoadsWithItsReferencesAndResourceImage)
{
    WriteDataFolder();
    LogCapture capture;
    ASSERT_EQ(LoadFileCompletely(Manager(), levelPath.c_str()), 0);
    for (int64_t id = 1; id <= kThingCount; ++id)
    {
        PackedThing* thing = Live<PackedThing>(IDOf(levelPath, id));
        ASSERT_NE(thing, nullptr) << id;
        EXPECT_EQ(thing->m_Value, int32_t(id * 10));
        // For ID 4 the expected target is the manager, for ID 5 it is thing 6.
        const int32_t expected = id % 4 == 0 ? IDOf(managersPath, 1) : IDOf(levelPath, id + 1);
        // Comparing instance IDs does not need the target object, so the manager is first resolved
        // through the pointer below.
        EXPECT_EQ(thing->m_Ref.GetInstanceID(), expected) << id;
    }
    // The reference into globalgamemanagers loads that member on demand.
    Object* target = Live<PackedThing>(IDOf(levelPath, 4))->m_Ref;
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->Is<PackedManager>());
    EXPECT_EQ(static_cast<PackedManager*>(target)->m_Value, 7);

    // level0.res is level0's resource image, read whole from the archive.
    {
        // The stream entry belongs to the manager, so its main mutex is held for as long as the
        // entry and its image are used. The find-only mode keeps the lookup from adding a path.
        Mutex::AutoLock lock(Manager().GetMainMutex());
        StreamEntry* entry =
            Manager().GetStreamEntry(Manager().InsertPathName(levelPath.c_str(), PathInsertMode::kFindOnly));
        ASSERT_NE(entry, nullptr);
        // Slot 1 of the group is where the ".res" image is expected.
        const ResourceImage* image = entry->resourceImages.resourceImages[1];
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetSize(), resourceImage.size());
        std::string bytes(resourceImage.size(), '\0');
        EXPECT_TRUE(image->Read(0, bytes.size(), bytes.data()));
        EXPECT_EQ(bytes, resourceImage);
    }
    // A file lying loose beside the archive still loads.
    ASSERT_EQ(LoadFileCompletely(Manager(), loosePath.c_str()), 0);
    PackedThing* loose = Live<PackedThing>(IDOf(loosePath, 1));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->m_Value, 99);
    EXPECT_EQ(capture.entries().size(), 0u)
        << (capture.entries().empty() ? "" : capture.entries()[0].message);
}

// Three compressions, each without and with the read manager, make six runs of both tests.
INSTANTIATE_TEST_SUITE_P(Archives, SerializedFileInArchiveTest,
                         ::testing::Values(ArchiveCase{ArchiveWriterCompression::kStored, false},
                                           ArchiveCase{ArchiveWriterCompression::kLz4, false},
                                           ArchiveCase{ArchiveWriterCompression::kLzma, false},
                                           ArchiveCase{ArchiveWriterCompression::kStored, true},
                                           ArchiveCase{ArchiveWriterCompression::kLz4, true},
                                           ArchiveCase{ArchiveWriterCompression::kLzma, true}),
                         Describe);
} // namespace
