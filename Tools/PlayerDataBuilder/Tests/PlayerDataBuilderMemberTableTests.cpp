// The member tables of the builder's script fixtures this program defines: every row registers its member
// with the row's types, and its slot, when it has one, resolves to a registered native of its type.

#include <gtest/gtest.h>

#include "Tests/MemberRows/MemberRowChecks.h"

namespace playerdatabuildertests
{
namespace
{
ENGINE_MEMBER_ROW_SUITE(Builder, BuilderFixtureRow, enginetests::MemberRowsUnder({"BuilderScripts."}));
} // namespace
} // namespace playerdatabuildertests
