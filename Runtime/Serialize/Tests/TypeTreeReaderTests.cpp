// The type-checked reader: lookups and the resumed scan, renamed fields, conversions in place, arrays
// (fixed-size in place, variable-size through the element cache, out of order), byte swapping, versions,
// strings, typeless data and StreamingInfo, and corrupt trees and data that must neither allocate from a bad
// count nor read outside the object.
//
// Stored trees come from TypeTreeBuilder over small structs (or are edited by hand where a corrupt tree is
// the point); stored bytes are written by hand from the stored layout rules, so a fault shared by a writer
// and this reader would still show.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

// An engine class read through the checked reader (outside the anonymous namespace: the class macros define
// static members).
class CheckedReadTarget : public EditorExtension
{
    DECLARE_OBJECT_CLASS(CheckedReadTarget, EditorExtension)
    DECLARE_OBJECT_TRANSFER(CheckedReadTarget)
public:
    CheckedReadTarget(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    float m_Value = 0;
    PPtr<CheckedReadTarget> m_Target;
};

// The layout the stored data was written with: m_Value was an "int" then, and "m_Old" is gone.
class CheckedReadTargetV1 : public EditorExtension
{
    DECLARE_OBJECT_CLASS(CheckedReadTargetV1, EditorExtension)
    DECLARE_OBJECT_TRANSFER(CheckedReadTargetV1)
public:
    CheckedReadTargetV1(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Value = 0;
    int32_t m_Old = 0;
    PPtr<CheckedReadTarget> m_Target;
};

template <class TransferFunction>
void CheckedReadTarget::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Target, "m_Target");
}

template <class TransferFunction>
void CheckedReadTargetV1::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Old, "m_Old");
    transfer.Transfer(m_Target, "m_Target");
}

IMPLEMENT_OBJECT_CLASS(CheckedReadTarget, 9301, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(CheckedReadTarget)
IMPLEMENT_OBJECT_CLASS(CheckedReadTargetV1, 9302, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(CheckedReadTargetV1)

namespace
{
// ---- Stored bytes, written by hand ----

class Bytes
{
public:
    explicit Bytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    Bytes& Put(uint64_t value, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
        {
            size_t shift = 8 * (m_BigEndian ? width - 1 - i : i);
            m_Data.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }
    Bytes& I8(int8_t v) { return Put(static_cast<uint8_t>(v), 1); }
    Bytes& I16(int16_t v) { return Put(static_cast<uint16_t>(v), 2); }
    Bytes& I32(int32_t v) { return Put(static_cast<uint32_t>(v), 4); }
    Bytes& I64(int64_t v) { return Put(static_cast<uint64_t>(v), 8); }
    Bytes& F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Put(bits, 4);
    }
    Bytes& F64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return Put(bits, 8);
    }
    Bytes& Raw(std::initializer_list<uint8_t> bytes)
    {
        m_Data.insert(m_Data.end(), bytes);
        return *this;
    }
    Bytes& Align()
    {
        while (m_Data.size() % 4 != 0)
            m_Data.push_back(0);
        return *this;
    }
    // A string: count, characters, padding to 4.
    Bytes& Str(const char* text)
    {
        size_t n = std::strlen(text);
        I32(static_cast<int32_t>(n));
        m_Data.insert(m_Data.end(), text, text + n);
        return Align();
    }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
    bool m_BigEndian;
};

// The object's bytes inside a backend of 8-byte blocks, with 4 guard bytes in front and 16 behind, so reads
// cross blocks and a read outside the object would pick up guard bytes.
inline constexpr uint8_t kGuardByte = 0xEE;
inline constexpr int64_t kObjectStart = 4;

class StoredObject
{
public:
    explicit StoredObject(const Bytes& object)
    {
        m_Bytes.assign(kObjectStart, kGuardByte);
        m_Bytes.insert(m_Bytes.end(), object.Data().begin(), object.Data().end());
        m_Bytes.insert(m_Bytes.end(), 16, kGuardByte);
        m_Size = static_cast<int64_t>(object.Data().size());
        for (size_t at = 0; at < m_Bytes.size(); at += kBlockSize)
            m_Blocks.push_back(m_Bytes.data() + at);
        m_Backend = std::make_unique<MemoryCacherReadBlocks>(m_Blocks.data(), m_Bytes.size(), kBlockSize);
    }

    CacheReaderBase* Backend() { return m_Backend.get(); }
    int64_t Size() const { return m_Size; }

private:
    static constexpr size_t kBlockSize = 8;
    std::vector<uint8_t> m_Bytes;
    std::vector<const uint8_t*> m_Blocks;
    std::unique_ptr<MemoryCacherReadBlocks> m_Backend;
    int64_t m_Size = 0;
};

template <class T>
void BuildTree(TypeTree& tree)
{
    T prototype{};
    BuildTypeTreeOf(prototype, "Base", tree, kNoTransferInstructionFlags);
}

// Reads value through the checked reader from data stored with the layout of Stored.
template <class Stored, class T>
void ReadChecked(T& value, const Bytes& bytes, uint32_t options = kNoTransferInstructionFlags,
                 const RenamedFieldRegistry* renames = nullptr)
{
    TypeTree tree;
    BuildTree<Stored>(tree);
    StoredObject data(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), options, kMemTempAlloc);
    reader.SetRenamedFields(renames);
    reader.Transfer(value, "Base");
    EXPECT_EQ(reader.GetFrameDepth(), 0u);
}

// ---- Small serializable structs ----

// A stored or expected layout of one field: its value type, the class's type name and the field's name.
// Pairs of these with one type name stand for what was stored and what the class reads now.
template <class T, const char* TypeName, const char* FieldName>
struct OneField
{
    T value{};
    static const char* GetTypeString() { return TypeName; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(value, FieldName);
    }
};

constexpr char kBoolHolderType[] = "BoolHolder";
constexpr char kFlagField[] = "flag";
constexpr char kShortType[] = "Short";
constexpr char kVField[] = "v";
constexpr char kSkinType[] = "GUISkin";
constexpr char kCustomStylesField[] = "customStyles";
constexpr char kLegacyType[] = "Legacy";
constexpr char kSpeedOldField[] = "m_Speed_Old";
constexpr char kSpeedField[] = "m_Speed";
constexpr char kThreeIntsType[] = "ThreeInts";
constexpr char kOldBField[] = "old_b";

using BoolHolder = OneField<bool, kBoolHolderType, kFlagField>;
using IntHolder = OneField<int32_t, kBoolHolderType, kFlagField>;
using Short = OneField<int16_t, kShortType, kVField>;
using ShortAsInt = OneField<int32_t, kShortType, kVField>;
using SkinOldName = OneField<int32_t, kSkinType, kCustomStylesField>;
using Legacy = OneField<int32_t, kLegacyType, kSpeedOldField>;
using Modern = OneField<int32_t, kLegacyType, kSpeedField>;

struct ThreeInts
{
    int32_t a = 0, b = 0, c = 0;
    static const char* GetTypeString() { return "ThreeInts"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
    }
};

// Reads the stored ThreeInts as c, then a; b is not asked for.
struct ThreeIntsReadCA
{
    int32_t a = -1, b = -1, c = -1;
    static const char* GetTypeString() { return "ThreeInts"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(c, "c");
        t.Transfer(a, "a");
    }
};

TEST(TypeTreeReader, ResumedScanThenSecondScanFromTheFirstChild)
{
    TypeTree tree;
    BuildTree<ThreeInts>(tree);
    StoredObject data(Bytes().I32(1).I32(2).I32(3));
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);

    ASSERT_EQ(reader.BeginTransfer("Base", "ThreeInts", nullptr, false), kTypeTreeReaderFound);
    int32_t value = 0;
    ASSERT_EQ(reader.BeginTransfer("c", "int", nullptr, false), kTypeTreeReaderFoundFixedSize);
    ASSERT_TRUE(reader.ReadFieldValue(&value, 4));
    EXPECT_EQ(value, 3);
    reader.EndTransfer();
    EXPECT_TRUE(reader.LastFieldClosed());
    EXPECT_STREQ(reader.GetCurrentFrame()->searchIterator.Name(), "c");
    EXPECT_EQ(reader.GetCurrentFrame()->searchPosition, kObjectStart + 8);

    // "a" lies before the resume point: found by the scan from the first child.
    ASSERT_EQ(reader.BeginTransfer("a", "int", nullptr, false), kTypeTreeReaderFoundFixedSize);
    ASSERT_TRUE(reader.ReadFieldValue(&value, 4));
    EXPECT_EQ(value, 1);
    reader.EndTransfer();

    // A field that is not stored: 0, no frame, the search state unchanged.
    EXPECT_EQ(reader.BeginTransfer("missing", "int", nullptr, false), kTypeTreeReaderNotFound);
    EXPECT_FALSE(reader.LastFieldClosed());
    EXPECT_EQ(reader.GetFrameDepth(), 1u);
    EXPECT_STREQ(reader.GetCurrentFrame()->searchIterator.Name(), "a");
    reader.EndTransfer();

    ThreeIntsReadCA out;
    ReadChecked<ThreeInts>(out, Bytes().I32(1).I32(2).I32(3));
    EXPECT_EQ(out.c, 3);
    EXPECT_EQ(out.a, 1);
    EXPECT_EQ(out.b, -1);
}

// ---- Conversions in place ----

struct Mixed
{
    int32_t i = 0;
    double d = 0;
    core::string s;
    bool flag = false;
    static const char* GetTypeString() { return "Mixed"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(i, "i");
        t.Transfer(d, "d");
        t.Transfer(s, "s");
        t.Transfer(flag, "flag");
        t.Align();
    }
};

struct MixedAsFloats
{
    float i = -1, d = -1, s = -1, missing = -1;
    int32_t flag = -1;
    static const char* GetTypeString() { return "Mixed"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(i, "i");
        t.Transfer(d, "d");
        t.Transfer(s, "s");
        t.Transfer(missing, "missing");
        t.Transfer(flag, "flag");
    }
};

TEST(TypeTreeReader, StoredTypesAreConvertedOrLeftAlone)
{
    RegisterBasicConversions();
    Bytes bytes;
    bytes.I32(7).F64(2.5).Str("text").Raw({2}).Align();
    MixedAsFloats out;
    ReadChecked<Mixed>(out, bytes);
    EXPECT_EQ(out.i, 7.0f);  // "int" to "float"
    EXPECT_EQ(out.d, 2.5f);  // "double" narrowed
    EXPECT_EQ(out.s, -1.0f); // "string": no conversion, unchanged
    EXPECT_EQ(out.missing, -1.0f);
    EXPECT_EQ(out.flag, 2); // "bool" 2 read as "int"
}

TEST(TypeTreeReader, BoolsReadAsBools)
{
    RegisterBasicConversions();
    // An "int" 2 read as a bool is true; a stored bool byte 2 gives a true bool (never a bool holding 2).
    BoolHolder fromInt;
    ReadChecked<IntHolder>(fromInt, Bytes().I32(2));
    EXPECT_TRUE(fromInt.value);
    BoolHolder fromZero;
    fromZero.value = true;
    ReadChecked<IntHolder>(fromZero, Bytes().I32(0));
    EXPECT_FALSE(fromZero.value);
    BoolHolder fromByte;
    ReadChecked<BoolHolder>(fromByte, Bytes().Raw({2}));
    uint8_t raw;
    std::memcpy(&raw, &fromByte.value, 1);
    EXPECT_EQ(raw, 1);
}

// ---- Byte order ----

TEST(TypeTreeReader, BigEndianSInt16ReadAsInt)
{
    RegisterBasicConversions();
    ShortAsInt swapped;
    ReadChecked<Short>(swapped, Bytes().Raw({0xFF, 0xFE}), kTransferSwapBytes);
    EXPECT_EQ(swapped.value, -2);
    ShortAsInt native;
    ReadChecked<Short>(native, Bytes().Raw({0xFF, 0xFE}));
    EXPECT_EQ(native.value, static_cast<int16_t>(0xFEFF));
    Short same;
    ReadChecked<Short>(same, Bytes().Raw({0x12, 0x34}), kTransferSwapBytes);
    EXPECT_EQ(same.value, 0x1234);
}

// ---- Renamed fields ----

struct SkinBothNames
{
    int32_t oldName = 0, newName = 0, z = 0;
    static const char* GetTypeString() { return "GUISkin"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(oldName, "customStyles");
        t.Transfer(newName, "m_CustomStyles");
        t.Transfer(z, "z");
    }
};

struct Skin
{
    int32_t m_CustomStyles = -1, z = -1;
    bool readZFirst = false;
    static const char* GetTypeString() { return "GUISkin"; }
    template <class TF>
    void Transfer(TF& t)
    {
        if (readZFirst)
            t.Transfer(z, "z");
        t.Transfer(m_CustomStyles, "m_CustomStyles");
    }
};

TEST(TypeTreeReader, RenamedFieldFoundUnderItsFormerName)
{
    RegisterRenamedField("GUISkin", "customStyles", "m_CustomStyles");

    Skin onlyOld;
    ReadChecked<SkinOldName>(onlyOld, Bytes().I32(5));
    EXPECT_EQ(onlyOld.m_CustomStyles, 5);

    // Both stored: the current name is found by the resumed scan when it lies at or after the resume point
    // ...
    Skin both;
    ReadChecked<SkinBothNames>(both, Bytes().I32(1).I32(2).I32(9));
    EXPECT_EQ(both.m_CustomStyles, 2);

    // ... while after reading "z" the scan from the first child takes the first child matching either name.
    Skin afterZ;
    afterZ.readZFirst = true;
    ReadChecked<SkinBothNames>(afterZ, Bytes().I32(1).I32(2).I32(9));
    EXPECT_EQ(afterZ.z, 9);
    EXPECT_EQ(afterZ.m_CustomStyles, 1);
}

TEST(TypeTreeReader, PerReaderRenamesAreConsulted)
{
    Modern withoutRenames{-1};
    ReadChecked<Legacy>(withoutRenames, Bytes().I32(44));
    EXPECT_EQ(withoutRenames.value, -1);

    RenamedFieldRegistry local;
    EXPECT_TRUE(local.Register("Legacy", "m_Speed_Old", "m_Speed"));
    EXPECT_FALSE(local.Register("Legacy", "m_Speed_Old", "m_Speed"));
    Modern withRenames{-1};
    ReadChecked<Legacy>(withRenames, Bytes().I32(44), kNoTransferInstructionFlags, &local);
    EXPECT_EQ(withRenames.value, 44);

    // Renames are looked up under the frame's expected type name, which a script behaviour replaces with its
    // script class's name.
    RenamedFieldRegistry scripted;
    scripted.Register("PlayerScript", "m_Speed_Old", "m_Speed");
    TypeTree tree;
    BuildTree<Legacy>(tree);
    StoredObject data(Bytes().I32(45));
    for (const char* frameType : {"Legacy", "PlayerScript"})
    {
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        reader.SetRenamedFields(&scripted);
        ASSERT_EQ(reader.BeginTransfer("Base", "Legacy", nullptr, false), kTypeTreeReaderFound);
        reader.SetFrameTypeName(frameType);
        int32_t speed = -1;
        reader.Transfer(speed, "m_Speed");
        reader.EndTransfer();
        EXPECT_EQ(speed, std::strcmp(frameType, "PlayerScript") == 0 ? 45 : -1) << frameType;
    }
}

TEST(TypeTreeReadPlan, MissesAreKeptAcrossObjectsUntilARenameArrives)
{
    // One plan serves many objects of one stored tree: the miss of the first object is reused, and a rename
    // registered afterwards (in the reader's registry or the global one) is still honoured.
    TypeTree tree;
    BuildTree<Legacy>(tree);
    TypeTreeReadPlan plan(tree);
    StoredObject data(Bytes().I32(46));
    RenamedFieldRegistry local;
    auto read = [&]
    {
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        reader.SetRenamedFields(&local);
        reader.SetReadPlan(&plan);
        Modern object{-1};
        reader.Transfer(object, "Base");
        return object.value;
    };
    EXPECT_EQ(read(), -1);
    EXPECT_TRUE(plan.HasMisses());
    EXPECT_EQ(read(), -1);
    ASSERT_TRUE(local.Register("Legacy", "m_Speed_Old", "m_Speed"));
    EXPECT_EQ(read(), 46) << "a rename added after the miss";

    // Without the registry the rename is in, the field is missing again: a miss concluded under one
    // registry is not taken for another.
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    reader.SetReadPlan(&plan);
    Modern object{-1};
    reader.Transfer(object, "Base");
    EXPECT_EQ(object.value, -1);

    // A plan of another tree is not used.
    TypeTree otherTree;
    BuildTree<Modern>(otherTree);
    TypeTreeReader mismatched;
    mismatched.Init(TypeTreeRoot(otherTree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    mismatched.SetReadPlan(&plan);
    Modern found{-1};
    mismatched.Transfer(found, "Base");
    EXPECT_EQ(found.value, 46);
}

TEST(TypeTreeReadPlan, SizesFollowTheStoredNodes)
{
    // A hand-made tree: root { a int (4), pad struct of two zero-size fields, list Array { size int, data
    // Elem { x int } }, aligned bool (1, align after), holder struct (size -1) { y int } }.
    TypeTree tree;
    auto add = [&](TypeTreeIterator parent, const char* type, const char* name, int32_t size,
                   bool array = false, uint32_t meta = 0)
    {
        TypeTreeIterator node = TypeTreeAddChild(tree, parent);
        TypeTreeSetTypeName(tree, node, type);
        TypeTreeSetFieldName(tree, node, name);
        TypeTreeMutableNode(tree, node).m_ByteSize = size;
        TypeTreeMutableNode(tree, node).m_IsArray = array ? 1 : 0;
        TypeTreeMutableNode(tree, node).m_MetaFlag = meta;
        return node;
    };
    TypeTreeIterator root = TypeTreeRoot(tree);
    TypeTreeMutableNode(tree, root).m_MetaFlag = kMetaChildAligns;
    TypeTreeIterator a = add(root, "int", "a", 4);
    TypeTreeIterator pad = add(root, "Pad", "pad", -1);
    add(pad, "Empty", "e0", 0);
    add(pad, "Empty", "e1", 0);
    TypeTreeIterator list = add(root, "Array", "list", -1, true);
    add(list, "int", "size", 4);
    TypeTreeIterator element = add(list, "Elem", "data", -1);
    TypeTreeIterator x = add(element, "int", "x", 4);
    TypeTreeIterator flag = add(root, "bool", "flag", 1, false, kMetaAlignAfter);
    TypeTreeIterator holder = add(root, "Holder", "holder", -1);
    add(holder, "int", "y", 4);

    TypeTreeReadPlan plan(tree);
    struct Case
    {
        TypeTreeIterator node;
        int64_t fixed, minimum;
    };
    const Case cases[] = {
        {a, 4, 4}, {pad, 0, 0},   {list, -1, 4},  {element, 4, 4},
        {x, 4, 4}, {flag, -1, 1}, {holder, 4, 4}, {root, -1, 4 + 0 + 4 + 1 + 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node.Name());
        EXPECT_EQ(plan.FixedSize(c.node.GetIndex()), c.fixed);
        EXPECT_EQ(plan.MinimumSize(c.node.GetIndex()), c.minimum);
        EXPECT_EQ(plan.MinimumSize(c.node.GetIndex()), TypeTreeMinimumStoredSize(c.node));
    }
}

TEST(TypeTreeReadPlan, TheFieldMapNavigatesAsTheTreeDoes)
{
    // A built tree, and the same tree with levels edited the way a crafted file may store them: a child
    // two levels down, a node deeper than its successor's parent, a second root-level node.
    TypeTree tree;
    BuildTree<Mixed>(tree);
    TypeTree crafted(tree);
    const uint8_t levels[] = {0, 1, 3, 3, 1, 2, 4, 2, 0};
    ASSERT_TRUE(crafted.m_Nodes.resize(sizeof(levels)));
    for (size_t i = 0; i < sizeof(levels); ++i)
    {
        crafted.m_Nodes[i] = tree.m_Nodes[i % tree.m_Nodes.size()];
        crafted.m_Nodes[i].m_Level = levels[i];
    }
    // A name reference past the strings reads as "" in the map as it does through the tree.
    crafted.m_Nodes[5].m_NameStrOffset = 0x7FFFFF00u;
    for (const TypeTree* t : {&tree, &crafted})
    {
        TypeTreeReadPlan plan(*t);
        ASSERT_EQ(plan.FieldCount(), t->m_Nodes.size());
        for (size_t i = 0; i < t->m_Nodes.size(); ++i)
        {
            SCOPED_TRACE(i);
            const TypeTreeIterator node(t, i);
            const TypeTreePlannedField& field = plan.Fields()[i];
            const TypeTreeIterator child = node.FirstChild();
            const TypeTreeIterator next = node.Next();
            EXPECT_EQ(field.firstChild, child.IsNull() ? TypeTreePlannedField::kNone : child.GetIndex());
            EXPECT_EQ(field.nextSibling, next.IsNull() ? TypeTreePlannedField::kNone : next.GetIndex());
            EXPECT_STREQ(field.name, node.Name());
            EXPECT_STREQ(field.type, node.Type());
            EXPECT_EQ(field.fixedSize != 0, TypeTreeNodeIsFixedSize(node.GetNode()));
        }
    }
}

// ---- Lookups through the field map ----

// Stored layouts that differ from ThreeInts {a, b, c} by order, by a missing field, by extra fields before
// and between, and by a name stored twice.
struct StoredCA
{
    int32_t c = 0, a = 0;
    static const char* GetTypeString() { return "ThreeInts"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(c, "c");
        t.Transfer(a, "a");
    }
};

struct StoredWithExtras
{
    int16_t first = 0;
    int32_t a = 0;
    dynamic_array<int32_t> list;
    int32_t b = 0;
    double x = 0;
    int32_t c = 0;
    static const char* GetTypeString() { return "ThreeInts"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(first, "first");
        t.Transfer(a, "a");
        t.Transfer(list, "list");
        t.Transfer(b, "b");
        t.Transfer(x, "x");
        t.Transfer(c, "c");
    }
};

struct StoredATwice
{
    int32_t a = 0, again = 0, b = 0;
    static const char* GetTypeString() { return "ThreeInts"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(again, "a");
        t.Transfer(b, "b");
    }
};

// Reads two objects of one stored tree with one reader each, through one plan shared by both (planned) or
// with none given, and returns what the second read left; the first must leave the same.
template <class Stored, class T>
T ReadTwice(const T& initial, const Bytes& bytes, bool planned, const RenamedFieldRegistry* renames = nullptr)
{
    TypeTree tree;
    BuildTree<Stored>(tree);
    TypeTreeReadPlan plan(tree);
    StoredObject data(bytes);
    T results[2] = {initial, initial};
    for (T& result : results)
    {
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        if (planned)
            reader.SetReadPlan(&plan);
        reader.SetRenamedFields(renames);
        reader.Transfer(result, "Base");
        EXPECT_EQ(reader.GetFrameDepth(), 0u);
        EXPECT_FALSE(reader.IsFailed());
    }
    EXPECT_EQ(std::memcmp(&results[0], &results[1], sizeof(T)), 0) << "the second object read differently";
    return results[1];
}

TEST(TypeTreeReader, FieldsAreFoundWhereverTheStoredLayoutPutsThem)
{
    const ThreeInts unread{-1, -1, -1};
    RenamedFieldRegistry renames;
    ASSERT_TRUE(renames.Register("ThreeInts", "old_b", "b"));
    struct Expected
    {
        int32_t a, b, c;
    };
    for (bool planned : {false, true})
    {
        SCOPED_TRACE(planned ? "through a plan" : "without a plan");
        auto expect = [](const ThreeInts& got, Expected want)
        {
            EXPECT_EQ(got.a, want.a);
            EXPECT_EQ(got.b, want.b);
            EXPECT_EQ(got.c, want.c);
        };
        // Every field stored in the order read, then out of order, then one missing.
        expect(ReadTwice<ThreeInts>(unread, Bytes().I32(1).I32(2).I32(3), planned), {1, 2, 3});
        ThreeIntsReadCA readCA =
            ReadTwice<ThreeInts>(ThreeIntsReadCA{}, Bytes().I32(1).I32(2).I32(3), planned);
        EXPECT_EQ(readCA.c, 3);
        EXPECT_EQ(readCA.a, 1);
        EXPECT_EQ(readCA.b, -1);
        expect(ReadTwice<StoredCA>(unread, Bytes().I32(30).I32(10), planned), {10, -1, 30});
        // Extra fields of every kind before and between: passed by their sizes or walked.
        Bytes extras;
        extras.I16(-5).I32(11).I32(2).I32(70).I32(71).I32(22).F64(0.5).I32(33);
        expect(ReadTwice<StoredWithExtras>(unread, extras, planned), {11, 22, 33});
        // A name stored twice: the first from the resume point is taken, so "a" asked again stays on it.
        expect(ReadTwice<StoredATwice>(unread, Bytes().I32(5).I32(6).I32(7), planned), {5, 7, -1});
        // A field stored under a former name.
        using StoredOldB = OneField<int32_t, kThreeIntsType, kOldBField>;
        expect(ReadTwice<StoredOldB>(unread, Bytes().I32(42), planned, &renames), {-1, 42, -1});
    }
}

TEST(TypeTreeReader, ACorruptFieldPassedOnTheWayFailsTheReadWithOrWithoutAPlan)
{
    // "list" claims more elements than the object holds: passing it to reach "b" fails the read, once.
    Bytes bytes;
    bytes.I16(1).I32(2).I32(1000).I32(3);
    for (bool planned : {false, true})
    {
        SCOPED_TRACE(planned ? "through a plan" : "without a plan");
        TypeTree tree;
        BuildTree<StoredWithExtras>(tree);
        TypeTreeReadPlan plan(tree);
        StoredObject data(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        if (planned)
            reader.SetReadPlan(&plan);
        ThreeInts out{-1, -1, -1};
        LogCapture capture;
        reader.Transfer(out, "Base");
        EXPECT_TRUE(reader.IsFailed());
        EXPECT_EQ(capture.Count("a stored field lies outside the object"), 1u);
        EXPECT_EQ(out.a, 2);
        EXPECT_EQ(out.b, -1);
        EXPECT_EQ(out.c, -1);
    }
}

TEST(TypeTreeReader, OneReaderFollowsALayoutThatChangesBetweenFiles)
{
    // Two files store ThreeInts differently; objects of both are read in turn by one reader, each with
    // its file's plan, and then each with the other file's plan, which is not taken.
    TypeTree first;
    BuildTree<ThreeInts>(first);
    TypeTree second;
    BuildTree<StoredWithExtras>(second);
    TypeTreeReadPlan firstPlan(first);
    TypeTreeReadPlan secondPlan(second);
    StoredObject firstData(Bytes().I32(1).I32(2).I32(3));
    Bytes extras;
    extras.I16(9).I32(4).I32(1).I32(80).I32(5).F64(1.5).I32(6);
    StoredObject secondData(extras);
    TypeTreeReader reader;
    struct Step
    {
        TypeTree* tree;
        StoredObject* data;
        TypeTreeReadPlan* plan;
        int32_t a, b, c;
    };
    const Step steps[] = {
        {&first, &firstData, &firstPlan, 1, 2, 3},  {&second, &secondData, &secondPlan, 4, 5, 6},
        {&first, &firstData, &firstPlan, 1, 2, 3},  {&second, &secondData, &firstPlan, 4, 5, 6},
        {&first, &firstData, &secondPlan, 1, 2, 3},
    };
    for (const Step& step : steps)
    {
        reader.Init(TypeTreeRoot(*step.tree), step.data->Backend(), kObjectStart, step.data->Size(), 0,
                    kMemTempAlloc);
        reader.SetReadPlan(step.plan);
        ThreeIntsReadCA out;
        reader.Transfer(out, "Base");
        EXPECT_EQ(out.c, step.c);
        EXPECT_EQ(out.a, step.a);
        EXPECT_FALSE(reader.IsFailed());
        ThreeInts all{-1, -1, -1};
        reader.Init(TypeTreeRoot(*step.tree), step.data->Backend(), kObjectStart, step.data->Size(), 0,
                    kMemTempAlloc);
        reader.SetReadPlan(step.plan);
        reader.Transfer(all, "Base");
        EXPECT_EQ(all.a, step.a);
        EXPECT_EQ(all.b, step.b);
        EXPECT_EQ(all.c, step.c);
    }
}

TEST(RenamedFieldRegistry, SetsAndCopiedNames)
{
    EXPECT_EQ(FindRenamedFieldSet(nullptr, "GUISkin", "m_CustomStyles"), nullptr);
    RenamedFieldRegistry copying(true);
    char former[16] = "oldA";
    EXPECT_TRUE(copying.Register("T", former, "cur"));
    std::strcpy(former, "oldB");
    EXPECT_TRUE(copying.Register("T", former, "cur"));
    EXPECT_FALSE(copying.Register("T", former, "cur"));
    std::strcpy(former, "xxxx");
    const RenamedFieldNameSet* names = FindRenamedFieldSet(&copying, "T", "cur");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->size(), 2u);
    EXPECT_NE(names->find("oldA"), names->end());
    EXPECT_NE(names->find("oldB"), names->end());
    EXPECT_EQ(FindRenamedFieldSet(&copying, "T", "other"), nullptr);
    LogCapture capture;
    EXPECT_FALSE(copying.Register(nullptr, "a", "b"));
    EXPECT_EQ(capture.entries().size(), 1u);
}

// ---- Arrays ----

struct Point
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Point"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};

struct Arrays
{
    dynamic_array<int32_t> ints;
    std::vector<Point> points;
    std::vector<int16_t> shorts;
    static const char* GetTypeString() { return "Arrays"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(ints, "ints");
        t.Transfer(points, "points");
        t.Transfer(shorts, "shorts");
        t.Align();
    }
};

TEST(TypeTreeReader, FixedSizeElementsAreReadInPlaceInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        Bytes bytes(bigEndian);
        bytes.I32(3).I32(10).I32(-20).I32(30);
        bytes.I32(2).F32(1.5f).F32(-2.0f).F32(3.25f).F32(4.0f);
        bytes.I32(3).I16(-1).I16(2).I16(300).Align();
        Arrays out;
        out.ints.push_back(99);
        ReadChecked<Arrays>(out, bytes, bigEndian ? kTransferSwapBytes : kNoTransferInstructionFlags);
        ASSERT_EQ(out.ints.size(), 3u);
        EXPECT_EQ(out.ints[0], 10);
        EXPECT_EQ(out.ints[1], -20);
        EXPECT_EQ(out.ints[2], 30);
        ASSERT_EQ(out.points.size(), 2u);
        EXPECT_EQ(out.points[0].x, 1.5f);
        EXPECT_EQ(out.points[0].y, -2.0f);
        EXPECT_EQ(out.points[1].x, 3.25f);
        EXPECT_EQ(out.points[1].y, 4.0f);
        ASSERT_EQ(out.shorts.size(), 3u);
        EXPECT_EQ(out.shorts[0], -1);
        EXPECT_EQ(out.shorts[2], 300);
    }
}

// A stored element of four fixed-size fields, and a reading class that asks for three of them in
// another order plus one the stored element lacks.
struct Sample
{
    int32_t id = 0;
    int16_t s = 0, t = 0;
    float w = 0;
    static const char* GetTypeString() { return "Sample"; }
    template <class TF>
    void Transfer(TF& tr)
    {
        tr.Transfer(id, "id");
        tr.Transfer(s, "s");
        tr.Transfer(t, "t");
        tr.Transfer(w, "w");
    }
};

struct SampleRead
{
    int32_t id = -1;
    int16_t t = -1;
    float w = -1;
    int32_t gone = -7;
    static const char* GetTypeString() { return "Sample"; }
    template <class TF>
    void Transfer(TF& tr)
    {
        tr.Transfer(w, "w");
        tr.Transfer(id, "id");
        tr.Transfer(gone, "gone");
        tr.Transfer(t, "t");
    }
};

template <class Element>
struct SampleList
{
    std::vector<Element> items;
    int32_t after = 0;
    static const char* GetTypeString() { return "SampleList"; }
    template <class TF>
    void Transfer(TF& tr)
    {
        tr.Transfer(items, "items");
        tr.Transfer(after, "after");
    }
};

// How a stored element node can describe its size: its own fixed size, none with fixed-size fields, none
// with an aligned field. Every element must be found at its place and read the same way in each.
struct SampleCase
{
    const char* what;
    int32_t elementByteSize; // -2: as built
    bool alignedField;
};
constexpr SampleCase kSampleCases[] = {
    {"own fixed size", -2, false},
    {"fixed-size fields", -1, false},
    {"an aligned field", -1, true},
};

void BuildSampleListTree(TypeTree& tree, const SampleCase& c)
{
    BuildTree<SampleList<Sample>>(tree);
    for (TypeTreeNode& node : tree.m_Nodes)
    {
        if (std::strcmp(TypeTreeGetString(tree, node.m_TypeStrOffset), "Sample") == 0 &&
            c.elementByteSize != -2)
            node.m_ByteSize = c.elementByteSize;
        if (std::strcmp(TypeTreeGetString(tree, node.m_NameStrOffset), "t") == 0 && c.alignedField)
            node.m_MetaFlag |= kMetaAlignAfter; // t ends at a multiple of 4: no padding follows
    }
}

// Three samples (id 100 + e, s -e, t 7e + 1, w 0.5 + e), then "after" 4242.
Bytes SampleListBytes(bool bigEndian)
{
    Bytes bytes(bigEndian);
    bytes.I32(3);
    for (int32_t e = 0; e < 3; ++e)
        bytes.I32(100 + e).I16(int16_t(-e)).I16(int16_t(7 * e + 1)).F32(0.5f + float(e));
    bytes.I32(4242);
    return bytes;
}

TEST(TypeTreeReader, CompoundElementsAreFoundAtTheirPlaceHoweverTheirSizeIsStored)
{
    for (bool bigEndian : {false, true})
        for (const SampleCase& c : kSampleCases)
        {
            TypeTree tree;
            BuildSampleListTree(tree, c);
            const Bytes bytes = SampleListBytes(bigEndian);
            StoredObject data(bytes);
            TypeTreeReader reader;
            reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(),
                        bigEndian ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc);
            SampleList<SampleRead> out;
            reader.Transfer(out, "Base");
            SCOPED_TRACE(std::string(c.what) + (bigEndian ? ", big-endian" : ""));
            EXPECT_FALSE(reader.IsFailed());
            EXPECT_EQ(reader.GetFrameDepth(), 0u);
            ASSERT_EQ(out.items.size(), 3u);
            for (int32_t e = 0; e < 3; ++e)
            {
                EXPECT_EQ(out.items[size_t(e)].id, 100 + e) << e;
                EXPECT_EQ(out.items[size_t(e)].t, 7 * e + 1) << e;
                EXPECT_EQ(out.items[size_t(e)].w, 0.5f + float(e)) << e;
                EXPECT_EQ(out.items[size_t(e)].gone, -7) << e;
            }
            EXPECT_EQ(out.after, 4242);
        }
}

struct Names
{
    std::vector<core::string> names;
    int32_t after = 0;
    static const char* GetTypeString() { return "Names"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(names, "names");
        t.Transfer(after, "after");
    }
};

Bytes NamesBytes()
{
    Bytes bytes;
    bytes.I32(3).Str("zero").Str("one").Str("two-two");
    bytes.I32(77);
    return bytes;
}

TEST(TypeTreeReader, VariableSizeElementsFoundThroughTheCacheInAnyOrder)
{
    const char* expected[] = {"zero", "one", "two-two"};
    TypeTree tree;
    BuildTree<Names>(tree);
    StoredObject data(NamesBytes());
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    ASSERT_EQ(reader.BeginTransfer("Base", "Names", nullptr, false), kTypeTreeReaderFound);
    ASSERT_EQ(reader.BeginTransfer("names", "vector", nullptr, false), kTypeTreeReaderFound);
    int32_t count = 0;
    ASSERT_EQ(reader.BeginArrayTransfer("Array", "Array", count), kTypeTreeReaderFound);
    ASSERT_EQ(count, 3);

    struct Step
    {
        int32_t index;
        int32_t cachedAfter;
    };
    // In order, then back to 1 (restarts from element 0), then 2 again, then 0.
    const Step steps[] = {{0, 0}, {1, 1}, {2, 2}, {1, 1}, {2, 2}, {0, 0}};
    for (const Step& step : steps)
    {
        ArrayReadPosition* array = reader.GetCurrentArray();
        ASSERT_NE(array, nullptr);
        array->elementCounter = step.index;
        ASSERT_EQ(reader.BeginTransfer("data", "string", nullptr, false), kTypeTreeReaderFound);
        core::string name;
        SerializeTraits<core::string>::Transfer(name, reader);
        reader.EndTransfer();
        EXPECT_STREQ(name.c_str(), expected[step.index]) << "element " << step.index;
        EXPECT_EQ(reader.GetCurrentArray()->cachedElementIndex, step.cachedAfter);
        EXPECT_EQ(reader.GetCurrentArray()->elementCounter, step.index + 1);
    }
    reader.EndArrayTransfer();
    reader.EndTransfer();
    int32_t after = 0;
    ASSERT_EQ(reader.BeginTransfer("after", "int", nullptr, false), kTypeTreeReaderFoundFixedSize);
    reader.ReadFieldValue(&after, 4);
    reader.EndTransfer();
    EXPECT_EQ(after, 77);
    reader.EndTransfer();
    EXPECT_FALSE(reader.IsFailed());

    Names out;
    ReadChecked<Names>(out, NamesBytes());
    ASSERT_EQ(out.names.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_STREQ(out.names[i].c_str(), expected[i]);
    EXPECT_EQ(out.after, 77);
}

// ---- The element frame ----

// Opens Base and the array field of a SampleList/Names-shaped object; returns the stored count.
int32_t OpenListArray(TypeTreeReader& reader, const char* rootType, const char* field,
                      size_t maxEmptyElementCount = 0)
{
    int32_t count = -1;
    if (reader.BeginTransfer("Base", rootType, nullptr, false) == kTypeTreeReaderNotFound)
        return -1;
    if (reader.BeginTransfer(field, "vector", nullptr, false) == kTypeTreeReaderNotFound)
        return -1;
    if (reader.BeginArrayTransfer("Array", "Array", count, maxEmptyElementCount) == kTypeTreeReaderNotFound)
        return -1;
    return count;
}

// Closes what OpenListArray opened and reads "after".
int32_t CloseListArray(TypeTreeReader& reader)
{
    reader.EndArrayTransfer();
    reader.EndTransfer();
    int32_t after = 0;
    if (reader.BeginTransfer("after", "int", nullptr, false) != kTypeTreeReaderNotFound)
    {
        reader.ReadFieldValue(&after, 4);
        reader.EndTransfer();
    }
    reader.EndTransfer();
    return after;
}

// Whatever the stored element's size (its own, its fields' or none), elements selected through the one
// element frame read as a fresh lookup of each would: in order, then back to an earlier one.
TEST(TypeTreeReader, TheElementFrameSelectsEachElementAsAFreshLookupWould)
{
    for (const SampleCase& c : kSampleCases)
    {
        SCOPED_TRACE(c.what);
        TypeTree tree;
        BuildSampleListTree(tree, c);
        const Bytes bytes = SampleListBytes(false);
        StoredObject data(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        ASSERT_EQ(OpenListArray(reader, "SampleList", "items"), 3);
        EXPECT_FALSE(reader.SelectArrayElement(0)) << "no element frame is open yet";
        ASSERT_NE(reader.BeginArrayElementFrame("Sample", nullptr, true), kTypeTreeReaderNotFound);
        const size_t depth = reader.GetFrameDepth();
        for (size_t index : {0u, 1u, 2u, 0u, 2u})
        {
            ASSERT_TRUE(reader.SelectArrayElement(index)) << index;
            SampleRead element;
            element.Transfer(reader);
            EXPECT_EQ(element.id, 100 + int32_t(index)) << index;
            EXPECT_EQ(element.t, 7 * int32_t(index) + 1) << index;
            EXPECT_EQ(element.w, 0.5f + float(index)) << index;
            EXPECT_EQ(element.gone, -7) << index;
            EXPECT_EQ(reader.GetFrameDepth(), depth);
            EXPECT_EQ(reader.GetCurrentArray()->elementCounter, int32_t(index) + 1);
        }
        reader.EndTransfer();
        EXPECT_EQ(CloseListArray(reader), 4242);
        EXPECT_FALSE(reader.IsFailed());
        EXPECT_EQ(reader.GetFrameDepth(), 0u);
    }

    // Variable-size elements: found by skipping from the element selected last.
    const char* expected[] = {"zero", "one", "two-two"};
    TypeTree tree;
    BuildTree<Names>(tree);
    StoredObject data(NamesBytes());
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    ASSERT_EQ(OpenListArray(reader, "Names", "names"), 3);
    ASSERT_EQ(reader.BeginArrayElementFrame("string", nullptr, false), kTypeTreeReaderFound);
    for (size_t index : {0u, 1u, 2u, 1u, 0u, 2u})
    {
        ASSERT_TRUE(reader.SelectArrayElement(index)) << index;
        core::string name;
        SerializeTraits<core::string>::Transfer(name, reader);
        EXPECT_STREQ(name.c_str(), expected[index]) << index;
        EXPECT_EQ(reader.GetCurrentArray()->cachedElementIndex, int32_t(index));
    }
    reader.EndTransfer();
    EXPECT_EQ(CloseListArray(reader), 77);
    EXPECT_FALSE(reader.IsFailed());
}

TEST(TypeTreeReader, AnElementSelectedOutsideTheObjectFailsTheRead)
{
    TypeTree tree;
    BuildTree<SampleList<Sample>>(tree);
    Bytes bytes;
    bytes.I32(1).I32(1).I16(2).I16(3).F32(4.0f).I32(5);
    StoredObject data(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    ASSERT_EQ(OpenListArray(reader, "SampleList", "items"), 1);
    ASSERT_NE(reader.BeginArrayElementFrame("Sample", nullptr, true), kTypeTreeReaderNotFound);
    EXPECT_TRUE(reader.SelectArrayElement(1)) << "element 1 begins where \"after\" is stored";
    LogCapture capture;
    EXPECT_FALSE(reader.SelectArrayElement(2));
    EXPECT_TRUE(reader.IsFailed());
    EXPECT_EQ(capture.Count("outside the object"), 1u);
    reader.EndTransfer();
    reader.EndArrayTransfer();
    reader.EndTransfer();
    reader.EndTransfer();
    EXPECT_EQ(reader.GetFrameDepth(), 0u);
}

// An element that stores nothing.
struct Hollow
{
    static const char* GetTypeString() { return "Hollow"; }
    template <class TF>
    void Transfer(TF&)
    {
    }
};

using HollowList = SampleList<Hollow>;
constexpr char kSampleListType[] = "SampleList";
constexpr char kAfterField[] = "after";
using SampleListAfterOnly = OneField<int32_t, kSampleListType, kAfterField>;

// An array of elements that store nothing holds only its count, which the bytes left cannot bound: with a
// limit the count is taken up to it, without one it is bounded by the bytes left as any count is.
TEST(TypeTreeReader, ElementsThatStoreNothingAreCountedUpToTheCallersLimit)
{
    struct Case
    {
        const char* name;
        int32_t count;
        size_t limit;
        const char* message; // null: read
    };
    const Case cases[] = {
        {"Three", 3, 65536, nullptr},
        {"AtTheLimit", 65536, 65536, nullptr},
        {"None", 0, 65536, nullptr},
        {"PastTheLimit", 65537, 65536, "exceeds the limit"},
        {"Huge", 0x7FFFFFFF, 65536, "exceeds the limit"},
        {"Negative", -1, 65536, "negative"},
        {"NoLimitFitsTheBytesLeft", 4, 0, nullptr},
        {"NoLimitPastTheBytesLeft", 5, 0, "exceeds the bytes left"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypeTree tree;
        BuildTree<HollowList>(tree);
        StoredObject data(Bytes().I32(c.count).I32(31));
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        LogCapture capture;
        const int32_t count = OpenListArray(reader, "SampleList", "items", c.limit);
        if (c.message != nullptr)
        {
            EXPECT_EQ(count, -1);
            EXPECT_TRUE(reader.IsFailed());
            EXPECT_EQ(capture.Count(c.message), 1u);
            continue;
        }
        ASSERT_EQ(count, c.count);
        if (count != 0)
        {
            ASSERT_EQ(reader.BeginArrayElementFrame("Hollow", nullptr, true), kTypeTreeReaderFoundFixedSize);
            for (size_t index : {size_t(0), size_t(count - 1)})
                EXPECT_TRUE(reader.SelectArrayElement(index)) << index;
            reader.EndTransfer();
        }
        EXPECT_EQ(CloseListArray(reader), 31);
        EXPECT_FALSE(reader.IsFailed());
        EXPECT_EQ(capture.Count("corrupted"), 0u);
    }

    // Skipped to reach a later field, such an array is stepped over whatever its count.
    SampleListAfterOnly skipped;
    LogCapture quiet;
    ReadChecked<HollowList>(skipped, Bytes().I32(1000000).I32(31));
    EXPECT_EQ(skipped.value, 31);
    EXPECT_EQ(quiet.Count("corrupted"), 0u);
}

// Two arrays of elements that store nothing, then "after".
struct TwoHollowLists
{
    dynamic_array<Hollow> first, second;
    int32_t after = 0;
    static const char* GetTypeString() { return "TwoHollowLists"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
        t.Transfer(after, "after");
    }
};

// The caller's limit holds for all such arrays of one object together, and anew for the next object.
TEST(TypeTreeReader, ElementsThatStoreNothingShareOneLimitPerObject)
{
    struct Case
    {
        const char* name;
        int32_t first, second;
        bool secondRead;
    };
    const Case cases[] = {
        {"BothFit", 30000, 35536, true},
        {"TheSecondPastWhatIsLeft", 40000, 30000, false},
        {"TheFirstTakesAll", 65536, 1, false},
        {"TheFirstTakesAllTheSecondEmpty", 65536, 0, true},
    };
    TypeTree tree;
    BuildTree<TwoHollowLists>(tree);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredObject data(Bytes().I32(c.first).I32(c.second).I32(31));
        TypeTreeReader reader;
        // Two objects through one reader: the second starts with the whole limit again.
        for (int object = 0; object < 2; ++object)
        {
            reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
            LogCapture capture;
            ASSERT_NE(reader.BeginTransfer("Base", "TwoHollowLists", nullptr, false),
                      kTypeTreeReaderNotFound);
            int32_t counts[2] = {-1, -1};
            const char* names[2] = {"first", "second"};
            for (int list = 0; list < 2; ++list)
            {
                if (reader.BeginTransfer(names[list], "vector", nullptr, false) == kTypeTreeReaderNotFound)
                    break;
                if (reader.BeginArrayTransfer("Array", "Array", counts[list], 65536) ==
                    kTypeTreeReaderNotFound)
                    break;
                reader.EndArrayTransfer();
                reader.EndTransfer();
            }
            EXPECT_EQ(counts[0], c.first);
            EXPECT_EQ(counts[1], c.secondRead ? c.second : -1);
            EXPECT_EQ(reader.IsFailed(), !c.secondRead);
            EXPECT_EQ(capture.Count("exceeds the limit left for the object"), c.secondRead ? 0u : 1u);
        }
    }
}

// A tree edited by hand: root "Base" holding "arr", an array node whose "size" child is missing.
TEST(TypeTreeReader, MissingSizeChildKeepsTheCallersCount)
{
    TypeTree tree;
    TypeTreeIterator root = TypeTreeRoot(tree);
    TypeTreeSetTypeName(tree, root, "Holder");
    TypeTreeSetFieldName(tree, root, "Base");
    TypeTreeIterator array = TypeTreeAddChild(tree, root);
    TypeTreeSetTypeName(tree, array, "Array");
    TypeTreeSetFieldName(tree, array, "arr");
    TypeTreeMutableNode(tree, array).m_IsArray = 1;
    TypeTreeIterator element = TypeTreeAddChild(tree, array);
    TypeTreeSetTypeName(tree, element, "int");
    TypeTreeSetFieldName(tree, element, "data");
    TypeTreeMutableNode(tree, element).m_ByteSize = 4;

    StoredObject data(Bytes().I32(1).I32(2));
    TypeTreeReader reader;
    reader.Init(root, data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    ASSERT_EQ(reader.BeginTransfer("Base", "Holder", nullptr, false), kTypeTreeReaderFound);
    int32_t count = 5;
    ASSERT_EQ(reader.BeginArrayTransfer("arr", "Array", count), kTypeTreeReaderFound);
    EXPECT_EQ(count, 5);
    ASSERT_NE(reader.GetCurrentArray(), nullptr);
    EXPECT_EQ(reader.GetCurrentArray()->elementCounter, 0);
    EXPECT_EQ(reader.GetCurrentArray()->cachedElementIndex, kArrayNoCachedElement);
    reader.EndArrayTransfer();
    EXPECT_EQ(reader.GetCurrentArray(), nullptr);
    EXPECT_EQ(reader.GetFrameDepth(), 1u);
    reader.EndTransfer();
}

// ---- Corrupt counts and positions ----

struct IntsThenAfter
{
    dynamic_array<int32_t> ints;
    int32_t after = 0;
    static const char* GetTypeString() { return "IntsThenAfter"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(ints, "ints");
        t.Transfer(after, "after");
    }
};

struct OnlyAfter
{
    int32_t after = -1;
    static const char* GetTypeString() { return "IntsThenAfter"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(after, "after");
    }
};

TEST(TypeTreeReader, CorruptArrayCountsAreRefusedWithoutAllocating)
{
    struct Case
    {
        int32_t count;
        const char* message;
    };
    // The object holds the count, two ints and "after": 8 bytes of elements at most.
    const Case cases[] = {
        {0x7FFFFFFF, "exceeds the bytes left"},
        {0x40000001, "exceeds the bytes left"}, // count * 4 wraps to 4 in 32 bits
        {4, "exceeds the bytes left"},
        {-1, "negative"},
        {static_cast<int32_t>(0x80000000), "negative"},
    };
    for (const Case& c : cases)
    {
        Bytes bytes;
        bytes.I32(c.count).I32(5).I32(6);
        IntsThenAfter out;
        out.ints.push_back(9);
        out.ints.push_back(9);
        out.after = -1;
        size_t capacity = out.ints.capacity();
        LogCapture capture;
        ReadChecked<IntsThenAfter>(out, bytes);
        EXPECT_EQ(out.ints.size(), 2u) << c.count;
        EXPECT_EQ(out.ints.capacity(), capacity) << c.count;
        EXPECT_EQ(out.ints[0], 9);
        EXPECT_EQ(out.after, -1) << c.count;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.count;

        // The same count met while skipping to a later field.
        OnlyAfter skipped;
        LogCapture skipCapture;
        ReadChecked<IntsThenAfter>(skipped, bytes);
        EXPECT_EQ(skipped.after, -1) << c.count;
        EXPECT_EQ(skipCapture.Count("corrupted"), 1u) << c.count;
    }
    // A count that fits is read.
    IntsThenAfter fits;
    ReadChecked<IntsThenAfter>(fits, Bytes().I32(1).I32(5).I32(6));
    ASSERT_EQ(fits.ints.size(), 1u);
    EXPECT_EQ(fits.ints[0], 5);
    EXPECT_EQ(fits.after, 6);
}

TEST(TypeTreeReader, VariableSizeElementCountIsBoundedByTheBytesLeft)
{
    // Each string takes at least its 4-byte count: 1000 of them cannot fit in 16 bytes.
    Bytes bytes;
    bytes.I32(1000).Str("ab").I32(0).I32(77);
    Names out;
    out.names.resize(1);
    LogCapture capture;
    ReadChecked<Names>(out, bytes);
    EXPECT_EQ(out.names.size(), 1u);
    EXPECT_EQ(out.after, 0);
    EXPECT_EQ(capture.Count("exceeds the bytes left"), 1u);
}

TEST(TypeTreeReader, ReadsNeverLeaveTheObject)
{
    TypeTree tree;
    BuildTree<ThreeInts>(tree);
    // The tree wants 12 bytes; the object is only 8 long and is followed by guard bytes.
    StoredObject data(Bytes().I32(1).I32(2));
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    ThreeInts out;
    out.c = 123;
    LogCapture capture;
    reader.Transfer(out, "Base");
    EXPECT_EQ(out.a, 1);
    EXPECT_EQ(out.b, 2);
    EXPECT_EQ(out.c, 123);
    EXPECT_TRUE(reader.IsFailed());
    EXPECT_EQ(capture.Count("outside the object"), 1u);
    EXPECT_EQ(reader.GetFrameDepth(), 0u);

    // A corrupt node size in the stored tree: skipping it must not run past the object.
    TypeTreeIterator a = TypeTreeRoot(tree).FirstChild();
    TypeTreeMutableNode(tree, a).m_ByteSize = 0x7FFFFFF0;
    StoredObject whole(Bytes().I32(1).I32(2).I32(3));
    TypeTreeReader second;
    second.Init(TypeTreeRoot(tree), whole.Backend(), kObjectStart, whole.Size(), 0, kMemTempAlloc);
    ThreeIntsReadCA onlyLater;
    second.Transfer(onlyLater, "Base");
    EXPECT_EQ(onlyLater.c, -1);
    EXPECT_TRUE(second.IsFailed());

    // A range the backend does not hold fails at once.
    TypeTreeReader outside;
    LogCapture initCapture;
    outside.Init(TypeTreeRoot(tree), whole.Backend(), kObjectStart, 1 << 20, 0, kMemTempAlloc);
    EXPECT_TRUE(outside.IsFailed());
    EXPECT_EQ(outside.BeginTransfer("Base", "ThreeInts", nullptr, false), kTypeTreeReaderNotFound);
    EXPECT_EQ(initCapture.Count("corrupted"), 1u);
}

TEST(TypeTreeReader, ArrayWithoutElementNodeIsCorruptWhenSkipped)
{
    TypeTree tree;
    BuildTree<IntsThenAfter>(tree);
    // Turn the element "data" of "ints.Array" into a second "size": the array has no element.
    TypeTreeIterator array = TypeTreeFindChildByPath(TypeTreeRoot(tree), "ints.Array");
    ASSERT_FALSE(array.IsNull());
    TypeTreeIterator element = array.FirstChild().Next();
    ASSERT_FALSE(element.IsNull());
    TypeTreeMutableNode(tree, element).m_Level = 1;
    StoredObject data(Bytes().I32(1).I32(5).I32(6));
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    OnlyAfter out;
    LogCapture capture;
    reader.Transfer(out, "Base");
    EXPECT_TRUE(reader.IsFailed());
    EXPECT_EQ(capture.Count("no element node"), 1u);
}

// ---- Versions and the root ----

struct Versioned
{
    int32_t v = 0;
    int16_t version = 1;
    static const char* GetTypeString() { return "Versioned"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(v, "v");
    }
};

struct VersionProbe
{
    int16_t current = 4;
    bool old3 = false, atMost3 = false, atMost2 = false, isCurrent = false;
    int32_t v = 0;
    static const char* GetTypeString() { return "Versioned"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(current);
        old3 = t.IsOldVersion(3);
        atMost3 = t.IsVersionSmallerOrEqual(3);
        atMost2 = t.IsVersionSmallerOrEqual(2);
        isCurrent = t.IsCurrentVersion();
        t.Transfer(v, "v");
    }
};

TEST(TypeTreeReader, VersionQueriesCompareTheStoredVersion)
{
    TypeTree tree;
    Versioned prototype;
    prototype.version = 3;
    BuildTypeTreeOf(prototype, "Base", tree, kNoTransferInstructionFlags);
    ASSERT_EQ(TypeTreeRoot(tree).GetNode().m_Version, 3);
    for (int16_t current : {int16_t(4), int16_t(3)})
    {
        StoredObject data(Bytes().I32(8));
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        VersionProbe probe;
        probe.current = current;
        reader.Transfer(probe, "Base");
        EXPECT_TRUE(probe.old3);
        EXPECT_TRUE(probe.atMost3);
        EXPECT_FALSE(probe.atMost2);
        EXPECT_EQ(probe.isCurrent, current == 3);
        EXPECT_EQ(probe.v, 8);
    }
}

TEST(TypeTreeReader, RootNameMismatchIsLoggedAndReadAnyway)
{
    TypeTree tree;
    BuildTree<ThreeInts>(tree);
    StoredObject data(Bytes().I32(1).I32(2).I32(3));
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
    ThreeInts out;
    LogCapture capture;
    reader.Transfer(out, "NotBase");
    EXPECT_EQ(capture.Count("name != m_OldBaseType.Name()"), 1u);
    EXPECT_EQ(out.c, 3);
}

// ---- Strings, typeless data, StreamingInfo ----

struct OldStreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
    static const char* GetTypeString() { return "StreamingInfoV0"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(offset, "offset");
        t.Transfer(size, "size");
        t.Transfer(path, "path");
    }
};

template <class Info>
struct Resource
{
    core::string name;
    dynamic_array<uint8_t> blob;
    Info stream;
    static const char* GetTypeString() { return "Resource"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(name, "m_Name");
        uint32_t count = static_cast<uint32_t>(blob.size());
        t.TransferTypeless(&count, "m_Blob");
        if constexpr (TF::IsReading())
            blob.resize_uninitialized(count);
        t.TransferTypelessData(count, blob.data());
        t.Transfer(stream, "m_Stream");
    }
};

TEST(TypeTreeReader, StringsTypelessDataAndStreamingInfo)
{
    for (bool bigEndian : {false, true})
    {
        Bytes bytes(bigEndian);
        bytes.Str("Hello, world");
        bytes.I32(5).Raw({1, 2, 3, 4, 5}).Align();
        bytes.I32(64).I32(1024).Str("archive:/data.resS");
        Resource<StreamingInfo> out;
        ReadChecked<Resource<OldStreamingInfo>>(out, bytes, bigEndian ? uint32_t(kTransferSwapBytes) : 0u);
        EXPECT_STREQ(out.name.c_str(), "Hello, world");
        ASSERT_EQ(out.blob.size(), 5u);
        EXPECT_EQ(out.blob[0], 1);
        EXPECT_EQ(out.blob[4], 5);
        EXPECT_EQ(out.stream.offset, 64u);
        EXPECT_EQ(out.stream.size, 1024u);
        EXPECT_STREQ(out.stream.path.c_str(), "archive:/data.resS");
    }
    // A typeless count past the object is refused before anything is allocated.
    Bytes bad;
    bad.Str("n").I32(1 << 30).Raw({1, 2, 3, 4});
    Resource<StreamingInfo> refused;
    LogCapture capture;
    ReadChecked<Resource<OldStreamingInfo>>(refused, bad);
    EXPECT_EQ(refused.blob.size(), 0u);
    EXPECT_EQ(capture.Count("exceeds the bytes left"), 1u);
}

// ---- Objects and references ----

class CheckedObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(CheckedReadTarget::RegisterClass("Core"));
        ASSERT_TRUE(CheckedReadTargetV1::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        RegisterBasicConversions();
    }
    void TearDown() override
    {
        for (Object* o : m_Created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T>
    T* Make()
    {
        Object* o = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                          kMemBaseObject, kCreateObjectDefault);
        if (o != nullptr)
            m_Created.push_back(o);
        return static_cast<T*>(o);
    }

    std::vector<Object*> m_Created;
};

TEST_F(CheckedObjectTest, ObjectReadWithConversionsAndReferences)
{
    CheckedReadTarget* target = Make<CheckedReadTarget>();
    CheckedReadTargetV1* wrongClass = Make<CheckedReadTargetV1>();
    CheckedReadTargetV1* layout = Make<CheckedReadTargetV1>();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(wrongClass, nullptr);
    ASSERT_NE(layout, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*layout, tree, kNoTransferInstructionFlags);
    ASSERT_STREQ(TypeTreeRoot(tree).Type(), "CheckedReadTargetV1");

    struct Case
    {
        int32_t storedID;
        int32_t expectedID;
    };
    // Without file references the stored file ID is the instance ID; it is kept only for a live object of the
    // referenced class.
    const Case cases[] = {{target->GetInstanceID(), target->GetInstanceID()},
                          {wrongClass->GetInstanceID(), kInstanceIDNone},
                          {-999999, kInstanceIDNone}};
    for (const Case& c : cases)
    {
        StoredObject data(Bytes().I32(-3).I32(11).I32(c.storedID).I64(0));
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), 0, kMemTempAlloc);
        CheckedReadTarget* read = Make<CheckedReadTarget>();
        ASSERT_NE(read, nullptr);
        LogCapture capture;
        TypeTreeReaderTransferObject(reader, *read);
        EXPECT_EQ(read->m_Value, -3.0f);
        EXPECT_EQ(read->m_Target.GetInstanceID(), c.expectedID);
        EXPECT_EQ(reader.GetFrameDepth(), 0u);
        EXPECT_FALSE(reader.IsFailed());
        // The stored root names the old class: not an error, the root's type is not compared.
        EXPECT_FALSE(capture.Contains("m_OldBaseType"));
    }
}

int32_t gMappedInstanceID = 0;
LocalIdentifier gLastIdentifier;
int32_t MapLocalIdentifier(const LocalIdentifier& id, int32_t, PersistentLockFlags)
{
    gLastIdentifier = id;
    return id.fileID == 2 && id.pathID == 0x123456789AB ? gMappedInstanceID : kInstanceIDNone;
}

TEST_F(CheckedObjectTest, FileReferencesGoThroughThePersistentManager)
{
    CheckedReadTarget* target = Make<CheckedReadTarget>();
    CheckedReadTargetV1* layout = Make<CheckedReadTargetV1>();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(layout, nullptr);
    gMappedInstanceID = target->GetInstanceID();
    PersistentObjectServices services;
    services.localIdentifierToInstanceIDInFile = &MapLocalIdentifier;
    InstallPersistentObjectServices(&services);
    TypeTree tree;
    BuildObjectTypeTree(*layout, tree, kNoTransferInstructionFlags);
    for (bool bigEndian : {false, true})
    {
        for (int64_t pathID : {int64_t(0x123456789AB), int64_t(0x23456789AB)})
        {
            StoredObject data(Bytes(bigEndian).I32(1).I32(0).I32(2).I64(pathID));
            TypeTreeReader reader;
            uint32_t options = kTransferFileReferences | (bigEndian ? uint32_t(kTransferSwapBytes) : 0u);
            reader.Init(TypeTreeRoot(tree), data.Backend(), kObjectStart, data.Size(), options,
                        kMemTempAlloc);
            CheckedReadTarget* read = Make<CheckedReadTarget>();
            ASSERT_NE(read, nullptr);
            TypeTreeReaderTransferObject(reader, *read);
            EXPECT_EQ(gLastIdentifier.fileID, 2);
            EXPECT_EQ(gLastIdentifier.pathID, pathID);
            EXPECT_EQ(read->m_Target.GetInstanceID(),
                      pathID == 0x123456789AB ? target->GetInstanceID() : kInstanceIDNone);
        }
    }
    InstallPersistentObjectServices(nullptr);
}

struct IntArray
{
    dynamic_array<int32_t> values;
    static const char* GetTypeString() { return "Values"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(values, "values");
    }
};

struct FloatArray
{
    dynamic_array<float> values;
    static const char* GetTypeString() { return "Values"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(values, "values");
    }
};

TEST(TypeTreeReader, ArrayElementsStoredAsAnotherTypeAreConvertedOneByOne)
{
    RegisterBasicConversions();
    for (bool bigEndian : {false, true})
    {
        FloatArray out;
        ReadChecked<IntArray>(out, Bytes(bigEndian).I32(3).I32(1).I32(-2).I32(300000),
                              bigEndian ? uint32_t(kTransferSwapBytes) : 0u);
        ASSERT_EQ(out.values.size(), 3u);
        EXPECT_EQ(out.values[0], 1.0f);
        EXPECT_EQ(out.values[1], -2.0f);
        EXPECT_EQ(out.values[2], 300000.0f);
    }
}

// Deterministic corruption of stored data and tree: whatever the damage, the read stays inside the object
// (AddressSanitizer watches the guard-free backend copy), closes every frame it opened and never allocates
// more elements than the object has bytes.
TEST(TypeTreeReader, RandomCorruptionStaysInsideTheObject)
{
    Bytes bytes;
    bytes.Str("Hello, world");
    bytes.I32(5).Raw({1, 2, 3, 4, 5}).Align();
    bytes.I32(64).I32(1024).Str("archive:/data.resS");
    const std::vector<uint8_t> original = bytes.Data();
    TypeTree pristine;
    BuildTree<Resource<OldStreamingInfo>>(pristine);

    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> damaged = original;
        for (int n = 0; n < 3; ++n)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        TypeTree tree(pristine);
        if (round % 2 == 1)
        {
            TypeTreeNode& node = tree.m_Nodes[1 + random() % (tree.NodeCount() - 1)];
            switch (random() % 3)
            {
                case 0:
                    node.m_ByteSize = static_cast<int32_t>(random()) >> (random() % 31);
                    break;
                case 1:
                    node.m_MetaFlag ^= (random() % 2 ? kMetaAlignAfter : kMetaChildAligns);
                    break;
                default:
                    node.m_IsArray ^= 1;
                    break;
            }
        }
        // The object's bytes alone, in an exactly sized block, so any read past them is caught.
        size_t cut = random() % (damaged.size() + 1);
        std::vector<uint8_t> object(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(cut));
        std::unique_ptr<uint8_t[]> block(new uint8_t[object.size() + 1]);
        if (!object.empty())
            std::memcpy(block.get(), object.data(), object.size());
        const uint8_t* blocks[1] = {block.get()};
        MemoryCacherReadBlocks backend(blocks, object.size(), object.size() + 1);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(object.size()),
                    round % 3 == 0 ? uint32_t(kTransferSwapBytes) : 0u, kMemTempAlloc);
        Resource<StreamingInfo> out;
        LogCapture quiet;
        reader.Transfer(out, "Base");
        ASSERT_EQ(reader.GetFrameDepth(), 0u) << "round " << round;
        EXPECT_LE(out.name.size(), object.size()) << "round " << round;
        EXPECT_LE(out.blob.size(), object.size()) << "round " << round;
        EXPECT_LE(out.stream.path.size(), object.size()) << "round " << round;
    }
}
} // namespace
