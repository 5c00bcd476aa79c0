// Type trees of script classes: every field shape's node subtree against a literal node list (type and
// field names, byte sizes, meta flags, versions), byte offsets inside the described instance, what
// generation does to the instance, and reference type names of any length.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Serialization/Tests/CheckedReadFixtures.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace typetreetests
{
// A referenced class whose name is far longer than any fixed buffer would hold.
struct VeryLongNamedTarget : RazezAraruz::GameObject
{
    SCRIPTING_OBJECT(VeryLongNamedTarget, RazezAraruz::GameObject)
};
// The member list lives in one .inc file that is included three times, each time after defining a
// different SCRIPTING_MEMBERS_ macro: here to declare the members, further down to define them and
// to register them. A member added to the list therefore reaches all three places together.
struct LongReferenceScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LongReferenceScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/LongReferenceScript.members.inc"
};

// A macro rather than a constant, because the test at the end joins it into an expected string and
// also takes its sizeof at compile time. The compiler joins the two adjacent literals into one
// name of 97 + 49 = 146 characters.
#define LONG_CLASS_NAME                                                                                      \
    "TargetWithAVeryLongNameThatKeepsGoingWellPastOneHundredAndTwentyCharactersSoThatAFixedBufferWould"      \
    "CutItSomewhereInTheMiddleOfTheWordsThatFollowHere"
} // namespace typetreetests

using checkedreadfixture::kCheckedReadAssembly;
using typetreetests::LongReferenceScript;
using typetreetests::VeryLongNamedTarget;

// The registered name is the long literal, not the C++ type name, so the long text is what a
// reference to this class has to show. The body is empty because the class registers no members.
SCRIPTING_CLASS(VeryLongNamedTarget, "CheckedReadFixture", LONG_CLASS_NAME, kCheckedReadAssembly) {}

namespace typetreetests
{
#define SCRIPTING_MEMBERS_DEFINE LongReferenceScript
#include "Runtime/Mono/Serialization/Tests/LongReferenceScript.members.inc"
} // namespace typetreetests

// Registration sits outside the namespace, so the using directive in the body brings the
// namespace's names into reach of the included list.
SCRIPTING_CLASS(LongReferenceScript, "CheckedReadFixture", "LongReferenceScript", kCheckedReadAssembly)
{
    using namespace typetreetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/LongReferenceScript.members.inc"
}

namespace
{
using namespace checkedreadfixture;
using TypeTreeConvertersTest = CheckedReadTest;

// Builds 17 lines: the matrix node and its 16 elements, row by row (e00, e01, e02 and so on). This
// is the order of the nodes, which differs from the order of the floats in memory that the offset
// test checks.
std::vector<std::string> MatrixLines()
{
    std::vector<std::string> lines{"1 Matrix4x4f matrix 64 0x0 v1"};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            lines.push_back("2 float e" + std::to_string(row) + std::to_string(column) + " 4 0x0 v1");
    return lines;
}

// One row of the table below: a field of TreeScript and the subtree its node must give.
struct FieldCase
{
    const char* field;
    std::vector<std::string> lines; // the whole subtree, or only its first lines when headOnly
    bool headOnly;
};

TEST_F(TypeTreeConvertersTest, EveryFieldShapeGivesItsStoredNodes)
{
    ScriptingClassPtr klass = ClassOf("TreeScript");
    ASSERT_NE(klass, nullptr);
    ScriptingObjectPtr instance = NewInstance("TreeScript");
    ASSERT_NE(instance, nullptr);
    TypeTree tree;
    BuildManagedTypeTree(tree, instance, klass);

    // Each line reads: depth, type, name, byte size, meta flags in hex, version. A fixed size is
    // the sum of the children, as in target: 4 for m_FileID plus 8 for m_PathID gives 12. A node
    // that holds an array, directly or deeper down, has size -1, which is why holder is -1 while
    // payload is 4.
    const FieldCase cases[] = {
        {"flag", {"1 UInt8 flag 1 0x4100 v1"}, false},
        {"count", {"1 int count 4 0x0 v1"}, false},
        {"matrix", MatrixLines(), false},
        {"gradient", {"1 Gradient gradient 166 0x8000 v2"}, true},
        {"position",
         {"1 Vector3f position 12 0x200000 v1", "2 float x 4 0x200000 v1", "2 float y 4 0x200000 v1",
          "2 float z 4 0x200000 v1"},
         false},
        {"values",
         {"1 vector values -1 0x8000 v1", "2 Array Array -1 0x4000 v1", "3 int size 4 0x0 v1",
          "3 int data 4 0x0 v1"},
         false},
        {"target",
         {"1 PPtr<$GameObject> target 12 0x0 v1", "2 int m_FileID 4 0x1 v1", "2 SInt64 m_PathID 8 0x1 v1"},
         false},
        {"targets",
         {"1 vector targets -1 0x0 v1", "2 Array Array -1 0x0 v1", "3 int size 4 0x0 v1",
          "3 PPtr<$GameObject> data 12 0x0 v1", "4 int m_FileID 4 0x1 v1", "4 SInt64 m_PathID 8 0x1 v1"},
         false},
        {"payload", {"1 Payload payload 4 0x0 v1", "2 int a 4 0x0 v1"}, false},
        {"payloads",
         {"1 Payload payloads -1 0x0 v1", "2 Array Array -1 0x0 v1", "3 int size 4 0x0 v1",
          "3 Payload data 4 0x0 v1", "4 int a 4 0x0 v1"},
         false},
        {"holder",
         {"1 ShortBufferHolder holder -1 0x8000 v1", "2 vector values -1 0x800c000 v1",
          "3 Array Array -1 0x8004000 v1", "4 int size 4 0x8000000 v1", "4 SInt16 data 2 0x8000000 v1"},
         false},
        {"label",
         {"1 string label -1 0x8000 v1", "2 Array Array -1 0x4001 v1", "3 int size 4 0x1 v1",
          "3 char data 1 0x1 v1"},
         false},
        {"tint", {"1 ColorRGBA tint 4 0x0 v2", "2 unsigned int rgba 4 0x1 v1"}, false},
        {"mask", {"1 BitField mask 4 0x0 v2", "2 unsigned int m_Bits 4 0x400001 v1"}, false},
    };
    for (const FieldCase& c : cases)
    {
        SCOPED_TRACE(c.field);
        std::vector<std::string> actual = DescribeField(tree, c.field);
        // Cuts only a longer result. A subtree with fewer lines than expected stays as it is and
        // fails the comparison.
        if (c.headOnly && actual.size() > c.lines.size())
            actual.resize(c.lines.size());
        EXPECT_EQ(actual, c.lines);
    }
    // The table covers only the fields, so the flag that has to reach the root is checked here.
    EXPECT_NE(TypeTreeRoot(tree).GetNode().m_MetaFlag & kMetaChildAligns, 0u) << "the Boolean's alignment";
}

TEST_F(TypeTreeConvertersTest, ValuesRecordTheirOffsetsInTheInstanceAndTemporariesNone)
{
    ScriptingClassPtr klass = ClassOf("TreeScript");
    ScriptingObjectPtr instance = NewInstance("TreeScript");
    ASSERT_NE(instance, nullptr);
    TypeTree tree;
    BuildManagedTypeTree(tree, instance, klass);
    // Takes a dotted path, so a child such as position.z can be looked up from the root.
    auto offsetOf = [&](const char* path)
    { return TypeTreeGetByteOffset(TypeTreeRoot(tree).FindChild(path)); };
    // Expected offsets come from the class's own field data, so the test doesn't depend on where
    // the fields happen to lie in the instance.
    auto fieldOffset = [&](const char* name)
    { return static_cast<uint32_t>(ManagedFieldOffset(ScriptingClassGetFieldByName(klass, name))); };
    EXPECT_EQ(offsetOf("count"), fieldOffset("count"));
    // The matrix lies column by column: e01 (row 0, column 1) is the fifth float, e10 the second.
    EXPECT_EQ(offsetOf("matrix.e01"), fieldOffset("matrix") + 16);
    EXPECT_EQ(offsetOf("matrix.e10"), fieldOffset("matrix") + 4);
    // z is the third float, so it lies 2 * 4 = 8 bytes into the vector.
    EXPECT_EQ(offsetOf("position.z"), fieldOffset("position") + 8);
    EXPECT_EQ(offsetOf("label"), kTypeTreeNoByteOffset);
    EXPECT_EQ(offsetOf("values"), kTypeTreeNoByteOffset);
    EXPECT_EQ(offsetOf("target"), kTypeTreeNoByteOffset);
}

// Building a tree can change the instance it is given: payload is set afterwards, while the arrays
// and the string stay null. The element nodes of payloads therefore have to come from the element
// type, not from an existing array.
TEST_F(TypeTreeConvertersTest, ANullSerializableClassFieldGetsItsInstanceAndArraysAreNotMade)
{
    ScriptingClassPtr klass = ClassOf("TreeScript");
    auto* instance = reinterpret_cast<TreeScript*>(NewInstance("TreeScript"));
    ASSERT_NE(instance, nullptr);
    TypeTree tree;
    BuildManagedTypeTree(tree, instance, klass);
    // Must stop the test on null, as the next line asks the object for its class.
    ASSERT_NE(instance->payload, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(instance->payload), ClassOf("Payload"));
    EXPECT_EQ(instance->values, nullptr);
    EXPECT_EQ(instance->payloads, nullptr);
    EXPECT_EQ(instance->label, nullptr);
}

// With a null instance the tree has to be built from the class alone, and it must still have the
// same nodes.
TEST_F(TypeTreeConvertersTest, AClassTreeWithoutAnInstanceMatchesTheInstancesTree)
{
    ScriptingClassPtr klass = ClassOf("TreeScript");
    TypeTree withInstance;
    BuildManagedTypeTree(withInstance, NewInstance("TreeScript"), klass);
    TypeTree withoutInstance;
    BuildManagedTypeTree(withoutInstance, nullptr, klass);
    EXPECT_TRUE(CompareTypeTrees(TypeTreeRoot(withInstance), TypeTreeRoot(withoutInstance)));
    EXPECT_EQ(withInstance.NodeCount(), withoutInstance.NodeCount());
}

TEST_F(TypeTreeConvertersTest, GenerationRunsNoSerializationCallback)
{
    TypeTree tree;
    BuildManagedTypeTree(tree, NewInstance("ReferenceScript"), ClassOf("ReferenceScript"));
    // Shows that a tree was really built, since the zero counts below would also hold if
    // generation had done nothing.
    EXPECT_FALSE(DescribeField(tree, "count").empty());
    EXPECT_EQ(Callbacks().before, 0);
    EXPECT_EQ(Callbacks().after, 0);
}

TEST_F(TypeTreeConvertersTest, ReferenceTypeNamesKeepLongClassNamesWhole)
{
    ScriptingClassPtr klass = ClassOf("LongReferenceScript");
    ASSERT_NE(klass, nullptr);
    TypeTree tree;
    BuildManagedTypeTree(tree, nullptr, klass);
    const std::vector<std::string> lines = DescribeField(tree, "target");
    // Guards lines[0], which would be undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string("1 PPtr<$") + LONG_CLASS_NAME + "> target 12 0x0 v1");
    // sizeof counts the terminating zero, so the value is 147. The assertion stops the build if
    // someone shortens the name until the test no longer proves anything.
    static_assert(sizeof(LONG_CLASS_NAME) > 140, "longer than a 128-byte buffer would hold");
}
} // namespace
