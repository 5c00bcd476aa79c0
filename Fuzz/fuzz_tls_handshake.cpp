// A client context of the TLS interface against a peer whose bytes are the input: the handshake
// run to its end or its failure, then a read and a write when it completed. The client accepts any
// certificate (its verify callback answers success), so the peer's later messages are read too.
// Checks: no crash, no hang (each call returns once the input runs dry), a failure leaves one of
// the interface's codes, and a finished handshake names a protocol.
//
// Seeds are a real server's replies, recorded by our own writer (a server context over memory
// answering a client context): with TLS_HANDSHAKE_SEED_DIR set, the target writes them and exits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/DurezWebRequest/Public/Tests/TlsTestCertificates.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"

namespace
{
// The input: a byte giving the largest piece the peer hands over at once (0: everything asked),
// then the peer's bytes.
struct Peer
{
    const uint8_t* data;
    size_t size;
    size_t at;
    size_t piece;
    size_t written;
};

size_t PeerWrite(void* user, const uint8_t*, size_t length, TlsErrorState*)
{
    static_cast<Peer*>(user)->written += length;
    return length;
}

size_t PeerRead(void* user, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    auto* peer = static_cast<Peer*>(user);
    if (peer->at == peer->size)
    {
        TlsErrorStateRaise(state, TlsErrorCode::kWouldBlock);
        return 0;
    }
    size_t n = std::min(length, peer->size - peer->at);
    if (peer->piece != 0)
        n = std::min(n, peer->piece);
    std::memcpy(buffer, peer->data + peer->at, n);
    peer->at += n;
    return n;
}

TlsVerifyResult AcceptAny(void*, TlsCertificateListRef, TlsErrorState*)
{
    return kTlsVerifySuccess;
}

bool KnownCode(uint32_t code)
{
    switch (static_cast<TlsErrorCode>(code))
    {
        case TlsErrorCode::kSuccess:
        case TlsErrorCode::kInternalError:
        case TlsErrorCode::kWouldBlock:
        case TlsErrorCode::kStreamClosed:
            return true;
        default:
            return false;
    }
}

// The server's replies to one client, recorded a flight at a time into one seed.
bool WriteSeeds(const char* folder)
{
    const TlsBytes key = MakeTlsTestKey(TlsTestKeyKind::kEcP256, 3);
    const TlsBytes certificate = MakeTlsTestCertificate({"CN=seed.test", "CN=seed.test", &key, &key, false});
    if (key.empty() || certificate.empty())
        return false;
    const TlsInterface& tls = GetTlsInterface();
    TlsErrorState state = tls.CreateErrorState();
    TlsKey* serverKey = tls.ParseKeyDer(key.data(), key.size(), nullptr, 0, &state);
    TlsX509List* chain = TlsX509ParseDer(certificate.data(), certificate.size(), &state);
    for (int seed = 0; seed < 2; ++seed)
    {
        TlsMemoryPipe toServer, toClient;
        TlsMemoryEnd clientEnd{&toClient, &toServer};
        TlsMemoryEnd serverEnd{&toServer, &toClient};
        const TlsProtocol maximum = seed == 0 ? TlsProtocol::kTls12 : TlsProtocol::kTls11;
        TlsContext* client = tls.CreateClientContext(TlsProtocol::kTls10, maximum, &TlsMemoryWrite,
                                                     &TlsMemoryRead, &clientEnd, "seed.test", 9, &state);
        TlsContext* server = tls.CreateServerContext(
            TlsProtocol::kTls10, TlsProtocol::kTls12, &TlsMemoryWrite, &TlsMemoryRead, &serverEnd,
            tls.GetCertificateListRef(chain, &state), tls.GetKeyRef(serverKey, &state), &state);
        tls.SetVerifyCallback(client, &AcceptAny, nullptr, &state);
        if (state.code != 0)
            return false;
        std::vector<uint8_t> recorded{0};
        for (int round = 0; round < 20; ++round)
        {
            TlsErrorState clientState = tls.CreateErrorState();
            tls.ProcessHandshake(client, &clientState);
            TlsErrorState serverState = tls.CreateErrorState();
            tls.ProcessHandshake(server, &serverState);
            recorded.insert(recorded.end(), toClient.bytes.begin() + static_cast<ptrdiff_t>(toClient.offset),
                            toClient.bytes.end());
            if (clientState.code == 0 && serverState.code == 0)
                break;
        }
        tls.FreeContext(client);
        tls.FreeContext(server);
        FuzzWriteSeedBytes(folder, seed, recorded);
    }
    tls.FreeKey(serverKey);
    TlsX509Free(chain);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("TLS_HANDSHAKE_SEED_DIR", &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Peer peer{data + 1, size - 1, 0, data[0], 0};
    const TlsInterface& tls = GetTlsInterface();
    TlsErrorState state = tls.CreateErrorState();
    TlsContext* client = tls.CreateClientContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &PeerWrite,
                                                 &PeerRead, &peer, "fuzz.test", 9, &state);
    tls.SetVerifyCallback(client, &AcceptAny, nullptr, &state);
    FuzzRequire(client != nullptr && state.code == 0);
    // Each call runs until the input is used up; one more call after that must return at once.
    TlsErrorState step = tls.CreateErrorState();
    for (int call = 0; call < 4; ++call)
    {
        step = tls.CreateErrorState();
        const size_t before = peer.at;
        tls.ProcessHandshake(client, &step);
        FuzzRequire(KnownCode(step.code));
        if (step.code != static_cast<uint32_t>(TlsErrorCode::kWouldBlock) || peer.at == before)
            break;
    }
    if (step.code == 0)
    {
        TlsErrorState io = tls.CreateErrorState();
        FuzzRequire(tls.GetProtocol(client, &io) != TlsProtocol::kInvalid);
        uint8_t buffer[256];
        tls.Read(client, buffer, sizeof buffer, &io);
        FuzzRequire(KnownCode(io.code));
        io = tls.CreateErrorState();
        tls.Write(client, buffer, sizeof buffer, &io);
        FuzzRequire(KnownCode(io.code));
    }
    tls.FreeContext(client);
    return 0;
}
