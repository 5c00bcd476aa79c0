#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Modules/CloudWebServices/Public/EventArchiveFiles.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(CloudWebServicesManager, kCloudWebServicesManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(CloudWebServicesManager)

REGISTER_ENGINE_CLASS("CloudWebServicesManager", kEngineClassOrderBehaviours,
                      [] { return CloudWebServicesManager::RegisterCloudWebServicesManagerClass(); });

namespace RazezAraruz::CloudWebService
{
namespace
{
bool RemoveTree(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error)
    {
        ErrorStringMsg("The folder '%s' could not be deleted: %s", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

struct ReadJobData
{
    CloudServiceHandler* handler;
    std::string fileName;
};
} // namespace

const char* ServiceTypeName(int32_t type)
{
    switch (type)
    {
        case kServiceUnknownType:
            return "UnknownType";
        case kServiceAnalytics:
            return "Analytics";
        case kServiceEditor:
            return "Editor";
        default:
            return nullptr;
    }
}

CloudServiceHandler* CloudServiceHandler::Create(int32_t type, ::CloudWebServicesManager* manager)
{
    return NEW_WITH_LABEL(CloudServiceHandler, kMemCloudService)(type, manager);
}

CloudServiceHandler::CloudServiceHandler(int32_t type, ::CloudWebServicesManager* manager)
    : m_ServiceType(type), m_Dispatcher(m_Client), m_Manager(manager)
{
    if (const char* name = ServiceTypeName(type))
        m_TypeName = name;
}

CloudServiceHandler::~CloudServiceHandler()
{
    Shutdown();
}

void CloudServiceHandler::AddRef()
{
    m_References.fetch_add(1, std::memory_order_acq_rel);
}

void CloudServiceHandler::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    if (m_Manager != nullptr)
        m_Manager->RemoveHandler(this);
    DeleteWithLabel(this, kMemCloudService);
}

bool CloudServiceHandler::PrepareFolders(uint32_t folderFlags)
{
    std::string base = GetPersistentDataPath().c_str();
    if (base.empty())
        base = GetTemporaryCachePath().c_str();
    if (base.empty())
    {
        ErrorStringMsg("The cloud service has neither a persistent data folder nor a cache folder");
        return false;
    }
    char folder[4096];
    const int written = std::snprintf(folder, sizeof(folder), "%s%c%s%c%s%c%s", base.c_str(), '/', "Durez",
                                      '/', m_ProjectId.c_str(), '/', m_TypeName.c_str());
    if (written < 0 || static_cast<size_t>(written) >= sizeof(folder))
    {
        ErrorStringMsg("The cloud service folder for project '%s' is too long", m_ProjectId.c_str());
        return false;
    }
    m_ServiceFolder = folder;
    if ((folderFlags & kServiceFolderClearService) != 0)
        RemoveTree(m_ServiceFolder);
    m_ArchiveFolder = JoinServicePath(m_ServiceFolder, "ArchivedEvents");
    if ((folderFlags & kServiceFolderClearArchive) != 0)
        RemoveTree(m_ArchiveFolder);
    std::error_code error;
    if (!std::filesystem::is_directory(m_ArchiveFolder, error))
    {
        std::filesystem::create_directories(m_ArchiveFolder, error);
        if (error || !std::filesystem::is_directory(m_ArchiveFolder))
        {
            ErrorStringMsg("The cloud service folder '%s' could not be created: %s", m_ArchiveFolder.c_str(),
                           error.message().c_str());
            return false;
        }
    }
    return true;
}

bool CloudServiceHandler::Initialize(const std::string& projectId, uint32_t folderFlags)
{
    if (m_Initialized)
        return false;
    // The project id becomes a folder name: anything that could leave the service's folder is refused.
    if (projectId.empty() || projectId == "." || projectId == ".." ||
        projectId.find('/') != std::string::npos || projectId.find('\0') != std::string::npos)
    {
        ErrorStringMsg("'%s' cannot name a cloud service project folder", projectId.c_str());
        return false;
    }
    m_ProjectId = projectId;
    if (!PrepareFolders(folderFlags))
        return false;
    if (!m_Scheduler.Start())
    {
        ErrorStringMsg("The cloud service's job scheduler could not start");
        return false;
    }
    m_ReadBuffer = static_cast<char*>(MALLOC_WITH_LABEL(kMemCloudService, kServiceReadBufferSize));
    m_Archive.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kServiceReadBufferSize, &m_Scheduler);
    m_Archive.SetListener(&m_Dispatcher);
    if (m_Manager != nullptr)
        m_Manager->AddToUpdateList(this);
    m_Initialized = true;
    return true;
}

bool CloudServiceHandler::Shutdown()
{
    if (!m_Initialized)
        return false;
    m_Initialized = false;
    if (m_Manager != nullptr)
        m_Manager->RemoveFromUpdateList(this);
    m_Archive.Shutdown();
    m_Dispatcher.Shutdown();
    // Every job already queued still runs before the worker ends.
    m_Scheduler.Stop();
    FREE_WITH_LABEL(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    ClearDownloads();
    return true;
}

void CloudServiceHandler::ClearDownloads()
{
    for (ServiceFileDownloader* download : m_Downloads)
    {
        download->GetClient().Abort();
        DeleteWithLabel(download, kMemCloudService);
    }
    m_Downloads.clear();
}

bool CloudServiceHandler::StartSession(const std::string& sessionHeader, uint32_t maxItemsPerBlock,
                                       int32_t flushIntervalSeconds)
{
    return m_Initialized && m_Archive.Start(sessionHeader, maxItemsPerBlock, flushIntervalSeconds);
}

bool CloudServiceHandler::PauseSession(bool flush)
{
    return m_Initialized && m_Archive.Pause(flush);
}

bool CloudServiceHandler::StopSession()
{
    return m_Initialized && m_Archive.Stop();
}

bool CloudServiceHandler::Configure(const DispatchConfig& config, const ServiceHeaderList& headers)
{
    if (!m_Initialized)
        return false;
    m_Config = config;
    for (const auto& header : headers)
        m_Client.SetRequestHeader(header.first, header.second);
    return m_Dispatcher.Start(&m_Config);
}

bool CloudServiceHandler::StopDispatch()
{
    if (!m_Initialized)
        return false;
    m_Dispatcher.Stop();
    return true;
}

bool CloudServiceHandler::ResetRetry()
{
    if (!m_Initialized)
        return false;
    m_Dispatcher.ResetRetry();
    return true;
}

bool CloudServiceHandler::QueueEvent(EventItem* item)
{
    return m_Initialized && m_Archive.QueueEvent(item);
}

bool CloudServiceHandler::Flush()
{
    if (!m_Initialized)
        return false;
    m_Dispatcher.Kick();
    return m_Archive.Flush();
}

bool CloudServiceHandler::DownloadFile(const std::string& url, const std::string& fileName,
                                       const ServiceHeaderList& headers, const std::string& requestBody)
{
    if (!m_Initialized)
        return false;
    ServiceFileDownloader* download = NEW_WITH_LABEL(ServiceFileDownloader, kMemCloudService)();
    if (!download->SetUp(url, m_ServiceFolder, fileName) || !download->SetRequestBody(requestBody))
    {
        DeleteWithLabel(download, kMemCloudService);
        return false;
    }
    for (const auto& header : headers)
        download->GetClient().SetRequestHeader(header.first, header.second);
    m_Downloads.push_back(download);
    // A start that fails reports the failure to the download's sink, so it still completes below.
    if (m_Downloads.size() == 1)
        download->Start();
    return true;
}

void CloudServiceHandler::UpdateDownloads()
{
    if (m_Downloads.empty())
        return;
    ServiceFileDownloader* download = m_Downloads.front();
    if (download->GetClient().NeedsUpdate())
        download->GetClient().Update();
    if (!download->IsDone())
        return;
    // The sink hears of the body's end just before the request is done on its thread; the response's
    // headers (the entity tag) and code are the request's once it is done, so wait for that too (a
    // request that never started has nothing to wait for).
    if (download->GetClient().GetRequest() != nullptr && !download->GetClient().IsDone())
        return;
    download->CheckEntityTag();
    if (m_Listener != nullptr)
        m_Listener->OnFileDownloaded(download->GetFileName(), download->GetEntityTag(), download->IsChanged(),
                                     download->GetClient().GetResponseCode());
    // The listener may have shut the handler down, which already emptied the queue.
    if (m_Downloads.empty() || m_Downloads.front() != download)
        return;
    m_Downloads.erase(m_Downloads.begin());
    DeleteWithLabel(download, kMemCloudService);
    if (!m_Downloads.empty())
        m_Downloads.front()->Start();
}

bool CloudServiceHandler::ReadFile(const std::string& fileName, std::string& text)
{
    text.clear();
    if (m_ServiceFolder.empty())
        return false;
    return ReadWholeFile(JoinServicePath(m_ServiceFolder, fileName), kMaxEventFileBytes, text).complete;
}

void CloudServiceHandler::ReadFileJob(void* data)
{
    ReadJobData* job = static_cast<ReadJobData*>(data);
    std::string text;
    const bool read = job->handler->ReadFile(job->fileName, text);
    if (job->handler->m_Listener != nullptr)
        job->handler->m_Listener->OnFileRead(job->fileName, text, read);
    DeleteWithLabel(job, kMemCloudService);
}

bool CloudServiceHandler::ReadFileOnWorker(const std::string& fileName)
{
    if (!m_Initialized)
        return false;
    ReadJobData* job = NEW_WITH_LABEL(ReadJobData, kMemCloudService)(ReadJobData{this, fileName});
    if (!m_Scheduler.ScheduleJob(&CloudServiceHandler::ReadFileJob, job))
    {
        DeleteWithLabel(job, kMemCloudService);
        return false;
    }
    return true;
}

bool CloudServiceHandler::WriteFile(const std::string& fileName, const void* data, size_t length)
{
    if (!m_Initialized || (data == nullptr && length != 0))
        return false;
    RestFileDownloader sink;
    return sink.WriteWhole(JoinServicePath(m_ServiceFolder, fileName), static_cast<const uint8_t*>(data),
                           length);
}

bool CloudServiceHandler::Update()
{
    if (!m_Initialized || m_ServiceType == kServiceEditor)
        return true;
    UpdateDownloads();
    m_Archive.UpdateTimer();
    m_Dispatcher.Update();
    return false;
}

} // namespace RazezAraruz::CloudWebService

using RazezAraruz::CloudWebService::CloudServiceHandler;

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate) = &CloudWebServicesUpdate;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // Handlers that others still hold outlive the manager without one.
    // The frame's slot is cleared with the manager that filled it.
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_CloudWebServicesUpdate);
    if (slot == &CloudWebServicesUpdate)
        slot = nullptr;
    std::map<int32_t, Handler*> handlers;
    handlers.swap(m_Handlers);
    m_UpdateList.clear();
    for (auto& entry : handlers)
    {
        entry.second->m_Manager = nullptr;
        entry.second->Release();
    }
}

bool CloudWebServicesManager::RegisterCloudWebServicesManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void CloudWebServicesManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

CloudServiceHandler* CloudWebServicesManager::GetOrCreateHandler(int32_t type)
{
    auto found = m_Handlers.find(type);
    if (found != m_Handlers.end())
        return found->second;
    if (type <= RazezAraruz::CloudWebService::kServiceUnknownType ||
        type >= RazezAraruz::CloudWebService::kServiceTypeCount)
        return nullptr;
    Handler* handler = Handler::Create(type, this);
    m_Handlers.emplace(type, handler);
    return handler;
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_UpdateList.begin(); it != m_UpdateList.end();)
    {
        Handler* handler = *it;
        if (handler->Update())
            it = m_UpdateList.erase(it);
        else
            ++it;
    }
}

bool CloudWebServicesManager::IsInUpdateList(const Handler* handler) const
{
    for (const Handler* listed : m_UpdateList)
        if (listed == handler)
            return true;
    return false;
}

void CloudWebServicesManager::AddToUpdateList(Handler* handler)
{
    if (!IsInUpdateList(handler))
        m_UpdateList.push_back(handler);
}

void CloudWebServicesManager::RemoveFromUpdateList(Handler* handler)
{
    m_UpdateList.remove(handler);
}

void CloudWebServicesManager::RemoveHandler(Handler* handler)
{
    RemoveFromUpdateList(handler);
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
        if (it->second == handler)
        {
            m_Handlers.erase(it);
            return;
        }
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    Object* manager = GetManagerFromContext(kManagerCloudWebServicesManager);
    return manager != nullptr && manager->Is<CloudWebServicesManager>()
               ? static_cast<CloudWebServicesManager*>(manager)
               : nullptr;
}

void CloudWebServicesUpdate()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}
