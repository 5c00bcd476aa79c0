#pragma once
// The managed web-request module, "RazezAraruz.DurezWebRequestModule.dll": DurezWebRequest, its
// download handler and its asynchronous operation (namespace "RazezAraruz.Networking"), over the
// engine's web requests through internal calls (the slot rows of its member tables), and the
// download object WWW and the form WebForm (namespace "RazezAraruz"), written over them.
//
// A request is made (CreateGet, CreatePost), sent once (SendRequest), advanced by the engine each frame and
// read once done. Dispose gives the native request and its operation's back (a request still running
// is aborted; a coroutine waiting for the operation keeps its own reference); the finalisers do the
// same for what was dropped. Disposing the request disposes its download handler too.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedDurezWebRequestModule`).
//
// Threads: the main thread (script code).

#include <cstdint>
#include <string>
#include <string_view>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestManagedNames.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct AudioClip; // Managed/RazezAraruz.AudioModule/AudioModule.h
inline constexpr const char* kDurezWebRequestModuleFileName = "RazezAraruz.DurezWebRequestModule.dll";

struct WebForm;

namespace Networking
{
struct DurezWebRequest;

// The handlers a request moves its bodies through. Each is an owner of its native handler (m_Ptr,
// null once released): Dispose and the finaliser give the handler's reference back, and disposing
// twice does nothing.

// Receives the response body.
struct DownloadHandler : scripting::Object
{
    SCRIPTING_OBJECT(DownloadHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandler.members.inc"
};

// Keeps the response body in memory.
struct DownloadHandlerBuffer : DownloadHandler
{
    SCRIPTING_OBJECT(DownloadHandlerBuffer, DownloadHandler)
    static DownloadHandlerBuffer* New();
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/DownloadHandlerBuffer.members.inc"
};

// Supplies the request body.
struct UploadHandler : scripting::Object
{
    SCRIPTING_OBJECT(UploadHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandler.members.inc"
};

// Uploads a copy of the bytes it was made with.
struct UploadHandlerRaw : UploadHandler
{
    SCRIPTING_OBJECT(UploadHandlerRaw, UploadHandler)
    // Null data gives a handler with no body; an empty array raises ArgumentException.
    static UploadHandlerRaw* New(scripting::Array* data);
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/UploadHandlerRaw.members.inc"
};

// Judges a server certificate the system does not trust; nothing in this player makes a native one,
// so a wrapper's m_Ptr stays null unless the engine gives it one.
struct CertificateHandler : scripting::Object
{
    SCRIPTING_OBJECT(CertificateHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/CertificateHandler.members.inc"
};

// What a coroutine yields until its request is done (the engine's operation in m_Ptr).
struct DurezWebRequestAsyncOperation : AsyncOperation
{
    SCRIPTING_OBJECT(DurezWebRequestAsyncOperation, AsyncOperation)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestAsyncOperation.members.inc"
};

// The method values the engine takes; any other method goes as a custom method text.
enum class DurezWebRequestMethod : std::int32_t
{
    Get = 0,
    Post = 1,
    Put = 2,
    Head = 3,
};

struct DurezWebRequest : scripting::Object
{
    SCRIPTING_OBJECT(DurezWebRequest, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequest.members.inc"
    // No plain native form: MarshalDirectiveException naming m_Uri.
    static void ConvertToNative(DurezWebRequest* request, void* native);
    static void ReleaseNative(void*) {}
};

// The legacy download's audio: a clip the audio module reads from a download handler.
struct WebRequestWWW : scripting::Object
{
    SCRIPTING_OBJECT(WebRequestWWW, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestWWW.members.inc"
};
} // namespace Networking

using WebFormHeaders = scripting::Dictionary<scripting::String*, scripting::String*>;

// The fields of an HTTP form, sent in the order they were added: URL-encoded while it holds text
// fields only, multipart once a binary field was added (WebForm.cpp gives the layout).
struct WebForm : scripting::Object
{
    SCRIPTING_OBJECT(WebForm, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/WebForm.members.inc"

    static WebForm* New();
    // Native forms of requestHeaders' one value and of body.
    std::string ContentTypeText() const;
    std::string BodyBytes() const;
    struct BodyLayout;
    void Layout(BodyLayout& layout) const;
};

// How a form writes a name or file name inside its quoted header value: as it is when printable
// ASCII without '"', '\\' or "=?", else the encoded word "=?utf-8?Q?...?=" of its UTF-8 bytes.
std::string WebFormHeaderName(std::string_view utf8);

// The engine's download object over a web request: a GET of the address, or a POST of a form,
// started when it is made; a coroutine yields it until it is done.
struct WWW : CustomYieldInstruction
{
    SCRIPTING_OBJECT(WWW, CustomYieldInstruction)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/WWW.members.inc"

    static WWW* New(scripting::String* url);
    static WWW* New(scripting::String* url, WebForm* form);
    // True when the request is done, or is a local file's read that completed within 10 s; else it
    // logs why the body cannot be read yet and answers false.
    bool WaitForCompletionIfLocal();
};

// The standard reason phrase of an HTTP status of 400-416 or 500-505; "" for any other.
std::string WWWStatusText(std::int64_t code);
} // namespace RazezAraruz
