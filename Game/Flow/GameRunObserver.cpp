// The game run's observer slot (GameRunObserver.h).

#include "Game/Flow/GameRunObserver.h"

namespace Game
{
namespace
{
GameRunObserver* g_Observer = nullptr;
}

void SetGameRunObserver(GameRunObserver* observer)
{
    g_Observer = observer;
}

GameRunObserver* GetGameRunObserver()
{
    return g_Observer;
}
} // namespace Game
