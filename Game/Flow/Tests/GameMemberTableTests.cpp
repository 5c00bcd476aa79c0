// The member tables of the game's classes (and of every other table this program links): one case
// per row, checking that the row's class is the one it names, that its managed member (or field) is
// registered with the row's types and flags, and that a slot's text resolves to a registered native
// of the slot's type. The game's classes live in the unnamed
// managed namespace, so a class's full name is its name alone there.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Game/Board/Ball.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace flowtests
{
namespace
{
std::vector<const scripting::MemberRow*> AllRows()
{
    std::vector<const scripting::MemberRow*> rows;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
        rows.push_back(scripting::MemberRowAt(i));
    return rows;
}

// The member-access bits of a method's flags.
constexpr std::uint16_t kAccess = 0x7;

std::string FullName(scripting::ClassRecord* klass)
{
    const std::string space = scripting::ClassGetNamespace(klass);
    const std::string name = scripting::ClassGetName(klass);
    return space.empty() ? name : space + "." + name;
}

class GameMemberTableRow : public ::testing::TestWithParam<const scripting::MemberRow*>
{
};

TEST_P(GameMemberTableRow, NamesItsClassAndRegistersItsMember)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete); // a class's first query describes it
    const scripting::MemberRow& row = *GetParam();
    scripting::ClassRecord* klass = row.klass();
    ASSERT_NE(klass, nullptr) << row.className;
    EXPECT_EQ(FullName(klass), row.className);
    ASSERT_TRUE(row.member != nullptr || row.signature != nullptr) << "a row declares a member or a slot";
    switch (row.kind)
    {
        case scripting::MemberRowKind::kMethod:
        {
            ASSERT_NE(row.member, nullptr);
            scripting::MethodRecord* method = scripting::MemberRowMethod(row);
            ASSERT_NE(method, nullptr) << row.className << "::" << row.member
                                       << " is registered with the row's parameter and result types";
            EXPECT_EQ((method->m_Flags & scripting::kMethodStatic) != 0, row.isStatic) << row.member;
            EXPECT_EQ(method->m_Flags, row.flags) << row.member << " is registered with the row's flags";
            break;
        }
        case scripting::MemberRowKind::kField:
        {
            ASSERT_NE(row.member, nullptr);
            scripting::FieldRecord* field = scripting::MemberRowField(row);
            ASSERT_NE(field, nullptr) << row.member << " is registered as a field of the row's type";
            EXPECT_EQ(field->m_Flags, row.flags) << row.member << " is registered with the row's flags";
            break;
        }
        case scripting::MemberRowKind::kSlot:
            EXPECT_EQ(row.member, nullptr) << "a slot row names no managed member";
            ASSERT_NE(row.signature, nullptr);
            break;
    }
    if (row.signature != nullptr)
    {
        const std::string_view text = row.signature;
        EXPECT_EQ(text.substr(0, text.find("::")), row.className) << text;
        const char* registered = scripting::InternalCallLookupTypeText(row.signature);
        ASSERT_NE(registered, nullptr) << text << ": no native is registered under it";
        EXPECT_STREQ(registered, row.typeText()) << text << ": the native's type differs from the slot's";
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, GameMemberTableRow, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<const scripting::MemberRow*>& info)
                         {
                             std::string name = std::to_string(info.index) + "_";
                             const char* member = info.param->member;
                             if (member == nullptr)
                                 member = info.param->signature;
                             for (const char* c = info.param->className; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             name += "_";
                             for (const char* c = member; *c != '\0' && *c != '('; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The ball's table registers its members in the table's order, with their managed flags: Play
// public with the card and the direction, Run private.
TEST(GameMemberTable, TheBallsRowsRegisterInTableOrderWithTheirFlags)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* ball = Game::Ball::ManagedClass();
    std::vector<scripting::MethodRecord*> methods;
    for (const scripting::MemberRow* row : AllRows())
        if (row->klass() == ball && row->member != nullptr)
        {
            scripting::MethodRecord* method = scripting::MemberRowMethod(*row);
            ASSERT_NE(method, nullptr) << row->member;
            methods.push_back(method);
        }
    ASSERT_GE(methods.size(), 2u);
    // Where each row's method stands in the class's method list.
    std::vector<std::size_t> positions;
    for (scripting::MethodRecord* method : methods)
        for (std::size_t i = 0; i < ball->m_Methods.size(); ++i)
            if (ball->m_Methods[i].get() == method)
                positions.push_back(i);
    ASSERT_EQ(positions.size(), methods.size());
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_EQ(positions[i], positions[i - 1] + 1)
            << "row " << i << " is not registered right after its predecessor";

    scripting::MethodRecord* play = scripting::ClassGetMethodFromName(ball, "Play", 2);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->m_Flags & kAccess, scripting::kMethodPublic);
    scripting::MethodRecord* run = scripting::ClassGetMethodFromName(ball, "Run", 0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->m_Flags & kAccess, scripting::kMethodPrivate);
}
} // namespace
} // namespace flowtests
