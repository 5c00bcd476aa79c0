// The member tables of the serialization fixtures (the classes of the "...Tests.dll" images): each
// row's member is registered on its class with the row's types and flags, and the typed rows give
// their fields the core-module class their row names.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixtures.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace serializationfixturerows
{
namespace
{
bool IsFixtureImage(const scripting::ClassRecord* klass)
{
    while (klass != nullptr && klass->m_Image == nullptr)
        klass = klass->m_DeclaringType;
    if (klass == nullptr)
        return false;
    const std::string_view file = klass->m_Image->m_FileName;
    const std::string_view suffix = "Tests.dll";
    return file.size() >= suffix.size() && file.substr(file.size() - suffix.size()) == suffix;
}

TEST(SerializationFixtureRows, EveryFixtureRowRegistersItsMemberWithTheRowsTypesAndFlags)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete); // a class's first query describes it
    std::size_t checked = 0;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
    {
        const scripting::MemberRow& row = *scripting::MemberRowAt(i);
        if (!IsFixtureImage(row.klass()))
            continue;
        ++checked;
        SCOPED_TRACE(std::string(row.className) + "::" + (row.member != nullptr ? row.member : "?"));
        ASSERT_NE(row.member, nullptr) << "a fixture row names its member";
        if (row.kind == scripting::MemberRowKind::kField)
        {
            scripting::FieldRecord* field = scripting::MemberRowField(row);
            ASSERT_NE(field, nullptr) << "registered as a field of the row's type";
            EXPECT_EQ(field->m_Flags, row.flags);
        }
        else
        {
            scripting::MethodRecord* method = scripting::MemberRowMethod(row);
            ASSERT_NE(method, nullptr) << "registered with the row's parameter and result types";
            EXPECT_EQ(method->m_Flags, row.flags);
        }
    }
    EXPECT_GT(checked, 0u) << "the fixtures' tables declare their rows";
}

// The wrapped script's first two fields are held as objects and typed as the core module's classes.
TEST(SerializationFixtureRows, TypedRowsTypeTheirFieldsAsTheCoreModulesClasses)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* script = modelfixture::WrappedScript::ManagedClass();
    scripting::ClassRecord* fieldClasses[] = {
        scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                 "Gradient"),
        scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                 "AnimationCurve")};
    const char* names[] = {"gradient", "curve"};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(fieldClasses[i], nullptr) << names[i];
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(script, names[i]);
        ASSERT_NE(field, nullptr) << names[i];
        EXPECT_EQ(field->m_Type, scripting::ClassGetType(fieldClasses[i])) << names[i];
    }
}
} // namespace
} // namespace serializationfixturerows
