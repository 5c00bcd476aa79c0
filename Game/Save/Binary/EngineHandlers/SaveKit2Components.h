#pragma once

// The binary save kit's components, managed classes of the game's assembly (global namespace):
// - SaveObjectId: gives each live instance an integer id and finds it again, so the game's save code
//   can store objects by id. Awake takes NextId and adds the component to the registration-ordered
//   list of live instances; OnDestroy takes it out, so the list never names a destroyed component.
//   The list holds instance ids (native memory keeps no managed references), resolved on lookup.
// - SaveKit2Init: its Awake builds the kit's handler table (SaveKit2TypeRegistry::Init); its Start
//   destroys its own game object.
//
// Main thread only, like the engine's script callbacks.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <vector>

namespace RazezAraruz
{
struct Transform;
}

inline constexpr const char* kSaveKit2ImageName = "Game.dll";

struct SaveObjectId : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveObjectId, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/SaveObjectId.members.inc"

    // 0 with no live instance, else the id of the last one in the list plus 1.
    static std::int32_t NextId();
    // The first live instance on the transform, or null.
    static SaveObjectId* FindByTransform(RazezAraruz::Transform* transform);
    // The transform of the first live instance with the id, or null.
    static RazezAraruz::Transform* TransformOfId(std::int32_t id);
    // The live instances in registration order.
    static std::vector<SaveObjectId*> Instances();
    // Forgets every instance (the tests' fresh start; a new scene's objects register again).
    static void ClearInstances();
};

struct SaveKit2Init : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SaveKit2Init, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/EngineHandlers/SaveKit2Init.members.inc"
};
