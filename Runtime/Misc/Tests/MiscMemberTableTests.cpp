// The member tables of the player-loop, finaliser, start-up and unused-asset fixtures this program defines:
// every row registers its member with the row's types, and its slot, when it has one, resolves to a
// registered native of its type.

#include <gtest/gtest.h>

#include "Tests/MemberRows/MemberRowChecks.h"

namespace misctests
{
namespace
{
ENGINE_MEMBER_ROW_SUITE(Misc, MiscFixtureRow,
                        enginetests::MemberRowsUnder({"FinalizerFixture.", "InitFixture.",
                                                      "PlayerLoopFixture.", "UnusedAssetsFixture."}));
} // namespace
} // namespace misctests
