// TransportVFS, the transport of local file URLs (see WebRequestFileTransport.h).

#include "Modules/DurezWebRequest/Public/WebRequestFileTransport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Serves a file address by doing the whole transfer inside one call: Perform checks the method,
// has WebRequestFilePath turn the address into a path, opens it, and lets ReadWhole report status
// and size before pushing the bytes to the request piece by piece. IsLocalFileUrl is a lighter
// look at the start of the address, so one it accepts can still fail the full parse in Perform.
// The abort flag is the state shared between threads; once set it is not cleared, so an aborted
// transport cannot be used again.
constexpr size_t kWebFileChunkBytes = 32768;

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

} // namespace

bool WebRequestFilePath(const std::string& url, std::string& path)
{
    if (!StartsWithNoCase(url, "file:"))
        return false;
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0)
    {
        rest.erase(0, 2);
        if (rest.compare(0, 2, "//") == 0)
            return false; // "file:////x" names a host-less share, not a local path
        const size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0 && host != "127.0.0.1")
            return false;
        if (slash == std::string::npos)
            return false;
        rest.erase(0, slash);
    }
    // The query and fragment are not part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty() || rest[0] != '/')
        return false;
    // Decoding comes after the cut, so an escaped '?' or '#' stays in the name: "/a%3Fb" gives
    // "/a?b". The refusals above leave the output untouched, but a bad escape below leaves it
    // partly filled.
    path.clear();
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] != '%')
        {
            path += rest[i];
            continue;
        }
        const int high = i + 1 < rest.size() ? HexDigitValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? HexDigitValue(rest[i + 2]) : -1;
        // A digit beyond the end counts as -1, so "/a%4" is refused. A NUL is refused because the
        // open takes a C string, which would end there.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool IsLocalFileUrl(const std::string& url)
{
    if (!StartsWithNoCase(url, "file:"))
        return false;
    if (!StartsWithNoCase(url, "file://"))
        return url.size() > 5 && url[5] == '/'; // "file:/var/x"
    const std::string rest = url.substr(7);
    // A third slash means an empty host; a fourth makes the share form that WebRequestFilePath
    // refuses too.
    if (!rest.empty() && rest[0] == '/')
        return rest.size() < 2 || rest[1] != '/';
    return StartsWithNoCase(rest, "localhost") || StartsWithNoCase(rest, "127.0.0.1");
}

// Only an abort shows here; other failures reach the caller as the result of Perform.
WebErrorCode TransportVFS::GetTransportError() const
{
    return m_Aborted.load(std::memory_order_acquire) ? WebErrorCode::kAborted : WebErrorCode::kOk;
}

WebErrorCode TransportVFS::GetResultCode() const
{
    return WebErrorCode::kOk;
}

WebErrorCode TransportVFS::Perform(const TransportProto& description)
{
    DurezWebRequest& request = *description.request;
    if (m_Aborted.load(std::memory_order_acquire))
        return WebErrorCode::kAborted;
    if (description.method != WebRequestMethod::kGet || description.uploadHandler != nullptr)
    {
        WarningStringMsg("Web request: '%.200s' is a file address; it can only be read (GET).",
                         description.url.c_str());
        return WebErrorCode::kInvalidMethod;
    }
    std::string path;
    if (!WebRequestFilePath(description.url, path))
    {
        WarningStringMsg("Web request: '%.200s' names no local file.", description.url.c_str());
        return WebErrorCode::kMalformedUrl;
    }
    // Non-blocking, so a named pipe cannot hold the open; the type is checked on the open file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        const int error = errno;
        // A permission error, for example, ends here with the status still 0, since no response
        // was reported.
        if (error != ENOENT && error != ENOTDIR)
            return WebErrorCode::kReadError;
        // A missing file answers as a server would: 404.
        m_StatusCode = 404;
        request.ReportStatus(404);
        request.ReportResponse(0);
        return WebErrorCode::kGenericHttpError;
    }
    // ReadWhole returns from several places and leaves the descriptor open, so it is closed here
    // for all of them.
    const WebErrorCode result = ReadWhole(request, fd, path);
    ::close(fd);
    return result;
}

WebErrorCode TransportVFS::ReadWhole(DurezWebRequest& request, int fd, const std::string& path)
{
    struct stat info
    {
    };
    // The open descriptor is examined, not the path, so a file swapped in after the open cannot
    // change the answer.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > kMaxWebResponseBytes)
    {
        WarningStringMsg("Web request: not reading '%.200s': not a regular file, or larger than %zu bytes.",
                         path.c_str(), kMaxWebResponseBytes);
        return WebErrorCode::kReadError;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    m_StatusCode = 200;
    request.ReportStatus(200);
    request.ReportResponse(size);
    uint8_t chunk[kWebFileChunkBytes];
    // The size taken above fixes the transfer: bytes appended later are not read. A 70000-byte
    // file goes as 32768, 32768 and 4464; an empty one skips the loop and succeeds with status
    // 200.
    uint64_t left = size;
    while (left > 0)
    {
        if (m_Aborted.load(std::memory_order_acquire))
            return WebErrorCode::kAborted;
        const ssize_t got = ::read(fd, chunk, size_t(std::min<uint64_t>(left, sizeof chunk)));
        // A signal came before any byte was read: try again, by way of the abort test.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        left -= static_cast<uint64_t>(got);
        // A refused piece stops the reading at the next one; a refused last piece ends the file.
        if (!request.DeliverLocalData(chunk, static_cast<size_t>(got), size))
            AbortTransport();
        if (request.IsTransportFinished())
            return WebErrorCode::kAborted; // the request was aborted meanwhile
    }
    if (left != 0)
    {
        // The file ended early (it shrank) or could not be read: what arrived is not the file.
        WarningStringMsg("Web request: reading '%.200s' stopped %llu bytes short.", path.c_str(),
                         static_cast<unsigned long long>(left));
        return WebErrorCode::kReadError;
    }
    return WebErrorCode::kOk;
}
