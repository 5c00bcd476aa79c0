/*
 * Script behaviours get the same order here by two routes. The ID queries may load an object and
 * fall back to a type's table entry, while the provider, installed during static initialisation,
 * looks at live objects only and declines the rest. Nothing is kept between queries, so each one
 * resolves its ID again.
 */
#include "Runtime/Mono/ObjectExecutionOrder.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptExecutionOrder.h"

namespace
{
// Live objects first; only persistent IDs can be loaded.
const Object* ResolveWithLoad(int32_t instanceID)
{
    const Object* object = ObjectFromInstanceID(instanceID);
    return object != nullptr ? object : InstanceIDToObjectWithLoad(instanceID);
}

int32_t TypeOrder(const RuntimeTypeRecord* type)
{
    // A type without an assigned index has no table entry to ask for, so it sorts at 0.
    if (type == nullptr || !type->HasAssignedIndex())
        return 0;
    return ExecutionOrderForType(type->runtimeTypeIndex);
}

struct ProviderInstaller
{
    ProviderInstaller() { SetScriptExecutionOrderProvider(&MonoBehaviourExecutionOrderProvider); }
} g_ProviderInstaller;
} // namespace

int32_t GetObjectExecutionOrder(int32_t instanceID)
{
    const Object* object = ResolveWithLoad(instanceID);
    if (object == nullptr)
        return 0;
    if (IsObjectMonoBehaviour(object))
        return MonoBehaviourGetExecutionOrder(*static_cast<const MonoBehaviour*>(object));
    return TypeOrder(object->GetRuntimeType());
}

int32_t GetObjectExecutionOrderForType(int32_t instanceID, const RuntimeTypeRecord* type)
{
    const Object* object = ResolveWithLoad(instanceID);
    if (object != nullptr && IsObjectMonoBehaviour(object))
        return MonoBehaviourGetExecutionOrder(*static_cast<const MonoBehaviour*>(object));
    return TypeOrder(type);
}

bool CompareExecutionOrder(int32_t a, int32_t b)
{
    // Orders -50 and 0 give true; 0 and 0 give false both ways.
    return GetObjectExecutionOrder(a) < GetObjectExecutionOrder(b);
}

bool MonoBehaviourExecutionOrderProvider(int32_t instanceID, int32_t& order)
{
    // No load here, unlike the queries above. On false, `order` is left as the caller set it.
    const Object* object = ObjectFromInstanceID(instanceID);
    if (object == nullptr || !IsObjectMonoBehaviour(object))
        return false;
    order = MonoBehaviourGetExecutionOrder(*static_cast<const MonoBehaviour*>(object));
    return true;
}
