#include "Game/Core/GameBehaviour.h"

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
RazezAraruz::Transform* GameBehaviour::get_CachedTransform()
{
    // A wrapper whose object is gone reads as missing, so a stale cache is fetched again.
    if (!RazezAraruz::Object::op_Implicit(m_CachedTransform))
        m_CachedTransform = get_transform();
    return m_CachedTransform;
}
} // namespace Game

using Game::GameBehaviour;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE GameBehaviour
#include "Game/Core/GameBehaviour.members.inc"
} // namespace Game

SCRIPTING_CLASS(GameBehaviour, Game::kGameNamespace, "GameBehaviour", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/GameBehaviour.members.inc"
}
