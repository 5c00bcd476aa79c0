#pragma once
// Seam through which the game-manager loading steps reach the persistent manager and the preload
// data, which sit above the object unit. The persistent manager installs a table of function
// pointers when it is created and removes it (null) when it is destroyed; until then every load
// step behaves as "not found". The table is static and owned by the installer; installing and
// reading are atomic, so any thread may read the current table.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class Object;

struct GameManagerServices
{
    // The instance ID of the object with this local identifier in the file at path, assigning a
    // new ID when the pair is new. 0 when no ID can be given.
    int32_t (*getInstanceIDFromPathAndPathID)(const char* path, int64_t localIdentifier) = nullptr;
    // Appends the instance IDs of a preload-data object's asset list. False when it has none to give.
    bool (*collectPreloadDataAssets)(Object& preloadData, dynamic_array<int32_t>& output) = nullptr;
    // Reads the objects on the calling thread without progress output and without sorting; they are
    // integrated by the next complete load of their file.
    void (*loadObjectsThreaded)(const int32_t* instanceIDs, size_t count) = nullptr;
    // Reads every object of the file not yet loaded, then integrates and awakens all pending objects.
    // 0 on success, 1 when the file cannot be opened.
    int32_t (*loadFileCompletely)(const char* path) = nullptr;
};

// The preload-data class fills the table's collectPreloadDataAssets entry through this collector
// (it sits above the installer). Null until that class is registered.
using PreloadDataAssetCollector = bool (*)(Object& preloadData, dynamic_array<int32_t>& output);

namespace game_manager_services_detail
{
inline std::atomic<const GameManagerServices*> g_Services{nullptr};
inline std::atomic<PreloadDataAssetCollector> g_PreloadDataAssetCollector{nullptr};
} // namespace game_manager_services_detail

inline void InstallPreloadDataAssetCollector(PreloadDataAssetCollector collector)
{
    game_manager_services_detail::g_PreloadDataAssetCollector.store(collector, std::memory_order_release);
}
// False when no collector is installed or the object is not preload data.
inline bool CollectPreloadDataAssetsThroughCollector(Object& preloadData, dynamic_array<int32_t>& output)
{
    const PreloadDataAssetCollector collector =
        game_manager_services_detail::g_PreloadDataAssetCollector.load(std::memory_order_acquire);
    return collector != nullptr && collector(preloadData, output);
}

// The table stays owned by the caller and must outlive its installation.
inline void InstallGameManagerServices(const GameManagerServices* services)
{
    game_manager_services_detail::g_Services.store(services, std::memory_order_release);
}
inline const GameManagerServices* GetGameManagerServices()
{
    return game_manager_services_detail::g_Services.load(std::memory_order_acquire);
}
