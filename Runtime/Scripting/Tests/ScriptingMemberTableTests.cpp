// The member tables of the exception, invocation and class fixtures this program defines: every row registers
// its member with the row's types, and its slot, when it has one, resolves to a registered native of its
// type.

#include <gtest/gtest.h>

#include "Tests/MemberRows/MemberRowChecks.h"

namespace scriptingtests
{
namespace
{
ENGINE_MEMBER_ROW_SUITE(Scripting, ScriptingFixtureRow,
                        enginetests::MemberRowsUnder({"ExceptionFixture.", "Fixture.",
                                                      "InvocationFixture."}));
} // namespace
} // namespace scriptingtests
