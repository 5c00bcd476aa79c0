#pragma once
// Scripting proxies: named entries that, while a scripting domain is loaded, keep one managed class
// resolved and hold a zero-length managed array of it under a strong GC handle (so the class's array
// type stays alive). Each proxy is a global of its module that registers itself before main with a
// runtime static (order 0); engine start-up (InitializeRuntimeStatics) then appends it to the proxy
// registry, which the domain sequences walk: RunScriptingProxySetups after a domain has loaded,
// RunScriptingProxyClears before it unloads.
//
// The registry is created by a runtime static of order -1 (or on the first registration) and freed
// by the release walk. Registration, init and cleanup run on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RuntimeStatic.h"

using ScriptingProxyCallback = void (*)(void* userData);

struct ScriptingProxyEntry
{
    const char* name = nullptr;
    ScriptingProxyCallback init = nullptr;
    ScriptingProxyCallback cleanup = nullptr;
    void* userData = nullptr;
};

// Entries in registration order. The record lives under label ScriptingNativeRuntime, the array
// under DynamicArray; it starts with room for kScriptingProxyRegistryInitialCapacity entries and
// doubles when full.
inline constexpr size_t kScriptingProxyRegistryInitialCapacity = 128;
struct ScriptingProxyRegistry
{
    dynamic_array<ScriptingProxyEntry> entries{kMemDynamicArray};
};

// The process-wide registry, created on first use; null only when it could not be allocated.
ScriptingProxyRegistry* GetScriptingProxyRegistry();
// The registry when it exists, else null.
ScriptingProxyRegistry* GetScriptingProxyRegistryIfCreated();
// Frees the registry (the release walk does this); a later use makes a new, empty one.
void DestroyScriptingProxyRegistry();

// Appends one entry. A null name or init logs an error and adds nothing.
void RegisterScriptingProxy(ScriptingProxyRegistry& registry, const char* name, ScriptingProxyCallback init,
                            ScriptingProxyCallback cleanup, void* userData);
// Calls every entry's init, then (for the cleanup walk) every entry's cleanup, in registry order.
void RunScriptingProxySetups(ScriptingProxyRegistry& registry);
void RunScriptingProxyClears(ScriptingProxyRegistry& registry);
// The first entry of that name, or null.
const ScriptingProxyEntry* FindScriptingProxyEntry(const ScriptingProxyRegistry& registry, const char* name);

// A managed field a proxy resolves with its class: its byte offset (-1 while unresolved), a label
// naming it, and the field handle (null while unresolved).
struct ScriptingCachedField
{
    int32_t offset = -1;
    const char* label = nullptr;
    ScriptingFieldPtr field = nullptr;
};

// Longest proxy name, terminator included: "::Scripting::" + namespace with "::" for "." + "::" +
// class name + "Proxy".
inline constexpr size_t kScriptingProxyNameCapacity = 192;

class ScriptingProxy
{
public:
    // Clears the proxy's state and registers its runtime static; with a cached-field name the proxy
    // also resolves that field (the label names the field in the cached-field record).
    ScriptingProxy(const char* assemblyFileName, const char* nameSpace, const char* className,
                   const char* cachedFieldName = nullptr, const char* cachedFieldLabel = nullptr);
    ~ScriptingProxy();
    ScriptingProxy(const ScriptingProxy&) = delete;
    ScriptingProxy& operator=(const ScriptingProxy&) = delete;

    const char* GetName() const { return m_Name; }
    const char* GetAssemblyFileName() const { return m_Assembly; }
    const char* GetNamespace() const { return m_Namespace; }
    const char* GetClassName() const { return m_ClassName; }
    ScriptingClassPtr GetClass() const { return m_Class; }
    const ScriptingGCHandle& GetArrayHandle() const { return m_ArrayHandle; }
    const ScriptingCachedField& GetCachedField() const { return m_CachedField; }

    // Resolves the class (silently) and, when found, takes a strong handle on a zero-length array of
    // it and resolves the cached field. Cleanup clears the class, releases the handle and resets the
    // cached field to -1 and null.
    void Init();
    void Cleanup();

private:
    static void RegisterWithRegistry(void* self);
    static void InitThunk(void* self);
    static void CleanupThunk(void* self);

    const char* m_Assembly;
    const char* m_Namespace;
    const char* m_ClassName;
    const char* m_CachedFieldName;
    ScriptingClassPtr m_Class = nullptr;
    ScriptingGCHandle m_ArrayHandle;
    ScriptingCachedField m_CachedField;
    RuntimeStaticRecord m_Registration;
    char m_Name[kScriptingProxyNameCapacity] = {};
};

// Writes the proxy name for namespace and class into out; false (and a cut name) when it does not fit.
bool FormatScriptingProxyName(char* out, size_t capacity, const char* nameSpace, const char* className);
