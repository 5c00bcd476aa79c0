// The avatar mask: its defaults and reset, the human pose mask the switches select, the skeleton mask of
// its paths, the stored form (exact bytes, a round trip, short and long switch lists, refused counts), the
// type tree with the former names, the stored class IDs it is also read under, and its users.

#include "Runtime/Animation/Assets/AvatarMask.h"

#include <gtest/gtest.h>
#include "Runtime/Animation/Assets/Tests/ObjectBytes.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Uses masks: counts the "OnDidModifyMotion" messages it is sent.
class MaskProbe : public NamedObject
{
    DECLARE_OBJECT_CLASS(MaskProbe, NamedObject)
public:
    MaskProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), users(this, label) {}
    void MainThreadCleanup() override
    {
        // The links are dropped before the base class cleans up, so that no mask keeps a destroyed
        // probe among its users.
        UserListClear(users);
        Super::MainThreadCleanup();
    }
    UserList users;
    int modified = 0;
};
IMPLEMENT_OBJECT_CLASS(MaskProbe, 1000319, "", kObjectClassNone)

void OnMaskModified(Object* receiver, int32_t, MessageData&)
{
    // The cast is unchecked. It holds because SetUp registers this callback for MaskProbe's
    // runtime type.
    ++static_cast<MaskProbe*>(receiver)->modified;
}

// Builds the expected bytes by hand and without the transfer code, so that a mistake made alike in
// reading and writing still shows. Everything is made of four-byte words; strings carry their
// length in front and are padded behind.
struct Stream
{
    std::vector<uint8_t> bytes;
    void Word(uint32_t w)
    {
        // Lowest byte first, whatever the machine's own order: 0x01020304 is appended as 04 03 02
        // 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    void Float(float f)
    {
        uint32_t w;
        // Copies the bit pattern instead of converting the value, so 1.0f becomes the word
        // 0x3F800000 and not 1.
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Align()
    {
        // Padding depends on the length of the whole stream, so it is right only while the stream
        // begins on a four-byte boundary of the stored object. A length that already is a multiple
        // of four gets no padding.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const char* s)
    {
        // The stored length leaves out the padding and no terminator is written. "Upper" gives the
        // word 5, five characters and three zero bytes, 12 bytes in all; "Hips" needs no padding
        // and takes 8.
        Word(uint32_t(std::strlen(s)));
        bytes.insert(bytes.end(), s, s + std::strlen(s));
        Align();
    }
    // The named object's part and the switch list.
    static Stream Head(const char* name, const std::vector<uint32_t>& mask)
    {
        // The result ends right after the switch list, so callers append the element count and the
        // elements themselves. No alignment is needed after the list because its entries are whole
        // words.
        Stream s;
        s.String(name);
        s.Word(uint32_t(mask.size()));
        for (uint32_t v : mask)
            s.Word(v);
        return s;
    }
};

std::vector<uint32_t> Ones(size_t n)
{
    return std::vector<uint32_t>(n, 1u);
}

std::set<uint32_t> BitsOf(const vovoraz::HumanPoseMask& mask)
{
    std::set<uint32_t> bits;
    // Walks all 96 bits of the three mask words and not just the 83 that belong to switches, so
    // that a stray bit from 83 upwards makes a comparison fail.
    for (uint32_t bit = 0; bit < 96; ++bit)
        if (mask.Test(bit))
            bits.insert(bit);
    return bits;
}

std::set<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::set<uint32_t> bits;
    // Both ends are included: Range(1, 9) holds nine bits and Range(0, 82) holds 83.
    for (uint32_t b = first; b <= last; ++b)
        bits.insert(b);
    return bits;
}

class AvatarMaskTest : public ::testing::Test
{
protected:
    // The order matters. Statics and object tables come first, then the classes with NamedObject
    // before MaskProbe, which derives from it, then the runtime types. The message handler needs
    // those types, and the probe's callback is registered after the handler is set up and before
    // the handlers are resolved.
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(AvatarMask::RegisterAvatarMaskClass("Animation"));
        ASSERT_TRUE(MaskProbe::RegisterClass("Tests"));
        InitializeAllRuntimeTypes();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ASSERT_TRUE(RegisterMessageCallback(messages, MaskProbe::GetClassRuntimeType(),
                                            kDidModifyMotionMessage, &OnMaskModified, nullptr));
        ResolveMessageHandlers(messages);
    }
    // Undoes SetUp from the outside in: objects go while their types, the message handler and the
    // tables still exist, and the statics are released last.
    void TearDown() override
    {
        // Only one test builds this table, but clearing it here for each test keeps its entries
        // from reaching the next one.
        ClearClassIDRemapTable();
        dynamic_array<Object*> live(kMemTempAlloc);
        // The objects are gathered into a separate list before the first is destroyed, so
        // destroying does not disturb the search. This also frees whatever the tests created with
        // New and left behind.
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DestroyObjectImmediately(object);
        live.clear();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
    }

    template <class T>
    T* New(const char* name)
    {
        // Creates the object through its runtime type, so the class must have been registered in
        // SetUp. Null comes back when that fails, and the tests check for it before using the
        // object.
        T* object = static_cast<T*>(
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        if (object != nullptr)
            object->SetName(name);
        return object;
    }
    static std::vector<uint8_t> StreamOf(Object& object) { return animtests::StreamOf(object); }
    static void ReadInto(Object& object, const std::vector<uint8_t>& bytes) { animtests::ReadInto(object, bytes); }
};

TEST_F(AvatarMaskTest, ADefaultMaskSelectsBitsZeroToEightyTwo)
{
    AvatarMask* mask = New<AvatarMask>("Default");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetMask().size(), 13u);
    for (uint32_t v : mask->GetMask())
        EXPECT_EQ(v, 1u);
    EXPECT_TRUE(mask->GetElements().empty());
    const vovoraz::HumanPoseMask pose = GetHumanPoseMask(*mask);
    EXPECT_EQ(pose.word0, 0xFFFFFFFFu);
    EXPECT_EQ(pose.word1, 0xFFFFFFFFu);
    // The third word holds the remaining 83 - 64 = 19 bits, and 0x0007FFFF is nineteen ones.
    EXPECT_EQ(pose.word2, 0x0007FFFFu) << "bits 64 to 82 set, 83 to 95 clear";
}

TEST_F(AvatarMaskTest, EachSwitchAloneSelectsItsBits)
{
    struct Case
    {
        uint32_t part;
        std::set<uint32_t> bits;
    };
    // A switch need not own one unbroken run of bits. The body has 1 to 9 and also 62 to 64,
    // twelve bits together; the right arm has 47 to 55 and 79 to 82, thirteen together.
    std::set<uint32_t> body = Range(1, 9);
    body.merge(Range(62, 64));
    std::set<uint32_t> rightArm = Range(47, 55);
    rightArm.merge(Range(79, 82));
    // Lists nine switches with their exact bits. Switches 2 to 5 are not in the table; the sum and
    // the union at the end of the test take them in.
    const Case cases[] = {
        {0, {0}},  {1, body},  {6, rightArm}, {7, {60}},  {8, {61}},
        {9, {56}}, {10, {57}}, {11, {58}},    {12, {59}},
    };
    AvatarMask* mask = New<AvatarMask>("One");
    ASSERT_NE(mask, nullptr);
    std::set<uint32_t> everyBit;
    for (const Case& c : cases)
    {
        // Writes every switch, on or off, in each round, so nothing is left over from the case
        // before.
        for (uint32_t part = 0; part < kMaxBodyParts; ++part)
            mask->SetBodyPart(part, part == c.part);
        EXPECT_EQ(BitsOf(GetHumanPoseMask(*mask)), c.bits) << "part " << c.part;
    }
    // All off: nothing.
    for (uint32_t part = 0; part < kMaxBodyParts; ++part)
        mask->SetBodyPart(part, false);
    EXPECT_TRUE(BitsOf(GetHumanPoseMask(*mask)).empty());
    // Each bit below 83 belongs to exactly one switch.
    size_t total = 0;
    for (uint32_t part = 0; part < kMaxBodyParts; ++part)
    {
        for (uint32_t other = 0; other < kMaxBodyParts; ++other)
            mask->SetBodyPart(other, other == part);
        const std::set<uint32_t> bits = BitsOf(GetHumanPoseMask(*mask));
        total += bits.size();
        everyBit.insert(bits.begin(), bits.end());
    }
    // The two checks work as a pair. A bit owned by two switches would raise the sum above 83
    // while the union stayed the same; a bit owned by none would be missing from the union. Only a
    // split without overlap or gap passes both.
    EXPECT_EQ(total, 83u);
    EXPECT_EQ(everyBit, Range(0, 82));
}

TEST_F(AvatarMaskTest, SkeletonMaskHoldsOnePathHashAndWeightPerElement)
{
    AvatarMask* mask = New<AvatarMask>("Paths");
    ASSERT_NE(mask, nullptr);
    // The skeleton mask is allocated from here and is handed back to the same allocator at the end
    // of the test.
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    EXPECT_EQ(CreateSkeletonMask(*mask, allocator), nullptr) << "no elements, no mask";

    // The CRC-32 of "123456789" is 0xCBF43926.
    mask->GetElements().resize(3);
    mask->GetElements()[0].m_Path = "123456789";
    mask->GetElements()[0].m_Weight = 1.0f;
    // Repeats the first path with another weight: elements are neither merged nor reordered, so
    // entry i of the skeleton mask always belongs to element i.
    mask->GetElements()[1].m_Path = "123456789";
    mask->GetElements()[1].m_Weight = 0.25f;
    mask->GetElements()[2].m_Path = "";
    mask->GetElements()[2].m_Weight = 0.5f;
    vovoraz::SkeletonMask* skeleton = CreateSkeletonMask(*mask, allocator);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->m_Count, 3u);
    EXPECT_EQ(skeleton->m_Data[0].m_PathHash, 0xCBF43926u);
    EXPECT_EQ(skeleton->m_Data[1].m_PathHash, 0xCBF43926u) << "equal paths, equal hashes";
    EXPECT_EQ(skeleton->m_Data[2].m_PathHash, 0u) << "the CRC-32 of nothing";
    EXPECT_EQ(skeleton->m_Data[0].m_Weight, 1.0f);
    EXPECT_EQ(skeleton->m_Data[1].m_Weight, 0.25f);
    EXPECT_EQ(skeleton->m_Data[2].m_Weight, 0.5f);
    vovoraz::DestroySkeletonMask(skeleton, allocator);
}

TEST_F(AvatarMaskTest, StoredFormBytesAndRoundTrip)
{
    AvatarMask* mask = New<AvatarMask>("Upper");
    ASSERT_NE(mask, nullptr);
    // One switch is turned off so that the stored list differs from the one a new mask starts
    // with. Otherwise the copy would match even if its switches had never been read.
    mask->SetBodyPart(3, false);
    mask->GetElements().resize(2);
    mask->GetElements()[0].m_Path = "Hips";
    mask->GetElements()[0].m_Weight = 0.0f;
    mask->GetElements()[1].m_Path = "Hips/Spine";
    mask->GetElements()[1].m_Weight = 1.0f;

    std::vector<uint32_t> switches = Ones(13);
    switches[3] = 0;
    // The expected stream is 104 bytes: 12 for the name, 56 for the count and thirteen switches, 4
    // for the element count, 8 + 4 for "Hips" and its weight, and 16 + 4 for "Hips/Spine", whose
    // ten characters are padded to twelve.
    Stream expected = Stream::Head("Upper", switches);
    expected.Word(2);
    expected.String("Hips");
    expected.Float(0.0f);
    expected.String("Hips/Spine");
    expected.Float(1.0f);
    const std::vector<uint8_t> bytes = StreamOf(*mask);
    EXPECT_EQ(bytes, expected.bytes);

    AvatarMask* copy = New<AvatarMask>("other");
    ASSERT_NE(copy, nullptr);
    ReadInto(*copy, bytes);
    EXPECT_STREQ(copy->GetName(), "Upper");
    EXPECT_EQ(std::vector<uint32_t>(copy->GetMask().begin(), copy->GetMask().end()), switches);
    ASSERT_EQ(copy->GetElements().size(), 2u);
    EXPECT_EQ(std::string(copy->GetElements()[1].m_Path.c_str()), "Hips/Spine");
    EXPECT_EQ(copy->GetElements()[1].m_Weight, 1.0f);
    // Writing the copy again must give the same bytes, which also checks the first element, not
    // looked at above.
    EXPECT_EQ(StreamOf(*copy), bytes);
}

TEST_F(AvatarMaskTest, ShortAndLongStoredSwitchLists)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> stored;
        std::set<uint32_t> bits;
    };
    // Switch 0 owns bit 0 alone, so turning it off leaves 1 to 82.
    std::set<uint32_t> rootOff = Range(1, 82);
    std::set<uint32_t> headOff = Range(0, 82);
    // The head's bits lie in two runs, 10 to 21 and 65 to 66. Taking these fourteen away leaves 69
    // of the 83.
    for (uint32_t b : Range(10, 21))
        headOff.erase(b);
    for (uint32_t b : Range(65, 66))
        headOff.erase(b);
    // A switch missing from the stored list counts as on. With {0, 1, 1} stored, entry 0 turns its
    // part off and entries 3 to 12, which are not there, leave theirs on.
    const Case cases[] = {
        {"empty: every part on", {}, Range(0, 82)},
        {"three entries, the rest on", {0, 1, 1}, rootOff},
        {"head off", {1, 1, 0}, headOff},
        {"fifteen entries, the last two ignored",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
         Range(0, 82)},
    };
    for (const Case& c : cases)
    {
        Stream s = Stream::Head("Stored", c.stored);
        // An element count of zero completes the stream.
        s.Word(0);
        AvatarMask* mask = New<AvatarMask>("x");
        ASSERT_NE(mask, nullptr);
        {
            // The capture covers just the read. An unusual list length is ordinary data here and
            // must not log anything.
            LogCapture log;
            ReadInto(*mask, s.bytes);
            EXPECT_TRUE(log.entries().empty()) << c.what;
        }
        // The list is neither filled up nor cut to thirteen on reading. Missing and surplus
        // entries are dealt with when the pose mask is made, and that is why the object can be
        // written back byte for byte.
        EXPECT_EQ(mask->GetMask().size(), c.stored.size()) << c.what << ": the stored entries are kept";
        EXPECT_EQ(BitsOf(GetHumanPoseMask(*mask)), c.bits) << c.what;
        EXPECT_EQ(StreamOf(*mask), s.bytes) << c.what << ": written back as stored";
    }
}

TEST_F(AvatarMaskTest, BadStoredCountsAreRefusedNamingTheField)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* field;
        const char* problem;
        size_t maskSize;     // after the read
        size_t elementsLeft; // after the read
    };
    std::vector<Case> cases;
    {
        Stream s;
        s.String("M");
        // One more than the cap of 16777216, the smallest count refused for its size.
        s.Word(16777217);
        s.Word(0);
        // After a refused switch list the mask keeps its thirteen default switches, and the
        // element put there before the read stays too.
        cases.push_back({"mask past the cap", s.bytes, "m_Mask", "more than 16777216", 13, 1});
    }
    {
        Stream s;
        s.String("M");
        // A thousand switches would need 4000 bytes, but only two words, 8 bytes, follow the
        // count.
        s.Word(1000);
        s.Word(1);
        s.Word(1);
        cases.push_back({"mask truncated", s.bytes, "m_Mask", "does not fit", 13, 1});
    }
    {
        Stream s;
        s.String("M");
        // The count is taken as a signed number, so these bits mean -1 and the message speaks of a
        // negative count, not of one past the cap.
        s.Word(0xFFFFFFFFu);
        cases.push_back({"mask negative", s.bytes, "m_Mask", "negative", 13, 1});
    }
    {
        // Here the switch list is sound and is read before the elements are refused. The mask size
        // of 2 shows that the fields in front of the bad one keep their new values.
        Stream s = Stream::Head("M", {1, 0});
        s.Word(16777217);
        cases.push_back({"elements past the cap", s.bytes, "m_Elements", "more than 16777216", 2, 1});
    }
    {
        Stream s = Stream::Head("M", {1, 0});
        // Three elements are announced but one follows, 12 bytes. Even with empty paths three
        // would take 24, a length word and a weight each. The one complete element is not taken
        // over either.
        s.Word(3);
        s.String("Hips");
        s.Float(1.0f);
        cases.push_back({"elements truncated", s.bytes, "m_Elements", "does not fit", 2, 1});
    }
    for (const Case& c : cases)
    {
        AvatarMask* mask = New<AvatarMask>("x");
        ASSERT_NE(mask, nullptr);
        // Gives the mask an element of its own before the read, to show whether a refused list
        // left the old contents alone.
        mask->GetElements().resize(1);
        mask->GetElements()[0].m_Path = "Kept";
        {
            LogCapture log;
            ReadInto(*mask, c.bytes);
            bool named = false;
            for (const CapturedLogEntry& entry : log.entries())
                named = named || (entry.message.find(c.field) != std::string::npos &&
                                  entry.message.find(c.problem) != std::string::npos);
            EXPECT_TRUE(named) << c.what;
        }
        EXPECT_EQ(mask->GetMask().size(), c.maskSize) << c.what;
        ASSERT_EQ(mask->GetElements().size(), c.elementsLeft) << c.what;
        EXPECT_EQ(std::string(mask->GetElements()[0].m_Path.c_str()), "Kept") << c.what;
    }
}

TEST_F(AvatarMaskTest, TypeTreeAndFormerFieldNames)
{
    AvatarMask* mask = New<AvatarMask>("Tree");
    ASSERT_NE(mask, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*mask, tree, 0);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "AvatarMask");
    std::string names;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        names += std::string(it.Name()) + ":" + it.Type() + " ";
    // Joining all children into one string checks their order as well, and that there is no
    // further field.
    EXPECT_EQ(names, "m_Name:string m_Mask:vector m_Elements:vector ");
    // Steps from the vector field to its array node, past that node's first child, to the second,
    // which describes one entry. The element lookup below takes the same path.
    const TypeTreeIterator maskData = root.FindChild("m_Mask").FirstChild().FirstChild().Next();
    ASSERT_FALSE(maskData.IsNull());
    EXPECT_STREQ(maskData.Type(), "unsigned int");
    const TypeTreeIterator element = root.FindChild("m_Elements").FirstChild().FirstChild().Next();
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "TransformMaskElement");
    EXPECT_STREQ(element.FindChild("m_Path").Type(), "string");
    EXPECT_STREQ(element.FindChild("m_Weight").Type(), "float");

    const RenamedFieldRegistry* renames = GetRenamedFieldRegistry();
    struct Rename
    {
        const char* type;
        const char* former;
        const char* current;
    };
    const Rename expected[] = {{"AvatarMask", "elements", "m_Elements"},
                               {"TransformMaskElement", "path", "m_Path"},
                               {"TransformMaskElement", "weight", "m_Weight"}};
    for (const Rename& r : expected)
    {
        // Renames are looked up by the owner's type name together with the current field name; the
        // set found holds the former names.
        const RenamedFieldNameSet* set = FindRenamedFieldSet(renames, r.type, r.current);
        ASSERT_NE(set, nullptr) << r.current;
        bool found = false;
        for (const char* name : *set)
            found = found || std::strcmp(name, r.former) == 0;
        EXPECT_TRUE(found) << r.former;
    }
}

// A mask stored with the former field names.
struct FormerElement
{
    core::string path{kMemTempAlloc};
    float weight = 0.0f;
    // Has to be the type name of the real element, because renamed fields are registered per type
    // name. FormerMask likewise gives "AvatarMask".
    static const char* GetTypeString() { return "TransformMaskElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(weight, "weight");
    }
};
struct FormerMask
{
    core::string name{kMemTempAlloc};
    dynamic_array<uint32_t> mask{kMemTempAlloc};
    dynamic_array<FormerElement> elements{kMemTempAlloc};
    static const char* GetTypeString() { return "AvatarMask"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(mask, "m_Mask");
        transfer.Align();
        // The one field of the mask itself that differs from today's layout. The name and the
        // switches are stored under their present names.
        transfer.Transfer(elements, "elements");
        transfer.Align();
    }
};

TEST_F(AvatarMaskTest, TheCheckedReadTakesTheFormerFieldNames)
{
    FormerMask former;
    former.name = "Old";
    for (uint32_t v : {1u, 0u, 1u})
        former.mask.push_back(v);
    former.elements.resize(2);
    former.elements[0].path = "Hips";
    former.elements[0].weight = 1.0f;
    former.elements[1].path = "Hips/Spine";
    former.elements[1].weight = 0.5f;
    TypeTree tree;
    // The tree and the bytes both come from the same former object, so the tree describes exactly
    // what was written, old names included.
    BuildTypeTreeOf(former, "Base", tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(former, bytes));

    AvatarMask* mask = New<AvatarMask>("x");
    ASSERT_NE(mask, nullptr);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    // This read goes by the field names in the tree. "elements", "path" and "weight" reach the
    // mask's present fields only through the registered renames; without these the element list
    // would not be filled.
    TypeTreeReaderTransferObject(reader, *mask);
    EXPECT_STREQ(mask->GetName(), "Old");
    EXPECT_EQ(std::vector<uint32_t>(mask->GetMask().begin(), mask->GetMask().end()),
              (std::vector<uint32_t>{1, 0, 1}));
    ASSERT_EQ(mask->GetElements().size(), 2u);
    EXPECT_EQ(std::string(mask->GetElements()[1].m_Path.c_str()), "Hips/Spine");
    EXPECT_EQ(mask->GetElements()[1].m_Weight, 0.5f);
    EXPECT_EQ(mask->GetElements()[0].m_Weight, 1.0f);
}

TEST_F(AvatarMaskTest, DataStoredUnderTheOtherClassIDsIsAnAvatarMask)
{
    // Built in this test because SetUp does not do it, and after the classes have been registered
    // there.
    BuildClassIDRemapTable();
    for (int32_t stored : {1011, 1012, 319})
    {
        EXPECT_EQ(RemapClassID(stored), kAvatarMaskClassID) << stored;
        const RuntimeTypeRecord* type = LookupRuntimeTypeByClassID(RemapClassID(stored));
        EXPECT_EQ(type, AvatarMask::GetClassRuntimeType()) << stored;
        Object* object = ProduceObjectFromType(nullptr, type, 0, kMemAnimation, kCreateObjectDefault);
        // A null object also fails this check instead of crashing, since dynamic_cast passes null
        // through.
        EXPECT_NE(dynamic_cast<AvatarMask*>(object), nullptr) << stored;
    }
}

TEST_F(AvatarMaskTest, LoadingTellsTheUsersAndCleanupUnlinksThem)
{
    AvatarMask* mask = New<AvatarMask>("Used");
    MaskProbe* probe = New<MaskProbe>("Layer");
    ASSERT_TRUE(mask != nullptr && probe != nullptr);
    // From here on the link is known to both sides: the mask lists a user, and the probe's own
    // list holds the mask.
    mask->AddUser(probe->users);
    EXPECT_EQ(mask->GetUsers().size(), 1u);
    mask->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(probe->modified, 1);
    // Cleanup is called by hand while the object still exists, so that both ends of the link can
    // be looked at afterwards. Each must be empty, or one side would hold on to an object that
    // goes away.
    mask->MainThreadCleanup();
    EXPECT_EQ(mask->GetUsers().size(), 0u);
    EXPECT_EQ(probe->users.size(), 0u);
    mask->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(probe->modified, 1) << "no user left";
}

TEST_F(AvatarMaskTest, ResetPutsBackTheDefaults)
{
    AvatarMask* mask = New<AvatarMask>("Changed");
    ASSERT_NE(mask, nullptr);
    // Shortens the list besides changing a value, so Reset has to bring back the length of
    // thirteen and not only set the entries to 1.
    mask->GetMask().resize(2);
    mask->GetMask()[0] = 0;
    mask->GetElements().resize(4);
    mask->Reset();
    EXPECT_EQ(std::vector<uint32_t>(mask->GetMask().begin(), mask->GetMask().end()), Ones(13));
    EXPECT_TRUE(mask->GetElements().empty());
}
} // namespace
