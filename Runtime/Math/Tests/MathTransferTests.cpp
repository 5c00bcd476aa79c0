/*
 * Type trees are built for the vector, quaternion and matrix types and compared node by node with
 * the expected names, types, levels and sizes. The matrix also has its byte offsets checked, since
 * its fields are listed by row but lie in memory by column.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
template <class T>
void ExpectFloatFields(const char* typeName, const std::vector<std::string>& names)
{
    T value{};
    TypeTree tree;
    BuildTypeTreeOf(value, "Base", tree, 0);
    // One node per field plus the root. It is an assert because the loop below indexes nodes up to
    // names.size().
    ASSERT_EQ(tree.NodeCount(), names.size() + 1);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), typeName);
    EXPECT_NE(tree.m_Nodes[0].m_TypeStrOffset & 0x80000000u, 0u)
        << typeName << " is stored as a common string";
    EXPECT_EQ(root.GetNode().m_ByteSize, int32_t(sizeof(float) * names.size()));
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Node 0 is the root, so field i is node i + 1.
        TypeTreeIterator it(&tree, i + 1);
        EXPECT_STREQ(it.Name(), names[i].c_str());
        EXPECT_STREQ(it.Type(), "float");
        EXPECT_EQ(it.GetNode().m_Level, 1);
    }
}

TEST(MathTransfer, VectorAndQuaternionTypeTrees)
{
    ExpectFloatFields<Vector2f>("Vector2f", {"x", "y"});
    ExpectFloatFields<Vector3f>("Vector3f", {"x", "y", "z"});
    ExpectFloatFields<Vector4f>("Vector4f", {"x", "y", "z", "w"});
    ExpectFloatFields<Quaternionf>("Quaternionf", {"x", "y", "z", "w"});
}

TEST(MathTransfer, MatrixFieldsAreRowByRowOverColumnMajorMemory)
{
    ExpectFloatFields<Matrix4x4f>("Matrix4x4f", {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                 "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"});
    Matrix4x4f m{};
    TypeTree tree;
    BuildTypeTreeOf(m, "Base", tree, 0);
    // e01 is row 0, column 1: float index 4.
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 2)), 4 * sizeof(float));
    // The node index is 1 + row * 4 + column, the float index row + column * 4. So e10 is node 5
    // but float 1; the two orders agree only on the diagonal, as for e33.
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 5)), 1 * sizeof(float)) << "e10";
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeIterator(&tree, 16)), 15 * sizeof(float)) << "e33";
}
} // namespace
