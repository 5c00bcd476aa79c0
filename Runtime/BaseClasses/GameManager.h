#pragma once
// The game-manager family: project-wide settings and services (player settings, input, tags and
// layers, time, quality ...) of which exactly one instance lives in the manager context
// (ManagerContext.h). GlobalGameManager objects load at start-up from the global-managers file;
// LevelGameManager objects come with each loaded scene.
//
// Ownership: managers are ordinary engine objects owned by the object tables; the context only
// points at them. Destroying a manager clears every context slot that points at it
// (MainThreadCleanup); a subclass that overrides MainThreadCleanup must call its base.
// Main thread only, like the context.

#include "Runtime/BaseClasses/BaseObject.h"

class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object)
    DECLARE_OBJECT_TRANSFER(GameManager)
public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    // Clears the context slots that point at this manager.
    void MainThreadCleanup() override;
    // True when the last read refused the stored data (logged by the read); the start-up manager
    // load then fails for this slot instead of using the manager.
    virtual bool HasLoadError() const { return false; }
};

class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
    DECLARE_OBJECT_TRANSFER(GlobalGameManager)
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // The class name of the object's runtime type.
    const char* GetName() const override { return GetRuntimeType()->className; }
};

class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
    DECLARE_OBJECT_TRANSFER(LevelGameManager)
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetRuntimeType()->className; }
};

template <class TransferFunction>
void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template <class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template <class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Registers the three abstract base classes (module "Core"). False when one is refused.
bool RegisterGameManagerClasses();
