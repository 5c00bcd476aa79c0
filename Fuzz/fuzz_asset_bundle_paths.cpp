// Paths and scene strings from the bytes against a small table of registered bundles: every object a
// path finds is one of its bundle's preload table, a scene that resolves gives archive paths of its
// bundle, and the dependency walk answers each ID once, in order, its inputs among them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/AssetBundle/AssetBundleManager.h"

namespace
{
std::vector<AssetBundleRecord>& Bundles()
{
    // Built once, on first use, and handed out by reference: the manager is given the addresses of
    // these elements, so a copy of the vector would hold other records than the registered ones.
    static std::vector<AssetBundleRecord> bundles = []
    {
        std::vector<AssetBundleRecord> made(2);
        AssetBundleRecord& art = made[0];
        art.name = "art";
        art.instanceID = 100;
        art.archiveName = "CAB-art";
        art.preloadTable = {1, 2, 3, 4, 5};
        art.AddAsset("assets/art/stone.png", 0, 2);
        art.AddAsset("assets/art/wood.tga", 2, 1);
        art.AddAsset("assets/ui/stone.mat", 3, 9); // reaches past the table
        art.keyRanges = {{1, {0, 2}}, {3, {2, 3}}};
        art.dependencies = {7, 1};
        art.scenePaths = {"Assets/Scenes/Level1.durez", "Assets/Level2.durez"};
        art.sceneNames = {{"Assets/Level2.durez", "level2"}};
        AssetBundleRecord& lower = made[1];
        lower.name = "lower";
        lower.instanceID = 200;
        lower.lowerCasePaths = true;
        lower.archiveName = "CAB-lower/";
        lower.preloadTable = {7, 8};
        lower.AddAsset("assets/prefabs/crate.prefab", 0, 2);
        // The range for 8 falls outside the two-entry table at both ends, and an input can ask for
        // it: a byte of 10 at an even position becomes ID 8 below.
        lower.keyRanges = {{7, {0, 2}}, {8, {-4, 100}}};
        lower.dependencies = {3};
        lower.scenePaths = {"Assets/Menu.durez"};
        return made;
    }();
    return bundles;
}

// Null for an ID that no record carries, such as 0 and 999 among the picks below.
const AssetBundleRecord* BundleOf(int32_t instanceID)
{
    for (const AssetBundleRecord& bundle : Bundles())
        if (bundle.instanceID == instanceID)
            return &bundle;
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (AssetBundleRecord& bundle : Bundles())
        FuzzRequire(AssetBundleManager::Get().RegisterBundle(&bundle));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // The first byte picks the bundle; the rest is a path and a scene string split at the first 0.
    static const int32_t kIds[] = {0, 100, 200, 999};
    // The low two bits index the four IDs, so a first byte of 101 gives 1 and picks 100.
    const int32_t bundleID = kIds[bytes[0] & 3];
    const std::string rest(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    const size_t split = rest.find('\0');
    const std::string path = rest.substr(0, split);
    // Without a 0 byte the whole rest serves as both path and scene; with one at the very end the
    // scene is empty.
    const std::string scene = split == std::string::npos ? rest : rest.substr(split + 1);
    AssetBundleManager& manager = AssetBundleManager::Get();

    std::vector<int32_t> objects;
    const bool found = manager.GetObjectsForPath(bundleID, path.c_str(), objects);
    const AssetBundleRecord* bundle = BundleOf(bundleID);
    // This also guards the loop below: with no bundle the list must be empty, so the null pointer
    // is never dereferenced.
    FuzzRequire(bundle != nullptr || (!found && objects.empty()));
    for (int32_t id : objects)
        FuzzRequire(std::find(bundle->preloadTable.begin(), bundle->preloadTable.end(), id) !=
                    bundle->preloadTable.end());

    std::string foundPath, scenePath, sharedPath;
    if (manager.GetScenePaths(scene.c_str(), foundPath, scenePath, sharedPath))
    {
        bool known = false;
        for (const AssetBundleRecord& b : Bundles())
            if (std::find(b.scenePaths.begin(), b.scenePaths.end(), foundPath) != b.scenePaths.end())
                known =
                    scenePath.rfind("archive:/" + b.archiveName.substr(0, b.archiveName.find('/')), 0) == 0;
        FuzzRequire(known);
        FuzzRequire(sharedPath == scenePath + ".sharedAssets");
        // The search starts at index 9, just after "archive:/", and catches a slash doubled by the
        // one that ends "CAB-lower/".
        FuzzRequire(scenePath.find("//", 9) == std::string::npos);
    }

    std::vector<int32_t> ids;
    // Every second byte, the first included, becomes an ID from -2 to 9, with repeats possible: 0
    // gives -2 and 14 gives 0. A one-byte input leaves the list empty.
    for (size_t i = 0; i + 1 < size && ids.size() < 16; i += 2)
        ids.push_back(int32_t(bytes[i] % 12) - 2);
    // Copied first, as the walk rewrites its argument in place.
    const std::vector<int32_t> given = ids;
    manager.CollectDependencies(ids);
    // Strictly ascending order is checked first because the binary search below relies on it.
    FuzzRequire(std::is_sorted(ids.begin(), ids.end()) &&
                std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    for (int32_t id : given)
        FuzzRequire(std::binary_search(ids.begin(), ids.end(), id));
    FuzzRequire(manager.GetLockWord() == 0);
    return 0;
}
