#pragma once
// The asset-bundle glue: the registry of the loaded bundles the file and scene loading ask through
// IAssetBundle (Runtime/Interfaces/ModuleInterfaces.h), and AssetBundleInterfaceImpl, the module's
// answer to those questions.
//
// AssetBundleManager (a runtime static, group "Managers", name "AssetBundleManager", label Manager,
// made on first use) holds four tables: the bundles by name (sorted, byte-wise), by instance ID, by
// scene path and by scene file name (the file name without extension of each of a bundle's scene
// paths). Every lookup takes the read side of the manager's reader-writer lock; registering and
// removing a bundle take the write side. No asset-bundle class exists here, so only tests register
// records (the write side is that seam); the product's tables stay empty and every answer is false
// or empty.
//
// The lock word: bits 0-10 the active readers, bits 11-21 the readers waiting for a writer, bits 22
// and up the writers. A reader counts itself active unless a writer is counted (then it waits on the
// readers' semaphore); the last active reader out wakes a waiting writer; a writer waits while
// readers are active or another writer holds it, and on its way out lets every waiting reader in at
// once (or wakes the next writer). Readers never block each other.
//
// Lookups:
// - GetObjectsForPath (bundle, path): false for no bundle or one that is not registered; the path
//   with backslashes made slashes (lower-cased for a bundle that asks for it) is looked up in the
//   bundle's container; when nothing matches and the path has no "/" after its first byte, its file
//   name, then its file name without extension, in the companion maps. Every match's preload range
//   is appended (ranges are checked against the preload table: a range outside it adds what lies
//   inside). True when anything matched.
// - FindSceneBundle (scene): a string without "/" by scene file name (the bundle's first scene path
//   whose stem equals it, ASCII case-insensitive); one starting with "Assets/" (any case, a trailing
//   "/" ignored) and ending with ".durez" by scene path as given; anything else made a full scene
//   path ("Assets/" before it unless there, ".durez" after it unless there) first.
// - GetScenePaths (scene): the found bundle must have an archive, have finished loading and hold a
//   scene; the scene path is "archive:/" + archive + "/" + the scene's stored name (or "BuildPlayer-"
//   and the scene string's stem when the found path has none), the shared-assets path the same with
//   ".sharedAssets".
// - CollectLoadedBundleObjects: the instance IDs of both dependency arrays of every loaded bundle,
//   each once, ascending.
// - CollectDependencies (instance IDs): a work list from the given IDs; each ID is seen once, and an
//   ID that is already a live object is passed over (nothing to load; it is not in the answer). An
//   ID is asked of the bundle that brought it first (its hint), then of the bundles that bundle
//   names as its dependencies, in their order (for the caller's own IDs: the bundles the caller
//   names, a preload data's m_Dependencies), then of every bundle in name order; the first whose
//   key map names it answers with its preload range and its own dependency list, which join the
//   work list with that bundle as their hint. The IDs are replaced by every ID seen, ascending.
//   Through the interface, an empty list or a preload data with an explicit data layout (its skip
//   flag: the list it gave is already complete) is left as it is.
//
// Bundle records are outside input to the glue: counts, ranges and names are checked, never trusted.
//
// Threads: lookups from any thread (the loading thread and the main thread) under the read lock;
// registration on any thread under the write lock. A record must stay alive while registered.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Threads/CountingSemaphore.h"

inline constexpr const char* kAssetBundleArchiveProtocol = "archive:/";
inline constexpr const char* kAssetBundleScenePrefix = "BuildPlayer-";
inline constexpr const char* kAssetBundleSharedAssetsExtension = "sharedAssets";

// String keys looked up by view as well (no copy of a path that needs no change).
struct AssetBundlePathHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
struct AssetBundlePreloadRange
{
    int32_t start = 0;
    int32_t count = 0;
};
// A path to its ranges, in the order they were added.
using AssetBundlePathMap = std::unordered_map<std::string, std::vector<AssetBundlePreloadRange>,
                                              AssetBundlePathHash, std::equal_to<>>;

// What the glue reads of a loaded bundle.
struct AssetBundleRecord
{
    std::string name;
    int32_t instanceID = 0;
    bool lowerCasePaths = false;
    bool loading = false;
    std::string archiveName;
    std::vector<int32_t> preloadTable;
    // The container: asset path to preload range, with its companions by file name and by stem.
    AssetBundlePathMap container;
    AssetBundlePathMap containerByFileName;
    AssetBundlePathMap containerByStem;
    // An object's instance ID to the preload range it needs.
    std::map<int32_t, AssetBundlePreloadRange> keyRanges;
    std::vector<std::string> scenePaths;
    // A scene path to the scene's name inside the archive.
    std::map<std::string, std::string> sceneNames;
    // The objects the bundle's objects depend on.
    std::vector<int32_t> dependencies;
    std::vector<int32_t> preloadDependencies;
    // The bundles (by name) the bundle's objects need objects of, asked in this order.
    std::vector<std::string> dependencyBundleNames;

    // Adds an asset to the container and its two companions.
    void AddAsset(const std::string& path, int32_t start, int32_t count);
};

class AssetBundleManager
{
public:
    static constexpr uint32_t kReaderMask = 0x7FFu;
    static constexpr uint32_t kWaitingShift = 11;
    static constexpr uint32_t kWriterShift = 22;

    static AssetBundleManager& Get();
    AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void LockRead();
    void UnlockRead();
    void LockWrite();
    void UnlockWrite();
    uint32_t GetLockWord() const { return m_Lock.load(std::memory_order_acquire); }

    // The write side: false (nothing listed) for null, an instance ID of 0 or one already listed, an
    // empty name or one already listed.
    bool RegisterBundle(AssetBundleRecord* bundle);
    void UnregisterBundle(const AssetBundleRecord* bundle);

    bool GetObjectsForPath(int32_t bundleInstanceID, const char* path, std::vector<int32_t>& out);
    bool GetScenePaths(const char* scene, std::string& foundPath, std::string& scenePath,
                       std::string& sharedAssetsPath);
    void CollectLoadedBundleObjects(std::vector<int32_t>& out);
    // readLockHeld: the caller already holds the read side (it is not taken a second time, which a
    // writer waiting in between would turn into a deadlock). callerBundleNames: the bundles (by
    // name, in order) the caller's own IDs are asked of before every bundle in name order (a
    // preload data's dependency names); null asks every bundle in name order only.
    void CollectDependencies(std::vector<int32_t>& instanceIDs, bool readLockHeld = false,
                             const std::vector<std::string>* callerBundleNames = nullptr);

    // Under the caller's read lock: the bundle of a scene and the path it is stored under, or null.
    const AssetBundleRecord* FindSceneBundle(const char* scene, std::string& outPath) const;
    const AssetBundleRecord* FindBundleByName(const std::string& name) const;
    size_t GetBundleCount() const { return m_ByName.size(); }

private:
    std::map<std::string, AssetBundleRecord*> m_ByName;
    std::map<int32_t, AssetBundleRecord*> m_ByInstanceID;
    std::map<std::string, AssetBundleRecord*> m_ByScenePath;
    std::map<std::string, AssetBundleRecord*> m_BySceneName;
    std::atomic<uint32_t> m_Lock{0};
    CountingSemaphore m_ReadersSemaphore;
    CountingSemaphore m_WriterSemaphore;
};

// Holds the read side for a scope.
class AssetBundleReadLock
{
public:
    explicit AssetBundleReadLock(AssetBundleManager& manager) : m_Manager(manager) { m_Manager.LockRead(); }
    ~AssetBundleReadLock() { m_Manager.UnlockRead(); }
    AssetBundleReadLock(const AssetBundleReadLock&) = delete;
    AssetBundleReadLock& operator=(const AssetBundleReadLock&) = delete;

private:
    AssetBundleManager& m_Manager;
};

// The module's IAssetBundle: every slot over the manager.
class AssetBundleInterfaceImpl final : public IAssetBundle
{
public:
    const char* GetArchiveProtocol() const override { return kAssetBundleArchiveProtocol; }
    bool GetScenePaths(const char* scene, core::string& foundPath, core::string& scenePath,
                       core::string& sharedAssetsPath) override;
    void CollectDependencies(const PreloadData* object, dynamic_array<int32_t>& instanceIDs,
                             int32_t mode) override;
    void CollectLoadedBundleObjects(dynamic_array<int32_t>& out) override;
    bool IsAssetBundleType(const RuntimeTypeRecord* type) const override;
    bool GetObjectsForPath(int32_t bundleInstanceID, const char* path, dynamic_array<int32_t>& out) override;
};

// The module's interface object (what the module's start sets as the engine's asset-bundle pointer).
AssetBundleInterfaceImpl& GetAssetBundleInterface();
