// The member table of the coroutine fixture this program defines: every row registers its member with
// the row's types.

#include <gtest/gtest.h>

#include "Tests/MemberRows/MemberRowChecks.h"

namespace enginetests
{
namespace
{
ENGINE_MEMBER_ROW_SUITE(WebRequest, WebRequestFixtureRow, MemberRowsUnder({"ExportFixture.WebFetcher"}));
} // namespace
} // namespace enginetests
