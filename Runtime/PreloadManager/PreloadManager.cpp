#include "Runtime/PreloadManager/PreloadManager.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingThreadIdleScope.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
PreloadManager* g_PreloadManager = nullptr;
// The domain the loading thread attaches to; captured by the main thread when it starts the thread.
std::atomic<ScriptingDomainPtr> g_CapturedDomain{nullptr};

constexpr int32_t kBudgetByPriority[] = {2, 4, 10, 4, 50};
constexpr int32_t kDefaultBudgetMs = 4;

void InvokeLoadingState(bool loading)
{
    GlobalCallbacksGet()[kGlobalCallbackLoadingState].InvokeAllWith<bool>(loading);
}

float ElapsedMs(uint64_t startTicks)
{
    return float(TicksToMilliseconds(GetProfilerTicks() - startTicks));
}

// A loaded texture whose pixels are still on their way to the device waits for its upload command
// before it is integrated.
[[maybe_unused]] const bool kTextureUploadRecordsInstalled = []
{
    SetAsyncUploadRecordFunction(&GetTextureAsyncUploadRecord);
    return true;
}();
} // namespace

PreloadManager::PreloadManager() : m_Queued(kMemDynamicArray), m_Integrating(kMemDynamicArray)
{
    m_Thread.SetName(kPreloadThreadName);
    ThreadSetPriority(m_Thread, kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

int32_t PreloadManager::GetBudgetForPriority(int32_t priority)
{
    if (priority < 0 || priority >= int32_t(sizeof(kBudgetByPriority) / sizeof(kBudgetByPriority[0])))
        return kDefaultBudgetMs;
    return kBudgetByPriority[priority];
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        operation->Retain();
        m_Queued.push_back(operation);
    }
    m_WorkSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_Queued.empty() || !m_Integrating.empty();
}

size_t PreloadManager::GetQueuedCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Queued.size();
}

size_t PreloadManager::GetIntegratingCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Integrating.size();
}

// ---- Loading thread ----

void* PreloadManager::LoadingThreadMain(void* userData)
{
    PreloadManager* self = static_cast<PreloadManager*>(userData);
    ScriptingDomainPtr domain = g_CapturedDomain.exchange(nullptr, std::memory_order_acq_rel);
    const bool attached = domain != nullptr && ScriptingAttachCurrentThreadStub(domain);
    for (;;)
    {
        {
            // No managed reference is live here; the thread is out of the collector's scan while it
            // waits, so nothing its last operation left in its registers keeps an object alive.
            ScriptingThreadIdleScope idle(attached ? domain : nullptr);
            self->m_WorkSemaphore.WaitForSignal();
        }
        self->m_PauseMutex.Lock();
        self->m_PauseMutex.Unlock();
        GlobalCallbacksGet()[kGlobalCallbackLoadingThreadTick].InvokeAll();
        if (self->m_Thread.IsQuitSignaled())
            break;
        self->ProcessNextOperation();
        GetMemoryManager().ThreadTempFrameMaintenance();
    }
    if (attached)
        ScriptingDetachCurrentThreadStub();
    self->m_ThreadFinished.store(true, std::memory_order_release);
    self->m_ProgressSemaphore.Signal();
    return nullptr;
}

void PreloadManager::ProcessNextOperation()
{
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        size_t best = m_Queued.size();
        for (size_t i = 0; i < m_Queued.size(); ++i)
        {
            // The first one wins among equals.
            if (best == m_Queued.size() || m_Queued[i]->GetPriority() > m_Queued[best]->GetPriority())
                best = i;
        }
        if (best == m_Queued.size())
            return;
        operation = m_Queued[best];
        m_Queued.erase(m_Queued.begin() + best);
        m_Integrating.push_back(operation);
    }
    const uint64_t start = GetProfilerTicks();
    operation->SetLoadingStartTime(start);
    operation->Perform();
    operation->SetLoadingTime(GetProfilerTicks() - start);
    const bool threaded = operation->CanLoadObjectsThreaded();
    operation->SetState(AsyncOperationState::kLoaded);
    m_ProgressSemaphore.Signal();
    if (!threaded)
        m_IntegrationDoneSemaphore.WaitForSignal();
}

void PreloadManager::StartThreadIfNeeded(PreloadUpdateFlags flags)
{
    if (m_Thread.IsRunning() || HasFlag(flags, PreloadUpdateFlags::kNoThreadStart))
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_Queued.empty())
            return;
    }
    g_CapturedDomain.store(ScriptingGetDomain(), std::memory_order_release);
    m_ThreadFinished.store(false, std::memory_order_release);
    if (!ThreadRun(m_Thread, &PreloadManager::LoadingThreadMain, this, kPreloadThreadStackSize))
        g_CapturedDomain.store(nullptr, std::memory_order_release);
}

// ---- Main thread ----

PreloadManagerOperation* PreloadManager::GetIntegrationHead()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Integrating.empty() ? nullptr : m_Integrating[0];
}

bool PreloadManager::UpdateLoadedOperation(PreloadUpdateFlags flags, int32_t budgetMs)
{
    StartThreadIfNeeded(flags);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    const QualitySetting defaults;
    const QualitySetting& upload = level != nullptr ? *level : defaults;
    AsyncUploadTimeSlicedUpdate(upload.asyncUploadTimeSlice, upload.asyncUploadBufferSize);

    PreloadManagerOperation* operation = GetIntegrationHead();
    if (operation == nullptr)
        return false;
    ++m_UpdateDepth;
    const AsyncOperationState state = operation->GetState();
    const uint64_t integrationStart = GetProfilerTicks();
    const bool integrated = operation->IntegrateTimeSliced(budgetMs);
    operation->AddIntegrationTime(GetProfilerTicks() - integrationStart);
    const bool activationForced = HasFlag(flags, PreloadUpdateFlags::kNoThreadStart) ||
                                  HasFlag(flags, PreloadUpdateFlags::kForceActivation);
    if (!integrated || state != AsyncOperationState::kLoaded ||
        (!activationForced && !operation->GetAllowSceneActivation()))
    {
        --m_UpdateDepth;
        return false;
    }
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_Integrating.erase(m_Integrating.begin());
    }
    const uint64_t mainStart = GetProfilerTicks();
    operation->IntegrateMainThread();
    const float mainMs = ElapsedMs(mainStart);
    if (!operation->CanLoadObjectsThreaded())
        m_IntegrationDoneSemaphore.Signal();
    operation->ReportTimings(float(TicksToMilliseconds(operation->GetLoadingTime())), mainMs,
                             float(TicksToMilliseconds(operation->GetIntegrationTime())),
                             ElapsedMs(operation->GetLoadingStartTime()));
    operation->SetState(AsyncOperationState::kDone);
    operation->InvokeCompletionEvent();
    operation->Release();
    --m_UpdateDepth;
    return true;
}

void PreloadManager::UpdatePreloading()
{
    if (m_UpdateDepth != 0)
    {
        WarningString("The preload update was entered again from one of its own callbacks; it runs at the "
                      "next update.");
        return;
    }
    bool mustComplete = m_CompleteAllAtNextUpdate;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queued)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_Integrating)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        m_CompleteAllAtNextUpdate = false;
        CompleteAllNow();
        return;
    }
    const int32_t budget = GetBudgetForPriority(int32_t(m_Thread.GetPriority()));
    const uint64_t start = GetProfilerTicks();
    int32_t remaining = budget;
    while (UpdateLoadedOperation(PreloadUpdateFlags::kNone, remaining))
    {
        remaining = budget - int32_t(TicksToMilliseconds(GetProfilerTicks() - start));
        if (remaining < 1)
            break;
    }
    InvokeLoadingState(false);
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    if (m_UpdateDepth != 0)
    {
        // Completing now would integrate and remove operations under the walk that called us.
        WarningString(kPreloadReentrantCompletionWarning);
        m_CompleteAllAtNextUpdate = true;
        return;
    }
    CompleteAllNow();
}

void PreloadManager::WaitForAllAsyncOperationsToLoad()
{
    if (m_UpdateDepth != 0)
    {
        // Completing now would integrate and remove operations under the walk that called us; the
        // next update goes on with them at its own pace.
        WarningString(kPreloadReentrantCompletionWarning);
        return;
    }
    const ThreadPriority previous = m_Thread.GetPriority();
    ThreadSetPriority(m_Thread, kHighPriority);
    while (IsLoadingOrQueued())
    {
        PreloadManagerOperation* head = GetIntegrationHead();
        const bool held = head != nullptr && head->GetState() == AsyncOperationState::kLoaded &&
                          !head->GetAllowSceneActivation();
        if (UpdateLoadedOperation(PreloadUpdateFlags::kNone, kPreloadWaitBudgetMs))
        {
            InvokeLoadingState(IsLoadingOrQueued());
            continue;
        }
        if (held)
            break;
        WaitForLoadingProgress();
        InvokeLoadingState(IsLoadingOrQueued());
    }
    ThreadSetPriority(m_Thread, previous);
}

void PreloadManager::WaitForLoadingProgress()
{
    // Only worth blocking when the head has not been loaded yet: otherwise integration can proceed.
    PreloadManagerOperation* head = GetIntegrationHead();
    if (head != nullptr && head->GetState() != AsyncOperationState::kQueued)
    {
        std::this_thread::yield();
        return;
    }
    if (!m_Thread.IsRunning() || m_ThreadFinished.load(std::memory_order_acquire))
        return;
    m_ProgressSemaphore.WaitForSignal();
}

void PreloadManager::CompleteAllNow()
{
    const ThreadPriority previous = m_Thread.GetPriority();
    ThreadSetPriority(m_Thread, kHighPriority);
    while (IsLoadingOrQueued())
    {
        if (!UpdateLoadedOperation(PreloadUpdateFlags::kForceActivation, kPreloadWaitBudgetMs))
            WaitForLoadingProgress();
        InvokeLoadingState(IsLoadingOrQueued());
    }
    ThreadSetPriority(m_Thread, previous);
}

void PreloadManager::AbandonLoadedOperations(dynamic_array<PreloadManagerOperation*>& abandoned)
{
    Mutex::AutoLock lock(m_QueueMutex);
    size_t kept = 0;
    for (PreloadManagerOperation* operation : m_Integrating)
    {
        // The one the loading thread is still performing stays until its loading step ends.
        if (operation->GetState() == AsyncOperationState::kQueued)
        {
            m_Integrating[kept++] = operation;
            continue;
        }
        abandoned.push_back(operation);
        // A non-threaded operation holds the loading thread until its main-thread step, which will
        // not run now: let the thread go on to its exit.
        if (!operation->CanLoadObjectsThreaded())
            m_IntegrationDoneSemaphore.Signal();
    }
    m_Integrating.resize(kept);
}

void PreloadManager::Stop()
{
    // The quit request is a sequentially consistent store, ordered before the wake-up it precedes.
    ThreadSignalQuit(m_Thread);
    m_WorkSemaphore.Signal();
    // A loading step in progress runs to its end; nothing is integrated or activated any more. What
    // was loaded but not integrated is abandoned like what is still queued: the release callbacks
    // run, the completion callbacks and activations do not (a scene that never became active must
    // not awake its objects during shutdown). The operations free what they hold when released; the
    // persistent manager deletes the objects read for them that were never integrated.
    dynamic_array<PreloadManagerOperation*> abandoned(kMemTempAlloc);
    for (;;)
    {
        AbandonLoadedOperations(abandoned);
        if (!m_Thread.IsRunning() || m_ThreadFinished.load(std::memory_order_acquire))
            break;
        // Signalled when an operation finishes its loading step and when the thread exits.
        m_ProgressSemaphore.WaitForSignal();
    }
    ThreadWaitForExit(m_Thread, false);
    AbandonLoadedOperations(abandoned);
    while (m_WorkSemaphore.TryWaitForSignal())
    {
    }
    while (m_ProgressSemaphore.TryWaitForSignal())
    {
    }
    while (m_IntegrationDoneSemaphore.TryWaitForSignal())
    {
    }
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queued)
            abandoned.push_back(operation);
        m_Queued.clear();
        // Performed by nobody now (a thread that never started): nothing is left to wait for.
        for (PreloadManagerOperation* operation : m_Integrating)
            abandoned.push_back(operation);
        m_Integrating.clear();
    }
    // Callbacks run outside the queue mutex.
    for (PreloadManagerOperation* operation : abandoned)
    {
        operation->CancelCallbacks();
        operation->Release();
    }
    g_CapturedDomain.store(nullptr, std::memory_order_release);
}

// ---- The instance ----

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = NEW_WITH_LABEL(PreloadManager, kMemManager)();
    return *g_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return g_PreloadManager;
}

void StopPreloadManager()
{
    if (g_PreloadManager != nullptr)
        g_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    if (g_PreloadManager == nullptr)
        return;
    PreloadManager* manager = g_PreloadManager;
    manager->Stop();
    g_PreloadManager = nullptr;
    DeleteWithLabel(manager, kMemManager);
}

void RegisterPreloadManagerPlayerLoopCallback()
{
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdatePreloading) = []
    { GetPreloadManager().UpdatePreloading(); };
}

// ---- Load order ----

namespace
{
struct LoadOrderRecord
{
    int32_t instanceID;
    int32_t fileIndex;
    int64_t position;
    bool script;
};
} // namespace

void SortObjectsForLoading(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || instanceIDs.empty())
        return;
    const RuntimeTypeRecord* scriptClass = FindRuntimeTypeByName("MonoScript");
    dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
    dynamic_array<GlobalIdentifier> identifiers(kMemTempAlloc);
    manager->GetSerializedClassesOfInstanceIDs(instanceIDs.data(), instanceIDs.size(), types, identifiers);
    dynamic_array<LoadOrderRecord> records(kMemTempAlloc);
    records.reserve(instanceIDs.size());
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        const bool script = scriptClass != nullptr && types[i] == scriptClass;
        if (scriptsOnly && !script)
            continue;
        int64_t position = 0;
        if (identifiers[i].fileIndex >= 0)
        {
            // Retained, the reader is read without the main mutex (its object table does not change).
            if (SerializedFileReader* reader = manager->RetainSerializedFileIfObjectAvailable(
                    identifiers[i].fileIndex, identifiers[i].pathID, PersistentLockFlags::kLockNone))
            {
                if (const ObjectTableEntry* entry = reader->FindObject(identifiers[i].pathID))
                    position = int64_t(entry->start);
                SerializedFileRelease(reader);
            }
        }
        records.push_back(LoadOrderRecord{instanceIDs[i], identifiers[i].fileIndex, position, script});
    }
    std::sort(records.begin(), records.end(),
              [](const LoadOrderRecord& a, const LoadOrderRecord& b)
              {
                  if (a.script != b.script)
                      return a.script;
                  if (a.fileIndex != b.fileIndex)
                      return a.fileIndex < b.fileIndex;
                  return a.position < b.position;
              });
    instanceIDs.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        instanceIDs[i] = records[i].instanceID;
}
