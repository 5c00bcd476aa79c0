#pragma once
// MonoScript: the asset that names a script class by assembly file name, namespace and class name
// (a nested class as "Outer/Inner", each enclosing class followed by "/"), with the script's
// execution order. It holds one counted reference on the script cache of its class (MonoScriptCache.h),
// rebuilt when the script awakes and whenever its class is set, released at clean-up.
//
// Stored form (class version 5), after NamedObject's "m_Name" (the TextAsset text is not stored):
// "m_ExecutionOrder" ("int"), "m_PropertiesHash" ("Hash128": sixteen "UInt8" "bytes[0]".."bytes[15]"),
// "m_ClassName", "m_Namespace", "m_AssemblyName" (each "string", aligned to 4). Both readers read all
// five fields; the writer and the type tree stop after "m_Namespace"; remapping visits nothing.
//
// Threads: main thread (the cache is the scripting manager's); the loading thread only reads the
// fields. The cache is built at AwakeFromLoad on the main thread, never on the loading thread.

#include <cstdint>

#include "Runtime/Mono/MonoScriptTypes.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class MonoScriptReferenceSet;
struct MonoScriptCache;

inline constexpr int32_t kMonoScriptClassID = 115;
inline constexpr int16_t kMonoScriptClassVersion = 5;

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_TRANSFER(MonoScript)
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    static bool RegisterMonoScriptClass(const char* moduleName = "Core");

    // Releases the cache reference.
    void MainThreadCleanup() override;
    // Rebuilds the cache, unless the mode says the object was read by the loading thread and the
    // cache exists already.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }

    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    // Sets the text (empty) and the three names and clears m_PropertiesHash.
    void Init(const core::string& text, const char* className, const char* nameSpace,
              const char* assemblyName);
    // Releases the current cache reference, then acquires and retains the class's (null class: a
    // cache of kind -7).
    void RebuildForClass(ScriptingClassPtr klass);
    // Acquires and retains the class's cache; the caller has released the previous one.
    void SetClass(ScriptingClassPtr klass);
    // Drops the cache reference (null afterwards).
    void ReleaseCache();

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// The cache's class, or null.
ScriptingClassPtr MonoScriptGetClass(const MonoScript& script);
// The cache's kind; kNotInitialized without a cache.
ScriptKind MonoScriptGetScriptKind(const MonoScript& script);
// namespace + "." + class name, or the class name alone for an empty namespace.
core::string MonoScriptGetScriptFullClassName(const MonoScript& script);

// Resolves the class by the stored names (silently) and rebuilds the cache; nothing while the
// scripting manager has no assembly images yet.
void MonoScriptRebuild(MonoScript& script);
void MonoScriptRebuildForClass(MonoScript& script, ScriptingClassPtr klass);
void MonoScriptSetClass(MonoScript& script, ScriptingClassPtr klass);
void MonoScriptInit(MonoScript& script, const core::string& text, const char* className,
                    const char* nameSpace, const char* assemblyName);
// The names of the class: nested name, namespace, assembly file name.
void MonoScriptInitFromClass(MonoScript& script, ScriptingClassPtr klass);
// Each enclosing class's name followed by "/", outermost first, then the class's name.
void GetNestedClassName(ScriptingClassPtr klass, core::string& out);

// A new script for a class that has no script asset: named from the class, listed in the manager's
// m_Scripts (sorted, no duplicates) and awoken, which builds its cache. Null (logged) for a null
// class or without a scripting manager.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// The first listed script whose cache's class is klass, or null.
MonoScript* FindMonoScriptByClass(ScriptingClassPtr klass);
// By "Class" or "Namespace.Class" (split at the last "."), among the listed scripts; null when none.
MonoScript* FindMonoScriptByClassName(const MonoScriptReferenceSet& scripts, const char* name);
// The script to create an instance of klass from, or null with the reason logged.
MonoScript* FindMonoScriptForInstantiation(ScriptingClassPtr klass);

// Registers MonoScript (after TextAsset). The engine class list runs it from this area's record.
bool RegisterMonoScriptEngineClass();
