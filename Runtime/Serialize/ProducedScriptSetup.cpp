/*
 * Resolves a behaviour's file-relative script reference to an instance ID and a script object,
 * then hands both to one installed callback. The callback lives in an atomic pointer, and the
 * release store paired with the acquire load lets a thread that sees it also see what was written
 * before its installation.
 */
#include "Runtime/Serialize/ProducedScriptSetup.h"

#include <atomic>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileFormat.h"

namespace
{
std::atomic<ProducedScriptSetupFunction> g_Setup{nullptr};

Object* KeepScript(Object* object)
{
    const RuntimeTypeRecord* scriptType = FindRuntimeTypeByName("MonoScript");
    return object != nullptr && scriptType != nullptr && object->IsDerivedFrom(scriptType) ? object : nullptr;
}
} // namespace

void InstallProducedScriptSetup(ProducedScriptSetupFunction function)
{
    g_Setup.store(function, std::memory_order_release);
}

ProducedScriptSetupFunction GetProducedScriptSetup()
{
    return g_Setup.load(std::memory_order_acquire);
}

void SetUpProducedScriptedObject(PersistentManager& manager, Object& object, int32_t fileIndex,
                                 const ScriptTypeReference& script, PersistentLockFlags held)
{
    if (script.localIdentifier == 0 || !object.IsScriptedBehaviour())
        return;
    ProducedScriptSetupFunction setup = GetProducedScriptSetup();
    if (setup == nullptr)
        return;
    LocalIdentifier local;
    local.fileID = script.fileIndex;
    local.pathID = script.localIdentifier;
    const int32_t scriptID = manager.LocalIdentifierToInstanceIDInFile(fileIndex, local, held);
    Object* scriptObject = KeepScript(FindActivationObject(manager, scriptID, held));
    // An ID of 0 skips the table search. The lock covers the lookup and the type check, and is
    // dropped before the callback runs.
    if (scriptObject == nullptr && scriptID != 0)
    {
        LockObjectTable();
        scriptObject = KeepScript(InstanceIDMapFind(scriptID));
        UnlockObjectTable();
    }
    // Called even when no script was found, so the callback must accept null.
    setup(object, scriptID, scriptObject);
}
