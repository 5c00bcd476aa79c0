/*
 * Builds the attribute by running the base attribute's construction first and then storing the
 * given minimum.
 */
#include "Game/Services/MinAttribute.h"

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
void MinAttribute::Construct(std::int32_t minimum)
{
    PropertyAttribute::Construct();
    // The value is stored as passed, without a range check, so zero and negative minimums are kept
    // too.
    min = minimum;
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MinAttribute
#include "Game/Services/MinAttribute.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::MinAttribute, Game::kGameNamespace, "MinAttribute", Game::kGameImageName)
{
    using Game::MinAttribute;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/MinAttribute.members.inc"
}
