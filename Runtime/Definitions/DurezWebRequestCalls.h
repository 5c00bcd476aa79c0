#pragma once

// The signature texts of the internal calls DurezWebRequestIcalls.cpp (Modules/DurezWebRequest)
// answers, one per engine-backed member of RazezAraruz.Networking.DurezWebRequest and of its
// handlers (the member's slot takes the whole text, the binding's entry the part before the
// parameter list). Constants only; the managed module and the bindings both include this.

namespace icall::DurezWebRequest
{
#define DUREZ_WEB_REQUEST_CLASS "RazezAraruz.Networking.DurezWebRequest::"
inline constexpr char GetWebErrorString[] =
    DUREZ_WEB_REQUEST_CLASS "GetWebErrorString(RazezAraruz.Networking.DurezWebRequest/DurezWebRequestError)";
inline constexpr char Create[] = DUREZ_WEB_REQUEST_CLASS "Create()";
inline constexpr char Release[] = DUREZ_WEB_REQUEST_CLASS "Release()";
inline constexpr char BeginWebRequest[] = DUREZ_WEB_REQUEST_CLASS "BeginWebRequest()";
inline constexpr char Abort[] = DUREZ_WEB_REQUEST_CLASS "Abort()";
inline constexpr char SetMethod[] =
    DUREZ_WEB_REQUEST_CLASS "SetMethod(RazezAraruz.Networking.DurezWebRequest/DurezWebRequestMethod)";
inline constexpr char SetCustomMethod[] = DUREZ_WEB_REQUEST_CLASS "SetCustomMethod(System.String)";
inline constexpr char GetError[] = DUREZ_WEB_REQUEST_CLASS "GetError()";
inline constexpr char GetUrl[] = DUREZ_WEB_REQUEST_CLASS "GetUrl()";
inline constexpr char SetUrl[] = DUREZ_WEB_REQUEST_CLASS "SetUrl(System.String)";
inline constexpr char get_responseCode[] = DUREZ_WEB_REQUEST_CLASS "get_responseCode()";
inline constexpr char GetUploadProgress[] = DUREZ_WEB_REQUEST_CLASS "GetUploadProgress()";
inline constexpr char GetDownloadProgress[] = DUREZ_WEB_REQUEST_CLASS "GetDownloadProgress()";
inline constexpr char IsExecuting[] = DUREZ_WEB_REQUEST_CLASS "IsExecuting()";
inline constexpr char get_isModifiable[] = DUREZ_WEB_REQUEST_CLASS "get_isModifiable()";
inline constexpr char get_isDone[] = DUREZ_WEB_REQUEST_CLASS "get_isDone()";
inline constexpr char get_isNetworkError[] = DUREZ_WEB_REQUEST_CLASS "get_isNetworkError()";
inline constexpr char get_isHttpError[] = DUREZ_WEB_REQUEST_CLASS "get_isHttpError()";
inline constexpr char get_downloadedBytes[] = DUREZ_WEB_REQUEST_CLASS "get_downloadedBytes()";
inline constexpr char SetChunked[] = DUREZ_WEB_REQUEST_CLASS "SetChunked(System.Boolean)";
inline constexpr char InternalSetRequestHeader[] =
    DUREZ_WEB_REQUEST_CLASS "InternalSetRequestHeader(System.String,System.String)";
inline constexpr char SetUploadHandler[] =
    DUREZ_WEB_REQUEST_CLASS "SetUploadHandler(RazezAraruz.Networking.UploadHandler)";
inline constexpr char SetDownloadHandler[] =
    DUREZ_WEB_REQUEST_CLASS "SetDownloadHandler(RazezAraruz.Networking.DownloadHandler)";
// Kept for the engine's own callers: the method's text, the error's text (an HTTP error's status
// line) and a response header's value.
inline constexpr char get_method[] = DUREZ_WEB_REQUEST_CLASS "get_method()";
inline constexpr char get_error[] = DUREZ_WEB_REQUEST_CLASS "get_error()";
inline constexpr char GetResponseHeader[] = DUREZ_WEB_REQUEST_CLASS "GetResponseHeader(System.String)";
#undef DUREZ_WEB_REQUEST_CLASS
} // namespace icall::DurezWebRequest

namespace icall::DownloadHandler
{
inline constexpr char Release[] = "RazezAraruz.Networking.DownloadHandler::Release()";
inline constexpr char GetContentType[] = "RazezAraruz.Networking.DownloadHandler::GetContentType()";
inline constexpr char InternalGetByteArray[] =
    "RazezAraruz.Networking.DownloadHandler::InternalGetByteArray(RazezAraruz.Networking.DownloadHandler)";
} // namespace icall::DownloadHandler

namespace icall::DownloadHandlerBuffer
{
inline constexpr char Create[] =
    "RazezAraruz.Networking.DownloadHandlerBuffer::Create(RazezAraruz.Networking.DownloadHandlerBuffer)";
} // namespace icall::DownloadHandlerBuffer

namespace icall::UploadHandler
{
inline constexpr char Release[] = "RazezAraruz.Networking.UploadHandler::Release()";
} // namespace icall::UploadHandler

namespace icall::UploadHandlerRaw
{
inline constexpr char Create[] =
    "RazezAraruz.Networking.UploadHandlerRaw::Create(RazezAraruz.Networking.UploadHandlerRaw,System.Byte[])";
} // namespace icall::UploadHandlerRaw

namespace icall::CertificateHandler
{
inline constexpr char Release[] = "RazezAraruz.Networking.CertificateHandler::Release()";
} // namespace icall::CertificateHandler
