/*
 * Ranks two cards through a chain of three-way tests, each consulted only when the earlier ones
 * tie. Compare settles nulls and completeness, then passes two cards of the same kind to
 * CompareByCounts. No state is kept between calls.
 */
#include "Game/Screens/EntryComparer.h"

#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// Compares rather than subtracts, because a difference such as 2147483647 - (-1) would overflow.
std::int32_t Order(std::int32_t a, std::int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

EntryComparer* EntryComparer::New()
{
    return NewObject<EntryComparer>();
}

std::int32_t EntryComparer::Compare(CardData* a, CardData* b)
{
    // A null against a card gives Order(0, 1) = -1, and two nulls give 0.
    if (a == nullptr || b == nullptr)
        return Order(a != nullptr ? 1 : 0, b != nullptr ? 1 : 0);
    if (IsComplete(a) != IsComplete(b))
        return IsComplete(a) ? 1 : -1;
    return CompareByCounts(a, b, true);
}

std::int32_t EntryComparer::CompareByCounts(CardData* a, CardData* b, bool byId)
{
    if (a == nullptr || b == nullptr)
        return Order(a != nullptr ? 1 : 0, b != nullptr ? 1 : 0);
    if (const std::int32_t first = Order(a->Jumps, b->Jumps); first != 0)
        return first;
    // Steps matter only when Jumps tie: 2 jumps and 5 steps still come before 3 jumps and 1 step.
    if (const std::int32_t second = Order(a->Steps, b->Steps); second != 0)
        return second;
    return byId ? Order(a->Id, b->Id) : 0;
}
} // namespace Game

using Game::EntryComparer;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE EntryComparer
#include "Game/Screens/EntryComparer.members.inc"
} // namespace Game

SCRIPTING_CLASS(EntryComparer, Game::kGameNamespace, "EntryComparer", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/EntryComparer.members.inc"
}
