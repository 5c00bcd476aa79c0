// The member tables of the script fixtures (the classes of the "...Tests.dll" images): each row's
// member is registered on its class with the row's types and flags.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace monofixturerows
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

TEST(MonoFixtureRows, EveryFixtureRowRegistersItsMemberWithTheRowsTypesAndFlags)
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

// The recording scripts' tables list Awake before Update, the order they were always registered in.
TEST(MonoFixtureRows, TheRecordingScriptsRegisterAwakeThenUpdate)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    std::vector<std::string> members;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
        if (std::string_view(scripting::MemberRowAt(i)->className) == "AttributeFixture.DerivedNeedy")
            members.emplace_back(scripting::MemberRowAt(i)->member);
    EXPECT_EQ(members, (std::vector<std::string>{"Awake", "Update"}));
}
} // namespace
} // namespace monofixturerows
