/*
 * Gives scene objects small integer ids and looks them up again through one process-wide list of
 * engine instance ids. Awake appends to that list and OnDestroy removes from it, while each lookup
 * goes through Instances, which turns the ids back into live components. A second component
 * rebuilds the save handler table and then removes its own object.
 */
#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <algorithm>

using namespace RazezAraruz;

namespace
{
// The live instances' instance ids, in registration order.
std::vector<std::int32_t>& Registered()
{
    static std::vector<std::int32_t> ids;
    return ids;
}

SaveObjectId* Resolve(std::int32_t instanceId)
{
    Object* object = Object::FindObjectFromInstanceID(instanceId);
    if (object == nullptr || !Object::IsAlive(object))
        return nullptr;
    // Yields null when the instance id belongs to an object of another class, so callers need only
    // one null check.
    return static_cast<SaveObjectId*>(scripting::ObjectIsInstance(object, SaveObjectId::ManagedClass()));
}
} // namespace

void SaveObjectId::Construct()
{
    id = 0;
    text = scripting::StringNew("");
}

void SaveObjectId::Awake()
{
    // The id must be taken before this instance is listed; otherwise NextId would read this
    // instance's own 0 and return 1.
    id = NextId();
    Registered().push_back(GetInstanceID());
}

void SaveObjectId::OnDestroy()
{
    std::vector<std::int32_t>& ids = Registered();
    ids.erase(std::remove(ids.begin(), ids.end(), GetInstanceID()), ids.end());
}

std::int32_t SaveObjectId::NextId()
{
    const std::vector<SaveObjectId*> live = Instances();
    // Only the last live entry counts: ids 0, 1, 2 give 3, and once the holder of 2 is destroyed
    // the next is 2 again.
    return live.empty() ? 0 : live.back()->id + 1;
}

std::vector<SaveObjectId*> SaveObjectId::Instances()
{
    std::vector<SaveObjectId*> live;
    for (std::int32_t instanceId : Registered())
        if (SaveObjectId* instance = Resolve(instanceId))
            live.push_back(instance);
    return live;
}

SaveObjectId* SaveObjectId::FindByTransform(Transform* transform)
{
    if (transform == nullptr)
        return nullptr;
    for (SaveObjectId* instance : Instances())
        if (instance->get_transform() == transform)
            return instance;
    return nullptr;
}

Transform* SaveObjectId::TransformOfId(std::int32_t wanted)
{
    for (SaveObjectId* instance : Instances())
        if (instance->id == wanted)
            return instance->get_transform();
    return nullptr;
}

void SaveObjectId::ClearInstances()
{
    // Existing components keep their ids, yet the next Awake starts again at 0.
    Registered().clear();
}

void SaveKit2Init::Awake()
{
    // Init resets the table before registering, so running it again does not add handlers twice.
    SaveKit2TypeRegistry::Init();
}

void SaveKit2Init::Start()
{
    Object::Destroy(get_gameObject());
}

// ---- registration ----

#define SCRIPTING_MEMBERS_DEFINE SaveObjectId
#include "Game/Save/Binary/EngineHandlers/SaveObjectId.members.inc"

SCRIPTING_CLASS(SaveObjectId, "", "SaveObjectId", kSaveKit2ImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/SaveObjectId.members.inc"
}

#define SCRIPTING_MEMBERS_DEFINE SaveKit2Init
#include "Game/Save/Binary/EngineHandlers/SaveKit2Init.members.inc"

SCRIPTING_CLASS(SaveKit2Init, "", "SaveKit2Init", kSaveKit2ImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Binary/EngineHandlers/SaveKit2Init.members.inc"
}
