// Internal calls of RazezAraruz.Object. Members that need the object check it first (engine-object
// form, through ManagedRefToNativeOrThrow for the static ones); Destroy, DestroyImmediate, ToString,
// FindObjectsOfType and FindObjectFromInstanceID check nothing: a null or unbound wrapper reaches the
// engine as no object. Everything past the checks is logged by the engine, never raised.

#include "Runtime/Export/ObjectIcalls.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectInstanceIDOffset.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"

void ObjectToDebugString(core::string& out, const Object* object)
{
    if (object == nullptr)
    {
        out.assign("null");
        return;
    }
    const char* name = object->GetName();
    out.assign(name != nullptr ? name : "");
    out.append(" (");
    if (IsObjectMonoBehaviour(object))
        out.append(MonoBehaviourGetScriptClassName(*static_cast<const MonoBehaviour*>(object)));
    else
    {
        out.append("RazezAraruz.");
        out.append(object->GetClassName());
    }
    out.append(")");
}

int32_t GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return static_cast<int32_t>(kObjectInstanceIDOffset);
}

namespace
{
ScriptingStringPtr NewStringOf(const core::string& text)
{
    return NewManagedStringWithLength(text.c_str(), text.size());
}

void Object_Destroy(ScriptingObjectPtr object, float delaySeconds)
{
    DestroyObjectFromScript(ScriptingObjectGetInstanceID(object), delaySeconds);
}

// The flag is passed on; the engine decides about assets.
void Object_DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets)
{
    DestroyObjectImmediateFromScript(NativePtrFromManagedObject(object), allowDestroyingAssets);
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr systemType)
{
    return FindObjectsOfTypeFromScript(systemType, FindObjectsMode::kActiveSceneObjects);
}

// Game objects and components of root game objects move to the kept scene; the scene manager warns
// for the rest of the game objects and ignores every other object.
void SceneManagerDontDestroyOnLoad(Object* object)
{
    if (RuntimeSceneManager* sceneManager = GetSceneManagerPtr())
        sceneManager->MoveToDontDestroyOnLoad(object);
}
void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    SceneManagerDontDestroyOnLoad(ManagedRefToNativeOrThrow(target));
}

int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(EngineObjectReceiverOrThrow(self)->GetHideFlags());
}
void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    EngineObjectReceiverOrThrow(self)->SetHideFlags(static_cast<uint32_t>(flags));
}

int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return GetOffsetOfInstanceIDInCPlusPlusObject();
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr original)
{
    return ManagedObjectForNative(CloneObject(ManagedRefToNativeOrThrow(original)));
}

// The object to copy is checked before the parent.
// The world pose is kept when worldPositionStays, the local values otherwise.
Object* CloneObjectWithParent(Object* source, Transform* parent, bool worldPositionStays)
{
    const CloneWorldPose pose = worldPositionStays ? CloneWorldPose::kKeepWorld : CloneWorldPose::kKeepLocal;
    return CloneObject(source, parent, pose);
}
ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr original,
                                                         ScriptingObjectPtr parent, bool worldPositionStays)
{
    Object* source = ManagedRefToNativeOrThrow(original);
    Transform* parentTransform = static_cast<Transform*>(ManagedRefToNativeOrThrow(parent));
    return ManagedObjectForNative(CloneObjectWithParent(source, parentTransform, worldPositionStays));
}

Object* InstantiateObjectAt(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    return InstantiateObject(source, position, rotation);
}
ScriptingObjectPtr Object_Internal_InstantiateSingle_Injected(ScriptingObjectPtr original, Vector3f* position,
                                                              Quaternionf* rotation)
{
    Object* source = ManagedRefToNativeOrThrow(original);
    return ManagedObjectForNative(InstantiateObjectAt(source, *position, *rotation));
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr object)
{
    core::string text(kMemString);
    ObjectToDebugString(text, NativePtrFromManagedObject(object));
    return NewStringOf(text);
}

// An unnamed object gives "", never null.
ScriptingStringPtr Object_GetName(ScriptingObjectPtr object)
{
    const char* name = ManagedRefToNativeOrThrow(object)->GetName();
    return NewManagedString(name != nullptr ? name : "");
}

// A null string sets the empty name.
void Object_SetName(ScriptingObjectPtr object, ScriptingStringPtr name)
{
    Object* native = ManagedRefToNativeOrThrow(object);
    MarshalledString text(name);
    native->SetName(text.CStr());
}

ScriptingObjectPtr Object_FindObjectFromInstanceID(int32_t instanceID)
{
    return ManagedObjectFromInstanceID(instanceID);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleObject
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.members.inc"
