#pragma once
// The script step of producing a persistent object. A script behaviour read from a file must have
// its script reference, its managed class and its managed instance before its fields are read, so
// producing one (ProduceObject in LoadingAndIntegration.cpp) runs this step right after the type
// registry made it: the file-relative script reference becomes an instance ID, the script object is
// looked up (the activation table first, then the instance-ID map under the object-table lock, each
// kept only when it is a "MonoScript" or derived), and the scripting bridge's set-up is called with
// (behaviour, script instance ID, script object or null).
//
// Script behaviours live in a higher area than the persistent manager: the bridge installs its
// set-up here at start-up. Without one the step does nothing.
//
// Threads: production runs on the loading thread or the main thread, with the persistent manager's
// main and integration mutexes held (the flags say which the caller holds).

#include <cstdint>

#include "Runtime/BaseClasses/PersistentObjectServices.h"

class Object;
class PersistentManager;
struct ScriptTypeReference;

using ProducedScriptSetupFunction = void (*)(Object& behaviour, int32_t scriptInstanceID, Object* script);
// Null removes it. Start-up, before objects are loaded.
void InstallProducedScriptSetup(ProducedScriptSetupFunction function);
ProducedScriptSetupFunction GetProducedScriptSetup();

// The step for a produced object of file fileIndex: nothing unless the object is a script behaviour
// (Object::IsScriptedBehaviour) and the reference's path ID is not 0.
void SetUpProducedScriptedObject(PersistentManager& manager, Object& object, int32_t fileIndex,
                                 const ScriptTypeReference& script, PersistentLockFlags held);
