#pragma once

// The signature texts of the internal calls DurezWebRequestIcalls.cpp (Modules/DurezWebRequest)
// answers, one per engine-backed member of RazezAraruz.Networking.DurezWebRequest and DownloadHandler
// (the member's slot takes the whole text, the binding's entry the part before the parameter list).
// Constants only; the managed module and the bindings both include this.

namespace icall::DurezWebRequest
{
#define DUREZ_WEB_REQUEST_CLASS "RazezAraruz.Networking.DurezWebRequest::"
inline constexpr char Create[] = DUREZ_WEB_REQUEST_CLASS "Create(System.String,System.String)";
inline constexpr char Release[] = DUREZ_WEB_REQUEST_CLASS "Release(System.IntPtr)";
inline constexpr char SetUploadData[] = DUREZ_WEB_REQUEST_CLASS "SetUploadData(System.Byte[],System.String)";
inline constexpr char SetRequestHeader[] =
    DUREZ_WEB_REQUEST_CLASS "SetRequestHeader(System.String,System.String)";
inline constexpr char BeginWebRequest[] =
    DUREZ_WEB_REQUEST_CLASS "BeginWebRequest(RazezAraruz.Networking.DurezWebRequestAsyncOperation)";
inline constexpr char Abort[] = DUREZ_WEB_REQUEST_CLASS "Abort()";
inline constexpr char get_url[] = DUREZ_WEB_REQUEST_CLASS "get_url()";
inline constexpr char get_method[] = DUREZ_WEB_REQUEST_CLASS "get_method()";
inline constexpr char get_error[] = DUREZ_WEB_REQUEST_CLASS "get_error()";
inline constexpr char get_isNetworkError[] = DUREZ_WEB_REQUEST_CLASS "get_isNetworkError()";
inline constexpr char get_isHttpError[] = DUREZ_WEB_REQUEST_CLASS "get_isHttpError()";
inline constexpr char get_responseCode[] = DUREZ_WEB_REQUEST_CLASS "get_responseCode()";
inline constexpr char get_downloadedBytes[] = DUREZ_WEB_REQUEST_CLASS "get_downloadedBytes()";
inline constexpr char get_isDone[] = DUREZ_WEB_REQUEST_CLASS "get_isDone()";
inline constexpr char get_downloadProgress[] = DUREZ_WEB_REQUEST_CLASS "get_downloadProgress()";
inline constexpr char get_uploadProgress[] = DUREZ_WEB_REQUEST_CLASS "get_uploadProgress()";
inline constexpr char GetResponseHeader[] = DUREZ_WEB_REQUEST_CLASS "GetResponseHeader(System.String)";
#undef DUREZ_WEB_REQUEST_CLASS
} // namespace icall::DurezWebRequest

namespace icall::DownloadHandler
{
inline constexpr char Create[] =
    "RazezAraruz.Networking.DownloadHandler::Create(RazezAraruz.Networking.DurezWebRequest)";
inline constexpr char Release[] = "RazezAraruz.Networking.DownloadHandler::Release(System.IntPtr)";
inline constexpr char InternalGetData[] = "RazezAraruz.Networking.DownloadHandler::InternalGetData()";
} // namespace icall::DownloadHandler
