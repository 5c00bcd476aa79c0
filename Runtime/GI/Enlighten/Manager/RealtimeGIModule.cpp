/*
 * Owns the realtime GI manager and the GI kit's allocator, and connects them to the rest of the
 * engine. A static registrar arranges for InitializeRealtimeGIModule to run at startup; it creates
 * both objects and installs the hooks for lights, reflection probes, the player loop and graphics
 * capabilities. CleanupRealtimeGIModule, called from the player cleanup callbacks, takes this
 * apart again. The hooks read the shared manager pointer when they are called and accept null, so
 * they also work before creation and after teardown.
 */
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"

#include <new>

#include "GIKit/GeoBase.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/GI/Enlighten/GIKitHooks.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// Holds this default until SelectGIOutputFormat has asked the device what it can sample.
int32_t GIOutputTextureFormat = kGIOutputFormatRGB9e5;

int32_t GIOutputTextureFormats(int32_t slot)
{
    // Only slot 0 follows the device's capabilities; every other slot is RGBM.
    return slot == 0 ? GIOutputTextureFormat : kGIOutputFormatRGBM;
}

namespace
{
// Created before the manager and destroyed after it.
GIKit::GeoAllocator* gKitAllocator = nullptr;
EnlightenRuntimeManager* gManager = nullptr;

// The links of the availability chain, each the presence of one module in this build and-ed with
// the answer of the next; every module is linked into this player.
bool IsLightmappingAvailable()
{
    static const bool available = true;
    return available;
}
bool IsGIDataAvailable()
{
    static const bool available = true && IsLightmappingAvailable();
    return available;
}
bool IsGIKitAvailable()
{
    static const bool available = true && IsGIDataAvailable();
    return available;
}
bool IsRenderingAvailable()
{
    static const bool available = true && IsGIKitAvailable();
    return available;
}

CallbackArray& ShutdownCallbacks()
{
    return GlobalCallbacksGet()[kGlobalCallbackPlayerCleanup];
}

CallbackArray& GraphicsCapsCallbacks()
{
    return GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized];
}

// Matches only entries registered without user data, the way this module registers its own. It
// keeps a repeated initialization from queuing the cleanup twice.
bool HasEntry(const CallbackArray& array, CallbackFunction function)
{
    for (size_t i = 0; i < array.Count(); ++i)
    {
        const CallbackArrayEntry entry = array.EntryAt(i);
        if (entry.function == function && !entry.hasUserData && entry.userData == nullptr)
            return true;
    }
    return false;
}

// Does nothing if the allocator exists. On failure the pointer stays null and startup carries on.
// The memory comes from AllocateWithLabel with placement new, so it has to be released by an
// explicit destructor call and FreeWithLabel with the same label.
void CreateKitAllocator()
{
    if (gKitAllocator != nullptr)
        return;
    void* memory =
        AllocateWithLabel(sizeof(GIKit::GeoAllocator), 16, kMemGI, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ErrorString("Realtime GI: the GI kit's allocator could not be allocated.");
        return;
    }
    gKitAllocator = new (memory) GIKit::GeoAllocator(GetGIKitAllocator());
    GIKit::SetGeoAllocator(gKitAllocator);
    InstallGIKitLogHandler();
}

void CreateManager()
{
    if (gManager != nullptr)
        return;
    void* memory = AllocateWithLabel(sizeof(EnlightenRuntimeManager), 16, kMemGI, kAllocateOptionNone,
                                     __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ErrorString("Realtime GI: the realtime GI manager could not be allocated.");
        return;
    }
    gManager = new (memory) EnlightenRuntimeManager();
    // Made with the manager rather than by the first light, so that the table lives exactly as
    // long as the module's own allocations.
    gManager->GetLightFalloffTable();
}

void InitializeOnStartup(void*)
{
    InitializeRealtimeGIModule();
}

// Constant initialization guarantees the record is ready before any dynamic initializer runs,
// including the registrar that passes its address on.
constinit RuntimeStaticRecord gModuleRecord{};

// Its constructor runs during static initialization and only registers the callback; the manager
// and allocator are made later, when that callback is invoked.
struct ModuleRegistrar
{
    ModuleRegistrar() { RegisterRuntimeStatic(&gModuleRecord, &InitializeOnStartup, nullptr, 0, nullptr); }
    ~ModuleRegistrar() { UnregisterRuntimeStatic(&gModuleRecord); }
};
ModuleRegistrar gModuleRegistrar;
} // namespace

bool IsRealtimeGIModuleAvailable()
{
    static const bool available = true && IsRenderingAvailable();
    return available;
}

// Null before initialization, after cleanup, and when the manager could not be allocated.
EnlightenRuntimeManager* EnlightenRuntimeManagerInstance()
{
    return gManager;
}

bool HasEnlightenRuntimeManager()
{
    return gManager != nullptr;
}

bool IsGIOutputRGB9e5()
{
    return GIOutputTextureFormat == kGIOutputFormatRGB9e5;
}

namespace
{
// The lights' falloff table is the manager's while it exists.
SharedLightData::DurezInputLightFalloffTable* ProvideLightFalloffTable()
{
    return gManager != nullptr ? gManager->GetLightFalloffTable() : nullptr;
}

// Reflection probes refreshing on awake wait until every system's output is up to date.
bool AreGIOutputsReady()
{
    // Without a manager the outputs count as ready, otherwise waiting probes would never refresh.
    return gManager == nullptr || gManager->AreOutputsComplete();
}
} // namespace

// Safe to repeat for the two objects, which are created only once. If the manager's allocation
// failed, null is published and the hooks fall back to their answers for no manager.
void InitializeRealtimeGIModule()
{
    CreateKitAllocator();
    CreateManager();
    SetIEnlighten(gManager);
    SetLightFalloffTableProvider(&ProvideLightFalloffTable);
    SetReflectionProbeGIReadyQuery(&AreGIOutputsReady);
    if (!HasEntry(ShutdownCallbacks(), &CleanupRealtimeGIModule))
        ShutdownCallbacks().RegisterWith(&CleanupRealtimeGIModule);
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_EnlightenRuntimeUpdate) = &RealtimeGIPlayerLoopUpdate;
    GraphicsCapsCallbacks().RegisterWith(&SelectGIOutputFormat);
}

// Outside access is withdrawn first, then the manager goes, then the allocator.
void CleanupRealtimeGIModule()
{
    SetIEnlighten(nullptr);
    SetLightFalloffTableProvider(nullptr);
    // A query that someone else has installed in the meantime is left in place.
    if (GetReflectionProbeGIReadyQuery() == &AreGIOutputsReady)
        SetReflectionProbeGIReadyQuery(nullptr);
    if (gManager != nullptr)
    {
        gManager->~EnlightenRuntimeManager();
        FreeWithLabel(gManager, kMemGI);
        gManager = nullptr;
    }
    if (gKitAllocator != nullptr)
    {
        // The kit was given a pointer to this allocator, so its hooks are removed while the object
        // still exists.
        RemoveGIKitHooks();
        gKitAllocator->~GeoAllocator();
        FreeWithLabel(gKitAllocator, kMemGI);
        gKitAllocator = nullptr;
    }
    GraphicsCapsCallbacks().UnregisterWith(&SelectGIOutputFormat);
    // Withdraws the format that SelectGIOutputFormat announced.
    SetRealtimeLightmapFormat(-1);
}

void SelectGIOutputFormat()
{
    const bool samplesRGB9e5 =
        GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kGIRGB9e5GraphicsFormat, 0, 0);
    GIOutputTextureFormat = samplesRGB9e5 ? kGIOutputFormatRGB9e5 : kGIOutputFormatRGBM;
    // The render loops decode the realtime lightmaps by it.
    SetRealtimeLightmapFormat(GIOutputTextureFormat);
}

// Cleanup leaves this function in its player loop slot, so the null test is what makes later
// frames harmless.
void RealtimeGIPlayerLoopUpdate()
{
    if (gManager != nullptr)
        gManager->Update();
}
