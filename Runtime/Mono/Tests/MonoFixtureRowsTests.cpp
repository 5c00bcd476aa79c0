// The recording scripts' tables keep the order their members were always registered in (every
// fixture row is checked against its registration by MonoMemberTableTests.cpp).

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
