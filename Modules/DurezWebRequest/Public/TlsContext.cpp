// The TLS interface's connections over mbed TLS (see TlsInterface.h): one context per connection,
// its transport through the caller's write and read callbacks, the handshake a step at a time.

#include <mbedtls/debug.h>
#include <mbedtls/ssl.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "Modules/DurezWebRequest/Public/TlsInterface.h"
#include "Modules/DurezWebRequest/Public/TlsInternal.h"
#include "Runtime/Allocator/MemoryMacros.h"

struct TlsContext
{
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    mbedtls_x509_crt ownChain;
    mbedtls_pk_context ownKey;
    mbedtls_x509_crt clientAuthenticationRoots;
    bool server;
    TlsWriteCallback write;
    TlsReadCallback read;
    void* transportData;
    char* serverName; // zero-terminated copy (client contexts)
    size_t serverNameLength;
    TlsCertificateCallback certificateCallback;
    void* certificateData;
    TlsVerifyResult verifyResult;
    TlsHandshakeVerifyCallback verifyCallback;
    void* verifyData;
    TlsTraceCallback traceCallback;
    void* traceData;
    bool closed;
    int failure;       // the library's code once the connection failed; 0 while it works
    int* cipherSuites; // zero-terminated copy
};

namespace tls
{
namespace
{
// The library's level of detail for trace lines (all of them).
constexpr int kTraceThreshold = 4;
// The key's DER for a server context fits this scratch (a 4096-bit RSA key with room to spare).
constexpr size_t kKeyExportSize = 5679;
// A handshake ends, or waits on its transport, long before this many steps in one call.
constexpr int kMaxStepsPerCall = 10000;
// The highest cipher-suite number, and a bound on a list's length.
constexpr uint32_t kMaxCipherSuite = 0xFFFF;
constexpr size_t kMaxCipherSuites = 0x10000;

// A transport call with a state of its own: "call again later" becomes the library's want-read or
// want-write, any other failure -1, and a count above what was asked a failure too. A write that
// takes nothing waits like a blocked one (the library would otherwise carry on with its output
// unsent).
int SendAdapter(void* data, const unsigned char* buffer, size_t length)
{
    auto* context = static_cast<TlsContext*>(data);
    TlsErrorState state = TlsErrorStateInit();
    const size_t written = context->write(context->transportData, buffer, length, &state);
    if (state.magic != kTlsErrorStateMagic)
        return -1;
    if (state.code == static_cast<uint32_t>(TlsErrorCode::kWouldBlock))
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    if (state.code != 0 || written > length || written > INT_MAX)
        return -1;
    if (written == 0 && length != 0)
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    return static_cast<int>(written);
}

int ReceiveAdapter(void* data, unsigned char* buffer, size_t length)
{
    auto* context = static_cast<TlsContext*>(data);
    TlsErrorState state = TlsErrorStateInit();
    const size_t read = context->read(context->transportData, buffer, length, &state);
    if (state.magic != kTlsErrorStateMagic)
        return -1;
    if (state.code == static_cast<uint32_t>(TlsErrorCode::kWouldBlock))
        return MBEDTLS_ERR_SSL_WANT_READ;
    if (state.code != 0 || read > length || read > INT_MAX)
        return -1;
    return static_cast<int>(read); // 0 is the transport's end
}

// The peer's chain: certificates above the leaf pass; the leaf's verdict is the verify callback's,
// or by default the system trust's, and becomes the context's verify result.
int HandshakeVerifyAdapter(void* data, mbedtls_x509_crt* certificate, int depth, uint32_t* flags)
{
    auto* context = static_cast<TlsContext*>(data);
    if (depth > 0)
    {
        *flags = 0;
        return 0;
    }
    // The leaf is the head of the peer's chain, so its reference is the chain's.
    TlsErrorState state = TlsErrorStateInit();
    const TlsVerifyResult result =
        context->verifyCallback != nullptr
            ? context->verifyCallback(context->verifyData, RefOf(certificate), &state)
            : VerifyWithSystemRoots(RefOf(certificate), context->serverName, context->serverNameLength,
                                    nullptr, nullptr, &state);
    const bool failed = !IsUsable(&state);
    context->verifyResult = failed ? kTlsVerifyFatal : result;
    *flags = context->verifyResult != 0 ? MBEDTLS_X509_BADCERT_OTHER : 0;
    return failed ? -1 : 0;
}

// A client named a server: the certificate callback picks the chain and key to present.
int ServerNameAdapter(void* data, mbedtls_ssl_context* ssl, const unsigned char* name, size_t length)
{
    auto* context = static_cast<TlsContext*>(data);
    if (context->certificateCallback == nullptr)
        return 0;
    TlsErrorState state = TlsErrorStateInit();
    TlsCertificateListRef chain = kTlsInvalidRef;
    TlsKeyRef key = kTlsInvalidRef;
    context->certificateCallback(context->certificateData, context, reinterpret_cast<const char*>(name),
                                 length, nullptr, 0, &chain, &key, &state);
    mbedtls_x509_crt* certificate = CertificateFromRef(chain);
    mbedtls_pk_context* pk = KeyFromRef(key);
    if (!IsUsable(&state) || certificate == nullptr || pk == nullptr)
        return -1;
    return mbedtls_ssl_set_hs_own_cert(ssl, certificate, pk) == 0 ? 0 : -1;
}

void TraceAdapter(void* data, int, const char*, int, const char* text)
{
    auto* context = static_cast<TlsContext*>(data);
    if (context->traceCallback != nullptr && text != nullptr)
        context->traceCallback(context->traceData, context, text, std::strlen(text));
}

bool CheckProtocols(TlsProtocol minimum, TlsProtocol maximum, TlsErrorState* state)
{
    const auto low = static_cast<uint32_t>(minimum);
    const auto high = static_cast<uint32_t>(maximum);
    if (high < low)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return false;
    }
    for (uint32_t protocol : {low, high})
    {
        if (protocol >= static_cast<uint32_t>(TlsProtocol::kInvalid))
        {
            Raise(state, TlsErrorCode::kInvalidArgument, protocol);
            return false;
        }
    }
    return true;
}

TlsContext* CreateContext(bool server, TlsProtocol minimum, TlsProtocol maximum, TlsWriteCallback write,
                          TlsReadCallback read, void* userData, TlsErrorState* state)
{
    if (write == nullptr || read == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return nullptr;
    }
    if (!CheckProtocols(minimum, maximum, state))
        return nullptr;
    int seedResult = 0;
    mbedtls_ctr_drbg_context* random = SharedRandom(&seedResult);
    if (random == nullptr)
    {
        RaiseLibrary(state, TlsErrorCode::kInternalError, seedResult);
        return nullptr;
    }

    TlsContext* context = NEW_WITH_LABEL(TlsContext, kMemSecure)();
    mbedtls_ssl_init(&context->ssl);
    mbedtls_ssl_config_init(&context->config);
    mbedtls_x509_crt_init(&context->ownChain);
    mbedtls_pk_init(&context->ownKey);
    mbedtls_x509_crt_init(&context->clientAuthenticationRoots);
    context->server = server;
    context->write = write;
    context->read = read;
    context->transportData = userData;
    context->verifyResult = kTlsVerifyNotDone;

    mbedtls_ssl_config& config = context->config;
    int result = mbedtls_ssl_config_defaults(&config, server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                             MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (result == 0)
    {
        mbedtls_ssl_conf_rng(&config, &mbedtls_ctr_drbg_random, random);
        mbedtls_ssl_conf_min_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(minimum) + 1);
        mbedtls_ssl_conf_max_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, static_cast<int>(maximum) + 1);
        mbedtls_ssl_conf_ca_chain(&config, SharedEmptyRoots(), nullptr);
        mbedtls_ssl_conf_verify(&config, &HandshakeVerifyAdapter, context);
        result = mbedtls_ssl_setup(&context->ssl, &config);
    }
    if (result != 0)
    {
        FreeContext(context);
        RaiseLibrary(state, TlsErrorCode::kInternalError, result);
        return nullptr;
    }
    mbedtls_ssl_set_bio(&context->ssl, context, &SendAdapter, &ReceiveAdapter, nullptr);
    return context;
}

// The readiness of an open connection: handshake over (else 4), not closed (else 10).
bool IsReady(TlsContext* context, TlsErrorState* state)
{
    if (context == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return false;
    }
    if (context->ssl.state != MBEDTLS_SSL_HANDSHAKE_OVER)
    {
        Raise(state, TlsErrorCode::kInvalidState);
        return false;
    }
    if (context->closed)
    {
        Raise(state, TlsErrorCode::kStreamClosed);
        return false;
    }
    if (context->failure != 0)
    {
        RaiseLibrary(state, TlsErrorCode::kInternalError, context->failure);
        return false;
    }
    return true;
}

// A failed read, write or close: the peer's close, "call again", or anything else.
void RaiseIoFailure(TlsContext* context, int result, TlsErrorState* state)
{
    if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
    {
        context->closed = true;
        Raise(state, TlsErrorCode::kStreamClosed);
    }
    else if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
        Raise(state, TlsErrorCode::kWouldBlock);
    else
    {
        context->failure = result; // the library's state is not to be trusted after this
        RaiseLibrary(state, TlsErrorCode::kInternalError, result);
    }
}
} // namespace

TlsContext* CreateServerContext(TlsProtocol minimum, TlsProtocol maximum, TlsWriteCallback write,
                                TlsReadCallback read, void* userData, TlsCertificateListRef chainRef,
                                TlsKeyRef keyRef, TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    const mbedtls_x509_crt* chain = CertificateFromRef(chainRef);
    mbedtls_pk_context* key = KeyFromRef(keyRef);
    if (chain == nullptr || key == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return nullptr;
    }
    TlsContext* context = CreateContext(true, minimum, maximum, write, read, userData, state);
    if (context == nullptr)
        return nullptr;
    int result = 0;
    for (const mbedtls_x509_crt* c = chain; c != nullptr && result == 0; c = c->next)
        result = mbedtls_x509_crt_parse_der(&context->ownChain, c->raw.p, c->raw.len);
    TlsErrorCode failure = TlsErrorCode::kInternalError;
    if (result == 0)
    {
        // The context keeps a key of its own: the given one through its DER.
        Scratch der(kKeyExportSize);
        const int written = mbedtls_pk_write_key_der(key, der.Data(), der.Size());
        if (written == MBEDTLS_ERR_ASN1_BUF_TOO_SMALL)
        {
            failure = TlsErrorCode::kBufferOverflow;
            result = written;
        }
        else if (written <= 0)
            result = written < 0 ? written : MBEDTLS_ERR_PK_BAD_INPUT_DATA;
        else // the writer fills the buffer's end
            result = mbedtls_pk_parse_key(&context->ownKey, der.Data() + der.Size() - written,
                                          static_cast<size_t>(written), nullptr, 0);
    }
    if (result == 0)
        result = mbedtls_ssl_conf_own_cert(&context->config, &context->ownChain, &context->ownKey);
    if (result != 0)
    {
        FreeContext(context);
        RaiseLibrary(state, failure, result);
        return nullptr;
    }
    return context;
}

TlsContext* CreateClientContext(TlsProtocol minimum, TlsProtocol maximum, TlsWriteCallback write,
                                TlsReadCallback read, void* userData, const char* serverName,
                                size_t nameLength, TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    // A name with a zero inside would be checked as the shorter name before it.
    if ((serverName == nullptr && nameLength != 0) ||
        (serverName != nullptr && std::memchr(serverName, 0, nameLength) != nullptr))
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return nullptr;
    }
    TlsContext* context = CreateContext(false, minimum, maximum, write, read, userData, state);
    if (context == nullptr || nameLength == 0)
        return context;
    context->serverName = static_cast<char*>(MALLOC_WITH_LABEL(kMemSecure, nameLength + 1));
    std::memcpy(context->serverName, serverName, nameLength);
    context->serverName[nameLength] = 0;
    context->serverNameLength = nameLength;
    const int result = mbedtls_ssl_set_hostname(&context->ssl, context->serverName);
    if (result != 0)
    {
        FreeContext(context);
        RaiseLibrary(state, TlsErrorCode::kInternalError, result);
        return nullptr;
    }
    return context;
}

void RequireClientAuthentication(TlsContext* context, TlsCertificateListRef rootsRef, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    const mbedtls_x509_crt* roots = ListFromRef(rootsRef);
    if (context == nullptr || !context->server || roots == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    mbedtls_x509_crt_free(&context->clientAuthenticationRoots);
    mbedtls_x509_crt_init(&context->clientAuthenticationRoots);
    int result = 0;
    for (const mbedtls_x509_crt* c = roots; c != nullptr && c->version != 0 && result == 0; c = c->next)
        result = mbedtls_x509_crt_parse_der(&context->clientAuthenticationRoots, c->raw.p, c->raw.len);
    if (result != 0)
    {
        RaiseLibrary(state, TlsErrorCode::kInternalError, result);
        return;
    }
    mbedtls_ssl_conf_ca_chain(&context->config, &context->clientAuthenticationRoots, nullptr);
    mbedtls_ssl_conf_authmode(&context->config, MBEDTLS_SSL_VERIFY_REQUIRED);
}

void SetCertificateCallback(TlsContext* context, TlsCertificateCallback callback, void* userData,
                            TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (context == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    context->certificateCallback = callback;
    context->certificateData = userData;
    if (context->server)
        mbedtls_ssl_conf_sni(&context->config, callback != nullptr ? &ServerNameAdapter : nullptr, context);
}

void SetTraceCallback(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (context == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    context->traceCallback = callback;
    context->traceData = userData;
    // The threshold is the library's, process-wide; set once so threads never race on it.
    static std::once_flag s_Threshold;
    std::call_once(s_Threshold, [] { mbedtls_debug_set_threshold(kTraceThreshold); });
    mbedtls_ssl_conf_dbg(&context->config, callback != nullptr ? &TraceAdapter : nullptr, context);
}

void SetVerifyCallback(TlsContext* context, TlsHandshakeVerifyCallback callback, void* userData,
                       TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (context == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    context->verifyCallback = callback;
    context->verifyData = userData;
}

void SetCipherSuites(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (context == nullptr || suites == nullptr || count == 0 || count > kMaxCipherSuites)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    // 0 would end the library's list early; numbers above 16 bits name no suite.
    for (size_t i = 0; i < count; ++i)
    {
        if (suites[i] == 0 || suites[i] > kMaxCipherSuite)
        {
            Raise(state, TlsErrorCode::kInvalidArgument, suites[i]);
            return;
        }
    }
    auto* copy = static_cast<int*>(MALLOC_WITH_LABEL(kMemSecure, (count + 1) * sizeof(int)));
    for (size_t i = 0; i < count; ++i)
        copy[i] = static_cast<int>(suites[i]);
    copy[count] = 0;
    mbedtls_ssl_conf_ciphersuites(&context->config, copy);
    if (context->cipherSuites != nullptr)
        FREE_WITH_LABEL(kMemSecure, context->cipherSuites);
    context->cipherSuites = copy;
}

uint32_t GetCipherSuite(TlsContext* context, TlsErrorState* state)
{
    if (!IsUsable(state) || !IsReady(context, state) || context->ssl.session == nullptr)
        return kTlsInvalidCipherSuite;
    return static_cast<uint32_t>(context->ssl.session->ciphersuite);
}

TlsProtocol GetProtocol(TlsContext* context, TlsErrorState* state)
{
    if (!IsUsable(state) || !IsReady(context, state))
        return TlsProtocol::kInvalid;
    const int minor = context->ssl.minor_ver;
    return minor >= 1 && minor <= 3 ? static_cast<TlsProtocol>(minor - 1) : TlsProtocol::kInvalid;
}

TlsVerifyResult ProcessHandshake(TlsContext* context, TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsVerifyFatal;
    if (context == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return kTlsVerifyFatal;
    }
    // A failed handshake stays failed: stepping the library on would read past its failure.
    if (context->failure != 0)
    {
        RaiseLibrary(state, TlsErrorCode::kInternalError, context->failure);
        return kTlsVerifyFatal;
    }
    for (int step = 0;; ++step)
    {
        if (context->ssl.state == MBEDTLS_SSL_HANDSHAKE_OVER)
            return context->verifyResult;
        if (step == kMaxStepsPerCall)
        {
            context->failure = MBEDTLS_ERR_SSL_INTERNAL_ERROR;
            RaiseLibrary(state, TlsErrorCode::kInternalError, context->failure);
            return kTlsVerifyFatal;
        }
        const int result = mbedtls_ssl_handshake_step(&context->ssl);
        if (result != 0)
        {
            if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
                Raise(state, TlsErrorCode::kWouldBlock);
            else
            {
                context->failure = result;
                RaiseLibrary(state, TlsErrorCode::kInternalError, result);
            }
            return kTlsVerifyFatal;
        }
        // The server asked for the client's certificate: the certificate callback names it.
        if (!context->server && context->certificateCallback != nullptr &&
            context->ssl.state == MBEDTLS_SSL_SERVER_HELLO_DONE && context->ssl.client_auth != 0)
        {
            TlsCertificateListRef chain = kTlsInvalidRef;
            TlsKeyRef key = kTlsInvalidRef;
            context->certificateCallback(context->certificateData, context, context->serverName,
                                         context->serverNameLength, nullptr, 0, &chain, &key, state);
            mbedtls_x509_crt* certificate = CertificateFromRef(chain);
            mbedtls_pk_context* pk = KeyFromRef(key);
            if (!IsUsable(state) || certificate == nullptr || pk == nullptr)
            {
                // Carrying on would send no certificate: the handshake ends here.
                context->failure = MBEDTLS_ERR_SSL_INTERNAL_ERROR;
                Raise(state, TlsErrorCode::kInvalidArgument);
                return kTlsVerifyFatal;
            }
            // A client's own certificate is read from its configuration (the handshake's own
            // certificate slot serves servers only); the configuration is this connection's.
            const int set = mbedtls_ssl_conf_own_cert(&context->config, certificate, pk);
            if (set != 0)
            {
                context->failure = set;
                RaiseLibrary(state, TlsErrorCode::kInternalError, set);
                return kTlsVerifyFatal;
            }
        }
    }
}

size_t Read(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    if (context == nullptr || (buffer == nullptr && length != 0))
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return 0;
    }
    if (length == 0 || !IsReady(context, state))
        return 0;
    const int result = mbedtls_ssl_read(&context->ssl, buffer, length < INT_MAX ? length : INT_MAX);
    if (result > 0)
        return static_cast<size_t>(result);
    if (result == 0)
    {
        // The transport ended without the peer's close notification: the data may be cut short,
        // so this is a failure, not the stream's end.
        context->failure = MBEDTLS_ERR_SSL_CONN_EOF;
        RaiseLibrary(state, TlsErrorCode::kInternalError, MBEDTLS_ERR_SSL_CONN_EOF);
        return 0;
    }
    RaiseIoFailure(context, result, state);
    return 0;
}

size_t Write(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    if (context == nullptr || (data == nullptr && length != 0))
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return 0;
    }
    if (length == 0 || !IsReady(context, state))
        return 0;
    const int result = mbedtls_ssl_write(&context->ssl, data, length < INT_MAX ? length : INT_MAX);
    if (result >= 0)
        return static_cast<size_t>(result);
    RaiseIoFailure(context, result, state);
    return 0;
}

bool NotifyClose(TlsContext* context, TlsErrorState* state)
{
    if (!IsUsable(state) || !IsReady(context, state))
        return false;
    const int result = mbedtls_ssl_close_notify(&context->ssl);
    if (result == 0)
    {
        context->closed = true;
        return true;
    }
    RaiseIoFailure(context, result, state);
    return false;
}

void FreeContext(TlsContext* context)
{
    if (context == nullptr)
        return;
    // The library traces its own release; the caller's trace data may be gone by now.
    mbedtls_ssl_conf_dbg(&context->config, nullptr, nullptr);
    mbedtls_x509_crt_free(&context->clientAuthenticationRoots);
    mbedtls_pk_free(&context->ownKey);
    mbedtls_x509_crt_free(&context->ownChain);
    mbedtls_ssl_free(&context->ssl);
    mbedtls_ssl_config_free(&context->config);
    if (context->serverName != nullptr)
        FREE_WITH_LABEL(kMemSecure, context->serverName);
    if (context->cipherSuites != nullptr)
        FREE_WITH_LABEL(kMemSecure, context->cipherSuites);
    DeleteWithLabel(context, kMemSecure);
}
} // namespace tls
