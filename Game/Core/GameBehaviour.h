#pragma once
// The game's behaviour base class: a MonoBehaviour that fetches its transform once and keeps it.
// It declares no virtual members.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"

namespace Game
{
struct GameBehaviour : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GameBehaviour, RazezAraruz::MonoBehaviour)

    RazezAraruz::Transform* m_CachedTransform;

    // The behaviour's transform, fetched through Component.transform the first time (and again when
    // the cached wrapper's object is gone).
    RazezAraruz::Transform* get_CachedTransform();
};
} // namespace Game
