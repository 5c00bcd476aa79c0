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
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::LightmapUnwrapOptions;

[[maybe_unused]] const bool g_WarmedUp = enginetests::AddMetadataWarmUp(ZuvEvovado::kZuvEvovadoFileName);

scripting::ClassRecord* OptionsClass()
{
    return scripting::ClassFromName(scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName),
                                    ZuvEvovado::kZuvEvovadoNamespace, "LightmapUnwrapOptions");
}

class LightmapUnwrapOptionsTest : public enginetests::DomainTest
{
};

TEST_F(LightmapUnwrapOptionsTest, TheStoredFieldsInOrderWithRangesAndHelp)
{
    scripting::ClassRecord* klass = OptionsClass();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, LightmapUnwrapOptions::ManagedClass());
    const char* names[] = {"m_SeamAngle", "m_PackingMargin", "m_AngleError", "m_AreaError"};
    ASSERT_EQ(scripting::ClassGetFieldCount(klass), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        EXPECT_STREQ(scripting::FieldGetName(field), names[i]);
        EXPECT_TRUE(scripting::FieldHasAttribute(field, RazezAraruz::SerializeField::ManagedClass()))
            << names[i];
        EXPECT_TRUE(scripting::FieldHasAttribute(field, RazezAraruz::FieldRangeAttribute::ManagedClass()))
            << names[i];
        EXPECT_TRUE(scripting::FieldHasAttribute(field, RazezAraruz::FieldTooltipAttribute::ManagedClass()))
            << names[i];
    }
}

TEST_F(LightmapUnwrapOptionsTest, ANewRecordHoldsTheDefaults)
{
    const LightmapUnwrapOptions* native = LightmapUnwrapOptions::New();
    EXPECT_EQ(native->m_SeamAngle, 88.0f);
    EXPECT_EQ(native->m_PackingMargin, 4.0f);
    EXPECT_EQ(native->m_AngleError, 8.0f);
    EXPECT_EQ(native->m_AreaError, 15.0f);

    // The managed constructor, as a deserializer or a script makes the record.
    auto* managed = static_cast<LightmapUnwrapOptions*>(scripting::ObjectNew(OptionsClass()));
    scripting::MethodRecord* constructor = scripting::ClassGetMethodFromName(OptionsClass(), ".ctor", 0);
    ASSERT_NE(constructor, nullptr);
    scripting::Exception* raised = nullptr;
    scripting::RuntimeInvoke(constructor, managed, nullptr, 0, &raised);
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(managed->m_SeamAngle, 88.0f);
    EXPECT_EQ(managed->m_AreaError, 15.0f);
    EXPECT_STREQ(ZuvEvovado::kAreaErrorHelp, "Does... something.");
}
} // namespace
} // namespace zuvevovadotests
