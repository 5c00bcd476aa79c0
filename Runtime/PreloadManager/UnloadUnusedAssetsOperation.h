#pragma once
// UnloadUnusedAssetsOperation: unloads, on "DurezPreload", the serialized files that hold no
// objects and are not kept loaded, then runs the unused-asset collection on the main thread. It
// does not let the loading thread continue until its main-thread step ran.
//
// Threads: Perform on the loading thread; the rest on the main thread.

#include "Runtime/PreloadManager/LoadOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(MemLabelId label, bool includeManagedReferences, bool keepRunTimeObjects);

    bool CanLoadObjectsThreaded() const override { return false; }
    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override
    {
        (void)budgetMs;
        return true;
    }
    void IntegrateMainThread() override;

    bool GetIncludeManagedReferences() const { return m_IncludeManagedReferences; }
    bool GetKeepRunTimeObjects() const { return m_KeepRunTimeObjects; }

private:
    bool m_IncludeManagedReferences;
    bool m_KeepRunTimeObjects;
};

// Allocates under the default label and queues it; the caller keeps the returned reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedReferences,
                                                               bool keepRunTimeObjects);
