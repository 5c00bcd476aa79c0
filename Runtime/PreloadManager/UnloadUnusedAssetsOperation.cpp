/*
 * Runs an asset cleanup as a queued operation in two steps: Perform drops unused file streams, and
 * IntegrateMainThread then collects unused assets with the options chosen at creation.
 */
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(MemLabelId label, bool includeManagedReferences,
                                                         bool keepRunTimeObjects)
    : PreloadManagerOperation(label), m_IncludeManagedReferences(includeManagedReferences),
      m_KeepRunTimeObjects(keepRunTimeObjects)
{
}

void UnloadUnusedAssetsOperation::Perform()
{
    // The pointer may be null; there are then no streams to drop, and the main-thread step still
    // follows.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // The two flags are independent: both set gives both options, neither leaves kNone.
    UnloadUnusedAssetsOptions options = UnloadUnusedAssetsOptions::kNone;
    if (m_IncludeManagedReferences)
        options |= UnloadUnusedAssetsOptions::kIncludeManagedReferences;
    if (m_KeepRunTimeObjects)
        options |= UnloadUnusedAssetsOptions::kKeepRuntimeObjects;
    UnloadUnusedAssets(options);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedReferences,
                                                               bool keepRunTimeObjects)
{
    UnloadUnusedAssetsOperation* operation = NEW_WITH_LABEL(UnloadUnusedAssetsOperation, kMemDefault)(
        kMemDefault, includeManagedReferences, keepRunTimeObjects);
    // The queue takes a reference of its own, so the returned pointer stays valid after completion
    // until the caller releases it.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
