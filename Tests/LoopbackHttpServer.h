#pragma once
// An HTTP/1.1 server for tests, on 127.0.0.1 at an ephemeral port, answering from a handler the
// test gives. It serves one connection at a time on a thread of its own and closes each after one
// exchange. Everything is bounded: at most `maxRequests` requests (then it stops accepting), a
// request head of 64 KiB, a body of 16 MiB (by Content-Length or chunked), and every wait on a
// socket by `ioTimeoutMs`; a request past a bound gets 400 and the connection closes.
//
// The handler runs on the server's thread; what it captures must be safe to touch from there. A
// request is recorded before its response is sent, so once a client has its answer the request is
// in Requests(); WaitForRequests waits for requests whose answers the client has not seen.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct LoopbackHttpRequest
{
    std::string method;
    std::string target; // the request line's target (path and query)
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false;
    // The value of the first header of that name (case-insensitive); "" when absent.
    std::string Header(const std::string& name) const;
};

struct LoopbackHttpResponse
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Milliseconds to wait after sending the head and before the body (a stalled server).
    int stallMs = 0;
};

class LoopbackHttpServer
{
public:
    using Handler = std::function<LoopbackHttpResponse(const LoopbackHttpRequest&)>;

    explicit LoopbackHttpServer(Handler handler, int maxRequests = 16, int ioTimeoutMs = 10000);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool IsListening() const { return m_Port != 0; }
    std::uint16_t Port() const { return m_Port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;

    // Blocks until `count` requests were handled or the bound passed; true when they were.
    bool WaitForRequests(size_t count, int timeoutMs = 20000);
    std::vector<LoopbackHttpRequest> Requests() const;
    // Connections accepted so far (a refused request never makes one).
    int Connections() const { return m_Connections.load(); }
    void Stop();

private:
    void Run();
    void Serve(int fd);

    Handler m_Handler;
    int m_MaxRequests;
    int m_IoTimeoutMs;
    int m_ListenFd = -1;
    int m_WakeFds[2] = {-1, -1};
    std::uint16_t m_Port = 0;
    std::atomic<int> m_Connections{0};
    std::atomic<bool> m_Stopping{false};
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<LoopbackHttpRequest> m_Requests;
    std::thread m_Thread;
};
