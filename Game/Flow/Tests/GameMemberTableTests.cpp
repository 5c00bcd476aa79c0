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
#include "Tests/MemberRows/MemberRowChecks.h"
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

class GameMemberTableRow : public ::testing::TestWithParam<const scripting::MemberRow*>
{
};

// Every row of the program (the game's, whose classes have no namespace, and the engine's it links)
// names its class and registers its member or resolves its slot.
TEST_P(GameMemberTableRow, NamesItsClassAndRegistersItsMember)
{
    enginetests::ExpectMemberRowResolves(*GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tables, GameMemberTableRow, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<const scripting::MemberRow*>& info)
                         { return enginetests::MemberRowTestName(*info.param, info.index); });

// The ball's table registers its members in the table's order, with their managed flags: Play
// public with the card and the direction, Run private.
TEST(GameMemberTable, TheBallsRowsRegisterInTableOrderWithTheirFlags)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* ball = Game::Ball::ManagedClass();
    std::vector<scripting::MethodRecord*> methods;
    for (const scripting::MemberRow* row : AllRows())
        if (row->klass() == ball && row->kind == scripting::MemberRowKind::kMethod)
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
