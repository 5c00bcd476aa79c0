// DurezWebRequest, its handlers and DurezWebRequestAsyncOperation (see DurezWebRequestModule.h).

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestManagedNames.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebTextEncoding.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Networking
{
namespace
{
// Implements the managed web request, its download, upload and certificate handlers and its
// asynchronous operation, over engine calls reached through the s_ slots. A request holds its
// native object in m_Ptr: New fills it, setters that go through GuardedSet configure it,
// SendRequest starts it, and Finalize gives it back. Handlers follow the same pattern with their
// own m_Ptr, released through ReleaseHandler. Content is read by dispatching on the handler's own
// class, so a derived handler's version takes part. The blocks at the end register the classes
// with the scripting runtime.
[[noreturn]] void RaiseInvalidOperation(scripting::String* message)
{
    // The exception is made without a message because the text is already a managed string, which
    // is then stored in m_Message as it is.
    scripting::Exception* exception =
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), nullptr);
    exception->m_Message = message;
    scripting::Raise(exception);
}

// Turns a literal into a managed string and forwards it; text that comes from the engine, such as
// GetWebErrorString's, takes the other overload directly.
[[noreturn]] void RaiseInvalidOperation(const char* message)
{
    RaiseInvalidOperation(scripting::StringNew(message));
}

// A disposed request answers like a null one.
void CheckNotDisposed(DurezWebRequest* request)
{
    // Finalize clears m_Ptr, and Dispose runs Finalize, so a null pointer here means the native
    // request was already given back.
    if (request->m_Ptr == nullptr)
        RaiseInvalidOperation("The web request was disposed.");
}

// The one pattern of every setter: refused once the request is no longer modifiable (with the
// setter's own message), then the engine's answer, a non-zero code raising with its text.
template <class Set>
void GuardedSet(DurezWebRequest* request, const char* notModifiable, Set set)
{
    // Both checks run before the callback, so a refused change never reaches the engine.
    CheckNotDisposed(request);
    if (!request->get_isModifiable())
        RaiseInvalidOperation(notModifiable);
    // A raise leaves this function, so what a caller writes after GuardedSet runs only when the
    // engine answered 0. The handler setters rely on that to leave their fields alone on failure.
    const std::int32_t code = set();
    if (code != 0)
        RaiseInvalidOperation(DurezWebRequest::GetWebErrorString(code));
}

// Changes only the bytes a to z, whatever the locale: "patch" becomes "PATCH", while digits,
// punctuation and the bytes of multi-byte UTF-8 characters pass through untouched.
std::string UpperAscii(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// The handler's Release call once, then no native handler.
template <class Handler>
void ReleaseHandler(Handler* handler)
{
    if (handler->m_Ptr == nullptr)
        return;
    // Release runs while m_Ptr still holds the native handler. Clearing the pointer afterwards is
    // what makes a second Dispose, or a finaliser after Dispose, return at the check above.
    handler->Release();
    handler->m_Ptr = nullptr;
}
} // namespace

// ---- DownloadHandler ----

scripting::Array* DownloadHandler::get_data()
{
    // Goes straight to the internal call and not through ReadContent, so a derived class that
    // overrides ReadContent changes get_content but not this.
    return InternalGetByteArray(this);
}

// One member table serves three uses: it declares the members in the class body, defines them
// here, and registers them in the SCRIPTING_CLASS block. A member changed in the table therefore
// changes in all three places.
#define SCRIPTING_MEMBERS_DEFINE DownloadHandler
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandler.members.inc"

// Another name for get_contentText, so an override of ReadContentText answers both.
scripting::String* DownloadHandler::get_text()
{
    return get_contentText();
}

namespace
{
// Calls the zero-argument DownloadHandler member `declared` through the handler's own class.
scripting::Object* CallDownloadVirtual(DownloadHandler* handler, scripting::MethodRecord* declared)
{
    // The declared record belongs to the base class; resolving it against the object picks the
    // override of its actual class. Invoking the declared record itself would run the base
    // version, which for ReadContent gives null.
    return scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(handler, declared), handler, nullptr, 0,
                                    nullptr);
}
} // namespace

scripting::Array* DownloadHandler::get_content()
{
    // The lookup by name and parameter count happens once, on the first call, and the static keeps
    // the record. Only the choice of override is repeated per call, so one record serves handlers
    // of different classes.
    static scripting::MethodRecord* const read =
        scripting::ClassGetMethodFromName(DownloadHandler::ManagedClass(), "ReadContent", 0);
    return static_cast<scripting::Array*>(CallDownloadVirtual(this, read));
}

scripting::String* DownloadHandler::get_contentText()
{
    static scripting::MethodRecord* const read =
        scripting::ClassGetMethodFromName(DownloadHandler::ManagedClass(), "ReadContentText", 0);
    return static_cast<scripting::String*>(CallDownloadVirtual(this, read));
}

scripting::Array* DownloadHandler::ReadContent()
{
    // The base handler has no content of its own; null stays the answer unless a derived class
    // overrides ReadContent.
    return nullptr;
}

// Names the encoding ReadContentText decodes with: the charset of the response's Content-Type when
// it has one that DecodeText supports, otherwise "utf-8".
scripting::String* DownloadHandler::PickTextEncoding()
{
    const std::string charset = CharsetOfContentType(NativeText(GetContentType()));
    if (charset.empty())
        return scripting::StringNew("utf-8");
    std::u16string probe;
    std::string error;
    // Decoding an empty input is a trial run: it tells whether the charset is supported without
    // needing the body, and its output is thrown away.
    if (!DecodeText(charset, std::string_view(), probe, error))
    {
        char warning[512];
        // The charset is cut to 200 bytes and the error to 250, so long texts cannot crowd each
        // other out of the warning: together they take at most 450 of the 512 bytes, leaving 62
        // for the fixed words and the terminator. Anything beyond that snprintf truncates.
        std::snprintf(warning, sizeof warning, kUnsupportedEncodingWarningFormat,
                      charset.substr(0, 200).c_str(), error.substr(0, 250).c_str());
        Debug::LogWarning(scripting::StringNew(warning));
        return scripting::StringNew("utf-8");
    }
    return scripting::StringNew(charset.c_str());
}

scripting::String* DownloadHandler::ReadContentText()
{
    static scripting::MethodRecord* const read =
        scripting::ClassGetMethodFromName(DownloadHandler::ManagedClass(), "ReadContent", 0);
    // The bytes come through the virtual ReadContent, so a handler that overrides only ReadContent
    // gets matching text as well.
    scripting::Array* bytes = static_cast<scripting::Array*>(CallDownloadVirtual(this, read));
    std::size_t length = 0;
    const std::uint8_t* data = ByteArrayView(bytes, length);
    // An empty body returns before an encoding is picked, so an unsupported charset logs no
    // warning when there is nothing to decode.
    if (length == 0)
        return scripting::StringNew("");
    const std::string_view view(reinterpret_cast<const char*>(data), length);
    std::u16string units;
    std::string error;
    // PickTextEncoding has tested only that the encoding exists; the body itself may still fail to
    // decode with it, and then the same bytes are decoded again as UTF-8.
    if (!DecodeText(NativeText(PickTextEncoding()), view, units, error))
        DecodeText("utf-8", view, units, error);
    return scripting::StringNewUtf16(units.data(), units.size());
}

void DownloadHandler::Dispose()
{
    ReleaseHandler(this);
}

void DownloadHandler::Finalize()
{
    // The finaliser shares Dispose's path: a handler that was disposed has a null m_Ptr, so
    // nothing is released twice.
    Dispose();
}

DownloadHandlerBuffer* DownloadHandlerBuffer::New()
{
    auto* handler = static_cast<DownloadHandlerBuffer*>(scripting::ObjectNew(ManagedClass()));
    // Construct is called by hand here; until it has run, the new object has no native handler.
    handler->Construct();
    return handler;
}

void DownloadHandlerBuffer::Construct()
{
    // The wrapper is handed to the engine along with the request for a native handler, and the
    // pointer that comes back is the one ReleaseHandler later gives up.
    m_Ptr = Create(this);
}

scripting::Array* DownloadHandlerBuffer::ReadBufferContent()
{
    // Uses the same internal call as get_data, so both read the bytes held by the native handler.
    return InternalGetByteArray(this);
}

#define SCRIPTING_MEMBERS_DEFINE DownloadHandlerBuffer
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandlerBuffer.members.inc"

// ---- UploadHandler ----

#define SCRIPTING_MEMBERS_DEFINE UploadHandler
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandler.members.inc"

void UploadHandler::Dispose()
{
    ReleaseHandler(this);
}

void UploadHandler::Finalize()
{
    Dispose();
}

UploadHandlerRaw* UploadHandlerRaw::New(scripting::Array* data)
{
    auto* handler = static_cast<UploadHandlerRaw*>(scripting::ObjectNew(ManagedClass()));
    handler->Construct(data);
    return handler;
}

void UploadHandlerRaw::Construct(scripting::Array* data)
{
    // The check comes before Create, so a refused array leaves no native handler behind.
    // SetupPostBody and SetUploadData turn an empty body into null beforehand and so never meet
    // this exception.
    if (data != nullptr && scripting::ArrayLength(data) == 0)
        scripting::Raise(scripting::ExceptionNewArgument(
            "An upload handler cannot be made over an empty array: pass null for no body.", "data"));
    m_Ptr = Create(this, data);
}

void* UploadHandlerRaw::Create(UploadHandlerRaw* wrapper, scripting::Array* data)
{
    return s_Create(wrapper, scripting::AsArrayOf<std::uint8_t>(data));
}

// ---- CertificateHandler ----

#define SCRIPTING_MEMBERS_DEFINE CertificateHandler
#include "Managed/RazezAraruz.DurezWebRequestModule/CertificateHandler.members.inc"

void CertificateHandler::Dispose()
{
    ReleaseHandler(this);
}

void CertificateHandler::Finalize()
{
    Dispose();
}

bool CertificateHandler::AcceptCertificate(scripting::Array*)
{
    // Refusing is the default: a handler accepts a certificate only if its class overrides this
    // method.
    return false;
}

// Runs the handler's own AcceptCertificate on the given certificate bytes and turns the boxed
// answer into a native bool.
bool CertificateHandler::ValidateCertificateNative(scripting::Array* certificateData)
{
    static scripting::MethodRecord* const accept =
        scripting::ClassGetMethodFromName(CertificateHandler::ManagedClass(), "AcceptCertificate", 1);
    void* arguments[] = {certificateData};
    scripting::Object* answer = scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(this, accept),
                                                         this, arguments, 1, nullptr);
    // The boxed Boolean is read as a single byte, where non-zero means accepted. A missing answer
    // counts as a refusal.
    return answer != nullptr && *static_cast<const unsigned char*>(scripting::ObjectUnbox(answer)) != 0;
}

// ---- DurezWebRequest ----

#define SCRIPTING_MEMBERS_DEFINE DurezWebRequest
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequest.members.inc"
// The handler getters read a field without checking for disposal. They still answer after Dispose,
// but a handler the request owned has then lost its native part.
RazezAraruz::Networking::DownloadHandler* DurezWebRequest::get_downloadHandler()
{
    return m_DownloadHandler;
}
RazezAraruz::Networking::UploadHandler* DurezWebRequest::get_uploadHandler()
{
    return m_UploadHandler;
}
DurezWebRequest* DurezWebRequest::New(scripting::String* url, scripting::String* method)
{
    // Checked before anything is created, so a null address costs no native request.
    if (url == nullptr)
        scripting::RaiseArgumentNull("url");
    auto* request = static_cast<DurezWebRequest*>(scripting::ObjectNew(ManagedClass()));
    // The native request has to exist before the two setters below, because GuardedSet raises on a
    // null m_Ptr. Storing it first also means that Finalize can still give it back if one of those
    // setters raises.
    request->m_Ptr = s_Create();
    // By default the request owns its three handlers, so disposing it disposes them; a caller who
    // wants to keep one clears its flag first.
    request->m_OwnsCertificateHandler = true;
    request->m_OwnsDownloadHandler = true;
    request->m_OwnsUploadHandler = true;
    request->set_url(url);
    request->set_method(method);
    return request;
}

DurezWebRequest* DurezWebRequest::CreateGet(scripting::String* url)
{
    DurezWebRequest* request = New(url, scripting::StringNew("GET"));
    // New attaches no handler, so without this line the request would have no download handler to
    // read the response from.
    request->set_downloadHandler(DownloadHandlerBuffer::New());
    return request;
}

void DurezWebRequest::ConvertToNative(DurezWebRequest*, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_Uri", "DurezWebRequest");
}

DurezWebRequest* DurezWebRequest::CreatePost(scripting::String* url, WebForm* form)
{
    DurezWebRequest* request = New(url, scripting::StringNew("POST"));
    SetupPostBody(request, form);
    return request;
}

void DurezWebRequest::SetupPostBody(DurezWebRequest* request, WebForm* form)
{
    if (request == nullptr)
        scripting::RaiseArgumentNull("request");
    // The form's body (an empty one counts as none), then the handlers, then the form's headers.
    scripting::Array* body = nullptr;
    if (form != nullptr)
    {
        // BodyBytes answers by value, so the string must live until NewByteArray has read from it.
        const std::string bytes = form->BodyBytes();
        if (!bytes.empty())
            body = scripting::detail::NewByteArray(bytes.data(), bytes.size());
    }
    // An upload handler is attached even when there is no form or its body is empty; it is then
    // made over null, since UploadHandlerRaw raises on an empty array.
    request->set_uploadHandler(UploadHandlerRaw::New(body));
    request->set_downloadHandler(DownloadHandlerBuffer::New());
    if (form == nullptr)
        return;
    WebFormHeaders::Enumerator it = form->get_requestHeaders()->GetEnumerator();
    // Each header goes through SetRequestHeader and meets its rules: a null value, an empty name
    // or a refusal by the engine raises and ends the loop, leaving the earlier headers set.
    while (it.MoveNext())
        request->SetRequestHeader(it.Key(), it.Value());
}

void DurezWebRequest::SetUploadData(scripting::Array* data, scripting::String* contentType)
{
    // An empty body counts as none.
    if (data != nullptr && scripting::ArrayLength(data) == 0)
        data = nullptr;
    set_uploadHandler(UploadHandlerRaw::New(data));
    // A null or empty type sets no header at all, leaving any Content-Type set earlier in place.
    if (contentType != nullptr && scripting::StringLength(contentType) != 0)
        SetRequestHeader(scripting::StringNew("Content-Type"), contentType);
}

DurezWebRequestAsyncOperation* DurezWebRequest::SendRequest()
{
    CheckNotDisposed(this);
    // Only disposal is checked here; whether the request may start is left to the engine, whose
    // null answer is passed on to the caller.
    DurezWebRequestAsyncOperation* operation = s_BeginWebRequest(this);
    if (operation != nullptr)
    {
        // The two objects are linked both ways: the operation leads a waiting script back to the
        // request, and the request's field lets Dispose finalise the operation.
        operation->m_WebRequest = this;
        m_AsyncOperation = operation;
    }
    return operation;
}

void DurezWebRequest::Abort()
{
    // A disposed request is skipped quietly instead of raising, which lets Dispose call this on
    // every run, including a second one.
    if (m_Ptr != nullptr)
        s_Abort(this);
}

RazezAraruz::Networking::CertificateHandler* DurezWebRequest::get_certificateHandler()
{
    return m_CertificateHandler;
}
bool DurezWebRequest::get_ownsCertificateHandler()
{
    return m_OwnsCertificateHandler;
}
void DurezWebRequest::set_ownsCertificateHandler(bool owns)
{
    // The ownership flags bypass GuardedSet, so they can still be changed after the request was
    // sent. They take effect when DisposeOwnedHandlers reads them.
    m_OwnsCertificateHandler = owns;
}
bool DurezWebRequest::get_ownsDownloadHandler()
{
    return m_OwnsDownloadHandler;
}
void DurezWebRequest::set_ownsDownloadHandler(bool owns)
{
    m_OwnsDownloadHandler = owns;
}
bool DurezWebRequest::get_ownsUploadHandler()
{
    return m_OwnsUploadHandler;
}
void DurezWebRequest::set_ownsUploadHandler(bool owns)
{
    m_OwnsUploadHandler = owns;
}

namespace
{
// Download, upload, then certificate handler, each when the request owns it; the fields keep them.
void DisposeOwnedHandlers(DurezWebRequest* request)
{
    // Repeated calls do no harm, although the fields keep their values: each handler's Dispose
    // returns early once its m_Ptr is null. Dispose counts on this, since it reaches this function
    // twice, the second time through Finalize.
    if (request->m_OwnsDownloadHandler && request->m_DownloadHandler != nullptr)
        request->m_DownloadHandler->Dispose();
    if (request->m_OwnsUploadHandler && request->m_UploadHandler != nullptr)
        request->m_UploadHandler->Dispose();
    if (request->m_OwnsCertificateHandler && request->m_CertificateHandler != nullptr)
        request->m_CertificateHandler->Dispose();
}
} // namespace

void DurezWebRequest::Dispose()
{
    DisposeOwnedHandlers(this);
    // Abort must come before Finalize, which clears m_Ptr; in the other order it would find null
    // and do nothing, and a running request would be released without being aborted.
    Abort();
    Finalize();
    if (DurezWebRequestAsyncOperation* operation = m_AsyncOperation)
    {
        // The field is cleared before the operation is finalised, so a second Dispose finds null
        // and does not finalise it again. Finalize on its own leaves the operation alone.
        m_AsyncOperation = nullptr;
        operation->Finalize();
    }
}

void DurezWebRequest::Finalize()
{
    // A dropped request gives back the handlers it owns with its native request; each handler's
    // release is once only, so its own finaliser (in either order) does nothing more.
    DisposeOwnedHandlers(this);
    if (m_Ptr == nullptr)
        return;
    // The slot takes the wrapper, not the pointer, so m_Ptr is cleared only after the call. A
    // later call then stops at the check above.
    s_Release(this);
    m_Ptr = nullptr;
}

void DurezWebRequest::set_url(scripting::String* url)
{
    // Rooted paths, bare hosts and relative texts resolve against the local base first.
    scripting::String* resolved = WebRequestUtils::ResolveInitialUrl(url, ManagedText(kLocalBaseUrl));
    GuardedSet(this, "The address of a web request cannot change once it was sent.",
               [&] { return s_SetUrl(this, resolved); });
}

void DurezWebRequest::set_method(scripting::String* method)
{
    if (method == nullptr || scripting::StringLength(method) == 0)
        scripting::Raise(
            scripting::ExceptionNewArgument("The method of a web request cannot be null or empty.", "value"));
    // The position in this table is the value sent to the engine, so the order must match
    // DurezWebRequestMethod: GET 0, POST 1, PUT 2, HEAD 3. A new entry needs an enum value and a
    // higher loop bound as well.
    static constexpr const char* kMethods[] = {"GET", "POST", "PUT", "HEAD"};
    const std::string upper = UpperAscii(method);
    // For example, "put" is raised to "PUT", matches at value 2 and is sent as Put.
    for (std::int32_t value = 0; value < 4; ++value)
        if (upper == kMethods[value])
        {
            GuardedSet(this, "The method of a web request cannot change once it was sent.",
                       [&] { return s_SetMethod(this, static_cast<Enums::DurezWebRequestMethod>(value)); });
            return;
        }
    // A name outside the table goes as text, in capitals too: "delete" is sent as the custom
    // method "DELETE".
    GuardedSet(this, "The method of a web request cannot change once it was sent.",
               [&] { return s_SetCustomMethod(this, scripting::StringNew(upper.c_str())); });
}

void DurezWebRequest::set_chunkedTransfer(bool chunked)
{
    GuardedSet(this, "The transfer of a web request cannot change once it was sent.",
               [&] { return s_SetChunked(this, chunked); });
}

void DurezWebRequest::SetRequestHeader(scripting::String* name, scripting::String* value)
{
    if (name == nullptr || scripting::StringLength(name) == 0)
        scripting::Raise(
            scripting::ExceptionNewArgument("A request header's name cannot be null or empty.", "name"));
    // Only null is refused; an empty value is passed on to the engine.
    if (value == nullptr)
        scripting::Raise(
            scripting::ExceptionNewArgument("A request header's value cannot be null.", "value"));
    GuardedSet(this, "The headers of a web request cannot change once it was sent.",
               [&] { return s_InternalSetRequestHeader(this, name, value); });
}

void DurezWebRequest::set_downloadHandler(DownloadHandler* handler)
{
    GuardedSet(this, "The download handler of a web request cannot change once it was sent.",
               [&] { return s_SetDownloadHandler(this, handler); });
    // Reached only once the engine took the handler, so the field and the native request name the
    // same one. A handler replaced here is no longer disposed by the request; its own Dispose or
    // finaliser has to release it.
    m_DownloadHandler = handler;
}

void DurezWebRequest::set_uploadHandler(UploadHandler* handler)
{
    GuardedSet(this, "The upload handler of a web request cannot change once it was sent.",
               [&] { return s_SetUploadHandler(this, handler); });
    m_UploadHandler = handler;
}

scripting::String* DurezWebRequest::GetWebErrorString(std::int32_t code)
{
    // Needs no request, only the code, so GuardedSet can turn a setter's failure code into text.
    return s_GetWebErrorString(static_cast<Enums::DurezWebRequestError>(code));
}

std::int32_t DurezWebRequest::GetError()
{
    CheckNotDisposed(this);
    return s_GetError(this);
}

scripting::String* DurezWebRequest::GetResponseHeader(scripting::String* name)
{
    CheckNotDisposed(this);
    return s_GetResponseHeader(this, name);
}

scripting::String* DurezWebRequest::get_url()
{
    CheckNotDisposed(this);
    return s_GetUrl(this);
}
scripting::String* DurezWebRequest::get_method()
{
    CheckNotDisposed(this);
    return s_get_method(this);
}
scripting::String* DurezWebRequest::get_error()
{
    // Raises after disposal like the getters around it, so the error, status and headers must be
    // read before Dispose.
    CheckNotDisposed(this);
    return s_get_error(this);
}
bool DurezWebRequest::get_isModifiable()
{
    CheckNotDisposed(this);
    return s_get_isModifiable(this);
}
bool DurezWebRequest::get_isNetworkError()
{
    CheckNotDisposed(this);
    return s_get_isNetworkError(this);
}
bool DurezWebRequest::get_isHttpError()
{
    CheckNotDisposed(this);
    return s_get_isHttpError(this);
}
std::int64_t DurezWebRequest::get_responseCode()
{
    CheckNotDisposed(this);
    return s_get_responseCode(this);
}
std::uint64_t DurezWebRequest::get_downloadedBytes()
{
    CheckNotDisposed(this);
    return s_get_downloadedBytes(this);
}
bool DurezWebRequest::get_isDone()
{
    CheckNotDisposed(this);
    return s_get_isDone(this);
}
float DurezWebRequest::get_downloadProgress()
{
    CheckNotDisposed(this);
    // Neither running nor done means the request has not started, which is reported as -1 to set
    // it apart from a started request with nothing received yet.
    if (!s_IsExecuting(this) && !s_get_isDone(this))
        return -1.0f;
    return s_GetDownloadProgress(this);
}
float DurezWebRequest::get_uploadProgress()
{
    CheckNotDisposed(this);
    // The same rule as for the download: -1 before the start, the engine's figure while running
    // and after the end.
    if (!s_IsExecuting(this) && !s_get_isDone(this))
        return -1.0f;
    return s_GetUploadProgress(this);
}
#define SCRIPTING_MEMBERS_DEFINE DurezWebRequestAsyncOperation
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestAsyncOperation.members.inc"
RazezAraruz::Networking::DurezWebRequest* DurezWebRequestAsyncOperation::get_webRequest()
{
    // SendRequest fills this field once the engine has handed over the operation.
    return m_WebRequest;
}
#define SCRIPTING_MEMBERS_DEFINE UploadHandlerRaw
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandlerRaw.members.inc"

#define SCRIPTING_MEMBERS_DEFINE WebRequestWWW
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestWWW.members.inc"
} // namespace RazezAraruz::Networking

using RazezAraruz::WebForm;
using RazezAraruz::Networking::CertificateHandler;
using RazezAraruz::Networking::DownloadHandler;
using RazezAraruz::Networking::DownloadHandlerBuffer;
using RazezAraruz::Networking::DurezWebRequest;
using RazezAraruz::Networking::DurezWebRequestAsyncOperation;
using RazezAraruz::Networking::UploadHandler;
using RazezAraruz::Networking::UploadHandlerRaw;
using RazezAraruz::Networking::WebRequestWWW;

SCRIPTING_IMAGE(RazezAraruz::kDurezWebRequestModuleFileName)

SCRIPTING_CLASS(DownloadHandler, "RazezAraruz.Networking", "DownloadHandler",
                RazezAraruz::kDurezWebRequestModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandler.members.inc"
}

SCRIPTING_CLASS(DownloadHandlerBuffer, "RazezAraruz.Networking", "DownloadHandlerBuffer",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    // Sealed, so scripts can use this handler but not derive from it; custom handling starts from
    // DownloadHandler, whose block above sets no such flag.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandlerBuffer.members.inc"
}

SCRIPTING_CLASS(UploadHandler, "RazezAraruz.Networking", "UploadHandler",
                RazezAraruz::kDurezWebRequestModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandler.members.inc"
}

SCRIPTING_CLASS(UploadHandlerRaw, "RazezAraruz.Networking", "UploadHandlerRaw",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandlerRaw.members.inc"
}

// Not sealed here, because a certificate can be accepted only by a derived class that overrides
// AcceptCertificate.
SCRIPTING_CLASS(CertificateHandler, "RazezAraruz.Networking", "CertificateHandler",
                RazezAraruz::kDurezWebRequestModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/CertificateHandler.members.inc"
}

SCRIPTING_CLASS(DurezWebRequestAsyncOperation, "RazezAraruz.Networking", "DurezWebRequestAsyncOperation",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestAsyncOperation.members.inc"
}

SCRIPTING_CLASS(DurezWebRequest, "RazezAraruz.Networking", "DurezWebRequest",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequest.members.inc"
}

SCRIPTING_CLASS(WebRequestWWW, "RazezAraruz.Networking", "WebRequestWWW",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestWWW.members.inc"
}
