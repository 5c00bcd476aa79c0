#pragma once
// An HTTPS server for the web connection's tests on 127.0.0.1 at an ephemeral port, with a
// self-signed certificate made at start-up (EC P-256, subject and alternative name 127.0.0.1), so
// no system root vouches for it. It serves one connection at a time on a thread of its own, answers
// every request with 200 and the body "secure", closes each connection, and stops after
// `maxConnections`. Every socket wait is bounded by 10 s.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class TlsLoopbackServer
{
public:
    explicit TlsLoopbackServer(int maxConnections = 8);
    ~TlsLoopbackServer();
    TlsLoopbackServer(const TlsLoopbackServer&) = delete;
    TlsLoopbackServer& operator=(const TlsLoopbackServer&) = delete;

    bool IsListening() const { return m_Port != 0; }
    std::string Url(const std::string& path) const;
    // The server certificate's DER bytes.
    const std::vector<uint8_t>& CertificateDer() const { return m_Der; }
    // Requests answered (handshakes that failed answer none).
    int Answered() const { return m_Answered.load(); }

private:
    void Run(int maxConnections);

    void* m_Context = nullptr; // SSL_CTX
    int m_ListenFd = -1;
    int m_WakeFds[2] = {-1, -1};
    uint16_t m_Port = 0;
    std::vector<uint8_t> m_Der;
    std::atomic<int> m_Answered{0};
    std::thread m_Thread;
};
