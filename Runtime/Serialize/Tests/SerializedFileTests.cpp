/*
 * Builds serialized files with the writer or from byte tables, damages some of them, and checks
 * what the reader accepts, reports and reads back. A test usually takes a writer from the fixture,
 * builds the bytes along with a layout of field offsets, patches them at those offsets, opens them
 * and reads an object into a target whose starting values differ from the stored ones. The fixture
 * owns the readers and objects its helpers make and frees them in TearDown, before the type
 * tables. A LogCapture has to exist before the call whose messages it counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// 9301 is 0x2455, which is why the byte tables below hold 0x55, 0x24 in little-endian files and
// 0x24, 0x55 in the big-endian one.
constexpr int32_t kThingClassID = 9301;
// The two IDs that the aliases below lead to. The mixer's is also written into an object record as
// a 16-bit number, so it must fit one.
constexpr int32_t kMixerClassID = 240;
constexpr int32_t kMaskClassID = 319;

// A small object with fixed fields and an array: every stored value is a 4-byte word, so its
// big-endian form is the little-endian one with each word swapped.
class SerialThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(SerialThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(SerialThing)
public:
    SerialThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    float m_Scale = 0;
    // Stored as a 4-byte count and then the elements, so a thing takes 12 bytes plus 4 for each
    // list entry.
    dynamic_array<int32_t> m_List;
};

template <class TransferFunction>
void SerialThing::Transfer(TransferFunction& transfer)
{
    // The order of the calls fixes the stored order: value, scale, list. The tests on cut and
    // undersized data count on the value lying in bytes 0 to 3 and the scale in bytes 4 to 7.
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_List, "m_List");
}

// Adds no fields, so the bytes of a SerialThing are valid for it too; only the class ID differs.
// This lets the remapping tests move an object to another class and still read it.
class SerialMixer : public SerialThing
{
    DECLARE_OBJECT_CLASS(SerialMixer, SerialThing)
public:
    SerialMixer(MemLabelId label, ObjectCreationMode mode) : SerialThing(label, mode) {}
};

// The same layout again under a third class ID, reached through a list of aliases instead of a
// single one.
class SerialMask : public SerialThing
{
    DECLARE_OBJECT_CLASS(SerialMask, SerialThing)
public:
    SerialMask(MemLabelId label, ObjectCreationMode mode) : SerialThing(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(SerialThing, kThingClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(SerialThing)
IMPLEMENT_OBJECT_CLASS(SerialMixer, kMixerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(SerialMask, kMaskClassID, "", kObjectClassNone)

const int32_t kMixerAlias = 241;
// The first number says how many IDs follow: two, 1011 and 1012. It must be changed along with the
// list.
const int32_t kMaskAliases[] = {2, 1011, 1012};
// An attribute holds only a pointer to its value, so the alias, the list and these arrays have
// static lifetime and outlast the registration.
const RuntimeTypeAttribute kMixerAttributes[] = {{&kSerializedClassIDAliasAttribute, &kMixerAlias}};
const RuntimeTypeAttribute kMaskAttributes[] = {{&kSerializedClassIDAliasListAttribute, kMaskAliases}};

// Works on its own copy and reverses each group of four bytes: 0B 00 00 00 becomes 00 00 00 0B.
// One to three bytes left over at the end stay as they are.
std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

void PutLE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Copies the machine's own byte order, so the name holds on a little-endian machine. The
    // caller makes sure that four bytes exist at the offset.
    std::memcpy(bytes.data() + at, &value, 4);
}
void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 put the highest byte first, so 17 is stored as 0, 0, 0, 17. The
    // header fields are written this way whatever byte order the rest of the file has.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}
// For fields of the metadata, which follow the file's own byte order, unlike the size, version and
// offset fields of the header.
void PutValue32(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool bigEndian)
{
    bigEndian ? PutBE32(bytes, at, value) : PutLE32(bytes, at, value);
}

// The properties that decide which parse and read paths a file takes. The tests turn type trees
// off only from version 13 on.
struct FileShape
{
    uint32_t version;
    bool bigEndian;
    bool typeTrees;
};

std::string Describe(const FileShape& s)
{
    return "v" + std::to_string(s.version) + (s.bigEndian ? " BE" : " LE") +
           (s.typeTrees ? " trees" : " no trees");
}

class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(SerialThing::RegisterClass("Core"));
        // The aliases are handed over with the registration and so are known before
        // BuildClassIDRemapTable runs below.
        ObjectClassRegistrationExtras mixer;
        mixer.attributes = kMixerAttributes;
        mixer.attributeCount = 1;
        ASSERT_TRUE(SerialMixer::RegisterClass("Core", mixer));
        ObjectClassRegistrationExtras mask;
        mask.attributes = kMaskAttributes;
        mask.attributeCount = 1;
        ASSERT_TRUE(SerialMask::RegisterClass("Core", mask));
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
    }
    void TearDown() override
    {
        // Readers go first, then the objects, and the type tables that both depend on last. Files
        // that were turned down have their readers in this list too.
        for (SerializedFileReader* reader : readers)
            SerializedFileRelease(reader);
        for (Object* object : objects)
            DeleteObjectInternal(object);
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
    }

    // The fixture keeps the object until TearDown, so the returned reference stays valid for the
    // whole test, also for objects made in a loop.
    SerialThing& MakeThing(int32_t value, float scale, std::vector<int32_t> list)
    {
        Object* object = ProduceObjectFromType(nullptr, SerialThing::GetClassRuntimeType(), 0, kMemDefault,
                                               kCreateObjectDefault);
        objects.push_back(object);
        SerialThing& thing = static_cast<SerialThing&>(*object);
        thing.m_Value = value;
        thing.m_Scale = scale;
        for (int32_t v : list)
            thing.m_List.push_back(v);
        return thing;
    }

    // A writer holding one type (SerialThing's current tree) and `count` objects with path IDs 1..count.
    SerializedFileWriter MakeWriter(const FileShape& shape, size_t count = 2)
    {
        // With the default count, object 1 holds 10, 1.5 and {0, 7}, and object 2 holds 11, 1.5
        // and {1, 7}; several tests expect these numbers. A count of 0 gives a writer with only
        // the type, which keeps index 0, so types added by a test start at index 1.
        SerializedFileWriterSettings settings;
        settings.formatVersion = shape.version;
        settings.bigEndian = shape.bigEndian;
        settings.typeTrees = shape.typeTrees;
        SerializedFileWriter writer(settings);
        SerialThing& model = MakeThing(0, 0, {});
        SerializedFileWriterType type;
        type.classID = kThingClassID;
        // All bytes of these two words differ, so a word read in the wrong byte order does not
        // compare equal.
        type.typeHash[0] = 0x01020304;
        type.typeHash[3] = 0xA0B0C0D0;
        // The stored tree comes from the live class, so a little-endian file from this writer
        // matches the current layout and its objects can take the fast read.
        BuildObjectTypeTree(model, type.tree, 0);
        writer.AddType(type);
        for (size_t i = 0; i < count; ++i)
        {
            SerializedFileWriterObject object;
            object.pathID = int64_t(i + 1);
            object.typeIndex = 0;
            object.data = WriteObjectBytes(MakeThing(int32_t(10 + i), 1.5f, {int32_t(i), 7}));
            // The writer stores object bytes as they are given, so data for a big-endian file has
            // to be swapped before it is added.
            if (shape.bigEndian)
                object.data = SwapWords(object.data);
            writer.AddObject(object);
        }
        return writer;
    }

    // SerialThing's stored type with its current tree.
    SerializedFileWriterType ThingType()
    {
        // Unlike the type in MakeWriter, this one leaves the hash alone; a test that looks at the
        // hash sets its own words.
        SerializedFileWriterType type;
        type.classID = kThingClassID;
        BuildObjectTypeTree(MakeThing(0, 0, {}), type.tree, 0);
        return type;
    }

    std::string WriteFile(const std::vector<uint8_t>& bytes)
    {
        // A new name for each call: earlier readers stay open until TearDown, and their files must
        // not be overwritten under them.
        return dir.Write("file" + std::to_string(fileCounter++), std::string(bytes.begin(), bytes.end()));
    }

    // Returns the reader's result instead of asserting it, so it also serves files that must be
    // turned down. A caller that wants to query the reader takes it through the out pointer.
    int Open(const std::vector<uint8_t>& bytes, SerializedFileReader** out = nullptr, uint32_t options = 0)
    {
        SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
        // Registered before the parse, so the reader is released whatever the result is.
        readers.push_back(reader);
        if (out != nullptr)
            *out = reader;
        const std::string path = WriteFile(bytes);
        return SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(),
                                            kSerializedFileCacheSize, options);
    }

    // Destroyed after TearDown, by which time the readers on its files have been released.
    TemporaryDirectory dir{"serializedfile"};
    int fileCounter = 0;
    std::vector<SerializedFileReader*> readers;
    std::vector<Object*> objects;
};

// ---- Round trips over every writable shape --------------------------------------------------------------

std::vector<FileShape> AllShapes()
{
    std::vector<FileShape> shapes;
    // Versions 9 to 12 give two shapes each, one for each byte order, always with trees; 13 to 17
    // give four each, also without trees. That makes 4 * 2 + 5 * 4 = 28.
    for (uint32_t v = 9; v <= 17; ++v)
        for (bool big : {false, true})
        {
            shapes.push_back({v, big, true});
            if (v >= 13)
                shapes.push_back({v, big, false});
        }
    return shapes;
}

TEST_F(SerializedFileTest, EveryVersionAndByteOrderReadsBackItsTables)
{
    for (const FileShape& shape : AllShapes())
    {
        SCOPED_TRACE(Describe(shape));
        SerializedFileWriter writer = MakeWriter(shape);
        // The words differ, and the first and third have a byte in every position, so lost or
        // mixed-up bytes change the value.
        const uint32_t guid[4] = {0x11111111, 2, 0x33333333, 0x44};
        writer.AddExternal("shared/other.assets", guid, 3);
        // The test adds script types only from version 11 on. The identifier needs more than 32
        // bits on purpose; see the check at the end.
        if (shape.version >= 11)
            writer.AddScriptType(1, 0x123456789LL);
        SerializedFileReader* reader = nullptr;
        ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
        EXPECT_EQ(reader->GetFormatVersion(), shape.version);
        EXPECT_EQ(reader->IsBigEndian(), shape.bigEndian);
        EXPECT_EQ(reader->HasTypeTrees(), shape.typeTrees);
        ASSERT_EQ(reader->GetObjects().size(), 2u);
        EXPECT_EQ(reader->GetObjects()[1].pathID, 2);
        EXPECT_EQ(SerializedFileGetObjectType(*reader, 2), SerialThing::GetClassRuntimeType());
        EXPECT_EQ(SerializedFileGetHighestPathID(*reader), 2);
        const StoredTypeEntry& type = reader->GetStoredTypes()[0];
        // The hash is compared only from version 13 on, the same version from which files may lack
        // trees.
        if (shape.version >= 13)
        {
            EXPECT_EQ(type.typeHash[0], 0x01020304u);
            EXPECT_EQ(type.typeHash[3], 0xA0B0C0D0u);
        }
        // Fatal when a tree is missing or unexpectedly there; for a file without trees the pointer
        // must be null, and the comparison below is skipped.
        ASSERT_EQ(type.tree != nullptr, shape.typeTrees);
        if (type.tree != nullptr)
        {
            // The expected tree is built from a fresh object, so the check follows the class when
            // its fields change.
            SerialThing& model = MakeThing(0, 0, {});
            TypeTree current;
            BuildObjectTypeTree(model, current, 0);
            EXPECT_TRUE(CompareTypeTrees(TypeTreeRoot(*type.tree), TypeTreeRoot(current)));
        }
        ASSERT_EQ(reader->GetExternalCount(), 1u);
        EXPECT_STREQ(reader->GetExternal(0)->pathName.c_str(), "shared/other.assets");
        EXPECT_EQ(reader->GetExternal(0)->guid[0], 0x11111111u);
        EXPECT_EQ(reader->GetExternal(0)->guid[3], 0x44u);
        EXPECT_EQ(reader->GetExternal(0)->type, 3);
        if (shape.version >= 11)
        {
            // Script types are checked for the versions that got one above.
            ASSERT_EQ(reader->GetScriptTypes().size(), 1u);
            // Before version 14 the identifier is kept in 32 bits, so 0x123456789 comes back as
            // 0x23456789.
            EXPECT_EQ(reader->GetScriptTypes()[0].localIdentifier,
                      shape.version >= 14 ? 0x123456789LL : 0x23456789LL);
        }
    }
}

TEST_F(SerializedFileTest, ObjectsReadThroughTheFastPathTheCheckedPathOrNotAtAll)
{
    for (const FileShape& shape : AllShapes())
    {
        SCOPED_TRACE(Describe(shape));
        SerializedFileReader* reader = nullptr;
        ASSERT_EQ(Open(MakeWriter(shape).Build(), &reader), kSerializedFileOK);
        // Starts with values that no stored object has, so fields left unread can be told from
        // fields read.
        SerialThing& target = MakeThing(-1, -1, {});
        const TypeTree* tree = nullptr;
        // Starts as true, so the cases that expect false show that the call wrote it.
        bool checked = true;
        LogCapture log;
        SerializedFileReadObject(*reader, 2, ReadProduceMode::kProduceUnread, true, &tree, &checked, target);
        EXPECT_EQ(log.entries().size(), 0u) << (log.entries().empty() ? "" : log.entries()[0].message);
        // Holds for every shape, including the one whose fields are not read below: the object is
        // marked persistent either way.
        EXPECT_TRUE(target.IsPersistent());
        EXPECT_EQ(tree, reader->GetStoredTypes()[0].tree);
        // The fast path takes the bytes as they lie, and the checked path needs a stored tree to
        // walk. A big-endian file without trees offers neither, so the target keeps its values.
        if (shape.bigEndian && !shape.typeTrees)
        {
            EXPECT_EQ(target.m_Value, -1) << "a big-endian object without a tree is not read";
            EXPECT_FALSE(checked);
            continue;
        }
        EXPECT_EQ(checked, shape.bigEndian) << "only big-endian files need the checked read here";
        // The second object of MakeWriter: 10 + 1 = 11, with the list {1, 7}.
        EXPECT_EQ(target.m_Value, 11);
        EXPECT_EQ(target.m_Scale, 1.5f);
        ASSERT_EQ(target.m_List.size(), 2u);
        EXPECT_EQ(target.m_List[0], 1);
        EXPECT_EQ(target.m_List[1], 7);
    }
}

// ---- Hand-built golden files ----------------------------------------------------------------------------

// Version 17, little-endian: one type (root "TestThing"/"Base" with one int "m_Value"), one object.
const std::vector<uint8_t> kGoldenV17 = {
    // header: metadata size 153, file size 180, version 17, data offset 176, little-endian
    0, 0, 0, 153, 0, 0, 0, 180, 0, 0, 0, 17, 0, 0, 0, 176, 0, 0, 0, 0,
    // engine version, target platform 9, type trees present, type count 1
    '2', '0', '1', '8', '.', '2', '.', '1', '8', 'f', '1', 0, 9, 0, 0, 0, 1, 1, 0, 0, 0,
    // type: class 9301, not stripped, script index -1, hash 1 2 3 4
    0x55, 0x24, 0, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
    // tree: 2 nodes, 18 string bytes
    2, 0, 0, 0, 18, 0, 0, 0,
    // root: version 1, level 0, not array, type "TestThing" (local 0), name "Base" (common 55), size 4, index
    // 0
    1, 0, 0, 0, 0, 0, 0, 0, 55, 0, 0, 0x80, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // field: version 1, level 1, type "int" (common 222), name "m_Value" (local 10), size 4, index 1
    1, 0, 1, 0, 222, 0, 0, 0x80, 10, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'T', 'e', 's', 't', 'T',
    'h', 'i', 'n', 'g', 0, 'm', '_', 'V', 'a', 'l', 'u', 'e', 0,
    // object count 1, 2 padding bytes, path ID 1, start 0, size 4, type 0
    1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
    // no script types, no externals, empty user information, padding to the data offset
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // object data: 42
    42, 0, 0, 0};

// Version 9, big-endian: nested tree (root "TestThing"/"Base" with "SInt32" "m_Value"), one object and
// one external reference with GUID words 1 2 3 4.
const std::vector<uint8_t> kGoldenV9 = {
    // header: metadata size 158, file size 196, version 9, data offset 192, big-endian
    0, 0, 0, 158, 0, 0, 0, 196, 0, 0, 0, 9, 0, 0, 0, 192, 1, 0, 0, 0, '2', '0', '1', '8', '.', '2', '.', '1',
    '8', 'f', '1', 0, 0, 0, 0, 9,
    // type count 1, class 9301
    0, 0, 0, 1, 0, 0, 0x24, 0x55,
    // root node: "TestThing", "Base", size 4, index 0, not array, version 1, flags 0, 1 child
    'T', 'e', 's', 't', 'T', 'h', 'i', 'n', 'g', 0, 'B', 'a', 's', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1,
    // child: "SInt32", "m_Value", size 4, index 1, not array, version 1, flags 0, no children
    'S', 'I', 'n', 't', '3', '2', 0, 'm', '_', 'V', 'a', 'l', 'u', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    // skipped word, object count 1: path ID 5, start 0, size 4, class 9301 (also as 16-bit), 2 skipped bytes
    0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x24, 0x55, 0x24, 0x55, 0, 0,
    // one external: skipped text, GUID 1 2 3 4, type 2, path "a"
    0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2, 'a', 0,
    // user information, padding to the data offset
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // object data: 42, big-endian
    0, 0, 0, 42};

TEST_F(SerializedFileTest, GoldenVersion17FileParsesAndReadsThroughTheCheckedPath)
{
    // Checks the table itself first. Its header states 180 bytes, so a byte lost while editing
    // shows up here and not as a puzzling parse error.
    ASSERT_EQ(kGoldenV17.size(), 180u);
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(kGoldenV17, &reader), kSerializedFileOK);
    ASSERT_EQ(reader->GetStoredTypes().size(), 1u);
    const StoredTypeEntry& type = reader->GetStoredTypes()[0];
    // One hash word is enough here: the words are 1, 2, 3 and 4, so a wrong position gives a
    // different number.
    EXPECT_EQ(type.typeHash[1], 2u);
    ASSERT_NE(type.tree, nullptr);
    ASSERT_EQ(type.tree->NodeCount(), 2u);
    EXPECT_STREQ(TypeTreeRoot(*type.tree).Type(), "TestThing");
    EXPECT_STREQ(TypeTreeRoot(*type.tree).Name(), "Base");
    EXPECT_STREQ(TypeTreeRoot(*type.tree).FirstChild().Type(), "int");
    EXPECT_STREQ(TypeTreeRoot(*type.tree).FirstChild().Name(), "m_Value");
    ASSERT_EQ(reader->GetObjects().size(), 1u);
    // The start is reported from the beginning of the file: the data offset 176 plus the stored
    // start 0.
    EXPECT_EQ(reader->GetObjects()[0].start, 176u);
    EXPECT_EQ(reader->GetObjects()[0].byteSize, 4u);

    // The stored layout is not SerialThing's, so the checked read takes over and finds m_Value.
    SerialThing& target = MakeThing(0, 2.5f, {});
    // Starts as false, the opposite of the expected result. The caller also allows no layout
    // shortcut here and asks for no tree, so only the flag comes back.
    bool checked = false;
    SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, false, nullptr, &checked, target);
    EXPECT_TRUE(checked);
    EXPECT_EQ(target.m_Value, 42);
}

TEST_F(SerializedFileTest, GoldenVersion17FileIsWhatTheWriterProduces)
{
    // Uses the writer's default settings, which must therefore match the table: version 17,
    // little-endian, with trees, engine version "2018.2.18f1" and target platform 9.
    SerializedFileWriter writer;
    SerializedFileWriterType type;
    type.classID = kThingClassID;
    const uint32_t hash[4] = {1, 2, 3, 4};
    std::memcpy(type.typeHash, hash, sizeof(hash));
    TypeTreeSetTypeName(type.tree, TypeTreeRoot(type.tree), "TestThing");
    TypeTreeSetFieldName(type.tree, TypeTreeRoot(type.tree), "Base");
    // Sizes and indices are filled in by hand, as this tree is not built from an object. The
    // root's size is that of its one field, 4 bytes.
    TypeTreeMutableNode(type.tree, TypeTreeRoot(type.tree)).m_ByteSize = 4;
    TypeTreeMutableNode(type.tree, TypeTreeRoot(type.tree)).m_Index = 0;
    TypeTreeIterator field = TypeTreeAddChild(type.tree, TypeTreeRoot(type.tree));
    TypeTreeSetTypeName(type.tree, field, "int");
    TypeTreeSetFieldName(type.tree, field, "m_Value");
    TypeTreeMutableNode(type.tree, field).m_ByteSize = 4;
    TypeTreeMutableNode(type.tree, field).m_Index = 1;
    writer.AddType(type);
    SerializedFileWriterObject object;
    object.pathID = 1;
    // The type index is left at its default, which has to name the only type, index 0.
    object.data = {42, 0, 0, 0};
    writer.AddObject(object);
    // Compares the whole file, padding included: the metadata ends at 20 + 153 = 173, and three
    // zero bytes lead up to the data at 176.
    EXPECT_EQ(writer.Build(), kGoldenV17);
}

TEST_F(SerializedFileTest, GoldenVersion9BigEndianNestedFile)
{
    // The header's numbers fit together the same way: the metadata ends at 20 + 158 = 178, the
    // data starts at 192 after 14 bytes of padding, and 4 bytes of data end the file at 196.
    ASSERT_EQ(kGoldenV9.size(), 196u);
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(kGoldenV9, &reader), kSerializedFileOK);
    EXPECT_TRUE(reader->IsBigEndian());
    const StoredTypeEntry& type = reader->GetStoredTypes()[0];
    ASSERT_NE(type.tree, nullptr);
    EXPECT_STREQ(TypeTreeRoot(*type.tree).FirstChild().Type(), "int") << "old trees name int \"SInt32\"";
    // The nested form stores child counts and no levels, so the level has to come from the nesting
    // found while reading.
    EXPECT_EQ(TypeTreeRoot(*type.tree).FirstChild().GetNode().m_Level, 1);
    ASSERT_EQ(reader->GetObjects().size(), 1u);
    EXPECT_EQ(reader->GetObjects()[0].pathID, 5);
    EXPECT_EQ(reader->GetObjects()[0].start, 192u);
    ASSERT_EQ(reader->GetExternalCount(), 1u);
    // The GUID words are stored low byte first even in this big-endian file (1, 0, 0, 0 for 1),
    // while the type after them is big-endian (0, 0, 0, 2). Swapping the GUID with the other
    // fields would give 0x01000000.
    const ExternalReference& external = *reader->GetExternal(0);
    EXPECT_EQ(external.guid[0], 1u);
    EXPECT_EQ(external.guid[3], 4u);
    EXPECT_EQ(external.type, 2);
    EXPECT_STREQ(external.pathName.c_str(), "a");

    SerialThing& target = MakeThing(0, 0, {});
    // A big-endian object can only be read by the checked path, which swaps each value as it finds
    // the field.
    bool checked = false;
    SerializedFileReadObject(*reader, 5, ReadProduceMode::kProduceUnread, false, nullptr, &checked, target);
    EXPECT_TRUE(checked);
    EXPECT_EQ(target.m_Value, 42);
}

// Version 8, little-endian: the object data follows the 16-byte header and the metadata (led by its
// endianness byte) ends the file.
const std::vector<uint8_t> kGoldenV8 = {
    // metadata size 133, file size 153, version 8, data offset (ignored)
    0, 0, 0, 133, 0, 0, 0, 153, 0, 0, 0, 8, 0, 0, 0, 0,
    // object data at 16: 42
    42, 0, 0, 0,
    // endianness, engine version, target platform 9, type count 1, class 9301
    0, '2', '0', '1', '8', '.', '2', '.', '1', '8', 'f', '1', 0, 9, 0, 0, 0, 1, 0, 0, 0, 0x55, 0x24, 0, 0,
    // nested root "TestThing" "Base": size 4, index 0, not array, version 1, flags 0, 1 child
    'T', 'e', 's', 't', 'T', 'h', 'i', 'n', 'g', 0, 'B', 'a', 's', 'e', 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    // child "int" "m_Value": size 4, index 1, not array, version 1, flags 0, no children
    'i', 'n', 't', 0, 'm', '_', 'V', 'a', 'l', 'u', 'e', 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,
    // skipped word; 1 object: path ID 3, start 16, size 4, class 9301 (also as 16-bit), 2 skipped bytes
    0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 4, 0, 0, 0, 0x55, 0x24, 0, 0, 0x55, 0x24, 0, 0,
    // no externals, empty user information
    0, 0, 0, 0, 0};

TEST_F(SerializedFileTest, GoldenVersion8FileKeepsItsMetadataAtTheEnd)
{
    // 16 bytes of header, 4 of object data and 133 of metadata make up the 153.
    ASSERT_EQ(kGoldenV8.size(), 153u);
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(kGoldenV8, &reader), kSerializedFileOK);
    EXPECT_EQ(reader->GetFormatVersion(), 8u);
    ASSERT_EQ(reader->GetObjects().size(), 1u);
    // The record itself holds 16 as its start, and the header's data offset is 0 here, so the
    // start counts from the beginning of the file.
    EXPECT_EQ(reader->GetObjects()[0].start, 16u);
    SerialThing& target = MakeThing(0, 0, {});
    SerializedFileReadObject(*reader, 3, ReadProduceMode::kProduceUnread, false, nullptr, nullptr, target);
    EXPECT_EQ(target.m_Value, 42);

    // An object may not reach into the metadata.
    std::vector<uint8_t> overlapping = kGoldenV8;
    // The data starts at 16 and the metadata at 20, so a size of 4 just fits, while 5 would end at
    // 21, inside the metadata.
    overlapping[136] = 5; // the object's byte size (after count, path ID and start)
    LogCapture log;
    EXPECT_EQ(Open(overlapping), kSerializedFileInvalid);
    EXPECT_EQ(log.Count("lies outside the object data"), 1u);
}

// ---- Rejections and version rules ---------------------------------------------------------------------

struct EdgeCase
{
    const char* name;
    FileShape shape;
    // Patches the built bytes in place or replaces them. The layout gives the offsets of the
    // undamaged file, and the writer its settings, mainly the byte order.
    std::function<void(std::vector<uint8_t>&, const SerializedFileLayout&, SerializedFileWriter&)> damage;
    int expected;
    const char* message; // substring of a logged message, or null
};

TEST_F(SerializedFileTest, DamagedAndUnusualFilesAreRejectedOrAccepted)
{
    const FileShape v17{17, false, true};
    const FileShape v17be{17, true, true};
    // Offsets into the header: 0 metadata size, 4 file size, 8 version, 12 data offset. Byte 16
    // holds the endianness and is set directly.
    const auto header = [](size_t at, uint32_t value)
    {
        // Captures by value, because the returned function runs long after this call has ended.
        return [=](std::vector<uint8_t>& f, const SerializedFileLayout&, SerializedFileWriter&)
        { PutBE32(f, at, value); };
    };
    // Takes a pointer to a layout member, not an offset, since the offsets are known only once the
    // case's file has been built.
    const auto field = [](size_t SerializedFileLayout::*offset, uint32_t value)
    {
        return [=](std::vector<uint8_t>& f, const SerializedFileLayout& l, SerializedFileWriter& w)
        { PutValue32(f, l.*offset, value, w.GetSettings().bigEndian); };
    };
    // The delta counts from the start of the first type's tree: 0 is the node count, 4 the size of
    // the string buffer.
    const auto tree = [](size_t delta, uint32_t value)
    {
        return [=](std::vector<uint8_t>& f, const SerializedFileLayout& l, SerializedFileWriter& w)
        { PutValue32(f, l.typeTreeOffsets[0] + delta, value, w.GetSettings().bigEndian); };
    };
    const auto none = [](std::vector<uint8_t>&, const SerializedFileLayout&, SerializedFileWriter&) {};
    // Blob tree: 8 bytes of counts, then 24-byte nodes: +2 level, +3 array flag, +4 type, +8 name.
    const size_t node1 = 8 + 24;
    // Each case damages one thing in a file that would otherwise open, so the expected result can
    // be put down to that damage. Where no message is given, only the result is compared.
    const std::vector<EdgeCase> cases = {
        {"19-byte file", v17, [](auto& f, auto&, auto&) { f.resize(19); }, kSerializedFileInvalid, nullptr},
        {"version 18", v17, header(8, 18), kSerializedFileNewerVersion, nullptr},
        {"version 2^31", v17, header(8, 0x80000000u), kSerializedFileNewerVersion, nullptr},
        // A newer version counts only with a header that still fits the file; random bytes and text
        // name "versions" like 0x726f6e20 with sizes that fit nothing.
        {"version 18 with a file size past the file", v17,
         [](auto& f, auto&, auto&)
         {
             // The version alone would give the newer-version result, as in the plain case above;
             // the stated file size, one byte more than the file has, turns it into an invalid
             // file.
             PutBE32(f, 8, 18);
             PutBE32(f, 4, uint32_t(f.size() + 1));
         },
         kSerializedFileInvalid, nullptr},
        {"version 18 with data inside the metadata", v17,
         [](auto& f, auto& l, auto&)
         {
             PutBE32(f, 8, 18);
             // The data offset points at the last byte of the metadata, the smallest possible
             // overlap.
             PutBE32(f, 12, uint32_t(l.metadataEnd - 1));
         },
         kSerializedFileInvalid, nullptr},
        {"version 18 with endianness 7", v17,
         [](auto& f, auto&, auto&)
         {
             PutBE32(f, 8, 18);
             // Only the endianness byte is out of range here; the sizes still fit the file.
             f[16] = 7;
         },
         kSerializedFileInvalid, nullptr},
        {"text", v17,
         [](auto& f, auto&, auto&)
         {
             const char text[] = "# A title\n\nSome words of a README, long enough for a header.\n";
             // Leaves out the terminating zero. The text is longer than the 20-byte header, so it
             // is judged by its header fields and not by its length.
             f.assign(text, text + sizeof(text) - 1);
         },
         kSerializedFileInvalid, nullptr},
        {"version 1", v17, header(8, 1), kSerializedFileInvalid, nullptr},
        {"version 0", v17, header(8, 0), kSerializedFileInvalid, nullptr},
        {"endianness 2", v17, [](auto& f, auto&, auto&) { f[16] = 2; }, kSerializedFileInvalid, nullptr},
        {"file size below data offset", v17,
         [](auto& f, auto& l, auto&) { PutBE32(f, 4, uint32_t(l.dataOffset - 1)); }, kSerializedFileInvalid,
         nullptr},
        {"metadata past the file size", v17, header(0, 0x7FFFFFF0u), kSerializedFileInvalid,
         "runs past its end"},
        {"huge metadata size in a file shorter than its header", v17,
         [](auto& f, auto&, auto&)
         {
             // The stated file size of 1 is smaller than the header. A check that took the 20
             // header bytes off it in unsigned arithmetic would wrap to a huge number and let the
             // metadata size through.
             PutBE32(f, 0, 0xB3C80100u);
             PutBE32(f, 4, 1);
             PutBE32(f, 12, 0);
         },
         kSerializedFileInvalid, "runs past its end"},
        {"target platform 13", v17, field(&SerializedFileLayout::targetPlatformOffset, 13),
         kSerializedFileInvalid, "File's Build target is: 13\n"},
        {"negative type count", v17, field(&SerializedFileLayout::typeCountOffset, uint32_t(-1)),
         kSerializedFileInvalid, "negative type count -1"},
        {"huge type count", v17, field(&SerializedFileLayout::typeCountOffset, 0x7FFFFFFF),
         kSerializedFileInvalid, "cannot fit"},
        {"negative object count", v17, field(&SerializedFileLayout::objectCountOffset, uint32_t(-5)),
         kSerializedFileInvalid, "negative object count"},
        {"huge object count", v17be, field(&SerializedFileLayout::objectCountOffset, 0x10000000),
         kSerializedFileInvalid, "cannot fit"},
        {"negative script type count", v17, field(&SerializedFileLayout::scriptTypeCountOffset, uint32_t(-1)),
         kSerializedFileInvalid, "negative script type count"},
        {"negative external count", v17, field(&SerializedFileLayout::externalCountOffset, uint32_t(-1)),
         kSerializedFileInvalid, "negative external reference count"},
        {"type index past the type count", v17,
         [](auto& f, auto& l, auto&) { PutLE32(f, l.objectRecordOffsets[1] + 16, 1); },
         kSerializedFileInvalid, "names stored type 1 of 1"},
        {"object one byte past the file", v17,
         [](auto& f, auto& l, auto&)
         {
             // An object record of version 17 holds the path ID at 0, the start at 8, the size at
             // 12 and the type index at 16. The second object is the last in the file, so one byte
             // more reaches past the end.
             uint32_t size;
             std::memcpy(&size, f.data() + l.objectRecordOffsets[1] + 12, 4);
             PutLE32(f, l.objectRecordOffsets[1] + 12, size + 1);
         },
         kSerializedFileInvalid, "lies outside the object data"},
        {"object start overflowing 32 bits", v17,
         [](auto& f, auto& l, auto&) { PutLE32(f, l.objectRecordOffsets[1] + 8, 0xFFFFFFF0u); },
         kSerializedFileInvalid, "lies outside the object data"},
        {"repeated path ID", v17, [](auto& f, auto& l, auto&) { PutLE32(f, l.objectRecordOffsets[1], 1); },
         kSerializedFileInvalid, "is not above the one before it"},
        {"unsorted path IDs", v17, [](auto& f, auto& l, auto&) { PutLE32(f, l.objectRecordOffsets[0], 9); },
         kSerializedFileInvalid, "is not above the one before it"},
        {"negative node count", v17, tree(0, uint32_t(-1)), kSerializedFileInvalid,
         "a type tree with -1 nodes"},
        {"huge node count", v17, tree(0, 0x7FFFFFFF), kSerializedFileInvalid, "runs past the metadata end"},
        {"negative string size", v17, tree(4, uint32_t(-3)), kSerializedFileInvalid, "-3 string bytes"},
        {"huge string size", v17be, tree(4, 0x7FFFFFFF), kSerializedFileInvalid,
         "runs past the metadata end"},
        {"local name out of range", v17, tree(node1 + 8, 5000), kSerializedFileInvalid,
         "outside its string buffers"},
        {"common name out of range", v17, tree(node1 + 4, 0x80000000u | 1122), kSerializedFileInvalid,
         "outside its string buffers"},
        {"root level 1", v17, [](auto& f, auto& l, auto&) { f[l.typeTreeOffsets[0] + 8 + 2] = 1; },
         kSerializedFileInvalid, "root of level 0"},
        {"level jump of 2", v17, [](auto& f, auto& l, auto&) { f[l.typeTreeOffsets[0] + node1 + 2] = 3; },
         kSerializedFileInvalid, "jumps more than one level"},
        {"array node without size and data", v17,
         [](auto& f, auto& l, auto&) { f[l.typeTreeOffsets[0] + node1 + 3] = 1; }, kSerializedFileInvalid,
         "lacks its \"size\" and \"data\" children"},
        {"trailing metadata byte", v17,
         [](auto& f, auto& l, auto&) { PutBE32(f, 0, uint32_t(l.metadataEnd - l.metadataStart + 1)); },
         kSerializedFileInvalid, "does not end after its last field"},
        {"stripped flags differing between objects of one type",
         {16, false, true},
         [](auto& f, auto& l, auto&) { f[l.objectRecordOffsets[1] + 22] = 1; },
         kSerializedFileInvalid,
         "Invalid serialized file. File: \""},
        {"type count 0 in version 15",
         {15, false, true},
         field(&SerializedFileLayout::typeCountOffset, 0),
         kSerializedFileInvalid,
         "Unable to load type information from this file."},
        {"no types and no objects in version 17", v17,
         [](auto& f, auto& l, auto& w)
         {
             // Replaces the file instead of patching it: a writer with the same settings but no
             // types and no objects. Version 17 takes a type count of 0, which the version 15 case
             // above does not.
             SerializedFileWriter empty(w.GetSettings());
             f = empty.Build(nullptr);
             (void)l;
         },
         kSerializedFileOK, nullptr},
        {"big-endian version 12", {12, true, true}, none, kSerializedFileOK, nullptr},
    };
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh writer and file for each case, so no damage carries over to the next.
        SerializedFileWriter writer = MakeWriter(c.shape);
        SerializedFileLayout layout;
        std::vector<uint8_t> file = writer.Build(&layout);
        // Runs after Build, as the layout is filled only then, and before the capture, which
        // therefore sees just the messages of the parse.
        c.damage(file, layout, writer);
        LogCapture log;
        EXPECT_EQ(Open(file), c.expected);
        if (c.message != nullptr)
        {
            // Exactly one: the parse must stop at the first fault and not report it again on the
            // way out.
            EXPECT_EQ(log.Count(c.message), 1u)
                << (log.entries().empty() ? "nothing logged" : log.entries()[0].message);
        }
    }
}

TEST_F(SerializedFileTest, PaddingBeforePathIDsIsSkippedWhateverItHolds)
{
    SerializedFileWriterSettings settings;
    // Version 14 aligns the path IDs in the object table, which is what puts padding between the
    // count and the first record.
    settings.formatVersion = 14;
    settings.engineVersion = "2018.2.18f1-x"; // 14 bytes: the object count is followed by padding
    settings.typeTrees = true;
    SerializedFileWriter writer(settings);
    writer.AddType(ThingType());
    SerializedFileWriterObject object;
    object.pathID = 77;
    // The content does not matter, since the test looks the object up and never reads it.
    object.data = {1, 2, 3, 4};
    writer.AddObject(object);
    SerializedFileLayout layout;
    std::vector<uint8_t> file = writer.Build(&layout);
    // Without padding the loop below would change nothing, and the test would pass without testing
    // anything.
    ASSERT_GT(layout.objectRecordOffsets[0], layout.objectCountOffset + 4) << "the test needs padding";
    for (size_t i = layout.objectCountOffset + 4; i < layout.objectRecordOffsets[0]; ++i)
        file[i] = 0xEE;
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(file, &reader), kSerializedFileOK);
    // Had the padding been taken as part of the path ID, 77 would not be found.
    EXPECT_TRUE(SerializedFileHasObject(*reader, 77));
}

TEST_F(SerializedFileTest, EngineVersionIsCheckedOnlyForFilesWithoutTypeTrees)
{
    struct Case
    {
        const char* version;
        bool typeTrees;
        bool accepted;
    };
    const std::string longVersion(3000, 'v');
    // Without trees the version must match exactly, so even 2018.2.17f1 and an empty text fail. A
    // text ending in a newline and 2 passes whatever stands before it, the same with 3 does not.
    // With trees even "junk" is taken.
    const Case cases[] = {
        {"2018.2.18f1", false, true},        {"2018.2.17f1", false, false}, {"", false, false},
        {"anything at all\n2", false, true}, {"x\n3", false, false},        {"junk", true, true},
        {longVersion.c_str(), false, false},
    };
    for (const Case& c : cases)
    {
        const char* text = c.version;
        SCOPED_TRACE(text);
        SerializedFileWriterSettings settings;
        settings.typeTrees = c.typeTrees;
        settings.engineVersion = text;
        SerializedFileWriter writer(settings);
        writer.AddType(ThingType());
        SerializedFileWriterObject object;
        object.pathID = 1;
        // Placeholder bytes; no object is read in this test.
        object.data = {0, 0, 0, 0};
        writer.AddObject(object);
        LogCapture log;
        EXPECT_EQ(Open(writer.Build()), c.accepted ? kSerializedFileOK : kSerializedFileInvalid);
        // The whole version text is expected in the message, also the one of 3000 characters, so
        // the message may not be cut at a fixed buffer size.
        const std::string message =
            std::string("Expected version: 2018.2.18f1. Actual version: ") + text + ".";
        EXPECT_EQ(log.Count(message.c_str()), c.accepted ? 0u : 1u);
    }
    // Built-in resources skip the check.
    SerializedFileWriterSettings settings;
    // No trees and a version that does not match: without the option below, this combination is
    // turned down like the cases above.
    settings.typeTrees = false;
    settings.engineVersion = "old";
    SerializedFileWriter writer(settings);
    writer.AddType(ThingType());
    SerializedFileWriterObject object;
    object.pathID = 1;
    object.data = {0, 0, 0, 0};
    writer.AddObject(object);
    EXPECT_EQ(Open(writer.Build(), nullptr, kTransferBuiltinResources), kSerializedFileOK);
}

TEST_F(SerializedFileTest, TruncatedOrShortenedFilesNeverParse)
{
    // Version 17 stores its trees as a blob, 9 and 11 store them nested, and 9 is big-endian here,
    // so the limits are tried in both tree parsers.
    for (const FileShape& shape :
         {FileShape{17, false, true}, FileShape{9, true, true}, FileShape{11, false, true}})
    {
        SCOPED_TRACE(Describe(shape));
        SerializedFileWriter writer = MakeWriter(shape);
        const uint32_t guid[4] = {1, 2, 3, 4};
        writer.AddExternal("ext", guid, 0);
        SerializedFileLayout layout;
        const std::vector<uint8_t> full = writer.Build(&layout);
        // Takes in the many messages of the rejected files; the test does not look at them.
        LogCapture log;
        // Lengths 0, 7 and 14 are shorter than the header. Longer ones end in the metadata or the
        // data, and the header then states more bytes than there are. The loop stops below the
        // full size, so the whole file is never tried.
        for (size_t length = 0; length < full.size(); length += 7)
        {
            std::vector<uint8_t> cut(full.begin(), full.begin() + length);
            ASSERT_EQ(Open(cut), kSerializedFileInvalid) << "length " << length;
        }
        // Shorter metadata sizes: every field of the metadata in turn runs past its end.
        const size_t metadataSize = layout.metadataEnd - layout.metadataStart;
        // Here all the bytes stay in place and only the stated size shrinks, so nothing but the
        // check against the metadata's end can stop the parser from reading on.
        for (size_t size = 0; size < metadataSize; ++size)
        {
            std::vector<uint8_t> file = full;
            // Offset 0 of the header, written big-endian also for the little-endian files.
            PutBE32(file, 0, uint32_t(size));
            ASSERT_EQ(Open(file), kSerializedFileInvalid) << "metadata size " << size;
        }
    }
}

TEST_F(SerializedFileTest, UnterminatedExternalPathIsRejected)
{
    SerializedFileWriter writer = MakeWriter({17, false, true});
    const uint32_t guid[4] = {0, 0, 0, 0};
    writer.AddExternal("abc", guid, 0);
    std::vector<uint8_t> file = writer.Build();
    SerializedFileLayout layout;
    file = writer.Build(&layout);
    // Both zeros have to go. With only the path's own zero overwritten, the path would run on to
    // the next one and end there.
    file[layout.metadataEnd - 1] = 'x'; // the user information's zero
    file[layout.metadataEnd - 2] = 'x'; // the path's zero
    LogCapture log;
    EXPECT_EQ(Open(file), kSerializedFileInvalid);
    EXPECT_EQ(log.Count("the metadata ends inside an external path"), 1u);
}

// ---- Nested trees -----------------------------------------------------------------------------------------

TypeTree WideTree(size_t children)
{
    // A new tree already has its root node. The children share one type and one name, as only
    // their number matters for the limit.
    TypeTree tree;
    TypeTreeSetTypeName(tree, TypeTreeRoot(tree), "SerialThing");
    TypeTreeSetFieldName(tree, TypeTreeRoot(tree), "Base");
    for (size_t i = 0; i < children; ++i)
    {
        TypeTreeIterator child = TypeTreeAddChild(tree, TypeTreeRoot(tree));
        TypeTreeSetTypeName(tree, child, "int");
        TypeTreeSetFieldName(tree, child, "m_Value");
    }
    return tree;
}

TypeTree DeepTree(size_t nodes)
{
    // Builds a chain in which each node is the only child of the one before. The root counts as a
    // node, so DeepTree(50) ends at level 49.
    TypeTree tree;
    TypeTreeIterator it = TypeTreeRoot(tree);
    TypeTreeSetFieldName(tree, it, "Base");
    // Starts at 1 because the root exists already.
    for (size_t i = 1; i < nodes; ++i)
    {
        it = TypeTreeAddChild(tree, it);
        TypeTreeSetTypeName(tree, it, "Generic Mono");
        TypeTreeSetFieldName(tree, it, "m_Name");
    }
    return tree;
}

TEST_F(SerializedFileTest, NestedTreesHaveChildAndDepthLimits)
{
    struct Case
    {
        const char* name;
        TypeTree tree;
        bool accepted;
    };
    // Each pair sits on both sides of a limit: 5000 children pass and 5001 fail; a deepest level
    // of 49 passes and 50 fails.
    const Case cases[] = {
        {"5000 children", WideTree(5000), true},
        {"5001 children", WideTree(5001), false},
        {"50 levels (depth 49)", DeepTree(50), true},
        {"51 levels (depth 50)", DeepTree(51), false},
    };
    // Two versions with nested trees, as the limits apply while the nesting is being read.
    for (uint32_t version : {9u, 11u})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
            SerializedFileWriterSettings settings;
            settings.formatVersion = version;
            SerializedFileWriter writer(settings);
            SerializedFileWriterType type;
            type.classID = kThingClassID;
            // The case keeps its tree and the type gets a copy, so both versions write the same
            // one.
            type.tree = c.tree;
            writer.AddType(type);
            LogCapture log;
            EXPECT_EQ(Open(writer.Build()), c.accepted ? kSerializedFileOK : kSerializedFileInvalid);
            // One message for the whole file, although the error is found several levels down in
            // the deep tree.
            EXPECT_EQ(log.Count("Fatal error while reading file. Header is invalid!"), c.accepted ? 0u : 1u);
        }
}

// Sibling nodes sharing or changing their type, own and common names, repeated and new: a nested
// tree reads back with the same texts as the blob form of the same tree, and its own buffer holds
// each own text once, in the order the nodes first name them.
TEST_F(SerializedFileTest, NestedTreesReadTheSameTextsAsTheBlobFormWithEachNameStoredOnce)
{
    TypeTree tree;
    TypeTreeSetTypeName(tree, TypeTreeRoot(tree), "SerialThing");
    TypeTreeSetFieldName(tree, TypeTreeRoot(tree), "Base");
    // Holds common names such as "int" next to others, with neighbours that repeat and names that
    // come back later, so both reuse of the previous text and a search among the older ones are
    // needed.
    const char* const types[] = {"int", "Group", "Group", "int", "Thing", "Group", "float", "Thing"};
    // The root's type comes first in the buffer. Its name "Base" is left out, because it is one of
    // the common strings.
    std::vector<std::string> ownTexts = {"SerialThing"};
    for (size_t i = 0; i < 40; ++i)
    {
        TypeTreeIterator child = TypeTreeAddChild(tree, TypeTreeRoot(tree));
        const char* type = types[i % std::size(types)];
        // The types repeat every 8 children, "m_Name" every 3 and the numbered names every 7, so
        // the pairs keep changing: child 1 is Group m_Own1, child 2 Group m_Own2, child 3 int
        // m_Name, child 4 Thing m_Own4.
        const std::string name = i % 3 == 0 ? std::string("m_Name") : "m_Own" + std::to_string(i % 7);
        TypeTreeSetTypeName(tree, child, type);
        TypeTreeSetFieldName(tree, child, name.c_str());
        TypeTreeMutableNode(tree, child).m_ByteSize = 4;
        // The type comes before the name, as in a stored node. Swapping the two would change the
        // expected order of first use and so the expected buffer.
        for (const std::string& text : {std::string(type), name})
            if (ConstantStringLookup(text.c_str()) == nullptr &&
                std::find(ownTexts.begin(), ownTexts.end(), text) == ownTexts.end())
                ownTexts.push_back(text);
    }
    // Each text is followed by a zero. After the first three children the buffer starts with
    // SerialThing, Group, m_Own1, m_Own2.
    std::string expectedBuffer;
    for (const std::string& text : ownTexts)
        expectedBuffer.append(text).push_back('\0');

    // Released in TearDown, so the tree taken from it stays valid through the loop over the
    // versions.
    SerializedFileReader* blob = nullptr;
    {
        // The default settings write version 17, which stores the tree as a blob.
        SerializedFileWriter writer;
        SerializedFileWriterType type;
        type.classID = kThingClassID;
        type.tree = tree;
        writer.AddType(type);
        ASSERT_EQ(Open(writer.Build(), &blob), kSerializedFileOK);
    }
    const TypeTree& blobTree = *blob->GetStoredTypes()[0].tree;
    for (uint32_t version : {9u, 11u})
    {
        SCOPED_TRACE("v" + std::to_string(version));
        SerializedFileWriterSettings settings;
        settings.formatVersion = version;
        SerializedFileWriter writer(settings);
        SerializedFileWriterType type;
        type.classID = kThingClassID;
        type.tree = tree;
        writer.AddType(type);
        SerializedFileReader* nested = nullptr;
        ASSERT_EQ(Open(writer.Build(), &nested), kSerializedFileOK);
        const TypeTree& nestedTree = *nested->GetStoredTypes()[0].tree;
        // Fatal on a mismatch, since the loop below uses one index for both trees.
        ASSERT_EQ(nestedTree.m_Nodes.size(), blobTree.m_Nodes.size());
        for (size_t i = 0; i < nestedTree.m_Nodes.size(); ++i)
        {
            // Compares texts and not the stored offsets, which may differ between the two buffers.
            EXPECT_STREQ(TypeTreeIterator(&nestedTree, i).Type(), TypeTreeIterator(&blobTree, i).Type()) << i;
            EXPECT_STREQ(TypeTreeIterator(&nestedTree, i).Name(), TypeTreeIterator(&blobTree, i).Name()) << i;
        }
        EXPECT_EQ(std::string(nestedTree.m_StringBuffer.begin(), nestedTree.m_StringBuffer.end()),
                  expectedBuffer);
    }
}

// A retained reader is looked up from the loading thread and from the main thread at once: the table's
// look-up hint is shared between them and every answer stays right (run under ThreadSanitizer too).
TEST_F(SerializedFileTest, ObjectLookupsOfOneReaderRunOnTwoThreadsAtOnce)
{
    constexpr int64_t kCount = 64;
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(MakeWriter({17, false, true}, size_t(kCount)).Build(), &reader), kSerializedFileOK);
    // Each thread gets its own counter by reference, so the counting adds no data race of its own.
    auto lookUp = [reader](bool ascending, int& wrong)
    {
        for (int round = 0; round < 200; ++round)
            for (int64_t i = 0; i < kCount; ++i)
            {
                // One thread walks up from 1 to 64 and the other down from 64 to 1, so the hint
                // left by one is mostly useless to the other.
                const int64_t pathID = ascending ? i + 1 : kCount - i;
                const ObjectTableEntry* entry = reader->FindObject(pathID);
                // ID 65 does not exist. Asking for it after every hit checks that a hint near the
                // end of the table never turns into a false match.
                if (entry == nullptr || entry->pathID != pathID || reader->FindObject(kCount + 1) != nullptr)
                    ++wrong;
            }
    };
    int wrongUp = 0;
    int wrongDown = 0;
    std::thread other([&] { lookUp(false, wrongDown); });
    lookUp(true, wrongUp);
    // Must come before wrongDown is read; the join makes the other thread's writes visible.
    other.join();
    EXPECT_EQ(wrongUp, 0);
    EXPECT_EQ(wrongDown, 0);
}

TEST_F(SerializedFileTest, NestedChildCountPastTheLimitIsRejectedAlsoWhenNegative)
{
    SerializedFileWriterSettings settings;
    settings.formatVersion = 11;
    SerializedFileWriter writer(settings);
    SerializedFileWriterType type;
    type.classID = kThingClassID;
    // Only the root, so its child count can be overwritten without moving anything else in the
    // file.
    type.tree = WideTree(0);
    writer.AddType(type);
    SerializedFileLayout layout;
    std::vector<uint8_t> file = writer.Build(&layout);
    // Root: "SerialThing\0" "Base\0", then size, index, array, version, flags, child count.
    const size_t childCount = layout.typeTreeOffsets[0] + 12 + 5 + 20;
    // As a signed number -1 lies below the limit of 5000, so a plain upper check would let it
    // pass; taken as unsigned it is 4294967295 and far above it.
    PutLE32(file, childCount, uint32_t(-1));
    LogCapture log;
    EXPECT_EQ(Open(file), kSerializedFileInvalid);
    EXPECT_EQ(log.Count("Fatal error while reading file. Header is invalid!"), 1u);
}

// ---- Class remapping and special class IDs --------------------------------------------------------------

TEST_F(SerializedFileTest, AliasedClassIDsMoveToTheClassThatReadsThem)
{
    // Single and listed aliases lead to the class that declares them. An ID without an alias, like
    // 5, stays as it is, and a negative one, like -7, becomes -1, which names no type.
    EXPECT_EQ(RemapClassID(241), kMixerClassID);
    EXPECT_EQ(RemapClassID(1011), kMaskClassID);
    EXPECT_EQ(RemapClassID(1012), kMaskClassID);
    EXPECT_EQ(RemapClassID(5), 5);
    EXPECT_EQ(RemapClassID(-7), -1);
    EXPECT_EQ(LookupRuntimeTypeByClassID(-1), nullptr);

    // Holds only the SerialThing type at index 0; the two aliased types follow at 1 and 2.
    SerializedFileWriter writer = MakeWriter({17, false, true}, 0);
    SerializedFileWriterType alias;
    alias.classID = 241;
    // A mark to recognize the entry by: it must turn up again in the entry made for the remapped
    // class.
    alias.typeHash[2] = 99;
    SerialThing& model = MakeThing(0, 0, {});
    BuildObjectTypeTree(model, alias.tree, 0);
    writer.AddType(alias);
    // The same description is used again with another class ID. The writer keeps the first one
    // unchanged, as the check on object 2 shows.
    alias.classID = 1012;
    writer.AddType(alias);
    for (int64_t id = 1; id <= 3; ++id)
    {
        SerializedFileWriterObject object;
        object.pathID = id;
        // Object 1 uses the plain type, object 2 the type stored as 241 and object 3 the one
        // stored as 1012.
        object.typeIndex = size_t(id - 1);
        object.data = WriteObjectBytes(MakeThing(int32_t(id), 0, {}));
        writer.AddObject(object);
    }
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
    EXPECT_EQ(SerializedFileGetObjectType(*reader, 2), SerialMixer::GetClassRuntimeType());
    EXPECT_EQ(SerializedFileGetObjectType(*reader, 3), SerialMask::GetClassRuntimeType());
    const ObjectTableEntry* mixer = reader->FindObject(2);
    ASSERT_NE(mixer, nullptr);
    const StoredTypeEntry& moved = reader->GetStoredTypes()[mixer->typeIndex];
    // The file stores three types, at 0 to 2, so a new entry has index 3 or more.
    EXPECT_GE(mixer->typeIndex, 3u) << "a new entry, the stored one is kept";
    EXPECT_EQ(moved.typeHash[2], 99u);
    ASSERT_NE(moved.tree, nullptr);
    EXPECT_NE(moved.tree, reader->GetStoredTypes()[1].tree) << "the entry owns a copy";
    EXPECT_TRUE(CompareTypeTrees(TypeTreeRoot(*moved.tree), TypeTreeRoot(*reader->GetStoredTypes()[1].tree)));

    dynamic_array<int64_t> ids;
    SerializedFileGetAllPathIDs(*reader, ids);
    // All three objects end up with a class that can be created, so none is left out of the list.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[1], 2);

    // The moved object reads through the new entry like any other.
    SerialThing& target = MakeThing(0, 0, {});
    SerializedFileReadObject(*reader, 2, ReadProduceMode::kProduceUnread, false, nullptr, nullptr, target);
    EXPECT_EQ(target.m_Value, 2);
}

TEST_F(SerializedFileTest, OldObjectOfAnotherClassThanItsStoredTypeGetsItsOwnEntry)
{
    // Before version 16 an object names its stored type by class ID and carries its own class ID.
    SerializedFileWriterSettings settings;
    settings.formatVersion = 15;
    SerializedFileWriter writer(settings);
    SerializedFileWriterType type = ThingType();
    type.typeHash[1] = 5;
    writer.AddType(type);
    SerializedFileWriterObject object;
    object.pathID = 1;
    object.data = WriteObjectBytes(MakeThing(6, 0, {}));
    writer.AddObject(object);
    SerializedFileLayout layout;
    std::vector<uint8_t> file = writer.Build(&layout);
    // Exactly two bytes wide, the size of the field it is copied into.
    const int16_t mixer = kMixerClassID;
    // The record holds the path ID (8 bytes), start, size and the type's class ID (4 each), so the
    // object's own class ID is at 8 + 4 + 4 + 4 = 20. The stored type still says SerialThing.
    std::memcpy(file.data() + layout.objectRecordOffsets[0] + 20, &mixer, 2); // the object's class ID
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(file, &reader), kSerializedFileOK);
    EXPECT_EQ(SerializedFileGetObjectType(*reader, 1), SerialMixer::GetClassRuntimeType());
    const StoredTypeEntry& entry = reader->GetStoredTypes()[reader->FindObject(1)->typeIndex];
    // The tree describes SerialThing while the object is now a SerialMixer, so the entry takes no
    // part in layout comparison. Its hash and tree are carried over from the stored type.
    EXPECT_FALSE(entry.layoutCheckAllowed);
    EXPECT_EQ(entry.typeHash[1], 5u);
    ASSERT_NE(entry.tree, nullptr);

    // Without a layout check the stored tree is always followed.
    SerialThing& target = MakeThing(0, 0, {});
    bool checked = false;
    SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, false, nullptr, &checked, target);
    // True although the bytes would suit the fast read as well, as both classes have the same
    // fields.
    EXPECT_TRUE(checked);
    EXPECT_EQ(target.m_Value, 6);
}

TEST_F(SerializedFileTest, AlwaysCheckedClassUsesTheCheckedReadEvenWhenTheLayoutMatches)
{
    SerializedFileWriter writer = MakeWriter({17, false, true}, 0);
    SerializedFileWriterType special;
    // The tree is SerialThing's current one, so only the class ID can be the reason for the
    // checked read.
    special.classID = kClassIDAlwaysCheckedLayout;
    SerialThing& model = MakeThing(0, 0, {});
    BuildObjectTypeTree(model, special.tree, 0);
    writer.AddType(special);
    SerializedFileWriterObject object;
    object.pathID = 4;
    // Index 0 is the type that MakeWriter adds, so the special one is 1.
    object.typeIndex = 1;
    object.data = WriteObjectBytes(MakeThing(31, 0, {}));
    writer.AddObject(object);
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
    // Decided while the file is opened: no object has been read at this point.
    EXPECT_EQ(reader->GetStoredTypes()[1].layoutState, kLayoutDiffers);
    dynamic_array<int64_t> ids;
    SerializedFileGetAllPathIDs(*reader, ids);
    // The list leaves out objects whose type cannot be created. The object can still be read by
    // its path ID, as below, into a target the caller made.
    EXPECT_EQ(ids.size(), 0u) << "the placeholder type has no factory";

    SerialThing& target = MakeThing(0, 0, {});
    bool checked = false;
    SerializedFileReadObject(*reader, 4, ReadProduceMode::kProduceUnread, false, nullptr, &checked, target);
    EXPECT_TRUE(checked);
    EXPECT_EQ(target.m_Value, 31);
}

TEST_F(SerializedFileTest, ScriptReferencesOfOldFilesAreExtractedFromTheObjectData)
{
    // A script behaviour (class 114) of a version 9 file: its script reference lies in its data.
    SerializedFileWriterSettings settings;
    settings.formatVersion = 9;
    // The place of m_Script has to be worked out from the stored sizes of the fields before it.
    // This works when they are all fixed and fails as soon as one is not.
    for (bool readable : {true, false})
    {
        SCOPED_TRACE(readable ? "fixed-size fields" : "a variable field before m_Script");
        SerializedFileWriter writer(settings);
        SerializedFileWriterType type;
        type.classID = kClassIDMonoBehaviour;
        TypeTreeSetFieldName(type.tree, TypeTreeRoot(type.tree), "Base");
        TypeTreeSetTypeName(type.tree, TypeTreeRoot(type.tree), "MonoBehaviour");
        TypeTreeIterator enabled = TypeTreeAddChild(type.tree, TypeTreeRoot(type.tree));
        TypeTreeSetTypeName(type.tree, enabled, "UInt8");
        TypeTreeSetFieldName(type.tree, enabled, "m_Enabled");
        // -1 marks a size that varies. Then the offset of m_Script is unknown, and the whole file
        // is turned down.
        TypeTreeMutableNode(type.tree, enabled).m_ByteSize = readable ? 1 : -1;
        // The flag pads the 1-byte field to 4, so m_Script starts at offset 4. Without it, the
        // reference would be looked for at offset 1.
        TypeTreeMutableNode(type.tree, enabled).m_MetaFlag = kMetaAlignAfter;
        TypeTreeIterator script = TypeTreeAddChild(type.tree, TypeTreeRoot(type.tree));
        TypeTreeSetTypeName(type.tree, script, "PPtr<MonoScript>");
        TypeTreeSetFieldName(type.tree, script, "m_Script");
        // In version 9 a stored reference is two 4-byte numbers, a file ID and a path ID.
        TypeTreeMutableNode(type.tree, script).m_ByteSize = 8;
        writer.AddType(type);
        SerializedFileWriterObject object;
        object.pathID = 1;
        // Offset 4 holds file ID 0 and offset 8 path ID 3, the values expected below.
        object.data = {1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}; // enabled, padding, file ID 0, path ID 3
        writer.AddObject(object);
        // A second object with the same script, so the two equal references can be seen to share
        // one entry.
        object.pathID = 2;
        object.data = {1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
        writer.AddObject(object);
        SerializedFileReader* reader = nullptr;
        LogCapture log;
        ASSERT_EQ(Open(writer.Build(), &reader), readable ? kSerializedFileOK : kSerializedFileInvalid);
        EXPECT_EQ(log.Count("Script extraction failure"), readable ? 0u : 1u);
        // A rejected file has no tables worth looking at.
        if (!readable)
            continue;
        ASSERT_EQ(reader->GetScriptTypes().size(), 1u) << "equal references are stored once";
        // 0 is the file itself, as in any stored reference.
        EXPECT_EQ(reader->GetScriptTypes()[0].fileIndex, 0);
        EXPECT_EQ(reader->GetScriptTypes()[0].localIdentifier, 3);
        ScriptTypeReference found;
        // Asks only for the script reference; the outputs not wanted are passed as null.
        ASSERT_TRUE(SerializedFileGetObjectInfo(*reader, 2, nullptr, &found, nullptr));
        EXPECT_EQ(found.localIdentifier, 3);
    }
}

TEST_F(SerializedFileTest, BuiltinScriptOfTheDefaultResourcesGetsItsOwnType)
{
    for (bool byPath : {true, false})
    {
        SCOPED_TRACE(byPath ? "by path" : "by GUID");
        SerializedFileWriter writer;
        SerializedFileWriterType type = ThingType();
        // A script type whose index 0 leads to the script type added below, and from there through
        // file index 1 to the first external.
        type.classID = kClassIDMonoBehaviour;
        type.scriptTypeIndex = 0;
        writer.AddType(type);
        SerializedFileWriterObject object;
        object.pathID = 1;
        object.data = {0, 0, 0, 0};
        writer.AddObject(object);
        // File index 1 is the first external, the one added below; 12000 is the identifier in that
        // file. Both parts are needed to recognize the script.
        writer.AddScriptType(1, 12000);
        const uint32_t builtin[4] = {0, 0, 14, 0};
        const uint32_t other[4] = {0, 0, 15, 0};
        // One run has the known path with a GUID that does not match, the other the known GUID
        // with a path that does not, so each is shown to be enough alone.
        writer.AddExternal(byPath ? "library/durez default resources" : "elsewhere", byPath ? other : builtin,
                           0);
        SerializedFileReader* reader = nullptr;
        ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
        const RuntimeTypeRecord* moved = SerializedFileGetObjectType(*reader, 1);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->persistentTypeID, kClassIDBuiltinScriptRule);
        // The new entry no longer refers to a script, since the class itself now stands for it.
        EXPECT_EQ(reader->GetStoredTypes()[reader->FindObject(1)->typeIndex].scriptTypeIndex, -1);
    }
}

TEST_F(SerializedFileTest, FilesNeedingEndlessTypeSearchesAreRejected)
{
    // Every object of a version 15 file names its own script type index, so each one adds a stored
    // type after searching all the others: the work grows with the square of the object count.
    for (size_t count : {size_t(2000), size_t(30000)})
    {
        SCOPED_TRACE(count);
        SerializedFileWriterSettings settings;
        settings.formatVersion = 15;
        SerializedFileWriter writer(settings);
        // The file itself stores a single type; the others come into being while the objects are
        // read.
        writer.AddType(ThingType());
        for (size_t i = 0; i < count; ++i)
        {
            SerializedFileWriterObject object;
            object.pathID = int64_t(i + 1);
            // Both counts stay within 30000, so every object has an index of its own, and the
            // largest, 29999, fits a 16-bit number.
            object.scriptTypeIndex = int16_t(i % 30000);
            writer.AddObject(object);
        }
        SerializedFileReader* reader = nullptr;
        LogCapture log;
        // Comparing each new entry with those before it takes about 2 million steps for 2000
        // objects but some 450 million for 30000. The limit has to lie between the two.
        const bool small = count == 2000;
        ASSERT_EQ(Open(writer.Build(), &reader), small ? kSerializedFileOK : kSerializedFileInvalid);
        EXPECT_EQ(log.Count("too many distinct stored or script types"), small ? 0u : 1u);
        if (small)
        {
            // The stored type is among the 2000 entries, so 1999 were added.
            EXPECT_EQ(reader->GetStoredTypes().size(), count);
        }
    }
}

// ---- Object reads ---------------------------------------------------------------------------------------

TEST_F(SerializedFileTest, UnknownPathIDChangesNothing)
{
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(MakeWriter({17, false, true}).Build(), &reader), kSerializedFileOK);
    SerialThing& target = MakeThing(5, 0, {});
    bool checked = true;
    // Only a recognizable address that is never followed: if the call leaves the tree pointer
    // alone, the same address is still there afterwards.
    const TypeTree* tree = reinterpret_cast<const TypeTree*>(&target);
    SerializedFileReadObject(*reader, 99, ReadProduceMode::kProduceUnread, true, &tree, &checked, target);
    // The one output that is written for an unknown ID. The tree pointer, the fields and the
    // persistent mark stay as they were.
    EXPECT_FALSE(checked);
    EXPECT_EQ(tree, reinterpret_cast<const TypeTree*>(&target));
    EXPECT_EQ(target.m_Value, 5);
    EXPECT_FALSE(target.IsPersistent());
    EXPECT_FALSE(SerializedFileHasObject(*reader, 99));
    EXPECT_EQ(SerializedFileGetObjectType(*reader, 99), nullptr);
    // Null is passed for all outputs, so this asks only whether the object exists.
    EXPECT_FALSE(SerializedFileGetObjectInfo(*reader, 99, nullptr, nullptr, nullptr));
}

TEST_F(SerializedFileTest, ShortfallIsReportedByTheFastPathOnly)
{
    // The little-endian file matches the class and takes the fast path; the big-endian one takes
    // the checked path.
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "checked" : "fast");
        SerializedFileWriter writer = MakeWriter({17, bigEndian, true}, 0);
        SerializedFileWriterObject object;
        object.pathID = 1;
        object.data = WriteObjectBytes(MakeThing(8, 2, {1}));
        // Value, scale, list count and one element make 16 bytes, and with the extra 4 the file
        // states 20. The message therefore says 16 read and 20 expected.
        const size_t realSize = object.data.size();
        // Added at the end and as a whole word, so the fields before it still read correctly and
        // the later word swap covers it.
        object.data.insert(object.data.end(), 4, 0); // 4 stored bytes the class does not read
        if (bigEndian)
            object.data = SwapWords(object.data);
        writer.AddObject(object);
        SerializedFileReader* reader = nullptr;
        ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
        SerialThing& target = MakeThing(0, 0, {});
        LogCapture log;
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, false, nullptr, nullptr,
                                 target);
        EXPECT_EQ(target.m_Value, 8);
        const std::string message = "Mismatched serialization in the builtin class 'SerialThing'. (Read " +
                                    std::to_string(realSize) + " bytes but expected " +
                                    std::to_string(realSize + 4) + " bytes)";
        // The checked path looks fields up by name and does not compare the number of bytes used,
        // so it reports nothing here.
        EXPECT_EQ(log.Count(message.c_str()), bigEndian ? 0u : 1u);
    }
}

TEST_F(SerializedFileTest, CorruptObjectDataLogsOnceReadsZerosAndKeepsTheObject)
{
    SerializedFileWriter writer = MakeWriter({17, false, true}, 0);
    SerializedFileWriterObject object;
    object.pathID = 1;
    object.data = WriteObjectBytes(MakeThing(8, 2, {}));
    // Leaves the 4 bytes of m_Value and 2 of the 4 bytes of m_Scale.
    object.data.resize(6); // m_Scale runs past the object's end
    writer.AddObject(object);
    // Nonzero data right behind the short object. A read that ran on past the end would bring in
    // these bytes, not zeros.
    SerializedFileWriterObject next;
    next.pathID = 2;
    next.data = WriteObjectBytes(MakeThing(9, 9, {9, 9, 9}));
    writer.AddObject(next);
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
    // The scale and the list start out filled, so a zero and an empty list must come from the
    // read.
    SerialThing& target = MakeThing(0, 5, {4});
    LogCapture log;
    SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, false, nullptr, nullptr, target);
    // Both the scale and the list count lie out of bounds, but the error is logged once for the
    // object.
    EXPECT_EQ(log.Count("is corrupted! Remove it and launch durez again!\n[Position out of bounds!]"), 1u);
    EXPECT_EQ(target.m_Value, 8);
    EXPECT_EQ(target.m_Scale, 0.0f) << "zeros, not the bytes of the next object";
    EXPECT_TRUE(target.m_List.empty());
    EXPECT_EQ(ObjectFromInstanceID(target.GetInstanceID()), &target) << "the object is kept";
}

// The type-checked read refuses an object whose stored size cannot hold its stored type's fixed-size
// fields before looking for any field: one clear error, nothing read. SerialThing stores at least 12
// bytes (two 4-byte values and the list's count).
TEST_F(SerializedFileTest, ObjectsTooSmallForTheirTypesFixedFieldsAreRefusedAtOnce)
{
    const std::vector<uint8_t> whole = WriteObjectBytes(MakeThing(8, 2, {}));
    ASSERT_EQ(whole.size(), 12u);
    struct Case
    {
        size_t storedBytes;
        bool refused;
    };
    // The numbers lie on both sides of the limit: 11 bytes are one too few, and 12 are just enough
    // for value, scale and an empty list's count.
    const Case cases[] = {{0, true}, {4, true}, {11, true}, {12, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedBytes);
        SerializedFileWriter writer = MakeWriter({17, false, true}, 0);
        // The fields are the same and only the root's type name differs, which is enough for the
        // layouts not to match. The class ID still leads to SerialThing.
        SerializedFileWriterType renamed = ThingType(); // another stored name: the checked read
        TypeTreeSetTypeName(renamed.tree, TypeTreeRoot(renamed.tree), "SerialThingOld");
        writer.AddType(renamed);
        SerializedFileWriterObject object;
        object.pathID = 1;
        object.typeIndex = 1;
        // Cuts the same bytes to the length of the case, so what is there is correct and only the
        // size is at fault.
        object.data.assign(whole.begin(), whole.begin() + c.storedBytes);
        writer.AddObject(object);
        SerializedFileReader* reader = nullptr;
        ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
        // Three values that differ from the stored 8, 2 and empty list, to show that a refused
        // object is left untouched and does not get zeros.
        SerialThing& target = MakeThing(5, 5, {4});
        LogCapture log;
        bool checked = false;
        SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, false, nullptr, &checked,
                                 target);
        // Also true for a refused object: the flag says which path was taken, not that it
        // succeeded.
        EXPECT_TRUE(checked);
        const std::string message = "The object 1 of '" + std::string(reader->GetPathName().c_str()) +
                                    "' is refused: its " + std::to_string(c.storedBytes) +
                                    " stored bytes cannot hold the 12 bytes of its stored type's fixed-size "
                                    "fields. The file is corrupted.";
        EXPECT_EQ(log.Count(message.c_str()), c.refused ? 1u : 0u);
        // This is the text logged when single fields are read, so a count of zero shows that the
        // refusal came before that.
        EXPECT_EQ(log.Count("Type-checked read of an object"), 0u) << "no field was looked for";
        EXPECT_EQ(target.m_Value, c.refused ? 5 : 8);
        EXPECT_EQ(target.m_Scale, c.refused ? 5.0f : 2.0f);
        EXPECT_EQ(target.m_List.size(), c.refused ? 1u : 0u);
    }
}

// A crafted file of one stored type of many int fields and many objects of that type with no stored
// bytes: each object is refused with one error and no work for its fields.
TEST_F(SerializedFileTest, ManyEmptyObjectsOfAWideTypeAreEachRefused)
{
    // 4000 fields of 4 bytes make the 16000 bytes in the message. Looking for every field in every
    // object would take 4000 * 4000 = 16 million searches.
    constexpr int kFields = 4000;
    constexpr int kObjects = 4000;
    SerializedFileWriter writer = MakeWriter({17, false, true}, 0);
    SerializedFileWriterType wide;
    wide.classID = kThingClassID;
    TypeTreeSetTypeName(wide.tree, TypeTreeRoot(wide.tree), "SerialThing");
    TypeTreeSetFieldName(wide.tree, TypeTreeRoot(wide.tree), "Base");
    for (int i = 0; i < kFields; ++i)
    {
        TypeTreeIterator field = TypeTreeAddChild(wide.tree, TypeTreeRoot(wide.tree));
        TypeTreeSetTypeName(wide.tree, field, "int");
        // None of these names is a field of SerialThing, so the stored layout cannot match, and
        // the objects go to the checked read.
        TypeTreeSetFieldName(wide.tree, field, ("m_Field" + std::to_string(i)).c_str());
        TypeTreeMutableNode(wide.tree, field).m_ByteSize = 4;
    }
    writer.AddType(wide);
    for (int i = 0; i < kObjects; ++i)
    {
        // The data is left empty, so each object has a stored size of 0.
        SerializedFileWriterObject object;
        object.pathID = int64_t(i + 1);
        object.typeIndex = 1;
        writer.AddObject(object);
    }
    SerializedFileReader* reader = nullptr;
    ASSERT_EQ(Open(writer.Build(), &reader), kSerializedFileOK);
    SerialThing& target = MakeThing(5, 5, {});
    LogCapture log;
    for (int i = 1; i <= kObjects; ++i)
        SerializedFileReadObject(*reader, i, ReadProduceMode::kProduceUnread, false, nullptr, nullptr,
                                 target);
    // One message for each object: the refusal is not held back after the first.
    EXPECT_EQ(log.Count("cannot hold the 16000 bytes of its stored type's fixed-size fields"),
              size_t(kObjects));
    EXPECT_EQ(log.Count("Type-checked read of an object"), 0u);
    // One target serves all the reads and still has its first value after 4000 refusals.
    EXPECT_EQ(target.m_Value, 5);
}

TEST_F(SerializedFileTest, ReaderOverMemoryStreamAndExternalsAddedLaterStayPut)
{
    // The file lies at offset 100 of its stream.
    std::vector<uint8_t> file(100, 0xAB);
    const std::vector<uint8_t> inner = MakeWriter({16, false, true}).Build();
    file.insert(file.end(), inner.begin(), inner.end());
    // A single block that holds the whole stream, so its block size equals its length.
    const uint8_t* blocks[] = {file.data()};
    MemoryCacherReadBlocks stream(blocks, file.size(), file.size());
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    readers.push_back(reader);
    // The last argument is where the file starts in the stream. Offsets inside the file still
    // count from its own header, so the reader has to add the 100.
    ASSERT_EQ(SerializedFileInitializeReadFromStream(*reader, &stream, false, ResourceImageGroup(), 0, 100),
              kSerializedFileOK);
    SerialThing& target = MakeThing(0, 0, {});
    SerializedFileReadObject(*reader, 2, ReadProduceMode::kProduceUnread, false, nullptr, nullptr, target);
    EXPECT_EQ(target.m_Value, 11);
    // The same bytes with the stream ending one byte early are refused.
    SerializedFileReader* cut = CreateSerializedFileReader(kMemSerialization);
    readers.push_back(cut);
    // The extra argument sets where the file ends in the stream. One byte less than its header
    // states is enough to refuse it.
    EXPECT_EQ(SerializedFileInitializeReadFromStream(*cut, &stream, false, ResourceImageGroup(), 0, 100,
                                                     file.size() - 1),
              kSerializedFileInvalid);
    // 0 was passed as the options, so the reader sets this flag itself.
    EXPECT_EQ(reader->GetOptions() & kTransferSerializedFileRead, kTransferSerializedFileRead);
    EXPECT_EQ(reader->GetTargetPlatform(), 9);

    ExternalReference added;
    added.pathName = "late";
    const ExternalReference* first = SerializedFileAddExternal(*reader, added);
    for (int i = 0; i < 3000; ++i)
        SerializedFileAddExternal(*reader, added);
    // Callers may keep pointers to external references, so the table must not move its entries as
    // it grows. The first pointer is compared after 3000 more were added.
    EXPECT_EQ(reader->GetExternal(0), first);
    EXPECT_STREQ(reader->GetExternal(2500)->pathName.c_str(), "late");
    // MakeWriter adds no externals, so the count is the first one plus the 3000 from the loop.
    EXPECT_EQ(reader->GetExternalCount(), 3001u);

    const RuntimeTypeRecord* type = nullptr;
    // Starts with values that would look like a reference, so the -1 below must have been written
    // by the call; it means that the object has no script.
    ScriptTypeReference script{5, 5};
    MemLabelId label{};
    ASSERT_TRUE(SerializedFileGetObjectInfo(*reader, 1, &type, &script, &label));
    EXPECT_EQ(type, SerialThing::GetClassRuntimeType());
    EXPECT_EQ(script.fileIndex, -1);
    // The label is the one the reader was created with.
    EXPECT_EQ(label, kMemSerialization);
}
TEST_F(SerializedFileTest, ReferencesTakenAndDroppedOnManyThreadsDestroyTheReaderOnce)
{
    // Not added to the fixture's list: this test drops the last reference itself, and TearDown
    // would release the reader once more.
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    ASSERT_EQ(SerializedFileInitializeRead(*reader, WriteFile(MakeWriter({17, false, true}).Build()).c_str(),
                                           ResourceImageGroup(), kSerializedFileCacheSize, 0),
              kSerializedFileOK);
    constexpr int kThreads = 8;
    // The references for the threads are taken before any of them starts, so the count is 1 + 8 =
    // 9 at that point.
    for (int i = 0; i < kThreads; ++i)
        SerializedFileRetain(reader);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [reader]
            {
                // Taking and dropping are paired, so the loop leaves the count as it was. A lost
                // update among the 8000 pairs would free the reader too early or never.
                for (int i = 0; i < 1000; ++i)
                {
                    SerializedFileRetain(reader);
                    SerializedFileRelease(reader);
                }
                SerializedFileRelease(reader); // the reference taken for this thread
            });
    for (std::thread& thread : threads)
        thread.join();
    // The join ends all the threads' references and leaves a count of 1, so the reader can still
    // be used here.
    EXPECT_EQ(SerializedFileGetHighestPathID(*reader), 2) << "the creator's reference keeps it alive";
    SerializedFileRelease(reader); // the last one: freed (the sanitizers see a leak or a double free)
}
} // namespace
