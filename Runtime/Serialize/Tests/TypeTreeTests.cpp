/*
 * Checks with GoogleTest how a type tree keeps its nodes, names and byte offsets, and how trees
 * are copied and compared. A name is held as a 32-bit reference: with the top bit set, the rest is
 * an offset into the shared CommonStringBuffer; with it clear, it is an offset into the tree's own
 * m_StringBuffer. Several tests share a small six-node tree and address its nodes by position, so
 * the order in which the helper adds them matters. Other tests write the string buffer or node
 * fields directly to reach states that the store functions alone would not produce.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/CommonStringBuffer.h"

namespace
{
// Appends a child with the given names, byte size and meta flags.
TypeTreeIterator AddNode(TypeTree& tree, TypeTreeIterator parent, const char* type, const char* name,
                         int32_t byteSize = 4, uint32_t meta = 0)
{
    TypeTreeIterator it = TypeTreeAddChild(tree, parent);
    TypeTreeSetTypeName(tree, it, type);
    TypeTreeSetFieldName(tree, it, name);
    TypeTreeMutableNode(tree, it).m_ByteSize = byteSize;
    TypeTreeMutableNode(tree, it).m_MetaFlag = meta;
    return it;
}

// Base { m_Curve { Array { size, data } }, m_Name }
void BuildCurveTree(TypeTree& tree)
{
    // Nodes go in depth first, which gives m_Nodes the order Base 0, m_Curve 1, Array 2, size 3,
    // data 4, m_Name 5. CompareRules uses these positions as literals, and ByteOffsets relies on
    // m_Curve being node 1, so a node added in the middle here shifts both. The root iterator is
    // used again after four additions, so an iterator has to stay usable while the tree grows.
    TypeTreeIterator root = TypeTreeRoot(tree);
    TypeTreeSetTypeName(tree, root, "Thing");
    TypeTreeSetFieldName(tree, root, "Base");
    TypeTreeIterator curve = AddNode(tree, root, "vector", "m_Curve", -1);
    TypeTreeIterator array = AddNode(tree, curve, "Array", "Array", -1);
    TypeTreeMutableNode(tree, array).m_IsArray = 1;
    AddNode(tree, array, "int", "size");
    AddNode(tree, array, "float", "data");
    AddNode(tree, root, "int", "m_Name");
}

// Replaces the tree's own string buffer with every byte of the literal: its names separated by
// embedded zeros, the literal's terminating zero included.
template <size_t N>
void SetStringBuffer(TypeTree& tree, const char (&names)[N])
{
    // Taking the literal as an array keeps its full length: "m_A\0m_Field7" gives 13 bytes, where
    // a strlen would stop at 3. This bypasses TypeTreeStoreString and leaves the nodes alone, so
    // offsets they already hold now refer to the new bytes.
    tree.m_StringBuffer.assign(names, names + N);
}
} // namespace

TEST(CommonStringBuffer, OffsetsAreTheStoredOnes)
{
    struct Case
    {
        const char* text;
        size_t offset;
    };
    // Literal offsets pin the layout of the block. Inserting or reordering a string would shift
    // the later ones and change what an existing reference means.
    const Case cases[] = {{"AABB", 0},           {"int", 222},    {"m_Script", 490},
                          {"size", 795},         {"string", 840}, {"TypelessData", 894},
                          {"unsigned int", 934}, {"Type*", 1051}, {"m_CorrespondingSourceObject", 1093}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(CommonStringBuffer + c.offset, c.text);
        EXPECT_EQ(CommonStringOffset(c.text), c.offset) << c.text;
    }
    // The last string starts at 1093 and has 27 characters, so its own terminator is at 1120. One
    // more zero follows at 1121, giving 1122 bytes.
    EXPECT_EQ(sizeof(CommonStringBuffer), 1122u);
    EXPECT_EQ(CommonStringBuffer[1121], '\0');
    EXPECT_EQ(CommonStringBuffer[1120], '\0');
    size_t count = 0;
    // Each step skips a text and its terminator. The bound leaves out the extra zero at the end,
    // which would otherwise count as one more, empty, string.
    for (size_t pos = 0; pos < kCommonStringBufferSize - 1; pos += std::strlen(CommonStringBuffer + pos) + 1)
        ++count;
    EXPECT_EQ(count, 105u);
    // Compares addresses, not texts: the named constant has to point into the block itself.
    EXPECT_EQ(CommonString::kInt, CommonStringBuffer + 222);
    EXPECT_STREQ(CommonString::kPPtrMaterial, "PPtr<Material>");
    EXPECT_STREQ(CommonString::kUnsignedInt, "unsigned int");
}

TEST(TypeTree, NewTreeHoldsOnlyTheRoot)
{
    TypeTree tree;
    // An ASSERT, because the next line indexes the node array and must not run on an empty one.
    ASSERT_EQ(tree.NodeCount(), 1u);
    const TypeTreeNode& root = tree.m_Nodes[0];
    EXPECT_EQ(root.m_Version, 1);
    EXPECT_EQ(root.m_Level, 0);
    EXPECT_EQ(root.m_IsArray, 0);
    EXPECT_EQ(root.m_TypeStrOffset, 0u);
    EXPECT_EQ(root.m_NameStrOffset, 0u);
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, -1);
    EXPECT_EQ(root.m_MetaFlag, 0u);
    EXPECT_TRUE(tree.m_StringBuffer.empty());
    EXPECT_TRUE(tree.m_ByteOffsets.empty());
    EXPECT_EQ(tree.GetMemoryLabel(), kMemTypeTree);
    EXPECT_EQ(tree.m_Nodes.get_memory_label(), kMemTypeTree);
}

TEST(TypeTree, StringReferences)
{
    TypeTree tree;
    // 222 is 0xDE, so with the top bit set the reference to "int" is 0x800000DE. The empty string
    // resolves to the block's final zero, 1121 or 0x461, and so takes no space in the tree's own
    // buffer.
    EXPECT_EQ(TypeTreeStoreString(tree, "int"), 0x800000DEu);
    EXPECT_EQ(TypeTreeStoreString(tree, CommonString::kInt), 0x800000DEu);
    EXPECT_EQ(TypeTreeStoreString(tree, ""), 0x80000461u);
    EXPECT_TRUE(tree.m_StringBuffer.empty());

    TypeTreeIterator a = TypeTreeAddChild(tree, TypeTreeRoot(tree));
    TypeTreeIterator b = TypeTreeAddChild(tree, TypeTreeRoot(tree));
    TypeTreeSetFieldName(tree, a, "m_LocalPosition");
    TypeTreeSetFieldName(tree, b, "m_LocalPosition");
    EXPECT_EQ(a.GetNode().m_NameStrOffset, 0u);
    EXPECT_EQ(b.GetNode().m_NameStrOffset, 0u);
    // "m_LocalPosition" takes 15 characters and a zero, so the next text starts at 16. "m_Local"
    // then adds 8 bytes, and asking for the longer name again adds none.
    EXPECT_EQ(TypeTreeStoreString(tree, "m_Local"), 16u); // a prefix is not a match
    EXPECT_EQ(TypeTreeStoreString(tree, "m_LocalPosition"), 0u);
    EXPECT_EQ(tree.m_StringBuffer.size(), 16u + 8u);
    EXPECT_STREQ(b.Name(), "m_LocalPosition");
}

// Every common string, passed as a copy outside the block, takes its common reference; texts that only
// start or end like one, or differ in one byte, are the tree's own; a pointer into the block is taken
// at its offset whatever it points at.
TEST(TypeTree, CommonStringsAreFoundByTextAndOthersAreOwn)
{
    TypeTree tree;
    for (size_t pos = 0; pos < kCommonStringBufferSize - 1; pos += std::strlen(CommonStringBuffer + pos) + 1)
    {
        // The copy lives at another address, so the match can only come from comparing the text.
        // The overload with an explicit length has to give the same reference.
        const std::string copy = CommonStringBuffer + pos;
        ASSERT_EQ(TypeTreeStoreString(tree, copy.c_str()), uint32_t(pos) | kTypeTreeCommonStringBit) << copy;
        ASSERT_EQ(TypeTreeStoreString(tree, copy.c_str(), copy.size()),
                  uint32_t(pos) | kTypeTreeCommonStringBit)
            << copy;
    }
    EXPECT_TRUE(tree.m_StringBuffer.empty());
    EXPECT_EQ(TypeTreeStoreString(tree, CommonStringBuffer + 1), 1u | kTypeTreeCommonStringBit); // "ABB"
    const char* const own[] = {
        "intx", "in", "m_CorrespondingSourceObjecT", "m_CorrespondingSourceObject_", "AABB ", "unsigned in"};
    std::vector<uint32_t> references;
    for (const char* text : own)
    {
        references.push_back(TypeTreeStoreString(tree, text));
        EXPECT_EQ(references.back() & kTypeTreeCommonStringBit, 0u) << text;
        EXPECT_STREQ(TypeTreeGetString(tree, references.back()), text);
    }
    // Storing the same texts again through the length overload must return the first references
    // rather than append duplicates.
    for (size_t i = 0; i < std::size(own); ++i)
        EXPECT_EQ(TypeTreeStoreString(tree, own[i], std::strlen(own[i])), references[i]) << own[i];
    // A tail of one of the tree's own texts, passed from inside its buffer while the buffer grows.
    for (int i = 0; i < 64; ++i)
    {
        // The source text lies in the buffer that the call may reallocate, so it has to be read
        // correctly even if the storage moves. The m_Grow names keep the buffer growing between
        // rounds. Only the resulting text is checked, not the offset at which the tail ends up.
        const uint32_t tail = TypeTreeStoreString(tree, TypeTreeGetString(tree, references[2]) + 1 + (i % 8));
        EXPECT_STREQ(TypeTreeGetString(tree, tail), own[2] + 1 + (i % 8));
        TypeTreeStoreString(tree, ("m_Grow" + std::to_string(i)).c_str());
    }
}

TEST(TypeTree, OwnStringsAreStoredOnceAmongManyAndSurviveDirectBufferEdits)
{
    TypeTree tree;
    std::vector<uint32_t> references;
    for (int i = 0; i < 5000; ++i)
        references.push_back(TypeTreeStoreString(tree, ("m_Field" + std::to_string(i)).c_str()));
    const size_t size = tree.m_StringBuffer.size();
    // Looking the names up in reverse order must find all 5000 at their first offsets, and the
    // unchanged buffer size shows that nothing was appended.
    for (int i = 4999; i >= 0; --i)
    {
        const std::string name = "m_Field" + std::to_string(i);
        ASSERT_EQ(TypeTreeStoreString(tree, name.c_str()), references[size_t(i)]) << name;
        ASSERT_STREQ(TypeTreeGetString(tree, references[size_t(i)]), name.c_str());
    }
    EXPECT_EQ(tree.m_StringBuffer.size(), size);

    // The buffer replaced from outside (as a reader filling it from a file does): every answer
    // still names its own text, and texts already in the new buffer are found.
    SetStringBuffer(tree, "m_A\0m_Field7");
    // In the new buffer "m_A" and its zero fill bytes 0 to 3, so "m_Field7" is at 4. Before the
    // replacement it was at 63, after seven names of 9 bytes each; an answer remembered from then
    // would point past the 13 bytes now present.
    EXPECT_EQ(TypeTreeStoreString(tree, "m_Field7"), 4u);
    EXPECT_EQ(TypeTreeStoreString(tree, "m_A"), 0u);
    const uint32_t added = TypeTreeStoreString(tree, "m_Field4999");
    EXPECT_STREQ(TypeTreeGetString(tree, added), "m_Field4999");
    EXPECT_EQ(TypeTreeStoreString(tree, "m_Field4999"), added);

    TypeTree copy(tree);
    // The copied tree must find the name in the buffer it received; equal sizes show that the
    // lookup did not append it again.
    EXPECT_EQ(TypeTreeStoreString(copy, "m_Field7"), 4u);
    EXPECT_EQ(copy.m_StringBuffer.size(), tree.m_StringBuffer.size());
}

TEST(TypeTree, BadReferencesReadAsEmpty)
{
    TypeTree tree;
    TypeTreeStoreString(tree, "abc");
    EXPECT_STREQ(TypeTreeGetString(tree, 0), "abc");
    // "abc" and its zero occupy offsets 0 to 3, so 4 is the first offset past the end. The 5000
    // below is likewise past the 1122 bytes of the common block.
    EXPECT_STREQ(TypeTreeGetString(tree, 4), "");
    EXPECT_STREQ(TypeTreeGetString(tree, 0x7FFFFFFF), "");
    EXPECT_STREQ(TypeTreeGetString(tree, 0x80000000u | 5000u), "");
    // A buffer without its final zero byte (as a corrupt file could give) never reads past its end.
    tree.m_StringBuffer.push_back('x');
    // Offset 4 is now inside the buffer but no zero follows the 'x', so the result is the empty
    // string, not "x".
    EXPECT_STREQ(TypeTreeGetString(tree, 4), "");
}

TEST(TypeTree, AddChildLevelsAndDefaults)
{
    TypeTree tree;
    TypeTreeIterator child = TypeTreeAddChild(tree, TypeTreeRoot(tree));
    TypeTreeIterator grandChild = TypeTreeAddChild(tree, child);
    EXPECT_EQ(child.GetNode().m_Level, 1);
    EXPECT_EQ(grandChild.GetNode().m_Level, 2);
    EXPECT_EQ(grandChild.GetNode().m_ByteSize, -1);
    EXPECT_EQ(grandChild.GetNode().m_Index, -1);
    EXPECT_EQ(grandChild.GetNode().m_Version, 1);
    EXPECT_EQ(tree.NodeCount(), 3u);

    TypeTree other;
    EXPECT_TRUE(TypeTreeAddChild(other, child).IsNull()); // not a node of `other`
}

TEST(TypeTree, Navigation)
{
    TypeTree tree;
    BuildCurveTree(tree);
    TypeTreeIterator root = TypeTreeRoot(tree);
    TypeTreeIterator curve = root.FirstChild();
    EXPECT_STREQ(curve.Name(), "m_Curve");
    EXPECT_STREQ(curve.Type(), "vector");
    TypeTreeIterator name = curve.Next();
    EXPECT_STREQ(name.Name(), "m_Name");
    EXPECT_TRUE(name.Next().IsNull());
    // Iterators compare equal when they stand for the same node, even when reached by different
    // routes.
    EXPECT_EQ(root.LastChild(), name);
    EXPECT_EQ(name.Parent(), root);
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_TRUE(name.FirstChild().IsNull());

    TypeTreeIterator array = curve.FirstChild();
    TypeTreeIterator data = array.LastChild();
    EXPECT_STREQ(data.Name(), "data");
    EXPECT_EQ(data.Parent(), array);
    EXPECT_EQ(data.Parent().Parent(), curve);
    EXPECT_TRUE(data.Next().IsNull()); // the scan stops at the shallower m_Name

    EXPECT_EQ(TypeTreeFindChildByPath(root, "m_Curve.Array"), array);
    EXPECT_EQ(TypeTreeFindChildByPath(root, "m_Curve.Array.data"), data);
    EXPECT_EQ(TypeTreeFindChildByPath(root, "m_Name"), name);
    // Each part between dots must equal a whole field name; a leading piece such as "Arr" for
    // "Array" finds nothing.
    EXPECT_TRUE(TypeTreeFindChildByPath(root, "m_Curve.Arr").IsNull());
    EXPECT_TRUE(TypeTreeFindChildByPath(root, "m_Cur").IsNull());
    EXPECT_TRUE(TypeTreeFindChildByPath(root, "m_Curve.Array.data.x").IsNull());
    EXPECT_TRUE(TypeTreeFindChildByPath(root, "data").IsNull()); // children only, not descendants
    EXPECT_TRUE(TypeTreeIterator().FirstChild().IsNull());
}

TEST(TypeTree, ByteOffsets)
{
    TypeTree tree;
    BuildCurveTree(tree);
    TypeTreeIterator name = TypeTreeFindChildByPath(TypeTreeRoot(tree), "m_Name");
    TypeTreeIterator curve = TypeTreeRoot(tree).FirstChild();
    EXPECT_EQ(TypeTreeGetByteOffset(name), kTypeTreeNoByteOffset);
    TypeTreeSetByteOffset(tree, curve, 8);
    // The offsets array grows only as far as the node being set: m_Curve is node 1, so the size
    // becomes 2 and entry 0 is filled with the "no offset" value. m_Name, node 5, is still beyond
    // it.
    ASSERT_EQ(tree.m_ByteOffsets.size(), 2u);
    EXPECT_EQ(tree.m_ByteOffsets[0], kTypeTreeNoByteOffset); // gap filled
    EXPECT_EQ(TypeTreeGetByteOffset(curve), 8u);
    EXPECT_EQ(TypeTreeGetByteOffset(name), kTypeTreeNoByteOffset); // beyond the array
    TypeTreeSetByteOffset(tree, name, 24);
    EXPECT_EQ(TypeTreeGetByteOffset(name), 24u);
    // This is Array, node 2, which lies in the gap filled when the offset of node 5 was set.
    EXPECT_EQ(TypeTreeGetByteOffset(name.Parent().FirstChild().FirstChild()), kTypeTreeNoByteOffset);
}

TEST(TypeTree, AssignCopiesEverything)
{
    TypeTree source;
    BuildCurveTree(source);
    TypeTreeSetByteOffset(source, TypeTreeRoot(source).FirstChild(), 12);
    // The target starts with a different memory label, to show that both assignment and Reset keep
    // the target's own label.
    TypeTree copy(kMemSerialization);
    TypeTreeAssign(copy, source);
    EXPECT_EQ(copy.NodeCount(), source.NodeCount());
    EXPECT_EQ(copy.m_StringBuffer.size(), source.m_StringBuffer.size());
    EXPECT_TRUE(CompareTypeTrees(TypeTreeRoot(copy), TypeTreeRoot(source)));
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeRoot(copy).FirstChild()), 12u);
    EXPECT_EQ(copy.GetMemoryLabel(), kMemSerialization);
    EXPECT_STREQ(TypeTreeRoot(copy).Type(), "Thing");
    // Compares pointers: the texts are equal but must sit in separate buffers.
    EXPECT_NE(TypeTreeRoot(copy).Type(), TypeTreeRoot(source).Type()); // own storage

    copy.Reset();
    EXPECT_EQ(copy.NodeCount(), 1u);
    EXPECT_TRUE(copy.m_StringBuffer.empty());
    EXPECT_EQ(copy.GetMemoryLabel(), kMemSerialization);
}

TEST(TypeTree, CompareRules)
{
    struct Case
    {
        const char* what;
        void (*change)(TypeTree&);
        bool expected;
    };
    // Each case makes one change to the second of two identical trees. Index, array flag and the
    // meta bits 0x1 and 0x8000 do not affect equality; meta bit 0x4000, byte size, version, names
    // and the number of children do.
    const Case cases[] = {
        {"same", [](TypeTree&) {}, true},
        {"index", [](TypeTree& t) { t.m_Nodes[3].m_Index = 42; }, true},
        {"meta 0x1", [](TypeTree& t) { t.m_Nodes[3].m_MetaFlag |= kMetaStringArray; }, true},
        {"meta 0x8000", [](TypeTree& t) { t.m_Nodes[1].m_MetaFlag |= kMetaChildAligns; }, true},
        {"array flag", [](TypeTree& t) { t.m_Nodes[4].m_IsArray = 1; }, true},
        {"meta 0x4000", [](TypeTree& t) { t.m_Nodes[3].m_MetaFlag |= kMetaAlignAfter; }, false},
        {"byte size", [](TypeTree& t) { t.m_Nodes[4].m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.m_Nodes[0].m_Version = 2; }, false},
        {"field name", [](TypeTree& t) { TypeTreeSetFieldName(t, TypeTreeIterator(&t, 5), "m_Other"); },
         false},
        {"type name", [](TypeTree& t) { TypeTreeSetTypeName(t, TypeTreeIterator(&t, 4), "double"); }, false},
        {"extra child", [](TypeTree& t) { AddNode(t, TypeTreeRoot(t), "int", "m_Extra"); }, false},
        {"extra grandchild", [](TypeTree& t) { AddNode(t, TypeTreeIterator(&t, 5), "int", "x"); }, false},
    };
    for (const Case& c : cases)
    {
        TypeTree a;
        TypeTree b;
        BuildCurveTree(a);
        BuildCurveTree(b);
        c.change(b);
        EXPECT_EQ(CompareTypeTrees(TypeTreeRoot(a), TypeTreeRoot(b)), c.expected) << c.what;
        // Swapping the arguments catches a comparison that walks only the first tree's children
        // and misses an extra one in the second.
        EXPECT_EQ(CompareTypeTrees(TypeTreeRoot(b), TypeTreeRoot(a)), c.expected) << c.what;
    }
}

TEST(TypeTree, CompareUsesTextsNotReferences)
{
    // The same name stored as a common string in one tree and in the own buffer of another.
    TypeTree a;
    TypeTree b;
    TypeTreeSetTypeName(a, TypeTreeRoot(a), "Thing");
    SetStringBuffer(b, "Thing");
    b.m_Nodes[0].m_TypeStrOffset = 0;
    // The field names were never set, so both roots still have name offset 0 and read "Thing"
    // there too, which makes them equal.
    EXPECT_TRUE(CompareTypeTrees(TypeTreeRoot(a), TypeTreeRoot(b)));
    TypeTreeSetFieldName(a, TypeTreeRoot(a), "int");
    SetStringBuffer(b, "Thing\0int");
    // "Thing" and its zero take 6 bytes, so "int" starts at 6. The first tree holds the same name
    // as common reference 0x800000DE, so comparing the raw references would report a difference.
    b.m_Nodes[0].m_NameStrOffset = 6;
    EXPECT_TRUE(CompareTypeTrees(TypeTreeRoot(a), TypeTreeRoot(b)));
}

TEST(TypeTree, NormalizeIntName)
{
    // CommonStringOffset returns a bare offset; the top bit has to be added to make it a
    // reference.
    const uint32_t sint32 = static_cast<uint32_t>(CommonStringOffset("SInt32")) | kTypeTreeCommonStringBit;
    const uint32_t uint32 = static_cast<uint32_t>(CommonStringOffset("UInt32")) | kTypeTreeCommonStringBit;
    EXPECT_EQ(TypeTreeNormalizeIntName(sint32), 0x800000DEu);
    EXPECT_STREQ(CommonStringBuffer + (TypeTreeNormalizeIntName(uint32) & kTypeTreeStringOffsetMask),
                 "unsigned int");
    // A name already in its normal form comes back unchanged.
    EXPECT_EQ(TypeTreeNormalizeIntName(0x800000DEu), 0x800000DEu);
    // An own-buffer offset that happens to equal the SInt32 offset is not the common string.
    EXPECT_EQ(TypeTreeNormalizeIntName(sint32 & kTypeTreeStringOffsetMask),
              sint32 & kTypeTreeStringOffsetMask);
}
