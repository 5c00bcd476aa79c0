#pragma once
// TransportVFS, the transport of local file URLs (IsLocalFileUrl, WebRequestTransport.h): the local
// file the address names ("file:///abs/path", "file://localhost/abs/path", "file://127.0.0.1/abs/path"
// or "file:/abs/path", the scheme in any case, percent escapes decoded) is read within Perform, in
// 32768-byte pieces from a stack buffer handed on without copying. It answers as a server would:
// status 200 with the file, 404 with "Generic/unknown HTTP error" (the request ends as an HTTP
// error) for a missing one. Only regular files are read: a named pipe, a device or a folder is
// refused before anything can block ("Unable to read data"), and so is a file larger than a
// response may be (kMaxWebResponseBytes); one that ends before its size gives "Unable to read
// data" too. Only GET is served: another method or an upload is refused with "Invalid HTTP Method".
// An abort stops the reading after the current piece ("Request aborted"); so does a download
// handler that refuses part of a piece, unless that piece was the last.
//
// Threads: Perform in the request's transmit step; AbortTransport from any thread.

#include <atomic>
#include <cstdint>
#include <string>

#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"

class TransportVFS final : public DurezWebRequestTransport
{
public:
    void AbortTransport() override { m_Aborted.store(true, std::memory_order_release); }
    void CleanupTransport() override {}
    void FinalizeTransport() override {}
    WebErrorCode GetTransportError() const override;
    WebErrorCode Perform(const TransportProto& description) override;
    WebErrorCode GetResultCode() const override;
    int32_t GetStatusCode() const override { return m_StatusCode; }
    bool CompletesInPerform() const override { return true; }

private:
    WebErrorCode ReadWhole(DurezWebRequest& request, int fd, const std::string& path);

    std::atomic<bool> m_Aborted{false};
    int32_t m_StatusCode = 0;
};

// The local path of a "file:" address; false for another scheme, a remote host, a relative path, an
// empty one or an escape that is not two hex digits or decodes to a NUL.
bool WebRequestFilePath(const std::string& url, std::string& path);
