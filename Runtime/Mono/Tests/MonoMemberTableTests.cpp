// The member tables of the behaviour, script, attribute, layout and helper fixtures this program defines:
// every row registers its member with the row's types, and its slot, when it has one, resolves to a
// registered native of its type.

#include <gtest/gtest.h>

#include "Tests/MemberRows/MemberRowChecks.h"

namespace monotests
{
namespace
{
ENGINE_MEMBER_ROW_SUITE(
    Mono, MonoFixtureRow,
    enginetests::MemberRowsUnder({"AttributeFixture.", "BehaviourFixture.", "ComponentQueryTests.",
                                  "CoroutineTests.", "HelpersFixture.", "ImageFilterFixture.",
                                  "LayoutFixture.", "ScriptFixture.", "ScriptingHelpersTests."}));
} // namespace
} // namespace monotests
