/*
 * Tests the persistent manager against small serialized files that each test writes to a temporary
 * directory. The fixture sets up the type registry and the manager, and builds files of
 * StoredThing objects whose bytes are laid out by hand, so expected IDs and errors follow from
 * known contents. The tests cover the path table, the conversion between instance IDs and
 * file-local identifiers, load errors, remaps, companion images, and unloading by use, path or
 * scene. The last group installs a hook that unloads files between an open and its use, to check
 * that look-ups open them again.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Used both to register the class and as the type's ID in the written files; the two must agree
// for the manager to find the class of a stored object.
constexpr int32_t kStoredThingClassID = 9321;

class StoredThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(StoredThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(StoredThing)
public:
    StoredThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
};

template <class TransferFunction>
void StoredThing::Transfer(TransferFunction& transfer)
{
    // This order fixes the stored layout that ThingBytes repeats: 4 bytes of value, 4 of file ID,
    // 8 of path ID. The base class's Transfer is not called, so nothing precedes the value.
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
}

IMPLEMENT_OBJECT_CLASS(StoredThing, kStoredThingClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(StoredThing)

// Console text printed while a ConsoleCapture lives.
std::string g_Console;
// Appends, so text that arrives in several calls is joined. A single call contributes at most 511
// characters, since vsnprintf cuts off what does not fit.
int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Console += buffer;
    return 0;
}

struct StoredObject
{
    // The reference members default to zero, so {7, 70} describes object 7 with value 70 and no
    // reference.
    int64_t pathID;
    int32_t value;
    int32_t refFileID = 0;
    int64_t refPathID = 0;
};

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Order matters: the classes are registered and their types initialized first, the class
        // ID table is built next, and the manager comes last. TearDown undoes this in reverse.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(StoredThing::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
        ASSERT_NE(GetPersistentManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // Collects the remaining StoredThing objects from the object tables, so a test need not
        // keep track of them. They are deleted before the manager, the remap table and the
        // registry go.
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(StoredThing::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DeleteObjectInternal(object);
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
    }

    PersistentManager& Manager() { return GetPersistentManager(); }

    // A StoredThing's stored bytes: the value, then the reference's file ID and path ID.
    static std::vector<uint8_t> ThingBytes(const StoredObject& o)
    {
        // Copied in the machine's own byte order. On a little-endian machine {7, 70} gives 46 00
        // 00 00 followed by twelve zero bytes; the path ID 7 is not part of them.
        std::vector<uint8_t> bytes(16);
        std::memcpy(bytes.data(), &o.value, 4);
        std::memcpy(bytes.data() + 4, &o.refFileID, 4);
        std::memcpy(bytes.data() + 8, &o.refPathID, 8);
        return bytes;
    }

    // Returns the bytes of a complete file with one type and the given objects. The type tree
    // comes from a real StoredThing, while the object data comes from ThingBytes, so both must
    // describe the same 16 bytes.
    std::vector<uint8_t> BuildFile(const std::vector<StoredObject>& objects,
                                   const std::vector<std::string>& externals = {})
    {
        SerializedFileWriter writer;
        Object* model = ProduceObjectFromType(nullptr, StoredThing::GetClassRuntimeType(), 0, kMemDefault,
                                              kCreateObjectDefault);
        SerializedFileWriterType type;
        type.classID = kStoredThingClassID;
        BuildObjectTypeTree(*model, type.tree, 0);
        EXPECT_EQ(WriteObjectBytes(*model).size(), 16u); // the layout ThingBytes writes
        // The model was needed just for its type tree and size; deleting it here keeps it out of
        // the objects a test sees.
        DeleteObjectInternal(model);
        writer.AddType(type);
        for (const StoredObject& o : objects)
        {
            SerializedFileWriterObject object;
            object.pathID = o.pathID;
            object.data = ThingBytes(o);
            writer.AddObject(object);
        }
        const uint32_t guid[4] = {0, 0, 0, 0};
        // Externals keep their order, and file ID 0 means the file itself, so externals[0] is
        // reached through file ID 1.
        for (const std::string& external : externals)
            writer.AddExternal(external, guid, 0);
        return writer.Build();
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Built from a pair of iterators because the bytes contain zeros, at which a C string
        // would end. The result is the full path that the manager is given.
        return dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string WriteThings(const std::string& name, const std::vector<StoredObject>& objects,
                            const std::vector<std::string>& externals = {})
    {
        return Write(name, BuildFile(objects, externals));
    }

    // Tries to open the file, then returns a copy of its table entry, or a default entry when the
    // index is unknown. To look at a file without opening it, use IsOpen.
    StreamEntry StreamOf(int32_t fileIndex)
    {
        Manager().GetSerializedFileForIndex(fileIndex); // opens the file when it can
        // Taken after the open, because the entry is looked up in the table that this mutex
        // guards.
        Mutex::AutoLock lock(Manager().GetMainMutex());
        StreamEntry* entry = Manager().GetStreamEntry(fileIndex);
        return entry != nullptr ? *entry : StreamEntry();
    }

    TemporaryDirectory dir{"persistent"};
};

// ---- Path names -----------------------------------------------------------------------------------------

TEST_F(PersistentManagerTest, PathNamesAreDenseAndIgnoreASCIICaseOnly)
{
    PersistentManager& pm = Manager();
    Mutex::AutoLock lock(pm.GetMainMutex());
    // Indices are handed out from 0 without gaps. A spelling that differs only in ASCII case finds
    // the same entry, and the first spelling stays the stored one.
    EXPECT_EQ(pm.InsertPathName("Assets/First.asset", PathInsertMode::kCreate), 0);
    EXPECT_EQ(pm.InsertPathName("assets/FIRST.asset", PathInsertMode::kCreate), 0);
    EXPECT_EQ(pm.GetPathName(0), core::string("Assets/First.asset"));
    // A search that finds nothing returns -1 and must not add an entry, so the count stays at 1.
    EXPECT_EQ(pm.InsertPathName("never named", PathInsertMode::kFindOnly), -1);
    EXPECT_EQ(pm.GetStreamCount(), 1u);
    EXPECT_EQ(pm.InsertPathName("second", PathInsertMode::kCreate), 1);
    // \xC3\x84 / \xC3\xA4: a non-ASCII letter in two cases names two files.
    EXPECT_EQ(pm.InsertPathName("\xC3\x84.asset", PathInsertMode::kCreate), 2);
    EXPECT_EQ(pm.InsertPathName("\xC3\xA4.asset", PathInsertMode::kCreate), 3);
    EXPECT_EQ(pm.GetStreamCount(), 4u);

    // A name that came in as a plain path has no other identity, so its type and all words of its
    // GUID are zero.
    const ExternalReference reference = pm.GetExternalReference(1);
    EXPECT_EQ(reference.pathName, core::string("second"));
    EXPECT_EQ(reference.type, 0);
    for (uint32_t word : reference.guid)
        EXPECT_EQ(word, 0u);
}

// ---- Identifier conversions ----------------------------------------------------------------------------

TEST_F(PersistentManagerTest, ReadConversionAssignsStableIDsAndResolvesListedFilesOnly)
{
    // Written first, because main lists this path as its one external reference.
    const std::string other = WriteThings("other", {{5, 50}});
    const std::string main = WriteThings("main", {{7, 70}}, {other});
    PersistentManager& pm = Manager();
    ASSERT_NE(pm.GetSerializedFileForPath(main.c_str()), nullptr);
    Mutex::AutoLock lock(pm.GetMainMutex());
    const int32_t mainIndex = pm.InsertPathName(main.c_str(), PathInsertMode::kFindOnly);
    const int32_t otherIndex = pm.InsertPathName(other.c_str(), PathInsertMode::kFindOnly);
    ASSERT_GE(otherIndex, 0); // named by the external reference

    // The first ID for the pair of main and path ID 7. IDs made for stored objects are positive
    // and even.
    const int32_t id =
        pm.LocalIdentifierToInstanceIDInFile(mainIndex, {0, 7}, PersistentLockFlags::kLockNone);
    EXPECT_GT(id, 0);
    EXPECT_EQ(id % 2, 0);
    // The same pair always gives the same ID, and a new pair takes the next even number. Path ID 8
    // gets one although the file holds no such object: the conversion only assigns IDs and does
    // not look the object up.
    EXPECT_EQ(pm.LocalIdentifierToInstanceIDInFile(mainIndex, {0, 7}, PersistentLockFlags::kLockNone), id);
    EXPECT_EQ(pm.LocalIdentifierToInstanceIDInFile(mainIndex, {0, 8}, PersistentLockFlags::kLockNone),
              id + 2);
    // Path ID 0 is the null reference and maps to instance ID 0.
    EXPECT_EQ(pm.LocalIdentifierToInstanceIDInFile(mainIndex, {0, 0}, PersistentLockFlags::kLockNone), 0);
    // Main lists one external, so just the file IDs 0 and 1 mean something in it. Others give the
    // null ID instead of a new one.
    EXPECT_EQ(pm.LocalIdentifierToInstanceIDInFile(mainIndex, {2, 5}, PersistentLockFlags::kLockNone),
              0); // not listed
    EXPECT_EQ(pm.LocalIdentifierToInstanceIDInFile(mainIndex, {-4, 5}, PersistentLockFlags::kLockNone),
              0); // corrupt
    // No read in progress: nothing to resolve relative to.
    EXPECT_EQ(pm.LocalIdentifierToInstanceIDInFile(-1, {0, 7}, PersistentLockFlags::kLockNone), 0);

    // File ID 1 leads to the other file. The ID must equal the one found through that file's path,
    // since an object has one ID however it is reached.
    const int32_t external =
        pm.LocalIdentifierToInstanceIDInFile(mainIndex, {1, 5}, PersistentLockFlags::kLockNone);
    EXPECT_EQ(external, pm.GetInstanceIDFromPathAndPathID(other.c_str(), 5));
    // The two index conversions are inverses: the other file's global index becomes local 1, and
    // local 0 becomes main's own index.
    EXPECT_EQ(pm.GlobalToLocalFileID(mainIndex, otherIndex), 1);
    EXPECT_EQ(pm.LocalToGlobalFileIndex(mainIndex, 0), mainIndex);
}

TEST_F(PersistentManagerTest, WriteConversionIsRelativeToTheSelectedFile)
{
    const std::string a = WriteThings("a", {{1, 10}});
    const std::string b = WriteThings("b", {{2, 20}});
    PersistentManager& pm = Manager();
    // Assigning an ID needs only the path and the path ID, so neither file has to be open here.
    const int32_t inA = pm.GetInstanceIDFromPathAndPathID(a.c_str(), 1);
    const int32_t inB = pm.GetInstanceIDFromPathAndPathID(b.c_str(), 2);
    // Starts at 9 and 9, so the zeros checked below prove that a failed conversion resets the
    // result.
    LocalIdentifier local{9, 9};

    {
        LogCapture capture;
        EXPECT_FALSE(pm.InstanceIDToLocalIdentifierInFile(inA, -1, local)); // no write file selected
        EXPECT_EQ(capture.Count("without a file to write it relative to"), 1u);
        EXPECT_EQ(local.fileID, 0);
        EXPECT_EQ(local.pathID, 0);
    }
    // Negative IDs belong to objects that no file holds, so there is nothing to write.
    EXPECT_FALSE(pm.InstanceIDToLocalIdentifierInFile(-12, -1, local)); // a run-time object

    const int32_t aIndex = pm.InsertPathName(a.c_str(), PathInsertMode::kFindOnly);
    // The file is opened first, so that the external reference added below is recorded in its
    // reader, where the test can look at it.
    SerializedFileReader* reader = pm.GetSerializedFileForIndex(aIndex);
    ASSERT_NE(reader, nullptr);
    {
        // Selects the file for the lifetime of the scope. The forwarder takes no file argument and
        // relies on this selection; after the block the active index is -1 again.
        ActiveWriteFileScope scope(aIndex);
        ASSERT_TRUE(InstanceIDToLocalIdentifier(inA, local)); // through the object unit's forwarder
        EXPECT_EQ(local.fileID, 0);
        EXPECT_EQ(local.pathID, 1);
        // The object lives in another file, so that file's path is appended to the externals of
        // the file being written. It is the first external and gets file ID 1.
        ASSERT_TRUE(InstanceIDToLocalIdentifier(inB, local));
        EXPECT_EQ(local.fileID, 1);
        EXPECT_EQ(local.pathID, 2);
        ASSERT_EQ(reader->GetExternalCount(), 1u);
        EXPECT_EQ(reader->GetExternal(0)->pathName, core::string(b.c_str()));
        // A second reference finds the recorded external. Without that check the list would grow
        // with each reference written.
        ASSERT_TRUE(InstanceIDToLocalIdentifier(inB, local));
        EXPECT_EQ(local.fileID, 1); // recorded once
        EXPECT_EQ(reader->GetExternalCount(), 1u);
    }
    EXPECT_EQ(pm.GetActiveWriteFileIndex(), -1);

    // A file being written that is not on disk yet: file IDs are recorded in its maps.
    const std::string freshPath = dir.Path() + "/new";
    // Given a path instead of an index, the scope names the file in the table, so the index is
    // valid although nothing exists on disk.
    ActiveWriteFileScope scope(freshPath.c_str());
    const int32_t fresh = pm.GetActiveWriteFileIndex();
    EXPECT_GE(fresh, 0);
    // File IDs follow the order of first use: b comes first and gets 1, then a gets 2. This is the
    // opposite of the order in which the files were named.
    ASSERT_TRUE(InstanceIDToLocalIdentifier(inB, local));
    EXPECT_EQ(local.fileID, 1);
    ASSERT_TRUE(InstanceIDToLocalIdentifier(inA, local));
    EXPECT_EQ(local.fileID, 2);
    EXPECT_EQ(pm.LocalToGlobalFileIndex(fresh, 2), aIndex);
    // Two externals are recorded, so 3 has no file and gives -1.
    EXPECT_EQ(pm.LocalToGlobalFileIndex(fresh, 3), -1);
}

// ---- Opening files ---------------------------------------------------------------------------------------

TEST_F(PersistentManagerTest, LoadErrorMessagesForMissingTooNewAndInvalidFiles)
{
    std::vector<uint8_t> newer = BuildFile({{1, 1}});
    // The version is stored in bytes 8 to 11, highest byte first, so these four values read as 99.
    newer[8] = 0, newer[9] = 0, newer[10] = 0, newer[11] = 99; // big-endian format version
    const std::string tooNew = Write("newer", newer);
    std::vector<uint8_t> truncated = BuildFile({{1, 1}});
    // One byte less than the 20-byte header, so the file is rejected before any field is read from
    // it.
    truncated.resize(19);
    const std::string invalid = Write("invalid", truncated);
    const std::string missing = dir.Path() + "/missing";

    PersistentManager& pm = Manager();
    // A file that does not exist is not a load error: the message stays empty, and the load result
    // checked at the end stays kSerializedFileOK.
    EXPECT_EQ(pm.GetLoadErrorMessage(missing.c_str()), core::string());
    EXPECT_EQ(pm.GetLoadErrorMessage(tooNew.c_str()),
              core::string(("Failed to load '" + tooNew +
                            "' because its serialized file version is higher than what this version of Durez "
                            "supports. '" +
                            tooNew + "': the format version 99 is newer than " +
                            std::to_string(kSerializedFileNewestVersion) + ", the newest this reader reads")
                               .c_str()));
    // Starts after the file with the newer version was tried, so only the messages of the invalid
    // one are counted.
    LogCapture capture;
    EXPECT_EQ(pm.GetLoadErrorMessage(invalid.c_str()),
              core::string(("Unknown error occurred while loading '" + invalid + "'. '" + invalid +
                            "' is not a serialized file: it holds 19 bytes, less than the 20-byte header")
                               .c_str()));
    // A second attempt at the same file still gives no reader.
    EXPECT_EQ(pm.GetSerializedFileForPath(invalid.c_str()), nullptr);
    EXPECT_EQ(capture.Count("Unknown error occurred while loading"), 1u); // logged once, not per attempt
    EXPECT_EQ(StreamOf(pm.InsertPathName(invalid.c_str(), PathInsertMode::kFindOnly)).loadResult,
              kSerializedFileInvalid);
    EXPECT_EQ(StreamOf(pm.InsertPathName(tooNew.c_str(), PathInsertMode::kFindOnly)).loadResult,
              kSerializedFileNewerVersion);
    EXPECT_EQ(StreamOf(pm.InsertPathName(missing.c_str(), PathInsertMode::kFindOnly)).loadResult,
              kSerializedFileOK);
}

// A file whose object table reaches past its end: the message names the object and offset the reader
// found, after the loader's own text; asked for quietly, the open logs nothing and the caller logs it.
TEST_F(PersistentManagerTest, LoadErrorMessageCarriesTheReadersCauseAndCanBeAskedQuietly)
{
    std::vector<uint8_t> bytes = BuildFile({{1, 1}, {2, 1}});
    // Cuts the last byte of object 2's data, while the object table still gives its full size.
    bytes.pop_back();
    const uint32_t size = uint32_t(bytes.size());
    // The size is stored highest byte first in bytes 4 to 7; a size of 300, for example, becomes
    // 00 00 01 2C. With the header matching the shortened file, the object table is what gives the
    // cut away.
    bytes[4] = uint8_t(size >> 24), bytes[5] = uint8_t(size >> 16), bytes[6] = uint8_t(size >> 8),
    bytes[7] = uint8_t(size); // the header's file size follows the cut
    const std::string pastEnd = Write("past-end", bytes);

    PersistentManager& pm = Manager();
    LogCapture capture;
    // The false asks for a quiet open: the error comes back as the result instead of going to the
    // log.
    const core::string message = pm.GetLoadErrorMessage(pastEnd.c_str(), false);
    const std::string text = message.c_str();
    const std::string lead = "Unknown error occurred while loading '" + pastEnd + "'. '" + pastEnd +
                             "' is not a valid serialized file: object 2 at ";
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the lead.
    EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
    EXPECT_NE(text.find("lies outside"), std::string::npos) << text;
    EXPECT_EQ(capture.Count("Unknown error occurred while loading"), 0u) << "the quiet open logs no load error";
    EXPECT_EQ(capture.Count("is invalid"), 0u) << "nor the reader's reason, which the message carries";
    // A later open of the same result stays quiet too: the failure was reported to the caller.
    EXPECT_EQ(pm.GetSerializedFileForPath(pastEnd.c_str()), nullptr);
    EXPECT_EQ(capture.Count("Unknown error occurred while loading"), 0u);
    // The message is kept with the file's entry, so a later question gets the same text.
    EXPECT_EQ(pm.GetLoadErrorMessage(pastEnd.c_str()), message);
}

TEST_F(PersistentManagerTest, RemapsMatchAnyCaseAndBuiltinOptionFollowsTheName)
{
    const std::string real = WriteThings("real", {{1, 1}});
    PersistentManager& pm = Manager();
    // The virtual name has no file of its own; opening it has to go through the remap to the real
    // path.
    pm.SetPathRemap("Virtual/Thing", real.c_str());
    SerializedFileReader* remapped = pm.GetSerializedFileForPath("VIRTUAL/thing");
    ASSERT_NE(remapped, nullptr);
    // Whether a file counts as a builtin resource depends on the name it is requested by, and this
    // name is not one of those.
    EXPECT_EQ(remapped->GetOptions() & kTransferBuiltinResources, 0u);
    pm.SetPathRemap("virtual/THING", ""); // erased, matched in another case
    EXPECT_EQ(pm.GetSerializedFileForPath("Virtual/Other"), nullptr);
    // With the remap gone, the name resolves to itself in the caller's spelling.
    EXPECT_EQ(pm.ResolvePathForOpening("Virtual/Thing"), core::string("Virtual/Thing"));

    // Start-up's remap of the default resources, opened under a capitalised spelling.
    MakeDirectory(core::string((dir.Path() + "/Data").c_str()), false);
    Write("Data/durez default resources", BuildFile({{1, 1}}));
    RegisterBuiltinResourceRemaps(pm, core::string(dir.Path().c_str()));
    // The request differs in case from the name of the file on disk. The remap finds the file in
    // the Data directory, and the requested name switches the builtin option on.
    SerializedFileReader* builtin = pm.GetSerializedFileForPath("Library/Durez Default Resources");
    ASSERT_NE(builtin, nullptr);
    EXPECT_NE(builtin->GetOptions() & kTransferBuiltinResources, 0u);
    // The resolved name comes back in the spelling registered with the remap, not in the caller's.
    // No such file was written here, so resolving does not depend on opening it.
    EXPECT_EQ(pm.ResolvePathForOpening("resources/durez_builtin_extra"),
              core::string("Resources/durez_builtin_extra"));
}

TEST_F(PersistentManagerTest, CompanionResourceImagesAreReadWhole)
{
    const std::string path = WriteThings("withimages", {{1, 1}});
    // Companion images are found by adding a suffix to the file's own path, and each suffix has
    // its own slot. Here slot 1 is filled and slots 0 and 2 stay null.
    dir.Write("withimages.res", "0123456789");
    PersistentManager& pm = Manager();
    const int32_t index = pm.InsertPathName(path.c_str(), PathInsertMode::kCreate);
    const StreamEntry entry = StreamOf(index);
    ASSERT_NE(entry.reader, nullptr);
    EXPECT_EQ(entry.resourceImages.resourceImages[0], nullptr); // no .resG
    const ResourceImage* image = entry.resourceImages.resourceImages[1];
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetSize(), 10u);
    char middle[3] = {};
    // Offset 4 and length 3 select the characters 4, 5 and 6 of the ten.
    EXPECT_TRUE(image->Read(4, 3, middle));
    EXPECT_EQ(std::string(middle, 3), "456");
    // 8 + 3 is 11, one more than the image holds, so the read is refused as a whole instead of
    // being shortened.
    EXPECT_FALSE(image->Read(8, 3, middle));
    // SIZE_MAX + 2 wraps around to 1, which a simple check of the sum against the size would
    // accept. The range test has to hold without that addition.
    EXPECT_FALSE(image->Read(SIZE_MAX, 2, middle));
    EXPECT_EQ(entry.resourceImages.resourceImages[2], nullptr);
}

// ---- Un-persisting and unloading -------------------------------------------------------------------------

TEST_F(PersistentManagerTest, UnpersistedObjectIsUnavailableAndItsPairGetsANewID)
{
    const std::string path = WriteThings("file", {{3, 30}, {4, 40}});
    PersistentManager& pm = Manager();
    const int32_t id = pm.GetInstanceIDFromPathAndPathID(path.c_str(), 3);
    const int32_t fileIndex = pm.InsertPathName(path.c_str(), PathInsertMode::kFindOnly);
    EXPECT_TRUE(pm.IsPersistentObjectAvailable(id));
    EXPECT_EQ(pm.GetSerializedClassOfInstanceID(id), StoredThing::GetClassRuntimeType());

    // Removes the mapping between the ID and its pair, and marks path ID 3 as excluded in the
    // file. Object 4 in the same file must not be affected.
    pm.MakeObjectUnpersistent(id, UnpersistMode::kExcludeFromFile);
    EXPECT_EQ(pm.GetSerializedFileIfObjectAvailable(fileIndex, 3), nullptr);
    EXPECT_NE(pm.GetSerializedFileIfObjectAvailable(fileIndex, 4), nullptr);
    EXPECT_FALSE(pm.IsPersistentObjectAvailable(id));
    // The pair may be named again, but it gets a new and higher ID, so old holders of the first ID
    // cannot reach the object by accident.
    const int32_t again = pm.GetInstanceIDFromPathAndPathID(path.c_str(), 3);
    EXPECT_NE(again, id);
    EXPECT_GT(again, id);
    dynamic_array<int64_t> listed(kMemTempAlloc);
    // Both listings leave the excluded object out, so one of the two stored objects remains.
    pm.ListPathIDsInFile(path.c_str(), listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], 4);
    dynamic_array<int64_t> objects(kMemTempAlloc);
    dynamic_array<const RuntimeTypeRecord*> objectTypes(kMemTempAlloc);
    pm.ListObjectsInFile(path.c_str(), objects, objectTypes);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objectTypes[0], StoredThing::GetClassRuntimeType());

    // Results line up with the input by position. The new ID is mapped, so its class is still read
    // from the file despite the exclusion; the old one yields a null class and file index -1 in
    // its slot.
    const int32_t ids[] = {again, id};
    dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
    dynamic_array<GlobalIdentifier> identifiers(kMemTempAlloc);
    pm.GetSerializedClassesOfInstanceIDs(ids, 2, types, identifiers);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], StoredThing::GetClassRuntimeType());
    EXPECT_EQ(identifiers[0], (GlobalIdentifier{fileIndex, 3}));
    EXPECT_EQ(types[1], nullptr); // its mapping is gone
    EXPECT_EQ(identifiers[1].fileIndex, -1);
}

TEST_F(PersistentManagerTest, UnloadUnusedStreamsKeepsFilesWithExclusionsAndReopensOnUse)
{
    const std::string a = WriteThings("a", {{1, 1}});
    const std::string b = WriteThings("b", {{1, 2}});
    const std::string c = WriteThings("c", {{1, 3}});
    PersistentManager& pm = Manager();
    for (const std::string& path : {a, b, c})
        ASSERT_NE(pm.GetSerializedFileForPath(path.c_str()), nullptr);
    // The exclusion lives in the open file's entry and would be lost with it, so b must survive
    // the unload.
    pm.MakeObjectUnpersistent(pm.GetInstanceIDFromPathAndPathID(b.c_str(), 1),
                              UnpersistMode::kExcludeFromFile);
    const int32_t kept = pm.GetInstanceIDFromPathAndPathID(a.c_str(), 1);

    g_Console.clear();
    // Installed just around the call, so the captured text is the unload's own message and nothing
    // else.
    SetConsoleHook(&CaptureConsole);
    const size_t unloaded = pm.UnloadUnusedStreams();
    SetConsoleHook(nullptr);
    // Files a and c go; b stays because of its exclusion, which is also the count of 1 in the
    // console text.
    EXPECT_EQ(unloaded, 2u);
    EXPECT_EQ(g_Console, "Unloading 2 Unused Serialized files (Serialized files now loaded: 1)\n");
    std::string().swap(g_Console); // the text goes with the test
    EXPECT_EQ(StreamOf(-1).reader, nullptr);
    {
        Mutex::AutoLock lock(pm.GetMainMutex());
        // An open file maps local ID 0 to its own index, so -1 here shows that it was closed. The
        // name itself is still in the table.
        EXPECT_EQ(pm.LocalToGlobalFileIndex(pm.InsertPathName(a.c_str(), PathInsertMode::kFindOnly), 0),
                  -1); // maps emptied
    }

    // The next use opens the file again; the object keeps its instance ID.
    EXPECT_NE(pm.GetSerializedFileForPath(a.c_str()), nullptr);
    // The mapping from path and path ID to instance ID belongs to the manager and not to the open
    // file, so references held elsewhere stay valid across an unload.
    EXPECT_EQ(pm.GetInstanceIDFromPathAndPathID(a.c_str(), 1), kept);
    EXPECT_TRUE(pm.IsPersistentObjectAvailable(kept));
}

TEST_F(PersistentManagerTest, UnloadStreamByPathReleasesOnlyKnownOpenFiles)
{
    const std::string a = WriteThings("a", {{1, 1}});
    PersistentManager& pm = Manager();
    // An unknown path is ignored and, as the count shows, not added to the table.
    pm.UnloadStreamByPath("not named", StreamUnloadMode::kForgetExcludedPathIDs);
    EXPECT_EQ(pm.GetStreamCount(), 0u);
    ASSERT_NE(pm.GetSerializedFileForPath(a.c_str()), nullptr);
    EXPECT_FALSE(pm.IsPathKeptLoaded(a.c_str()));
    pm.UnloadStreamByPath(a.c_str(), StreamUnloadMode::kForgetExcludedPathIDs);
    Mutex::AutoLock lock(pm.GetMainMutex());
    // Local ID 0 no longer maps to the file, which shows that the unload closed it.
    EXPECT_EQ(pm.LocalToGlobalFileIndex(pm.InsertPathName(a.c_str(), PathInsertMode::kFindOnly), 0), -1);
}
} // namespace

namespace
{
// Looks at the table without opening or naming anything, so it does not disturb what a test
// checks. A path that was never named counts as not open.
bool IsOpen(PersistentManager& pm, const std::string& path)
{
    Mutex::AutoLock lock(pm.GetMainMutex());
    const StreamEntry* entry = pm.GetStreamEntry(pm.InsertPathName(path.c_str(), PathInsertMode::kFindOnly));
    return entry != nullptr && entry->reader != nullptr;
}

TEST_F(PersistentManagerTest, SceneTagsNameOpenFilesAndTheirSceneReleasesThem)
{
    const std::string a = WriteThings("a", {{1, 1}});
    const std::string b = WriteThings("b", {{1, 2}});
    const std::string c = WriteThings("c", {{1, 3}});
    PersistentManager& pm = Manager();
    // Only an open file takes a tag: an unknown path and a named but closed file do not.
    EXPECT_FALSE(pm.TagLoadedFileWithScene("not named", 7));
    // The refused tag must not have added the path to the table.
    EXPECT_EQ(pm.InsertPathName("not named", PathInsertMode::kFindOnly), -1);
    (void)pm.GetInstanceIDFromPathAndPathID(c.c_str(), 1); // named, never opened
    EXPECT_FALSE(pm.TagLoadedFileWithScene(c.c_str(), 7));
    EXPECT_EQ(pm.GetSceneTagOfFile(c.c_str()), 0);

    for (const std::string& path : {a, b, c})
        ASSERT_NE(pm.GetSerializedFileForPath(path.c_str()), nullptr);
    const int32_t kept = pm.GetInstanceIDFromPathAndPathID(a.c_str(), 1);
    EXPECT_TRUE(pm.TagLoadedFileWithScene(a.c_str(), 7));
    EXPECT_TRUE(pm.TagLoadedFileWithScene(b.c_str(), 7));
    // A file holds one tag, and the latest wins. Scene 7 therefore no longer releases b, although
    // it tagged it first.
    EXPECT_TRUE(pm.TagLoadedFileWithScene(b.c_str(), 9)); // a later load of the file for another scene
    EXPECT_EQ(pm.GetSceneTagOfFile(a.c_str()), 7);
    EXPECT_EQ(pm.GetSceneTagOfFile(b.c_str()), 9);
    EXPECT_EQ(pm.GetSceneTagOfFile(c.c_str()), 0);

    // Zero is also what an untagged file reports, and c is open and untagged, so the call has to
    // treat zero as no scene instead of matching it.
    EXPECT_EQ(pm.UnloadFilesTaggedWithScene(0), 0u); // no scene
    EXPECT_EQ(pm.UnloadFilesTaggedWithScene(8), 0u);
    // Only a still carries 7. The tag goes with the unload, so the same call made again finds
    // nothing.
    EXPECT_EQ(pm.UnloadFilesTaggedWithScene(7), 1u);
    EXPECT_FALSE(IsOpen(pm, a));
    EXPECT_TRUE(IsOpen(pm, b));
    EXPECT_TRUE(IsOpen(pm, c));
    EXPECT_EQ(pm.GetSceneTagOfFile(a.c_str()), 0);
    EXPECT_EQ(pm.UnloadFilesTaggedWithScene(7), 0u);

    // Reopened on use, untagged, its objects under the IDs they had.
    ASSERT_NE(pm.GetSerializedFileForPath(a.c_str()), nullptr);
    EXPECT_EQ(pm.GetSceneTagOfFile(a.c_str()), 0);
    EXPECT_EQ(pm.GetInstanceIDFromPathAndPathID(a.c_str(), 1), kept);
    // Scene 9 took b over, so it is the one that releases it.
    EXPECT_EQ(pm.UnloadFilesTaggedWithScene(9), 1u);
    EXPECT_FALSE(IsOpen(pm, b));
}
} // namespace

// ---- A stream released between its open and its use ------------------------------------------------------

namespace
{
// The releases the hook still makes: each one unloads every unused file, as the loading thread's unload
// of unused assets does, at the moment the opening thread has given the main mutex back.
int g_ReleasesLeft = 0;
// Releases made so far, which tells a test how often the hook actually ran an unload.
int g_Releases = 0;

// Installed as the stream-opened hook. It unloads while the budget in g_ReleasesLeft lasts and
// then does nothing, so a test chooses how many opens in a row are undone.
void ReleaseStreamsOnOpen(PersistentManager& manager, int32_t)
{
    if (g_ReleasesLeft == 0)
        return;
    --g_ReleasesLeft;
    ++g_Releases;
    manager.UnloadUnusedStreams();
}

class StreamReleasedOnOpenTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        // The base fixture creates the manager first. The budget starts at zero, so the hook stays
        // idle until a test raises it, and files can be prepared undisturbed.
        PersistentManagerTest::SetUp();
        g_ReleasesLeft = 0;
        g_Releases = 0;
        SetConsoleHook(&CaptureConsole); // the unloads' console lines
        SetStreamOpenedHookForTests(&ReleaseStreamsOnOpen);
    }
    void TearDown() override
    {
        // Both hooks are removed before the base fixture destroys the manager, so neither can run
        // during its clean-up.
        SetStreamOpenedHookForTests(nullptr);
        SetConsoleHook(nullptr);
        std::string().swap(g_Console);
        PersistentManagerTest::TearDown();
    }
};

// One way of reaching a stored object or its file. Each has to cope on its own with the file being
// unloaded after the open.
struct ReleasedLookUp
{
    const char* name;
    // Runs the look-up for path ID 1 of the file (object `id`); true when it found the object's file open.
    bool (*lookUp)(PersistentManager& pm, const std::string& path, int32_t id);
};

// The lambdas capture nothing, which is what lets them convert to plain function pointers. An
// entry added here is picked up by the test below, which runs the whole table.
const ReleasedLookUp kReleasedLookUps[] = {
    {"IsPersistentObjectAvailable", [](PersistentManager& pm, const std::string&, int32_t id)
     { return pm.IsPersistentObjectAvailable(id); }},
    {"RetainSerializedFileIfObjectAvailable",
     [](PersistentManager& pm, const std::string& path, int32_t)
     {
         SerializedFileReader* reader = pm.RetainSerializedFileIfObjectAvailable(
             pm.InsertPathName(path.c_str(), PathInsertMode::kFindOnly), 1);
         // The retain call hands over a reference that has to be given back. After that the
         // pointer is only compared with null, never followed.
         SerializedFileRelease(reader);
         return reader != nullptr;
     }},
    {"RetainSerializedFileForIndex",
     [](PersistentManager& pm, const std::string& path, int32_t)
     {
         SerializedFileReader* reader =
             pm.RetainSerializedFileForIndex(pm.InsertPathName(path.c_str(), PathInsertMode::kFindOnly));
         // Gives the retained reference back, for the same reason as in the entry above.
         SerializedFileRelease(reader);
         return reader != nullptr;
     }},
    {"GetSerializedFileForPath", [](PersistentManager& pm, const std::string& path, int32_t)
     { return pm.GetSerializedFileForPath(path.c_str()) != nullptr; }},
    {"ListPathIDsInFile",
     [](PersistentManager& pm, const std::string& path, int32_t)
     {
         dynamic_array<int64_t> listed(kMemTempAlloc);
         pm.ListPathIDsInFile(path.c_str(), listed);
         // The test's file holds two objects; a list of another length means the file was not open
         // when it was read.
         return listed.size() == 2;
     }},
    {"ListObjectsInFile",
     [](PersistentManager& pm, const std::string& path, int32_t)
     {
         dynamic_array<int64_t> listed(kMemTempAlloc);
         dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
         pm.ListObjectsInFile(path.c_str(), listed, types);
         return listed.size() == 2;
     }},
};

TEST_F(StreamReleasedOnOpenTest, ALookUpOpensAFileReleasedBeforeItsLockAgain)
{
    const std::string path = WriteThings("file", {{1, 10}, {2, 20}});
    PersistentManager& pm = Manager();
    const int32_t id = pm.GetInstanceIDFromPathAndPathID(path.c_str(), 1);
    for (const ReleasedLookUp& entry : kReleasedLookUps)
    {
        SCOPED_TRACE(entry.name);
        // With one release the second open holds; with three, the fourth does. From the second
        // pass on the file is already open when the look-up starts, and the counts must still
        // match, so the hook has to run for a file found open too.
        for (int releases : {1, 3})
        {
            SCOPED_TRACE(releases);
            g_ReleasesLeft = releases;
            g_Releases = 0;
            LogCapture capture;
            EXPECT_TRUE(entry.lookUp(pm, path, id));
            EXPECT_EQ(g_Releases, releases) << "the hook ran between each open and the lock";
            EXPECT_TRUE(IsOpen(pm, path));
            // Three releases in a row must stay within the number of attempts, so the message for
            // giving up must not appear.
            EXPECT_EQ(capture.Count("was unloaded each time"), 0u);
        }
    }
}

TEST_F(StreamReleasedOnOpenTest, AnExclusionIsRecordedInAFileReleasedBeforeItsLock)
{
    const std::string path = WriteThings("file", {{1, 10}, {2, 20}});
    PersistentManager& pm = Manager();
    const int32_t one = pm.GetInstanceIDFromPathAndPathID(path.c_str(), 1);
    const int32_t two = pm.GetInstanceIDFromPathAndPathID(path.c_str(), 2);
    const int32_t fileIndex = pm.InsertPathName(path.c_str(), PathInsertMode::kFindOnly);
    // Asking for the IDs named the file but did not open it, so the exclusion below has to open it
    // itself.
    ASSERT_FALSE(IsOpen(pm, path));

    g_ReleasesLeft = 1;
    // The hook unloads the file after its first open. The exclusion must be recorded in the entry
    // opened afterwards, or it would be lost without notice.
    pm.MakeObjectUnpersistent(one, UnpersistMode::kExcludeFromFile);
    EXPECT_EQ(g_Releases, 1);
    pm.UnloadUnusedStreams(); // the exclusion keeps the file loaded
    EXPECT_TRUE(IsOpen(pm, path));
    EXPECT_EQ(pm.GetSerializedFileIfObjectAvailable(fileIndex, 1), nullptr);

    // Closes the file and drops the exclusion of object 1, so the batch call starts with a closed
    // file.
    pm.UnloadStreamByPath(path.c_str(), StreamUnloadMode::kForgetExcludedPathIDs);
    g_ReleasesLeft = 1;
    const int32_t batch[] = {two};
    // The batch form takes the same path of opening, losing and reopening the file.
    pm.MakeObjectsUnpersistent(batch, 1, UnpersistMode::kExcludeFromFile);
    // The counter is not reset between the two parts: one release from the single call and one
    // from the batch.
    EXPECT_EQ(g_Releases, 2);
    EXPECT_EQ(pm.GetSerializedFileIfObjectAvailable(fileIndex, 2), nullptr);
    EXPECT_NE(pm.GetSerializedFileIfObjectAvailable(fileIndex, 1), nullptr) << "its exclusion was forgotten";
}

TEST_F(StreamReleasedOnOpenTest, AFileReleasedAfterEveryOpenIsGivenUpOnWithAnError)
{
    const std::string path = WriteThings("file", {{1, 10}});
    PersistentManager& pm = Manager();
    const int32_t id = pm.GetInstanceIDFromPathAndPathID(path.c_str(), 1);
    // Far more releases than a look-up makes attempts, so in effect no open ever holds.
    g_ReleasesLeft = 1000;
    LogCapture capture;
    EXPECT_FALSE(pm.IsPersistentObjectAvailable(id));
    EXPECT_EQ(capture.Count("was unloaded each time it was opened"), 1u);
    // The exact number of attempts is left open. It must be more than one, so that a retry
    // happens, and it must end before the budget does, so that a look-up cannot loop for ever.
    EXPECT_GT(g_Releases, 1);
    EXPECT_LT(g_Releases, 1000) << "the look-up stops opening";

    // Once the releases stop, the file is found again.
    g_ReleasesLeft = 0;
    // Giving up is not remembered as a load failure, so the next look-up tries again and succeeds.
    EXPECT_TRUE(pm.IsPersistentObjectAvailable(id));
}
} // namespace
