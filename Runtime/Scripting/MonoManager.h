#pragma once
// MonoManager: the registered class of the scripting manager (class 116), with the assembly name
// map, the stored form and the awake step of ScriptingManager.h's header comment. Apart from
// ScriptingManager.h so that the many units that only read the manager's lists and caches need
// neither the name map's hash table nor the serialization traits of the stored form.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashTable.h"

// m_Scripts is stored as a "set" of references.
template <>
struct SerializeTraits<MonoScriptReferenceSet> : SerializeTraitsArray<MonoScriptReferenceSet>
{
    static const char* GetTypeString() { return CommonString::kSet; }
};

class MonoManager : public ScriptingManager
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager)
    DECLARE_OBJECT_TRANSFER(MonoManager)
public:
    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    static bool RegisterMonoManagerClass(const char* moduleName = "Core");

    // The awake step (the list at the top of ScriptingManager.h).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int32_t FindAssemblyIndex(const char* assemblyName) const override;

    // Step 1 alone: the images and the name map, from m_AssemblyNames.
    void LoadAssemblies();
    // Steps 2 to 9.
    void MakeManagedSideCallable();
    // Whether MakeManagedSideCallable ran (and the destructor has its steps to undo).
    bool IsManagedSideCallable() const { return m_ManagedSideCallable; }

private:
    void ClearAssemblyNameMap();

    // Keys: the listed name and the name without directory and extension.
    HashMap<core::string, int32_t> m_AssemblyNameToIndex;
    bool m_ManagedSideCallable = false;
    bool m_ConverterTablesCreated = false;
};

// The manager in slot 5, or null (an empty slot or another class); the same object as
// GetScriptingManager.
MonoManager* GetMonoManager();
