/*
 * Feeds the tag manager hand-built byte streams and checks what its lookups answer afterwards.
 * Most cases build a StoredForm in the order tags, layers, sorting layers, load it through the
 * fixture's Read, then compare names, values and sometimes the bytes written back. The fixture
 * registers the classes and produces a new manager before each test, so a case starts from the
 * defaults. Two cases take the type-tree path instead: they build a TypeTree, stream a value to
 * bytes and read it with CheckedRead. The final test needs no manager and checks the ordering done
 * by CoreStringCompare.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// The stored form built by hand: little-endian counts, strings padded to 4.
class StoredForm
{
public:
    // The four bytes are copied as they lie in memory, so the result is little-endian only on a
    // little-endian host.
    StoredForm& Int(int32_t value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + 4);
        return *this;
    }
    // Writes the length, the characters, then zeros up to the next multiple of 4: "Water" becomes
    // the count 5, five characters and three zeros, 12 bytes in all. The padding is measured on
    // the whole buffer, which works because each append leaves its size a multiple of 4. An empty
    // string is just the count 0.
    StoredForm& String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // An empty list leaves only a zero count in the stream.
    StoredForm& Strings(const std::vector<std::string>& texts)
    {
        Int(static_cast<int32_t>(texts.size()));
        for (const std::string& text : texts)
            String(text);
        return *this;
    }
    // Each entry is a padded name followed by its ID. The ID goes in as a signed value with the
    // same four bytes.
    StoredForm& SortingLayers(const std::vector<std::pair<std::string, uint32_t>>& layers)
    {
        Int(static_cast<int32_t>(layers.size()));
        for (const auto& [name, id] : layers)
            String(name).Int(static_cast<int32_t>(id));
        return *this;
    }
    // Makes a copy, so the form can still be compared with written output after it was read.
    dynamic_array<uint8_t> Array() const
    {
        dynamic_array<uint8_t> array;
        array.assign(bytes.data(), bytes.data() + bytes.size());
        return array;
    }
    std::vector<uint8_t> bytes;
};

// Slots not named here, such as 3, 6, 7 and those from 8 up, stay empty. Tests use the list both
// as stored input and as the expected default names.
std::vector<std::string> BuiltinLayerList()
{
    std::vector<std::string> layers(kLayerCount);
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
    return layers;
}

// The stored layout of version 1: one string field per layer instead of the "layers" list.
struct Version1Layout
{
    dynamic_array<core::string> tags;
    core::string layers[kLayerCount];
    dynamic_array<SortingLayerEntry> sortingLayers;

    // The tree root gets the manager's type name rather than the name of this struct.
    static const char* GetTypeString() { return "TagManager"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(tags, "tags");
        transfer.Align();
        char name[64];
        for (uint32_t i = 0; i < kLayerCount; ++i)
        {
            // Slot 5 becomes "Builtin Layer 5" and slot 9 becomes "User Layer 9"; the number is
            // the slot itself and does not restart at 8.
            std::snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %u" : "User Layer %u", i);
            // An empty slot transfers no field at all, so the set of fields depends on the values
            // held. The tree and the bytes must therefore be made from the same contents, or they
            // no longer describe each other.
            if (!layers[i].empty())
                transfer.Transfer(layers[i], name);
        }
        transfer.Transfer(sortingLayers, "m_SortingLayers");
        transfer.Align();
    }
};

// Streams a value through the streamed writer into bytes.
template <class T>
dynamic_array<uint8_t> StreamOut(T& value)
{
    // EXPECT is used because ASSERT cannot return from a function with a result; a failed write is
    // reported and the test goes on.
    dynamic_array<uint8_t> data;
    EXPECT_TRUE(WriteValueToMemory(value, data));
    return data;
}

// Reads the bytes as the given tree describes them, which lets a test supply a layout other than
// the manager's current one. The reader covers the data from 0 to its full size, and it records
// failure in itself, so the check has to follow the transfer.
void CheckedRead(TagManager& manager, const TypeTree& tree, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, manager);
    EXPECT_FALSE(reader.IsFailed());
}

class TagManagerTest : public ::testing::Test
{
protected:
    // The order matters: the registry must exist before classes can be registered, and the types
    // are numbered once the registrations are done and before an object is produced. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(TagManager::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        manager = static_cast<TagManager*>(ProduceObjectFromType(Object::GetClassRuntimeType(),
                                                                 TagManager::GetClassRuntimeType(), 0,
                                                                 kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
    }
    // The manager goes while its type is still registered. Clearing the context keeps a pointer
    // set by ContextLookupsGoThroughSlotTwo from reaching the next test.
    void TearDown() override
    {
        DeleteObjectInternal(manager);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
    }
    // Loads into the one manager of the fixture, so a second call in a test reads over the state
    // left by the first. Refused data gives false.
    bool Read(const StoredForm& form) { return ReadObjectFromMemory(*manager, form.Array(), 0); }
    std::string Layer(uint32_t index) const { return manager->LayerToName(index).c_str(); }
    std::string Tag(uint32_t value) const { return manager->TagToString(value).c_str(); }

    TagManager* manager = nullptr;
};

// Nothing is read here, so the values come from the new manager alone. Tag value 4 has no name and
// gives an empty string, while 5 is taken.
TEST_F(TagManagerTest, DefaultsHoldTheBuiltinNames)
{
    EXPECT_EQ(manager->StringToTag(core::string("Untagged")), 0);
    EXPECT_EQ(manager->StringToTag(core::string("Player")), 6);
    EXPECT_EQ(manager->StringToTag(core::string("GameController")), 7);
    EXPECT_EQ(manager->StringToTag(core::string("Nobody")), kUndefinedTag);
    EXPECT_EQ(Tag(4), "");
    EXPECT_EQ(Tag(5), "MainCamera");
    const std::vector<std::string> builtin = BuiltinLayerList();
    for (uint32_t i = 0; i < kLayerCount; ++i)
        EXPECT_EQ(Layer(i), builtin[i]) << i;
    EXPECT_EQ(manager->NameToLayer(core::string("Ignore Raycast")), 2);
    ASSERT_EQ(manager->GetSortingLayerCount(), 1u);
    EXPECT_EQ(manager->GetSortingLayerName(0), core::string("Default"));
    EXPECT_EQ(manager->GetSortingLayerUniqueID(0), 0u);
    EXPECT_TRUE(manager->SkipsDependencyTracking());
}

TEST_F(TagManagerTest, LayerIndexOutOfBoundsIsAnErrorWithAnEmptyName)
{
    LogCapture capture;
    EXPECT_EQ(Layer(32), "");
    // This is -1 as an unsigned value, so a negative index ends in the same error as 32, the first
    // index past the end.
    EXPECT_EQ(Layer(0xFFFFFFFFu), "");
    ASSERT_EQ(capture.Count("Layer index out of bounds"), 2u);
    EXPECT_EQ(capture.entries()[0].mode, uint32_t(kLogModeError));
}

// A user tag's value is 20000 plus its position in the stored list, so "B" at position 1 gets
// 20001. Comparing the whole output with the input also covers field order, counts and padding.
TEST_F(TagManagerTest, UserTagsTakeValuesFrom20000AndWriteBackTheSame)
{
    StoredForm form;
    form.Strings({"A", "B"}).Strings(BuiltinLayerList()).SortingLayers({{"Default", 0}});
    ASSERT_TRUE(Read(form));
    EXPECT_EQ(manager->StringToTag(core::string("A")), 20000);
    EXPECT_EQ(manager->StringToTag(core::string("B")), 20001);
    EXPECT_EQ(Tag(20001), "B");

    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToMemory(*manager, written, 0));
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), form.bytes);
}

// The name ends up with two values: looking it up gives the built-in 6, while 20000 still belongs
// to the stored entry and maps back to "Player".
TEST_F(TagManagerTest, UserTagRepeatingABuiltinNameKeepsTheBuiltinValue)
{
    StoredForm form;
    form.Strings({"Player"}).Strings(BuiltinLayerList()).SortingLayers({{"Default", 0}});
    LogCapture capture;
    ASSERT_TRUE(Read(form));
    ASSERT_EQ(capture.Count("Default GameObject Tag: Player already registered"), 1u);
    EXPECT_EQ(capture.entries()[0].mode, uint32_t(kLogModeLog));
    EXPECT_EQ(capture.entries()[0].instanceId, manager->GetInstanceID());
    EXPECT_EQ(manager->StringToTag(core::string("Player")), 6);
    EXPECT_EQ(Tag(20000), "Player");
}

// With flags 0 the empty entry is written, so "C" keeps position 2. With kTransferFileReferences
// it is dropped and "C" moves to position 1.
TEST_F(TagManagerTest, EmptyUserTagsAreLeftOutOnlyWhenWritingFileReferences)
{
    StoredForm form;
    form.Strings({"A", "", "C"}).Strings(BuiltinLayerList()).SortingLayers({{"Default", 0}});
    ASSERT_TRUE(Read(form));
    dynamic_array<uint8_t> all;
    dynamic_array<uint8_t> named;
    ASSERT_TRUE(WriteObjectToMemory(*manager, all, 0));
    ASSERT_TRUE(WriteObjectToMemory(*manager, named, kTransferFileReferences));
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.end()), form.bytes);
    StoredForm expected;
    expected.Strings({"A", "C"}).Strings(BuiltinLayerList()).SortingLayers({{"Default", 0}});
    EXPECT_EQ(std::vector<uint8_t>(named.begin(), named.end()), expected.bytes);
}

// One row of expectations: slots from firstRegistered to lastRegistered, both included, take the
// stored name, and the others keep the built-in one.
struct LayerListCase
{
    size_t storedCount;
    uint32_t firstRegistered; // kLayerCount: none
    uint32_t lastRegistered;
};

TEST_F(TagManagerTest, StoredLayerListsRegisterOnlyUserSlotsThatExist)
{
    // Five names end before slot 8, so none is taken. Twelve names reach slots 8 to 11, 32 names
    // reach slot 31, and with 40 the names from L32 on have no slot.
    const LayerListCase cases[] = {{5, kLayerCount, 0}, {12, 8, 11}, {32, 8, 31}, {40, 8, 31}};
    for (const LayerListCase& c : cases)
    {
        std::vector<std::string> stored;
        for (size_t i = 0; i < c.storedCount; ++i)
            stored.push_back("L" + std::to_string(i));
        StoredForm form;
        form.Strings({}).Strings(stored).SortingLayers({{"Default", 0}});
        ASSERT_TRUE(Read(form)) << c.storedCount;
        const std::vector<std::string> builtin = BuiltinLayerList();
        for (uint32_t i = 0; i < kLayerCount; ++i)
        {
            const bool registered =
                i >= c.firstRegistered && i <= c.lastRegistered && c.firstRegistered < kLayerCount;
            // The stored name is looked at only for a registered slot, which keeps the index
            // inside the list even in the row with five names.
            EXPECT_EQ(Layer(i), registered ? stored[i] : builtin[i]) << c.storedCount << " slot " << i;
        }
        EXPECT_EQ(manager->NameToLayer(core::string("L35")), -1);
    }
}

// Slot 8 shows its stored name although "Water" is taken, but the lookup by name still gives the
// built-in slot 4. The stored name for slot 0 is ignored, so "Replaced" is found nowhere.
TEST_F(TagManagerTest, StoredLayerRepeatingABuiltinNameStillNamesItsSlot)
{
    std::vector<std::string> stored = BuiltinLayerList();
    stored[8] = "Water";
    stored[0] = "Replaced";
    StoredForm form;
    form.Strings({}).Strings(stored).SortingLayers({{"Default", 0}});
    LogCapture capture;
    ASSERT_TRUE(Read(form));
    EXPECT_EQ(capture.Count("Default GameObject BitMask: Water already registered"), 1u);
    EXPECT_EQ(Layer(8), "Water");
    EXPECT_EQ(Layer(0), "Default");
    EXPECT_EQ(manager->NameToLayer(core::string("Water")), 4);
    EXPECT_EQ(manager->NameToLayer(core::string("Replaced")), -1);
}

// A layer's value is its stored position minus that of the default layer: positions 0, 1 and 2
// become -1, 0 and 1. An unknown value or ID answers 0, the same as the default layer, so only
// IsValidSortingLayerID tells ID 8 from a real one.
TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    StoredForm form;
    form.Strings({}).Strings(BuiltinLayerList()).SortingLayers({{"Back", 7}, {"Default", 0}, {"Front", 9}});
    ASSERT_TRUE(Read(form));
    EXPECT_EQ(manager->GetDefaultSortingLayerPosition(), 1);
    EXPECT_EQ(manager->GetSortingLayerName(-1), core::string("Back"));
    EXPECT_EQ(manager->GetSortingLayerName(1), core::string("Front"));
    EXPECT_EQ(manager->GetSortingLayerName(-2), core::string("<unknown layer>"));
    EXPECT_EQ(manager->GetSortingLayerName(2), core::string("<unknown layer>"));
    EXPECT_EQ(manager->GetSortingLayerUniqueID(-1), 7u);
    EXPECT_EQ(manager->GetSortingLayerUniqueID(5), 0u);
    EXPECT_EQ(manager->FindSortingLayerByID(9), 1);
    EXPECT_EQ(manager->FindSortingLayerByID(7), -1);
    EXPECT_EQ(manager->FindSortingLayerByID(8), 0);
    EXPECT_EQ(manager->SortingLayerNameToUniqueID(core::string("Front")), 9u);
    EXPECT_EQ(manager->SortingLayerNameToUniqueID(core::string("")), 0u);
    EXPECT_TRUE(manager->IsValidSortingLayerID(0));
    EXPECT_TRUE(manager->IsValidSortingLayerID(7));
    EXPECT_FALSE(manager->IsValidSortingLayerID(8));
}

// The inserted default layer takes position 0, which moves "Back" from position 0 to value 1 and
// makes the count 3.
TEST_F(TagManagerTest, SortingLayersWithoutDefaultGetOneInFront)
{
    StoredForm form;
    form.Strings({}).Strings(BuiltinLayerList()).SortingLayers({{"Back", 7}, {"Front", 9}});
    ASSERT_TRUE(Read(form));
    ASSERT_EQ(manager->GetSortingLayerCount(), 3u);
    EXPECT_EQ(manager->GetDefaultSortingLayerPosition(), 0);
    EXPECT_EQ(manager->GetSortingLayerName(0), core::string("Default"));
    EXPECT_EQ(manager->GetSortingLayerUniqueID(0), 0u);
    EXPECT_EQ(manager->FindSortingLayerByID(7), 1);
}

// The second form has no tags and no sorting layers, so anything surviving from the first read
// would show. The one sorting layer left is the default.
TEST_F(TagManagerTest, EveryReadStartsFromTheDefaults)
{
    StoredForm first;
    first.Strings({"A"}).Strings(BuiltinLayerList()).SortingLayers({{"Back", 7}, {"Default", 0}});
    ASSERT_TRUE(Read(first));
    StoredForm second;
    second.Strings({}).Strings(BuiltinLayerList()).SortingLayers({});
    ASSERT_TRUE(Read(second));
    EXPECT_EQ(manager->StringToTag(core::string("A")), kUndefinedTag);
    EXPECT_EQ(manager->GetSortingLayerCount(), 1u);
    EXPECT_FALSE(manager->IsValidSortingLayerID(7));
}

TEST_F(TagManagerTest, CorruptCountsAreRefusedAndTheDefaultsRemain)
{
    // A huge count, a negative one, and one that looks plausible but asks for far more strings
    // than the single one that follows. The rows share one manager, so the defaults must hold
    // after each refusal.
    const int32_t badCounts[] = {0x7FFFFFFF, -1, 1000};
    for (int32_t count : badCounts)
    {
        StoredForm form;
        form.Int(count).String("A");
        LogCapture capture;
        EXPECT_FALSE(Read(form)) << count;
        EXPECT_TRUE(capture.Contains("Error while reading serialized data.")) << count;
        EXPECT_EQ(manager->StringToTag(core::string("Player")), 6);
        EXPECT_EQ(manager->GetSortingLayerCount(), 1u);
        EXPECT_EQ(manager->GetSortingLayerUniqueID(0), 0u);
    }
}

// The fixture does not put its manager into the context, so the first half sees the fallback
// answers: null, kUndefinedTag and "<unknown layer>". After SetManagerInContext the same calls
// reach the manager.
TEST_F(TagManagerTest, ContextLookupsGoThroughSlotTwo)
{
    EXPECT_EQ(GetTagManager(), nullptr);
    EXPECT_EQ(TagManagerStringToTag(core::string("Player")), kUndefinedTag);
    core::string name;
    TagManagerGetSortingLayerName(name, 0);
    EXPECT_EQ(name, core::string("<unknown layer>"));

    SetManagerInContext(kManagerTagManager, manager);
    EXPECT_EQ(GetTagManager(), manager);
    EXPECT_EQ(TagManagerStringToTag(core::string("Player")), 6);
    EXPECT_EQ(std::string(TagManagerTagToString(1).c_str()), "Respawn");
    EXPECT_EQ(std::string(TagManagerLayerToName(4).c_str()), "Water");
    TagManagerGetSortingLayerName(name, 0);
    EXPECT_EQ(name, core::string("Default"));
    EXPECT_TRUE(TagManagerIsValidSortingLayerID(0));
}

TEST_F(TagManagerTest, TypeTreeNamesTheStoredFields)
{
    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    ASSERT_FALSE(root.IsNull());
    EXPECT_STREQ(root.Type(), "TagManager");
    EXPECT_EQ(root.GetNode().m_Version, 2);
    std::vector<std::string> fields;
    // Walks only the direct children of the root, so the nodes nested inside each vector do not
    // appear in the list.
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"tags:vector", "layers:vector", "m_SortingLayers:vector"}));
}

TEST_F(TagManagerTest, CheckedReadOfVersion1RegistersTheUserLayerFieldsFound)
{
    Version1Layout stored;
    stored.tags.push_back(core::string("Enemy"));
    stored.layers[0] = "NotBuiltin";
    stored.layers[9] = "Ground";
    stored.layers[31] = "Last";
    SortingLayerEntry back;
    back.name = "Back";
    back.uniqueID = 7;
    stored.sortingLayers.push_back(back);
    TypeTree tree;
    // The layers must be filled in before this call, because only non-empty slots become fields.
    // Here the tree gets fields for slots 0, 9 and 31; slot 0 is then ignored as built in, and
    // slot 8 stays empty.
    BuildTypeTreeOf(stored, "Base", tree, 0);
    CheckedRead(*manager, tree, StreamOut(stored));
    EXPECT_EQ(manager->StringToTag(core::string("Enemy")), 20000);
    EXPECT_EQ(Layer(0), "Default");
    EXPECT_EQ(Layer(8), "");
    EXPECT_EQ(Layer(9), "Ground");
    EXPECT_EQ(Layer(31), "Last");
    EXPECT_EQ(manager->NameToLayer(core::string("Ground")), 9);
    EXPECT_EQ(manager->FindSortingLayerByID(7), 1); // the default layer was put in front
}

TEST_F(TagManagerTest, CheckedReadOfTheCurrentLayoutMatchesTheStreamedRead)
{
    StoredForm form;
    std::vector<std::string> layers = BuiltinLayerList();
    layers[12] = "Twelve";
    form.Strings({"A", "B"}).Strings(layers).SortingLayers({{"Back", 7}, {"Default", 0}, {"Front", 9}});
    ASSERT_TRUE(Read(form));
    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*manager, data, 0));
    // Without the reset, the checks below would pass on what the streamed read left behind.
    manager->Reset();
    ASSERT_EQ(manager->StringToTag(core::string("B")), kUndefinedTag);
    CheckedRead(*manager, tree, data);
    EXPECT_EQ(manager->StringToTag(core::string("B")), 20001);
    EXPECT_EQ(Layer(12), "Twelve");
    EXPECT_EQ(manager->GetDefaultSortingLayerPosition(), 1);
    EXPECT_EQ(manager->GetSortingLayerUniqueID(1), 9u);
}

struct CompareCase
{
    const char* a;
    const char* b;
    bool aBeforeB;
};

TEST(CoreStringCompareTest, OrdersBytesUnsignedAndPrefixesFirst)
{
    // The byte 0xE9 is 233 unsigned and must sort after "z" at 122; as a signed char it would be
    // -23 and sort before it. Equal strings give false both ways, as a strict ordering needs.
    const CompareCase cases[] = {{"ab", "abc", true},   {"abc", "ab", false}, {"b", "ab", false},
                                 {"abc", "abc", false}, {"", "", false},      {"", "a", true},
                                 {"z", "\xE9", true},   {"\xE9", "z", false}, {"a\xE9", "ab", false}};
    for (const CompareCase& c : cases)
        EXPECT_EQ(CoreStringCompare(core::string(c.a), core::string(c.b)), c.aBeforeB) << c.a << " < " << c.b;
}
} // namespace
