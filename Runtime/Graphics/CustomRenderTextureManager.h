#pragma once
// The per-frame work of every custom render texture: textures register with the manager, ask it for
// initialisations and updates, and the player-loop step ("PostLateUpdate/UpdateCustomRenderTextures")
// flushes material changes, ticks every registered texture, initialises those that asked and runs
// the requested updates in dependency order (each texture after the textures it reads).
//
// The textures stand behind CustomRenderTextureClient: what the manager asks of a texture (its
// modes, its tick, its material change, its initialisation and update passes, its dependencies);
// the texture class draws. The manager holds plain pointers: a texture unregisters before it goes.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class CustomRenderTextureClient
{
public:
    virtual ~CustomRenderTextureClient() = default;
    virtual int32_t GetInstanceID() const = 0;
    // 1: never queued automatically by update requests.
    virtual int32_t GetUpdateMode() const = 0;
    // 1: not put on the pending initialisations.
    virtual int32_t GetRegistrationMode() const = 0;
    virtual void Tick(float deltaTime) = 0;
    // Recomputes the material hashes and dependencies after a material change.
    virtual void HandleMaterialChange() = 0;
    virtual void Initialize() = 0;
    // One requested update; false when it was skipped (an update period not yet reached).
    virtual bool RunUpdate() = 0;
    // Whether other is in this texture's transitive dependency set.
    virtual bool DependsOn(int32_t otherInstanceID) const = 0;
};

class CustomRenderTextureManager
{
public:
    void Register(CustomRenderTextureClient* texture);
    void Unregister(CustomRenderTextureClient* texture);
    // Appends the texture count times to the pending updates, unless its update mode is 1.
    void RequestUpdates(CustomRenderTextureClient* texture, int count);
    // Appends it once to the pending initialisations, unless its registration mode is 1.
    void RequestInitialization(CustomRenderTextureClient* texture);
    // Textures updated each frame when sorting is asked for (SetSortNeeded).
    void AddOnDemand(CustomRenderTextureClient* texture);
    void SetSortNeeded() { m_SortNeeded = true; }
    // A texture whose material changed; flushed at the next update (also one made while flushing).
    void NotifyMaterialChanged(CustomRenderTextureClient* texture);

    // The per-frame step; a second call in the same frame does nothing unless forced.
    void Update(int32_t frameCount, float deltaTime, bool force);
    // Every registered texture's initialisation and one update requested again.
    void ReinitializeAll();

    size_t GetRegisteredCount() const { return m_Registered.size(); }
    size_t GetPendingUpdateCount() const { return m_PendingUpdates.size(); }

private:
    void FlushMaterialChanges();
    void RunSorted(dynamic_array<CustomRenderTextureClient*>& textures);

    dynamic_array<CustomRenderTextureClient*> m_Registered{kMemDynamicArray};
    dynamic_array<CustomRenderTextureClient*> m_PendingInitializations{kMemDynamicArray};
    dynamic_array<CustomRenderTextureClient*> m_OnDemand{kMemDynamicArray};
    dynamic_array<CustomRenderTextureClient*> m_PendingUpdates{kMemDynamicArray};
    dynamic_array<CustomRenderTextureClient*> m_MaterialChanged[2]{
        dynamic_array<CustomRenderTextureClient*>(kMemDynamicArray),
        dynamic_array<CustomRenderTextureClient*>(kMemDynamicArray)};
    int m_CurrentMaterialList = 0;
    bool m_SortNeeded = false;
    bool m_HasRun = false;
    int32_t m_LastFrame = 0;
};

// The global manager: made by the graphics start-up, destroyed at its shutdown (null outside).
CustomRenderTextureManager* GetCustomRenderTextureManager();
void CreateCustomRenderTextureManager();
void DestroyCustomRenderTextureManager();
