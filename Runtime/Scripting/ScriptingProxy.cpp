/*
 * Holds a list of named init and cleanup callbacks, and the proxy objects that put themselves on
 * it. A proxy's constructor builds its name and queues a runtime static; that static's callback
 * appends an entry with the proxy as user data, and the registry walks reach Init and Cleanup
 * through the thunks. Entries borrow the proxy's name buffer and address, so a proxy must outlive
 * every walk or lookup that reads its entry.
 */
#include "Runtime/Scripting/ScriptingProxy.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// Main thread only: created by its runtime static (order -1) or the first registration.
ScriptingProxyRegistry* g_ProxyRegistry = nullptr;
RuntimeStaticRecord g_ProxyRegistryStatic;

void CreateRegistryStatic(void*)
{
    GetScriptingProxyRegistry();
}

void DestroyRegistryStatic(void*)
{
    DestroyScriptingProxyRegistry();
}

struct ProxyRegistryStaticRegistrar
{
    ProxyRegistryStaticRegistrar()
    {
        RegisterRuntimeStatic(&g_ProxyRegistryStatic, &CreateRegistryStatic, &DestroyRegistryStatic, -1,
                              nullptr);
    }
    ~ProxyRegistryStaticRegistrar() { UnregisterRuntimeStatic(&g_ProxyRegistryStatic); }
};
// Defined after the record, so the record exists before this constructor registers it and still
// exists when the destructor unregisters it.
ProxyRegistryStaticRegistrar g_ProxyRegistryStaticRegistrar;

// Needs length < capacity on entry and keeps it so, which leaves room for the terminator. With
// capacity 8, length 5 and 3 bytes of text, 5 + 3 >= 8, so 2 bytes are copied, length becomes 7,
// out[7] is the terminator and the result is false.
bool Append(char* out, size_t capacity, size_t& length, const char* text, size_t textLength)
{
    if (length + textLength >= capacity)
    {
        const size_t room = capacity - 1 - length;
        std::memcpy(out + length, text, room);
        length += room;
        out[length] = '\0';
        return false;
    }
    std::memcpy(out + length, text, textLength);
    length += textLength;
    out[length] = '\0';
    return true;
}
} // namespace

ScriptingProxyRegistry* GetScriptingProxyRegistry()
{
    if (g_ProxyRegistry != nullptr)
        return g_ProxyRegistry;
    // A failed allocation leaves the pointer null, so the next call tries again.
    g_ProxyRegistry = NEW_WITH_LABEL(ScriptingProxyRegistry, kMemScriptingNativeRuntime)();
    if (g_ProxyRegistry != nullptr)
        g_ProxyRegistry->entries.reserve(kScriptingProxyRegistryInitialCapacity);
    return g_ProxyRegistry;
}

ScriptingProxyRegistry* GetScriptingProxyRegistryIfCreated()
{
    return g_ProxyRegistry;
}

void DestroyScriptingProxyRegistry()
{
    DeleteWithLabel(g_ProxyRegistry, kMemScriptingNativeRuntime);
    // Without this reset the getters would hand out the freed registry.
    g_ProxyRegistry = nullptr;
}

void RegisterScriptingProxy(ScriptingProxyRegistry& registry, const char* name, ScriptingProxyCallback init,
                            ScriptingProxyCallback cleanup, void* userData)
{
    if (name == nullptr || init == nullptr)
    {
        ErrorString("A scripting proxy needs a name and an init operation");
        return;
    }
    // The array doubles when full (dynamic_array's own growth).
    if (!registry.entries.push_back(ScriptingProxyEntry{name, init, cleanup, userData}))
        ErrorStringMsg("Scripting proxy %s could not be registered: out of memory", name);
}

void RunScriptingProxySetups(ScriptingProxyRegistry& registry)
{
    // The size is read again on each pass, so an entry appended by an init callback is run in the
    // same walk. The entry is copied because such an append can move the array.
    for (size_t i = 0; i < registry.entries.size(); ++i)
    {
        const ScriptingProxyEntry entry = registry.entries[i];
        entry.init(entry.userData);
    }
}

void RunScriptingProxyClears(ScriptingProxyRegistry& registry)
{
    // Runs in registration order, not reversed: an entry's cleanup runs before that of the entries
    // registered after it.
    for (size_t i = 0; i < registry.entries.size(); ++i)
    {
        const ScriptingProxyEntry entry = registry.entries[i];
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.userData);
    }
}

const ScriptingProxyEntry* FindScriptingProxyEntry(const ScriptingProxyRegistry& registry, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Registration accepts duplicate names. The result points into the array, so a later
    // registration that grows it leaves the pointer dangling.
    for (const ScriptingProxyEntry& entry : registry.entries)
    {
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    return nullptr;
}

// Namespace "A.B" and class "C" give "::Scripting::A::B::CProxy", 25 characters, so capacity must
// be at least 26. A null namespace counts as empty and gives "::Scripting::::CProxy".
bool FormatScriptingProxyName(char* out, size_t capacity, const char* nameSpace, const char* className)
{
    if (out == nullptr || capacity == 0)
        return false;
    size_t length = 0;
    out[0] = '\0';
    bool fits = Append(out, capacity, length, "::Scripting::", 13);
    for (const char* c = nameSpace != nullptr ? nameSpace : ""; fits && *c != '\0'; ++c)
        fits = *c == '.' ? Append(out, capacity, length, "::", 2) : Append(out, capacity, length, c, 1);
    fits = fits && Append(out, capacity, length, "::", 2);
    if (className != nullptr)
        fits = fits && Append(out, capacity, length, className, std::strlen(className));
    return fits && Append(out, capacity, length, "Proxy", 5);
}

ScriptingProxy::ScriptingProxy(const char* assemblyFileName, const char* nameSpace, const char* className,
                               const char* cachedFieldName, const char* cachedFieldLabel)
    : m_Assembly(assemblyFileName), m_Namespace(nameSpace), m_ClassName(className),
      m_CachedFieldName(cachedFieldName)
{
    // A name over 191 characters is logged, yet the proxy still registers under the cut name.
    if (!FormatScriptingProxyName(m_Name, sizeof(m_Name), nameSpace, className))
        ErrorStringMsg("Scripting proxy name for %s.%s was cut to %s", nameSpace, className, m_Name);
    AcquireGCHandle(m_ArrayHandle, nullptr, ScriptingGCHandleKind::kNone);
    m_CachedField.label = cachedFieldLabel;
    // Comes last because the callback passes m_Name on. There is no destroy callback: the entry
    // goes when the registry is freed.
    RegisterRuntimeStatic(&m_Registration, &RegisterWithRegistry, nullptr, 0, this);
}

ScriptingProxy::~ScriptingProxy()
{
    // Undoes only the constructor's registration; the GC handle is given up by Cleanup, not here.
    UnregisterRuntimeStatic(&m_Registration);
}

void ScriptingProxy::RegisterWithRegistry(void* self)
{
    ScriptingProxyRegistry* registry = GetScriptingProxyRegistry();
    if (registry != nullptr)
        RegisterScriptingProxy(*registry, static_cast<ScriptingProxy*>(self)->m_Name, &InitThunk,
                               &CleanupThunk, self);
}

void ScriptingProxy::InitThunk(void* self)
{
    static_cast<ScriptingProxy*>(self)->Init();
}

void ScriptingProxy::CleanupThunk(void* self)
{
    static_cast<ScriptingProxy*>(self)->Cleanup();
}

void ScriptingProxy::Init()
{
    // A proxy initialised twice without a clean-up would leak its first handle.
    if (m_ArrayHandle.handle != kScriptingNoGCHandle)
        ReleaseGCHandle(m_ArrayHandle);
    m_Class = TryFindManagedClass(m_Assembly, m_Namespace, m_ClassName);
    if (m_Class == nullptr)
        return;
    AcquireStrongGCHandle(m_ArrayHandle, static_cast<ScriptingObjectPtr>(NewManagedArray(m_Class, 0, 0)));
    if (m_CachedFieldName == nullptr)
        return;
    // A field that is not found leaves offset -1, so test for it before using the offset.
    m_CachedField.field = FindManagedField(m_Class, m_CachedFieldName);
    m_CachedField.offset = m_CachedField.field != nullptr ? ManagedFieldOffset(m_CachedField.field) : -1;
}

void ScriptingProxy::Cleanup()
{
    // The label stays, since only the constructor sets it and the next Init relies on it.
    m_Class = nullptr;
    ReleaseGCHandle(m_ArrayHandle);
    m_CachedField.field = nullptr;
    m_CachedField.offset = -1;
}
