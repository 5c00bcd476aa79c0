// The web connection tests' HTTPS server (see TlsLoopbackServer.h).

#include "Classes/Durez/Tests/TlsLoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace
{
// A fresh key and a self-signed certificate for 127.0.0.1 (both owned by the caller).
bool MakeCertificate(EVP_PKEY*& key, X509*& certificate)
{
    key = EVP_EC_gen("P-256");
    certificate = X509_new();
    if (key == nullptr || certificate == nullptr)
        return false;
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1");
    if (san == nullptr)
        return false;
    X509_add_ext(certificate, san, -1);
    X509_EXTENSION_free(san);
    return X509_sign(certificate, key, EVP_sha256()) > 0;
}

bool Readable(int fd, int wakeFd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    return ::poll(fds, 2, 10000) > 0 && fds[1].revents == 0;
}
} // namespace

TlsLoopbackServer::TlsLoopbackServer(int maxConnections)
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const bool made = context != nullptr && MakeCertificate(key, certificate) &&
                      SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    if (certificate != nullptr)
    {
        unsigned char* der = nullptr;
        const int length = i2d_X509(certificate, &der);
        if (length > 0)
            m_Der.assign(der, der + length);
        OPENSSL_free(der);
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    m_Context = context;
    if (!made || ::pipe2(m_WakeFds, O_CLOEXEC) != 0)
        return;
    m_ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_ListenFd < 0 || ::bind(m_ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_ListenFd, 8) != 0 || ::getsockname(m_ListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this, maxConnections] { Run(maxConnections); });
}

TlsLoopbackServer::~TlsLoopbackServer()
{
    if (m_WakeFds[1] >= 0)
    {
        const char wake = 1;
        [[maybe_unused]] ssize_t written = ::write(m_WakeFds[1], &wake, 1);
    }
    if (m_Thread.joinable())
        m_Thread.join();
    for (int fd : {m_ListenFd, m_WakeFds[0], m_WakeFds[1]})
        if (fd >= 0)
            ::close(fd);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_Context));
}

std::string TlsLoopbackServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_Port) + path;
}

void TlsLoopbackServer::Run(int maxConnections)
{
    for (int served = 0; served < maxConnections; ++served)
    {
        if (!Readable(m_ListenFd, m_WakeFds[0]))
            return;
        const int fd = ::accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_Context));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1)
        {
            std::string head;
            char chunk[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536)
            {
                const int got = SSL_read(ssl, chunk, sizeof chunk);
                if (got <= 0)
                    break;
                head.append(chunk, static_cast<size_t>(got));
            }
            if (head.find("\r\n\r\n") != std::string::npos)
            {
                static constexpr char kAnswer[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure";
                if (SSL_write(ssl, kAnswer, sizeof kAnswer - 1) > 0)
                    ++m_Answered;
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
    }
}
