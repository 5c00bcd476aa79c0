/*
 * Checks the node list that TypeTreeBuilder records while a type's Transfer method runs against
 * it. Most of the tests pass a small struct through TreeOf, which builds a tree under a root named
 * "Base", and compare it with a hand-written table in ExpectNodes. The tables list a parent before
 * its children, in the order the fields are transferred. Other tests drive the builder directly
 * with paired BeginTransfer and EndTransfer calls, to reach flags and addresses that the structs
 * do not produce. The last test builds the tree of a real engine object and so sets up the type
 * registry first and destroys it afterwards.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Also serves as the vector element in Containers and as the object, wrapper and outsider of the
// byte offset test. That test applies offsetof to it, so it should remain a plain standard-layout
// struct.
struct IntAndFloat
{
    int32_t m_Int = 0;
    float m_Float = 0;
    static const char* GetTypeString() { return "IntAndFloat"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_Float, "m_Float");
    }
};

struct BoolAligned
{
    bool m_Flag = false;
    static const char* GetTypeString() { return "BoolAligned"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        // Applies to the field transferred just before it, so it has to follow m_Flag.
        transfer.Align();
    }
};

struct Containers
{
    dynamic_array<int16_t> m_Shorts;
    core::string m_Name;
    std::vector<IntAndFloat> m_Pairs;
    static const char* GetTypeString() { return "Containers"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Shorts, "m_Shorts");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Pairs, "m_Pairs");
    }
};

struct Flags
{
    int32_t a = 0, b = 0, c = 0;
    static const char* GetTypeString() { return "Flags"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(a, "a");
        // The only field with the flag; c comes after it to show whether b used up an index.
        transfer.Transfer(b, "b", kMetaSkipIndex);
        transfer.Transfer(c, "c");
    }
};

struct Blob
{
    dynamic_array<uint8_t> m_Bytes;
    StreamingInfo m_Stream;
    static const char* GetTypeString() { return "Blob"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        // The array is empty while the tree is built, so this is 0; the tree still gets its "size"
        // and "data" nodes, because it describes the layout and not the contents.
        uint32_t size = static_cast<uint32_t>(m_Bytes.size());
        // The count goes first and the bytes second; together the two calls produce the single
        // "m_Bytes" node with its two children.
        transfer.TransferTypeless(&size, "m_Bytes", kMetaStrongReference);
        transfer.TransferTypelessData(size, m_Bytes.data());
        transfer.Transfer(m_Stream, "m_StreamData");
    }
};

class TargetThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TargetThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(TargetThing)
public:
    TargetThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    PPtr<TargetThing> m_Other;
    bool m_Enabled = false;
};

template <class TF>
void TargetThing::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    // Recorded on the node of the object itself, which is the root in the test below.
    transfer.SetVersion(3);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Other, "m_Other");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(TargetThing, 9301, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(TargetThing)

struct Expected
{
    // Depth in the tree, with the root at 0.
    int level;
    const char* type;
    const char* name;
    // Size in bytes without alignment padding, or -1 when the node holds something of variable
    // length.
    int32_t byteSize;
    // Position in the numbering of nodes, or -1 for a node left out of it.
    int32_t index;
    // Compared as a whole, so an unexpected extra flag fails the test as well.
    uint32_t meta;
    int isArray;
};

void ExpectNodes(const TypeTree& tree, const std::vector<Expected>& expected)
{
    // A wrong count ends this helper before the loop, which would otherwise index past the shorter
    // list. It returns from the helper only; the calling test carries on.
    ASSERT_EQ(tree.NodeCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        EXPECT_EQ(n.m_Level, expected[i].level);
        EXPECT_STREQ(it.Type(), expected[i].type);
        EXPECT_STREQ(it.Name(), expected[i].name);
        EXPECT_EQ(n.m_ByteSize, expected[i].byteSize);
        EXPECT_EQ(n.m_Index, expected[i].index);
        EXPECT_EQ(n.m_MetaFlag, expected[i].meta);
        EXPECT_EQ(n.m_IsArray, expected[i].isArray);
    }
}

template <class T>
TypeTree TreeOf(uint32_t options = 0)
{
    T value;
    TypeTree tree;
    BuildTypeTreeOf(value, "Base", tree, options);
    return tree;
}
} // namespace

TEST(TypeTreeBuilder, BasicFieldsSumIntoTheRoot)
{
    // The root's size is the sum of its children's: 4 + 4 = 8.
    ExpectNodes(TreeOf<IntAndFloat>(), {{0, "IntAndFloat", "Base", 8, 0, 0, 0},
                                        {1, "int", "m_Int", 4, 1, 0, 0},
                                        {1, "float", "m_Float", 4, 2, 0, 0}});
    const TypeTree tree = TreeOf<IntAndFloat>();
    // Common names are stored by offset, so the tree has no string storage of its own for them.
    EXPECT_EQ(tree.m_Nodes[1].m_TypeStrOffset, 0x800000DEu);
    // Each dot stands for the zero byte that ends a stored string, so the length is 12 + 6 + 8 =
    // 26. "Base", "int" and "float" take no room here.
    EXPECT_EQ(tree.m_StringBuffer.size(), std::string("IntAndFloat.m_Int.m_Float.").size());
}

TEST(TypeTreeBuilder, AlignMarksTheLastChildAndDoesNotCountPadding)
{
    // The bool is marked as aligned after and the root learns that a child aligns, yet the root's
    // size stays 1 and is not rounded up to 4.
    ExpectNodes(TreeOf<BoolAligned>(), {{0, "BoolAligned", "Base", 1, 0, kMetaChildAligns, 0},
                                        {1, "bool", "m_Flag", 1, 1, kMetaAlignAfter, 0}});

    // Align with no field visited marks nothing.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.BeginTransfer("Base", "Empty", nullptr, 0);
    builder.Align();
    builder.EndTransfer();
    EXPECT_EQ(tree.m_Nodes[0].m_MetaFlag, 0u);
    EXPECT_EQ(tree.m_Nodes[0].m_ByteSize, 0);
}

TEST(TypeTreeBuilder, ArraysAndStrings)
{
    const uint32_t stringArray = kMetaStringArray;
    // A variable-length node makes its ancestors -1 too, up to the root, while the element below
    // it keeps its own size: 2 for SInt16, 8 for IntAndFloat. The string's array aligns after its
    // characters, which marks m_Name and the root with kMetaChildAligns; the two vectors carry no
    // alignment flag. Indexes run on through the nested nodes, from 0 to 14.
    ExpectNodes(TreeOf<Containers>(), {
                                          {0, "Containers", "Base", -1, 0, kMetaChildAligns, 0},
                                          {1, "vector", "m_Shorts", -1, 1, 0, 0},
                                          {2, "Array", "Array", -1, 2, 0, 1},
                                          {3, "int", "size", 4, 3, 0, 0},
                                          {3, "SInt16", "data", 2, 4, 0, 0},
                                          {1, "string", "m_Name", -1, 5, kMetaChildAligns, 0},
                                          {2, "Array", "Array", -1, 6, stringArray | kMetaAlignAfter, 1},
                                          {3, "int", "size", 4, 7, stringArray, 0},
                                          {3, "char", "data", 1, 8, stringArray, 0},
                                          {1, "vector", "m_Pairs", -1, 9, 0, 0},
                                          {2, "Array", "Array", -1, 10, 0, 1},
                                          {3, "int", "size", 4, 11, 0, 0},
                                          {3, "IntAndFloat", "data", 8, 12, 0, 0},
                                          {4, "int", "m_Int", 4, 13, 0, 0},
                                          {4, "float", "m_Float", 4, 14, 0, 0},
                                      });
}

TEST(TypeTreeBuilder, SkipIndexNeedsTheUnindexedOption)
{
    struct Case
    {
        uint32_t options;
        int32_t indexB;
        int32_t indexC;
    };
    // Without the option the flag has no effect on numbering, so b is 2 and c is 3. With it b gets
    // -1 and uses up no number, so c moves up to 2.
    for (const Case& c : {Case{0, 2, 3}, Case{kTransferUnindexedFields, -1, 2}})
    {
        const TypeTree tree = TreeOf<Flags>(c.options);
        // The unindexed field still has its node; only its number is withheld.
        ASSERT_EQ(tree.NodeCount(), 4u);
        EXPECT_EQ(tree.m_Nodes[0].m_Index, 0);
        EXPECT_EQ(tree.m_Nodes[1].m_Index, 1);
        EXPECT_EQ(tree.m_Nodes[2].m_Index, c.indexB);
        EXPECT_EQ(tree.m_Nodes[3].m_Index, c.indexC);
        EXPECT_EQ(tree.m_Nodes[2].m_MetaFlag, kMetaSkipIndex);
    }
}

TEST(TypeTreeBuilder, ChildrenInheritFlagsButNotChildAligns)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.BeginTransfer("Base", "Root", nullptr, 0);
    // Combines kMetaChildAligns (0x8000) with 0x41, so the child shows which part is handed down:
    // 0x41 joined with its own 0x2 gives 0x43.
    builder.BeginTransfer("m_Parent", "Parent", nullptr, 0x8041);
    builder.BeginTransfer("m_Child", "int", nullptr, 0x2);
    // Nodes opened by hand name a type but transfer no value, so the leaf's size is set
    // explicitly.
    builder.SetCurrentByteSize(4);
    builder.EndTransfer();
    builder.EndTransfer();
    builder.EndTransfer();
    EXPECT_EQ(tree.m_Nodes[1].m_MetaFlag, 0x8041u);
    EXPECT_EQ(tree.m_Nodes[2].m_MetaFlag, 0x0043u);
    // kMetaChildAligns passes upwards on closing, not downwards on opening.
    EXPECT_EQ(tree.m_Nodes[0].m_MetaFlag, kMetaChildAligns);
    // Every BeginTransfer has been matched, so no node is open any more.
    EXPECT_TRUE(builder.GetCurrentNode().IsNull());
}

TEST(TypeTreeBuilder, ByteOffsetsInObjectAndWrapper)
{
    IntAndFloat value;
    IntAndFloat wrapper;
    IntAndFloat outside;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // Both ranges are given before the first node is opened, since the builder compares each
    // field's address with them to work out its offset.
    builder.SetObjectRange(&value, sizeof(value));
    builder.SetWrapperRange(&wrapper, sizeof(wrapper));
    builder.BeginTransfer("Base", "IntAndFloat", &value, 0);
    builder.Transfer(value.m_Float, "m_Float");
    // Lies in the wrapper range, so its offset is counted from the wrapper's start and carries the
    // top bit: with m_Float at byte 4 that is 0x80000004. The bit keeps it apart from the same
    // offset inside the object.
    builder.Transfer(wrapper.m_Float, "m_WrapperFloat");
    // Belongs to neither range, so no offset can be given and the node reports
    // kTypeTreeNoByteOffset.
    builder.Transfer(outside.m_Int, "m_Outside");
    builder.EndTransfer();
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 0)), 0u);
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 1)), offsetof(IntAndFloat, m_Float));
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 2)),
              0x80000000u | offsetof(IntAndFloat, m_Float));
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 3)), kTypeTreeNoByteOffset);
}

TEST(TypeTreeBuilder, TypelessDataAndStreamingInfo)
{
    const uint32_t strong = kMetaStrongReference;
    const uint32_t str = kMetaStringArray;
    // Typeless data is an array node itself, with "size" and "data" directly below it, whereas a
    // vector or string has an "Array" node in between. Its children inherit kMetaStrongReference
    // but not kMetaAlignAfter, because the padding comes once, after the last byte. The path
    // string makes m_StreamData variable in size.
    ExpectNodes(TreeOf<Blob>(), {
                                    {0, "Blob", "Base", -1, 0, kMetaChildAligns, 0},
                                    {1, "TypelessData", "m_Bytes", -1, 1, strong | kMetaAlignAfter, 1},
                                    {2, "int", "size", 4, 2, strong, 0},
                                    {2, "UInt8", "data", 1, 3, strong, 0},
                                    {1, "StreamingInfo", "m_StreamData", -1, 4, kMetaChildAligns, 0},
                                    {2, "unsigned int", "offset", 4, 5, 0, 0},
                                    {2, "unsigned int", "size", 4, 6, 0, 0},
                                    {2, "string", "path", -1, 7, kMetaChildAligns, 0},
                                    {3, "Array", "Array", -1, 8, str | kMetaAlignAfter, 1},
                                    {4, "int", "size", 4, 9, str, 0},
                                    {4, "char", "data", 1, 10, str, 0},
                                });
}

TEST(TypeTreeBuilder, ObjectTreeWithReference)
{
    // The tables must exist before a class is registered, the base class is registered before the
    // class derived from it, and the runtime types are initialised once both are known. Only then
    // can an object be produced.
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
    ASSERT_TRUE(TargetThing::RegisterClass("Core"));
    InitializeAllRuntimeTypes();
    Object* object = ProduceObjectFromType(Object::GetClassRuntimeType(), TargetThing::GetClassRuntimeType(),
                                           0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    TargetThing& thing = *static_cast<TargetThing*>(object);

    TypeTree tree(kMemSerialization);
    TypeTreeAddChild(tree, TypeTreeRoot(tree)); // dropped by the build
    BuildObjectTypeTree(thing, tree, 0);
    // The root's size is 4 + 12 + 1 = 17, again without padding; the reference counts as 12, a
    // 4-byte file ID and an 8-byte path ID. The base class adds no nodes with these options, so
    // m_Value comes first.
    ExpectNodes(tree, {
                          {0, "TargetThing", "Base", 17, 0, kMetaChildAligns, 0},
                          {1, "int", "m_Value", 4, 1, 0, 0},
                          {1, "PPtr<TargetThing>", "m_Other", 12, 2, 0, 0},
                          {2, "int", "m_FileID", 4, 3, kMetaStringArray, 0},
                          {2, "SInt64", "m_PathID", 8, 4, kMetaStringArray, 0},
                          {1, "bool", "m_Enabled", 1, 5, kMetaAlignAfter, 0},
                      });
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 3);
    // Building replaces the nodes but keeps the memory label the tree was created with.
    EXPECT_EQ(tree.GetMemoryLabel(), kMemSerialization);
    // Measured from real addresses because offsetof is not guaranteed to work on a class like this
    // one, which has a base class and is not standard layout.
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 1)),
              static_cast<uint32_t>(reinterpret_cast<const char*>(&thing.m_Value) -
                                    reinterpret_cast<const char*>(&thing)));
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 0)), 0u);
    // The object goes first, while the tables and the registry that know it still exist.
    DeleteObjectInternal(object);
    DestroyObjectTablesAndTypeRegistry();
}
