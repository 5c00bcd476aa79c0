// The shader property identifiers: the names follow the stack's naming rule and are distinct, and
// the class's static fields, in position order, hold the engine's identifier of each name.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "Managed/PostProcessing/Utilities/ShaderPropertyNames.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/StaticFields.h"

namespace posttests
{
namespace
{
using Vantorel::Post::kShaderPropertyNames;
using Vantorel::Post::ShaderPropertyIds;

// The rule, worked from the field name alone: "_", then the name without its "Id" (which ends it or
// stands before a trailing number), capitalised; the main texture is "_MainTex".
std::string ExpectedName(std::string_view field)
{
    // The general rule would give "_MainTexture" for this field, so the exception has to be
    // answered before the name is taken apart.
    if (field == "mainTextureId")
        return "_MainTex";
    // Ends as the index of the first trailing digit, or as the length when there is none. For
    // "aoTempId1" it stops at 8, the two characters before it are "Id", and the parts "aoTemp" and
    // "1" give "_AoTemp1". The 1 in "msvoLowDepth1Id" is not trailing, so it stays inside the
    // name.
    std::size_t digits = field.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(field[digits - 1])))
        --digits;
    // The length test comes first because digits - 2 would wrap round for a shorter field. The
    // text returned starts with a bracket, so the caller's comparison fails and shows the field at
    // fault.
    if (digits < 2 || field.substr(digits - 2, 2) != "Id")
        return "(no Id in " + std::string(field) + ")";
    std::string name = "_" + std::string(field.substr(0, digits - 2)) + std::string(field.substr(digits));
    name[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
    return name;
}

using ShaderPropertyIdsTest = PostUtilitiesTest;

TEST(ShaderPropertyNames, FollowTheNamingRuleAndAreDistinct)
{
    std::set<std::string> seen;
    for (const auto& row : kShaderPropertyNames)
    {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(row.name, ExpectedName(row.field));
        EXPECT_TRUE(seen.insert(row.name).second) << "used twice: " << row.name;
        // The 11 has to equal the length of kTargetIdPrefix: a longer name cut to 11 characters
        // can never equal a prefix of another length.
        EXPECT_NE(std::string_view(row.name).substr(0, 11), Vantorel::Post::kTargetIdPrefix)
            << "pooled targets take that prefix";
    }
    // The loop above holds for the rows in any order. These literal positions pin the order too,
    // so a row inserted or moved before one of them fails here.
    const struct
    {
        std::size_t position;
        const char* field;
        const char* name;
    } anchors[] = {{0, "mainTextureId", "_MainTex"},          {9, "aoTempId1", "_AoTemp1"},
                   {15, "msvoLowDepth1Id", "_MsvoLowDepth1"}, {40, "fogColorId", "_FogColor"},
                   {67, "bloomTextureId", "_BloomTexture"},   {80, "gradingLut3dId", "_GradingLut3d"},
                   {117, "reservedId", "_Reserved"},          {127, "depthSliceId", "_DepthSlice"}};
    for (const auto& anchor : anchors)
    {
        EXPECT_STREQ(kShaderPropertyNames[anchor.position].field, anchor.field);
        EXPECT_STREQ(kShaderPropertyNames[anchor.position].name, anchor.name);
    }
}

TEST_F(ShaderPropertyIdsTest, StaticFieldsInPositionOrderHoldEachNamesIdentifier)
{
    scripting::ClassRecord* klass = ShaderPropertyIds::ManagedClass();
    ASSERT_NE(klass, nullptr);
    ASSERT_EQ(scripting::ClassFromName(scripting::ImageFind(Vantorel::Post::kPostProcessingFileName),
                                       Vantorel::Post::kPostProcessingNamespace, "ShaderPropertyIds"),
              klass);
    std::size_t position = 0;
    // i runs over all the fields while position advances on static ones only, so an instance field
    // between them does not shift the pairing with the table.
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        if (!scripting::FieldIsStatic(field))
            continue;
        // Stops before the table is indexed past its end when the class has more static fields
        // than the table has rows.
        ASSERT_LT(position, kShaderPropertyNames.size());
        const auto& row = kShaderPropertyNames[position];
        SCOPED_TRACE(row.field);
        EXPECT_EQ(field->m_Name, row.field);
        std::int32_t value = -1;
        ASSERT_TRUE(scripting::FieldGetStaticValue(field, &value));
        EXPECT_EQ(value, Id(row.name));
        ++position;
    }
    // A class with too few static fields would pass every check in the loop; only this count shows
    // the missing ones.
    EXPECT_EQ(position, kShaderPropertyNames.size());
    // The same values through the native view.
    EXPECT_EQ(ShaderPropertyIds::Ids()->mainTextureId, Id("_MainTex"));
    EXPECT_EQ(ShaderPropertyIds::Ids()->bloomTextureId, Id("_BloomTexture"));
    EXPECT_EQ(ShaderPropertyIds::Ids()->depthSliceId, Id("_DepthSlice"));
    EXPECT_NE(ShaderPropertyIds::Ids()->aoTempId1, ShaderPropertyIds::Ids()->aoTempId2);
}
} // namespace
} // namespace posttests
