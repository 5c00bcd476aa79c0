/*
 * Fills a table of function pointers through which the native serialization code reaches the
 * managed side, and installs it during static initialisation. The type-tree entry resolves a
 * stored script to its class, then either lets a bound behaviour describe itself or writes native
 * and managed fields into one tree. The other entries give a class name, attach a thread or
 * measure an instance. The tree and attach entries check first that the runtime is initialised,
 * and do no managed work when it is not.
 */
#include "Runtime/Mono/Serialization/ScriptLayoutSeam.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/ScriptLayoutServices.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
// The behaviour's script instance, null while it is not bound.
ScriptingObjectPtr BoundInstance(const Object& behaviour)
{
    return GetGCHandleTarget(behaviour.GetScriptingReference());
}

// Appends without clearing, so callers clear the string first. Namespace Game and class Door give
// Game.Door; a class without a namespace gives just Door.
void AppendClassName(ScriptingClassPtr klass, core::string& out)
{
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
    {
        out.append(nameSpace);
        out.append(".");
    }
    out.append(ScriptingClassGetName(klass));
}

// The class of the script object: its cache's class, or (a script the loading thread read, whose cache
// the main thread builds later) the class its stored names give.
bool FindStoredScriptClass(int32_t scriptInstanceID, ScriptingClassPtr& klass, MonoScriptCache*& cache)
{
    // Both outputs are reset first, so a failed lookup leaves no stale class or cache behind.
    klass = nullptr;
    cache = nullptr;
    Object* object = InstanceIDToObjectLocked(scriptInstanceID, InstanceIDLockMode::kLocked);
    if (object == nullptr)
        object = InstanceIDToObjectWithLoad(scriptInstanceID);
    // An instance ID can name an object of another type, so the type is checked before the cast
    // below.
    if (object == nullptr || !object->Is<MonoScript>())
        return false;
    const MonoScript& script = static_cast<const MonoScript&>(*object);
    klass = MonoScriptGetClass(script);
    if (klass != nullptr)
    {
        cache = script.GetScriptCache();
        return true;
    }
    klass = FindManagedClassSilent(script.GetAssemblyName().c_str(), script.GetNameSpace().c_str(),
                                   script.GetScriptClassName().c_str());
    return klass != nullptr;
}

// The class is resolved before anything is written, so a false return leaves outClassName empty
// and the tree untouched.
bool BuildScriptBehaviourTypeTree(Object& behaviour, int32_t scriptInstanceID, uint32_t options,
                                  TypeTree& tree, core::string& outClassName)
{
    outClassName.clear();
    if (!scripting::RuntimeIsInitialized())
        return false;
    ScriptingClassPtr klass = nullptr;
    MonoScriptCache* cache = nullptr;
    if (!FindStoredScriptClass(scriptInstanceID, klass, cache))
        return false;
    AppendClassName(klass, outClassName);
    // A bound behaviour describes its own script's fields.
    if (BoundInstance(behaviour) != nullptr)
    {
        BuildObjectTypeTree(behaviour, tree, options);
        return true;
    }
    tree.Reset();
    TypeTreeBuilder builder(tree, options);
    const RuntimeTypeRecord* type = behaviour.GetRuntimeType();
    builder.SetObjectRange(&behaviour, type->size > 0 ? static_cast<size_t>(type->size) : 0);
    // Native and managed fields are written inside one begin/end pair, so both land under the same
    // root.
    builder.BeginTransfer(CommonString::kBase, type->className, &behaviour, kNoTransferMetaFlags);
    behaviour.VirtualTransfer(builder);
    // There is no instance yet, so the class alone drives this part; cache is null when the class
    // was found by name.
    TransferManagedObjectTypeTree(builder, nullptr, klass, cache);
    builder.EndTransfer();
    return true;
}

bool GetBoundScriptClassName(const Object& behaviour, core::string& outClassName)
{
    outClassName.clear();
    ScriptingObjectPtr instance = BoundInstance(behaviour);
    ScriptingClassPtr klass = instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
    if (klass == nullptr)
        return false;
    AppendClassName(klass, outClassName);
    return true;
}

// The attachment lasts for the life of the thread.
void AttachReadingThread()
{
    if (!scripting::RuntimeIsInitialized() || ScriptingThreadIsAttached())
        return;
    ScriptingThreadAttachScope attach(ScriptingGetDomain());
}

size_t ManagedInstanceSize(const void* managedObject)
{
    if (managedObject == nullptr)
        return 0;
    ScriptingClassPtr klass = ScriptingObjectGetClass(
        const_cast<ScriptingObjectPtr>(static_cast<const scripting::Object*>(managedObject)));
    // A negative size becomes 0 here; cast directly to size_t it would turn into a huge value.
    const int32_t size = klass != nullptr ? ScriptingClassInstanceSize(klass) : 0;
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// The initialisers are positional and must follow the member order of ScriptLayoutServices.
// Installation hands out this object's address, so it needs static lifetime.
constexpr ScriptLayoutServices kServices = {&BuildScriptBehaviourTypeTree, &GetBoundScriptClassName,
                                            &AttachReadingThread, &ManagedInstanceSize};

[[maybe_unused]] const bool s_Installed = []
{
    InstallScriptLayoutSeam();
    return true;
}();
} // namespace

void InstallScriptLayoutSeam()
{
    InstallScriptLayoutServices(&kServices);
}

void RemoveScriptLayoutSeam()
{
    InstallScriptLayoutServices(nullptr);
}
