// The TLS interface's connections against the same work by direct mbed TLS calls, in one run.
// Handshake/Engine: a client and a server context made through the table (the server's chain and
// key handed over by reference), a full handshake over two memory queues with the client checking
// the server's chain against a test root in its verify callback, and both contexts freed.
// Handshake/Mbedtls: the same handshake by direct calls (two configurations and SSL contexts over
// the same queues, the root as the client's CA chain, verification required).
// Write16k/Engine: 16 KB written by an open client context through the table (the records queued
// for the server are dropped); Write16k/Mbedtls: the same write by mbedtls_ssl_write.
// Keys and certificates (EC P-256, SHA-256) are made once at start-up by the tests' writer. Runs
// standalone: `bench_tls --benchmark_repetitions=5`; compare the medians.

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Modules/DurezWebRequest/Public/Tests/TlsTestCertificates.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"

namespace
{
// Member order matters here: initializers run in declaration order and both certificates take
// pointers to the keys above them. The root names caKey twice, while the server certificate names
// serverKey and caKey under the root's name, which is what lets the client build a path from it to
// the root.
struct Material
{
    TlsBytes caKey = MakeTlsTestKey(TlsTestKeyKind::kEcP256, 11);
    TlsBytes serverKey = MakeTlsTestKey(TlsTestKeyKind::kEcP256, 12);
    TlsBytes ca = MakeTlsTestCertificate({"CN=Bench Root", "CN=Bench Root", &caKey, &caKey, true});
    TlsBytes server = MakeTlsTestCertificate(
        {"CN=bench.test", "CN=Bench Root", &serverKey, &caKey, false, MBEDTLS_MD_SHA256, 2});
};
// The static is built on the first call, which comes from the set-up objects that each benchmark
// makes before its loop, so key and certificate generation stays out of the timings.
const Material& M()
{
    static const Material s_Material;
    if (s_Material.ca.empty() || s_Material.server.empty())
        std::abort();
    return s_Material;
}

const TlsInterface& T()
{
    return GetTlsInterface();
}

// Unlike assert, this stays active when NDEBUG is defined. That matters because many callers put
// the working call itself inside the condition, for example the mbed TLS setup calls in
// DirectConnection.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// ---- through the table

struct EngineObjects
{
    // Declared first because the three parses below write to it while the members initialize. The
    // constructor body runs after them all, so one test of the code covers the two lists and the
    // key.
    TlsErrorState state = TlsErrorStateInit();
    TlsX509List* chain = TlsX509ParseDer(M().server.data(), M().server.size(), &state);
    TlsX509List* roots = TlsX509ParseDer(M().ca.data(), M().ca.size(), &state);
    TlsKey* key = T().ParseKeyDer(M().serverKey.data(), M().serverKey.size(), nullptr, 0, &state);
    EngineObjects() { Require(state.code == 0); }
    ~EngineObjects()
    {
        T().FreeKey(key);
        TlsX509Free(roots);
        TlsX509Free(chain);
    }
};

// The untyped pointer is the one handed to SetVerifyCallback, objects.roots. Errors from taking
// its reference go to a local state, so only the verification itself writes to the handshake's
// state. The 10 is the length of "bench.test".
TlsVerifyResult VerifyAgainstRoots(void* roots, TlsCertificateListRef chain, TlsErrorState* state)
{
    TlsErrorState refState = TlsErrorStateInit();
    const TlsCertificateListRef rootsRef = TlsX509Ref(static_cast<TlsX509List*>(roots), &refState);
    return T().VerifyWithRoots(chain, rootsRef, "bench.test", 10, nullptr, nullptr, state);
}

// Each end points at this object's own queues and each context is given a pointer to its end, so a
// connection must stay at one address. What one side writes is what the other reads: the client
// sends into toServer and the server receives from it.
struct EngineConnection
{
    TlsMemoryPipe toServer, toClient;
    TlsMemoryEnd clientEnd{&toClient, &toServer};
    TlsMemoryEnd serverEnd{&toServer, &toClient};
    TlsContext* client = nullptr;
    TlsContext* server = nullptr;

    explicit EngineConnection(EngineObjects& objects)
    {
        TlsErrorState state = TlsErrorStateInit();
        client = T().CreateClientContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &TlsMemoryWrite,
                                         &TlsMemoryRead, &clientEnd, "bench.test", 10, &state);
        server = T().CreateServerContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &TlsMemoryWrite,
                                         &TlsMemoryRead, &serverEnd, TlsX509Ref(objects.chain, &state),
                                         T().GetKeyRef(objects.key, &state), &state);
        // Installed before the first handshake step, so it is in place when the server's chain
        // arrives.
        T().SetVerifyCallback(client, &VerifyAgainstRoots, objects.roots, &state);
        Require(state.code == 0);
        // Both sides run on one thread, so they take turns and a would-block only means that the
        // peer has to move next. The bound of 50 rounds turns a stalled handshake into an abort
        // instead of an endless loop.
        for (int round = 0;; ++round)
        {
            Require(round < 50);
            TlsErrorState c = TlsErrorStateInit();
            const TlsVerifyResult result = T().ProcessHandshake(client, &c);
            TlsErrorState s = TlsErrorStateInit();
            T().ProcessHandshake(server, &s);
            const auto wouldBlock = static_cast<uint32_t>(TlsErrorCode::kWouldBlock);
            Require((c.code == 0 || c.code == wouldBlock) && (s.code == 0 || s.code == wouldBlock));
            // One side can finish a round before the other, so the loop goes on until both report
            // success in the same round. The verify result counts only then, since earlier rounds
            // return while the handshake is still under way.
            if (c.code == 0 && s.code == 0)
            {
                Require(result == kTlsVerifySuccess);
                break;
            }
        }
    }
    // The contexts are freed in the body, while the queues and ends they were given still exist;
    // members are destroyed only afterwards.
    ~EngineConnection()
    {
        T().FreeContext(client);
        T().FreeContext(server);
    }
};

void HandshakeEngine(benchmark::State& state)
{
    EngineObjects objects;
    for (auto _ : state)
    {
        // Built and destroyed inside the loop, so each iteration times context creation, the
        // handshake and the freeing, but not the parsing done in objects.
        EngineConnection connection(objects);
        benchmark::DoNotOptimize(connection.client);
    }
}

void Write16kEngine(benchmark::State& state)
{
    // Declared before the connection so that it is destroyed after it: the server context was
    // given references to this chain and key.
    EngineObjects objects;
    EngineConnection connection(objects);
    // 16384 bytes is the largest plaintext that one TLS record may carry.
    std::vector<uint8_t> data(16384, 0x5A);
    for (auto _ : state)
    {
        TlsErrorState s = TlsErrorStateInit();
        size_t written = 0;
        // Write reports how many bytes it took, so the loop offers the remainder until the whole
        // buffer is accepted.
        while (written < data.size())
            written += T().Write(connection.client, data.data() + written, data.size() - written, &s);
        Require(s.code == 0);
        // The server never reads in this case, so without the drop the queue would grow by over 16
        // KB per iteration. The offset indexes into bytes, so the two must be reset together.
        connection.toServer.bytes.clear();
        connection.toServer.offset = 0;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

// ---- direct calls

struct Random
{
    // The generator is seeded from the entropy context and keeps a pointer to it for later
    // reseeding, so entropy is set up first and freed last.
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    Random()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        Require(mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0) == 0);
    }
    ~Random()
    {
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};

// The queue takes everything offered, so a send never asks for a retry. That is why the handshake
// loop in DirectConnection accepts WANT_READ as the only unfinished result.
int PipeSend(void* end, const unsigned char* data, size_t length)
{
    TlsMemoryPipe* out = static_cast<TlsMemoryEnd*>(end)->out;
    out->bytes.insert(out->bytes.end(), data, data + length);
    return static_cast<int>(length);
}

int PipeReceive(void* end, unsigned char* buffer, size_t length)
{
    TlsMemoryPipe* in = static_cast<TlsMemoryEnd*>(end)->in;
    // An empty queue must give WANT_READ, because mbed TLS takes a return of 0 as a closed
    // connection.
    if (in->Pending() == 0)
        return MBEDTLS_ERR_SSL_WANT_READ;
    // Hands over at most what is pending. With 100 bytes queued and 5 asked for, n is 5, the
    // offset advances by 5 and 95 bytes wait for the next call.
    const size_t n = length < in->Pending() ? length : in->Pending();
    std::memcpy(buffer, in->bytes.data() + in->offset, n);
    in->offset += n;
    if (in->offset == in->bytes.size())
    {
        in->bytes.clear();
        in->offset = 0;
    }
    return static_cast<int>(n);
}

// The configurations in DirectConnection store pointers to these certificates, the key and the
// generator rather than copies, so this object must outlive every connection made from it.
struct DirectObjects
{
    Random random;
    mbedtls_x509_crt chain;
    mbedtls_x509_crt roots;
    mbedtls_pk_context key;
    DirectObjects()
    {
        mbedtls_x509_crt_init(&chain);
        mbedtls_x509_crt_init(&roots);
        mbedtls_pk_init(&key);
        Require(mbedtls_x509_crt_parse_der(&chain, M().server.data(), M().server.size()) == 0 &&
                mbedtls_x509_crt_parse_der(&roots, M().ca.data(), M().ca.size()) == 0 &&
                mbedtls_pk_parse_key(&key, M().serverKey.data(), M().serverKey.size(), nullptr, 0) == 0);
    }
    ~DirectObjects()
    {
        mbedtls_pk_free(&key);
        mbedtls_x509_crt_free(&roots);
        mbedtls_x509_crt_free(&chain);
    }
};

struct DirectConnection
{
    TlsMemoryPipe toServer, toClient;
    TlsMemoryEnd clientEnd{&toClient, &toServer};
    TlsMemoryEnd serverEnd{&toServer, &toClient};
    mbedtls_ssl_config clientConfig, serverConfig;
    mbedtls_ssl_context client, server;

    explicit DirectConnection(DirectObjects& objects)
    {
        mbedtls_ssl_config_init(&clientConfig);
        mbedtls_ssl_config_init(&serverConfig);
        mbedtls_ssl_init(&client);
        mbedtls_ssl_init(&server);
        Require(mbedtls_ssl_config_defaults(&clientConfig, MBEDTLS_SSL_IS_CLIENT,
                                            MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) == 0 &&
                mbedtls_ssl_config_defaults(&serverConfig, MBEDTLS_SSL_IS_SERVER,
                                            MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) == 0);
        // Minor versions 1 and 3 under major version 3 are TLS 1.0 and TLS 1.2, the same range the
        // engine contexts are given.
        for (mbedtls_ssl_config* config : {&clientConfig, &serverConfig})
        {
            mbedtls_ssl_conf_rng(config, mbedtls_ctr_drbg_random, &objects.random.drbg);
            mbedtls_ssl_conf_min_version(config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_1);
            mbedtls_ssl_conf_max_version(config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        }
        mbedtls_ssl_conf_ca_chain(&clientConfig, &objects.roots, nullptr);
        mbedtls_ssl_conf_authmode(&clientConfig, MBEDTLS_SSL_VERIFY_REQUIRED);
        // The order of the chain counts: the certificate is added before mbedtls_ssl_setup ties a
        // context to its configuration, and the host name, which the client checks against the
        // certificate, needs a context that is set up.
        Require(mbedtls_ssl_conf_own_cert(&serverConfig, &objects.chain, &objects.key) == 0 &&
                mbedtls_ssl_setup(&client, &clientConfig) == 0 &&
                mbedtls_ssl_setup(&server, &serverConfig) == 0 &&
                mbedtls_ssl_set_hostname(&client, "bench.test") == 0);
        mbedtls_ssl_set_bio(&client, &clientEnd, &PipeSend, &PipeReceive, nullptr);
        mbedtls_ssl_set_bio(&server, &serverEnd, &PipeSend, &PipeReceive, nullptr);
        // A full TLS 1.2 handshake ends in round 2: in round 0 the hellos cross, in round 1 the
        // server finishes, and in round 2 the client reads the server's last message while the
        // finished server returns 0 again.
        for (int round = 0;; ++round)
        {
            Require(round < 50);
            const int c = mbedtls_ssl_handshake(&client);
            const int s = mbedtls_ssl_handshake(&server);
            Require((c == 0 || c == MBEDTLS_ERR_SSL_WANT_READ) && (s == 0 || s == MBEDTLS_ERR_SSL_WANT_READ));
            if (c == 0 && s == 0)
                break;
        }
        Require(mbedtls_ssl_get_verify_result(&client) == 0);
    }
    // Contexts go before configurations, since each context points to its configuration.
    ~DirectConnection()
    {
        mbedtls_ssl_free(&client);
        mbedtls_ssl_free(&server);
        mbedtls_ssl_config_free(&clientConfig);
        mbedtls_ssl_config_free(&serverConfig);
    }
};

void HandshakeMbedtls(benchmark::State& state)
{
    DirectObjects objects;
    for (auto _ : state)
    {
        DirectConnection connection(objects);
        benchmark::DoNotOptimize(&connection.client);
    }
}

void Write16kMbedtls(benchmark::State& state)
{
    DirectObjects objects;
    DirectConnection connection(objects);
    std::vector<uint8_t> data(16384, 0x5A);
    for (auto _ : state)
    {
        size_t written = 0;
        while (written < data.size())
        {
            // mbedtls_ssl_write may take only part of the data and returns the count taken; zero
            // or an error aborts the run.
            const int n = mbedtls_ssl_write(&connection.client, data.data() + written, data.size() - written);
            Require(n > 0);
            written += static_cast<size_t>(n);
        }
        connection.toServer.bytes.clear();
        connection.toServer.offset = 0;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
} // namespace

// The shared name prefixes let a filter such as --benchmark_filter=Handshake select both sides of
// a comparison.
BENCHMARK(HandshakeEngine)->Name("Handshake/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(HandshakeMbedtls)->Name("Handshake/Mbedtls")->Unit(benchmark::kMicrosecond);
BENCHMARK(Write16kEngine)->Name("Write16k/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(Write16kMbedtls)->Name("Write16k/Mbedtls")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
