// Internal calls of RazezAraruz.Networking.DurezWebRequest and of its handlers (DownloadHandler,
// DownloadHandlerBuffer, UploadHandler, UploadHandlerRaw, CertificateHandler), and the legacy
// download's WebRequestWWW (one static call: an audio clip over a handler). Every other class is an
// owner class: the managed object keeps its native object in its first field and holds one
// reference to it, given back by its Release call; an instance member of a wrapper without one
// raises ArgumentNullException for "_durez_self".
//
// The setters answer a web error code (WebErrorCodes.h) and raise nothing themselves; the managed
// side turns a non-zero code into its exception.

#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Modules/DurezWebRequest/Public/DownloadHandlerAudioHelper.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestAsyncOperation.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
DurezWebRequest& Self(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<DurezWebRequest>(self);
}

DownloadHandler& DownloadSelf(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<DownloadHandler>(self);
}

// A null text converts to the empty one.
std::string TextOf(ScriptingStringPtr text)
{
    MarshalledString marshalled(text);
    return std::string(marshalled.CStr(), marshalled.Size());
}

int32_t CodeOf(WebErrorCode code)
{
    return static_cast<int32_t>(code);
}

ScriptingStringPtr NewStringOrNull(const char* text)
{
    return text != nullptr ? NewManagedString(text) : nullptr;
}

// ---- DurezWebRequest ----

ScriptingStringPtr DurezWebRequest_GetWebErrorString(int32_t code)
{
    return NewStringOrNull(GetWebErrorString(code));
}

void* DurezWebRequest_Create()
{
    return DurezWebRequest::Create("", WebRequestMethod::kGet);
}

void DurezWebRequest_Release(ScriptingObjectPtr self)
{
    Self(self).Release();
}

// Sends the request with a new asynchronous operation, which the request holds until it completes.
// When the send answers no error, the operation's managed wrapper (made without a constructor) takes
// a reference of its own and is returned. Otherwise the operation is given up: a request aborted
// before its send answers null without an exception, any other failure raises
// InvalidOperationException with the code's text. What fails once the request executes (an address
// that cannot be used, the transport) is its error code when the operation completes.
ScriptingObjectPtr WebRequestBegin(DurezWebRequest& request)
{
    if (!request.IsModifiable())
        ThrowManagedException(NewInvalidOperationException(
            "%s", "DurezWebRequest has already been sent; cannot begin sending the request again"));
    auto* operation = NEW_WITH_LABEL(DurezWebRequestAsyncOperation, kMemWebRequest)(request);
    request.SetOperation(operation);
    const WebErrorCode code = request.Begin();
    if (code != WebErrorCode::kOk && code != kWebFinishedEarly)
    {
        request.SetOperation(nullptr);
        operation->Release();
        if (code == WebErrorCode::kAborted)
            return nullptr;
        const char* text = GetWebErrorString(code);
        ThrowManagedException(NewInvalidOperationException(
            "%s", text != nullptr ? text : GetWebErrorString(WebErrorCode::kUnknown)));
    }
    ScriptingObjectPtr wrapper = ObjectNewApiStub(FindManagedClass(
        "RazezAraruz.DurezWebRequestModule.dll", "RazezAraruz.Networking", "DurezWebRequestAsyncOperation"));
    if (wrapper != nullptr)
    {
        SetOwnedPtrOfManagedObject(wrapper, static_cast<AsyncOperation*>(operation));
        operation->SetManagedWrapper(wrapper);
    }
    else
        operation->Release(); // the request's reference keeps it until it completes
    return wrapper;
}
ScriptingObjectPtr DurezWebRequest_BeginWebRequest(ScriptingObjectPtr self)
{
    return WebRequestBegin(Self(self));
}

void DurezWebRequest_Abort(ScriptingObjectPtr self)
{
    Self(self).Abort();
}

int32_t DurezWebRequest_SetMethod(ScriptingObjectPtr self, int32_t method)
{
    return CodeOf(Self(self).SetMethod(static_cast<WebRequestMethod>(method)));
}

int32_t DurezWebRequest_SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    DurezWebRequest& request = Self(self);
    const std::string text = TextOf(method);
    return CodeOf(request.SetCustomMethod(text));
}

int32_t DurezWebRequest_GetError(ScriptingObjectPtr self)
{
    return CodeOf(Self(self).GetError());
}

ScriptingStringPtr DurezWebRequest_GetUrl(ScriptingObjectPtr self)
{
    const std::string& url = Self(self).GetUrl();
    return NewManagedStringWithLength(url.data(), url.size());
}

int32_t DurezWebRequest_SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    DurezWebRequest& request = Self(self);
    const std::string text = TextOf(url);
    return CodeOf(request.SetUrl(text));
}

int64_t DurezWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return Self(self).GetResponseCode();
}

float DurezWebRequest_GetUploadProgress(ScriptingObjectPtr self)
{
    return Self(self).GetUploadProgress();
}

float DurezWebRequest_GetDownloadProgress(ScriptingObjectPtr self)
{
    return Self(self).GetDownloadProgress();
}

bool DurezWebRequest_IsExecuting(ScriptingObjectPtr self)
{
    return Self(self).IsExecuting();
}

bool DurezWebRequest_get_isModifiable(ScriptingObjectPtr self)
{
    return Self(self).IsModifiable();
}

bool DurezWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return Self(self).IsDone();
}

bool DurezWebRequest_WaitForDone(ScriptingObjectPtr self, double seconds)
{
    return Self(self).WaitForDone(seconds);
}

bool DurezWebRequest_get_isNetworkError(ScriptingObjectPtr self)
{
    DurezWebRequest& request = Self(self);
    return request.IsDone() && request.IsNetworkError();
}

bool DurezWebRequest_get_isHttpError(ScriptingObjectPtr self)
{
    DurezWebRequest& request = Self(self);
    return request.IsDone() && request.IsHttpError();
}

// The count as the 32-bit value scripts were given, zero-extended.
uint64_t DurezWebRequest_get_downloadedBytes(ScriptingObjectPtr self)
{
    return static_cast<uint32_t>(Self(self).GetDownloadedBytes());
}

int32_t DurezWebRequest_SetChunked(ScriptingObjectPtr self, bool chunked)
{
    return CodeOf(Self(self).SetChunkedTransfer(chunked));
}

// Sets the header, replacing one of the same name.
WebErrorCode WebRequestSetHeader(DurezWebRequest& request, const std::string& name, const std::string& value)
{
    return request.SetHeader(name, value, true);
}
int32_t DurezWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                 ScriptingStringPtr value)
{
    DurezWebRequest& request = Self(self);
    const std::string nameText = TextOf(name);
    const std::string valueText = TextOf(value);
    if (!request.IsModifiable())
        return CodeOf(WebErrorCode::kCannotModifyRequest);
    return CodeOf(WebRequestSetHeader(request, nameText, valueText));
}

// The handler wrappers are owner objects: their first field is the native handler (null for a null
// wrapper or a released one, which detaches).
int32_t DurezWebRequest_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    DurezWebRequest& request = Self(self);
    return CodeOf(request.SetUploadHandler(static_cast<UploadHandler*>(OwnedPtrOfManagedObject(handler))));
}

int32_t DurezWebRequest_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    DurezWebRequest& request = Self(self);
    return CodeOf(
        request.SetDownloadHandler(static_cast<DownloadHandler*>(OwnedPtrOfManagedObject(handler))));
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

ScriptingStringPtr DurezWebRequest_GetResponseHeader(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    DurezWebRequest& request = Self(self);
    if (name == nullptr)
        ThrowArgumentNullException("name");
    std::string value;
    if (!request.GetResponseHeader(TextOf(name), value))
        return nullptr;
    return NewManagedStringWithLength(value.data(), value.size());
}

// ---- handlers ----

// The wrapper gives its reference up: its weak link goes first.
void DownloadHandler_Release(ScriptingObjectPtr self)
{
    DownloadHandler& handler = DownloadSelf(self);
    handler.SetManagedObject(nullptr);
    DownloadHandlerRelease(&handler);
}

ScriptingStringPtr DownloadHandler_GetContentType(ScriptingObjectPtr self)
{
    const std::string type = DownloadSelf(self).GetContentType();
    return NewManagedStringWithLength(type.data(), type.size());
}

// The handler's bytes so far as a new managed byte array.
ScriptingArrayPtr DownloadHandlerGetBytes(DownloadHandler& handler)
{
    std::vector<uint8_t> bytes;
    handler.GetBytes(bytes);
    return scripting::detail::NewByteArray(bytes.data(), bytes.size());
}
ScriptingArrayPtr DownloadHandler_InternalGetByteArray(ScriptingObjectPtr handler)
{
    auto* native = static_cast<DownloadHandler*>(OwnedPtrOfManagedObject(handler));
    if (native == nullptr)
        ThrowManagedException(
            NewInvalidOperationException("%s", "DownloadHandler has already been destroyed"));
    return DownloadHandlerGetBytes(*native);
}

void* DownloadHandlerBuffer_Create(ScriptingObjectPtr wrapper)
{
    // The wrapper stores the address it is given; the handler links back to it weakly.
    DownloadHandlerBuffer* handler = DownloadHandlerBufferCreate();
    handler->SetManagedObject(wrapper);
    return static_cast<DownloadHandler*>(handler);
}

void UploadHandler_Release(ScriptingObjectPtr self)
{
    UploadHandler* handler = OwnerReceiverOrThrow<UploadHandler>(self);
    handler->SetManagedObject(nullptr);
    UploadHandlerRelease(handler);
}

void* UploadHandlerRaw_Create(ScriptingObjectPtr wrapper, ScriptingArrayPtr data)
{
    // The wrapper stores the address it is given; the handler links back to it weakly.
    size_t length = 0;
    const unsigned char* bytes =
        data != nullptr ? scripting::detail::ByteArrayData(data, "data", length) : nullptr;
    UploadHandlerRaw* handler = UploadHandlerRawCreate(bytes, length);
    handler->SetManagedObject(wrapper);
    return static_cast<UploadHandler*>(handler);
}

void CertificateHandler_Release(ScriptingObjectPtr self)
{
    CertificateHandlerRelease(OwnerReceiverOrThrow<CertificateHandler>(self));
}

// ---- WebRequestWWW ----

// The handler is the wrapper's native one as it stands; a wrapper without one (or none) makes no
// clip.
ScriptingObjectPtr WebRequestWWW_InternalCreateAudioClipUsingDH(ScriptingObjectPtr handler,
                                                                ScriptingStringPtr url, bool stream,
                                                                bool compressed, int32_t audioType)
{
    auto* native = static_cast<DownloadHandler*>(OwnedPtrOfManagedObject(handler));
    if (native == nullptr)
        return nullptr;
    MarshalledString text(url);
    Object* clip = CreateAudioClipFromDownloadHandler(*native, text.CStr(), stream, compressed, audioType);
    return clip != nullptr ? ManagedObjectForNative(clip) : nullptr;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES UploadHandlerRaw
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandlerRaw.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES DurezWebRequest
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequest.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CertificateHandler
#include "Managed/RazezAraruz.DurezWebRequestModule/CertificateHandler.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES UploadHandler
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandler.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES DownloadHandlerBuffer
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandlerBuffer.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES DownloadHandler
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandler.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES WebRequestWWW
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestWWW.members.inc"
