#include "Modules/CloudWebServices/Public/RestClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "Modules/CloudWebServices/Public/EventArchiveFiles.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace RazezAraruz::CloudWebService
{
// ---- WebRequestRestHeaderMap ----

const std::string* WebRequestRestHeaderMap::Find(const std::string& name) const
{
    for (const Pair& pair : m_Pairs)
    {
        if (HeaderNamesEqual(pair.first, name))
            return &pair.second;
    }
    return nullptr;
}

void WebRequestRestHeaderMap::Set(const std::string& name, const std::string& value, bool replace)
{
    for (Pair& pair : m_Pairs)
    {
        if (!HeaderNamesEqual(pair.first, name))
            continue;
        if (replace)
            pair.second = value;
        else
            pair.second += "," + value;
        return;
    }
    m_Pairs.emplace_back(name, value);
}

// ---- RestDownloader ----

size_t RestDownloader::OnDataReceived(const uint8_t* data, size_t length)
{
    (void)data;
    return length;
}

void RestDownloader::OnCompleted()
{
    m_Failed.store(false, std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnDownloaderDone(*this);
}

void RestDownloader::OnFailed()
{
    m_Failed.store(true, std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnDownloaderDone(*this);
}

void RestDownloader::Reset()
{
    m_Done.store(false, std::memory_order_release);
    m_Failed.store(false, std::memory_order_release);
}

// ---- RestFileDownloader ----

namespace
{
// Creates the folder and its missing parents.
bool CreateFoldersFor(const std::string& folder)
{
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return true;
        ErrorStringMsg("Download folder '%s' is not a folder", folder.c_str());
        return false;
    }
    const std::string parent = ParentFolderOf(folder);
    if (parent != folder && parent != "." && parent != "/" && !CreateFoldersFor(parent))
        return false;
    return CreateFolderIfMissing(folder);
}
} // namespace

std::string JoinServicePath(const std::string& folder, const std::string& name)
{
    size_t folderEnd = folder.size();
    while (folderEnd > 0 && folder[folderEnd - 1] == '/')
        --folderEnd;
    size_t nameStart = 0;
    while (nameStart < name.size() && name[nameStart] == '/')
        ++nameStart;
    return folder.substr(0, folderEnd) + "/" + name.substr(nameStart);
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_Fd >= 0 && ::close(m_Fd) != 0)
        ErrorStringMsg("Closing downloaded file '%s' failed: %s", m_FilePath.c_str(), std::strerror(errno));
    m_Fd = -1;
    m_FileOpen = false;
}

bool RestFileDownloader::SetFilePath(const std::string& path)
{
    CloseFile();
    m_BytesWritten = 0;
    m_OpenFailed = false;
    m_PathReady = false;
    m_FilePath = path;
    if (path.empty() || path.back() == '/')
    {
        ErrorStringMsg("Download path '%s' names no file", path.c_str());
        return false;
    }
    const std::string folder = ParentFolderOf(path);
    if (!CreateFoldersFor(folder))
        return false;
    struct stat info
    {
    };
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists ? (!S_ISREG(info.st_mode) || ::access(path.c_str(), W_OK) != 0)
               : ::access(folder.c_str(), W_OK | X_OK) != 0)
    {
        ErrorStringMsg("Download file '%s' cannot be created", path.c_str());
        return false;
    }
    m_PathReady = true;
    return true;
}

size_t RestFileDownloader::OnDataReceived(const uint8_t* data, size_t length)
{
    if (m_OpenFailed)
        return 0;
    if (!m_FileOpen)
    {
        if (!m_PathReady)
        {
            ErrorStringMsg("Downloaded data has no prepared file (path '%s')", m_FilePath.c_str());
            m_OpenFailed = true;
            return 0;
        }
        m_Fd = ::open(m_FilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_Fd < 0)
        {
            ErrorStringMsg("Opening download file '%s' failed: %s", m_FilePath.c_str(), std::strerror(errno));
            m_OpenFailed = true;
            return 0;
        }
        m_FileOpen = true;
    }
    size_t written = 0;
    while (written < length)
    {
        const ssize_t n = ::write(m_Fd, data + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ErrorStringMsg("Writing download file '%s' failed: %s", m_FilePath.c_str(),
                           n < 0 ? std::strerror(errno) : "nothing written");
            break;
        }
        written += static_cast<size_t>(n);
    }
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::OnCompleted()
{
    CloseFile();
    RestDownloader::OnCompleted();
}

void RestFileDownloader::OnFailed()
{
    CloseFile();
    RestDownloader::OnFailed();
}

bool RestFileDownloader::WriteWhole(const std::string& path, const uint8_t* data, size_t length)
{
    if (!SetFilePath(path))
        return false;
    // An empty content still makes the (empty) file.
    static const uint8_t kNothing = 0;
    const size_t accepted = OnDataReceived(length == 0 ? &kNothing : data, length);
    const bool whole = !m_OpenFailed && accepted == length;
    CloseFile();
    return whole;
}

bool RestBodyFits(size_t length)
{
    if (length <= std::numeric_limits<uint32_t>::max())
        return true;
    ErrorStringMsg("A request body of %zu bytes is too long to send", length);
    return false;
}

// ---- WebRequestDownloadHandler ----

WebRequestDownloadHandler* WebRequestDownloadHandler::Create(RestDownloader* target)
{
    return NEW_WITH_LABEL(WebRequestDownloadHandler, kMemWebRequest)(target);
}

bool WebRequestDownloadHandler::ReceiveData(const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Detached)
        return false;
    AddReceivedBytes(length);
    if (m_Target != nullptr)
        m_Target->OnDataReceived(bytes, length);
    return true;
}

void WebRequestDownloadHandler::ReceiveContentLength(uint64_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Detached)
        return;
    m_ContentLength.store(length, std::memory_order_release);
    if (m_Target != nullptr)
        m_Target->OnContentLength(length);
}

void WebRequestDownloadHandler::CompleteContent()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Detached)
        return;
    DownloadHandler::CompleteContent();
    if (m_Reported)
        return;
    m_Reported = true;
    if (m_Target != nullptr)
        m_Target->OnCompleted();
}

void WebRequestDownloadHandler::OnAbort()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Detached || m_Reported)
        return;
    m_Reported = true;
    if (m_Target != nullptr)
        m_Target->OnFailed();
}

float WebRequestDownloadHandler::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const uint64_t length = GetContentLength();
    if (length == 0)
        return 0.5f;
    return std::min(
        1.0f, static_cast<float>(static_cast<double>(GetReceivedBytes()) / static_cast<double>(length)));
}

void WebRequestDownloadHandler::Detach()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Detached = true;
    m_Target = nullptr;
}

bool WebRequestDownloadHandler::IsDetached() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Detached;
}

// ---- WebRequestUploadHandler ----

WebRequestUploadHandler::WebRequestUploadHandler(const uint8_t* data, size_t length,
                                                 const std::string& contentType)
    : m_Data(data, data + length)
{
    SetContentType(contentType);
}

WebRequestUploadHandler* WebRequestUploadHandler::Create(const uint8_t* data, size_t length,
                                                         const std::string& contentType)
{
    return NEW_WITH_LABEL(WebRequestUploadHandler, kMemWebRequest)(data, length, contentType);
}

int64_t WebRequestUploadHandler::Read(void* destination, size_t elementSize, size_t count)
{
    if (m_Data.empty())
        return -1;
    const size_t remaining = GetRemaining();
    size_t wanted = 0;
    if (elementSize != 0 && count > std::numeric_limits<size_t>::max() / elementSize)
        wanted = remaining; // the product overflows: surely more than what is left
    else
        wanted = std::min(elementSize * count, remaining);
    if (wanted == 0)
        return 0;
    std::memcpy(destination, m_Data.data() + m_Position, wanted);
    m_Position += wanted;
    return static_cast<int64_t>(wanted);
}

const uint8_t* WebRequestUploadHandler::GetReadPointer(size_t& length)
{
    const size_t remaining = GetRemaining();
    if (remaining == 0)
    {
        length = 0;
        return nullptr;
    }
    length = std::min(length, remaining);
    return m_Data.data() + m_Position;
}

void WebRequestUploadHandler::Advance(size_t count)
{
    m_Position += std::min(count, GetRemaining());
}

float WebRequestUploadHandler::GetProgress() const
{
    if (m_Data.empty())
        return 1.0f;
    return static_cast<float>(static_cast<double>(std::min(m_Position, m_Data.size())) /
                              static_cast<double>(m_Data.size()));
}

// ---- WebRequestRestClient ----

WebRequestRestClient::~WebRequestRestClient()
{
    ReleaseRequest();
}

DurezWebRequest* WebRequestRestClient::CreateRequest()
{
    return DurezWebRequest::Create(std::string(), WebRequestMethod::kGet);
}

void WebRequestRestClient::ReleaseRequest()
{
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->Detach();
        m_DownloadHandler->Release();
        m_DownloadHandler = nullptr;
    }
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Release();
        m_UploadHandler = nullptr;
    }
    if (m_Request != nullptr)
    {
        m_Request->Release();
        m_Request = nullptr;
    }
}

bool WebRequestRestClient::SendGet()
{
    return SendWithMethod(false);
}

bool WebRequestRestClient::SendPost()
{
    return SendWithMethod(true);
}

bool WebRequestRestClient::SendWithMethod(bool post)
{
    ReleaseRequest();
    m_ResponseCode = 0;
    m_ResponseHeaders.Clear();
    m_Request = CreateRequest();
    if (m_Request == nullptr)
    {
        ErrorStringMsg("No web request could be made for '%s'", m_Url.c_str());
        if (m_Downloader != nullptr)
            m_Downloader->OnFailed();
        return false;
    }
    if (m_Request->IsModifiable())
        m_Request->SetUrl(m_Url);
    if (m_PostData != nullptr && m_PostDataLength != 0)
        m_UploadHandler = WebRequestUploadHandler::Create(m_PostData, m_PostDataLength, m_ContentType);
    if (m_Downloader != nullptr)
        m_DownloadHandler = WebRequestDownloadHandler::Create(m_Downloader);
    if (m_UploadHandler != nullptr)
        m_Request->SetUploadHandler(m_UploadHandler);
    if (m_DownloadHandler != nullptr)
        m_Request->SetDownloadHandler(m_DownloadHandler);
    if (m_Request->IsModifiable())
        m_Request->SetMethod(post ? WebRequestMethod::kPost : WebRequestMethod::kGet);
    return Send();
}

bool WebRequestRestClient::Send()
{
    if (m_Request == nullptr)
        return false;
    if (m_Request->IsModifiable())
    {
        for (const WebRequestRestHeaderMap::Pair& pair : m_RequestHeaders.Pairs())
            (void)m_Request->SetHeader(pair.first, pair.second, true); // a refused header is dropped
    }
    return m_Request->Send();
}

bool WebRequestRestClient::IsDone() const
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WebRequestRestClient::Abort()
{
    if (m_Request != nullptr && m_Request->IsExecuting())
        m_Request->Abort();
    ReleaseRequest();
}

int32_t WebRequestRestClient::GetResponseCode()
{
    if (m_ResponseCode != 0 || m_Request == nullptr)
        return m_ResponseCode;
    // Only a done request's code is kept: while it runs (the sink hears of the end just before the
    // request is done) a redirect's status may still be replaced.
    const int64_t read = m_Request->GetResponseCode();
    const int32_t code =
        read > 0 && read <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(read) : 0;
    if (m_Request->IsDone())
        m_ResponseCode = code;
    return code;
}

void WebRequestRestClient::SetRequestHeader(const std::string& name, const std::string& value)
{
    if (name == "Content-Type")
        m_ContentType = value;
    RestClient<WebRequestRestHeaderMap>::SetRequestHeader(name, value);
}

const WebRequestRestHeaderMap& WebRequestRestClient::GetResponseHeaders()
{
    if (m_Request != nullptr && m_Request->IsDone() && m_ResponseHeaders.Empty())
    {
        for (const auto& pair : m_Request->GetFirstResponseHeaders())
            m_ResponseHeaders.Set(pair.first, pair.second, true);
    }
    return m_ResponseHeaders;
}
} // namespace RazezAraruz::CloudWebService
