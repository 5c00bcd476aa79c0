// Internal calls of RazezAraruz.Networking.DurezWebRequest and DownloadHandler. Both managed classes
// keep their native request in their first field (owner form): a wrapper without one raises
// ArgumentNullException. Each wrapper holds one reference, given back by Release (its Dispose or
// finaliser).

#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"
#include "Runtime/Definitions/DurezWebRequestCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// Translates script calls into calls on the native request: arguments are checked and converted,
// the native object is found through its managed wrapper, and texts and bytes go back as new
// managed objects. A DownloadHandler has no native object of its own here; it shares the request's
// and holds a further reference to it. BeginWebRequest ties a new operation to the request before
// sending it. The list at the end binds the functions to the names scripts call.
DurezWebRequest& Self(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<DurezWebRequest>(self);
}

std::string TextOf(ScriptingStringPtr text)
{
    // The size is passed along, so a zero character inside the text does not end the copy early.
    // The result is a copy and does not depend on the marshalled buffer.
    MarshalledString marshalled(text);
    return std::string(marshalled.CStr(), marshalled.Size());
}

void* DurezWebRequest_Create(ScriptingStringPtr url, ScriptingStringPtr method)
{
    if (url == nullptr)
        ThrowArgumentNullException("url");
    const std::string methodText = TextOf(method);
    // The default also serves an empty method text. The comparison is exact: "POST" is accepted,
    // while "post" raises the exception below.
    WebRequestMethod kind = WebRequestMethod::kGet;
    if (methodText == "POST")
        kind = WebRequestMethod::kPost;
    else if (methodText != "GET" && !methodText.empty())
        ThrowArgumentException("The web request method '%s' is not supported (GET or POST).",
                               methodText.c_str());
    return DurezWebRequest::Create(TextOf(url), kind);
}

void DurezWebRequest_Release(void* request)
{
    // Null does nothing. The function takes the native pointer and not the wrapper, so no owner
    // check happens here.
    if (request != nullptr)
        static_cast<DurezWebRequest*>(request)->Release();
}

void DurezWebRequest_SetUploadData(ScriptingObjectPtr self, ScriptingArrayPtr data,
                                   ScriptingStringPtr contentType)
{
    // Resolved first, so a wrapper without a native request raises before the array is looked at.
    DurezWebRequest& request = Self(self);
    std::vector<uint8_t> bytes;
    // A null array is no error: the request then gets an empty body.
    if (data != nullptr)
    {
        size_t length = 0;
        const unsigned char* raw = scripting::detail::ByteArrayData(data, "data", length);
        // The bytes are copied, so script writes to the array after this call do not change the
        // upload.
        bytes.assign(raw, raw + length);
    }
    request.SetUploadData(std::move(bytes), TextOf(contentType));
}

void DurezWebRequest_SetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name,
                                      ScriptingStringPtr value)
{
    // Raised before the receiver is checked, so a null name on a wrapper without a request is
    // reported as the name's fault.
    if (name == nullptr)
        ThrowArgumentNullException("name");
    Self(self).SetRequestHeader(TextOf(name), TextOf(value));
}

// The operation wrapper gets the operation (its one reference) and keeps the operation's event; the
// request is sent. A request sent before raises InvalidOperationException.
void* DurezWebRequest_BeginWebRequest(ScriptingObjectPtr self, ScriptingObjectPtr wrapper)
{
    DurezWebRequest& request = Self(self);
    // Checked before an operation is made, so a refused second send creates nothing and leaves the
    // first send's operation in place.
    if (request.GetState() != WebRequestState::kNew)
        ThrowManagedException(
            NewInvalidOperationException("%s", "The web request was sent before; a request is sent once."));
    auto* operation = NEW_WITH_LABEL(DurezWebRequestAsyncOperation, kMemWebRequest)(request);
    if (wrapper != nullptr)
    {
        // Cast to the base before the type is lost in an untyped pointer: whoever reads the field
        // back as AsyncOperation needs the base's address, which C++ does not promise to equal the
        // derived one. The return value below is cast for the same reason.
        SetOwnedPtrOfManagedObject(wrapper, static_cast<AsyncOperation*>(operation));
        operation->SetManagedWrapper(wrapper);
    }
    // Attached before Send, because the first steps can run within Send and may already fail
    // there; the outcome needs an operation to be reported on.
    request.SetOperation(operation);
    request.Send();
    return static_cast<AsyncOperation*>(operation);
}

void DurezWebRequest_Abort(ScriptingObjectPtr self)
{
    Self(self).Abort();
}

ScriptingStringPtr DurezWebRequest_get_url(ScriptingObjectPtr self)
{
    return NewManagedString(Self(self).GetUrl().c_str());
}

ScriptingStringPtr DurezWebRequest_get_method(ScriptingObjectPtr self)
{
    return NewManagedString(Self(self).GetMethodText());
}

// Null without an error.
ScriptingStringPtr DurezWebRequest_get_error(ScriptingObjectPtr self)
{
    const std::string text = Self(self).GetErrorText();
    return text.empty() ? nullptr : NewManagedStringWithLength(text.data(), text.size());
}

bool DurezWebRequest_get_isNetworkError(ScriptingObjectPtr self)
{
    return Self(self).IsNetworkError();
}

bool DurezWebRequest_get_isHttpError(ScriptingObjectPtr self)
{
    return Self(self).IsHttpError();
}

int64_t DurezWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return Self(self).GetResponseCode();
}

uint64_t DurezWebRequest_get_downloadedBytes(ScriptingObjectPtr self)
{
    return Self(self).GetDownloadedBytes();
}

bool DurezWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return Self(self).IsDone();
}

float DurezWebRequest_get_downloadProgress(ScriptingObjectPtr self)
{
    return Self(self).GetDownloadProgress();
}

float DurezWebRequest_get_uploadProgress(ScriptingObjectPtr self)
{
    return Self(self).GetUploadProgress();
}

ScriptingStringPtr DurezWebRequest_GetResponseHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (name == nullptr)
        ThrowArgumentNullException("name");
    std::string value;
    // Null tells the script that the header is absent. One that is found with an empty value gives
    // an empty string instead, so the two can be told apart.
    if (!Self(self).GetResponseHeader(TextOf(name), value))
        return nullptr;
    return NewManagedStringWithLength(value.data(), value.size());
}

// ---- DownloadHandler ----

void* DownloadHandler_Create(ScriptingObjectPtr request)
{
    // Read directly and not through Self, so the exception names the "request" argument and not
    // the receiver.
    DurezWebRequest* native = static_cast<DurezWebRequest*>(OwnedPtrOfManagedObject(request));
    if (native == nullptr)
        ThrowArgumentNullException("request");
    // The handler's own reference: the downloaded data stays readable after the request's wrapper
    // was released, until DownloadHandler_Release gives this one back.
    native->Retain();
    return native;
}

void DownloadHandler_Release(void* request)
{
    DurezWebRequest_Release(request);
}

ScriptingArrayPtr DownloadHandler_InternalGetData(ScriptingObjectPtr self)
{
    // Held in a local until the managed array has been made from it, so the pointer and size
    // passed below stay valid during the call.
    const std::vector<uint8_t> bytes = Self(self).GetDownloadData();
    return scripting::detail::NewByteArray(bytes.data(), bytes.size());
}
} // namespace

// A function above is reachable from scripts through its entry here, so a new call needs both.
ICALL_LIST(DurezWebRequestIcalls, ICALL_ENTRY_FOR(icall::DurezWebRequest::Create, DurezWebRequest_Create),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::Release, DurezWebRequest_Release),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::SetUploadData, DurezWebRequest_SetUploadData),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::SetRequestHeader, DurezWebRequest_SetRequestHeader),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::BeginWebRequest, DurezWebRequest_BeginWebRequest),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::Abort, DurezWebRequest_Abort),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_url, DurezWebRequest_get_url),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_method, DurezWebRequest_get_method),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_error, DurezWebRequest_get_error),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_isNetworkError, DurezWebRequest_get_isNetworkError),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_isHttpError, DurezWebRequest_get_isHttpError),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_responseCode, DurezWebRequest_get_responseCode),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_downloadedBytes, DurezWebRequest_get_downloadedBytes),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_isDone, DurezWebRequest_get_isDone),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_downloadProgress,
                           DurezWebRequest_get_downloadProgress),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::get_uploadProgress, DurezWebRequest_get_uploadProgress),
           ICALL_ENTRY_FOR(icall::DurezWebRequest::GetResponseHeader, DurezWebRequest_GetResponseHeader),
           ICALL_ENTRY_FOR(icall::DownloadHandler::Create, DownloadHandler_Create),
           ICALL_ENTRY_FOR(icall::DownloadHandler::Release, DownloadHandler_Release),
           ICALL_ENTRY_FOR(icall::DownloadHandler::InternalGetData, DownloadHandler_InternalGetData));
