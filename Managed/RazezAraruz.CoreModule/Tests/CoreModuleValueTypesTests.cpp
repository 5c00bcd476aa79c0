// The core module's engine value types: their class records have the native sizes and their members
// lie in stream order, and a constructed RectOffset owns a zeroed record of its own.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
// What one engine struct must look like in the class registry. The two lists run in parallel:
// offsets[i] belongs to fields[i].
struct ValueTypeCase
{
    const char* name;
    std::size_t size;
    // May name a selection: Matrix4x4 lists four of its sixteen members and Keyframe three, while
    // the total size still covers the rest.
    std::vector<const char*> fields;  // in stream order
    std::vector<std::size_t> offsets; // in the unboxed value
};

// GoogleTest finds this overload through the argument's namespace and prints the short name for a
// failing case instead of a dump of its bytes.
void PrintTo(const ValueTypeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds no state; each case in the list below runs as a test of its own and is read with GetParam.
class ValueTypeLayout : public ::testing::TestWithParam<ValueTypeCase>
{
};

TEST_P(ValueTypeLayout, RecordHasTheNativeSizeAndStreamOrder)
{
    const ValueTypeCase& c = GetParam();
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kCoreModuleFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* klass = scripting::ClassFromName(image, "RazezAraruz", c.name);
    ASSERT_NE(klass, nullptr) << c.name;
    EXPECT_TRUE(scripting::ClassIsValueType(klass));
    // The size without a header, which is the stride in an array. The boxed instance below adds
    // the header, so a Vector3 takes 12 bytes in an array and kBoxedDataOffset + 12 as an object.
    EXPECT_EQ(scripting::ClassArrayElementSize(klass), c.size);
    EXPECT_EQ(scripting::ClassInstanceSize(klass), scripting::kBoxedDataOffset + c.size);
    // The loop indexes both lists by the length of the first, so a case with uneven lists must
    // stop here.
    ASSERT_EQ(c.fields.size(), c.offsets.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, c.fields[i]);
        ASSERT_NE(field, nullptr) << c.name << "." << c.fields[i];
        // The registry counts from the start of the boxed object and the case from the start of
        // the value: z of Vector3 is listed as 8 and must be found at kBoxedDataOffset + 8.
        EXPECT_EQ(scripting::FieldGetOffset(field), scripting::kBoxedDataOffset + c.offsets[i])
            << c.name << "." << c.fields[i];
    }
}

// The last argument names each test after its struct, so the names must be unique and fit for a
// test name. In Matrix4x4, m33 is the sixteenth float, hence 15 * 4 = 60.
INSTANTIATE_TEST_SUITE_P(
    CoreModule, ValueTypeLayout,
    ::testing::Values(
        ValueTypeCase{"Vector2", 8, {"x", "y"}, {0, 4}},
        ValueTypeCase{"Vector3", 12, {"x", "y", "z"}, {0, 4, 8}},
        ValueTypeCase{"Vector4", 16, {"x", "y", "z", "w"}, {0, 4, 8, 12}},
        ValueTypeCase{"Vector2Int", 8, {"m_X", "m_Y"}, {0, 4}},
        ValueTypeCase{"Vector3Int", 12, {"m_X", "m_Y", "m_Z"}, {0, 4, 8}},
        ValueTypeCase{"Quaternion", 16, {"x", "y", "z", "w"}, {0, 4, 8, 12}},
        ValueTypeCase{"Color", 16, {"r", "g", "b", "a"}, {0, 4, 8, 12}},
        ValueTypeCase{"Color32", 4, {"r", "g", "b", "a"}, {0, 1, 2, 3}},
        ValueTypeCase{"Rect", 16, {"m_XMin", "m_YMin", "m_Width", "m_Height"}, {0, 4, 8, 12}},
        ValueTypeCase{"RectInt", 16, {"m_XMin", "m_YMin", "m_Width", "m_Height"}, {0, 4, 8, 12}},
        ValueTypeCase{"Bounds", 24, {"m_Center", "m_Extents"}, {0, 12}},
        ValueTypeCase{"BoundsInt", 24, {"m_Position", "m_Size"}, {0, 12}},
        // Column by column: m01 (row 0, column 1) is the fifth float.
        ValueTypeCase{"Matrix4x4", 64, {"m00", "m10", "m01", "m33"}, {0, 4, 16, 60}},
        ValueTypeCase{"LayerMask", 4, {"m_Mask"}, {0}}, ValueTypeCase{"PropertyName", 4, {"id"}, {0}},
        ValueTypeCase{"Keyframe", 28, {"m_Time", "m_WeightedMode", "m_OutWeight"}, {0, 16, 24}}),
    [](const ::testing::TestParamInfo<ValueTypeCase>& info) { return std::string(info.param.name); });

TEST(CoreModuleRectOffset, ConstructorGivesAZeroedRecordOfItsOwn)
{
    // Shared by both constructions and checked once after them, before either object is used.
    scripting::Exception* exception = nullptr;
    auto* a = static_cast<RazezAraruz::RectOffset*>(
        scripting::ObjectNewConstructed(RazezAraruz::RectOffset::ManagedClass(), &exception));
    auto* b = static_cast<RazezAraruz::RectOffset*>(
        scripting::ObjectNewConstructed(RazezAraruz::RectOffset::ManagedClass(), &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // An assertion, because the four values are read through this pointer below.
    ASSERT_NE(a->m_Ptr, nullptr);
    // Two objects must not share a record, or setting a margin on one would change the other.
    EXPECT_NE(a->m_Ptr, b->m_Ptr);
    EXPECT_EQ(a->m_Ptr->m_Left, 0);
    EXPECT_EQ(a->m_Ptr->m_Right, 0);
    EXPECT_EQ(a->m_Ptr->m_Top, 0);
    EXPECT_EQ(a->m_Ptr->m_Bottom, 0);
    EXPECT_EQ(a->m_SourceStyle, nullptr);
    // The record lies in the object itself, so it lives exactly as long as the object.
    EXPECT_EQ(a->m_Ptr, &a->m_Record);
}
} // namespace
