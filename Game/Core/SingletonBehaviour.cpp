// The singleton base's open definition and SceneSingleton (SingletonBehaviour.h).

#include "Game/Core/SingletonBehaviour.h"

SCRIPTING_CLASS(Game::SingletonBehaviourDefinition, Game::kGameNamespace, "SingletonBehaviour`1",
                Game::kGameImageName)
{
    builder.GenericDefinition();
}

SCRIPTING_CLASS(Game::SceneSingleton, Game::kGameNamespace, "SceneSingleton", Game::kGameImageName) {}
