// The asset-bundle glue (see AssetBundleManager.h).
#include "Modules/AssetBundle/AssetBundleManager.h"

#include <algorithm>
#include <set>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr const char* kSceneExtension = ".durez";
constexpr const char* kAssetsPrefix = "Assets/";

// The comparison is case-sensitive. The length test comes first because the subtraction would wrap
// around for a text shorter than the suffix.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Splits at '/' alone, so backslashes must be converted beforehand. A path ending in '/' gives an
// empty name.
std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the folder and the last extension only: "ui/icon.small.png" becomes "icon.small". The
// folder goes first, so a dot in a folder name has no effect.
std::string Stem(const std::string& path)
{
    const std::string name = FileName(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Exactly one "/" between the parts; an empty part gives the other.
std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    // Both parts are non-empty here, which back() and front() require. "Assets/" and
    // "/Levels/Intro" join as "Assets/Levels/Intro".
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + "/" + b;
}

// Appends the preload table's IDs of a range, only what lies inside the table.
void AppendRange(const AssetBundleRecord& bundle, const AssetBundlePreloadRange& range,
                 std::vector<int32_t>& out)
{
    // The sum is done in 64 bits so a large start plus count cannot overflow. In a table of 10,
    // start 8 with count 5 yields entries 8 and 9, while start -2 with count 5 yields entries 0 to
    // 2. A negative count adds nothing.
    const int64_t size = int64_t(bundle.preloadTable.size());
    const int64_t start = std::max<int64_t>(range.start, 0);
    const int64_t end = std::min<int64_t>(int64_t(range.start) + std::max<int32_t>(range.count, 0), size);
    for (int64_t i = start; i < end; ++i)
        out.push_back(bundle.preloadTable[size_t(i)]);
}

// Looks the key up in one of the record's path maps and appends the IDs of every range stored
// there. True means the key had ranges, even if clamping them to the table left no ID to append.
template <class Map>
bool AppendMatches(const AssetBundleRecord& bundle, const Map& map, std::string_view key,
                   std::vector<int32_t>& out)
{
    const auto found = map.find(key);
    if (found == map.end() || found->second.empty())
        return false;
    for (const AssetBundlePreloadRange& range : found->second)
        AppendRange(bundle, range, out);
    return true;
}

RuntimeStatic<AssetBundleManager> s_Manager(kMemManager, "Managers", "AssetBundleManager", true, 16);
AssetBundleInterfaceImpl s_Interface;

void ModuleLoaded(void*)
{
    SetIAssetBundle(&s_Interface);
}

void ModuleUnloaded(void*)
{
    // Clears the pointer only if it still refers to this object, so an interface installed later
    // by someone else stays in place.
    if (GetIAssetBundle() == &s_Interface)
        SetIAssetBundle(nullptr);
}

int g_ModuleRecord = 0;

void RegisterAssetBundleModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleRecord, &ModuleLoaded, &ModuleUnloaded, nullptr);
}

ModuleRegistration g_Registration;
// The lambda runs during static initialisation, which is how the module gets registered without an
// explicit call. It must stay below g_Registration, because objects in one source file are
// initialised in order of definition.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterAssetBundleModule);
    return true;
}();
} // namespace

// Files the same range under three keys, so that GetObjectsForPath can answer short names.
// "ui/icon.png" is stored under the full path, under "icon.png" and under "icon". Ranges
// accumulate, so assets that share a short name are all returned for it.
void AssetBundleRecord::AddAsset(const std::string& path, int32_t start, int32_t count)
{
    const AssetBundlePreloadRange range{start, count};
    container[path].push_back(range);
    containerByFileName[FileName(path)].push_back(range);
    containerByStem[Stem(path)].push_back(range);
}

AssetBundleManager& AssetBundleManager::Get()
{
    return *s_Manager.Get();
}

AssetBundleManager::AssetBundleManager() : m_ReadersSemaphore(INT32_MAX), m_WriterSemaphore(INT32_MAX) {}

// The lock word holds three counters: active readers in the low bits, waiting readers above them,
// and writers, both holding and queued, at the top. A reader that meets any writer counts itself
// as waiting and sleeps, so queued writers are not overtaken by new readers. UnlockWrite has
// already moved it to the active count when it wakes, so it does not touch the word again.
void AssetBundleManager::LockRead()
{
    uint32_t old = m_Lock.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        // A failed exchange reloads old, so the choice between active and waiting is made afresh
        // on each attempt. After the loop, old is the value the exchange replaced, and the test
        // below must use that one.
        next = (old >> kWriterShift) != 0 ? old + (1u << kWaitingShift) : old + 1u;
    } while (!m_Lock.compare_exchange_weak(old, next, std::memory_order_acquire, std::memory_order_relaxed));
    if ((old >> kWriterShift) != 0)
        SemaphoreCounterWait(m_ReadersSemaphore);
}

void AssetBundleManager::UnlockRead()
{
    // Acquire too: the last reader out carries every earlier reader's section to the writer it wakes.
    const uint32_t old = m_Lock.fetch_sub(1u, std::memory_order_acq_rel);
    // old is the count before the subtraction, so 1 means this was the last active reader. If a
    // writer is queued, it has been waiting for exactly this moment and one is woken.
    if ((old & kReaderMask) == 1u && (old >> kWriterShift) != 0)
        SemaphoreCounterRelease(m_WriterSemaphore, 1);
}

void AssetBundleManager::LockWrite()
{
    // The writer announces itself unconditionally, which at once sends new readers to the waiting
    // count. The previous value then tells whether it owns the lock already or has to wait for
    // active readers or an earlier writer.
    const uint32_t old = m_Lock.fetch_add(1u << kWriterShift, std::memory_order_acq_rel);
    if ((old & kReaderMask) != 0 || (old >> kWriterShift) != 0)
        SemaphoreCounterWait(m_WriterSemaphore);
}

// Hands the lock on, to waiting readers first and otherwise to one queued writer. With 2 writers
// and 3 waiting readers, the word becomes 1 writer, 0 waiting and 3 active, and three readers are
// released. The last of them wakes the remaining writer in UnlockRead. Alternating in this way
// keeps either side from being starved by the other.
void AssetBundleManager::UnlockWrite()
{
    uint32_t old = m_Lock.load(std::memory_order_relaxed);
    uint32_t next;
    uint32_t waiting;
    do
    {
        next = old - (1u << kWriterShift);
        waiting = (old >> kWaitingShift) & kReaderMask;
        // Active readers and waiting readers change in one exchange, so no other thread can see
        // the woken readers missing from both counts.
        if (waiting != 0)
            next = (next & ~(kReaderMask << kWaitingShift) & ~kReaderMask) | waiting;
    } while (!m_Lock.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (waiting != 0)
        SemaphoreCounterRelease(m_ReadersSemaphore, int32_t(waiting));
    else if ((old >> kWriterShift) > 1)
        SemaphoreCounterRelease(m_WriterSemaphore, 1);
}

bool AssetBundleManager::RegisterBundle(AssetBundleRecord* bundle)
{
    // An ID of zero and an empty name are refused, as neither could serve as a key;
    // GetObjectsForPath also treats zero as no bundle.
    if (bundle == nullptr || bundle->instanceID == 0 || bundle->name.empty())
        return false;
    LockWrite();
    // Both keys must be unused, or nothing is entered at all. The maps hold the caller's pointer
    // and do not own the record, so it has to outlive its registration and be removed with
    // UnregisterBundle before it is destroyed.
    const bool fresh = m_ByInstanceID.count(bundle->instanceID) == 0 && m_ByName.count(bundle->name) == 0;
    if (fresh)
    {
        m_ByName.emplace(bundle->name, bundle);
        m_ByInstanceID.emplace(bundle->instanceID, bundle);
        for (const std::string& path : bundle->scenePaths)
        {
            // emplace leaves an existing entry alone, so when two bundles contain the same scene
            // path or scene name, the one registered first answers for it.
            m_ByScenePath.emplace(path, bundle);
            m_BySceneName.emplace(Stem(path), bundle);
        }
    }
    UnlockWrite();
    return fresh;
}

void AssetBundleManager::UnregisterBundle(const AssetBundleRecord* bundle)
{
    if (bundle == nullptr)
        return;
    LockWrite();
    // Entries are matched by pointer across each whole map, not by the record's keys. The record
    // is not read, so changes to its name or scene list since registration do not leave entries
    // behind. Removing an unregistered bundle does nothing.
    auto erase = [bundle](auto& map)
    {
        for (auto it = map.begin(); it != map.end();)
            it = it->second == bundle ? map.erase(it) : std::next(it);
    };
    erase(m_ByName);
    erase(m_ByInstanceID);
    erase(m_ByScenePath);
    erase(m_BySceneName);
    UnlockWrite();
}

bool AssetBundleManager::GetObjectsForPath(int32_t bundleInstanceID, const char* path,
                                           std::vector<int32_t>& out)
{
    if (bundleInstanceID == 0 || path == nullptr)
        return false;
    // Held until return, because the record found below is read throughout the search and must not
    // be unregistered meanwhile.
    AssetBundleReadLock lock(*this);
    const auto found = m_ByInstanceID.find(bundleInstanceID);
    if (found == m_ByInstanceID.end())
        return false; // no such bundle, or one no longer loaded
    const AssetBundleRecord& bundle = *found->second;
    // The path as given unless it needs changing (backslashes, lower case): then a changed copy.
    std::string_view key(path);
    std::string changed;
    if (key.find('\\') != std::string_view::npos || bundle.lowerCasePaths)
    {
        // key is pointed at this copy afterwards, which is why changed is declared outside the
        // block. With lowerCasePaths set, "UI\Icon.PNG" becomes "ui/icon.png".
        changed.assign(key);
        std::replace(changed.begin(), changed.end(), '\\', '/');
        if (bundle.lowerCasePaths)
            std::transform(changed.begin(), changed.end(), changed.begin(), ToLowerAscii);
        key = changed;
    }
    if (AppendMatches(bundle, bundle.container, key, out))
        return true;
    // Short names are tried only if there is no '/' past the first character: "icon.png" and
    // "/icon.png" go on, whereas "ui/icon.png" must match in full or fail.
    if (key.size() > 1 && key.find('/', 1) != std::string_view::npos)
        return false;
    const std::string whole(key);
    // The file name takes precedence over the stem, and the first map that matches ends the
    // search.
    return AppendMatches(bundle, bundle.containerByFileName, FileName(whole), out) ||
           AppendMatches(bundle, bundle.containerByStem, Stem(whole), out);
}

// Finds the bundle that holds a scene, given either a bare name or a path. It takes no lock
// itself, so the caller must hold the read side for as long as it uses the returned record.
const AssetBundleRecord* AssetBundleManager::FindSceneBundle(const char* scene, std::string& outPath) const
{
    if (scene == nullptr || scene[0] == '\0')
        return nullptr;
    const std::string text(scene);
    if (text.find('/') == std::string::npos)
    {
        const auto found = m_BySceneName.find(Stem(text));
        if (found == m_BySceneName.end())
            return nullptr;
        // The name map gives only the bundle, so its scene list is searched again for the full
        // path to report. The first path whose stem matches, ignoring ASCII case, is used.
        for (const std::string& path : found->second->scenePaths)
            if (EqualsIgnoringAsciiCase(Stem(path), text))
            {
                outPath = path;
                return found->second;
            }
        return nullptr;
    }
    std::string path = text;
    const bool full = StartsWithIgnoringAsciiCase(text, kAssetsPrefix) && EndsWith(text, kSceneExtension);
    // Partial paths are completed at either end: "Levels/Intro" becomes
    // "Assets/Levels/Intro.durez". The prefix is recognised in any case, the extension only in
    // lower case.
    if (!full)
    {
        if (!StartsWithIgnoringAsciiCase(path, kAssetsPrefix))
            path = JoinPath(kAssetsPrefix, path);
        if (!EndsWith(path, kSceneExtension))
            path += kSceneExtension;
    }
    const auto found = m_ByScenePath.find(path);
    if (found == m_ByScenePath.end())
        return nullptr;
    outPath = found->first;
    return found->second;
}

bool AssetBundleManager::GetScenePaths(const char* scene, std::string& foundPath, std::string& scenePath,
                                       std::string& sharedAssetsPath)
{
    AssetBundleReadLock lock(*this);
    std::string path;
    const AssetBundleRecord* bundle = FindSceneBundle(scene, path);
    // A bundle that is still loading counts as not found. The three output strings are not written
    // before this test, so they keep their values on failure.
    if (bundle == nullptr || bundle->archiveName.empty() || bundle->loading || bundle->scenePaths.empty())
        return false;
    const std::string archive = JoinPath(kAssetBundleArchiveProtocol, bundle->archiveName);
    const auto named = bundle->sceneNames.find(path);
    // The bundle may record its own file name for the scene; otherwise one is made from the prefix
    // and the scene's stem. scene cannot be null here, as FindSceneBundle would have found no
    // bundle for it.
    const std::string sceneName =
        named != bundle->sceneNames.end() ? named->second : kAssetBundleScenePrefix + Stem(scene);
    foundPath = path;
    scenePath = JoinPath(archive, sceneName);
    sharedAssetsPath = scenePath + "." + kAssetBundleSharedAssetsExtension;
    return true;
}

void AssetBundleManager::CollectLoadedBundleObjects(std::vector<int32_t>& out)
{
    // The set removes IDs shared between bundles and sorts them. The lock covers only the
    // gathering; the results are appended to out after it is released.
    std::set<int32_t> ids;
    {
        AssetBundleReadLock lock(*this);
        for (const auto& [instanceID, bundle] : m_ByInstanceID)
        {
            if (bundle->loading)
                continue;
            ids.insert(bundle->dependencies.begin(), bundle->dependencies.end());
            ids.insert(bundle->preloadDependencies.begin(), bundle->preloadDependencies.end());
        }
    }
    out.insert(out.end(), ids.begin(), ids.end());
}

// Replaces the given IDs with those among them, and among everything they need in turn, that are
// not loaded yet. It walks depth-first with an explicit stack. For {7, 3}, where 7 needs 3 and 9
// and 9 is already loaded, the result is {3, 7}.
void AssetBundleManager::CollectDependencies(std::vector<int32_t>& instanceIDs, bool readLockHeld,
                                             const std::vector<std::string>* callerBundleNames)
{
    if (instanceIDs.empty())
        return;
    // An ID still to resolve, with the bundle that brought it (null for the caller's IDs).
    struct Job
    {
        int32_t id;
        const AssetBundleRecord* hint;
    };
    // seen holds IDs that are not loaded and becomes the result; live holds those found loaded,
    // which are left out and not followed. Checking both before each step also ends the walk when
    // objects depend on each other in a circle.
    std::set<int32_t> seen;
    std::set<int32_t> live;
    std::vector<Job> work;
    work.reserve(instanceIDs.size());
    // Pushed in reverse so that the stack hands them out in the caller's order.
    for (auto it = instanceIDs.rbegin(); it != instanceIDs.rend(); ++it)
        work.push_back({*it, nullptr});
    // The read side for the walk, unless the caller holds it.
    struct OwnReadLock
    {
        AssetBundleManager* manager;
        ~OwnReadLock()
        {
            if (manager != nullptr)
                manager->UnlockRead();
        }
    } lock{readLockHeld ? nullptr : this};
    // A caller that already holds the read side must say so. Taking it a second time while a
    // writer is queued would deadlock, with this thread waiting for the writer and the writer
    // waiting for this thread's first hold.
    if (lock.manager != nullptr)
        LockRead();
    while (!work.empty())
    {
        const Job job = work.back();
        work.pop_back();
        if (seen.count(job.id) != 0 || live.count(job.id) != 0)
            continue;
        if (InstanceIDToObjectLocked(job.id, InstanceIDLockMode::kLocked) != nullptr)
        {
            live.insert(job.id);
            continue;
        }
        seen.insert(job.id);
        const AssetBundleRecord* answered = nullptr;
        std::map<int32_t, AssetBundlePreloadRange>::const_iterator range;
        // Tests whether a bundle knows the current ID. range may be used only after a true result,
        // since a failed lookup leaves it at the end of that bundle's map.
        const auto asks = [&](const AssetBundleRecord* bundle)
        {
            if (bundle == nullptr)
                return false;
            range = bundle->keyRanges.find(job.id);
            if (range == bundle->keyRanges.end())
                return false;
            answered = bundle;
            return true;
        };
        // The search goes from near to far: the bundle that brought the ID, then the bundles it
        // names as dependencies, then every registered bundle. If several know the ID, this order
        // decides whose range is followed.
        const std::vector<std::string>* names =
            job.hint != nullptr ? &job.hint->dependencyBundleNames : callerBundleNames;
        if (!asks(job.hint) && names != nullptr)
            for (const std::string& name : *names)
                if (asks(FindBundleByName(name)))
                    break;
        if (answered == nullptr)
            for (const auto& [name, bundle] : m_ByName)
                if (asks(bundle))
                    break;
        // An ID no bundle knows stays in seen, so it is still returned to the caller, just without
        // anything below it.
        if (answered == nullptr)
            continue;
        std::vector<int32_t> needed;
        AppendRange(*answered, range->second, needed);
        needed.insert(needed.end(), answered->dependencies.begin(), answered->dependencies.end());
        // Also pushed in reverse, so the ID's own preload entries are visited before the
        // bundle-wide dependencies. The answering bundle goes along as the hint for each.
        for (auto it = needed.rbegin(); it != needed.rend(); ++it)
            work.push_back({*it, answered});
    }
    // The set's order replaces the caller's: the list comes back ascending and without duplicates.
    instanceIDs.assign(seen.begin(), seen.end());
}

const AssetBundleRecord* AssetBundleManager::FindBundleByName(const std::string& name) const
{
    const auto found = m_ByName.find(name);
    return found != m_ByName.end() ? found->second : nullptr;
}

bool AssetBundleInterfaceImpl::GetScenePaths(const char* scene, core::string& foundPath,
                                             core::string& scenePath, core::string& sharedAssetsPath)
{
    // Works on local strings and converts them only on success, so the caller's strings are left
    // alone when the scene is not found.
    std::string found, path, shared;
    if (!AssetBundleManager::Get().GetScenePaths(scene, found, path, shared))
        return false;
    foundPath = core::string(found.c_str());
    scenePath = core::string(path.c_str());
    sharedAssetsPath = core::string(shared.c_str());
    return true;
}

void AssetBundleInterfaceImpl::CollectDependencies(const PreloadData* object, dynamic_array<int32_t>& instanceIDs,
                                                   int32_t mode)
{
    // The mode belongs to the load the list goes back to; the walk is the same for every mode.
    (void)mode;
    // An object with an explicit data layout keeps its list exactly as passed in.
    if (instanceIDs.empty() || (object != nullptr && object->m_ExplicitDataLayout))
        return;
    std::vector<std::string> names;
    if (object != nullptr)
        for (const core::string& name : object->m_Dependencies)
            names.emplace_back(name.c_str(), name.size());
    std::vector<int32_t> ids(instanceIDs.begin(), instanceIDs.end());
    // Passing false makes the manager take the read lock, so this must not be called with it held.
    // Without an object there are no names to narrow the search, and the given IDs are looked up
    // in all bundles directly.
    AssetBundleManager::Get().CollectDependencies(ids, false, object != nullptr ? &names : nullptr);
    instanceIDs.clear();
    for (int32_t id : ids)
        instanceIDs.push_back(id);
}

void AssetBundleInterfaceImpl::CollectLoadedBundleObjects(dynamic_array<int32_t>& out)
{
    std::vector<int32_t> ids;
    AssetBundleManager::Get().CollectLoadedBundleObjects(ids);
    for (int32_t id : ids)
        out.push_back(id);
}

bool AssetBundleInterfaceImpl::IsAssetBundleType(const RuntimeTypeRecord* type) const
{
    // The module registers no asset-bundle class, so no type is one.
    const RuntimeTypeRecord* bundle = FindRuntimeTypeByName("AssetBundle");
    // The null test on bundle keeps the answer at false while no type of that name is registered.
    // The match is by identity, so a derived type would not count.
    return type != nullptr && bundle != nullptr && type == bundle;
}

bool AssetBundleInterfaceImpl::GetObjectsForPath(int32_t bundleInstanceID, const char* path,
                                                 dynamic_array<int32_t>& out)
{
    std::vector<int32_t> ids;
    if (!AssetBundleManager::Get().GetObjectsForPath(bundleInstanceID, path, ids))
        return false;
    // Found IDs are added after whatever out already contains.
    for (int32_t id : ids)
        out.push_back(id);
    return true;
}

// Returns the same object that ModuleLoaded installs, whether or not the module has been loaded.
AssetBundleInterfaceImpl& GetAssetBundleInterface()
{
    return s_Interface;
}
