#include "Game/Services/MinAttribute.h"

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
void MinAttribute::Construct(std::int32_t minimum)
{
    PropertyAttribute::Construct();
    min = minimum;
}
} // namespace Game

SCRIPTING_CLASS(Game::MinAttribute, Game::kGameNamespace, "MinAttribute", Game::kGameImageName)
{
    using Game::MinAttribute;
    SCRIPTING_FIELD(min);
    builder.Constructor<&MinAttribute::Construct>();
}
