/*
 * Keeps plug-in records in one array and passes device and render events on to them. A static
 * object registers the table's create and destroy functions and installs two graphics device hooks
 * during static initialisation. Registering a plug-in creates the table when needed, while
 * dispatch and queries only read it, so an event that arrives before creation or after release
 * finds zero plug-ins.
 */
#include "Runtime/Misc/NativePlugins.h"

#include <atomic>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
using PluginArray = dynamic_array<NativePluginRecord>;

inline constexpr size_t kPluginTableAlignment = 16;

struct PluginTableStatic
{
    PluginArray* array = nullptr;
    RuntimeStaticRecord registration;
};

PluginTableStatic g_PluginTable;
std::atomic_flag g_PluginTableLock = ATOMIC_FLAG_INIT;
int32_t g_CurrentRenderer = -1;

void CreatePluginTable(void*)
{
    while (g_PluginTableLock.test_and_set(std::memory_order_acquire))
    {
    }
    // Tested inside the lock, so a caller that waited for another's creation keeps that array. A
    // failed allocation leaves the pointer null, and a later call tries again.
    if (g_PluginTable.array == nullptr)
    {
        void* memory = MALLOC_ALIGNED(kMemManager, sizeof(PluginArray), kPluginTableAlignment);
        if (memory != nullptr)
            g_PluginTable.array = new (memory) PluginArray(kMemManager);
    }
    g_PluginTableLock.clear(std::memory_order_release);
}

void DestroyPluginTable(void*)
{
    if (g_PluginTable.array == nullptr)
        return;
    g_PluginTable.array->~PluginArray();
    FREE_WITH_LABEL(kMemManager, g_PluginTable.array);
    // Null makes a second release do nothing and lets GetPluginTable build a new table afterwards.
    g_PluginTable.array = nullptr;
}

// Devices pass no device pointer to plug-ins.
void OnGfxDeviceEvent(GfxDeviceRenderer renderer, GfxDeviceEventType eventType)
{
    SendGraphicsDeviceEventToPlugins(nullptr, renderer, eventType);
}

// The device's plug-in event without a callback of its own goes to every plug-in.
void OnGfxPluginRenderEvent(int eventId)
{
    SendRenderEventToPlugins(static_cast<int32_t>(eventId));
}

// Registers the table with the runtime statics and the dispatch with the graphics device at start-up;
// unlinks both at process exit.
struct PluginTableRegistration
{
    PluginTableRegistration()
    {
        RegisterRuntimeStatic(&g_PluginTable.registration, &CreatePluginTable, &DestroyPluginTable, 0,
                              nullptr);
        SetGfxDeviceEventHook(&OnGfxDeviceEvent);
        SetGfxPluginRenderEventHook(&OnGfxPluginRenderEvent);
    }
    ~PluginTableRegistration()
    {
        // Each hook is cleared only while it is still this unit's, so one installed later by other
        // code stays in place.
        if (GetGfxPluginRenderEventHook() == &OnGfxPluginRenderEvent)
            SetGfxPluginRenderEventHook(nullptr);
        if (GetGfxDeviceEventHook() == &OnGfxDeviceEvent)
            SetGfxDeviceEventHook(nullptr);
        UnregisterRuntimeStatic(&g_PluginTable.registration);
    }
};
// Defined after g_PluginTable, hence constructed later and destroyed earlier: the registration
// record it links and unlinks is alive both times.
PluginTableRegistration g_PluginTableRegistration;

PluginArray* GetPluginTable()
{
    if (g_PluginTable.array == nullptr)
        CreatePluginTable(nullptr);
    return g_PluginTable.array;
}

// Without a table (never created or already released) there is nothing to call.
size_t PluginCountNoCreate()
{
    return g_PluginTable.array != nullptr ? g_PluginTable.array->size() : 0;
}
} // namespace

bool RegisterNativePlugin(const NativePluginRecord& record)
{
    PluginArray* table = GetPluginTable();
    if (table == nullptr || !table->push_back(record))
    {
        ErrorString("RegisterNativePlugin: the plug-in table cannot grow; the plug-in is not registered");
        return false;
    }
    return true;
}

void SendGraphicsDeviceEventToPlugins(void* device, GfxDeviceRenderer renderer, GfxDeviceEventType eventType)
{
    const int32_t rendererID = static_cast<int32_t>(renderer);
    // Stored before any callback runs, so a callback that asks for the current renderer gets the
    // new one. Other events leave the value alone.
    if (eventType == GfxDeviceEventType::kInitialize)
        g_CurrentRenderer = rendererID;
    GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].InvokeAllWith<int32_t>(
        static_cast<int32_t>(eventType));
    // A plug-in may register others from its call: the length is read again each time.
    for (size_t i = 0; i < PluginCountNoCreate(); ++i)
    {
        // The table is indexed afresh on each pass and the function pointer copied out before the
        // call. A plug-in that registers another may make the array grow and move its records,
        // which would leave a held reference dangling.
        const PluginDeviceEventFunction function = (*g_PluginTable.array)[i].deviceEvent;
        if (function != nullptr)
            function(device, rendererID, static_cast<int32_t>(eventType));
    }
}

void SendRenderEventToPlugins(int32_t eventId)
{
    if (!IsGfxDeviceCreated())
        return;
    for (size_t i = 0; i < PluginCountNoCreate(); ++i)
    {
        const PluginRenderEventFunction function = (*g_PluginTable.array)[i].renderEvent;
        if (function == nullptr)
            continue;
        // Fetched for each plug-in rather than once before the loop. Records without a render
        // function were skipped above and get no begin/end pair.
        GfxDevice& device = GetGfxDevice();
        device.BeforePluginRender();
        function(eventId);
        device.AfterPluginRender();
    }
}

size_t GetPluginCount()
{
    return PluginCountNoCreate();
}

int32_t GetPluginAudioEffectDefinitions(size_t pluginIndex, void* definitions)
{
    // Also covers a missing table: the count is then 0, so every index returns here before the
    // array is dereferenced.
    if (pluginIndex >= PluginCountNoCreate())
        return 0;
    const PluginAudioEffectDefinitionsFunction function =
        (*g_PluginTable.array)[pluginIndex].audioEffectDefinitions;
    return function != nullptr ? function(definitions) : 0;
}

int32_t GetPluginCurrentRenderer()
{
    return g_CurrentRenderer;
}
