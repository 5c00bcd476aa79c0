#pragma once
// The cloud web services manager and its service handlers. The manager (a global game manager,
// context slot 17) owns one CloudServiceHandler per service type and drives the initialised ones
// once per frame from the player-loop system "EarlyUpdate/CloudWebServicesUpdate". A handler owns
// its service's folders, its cloud job scheduler, event archive and data dispatcher (posting
// through the handler's REST client), a 2048-byte read buffer and a queue of remote-file downloads
// whose results go to its listener.
//
// Folders: <base>/Durez/<project id>/<type name>, where base is the persistent data path (the
// temporary cache path when that is empty); the events are archived under its "ArchivedEvents".
//
// Lifetime: a handler starts with one reference (the manager's); the last Release shuts it down,
// removes it from its manager's map and frees it. A manager that goes away first releases its own
// references and leaves the remaining handlers without a manager.
//
// Threads: the manager, Initialize, Shutdown, Update, downloads and file reads and writes run on the
// main thread; ReadFileOnWorker reads on the handler's worker and calls OnFileRead there. Reference
// counting is atomic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"
#include "Modules/CloudWebServices/Public/DataDispatcher.h"
#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Modules/CloudWebServices/Public/RestClient.h"
#include "Runtime/BaseClasses/GameManager.h"

inline constexpr int32_t kCloudWebServicesManagerClassID = 301;

class CloudWebServicesManager;

namespace RazezAraruz::CloudWebService
{
enum ServiceType : int32_t
{
    kServiceUnknownType = 0,
    kServiceAnalytics = 1,
    kServiceEditor = 2,
    kServiceTypeCount = 3,
};

// "UnknownType", "Analytics", "Editor"; null outside 0-2.
const char* ServiceTypeName(int32_t type);

enum ServiceFolderFlags : uint32_t
{
    kServiceFolderClearArchive = 1u << 0, // delete the archived events
    kServiceFolderClearService = 1u << 1, // delete the whole service folder
};

inline constexpr size_t kServiceReadBufferSize = 2048;

class ICloudServiceHandlerListener
{
public:
    virtual void OnFileDownloaded(const std::string& fileName, const std::string& entityTag, bool changed,
                                  int32_t responseCode) = 0;
    virtual void OnFileRead(const std::string& fileName, const std::string& text, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

using ServiceHeaderList = std::vector<std::pair<std::string, std::string>>;
using ServiceFileDownloader = WebFileDownloader<WebRequestRestClient, WebRequestRestHeaderMap>;

class CloudServiceHandler
{
public:
    // Through Release only (public for the labelled delete).
    ~CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    // Made with one reference for `manager` (may be null: a handler of no manager).
    static CloudServiceHandler* Create(int32_t type, ::CloudWebServicesManager* manager);

    void AddRef();
    void Release();
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }

    bool Initialize(const std::string& projectId, uint32_t folderFlags);
    bool Shutdown();

    bool StartSession(const std::string& sessionHeader, uint32_t maxItemsPerBlock,
                      int32_t flushIntervalSeconds);
    bool PauseSession(bool flush);
    bool StopSession();
    bool Configure(const DispatchConfig& config, const ServiceHeaderList& headers);
    bool StopDispatch();
    bool ResetRetry();
    bool QueueEvent(EventItem* item);
    bool Flush();

    bool DownloadFile(const std::string& url, const std::string& fileName, const ServiceHeaderList& headers,
                      const std::string& requestBody);
    // The whole file (at most 16 MiB, refused and logged above that).
    bool ReadFile(const std::string& fileName, std::string& text);
    bool ReadFileOnWorker(const std::string& fileName);
    bool WriteFile(const std::string& fileName, const void* data, size_t length);

    // Per frame, from the manager: true when the handler leaves the update list.
    bool Update();

    int32_t GetServiceType() const { return m_ServiceType; }
    const std::string& GetProjectId() const { return m_ProjectId; }
    const std::string& GetTypeName() const { return m_TypeName; }
    const std::string& GetServiceFolder() const { return m_ServiceFolder; }
    const std::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    const DispatchConfig& GetConfig() const { return m_Config; }
    bool IsInitialized() const { return m_Initialized; }
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_acquire); }
    size_t GetQueuedDownloads() const { return m_Downloads.size(); }
    // The queued download at `index` (0 is the active one), or null.
    ServiceFileDownloader* GetQueuedDownload(size_t index)
    {
        return index < m_Downloads.size() ? m_Downloads[index] : nullptr;
    }
    EventArchive& GetArchive() { return m_Archive; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    WebRequestRestClient& GetRestClient() { return m_Client; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }

private:
    friend class ::CloudWebServicesManager;
    CloudServiceHandler(int32_t type, ::CloudWebServicesManager* manager);

    bool PrepareFolders(uint32_t folderFlags);
    void UpdateDownloads();
    void ClearDownloads();
    static void ReadFileJob(void* data);

    int32_t m_ServiceType;
    std::string m_ProjectId;
    std::string m_TypeName;
    std::string m_ServiceFolder;
    std::string m_ArchiveFolder;
    DispatchConfig m_Config;
    CloudJobScheduler m_Scheduler;
    EventArchive m_Archive;
    // Before the dispatcher, which keeps a reference to it from its construction.
    WebRequestRestClient m_Client;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    bool m_Initialized = false;
    std::atomic<int32_t> m_References{1};
    std::vector<ServiceFileDownloader*> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
    ::CloudWebServicesManager* m_Manager;
};

} // namespace RazezAraruz::CloudWebService

class CloudWebServicesManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(CloudWebServicesManager)
public:
    using Handler = RazezAraruz::CloudWebService::CloudServiceHandler;

    CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode);
    ~CloudWebServicesManager() override;

    static bool RegisterCloudWebServicesManagerClass(const char* moduleName = "CloudWebServices");

    // The mapped handler, else a new one for types 1 and 2; null for the other types.
    Handler* GetOrCreateHandler(int32_t type);
    // Calls Update on each listed handler; one that answers true leaves the list (not the map).
    void Update();

    size_t GetHandlerCount() const { return m_Handlers.size(); }
    bool IsInUpdateList(const Handler* handler) const;

private:
    friend class RazezAraruz::CloudWebService::CloudServiceHandler;
    void AddToUpdateList(Handler* handler);
    void RemoveFromUpdateList(Handler* handler);
    void RemoveHandler(Handler* handler);

    std::map<int32_t, Handler*> m_Handlers;
    std::list<Handler*> m_UpdateList;
};

// The manager in context slot 17, or null.
CloudWebServicesManager* GetCloudWebServicesManager();
// The player-loop system "EarlyUpdate/CloudWebServicesUpdate": the manager's per-frame update.
void CloudWebServicesUpdate();
