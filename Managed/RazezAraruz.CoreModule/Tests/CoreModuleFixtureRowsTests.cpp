// The member tables of this program's test fixtures (the classes of the "...Tests.dll" images): each
// row's member is registered on its class with the row's parameter and result types and flags, so a
// fixture's row and its registration cannot drift apart.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace coremodulefixturerows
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

std::vector<const scripting::MemberRow*> FixtureRows()
{
    std::vector<const scripting::MemberRow*> rows;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
    {
        const scripting::MemberRow* row = scripting::MemberRowAt(i);
        if (IsFixtureImage(row->klass()))
            rows.push_back(row);
    }
    return rows;
}

TEST(CoreModuleFixtureRows, EveryFixtureRowRegistersItsMemberWithTheRowsTypesAndFlags)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete); // a class's first query describes it
    const std::vector<const scripting::MemberRow*> rows = FixtureRows();
    ASSERT_FALSE(rows.empty()) << "the fixtures' tables declare their rows";
    for (const scripting::MemberRow* row : rows)
    {
        SCOPED_TRACE(std::string(row->className) + "::" + (row->member != nullptr ? row->member : "?"));
        ASSERT_NE(row->member, nullptr) << "a fixture row names its member";
        if (row->kind == scripting::MemberRowKind::kField)
        {
            scripting::FieldRecord* field = scripting::MemberRowField(*row);
            ASSERT_NE(field, nullptr) << "registered as a field of the row's type";
            EXPECT_EQ(field->m_Flags, row->flags);
        }
        else
        {
            ASSERT_EQ(row->kind, scripting::MemberRowKind::kMethod);
            scripting::MethodRecord* method = scripting::MemberRowMethod(*row);
            ASSERT_NE(method, nullptr) << "registered with the row's parameter and result types";
            EXPECT_EQ(method->m_Flags, row->flags);
            EXPECT_EQ((method->m_Flags & scripting::kMethodStatic) != 0, row->isStatic);
        }
    }
}

// The handlers' table lists its fourteen static members in the order they are registered.
TEST(CoreModuleFixtureRows, TheHandlersTableKeepsItsRegistrationOrder)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    std::vector<std::string> members;
    for (const scripting::MemberRow* row : FixtureRows())
        if (std::string_view(row->className) == "Tests.Handlers")
            members.emplace_back(row->member);
    const std::vector<std::string> expected = {"MainLog",  "ThreadedLog", "Agree", "Refuse", "Fail",
                                               "Quitting", "LowMemory",   "First", "Second", "Raising",
                                               "Message",  "Other",       "Trace", "Traced"};
    EXPECT_EQ(members, expected);
}
} // namespace
} // namespace coremodulefixturerows
