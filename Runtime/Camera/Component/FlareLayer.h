#pragma once
// FlareLayer: the behaviour that makes a camera draw lens flares. A camera whose game object has an
// enabled flare layer draws the flares it sees after its halos; it holds nothing else (its stored
// form is the behaviour's).
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Runtime/GameCode/Behaviour.h"

inline constexpr int32_t kFlareLayerClassID = 124;

class GameObject;

class FlareLayer final : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static bool RegisterFlareLayerClass(const char* moduleName = "Core");

protected:
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
};

// True when the game object has a flare layer that is enabled.
bool GameObjectHasEnabledFlareLayer(GameObject& gameObject);
