// The package's marker attributes as the managed side sees them: attribute classes of
// "ZuvEvovado.dll" without fields, made through their parameterless constructor.

#include <gtest/gtest.h>

#include "Managed/ZuvEvovado/Records/MarkerAttributes.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace zuvevovadotests
{
namespace
{
// Passes the package's file name to the test environment during static initialization, ahead of
// the test bodies. The variable gives that call a place at namespace scope, and nothing reads it,
// hence maybe_unused.
[[maybe_unused]] const bool g_WarmedUp = enginetests::AddMetadataWarmUp(ZuvEvovado::kZuvEvovadoFileName);

class MarkerAttributesTest : public enginetests::DomainTest
{
};

TEST_F(MarkerAttributesTest, BothAreFieldlessAttributesOfThePackage)
{
    // Each row pairs a managed name with the class record the native type reports, so a lookup by
    // name can be compared with it by pointer.
    const struct
    {
        const char* name;
        scripting::ClassRecord* native;
    } cases[] = {
        {"MarkerAttributeA", ZuvEvovado::MarkerAttributeA::ManagedClass()},
        {"MarkerAttributeB", ZuvEvovado::MarkerAttributeB::ManagedClass()},
    };
    for (const auto& c : cases)
    {
        scripting::ClassRecord* klass = scripting::ClassFromName(
            scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName), ZuvEvovado::kZuvEvovadoNamespace, c.name);
        // A failed lookup ends the test here, because the queries below all take this class
        // record.
        ASSERT_NE(klass, nullptr) << c.name;
        EXPECT_EQ(klass, c.native) << c.name;
        EXPECT_EQ(scripting::ClassGetParent(klass), scripting::Attribute::ManagedClass()) << c.name;
        EXPECT_EQ(scripting::ClassGetFieldCount(klass), 0u) << c.name;
        EXPECT_FALSE(scripting::ClassIsAbstract(klass)) << c.name;
        // Starts as null so that a value found after construction can only have been put there by
        // the constructor call.
        scripting::Exception* exception = nullptr;
        scripting::Object* instance = scripting::ObjectNewConstructed(klass, &exception);
        EXPECT_EQ(exception, nullptr) << c.name;
        ASSERT_NE(instance, nullptr) << c.name;
        EXPECT_EQ(scripting::ObjectGetClass(instance), klass) << c.name;
    }
    // Both directions are asked: the two markers are siblings under Attribute, so a search for one
    // of them must not find the other.
    EXPECT_FALSE(scripting::ClassIsSubclassOf(ZuvEvovado::MarkerAttributeA::ManagedClass(),
                                              ZuvEvovado::MarkerAttributeB::ManagedClass(), false));
    EXPECT_FALSE(scripting::ClassIsSubclassOf(ZuvEvovado::MarkerAttributeB::ManagedClass(),
                                              ZuvEvovado::MarkerAttributeA::ManagedClass(), false));
}
} // namespace
} // namespace zuvevovadotests
