// The tests' loopback HTTP server (see LoopbackHttpServer.h).

#include "Tests/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace
{
// Checked before each further read, not after it, so a head may overrun it by one read: at most
// 65536 + 16384 = 81920 bytes are buffered.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = size_t(16) << 20;

// Waits until the socket is readable (or the wake pipe fires); false on timeout, stop or error.
bool WaitReadable(int fd, int wakeFd, int timeoutMs)
{
    // The wake pipe is polled beside the socket, so Stop ends a wait at once instead of after the
    // timeout. A pending wake wins even when the socket has data. POLLHUP counts as readable
    // because recv then reports the end of the stream.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    return ready > 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0 && fds[1].revents == 0;
}

bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has closed its end into a failed call; without it SIGPIPE would end the whole test
        // process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

// A bounded reader of one connection's bytes.
class Connection
{
public:
    // The timeout applies to each wait for bytes, not to the whole request. The descriptor stays
    // owned by Run, which closes it after Serve.
    Connection(int fd, int wakeFd, int timeoutMs) : m_Fd(fd), m_WakeFd(wakeFd), m_TimeoutMs(timeoutMs) {}

    // Reads until the buffer holds `needle`; its end offset, or npos past `limit` or on failure.
    size_t ReadUntil(const char* needle, size_t from, size_t limit)
    {
        for (;;)
        {
            // Searches what is already buffered before reading, since one recv can bring the head
            // together with part or all of the body.
            const size_t at = m_Buffer.find(needle, from);
            if (at != std::string::npos)
                return at + std::strlen(needle);
            if (m_Buffer.size() > limit || !Fill())
                return std::string::npos;
        }
    }
    // Reads until the buffer holds at least `size` bytes.
    bool ReadAtLeast(size_t size)
    {
        while (m_Buffer.size() < size)
            if (!Fill())
                return false;
        return true;
    }
    // Holds everything received from the start of the connection; nothing is ever removed, so
    // offsets such as the head's end stay valid while it grows. Pointers into it do not survive a
    // Fill.
    std::string& Buffer() { return m_Buffer; }

private:
    bool Fill()
    {
        if (!WaitReadable(m_Fd, m_WakeFd, m_TimeoutMs))
            return false;
        char chunk[16384];
        const ssize_t got = ::recv(m_Fd, chunk, sizeof chunk, 0);
        // Zero means the client closed its side; both that and an error end the read.
        if (got <= 0)
            return false;
        m_Buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }

    int m_Fd;
    int m_WakeFd;
    int m_TimeoutMs;
    std::string m_Buffer;
};

// Splits the request line at its first two spaces, then takes one header per line up to the blank
// line. For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
// "/a". The head must include its closing blank line. On false, fields parsed before the bad line
// stay in the request.
bool ParseHead(const std::string& head, LoopbackHttpRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t space1 = line.find(' ');
    const size_t space2 = line.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    request.method = line.substr(0, space1);
    request.target = line.substr(space1 + 1, space2 - space1 - 1);
    for (size_t at = lineEnd + 2; at < head.size();)
    {
        const size_t end = head.find("\r\n", at);
        if (end == std::string::npos || end == at)
            break;
        const std::string field = head.substr(at, end - at);
        const size_t colon = field.find(':');
        if (colon == std::string::npos)
            return false;
        size_t valueAt = colon + 1;
        while (valueAt < field.size() && field[valueAt] == ' ')
            ++valueAt;
        request.headers.emplace_back(field.substr(0, colon), field.substr(valueAt));
        at = end + 2;
    }
    return true;
}

// The body after the head at `bodyAt`: Content-Length or chunked, within the bound.
bool ReadBody(Connection& connection, size_t bodyAt, LoopbackHttpRequest& request)
{
    std::string& buffer = connection.Buffer();
    const std::string encoding = request.Header("Transfer-Encoding");
    // Tested before Content-Length, so chunked framing wins when a request carries both.
    if (strcasecmp(encoding.c_str(), "chunked") == 0)
    {
        request.chunked = true;
        size_t at = bodyAt;
        for (;;)
        {
            // With the body at 100 and "5\r\nhello\r\n0\r\n\r\n", the size line ends at 103, the
            // data needs 103 + 5 + 2 = 110 bytes, and the next size line is read from 110. There
            // the size is 0 and the body ends once its closing line break has arrived.
            const size_t sizeEnd = connection.ReadUntil("\r\n", at, at + 64);
            if (sizeEnd == std::string::npos)
                return false;
            const unsigned long size = std::strtoul(buffer.c_str() + at, nullptr, 16);
            // The body never exceeds the bound, so the subtraction cannot wrap, and a huge size is
            // refused before it enters the sum below.
            if (size > kMaxBodyBytes - request.body.size())
                return false;
            if (!connection.ReadAtLeast(sizeEnd + size + 2))
                return false;
            if (size == 0)
                return true;
            request.body.append(buffer, sizeEnd, size);
            at = sizeEnd + size + 2;
        }
    }
    const std::string length = request.Header("Content-Length");
    // Without either header the request has no body, which is valid.
    if (length.empty())
        return true;
    const unsigned long size = std::strtoul(length.c_str(), nullptr, 10);
    if (size > kMaxBodyBytes || !connection.ReadAtLeast(bodyAt + size))
        return false;
    request.body = buffer.substr(bodyAt, size);
    return true;
}
} // namespace

// Names compare without regard to case and the first match wins. An absent header and one with an
// empty value both give "".
std::string LoopbackHttpRequest::Header(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return header.second;
    return "";
}

// Any failing step returns before the thread starts, so no requests are served then. The thread
// comes last because Run uses the listening socket and the wake pipe.
LoopbackHttpServer::LoopbackHttpServer(Handler handler, int maxRequests, int ioTimeoutMs)
    : m_Handler(std::move(handler)), m_MaxRequests(maxRequests), m_IoTimeoutMs(ioTimeoutMs)
{
    if (::pipe2(m_WakeFds, O_CLOEXEC) != 0)
        return;
    m_ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_ListenFd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers in parallel runs do not collide;
    // getsockname reads the choice back for Url.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_ListenFd, 16) != 0 ||
        ::getsockname(m_ListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The thread must be joined before the descriptors are closed, as it polls them until it ends.
    Stop();
    for (int fd : {m_ListenFd, m_WakeFds[0], m_WakeFds[1]})
        if (fd >= 0)
            ::close(fd);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void LoopbackHttpServer::Stop()
{
    // Only the first call does the work; later ones, such as the destructor's after an explicit
    // Stop, return here.
    if (m_Stopping.exchange(true))
        return;
    if (m_WakeFds[1] >= 0)
    {
        const char wake = 1;
        // Nothing reads this byte, so the pipe stays readable and each later poll on it, in Run,
        // in a connection's reads or in a stall, sees the stop too.
        [[maybe_unused]] ssize_t written = ::write(m_WakeFds[1], &wake, 1);
    }
    if (m_Thread.joinable())
        m_Thread.join();
    m_Changed.notify_all();
}

bool LoopbackHttpServer::WaitForRequests(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate is tested before waiting, so requests that have already arrived count. Those
    // answered with 400 count as well.
    return m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_Requests.size() >= count; });
}

std::vector<LoopbackHttpRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

// Serves one connection at a time on the server's thread; further clients wait in the listen
// queue. Ends after m_MaxRequests connections or on a stop. A failed accept does not use up a
// turn.
void LoopbackHttpServer::Run()
{
    for (int served = 0; served < m_MaxRequests && !m_Stopping.load();)
    {
        pollfd fds[2] = {{m_ListenFd, POLLIN, 0}, {m_WakeFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0)
            return;
        const int fd = ::accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_Connections;
        ++served;
        Serve(fd);
        ::close(fd);
    }
}

void LoopbackHttpServer::Serve(int fd)
{
    Connection connection(fd, m_WakeFds[0], m_IoTimeoutMs);
    LoopbackHttpRequest request;
    const size_t headEnd = connection.ReadUntil("\r\n\r\n", 0, kMaxHeadBytes);
    LoopbackHttpResponse response;
    if (headEnd == std::string::npos || !ParseHead(connection.Buffer().substr(0, headEnd), request))
        response.status = 400;
    else
    {
        // Such a client holds its body back until it gets this interim answer, so it must go out
        // before ReadBody waits for the body.
        if (request.Header("Expect") == "100-continue")
            SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
        if (!ReadBody(connection, headEnd, request))
            response.status = 400;
        else
            response = m_Handler(request);
    }
    // Recorded before the answer goes out: a client holding its response finds its request here.
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.push_back(std::move(request));
    }
    m_Changed.notify_all();
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& header : response.headers)
    {
        head += header.first + ": " + header.second + "\r\n";
        hasLength = hasLength || strcasecmp(header.first.c_str(), "Content-Length") == 0;
    }
    // A handler's own Content-Length is kept as given, even when it differs from the body's size.
    if (!hasLength)
        head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    // Matches Run, which closes the connection after this one exchange.
    head += "Connection: close\r\n\r\n";
    if (SendAll(fd, head.data(), head.size()))
    {
        // The client already has the head while the body is held back; polling the wake pipe
        // instead of sleeping lets Stop cut the stall short.
        if (response.stallMs > 0)
        {
            pollfd wake{m_WakeFds[0], POLLIN, 0};
            ::poll(&wake, 1, response.stallMs);
        }
        SendAll(fd, response.body.data(), response.body.size());
    }
}
