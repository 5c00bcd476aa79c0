// The member tables of the serialization model, streamed transfer, checked read, event and style fixtures
// this program defines: every row registers its member with the row's types, and its slot, when it has one,
// resolves to a registered native of its type.

#include <gtest/gtest.h>

#include "Tests/MemberRows/MemberRowChecks.h"

namespace serializationtests
{
namespace
{
ENGINE_MEMBER_ROW_SUITE(Serialization, SerializationFixtureRow,
                        enginetests::MemberRowsUnder({"CheckedReadFixture.", "EventFixture.", "ModelFixture.",
                                                      "StreamedFixture.", "StyleFixture.", "Unspaced"}));
} // namespace
} // namespace serializationtests
