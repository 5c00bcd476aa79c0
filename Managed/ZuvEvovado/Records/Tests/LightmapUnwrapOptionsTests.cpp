// The lightmap unwrap settings as the managed side sees them: the class in "ZuvEvovado.dll", its
// stored fields in order with their ranges and help texts, and the defaults of a new record, made
// natively and through the managed constructor.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/ZuvEvovado/Records/LightmapUnwrapOptions.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::LightmapUnwrapOptions;

// Registered during static initialization; the variable exists only for that effect.
[[maybe_unused]] const bool g_WarmedUp = enginetests::AddMetadataWarmUp(ZuvEvovado::kZuvEvovadoFileName);

// Finds the class by name, as managed code would, and not through the native type. That lets the
// first test check that both ways lead to the same record.
scripting::ClassRecord* OptionsClass()
{
    return scripting::ClassFromName(scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName),
                                    ZuvEvovado::kZuvEvovadoNamespace, "LightmapUnwrapOptions");
}

// The fields' attribute instances are made on first query and kept; made before the first test.
void WarmUpAttributes()
{
    // Takes the class without a null check, so the class must already be available from its image
    // when this runs.
    scripting::ClassRecord* klass = OptionsClass();
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        // The returned arrays are ignored: the query itself makes the instances. Both attribute
        // kinds the first test asks for are covered, so a further kind checked there belongs here
        // too.
        scripting::FieldGetCustomAttributes(field, RazezAraruz::FieldRangeAttribute::ManagedClass());
        scripting::FieldGetCustomAttributes(field, RazezAraruz::FieldTooltipAttribute::ManagedClass());
    }
}
// Initializers in one source file run from top to bottom, so this is registered after the metadata
// warm-up above.
[[maybe_unused]] const bool g_AttributesWarmedUp = enginetests::AddTestWarmUp(&WarmUpAttributes);

class LightmapUnwrapOptionsTest : public enginetests::DomainTest
{
};

TEST_F(LightmapUnwrapOptionsTest, TheStoredFieldsInOrderWithRangesAndHelp)
{
    scripting::ClassRecord* klass = OptionsClass();
    // The field queries below need a class, so a failed lookup ends the test here.
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, LightmapUnwrapOptions::ManagedClass());
    // One row per field, in the order of the class. The row number is also the field index, so a
    // field that moves needs its row moved as well.
    const struct
    {
        const char* name;
        float min, max;
        const char* help;
    } fields[] = {
        {"m_SeamAngle", 1, 180, "Angle between neighbor triangles that will generate seam."},
        {"m_PackingMargin", 1, 64,
         "Measured in pixels, assuming mesh will cover an entire 1024x1024 lightmap."},
        {"m_AngleError", 1, 75,
         "Measured in percents. Angle error measures deviation of UV angles from geometry angles. Area error "
         "measures deviation of UV triangles area from geometry triangles if they were uniformly scaled."},
        {"m_AreaError", 1, 75, "Does... something."},
    };
    // An exact count, unlike a lower limit, makes an added field fail until it gets a row in the
    // table. It also keeps the fixed loop of four within the class.
    ASSERT_EQ(scripting::ClassGetFieldCount(klass), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        EXPECT_STREQ(scripting::FieldGetName(field), fields[i].name);
        scripting::Array* ranges =
            scripting::FieldGetCustomAttributes(field, RazezAraruz::FieldRangeAttribute::ManagedClass());
        // Exactly one attribute is expected, and the assertion also protects the read of element 0
        // on the next line.
        ASSERT_EQ(scripting::ArrayLength(ranges), 1u) << fields[i].name;
        // The cast is not checked at run time; it relies on the query having asked for this
        // attribute class only.
        auto* range = static_cast<RazezAraruz::FieldRangeAttribute*>(scripting::ArrayGetReference(ranges, 0));
        // Exact comparison works because the limits are small whole numbers, which a float holds
        // without rounding.
        EXPECT_EQ(range->min, fields[i].min);
        EXPECT_EQ(range->max, fields[i].max);
        scripting::Array* helps =
            scripting::FieldGetCustomAttributes(field, RazezAraruz::FieldTooltipAttribute::ManagedClass());
        ASSERT_EQ(scripting::ArrayLength(helps), 1u);
        std::string help;
        // The help text is a managed string, so it is converted to UTF-8 before it is compared
        // with the table.
        scripting::StringToUtf8(
            static_cast<RazezAraruz::FieldTooltipAttribute*>(scripting::ArrayGetReference(helps, 0))->tooltip,
            help);
        EXPECT_EQ(help, fields[i].help);
        // The range and the help text do not show that a field is stored, so its serialization
        // attribute is checked separately.
        EXPECT_TRUE(scripting::FieldHasAttribute(field, RazezAraruz::SerializeField::ManagedClass()))
            << fields[i].name;
    }
}

TEST_F(LightmapUnwrapOptionsTest, ANewRecordHoldsTheDefaults)
{
    // The native way of making a record; the managed way follows, and both must arrive at the same
    // defaults.
    const LightmapUnwrapOptions* native = LightmapUnwrapOptions::New();
    EXPECT_EQ(native->m_SeamAngle, 88.0f);
    EXPECT_EQ(native->m_PackingMargin, 4.0f);
    EXPECT_EQ(native->m_AngleError, 8.0f);
    EXPECT_EQ(native->m_AreaError, 15.0f);

    // The managed constructor, as a deserializer or a script makes the record.
    auto* managed = static_cast<LightmapUnwrapOptions*>(scripting::ObjectNew(OptionsClass()));
    scripting::MethodRecord* constructor = scripting::ClassGetMethodFromName(OptionsClass(), ".ctor", 0);
    // The constructor is looked up by name and argument count, so null means that the class has
    // none without parameters.
    ASSERT_NE(constructor, nullptr);
    // An error in the managed call is reported through this variable, so it has to be checked
    // after the call; otherwise a failed constructor would show up only as wrong values.
    scripting::Exception* raised = nullptr;
    scripting::RuntimeInvoke(constructor, managed, nullptr, 0, &raised);
    EXPECT_EQ(raised, nullptr);
    // Memory from ObjectNew has not been through the constructor yet, so these values show that
    // the invoked one really set the fields.
    EXPECT_EQ(managed->m_SeamAngle, 88.0f);
    EXPECT_EQ(managed->m_AreaError, 15.0f);
    EXPECT_STREQ(ZuvEvovado::kAreaErrorHelp, "Does... something.");
}

TEST_F(LightmapUnwrapOptionsTest, ResetRestoresEveryDefault)
{
    LightmapUnwrapOptions* options = LightmapUnwrapOptions::New();
    // Each field gets a value other than its default, so a field that Reset forgets is noticed. 1,
    // 64 and 75 are limits of the declared ranges, while -3 lies outside 1 to 75.
    options->m_SeamAngle = 1;
    options->m_PackingMargin = 64;
    options->m_AngleError = 75;
    options->m_AreaError = -3; // stored values are never clamped
    // The range attribute does not act on a plain write: -3 stays as it is until Reset replaces
    // it.
    EXPECT_EQ(options->m_AreaError, -3.0f);
    // Through the managed method, as a script or the inspector calls it.
    scripting::MethodRecord* reset = scripting::ClassGetMethodFromName(OptionsClass(), "Reset", 0);
    ASSERT_NE(reset, nullptr);
    scripting::Exception* raised = nullptr;
    // The record is passed as the instance, with no argument array and a count of 0, matching the
    // lookup above.
    scripting::RuntimeInvoke(reset, options, nullptr, 0, &raised);
    EXPECT_EQ(raised, nullptr);
    // All four fields are checked, since each was changed above: 1 back to 88, 64 to 4, 75 to 8
    // and -3 to 15.
    EXPECT_EQ(options->m_SeamAngle, 88.0f);
    EXPECT_EQ(options->m_PackingMargin, 4.0f);
    EXPECT_EQ(options->m_AngleError, 8.0f);
    EXPECT_EQ(options->m_AreaError, 15.0f);
}
} // namespace
} // namespace zuvevovadotests
