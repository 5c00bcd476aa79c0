// DurezWebRequest, DownloadHandler and DurezWebRequestAsyncOperation (see DurezWebRequestModule.h).

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"

#include "Runtime/Definitions/DurezWebRequestCalls.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Networking
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_Create, icall::DurezWebRequest::Create,
                        void*(scripting::String*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_Release, icall::DurezWebRequest::Release, void(void*));
SCRIPTING_INTERNAL_CALL(g_SetUploadData, icall::DurezWebRequest::SetUploadData,
                        void(DurezWebRequest*, scripting::Array*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_SetRequestHeader, icall::DurezWebRequest::SetRequestHeader,
                        void(DurezWebRequest*, scripting::String*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_BeginWebRequest, icall::DurezWebRequest::BeginWebRequest,
                        void*(DurezWebRequest*, DurezWebRequestAsyncOperation*));
SCRIPTING_INTERNAL_CALL(g_Abort, icall::DurezWebRequest::Abort, void(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetUrl, icall::DurezWebRequest::get_url, scripting::String*(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetMethod, icall::DurezWebRequest::get_method,
                        scripting::String*(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetError, icall::DurezWebRequest::get_error, scripting::String*(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetIsNetworkError, icall::DurezWebRequest::get_isNetworkError,
                        bool(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetIsHttpError, icall::DurezWebRequest::get_isHttpError, bool(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetResponseCode, icall::DurezWebRequest::get_responseCode,
                        std::int64_t(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetDownloadedBytes, icall::DurezWebRequest::get_downloadedBytes,
                        std::uint64_t(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetIsDone, icall::DurezWebRequest::get_isDone, bool(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetDownloadProgress, icall::DurezWebRequest::get_downloadProgress,
                        float(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetUploadProgress, icall::DurezWebRequest::get_uploadProgress,
                        float(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_GetResponseHeader, icall::DurezWebRequest::GetResponseHeader,
                        scripting::String*(DurezWebRequest*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_HandlerCreate, icall::DownloadHandler::Create, void*(DurezWebRequest*));
SCRIPTING_INTERNAL_CALL(g_HandlerRelease, icall::DownloadHandler::Release, void(void*));
SCRIPTING_INTERNAL_CALL(g_HandlerGetData, icall::DownloadHandler::InternalGetData,
                        scripting::Array*(DownloadHandler*));

// A disposed request answers like a null one.
void CheckNotDisposed(DurezWebRequest* request)
{
    if (request->m_Ptr == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                 "The web request was disposed."));
}
} // namespace

// ---- DownloadHandler ----

DownloadHandler* DownloadHandler::NewFor(DurezWebRequest* request)
{
    auto* handler =
        static_cast<DownloadHandler*>(scripting::ObjectNew(DownloadHandlerBuffer::ManagedClass()));
    handler->m_Ptr = g_HandlerCreate(request);
    return handler;
}

scripting::Array* DownloadHandler::get_data()
{
    return InternalGetData();
}

scripting::Array* DownloadHandler::InternalGetData()
{
    return g_HandlerGetData(this);
}

scripting::String* DownloadHandler::get_text()
{
    return scripting::Utf8GetString(get_data());
}

void DownloadHandler::Dispose()
{
    Finalize();
}

void DownloadHandler::Finalize()
{
    void* request = m_Ptr;
    m_Ptr = nullptr;
    if (request != nullptr)
        g_HandlerRelease(request);
}

// ---- DurezWebRequest ----

DurezWebRequest* DurezWebRequest::New(scripting::String* url, const char* method)
{
    if (url == nullptr)
        scripting::RaiseArgumentNull("url");
    auto* request = static_cast<DurezWebRequest*>(scripting::ObjectNew(ManagedClass()));
    request->m_Ptr = g_Create(url, scripting::StringNew(method));
    request->m_DownloadHandler = DownloadHandler::NewFor(request);
    return request;
}

DurezWebRequest* DurezWebRequest::Get(scripting::String* url)
{
    return New(url, "GET");
}

DurezWebRequest* DurezWebRequest::Post(scripting::String* url, WWWForm* form)
{
    DurezWebRequest* request = New(url, "POST");
    if (form != nullptr)
        request->SetUploadData(form->get_data(), form->GetContentType());
    return request;
}

void DurezWebRequest::SetUploadData(scripting::Array* data, scripting::String* contentType)
{
    CheckNotDisposed(this);
    g_SetUploadData(this, data, contentType);
}

DurezWebRequestAsyncOperation* DurezWebRequest::SendWebRequest()
{
    CheckNotDisposed(this);
    auto* operation = static_cast<DurezWebRequestAsyncOperation*>(
        scripting::ObjectNew(DurezWebRequestAsyncOperation::ManagedClass()));
    operation->m_WebRequest = this;
    g_BeginWebRequest(this, operation);
    m_AsyncOperation = operation;
    return operation;
}

void DurezWebRequest::Abort()
{
    if (m_Ptr != nullptr)
        g_Abort(this);
}

void DurezWebRequest::Dispose()
{
    Abort();
    Finalize();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Dispose();
    if (DurezWebRequestAsyncOperation* operation = m_AsyncOperation)
    {
        m_AsyncOperation = nullptr;
        operation->Finalize();
    }
}

void DurezWebRequest::Finalize()
{
    void* request = m_Ptr;
    m_Ptr = nullptr;
    if (request != nullptr)
        g_Release(request);
}

void DurezWebRequest::SetRequestHeader(scripting::String* name, scripting::String* value)
{
    CheckNotDisposed(this);
    g_SetRequestHeader(this, name, value);
}

scripting::String* DurezWebRequest::GetResponseHeader(scripting::String* name)
{
    CheckNotDisposed(this);
    return g_GetResponseHeader(this, name);
}

scripting::String* DurezWebRequest::get_url()
{
    CheckNotDisposed(this);
    return g_GetUrl(this);
}
scripting::String* DurezWebRequest::get_method()
{
    CheckNotDisposed(this);
    return g_GetMethod(this);
}
scripting::String* DurezWebRequest::get_error()
{
    CheckNotDisposed(this);
    return g_GetError(this);
}
bool DurezWebRequest::get_isNetworkError()
{
    CheckNotDisposed(this);
    return g_GetIsNetworkError(this);
}
bool DurezWebRequest::get_isHttpError()
{
    CheckNotDisposed(this);
    return g_GetIsHttpError(this);
}
std::int64_t DurezWebRequest::get_responseCode()
{
    CheckNotDisposed(this);
    return g_GetResponseCode(this);
}
std::uint64_t DurezWebRequest::get_downloadedBytes()
{
    CheckNotDisposed(this);
    return g_GetDownloadedBytes(this);
}
bool DurezWebRequest::get_isDone()
{
    CheckNotDisposed(this);
    return g_GetIsDone(this);
}
float DurezWebRequest::get_downloadProgress()
{
    CheckNotDisposed(this);
    return g_GetDownloadProgress(this);
}
float DurezWebRequest::get_uploadProgress()
{
    CheckNotDisposed(this);
    return g_GetUploadProgress(this);
}
} // namespace RazezAraruz::Networking

using RazezAraruz::Networking::DownloadHandler;
using RazezAraruz::Networking::DownloadHandlerBuffer;
using RazezAraruz::Networking::DurezWebRequest;
using RazezAraruz::Networking::DurezWebRequestAsyncOperation;

SCRIPTING_IMAGE(RazezAraruz::kDurezWebRequestModuleFileName)

SCRIPTING_CLASS(DownloadHandler, "RazezAraruz.Networking", "DownloadHandler",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    SCRIPTING_FIELD(m_Ptr, scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_data);
    SCRIPTING_METHOD(get_text);
    SCRIPTING_METHOD(Dispose);
    SCRIPTING_METHOD(Finalize, scripting::kMethodPrivate | scripting::kMethodVirtual);
    SCRIPTING_METHOD(InternalGetData, scripting::kMethodPrivate);
}

SCRIPTING_CLASS(DownloadHandlerBuffer, "RazezAraruz.Networking", "DownloadHandlerBuffer",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
}

SCRIPTING_CLASS(DurezWebRequestAsyncOperation, "RazezAraruz.Networking", "DurezWebRequestAsyncOperation",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_FIELD(m_WebRequest, scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_webRequest);
}

SCRIPTING_CLASS(DurezWebRequest, "RazezAraruz.Networking", "DurezWebRequest",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_FIELD(m_Ptr, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_DownloadHandler, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_AsyncOperation, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Get);
    SCRIPTING_METHOD(Post);
    SCRIPTING_METHOD(SendWebRequest);
    SCRIPTING_METHOD(Abort);
    SCRIPTING_METHOD(Dispose);
    SCRIPTING_METHOD(Finalize, scripting::kMethodPrivate | scripting::kMethodVirtual);
    SCRIPTING_METHOD(SetRequestHeader);
    SCRIPTING_METHOD(GetResponseHeader);
    SCRIPTING_METHOD(get_url);
    SCRIPTING_METHOD(get_method);
    SCRIPTING_METHOD(get_error);
    SCRIPTING_METHOD(get_isNetworkError);
    SCRIPTING_METHOD(get_isHttpError);
    SCRIPTING_METHOD(get_responseCode);
    SCRIPTING_METHOD(get_downloadedBytes);
    SCRIPTING_METHOD(get_downloadHandler);
    SCRIPTING_METHOD(get_isDone);
    SCRIPTING_METHOD(get_downloadProgress);
    SCRIPTING_METHOD(get_uploadProgress);
    SCRIPTING_METHOD(SetUploadData, scripting::kMethodPrivate);
}
