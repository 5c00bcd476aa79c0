/*
 * Checks the type trees that the managed-field generators append through a TypeTreeBuilder.
 * BuildUnderRoot runs one generator below a root node, Rows flattens the finished tree depth
 * first, and the tests compare the rows with an expected list, so levels, order, sizes and array
 * flags are checked together. Within a test one ManagedFieldTypeTreeInfo is changed between
 * builds, so a member left set carries over into the next tree.
 */
#include "Runtime/Serialize/ManagedTypeTree.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// (level, type name, field name, byte size, array flag) of every node, depth first.
struct NodeRow
{
    int level;
    std::string type;
    std::string name;
    int32_t byteSize;
    int arrayFlag;
    bool operator==(const NodeRow& o) const
    {
        return level == o.level && type == o.type && name == o.name && byteSize == o.byteSize &&
               arrayFlag == o.arrayFlag;
    }
};

// Lets gtest print a mismatching row as text, for example {2 int m_FileID 4 0}, instead of a dump
// of its bytes.
std::ostream& operator<<(std::ostream& out, const NodeRow& row)
{
    return out << "{" << row.level << " " << row.type << " " << row.name << " " << row.byteSize << " "
               << row.arrayFlag << "}";
}

std::vector<NodeRow> Rows(const TypeTree& tree)
{
    std::vector<NodeRow> rows;
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        rows.push_back({node.m_Level, it.Type(), it.Name(), node.m_ByteSize, node.m_IsArray});
    }
    return rows;
}

// Runs one generator below a root node, as the field serializer does inside a script's tree.
template <class Generate>
TypeTree BuildUnderRoot(Generate generate)
{
    // Declared before the builder that fills it, so it outlives the builder. BeginTransfer and
    // EndTransfer must pair up around the generator, so that its nodes land at level 1 and deeper
    // and the root's size covers them.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    generate(builder);
    builder.EndTransfer();
    return tree;
}

void DescribeTwoInts(TypeTreeBuilder& builder, void*)
{
    // The values play no part in the tree; the types, names and order do. Two 4-byte ints make the
    // enclosing object 8 bytes.
    int32_t a = 0, b = 0;
    builder.Transfer(a, "m_A");
    builder.Transfer(b, "m_B");
}

TEST(ManagedTypeTree, ReferenceAndReferenceList)
{
    ManagedFieldTypeTreeInfo field;
    field.fieldName = "m_Enemy";
    field.className = "Enemy";
    const TypeTree reference =
        BuildUnderRoot([&](TypeTreeBuilder& b) { TransferManagedReferenceTypeTree(b, field); });
    // Sizes add up from the leaves: 4 + 8 gives 12 for the reference, and 12 again for the root,
    // which has no other child.
    const std::vector<NodeRow> expectedReference = {
        {0, "MonoBehaviour", "Base", 12, 0},
        {1, "PPtr<$Enemy>", "m_Enemy", 12, 0},
        {2, "int", "m_FileID", 4, 0},
        {2, "SInt64", "m_PathID", 8, 0},
    };
    EXPECT_EQ(Rows(reference), expectedReference);
    // Nodes are indexed depth first, so index 2 is m_FileID.
    EXPECT_EQ(TypeTreeIterator(&reference, 2).GetNode().m_MetaFlag & 0x1u, 0x1u) << "the pair carries 0x1";

    field.fieldName = "m_Enemies";
    const TypeTree list =
        BuildUnderRoot([&](TypeTreeBuilder& b) { TransferManagedReferenceListTypeTree(b, field); });
    // An array has no fixed length, so its node has size -1, and that spreads to the vector and
    // the root above it. The data node describes one element and keeps its fixed 12.
    const std::vector<NodeRow> expectedList = {
        {0, "MonoBehaviour", "Base", -1, 0}, {1, "vector", "m_Enemies", -1, 0},
        {2, "Array", "Array", -1, 1},        {3, "int", "size", 4, 0},
        {3, "PPtr<$Enemy>", "data", 12, 0},  {4, "int", "m_FileID", 4, 0},
        {4, "SInt64", "m_PathID", 8, 0},
    };
    EXPECT_EQ(Rows(list), expectedList);
}

TEST(ManagedTypeTree, EmbeddedObjectsAndTheirArrays)
{
    ManagedFieldTypeTreeInfo field;
    field.className = "Stats";
    field.describeFields = &DescribeTwoInts;
    const TypeTree object =
        BuildUnderRoot([&](TypeTreeBuilder& b) { TransferManagedObjectTypeTree(b, field, "m_Stats", 0); });
    const std::vector<NodeRow> expectedObject = {
        {0, "MonoBehaviour", "Base", 8, 0},
        {1, "Stats", "m_Stats", 8, 0},
        {2, "int", "m_A", 4, 0},
        {2, "int", "m_B", 4, 0},
    };
    EXPECT_EQ(Rows(object), expectedObject);

    field.className = nullptr;
    field.describeFields = nullptr;
    const TypeTree unknown =
        BuildUnderRoot([&](TypeTreeBuilder& b) { TransferManagedObjectTypeTree(b, field, "m_Data", 0); });
    // With neither a class name nor a callback, the node still appears, under a fallback type name
    // and with size 0.
    EXPECT_EQ(Rows(unknown)[1], (NodeRow{1, "Generic Mono", "m_Data", 0, 0}));

    field.className = "Stats";
    field.describeFields = &DescribeTwoInts;
    const TypeTree array =
        BuildUnderRoot([&](TypeTreeBuilder& b) { TransferManagedObjectArrayTypeTree(b, field); });
    // Unlike the reference list, the object array puts its Array node straight below the root,
    // with no vector node around it.
    const std::vector<NodeRow> expectedArray = {
        {0, "MonoBehaviour", "Base", -1, 0}, {1, "Array", "Array", -1, 1}, {2, "int", "size", 4, 0},
        {2, "Stats", "data", 8, 0},          {3, "int", "m_A", 4, 0},      {3, "int", "m_B", 4, 0},
    };
    EXPECT_EQ(Rows(array), expectedArray);
}
} // namespace
