/*
 * Registers the three abstract manager classes and detaches a dying manager from the context that
 * points at it.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(GameManager, 9, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_TRANSFER(GameManager)
IMPLEMENT_OBJECT_CLASS(GlobalGameManager, 6, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_TRANSFER(GlobalGameManager)
IMPLEMENT_OBJECT_CLASS(LevelGameManager, 3, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_TRANSFER(LevelGameManager)

void GameManager::MainThreadCleanup()
{
    // The context is cleared before the base clean-up, so no slot still names this manager while
    // the rest is torn down.
    GameManagerRemoveFromContext(this);
    Super::MainThreadCleanup();
}

bool RegisterGameManagerClasses()
{
    return GameManager::RegisterClass("Core") && GlobalGameManager::RegisterClass("Core") &&
           LevelGameManager::RegisterClass("Core");
}
