// The TLS interface through its table, with keys and certificates made at test time: the error
// state, PEM text and certificate lists, keys with and without a password, random bytes in pieces,
// verification against given roots and against a trust bundle, and client and server contexts
// handshaking over memory, moving 1 MB and closing.

#include <gtest/gtest.h>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_ciphersuites.h>
#include <mbedtls/x509_crt.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Modules/DurezWebRequest/Public/Tests/TlsTestCertificates.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"
#include "ScriptingRuntime/TlsHook.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
const TlsInterface& T()
{
    return GetTlsInterface();
}

uint32_t Code(TlsErrorCode code)
{
    return static_cast<uint32_t>(code);
}

// A certificate list freed with the test.
struct List
{
    TlsX509List* list = nullptr;
    List()
    {
        TlsErrorState state = TlsErrorStateInit();
        list = T().CreateCertificateList(&state);
    }
    explicit List(std::initializer_list<const TlsBytes*> ders) : List()
    {
        for (const TlsBytes* der : ders)
        {
            TlsErrorState state = TlsErrorStateInit();
            T().AppendCertificateDer(list, der->data(), der->size(), &state);
            EXPECT_EQ(state.code, 0u);
        }
    }
    ~List() { T().FreeCertificateList(list); }
    TlsCertificateListRef Ref() const
    {
        TlsErrorState state = TlsErrorStateInit();
        return T().GetCertificateListRef(list, &state);
    }
};

struct Key
{
    TlsKey* key = nullptr;
    explicit Key(const TlsBytes& der)
    {
        TlsErrorState state = TlsErrorStateInit();
        key = T().ParseKeyDer(der.data(), der.size(), nullptr, 0, &state);
        EXPECT_EQ(state.code, 0u);
    }
    ~Key() { T().FreeKey(key); }
    TlsKeyRef Ref() const
    {
        TlsErrorState state = TlsErrorStateInit();
        return T().GetKeyRef(key, &state);
    }
};

TlsBytes Export(TlsCertificateRef ref)
{
    TlsErrorState state = TlsErrorStateInit();
    TlsBytes der(T().ExportCertificateDer(ref, nullptr, 0, &state));
    T().ExportCertificateDer(ref, der.data(), der.size(), &state);
    EXPECT_EQ(state.code, 0u);
    return der;
}

// A test authority and the certificates it and others sign; made once per process.
struct Pki
{
    TlsBytes caKey = MakeTlsTestKey(TlsTestKeyKind::kEcP256);
    TlsBytes serverKey = MakeTlsTestKey(TlsTestKeyKind::kEcP256);
    TlsBytes clientKey = MakeTlsTestKey(TlsTestKeyKind::kEcP256);
    TlsBytes ca = MakeTlsTestCertificate({"CN=Test Root", "CN=Test Root", &caKey, &caKey, true});
    TlsBytes server = MakeTlsTestCertificate(
        {"CN=tls.test", "CN=Test Root", &serverKey, &caKey, false, MBEDTLS_MD_SHA256, 2});
    TlsBytes client = MakeTlsTestCertificate(
        {"CN=client.test", "CN=Test Root", &clientKey, &caKey, false, MBEDTLS_MD_SHA256, 3});
    TlsBytes selfSigned = MakeTlsTestCertificate(
        {"CN=tls.test", "CN=tls.test", &serverKey, &serverKey, false, MBEDTLS_MD_SHA256, 4});
    bool Made() const
    {
        return !caKey.empty() && !serverKey.empty() && !clientKey.empty() && !ca.empty() && !server.empty() &&
               !client.empty() && !selfSigned.empty();
    }
};
const Pki& TestPki()
{
    static const Pki s_Pki;
    return s_Pki;
}

// A client and a server context over two memory queues.
struct Connection
{
    TlsMemoryPipe toServer;
    TlsMemoryPipe toClient;
    TlsMemoryEnd clientEnd{&toClient, &toServer};
    TlsMemoryEnd serverEnd{&toServer, &toClient};
    TlsContext* client = nullptr;
    TlsContext* server = nullptr;
    TlsErrorState clientState = TlsErrorStateInit();
    TlsErrorState serverState = TlsErrorStateInit();
    TlsVerifyResult clientResult = kTlsVerifyNotDone;
    TlsVerifyResult serverResult = kTlsVerifyNotDone;

    Connection(TlsCertificateListRef chain, TlsKeyRef key, const char* name = "tls.test")
    {
        TlsErrorState state = TlsErrorStateInit();
        client = T().CreateClientContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &TlsMemoryWrite,
                                         &TlsMemoryRead, &clientEnd, name, std::strlen(name), &state);
        server = T().CreateServerContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &TlsMemoryWrite,
                                         &TlsMemoryRead, &serverEnd, chain, key, &state);
        EXPECT_EQ(state.code, 0u);
    }
    ~Connection()
    {
        T().FreeContext(client);
        T().FreeContext(server);
    }

    // Both sides step in turns until both are done or one fails with more than "call again".
    bool Handshake()
    {
        for (int round = 0; round < 100; ++round)
        {
            clientState = TlsErrorStateInit();
            clientResult = T().ProcessHandshake(client, &clientState);
            serverState = TlsErrorStateInit();
            serverResult = T().ProcessHandshake(server, &serverState);
            const auto waiting = [](const TlsErrorState& s)
            { return s.code == Code(TlsErrorCode::kWouldBlock); };
            if ((clientState.code != 0 && !waiting(clientState)) ||
                (serverState.code != 0 && !waiting(serverState)))
                return false;
            if (clientState.code == 0 && serverState.code == 0)
                return true;
        }
        return false;
    }
};

// A handshake verify callback: the peer's chain against the given roots and name.
struct RootsCheck
{
    RootsCheck(TlsCertificateListRef r, const char* n) : roots(r), name(n) {}
    TlsCertificateListRef roots;
    const char* name;
    int calls = 0;
    TlsBytes leaf;
};
TlsVerifyResult VerifyAgainstRoots(void* data, TlsCertificateListRef chain, TlsErrorState* state)
{
    auto* check = static_cast<RootsCheck*>(data);
    ++check->calls;
    TlsErrorState exportState = TlsErrorStateInit();
    check->leaf.resize(T().ExportCertificateDer(chain, nullptr, 0, &exportState));
    T().ExportCertificateDer(chain, check->leaf.data(), check->leaf.size(), &exportState);
    return T().VerifyWithRoots(chain, check->roots, check->name, check->name ? std::strlen(check->name) : 0,
                               nullptr, nullptr, state);
}

// Points the system trust at a bundle holding the given certificates until the guard goes.
struct TrustBundleGuard
{
    TemporaryDirectory folder{"tls-bundle"};
    explicit TrustBundleGuard(const TlsBytes& root)
    {
        TlsSetSystemTrustBundle(folder.Write("bundle.pem", TlsTestPem(root, "CERTIFICATE")).c_str());
    }
    ~TrustBundleGuard() { TlsSetSystemTrustBundle(nullptr); }
};

class TlsTableTest : public ::testing::Test
{
protected:
    // Made before the first test's memory count starts; kept for the process.
    static void SetUpTestSuite() { TestPki(); }
    void SetUp() override { ASSERT_TRUE(TestPki().Made()) << "the test keys and certificates were not made"; }
};
} // namespace

TEST(TlsTable, HeaderAndInstallIntoTheRuntimeHook)
{
    const TlsInterface& table = T();
    EXPECT_EQ(table.invalidRef, 1u);
    EXPECT_EQ(table.minimumProtocol, 0u);
    EXPECT_EQ(table.maximumProtocol, 2u);
    EXPECT_EQ(&GetTlsInterface(), &table) << "one table, never rebuilt";
    InstallTlsInterface();
    EXPECT_EQ(scripting::GetTlsHook(), static_cast<const void*>(&table));
}

TEST(TlsTable, RaiseErrorKeepsTheFirstCode)
{
    TlsErrorState state = T().CreateErrorState();
    EXPECT_EQ(state.magic, kTlsErrorStateMagic);
    EXPECT_EQ(state.code, 0u);
    EXPECT_EQ(state.reserved, 0u);
    T().RaiseError(&state, TlsErrorCode::kInvalidPassword);
    T().RaiseError(&state, TlsErrorCode::kInternalError);
    EXPECT_EQ(state.code, Code(TlsErrorCode::kInvalidPassword));
    EXPECT_EQ(state.reserved, 0u);
    TlsErrorState foreign{0x12345678, 0, 0};
    T().RaiseError(&foreign, TlsErrorCode::kInternalError);
    EXPECT_EQ(foreign.code, 0u) << "a state without the magic is not written";
    T().RaiseError(nullptr, TlsErrorCode::kInternalError);
}

TEST_F(TlsTableTest, ProtocolArgumentsAreChecked)
{
    TlsMemoryPipe a, b;
    TlsMemoryEnd end{&a, &b};
    struct Case
    {
        TlsProtocol minimum;
        TlsProtocol maximum;
        bool callbacks;
        uint32_t code;
        uint64_t reserved;
    } cases[] = {
        {TlsProtocol::kTls12, TlsProtocol::kTls11, true, 1, 0},
        {TlsProtocol::kTls10, TlsProtocol::kInvalid, true, 1, 3},
        {TlsProtocol::kInvalid, static_cast<TlsProtocol>(7), true, 1, 3},
        {TlsProtocol::kTls10, TlsProtocol::kTls12, false, 1, 0},
        {TlsProtocol::kTls11, TlsProtocol::kTls11, true, 0, 0},
    };
    Key key(TestPki().serverKey);
    List chain({&TestPki().server});
    for (const Case& c : cases)
    {
        for (bool server : {false, true})
        {
            TlsErrorState state = TlsErrorStateInit();
            TlsWriteCallback write = c.callbacks ? &TlsMemoryWrite : nullptr;
            TlsContext* context = server
                                      ? T().CreateServerContext(c.minimum, c.maximum, write, &TlsMemoryRead,
                                                                &end, chain.Ref(), key.Ref(), &state)
                                      : T().CreateClientContext(c.minimum, c.maximum, write, &TlsMemoryRead,
                                                                &end, "a", 1, &state);
            EXPECT_EQ(state.code, c.code)
                << unsigned(c.minimum) << "-" << unsigned(c.maximum) << " server " << server;
            EXPECT_EQ(state.reserved, c.reserved) << unsigned(c.minimum) << "-" << unsigned(c.maximum);
            EXPECT_EQ(context != nullptr, c.code == 0);
            T().FreeContext(context);
        }
    }
    // A server needs a chain and a key; a name with a zero inside is refused.
    for (TlsCertificateListRef badChain : {kTlsInvalidRef, chain.Ref()})
    {
        TlsErrorState state = TlsErrorStateInit();
        EXPECT_EQ(T().CreateServerContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &TlsMemoryWrite,
                                          &TlsMemoryRead, &end, badChain,
                                          badChain == kTlsInvalidRef ? key.Ref() : kTlsInvalidRef, &state),
                  nullptr);
        EXPECT_EQ(state.code, 1u);
    }
    TlsErrorState state = TlsErrorStateInit();
    EXPECT_EQ(T().CreateClientContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &TlsMemoryWrite,
                                      &TlsMemoryRead, &end, "good.test\0.evil", 15, &state),
              nullptr);
    EXPECT_EQ(state.code, 1u);
}

TEST_F(TlsTableTest, PemBlocksAppendUntilTheDamagedOne)
{
    const std::string first = TlsTestPem(TestPki().ca, "CERTIFICATE");
    std::string damaged = TlsTestPem(TestPki().server, "CERTIFICATE");
    damaged[40] = '*'; // inside the base64
    const std::string good2 = first + TlsTestPem(TestPki().server, "CERTIFICATE");
    const std::string shortBlock = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    const std::string tiny = "-----BEGIN CERTIFICATE-----\nMI=\n-----END CERTIFICATE-----\n";
    const std::string unended = "-----BEGIN CERTIFICATE-----\n" + first.substr(28, 64) + "\n";
    struct Case
    {
        const char* name;
        std::string text;
        size_t appended;
        uint32_t code;
    } cases[] = {
        {"two blocks, the second damaged", first + damaged, 1, 2},
        {"two good blocks", good2, 2, 0},
        {"blanks and line ends", " \n\t\r\n  \v\f\n", 0, 0},
        {"text without a block", "hello\n", 0, 2},
        {"a block of three base64 characters", tiny, 0, 1},
        {"a block that is no certificate", shortBlock, 0, 2},
        {"a block without its end", unended, 0, 2},
        {"a good block after a damaged one", damaged + first, 1, 2},
    };
    for (const Case& c : cases)
    {
        List list;
        TlsErrorState state = TlsErrorStateInit();
        EXPECT_EQ(T().AppendCertificatePem(list.list, c.text.data(), c.text.size(), &state), c.appended)
            << c.name;
        EXPECT_EQ(state.code, c.code) << c.name;
        // Exactly the appended certificates are in the list, byte for byte.
        TlsErrorState listState = TlsErrorStateInit();
        for (size_t i = 0; i < c.appended; ++i)
            EXPECT_NE(T().GetCertificateFromList(list.Ref(), i, &listState), kTlsInvalidRef) << c.name;
        EXPECT_EQ(T().GetCertificateFromList(list.Ref(), c.appended, &listState), kTlsInvalidRef) << c.name;
        EXPECT_EQ(listState.code, 0u);
    }
    // The damaged block's own error (an invalid base64 character) is what the state keeps.
    List list;
    TlsErrorState state = TlsErrorStateInit();
    const std::string text = first + damaged;
    T().AppendCertificatePem(list.list, text.data(), text.size(), &state);
    EXPECT_EQ(static_cast<int64_t>(state.reserved), -0x002C);
    TlsErrorState listState = TlsErrorStateInit();
    EXPECT_EQ(Export(T().GetCertificateFromList(list.Ref(), 0, &listState)), TestPki().ca);
}

TEST_F(TlsTableTest, CertificateListsIndexAndExport)
{
    List list({&TestPki().ca, &TestPki().server});
    TlsErrorState state = TlsErrorStateInit();
    EXPECT_EQ(Export(T().GetCertificateFromList(list.Ref(), 0, &state)), TestPki().ca);
    EXPECT_EQ(Export(T().GetCertificateFromList(list.Ref(), 1, &state)), TestPki().server);
    EXPECT_EQ(T().GetCertificateFromList(list.Ref(), 5, &state), kTlsInvalidRef);
    EXPECT_EQ(state.code, 0u) << "an index past the end is no error";
    List empty;
    EXPECT_EQ(T().GetCertificateFromList(empty.Ref(), 0, &state), kTlsInvalidRef);
    EXPECT_EQ(state.code, 0u);

    // Appending by reference copies the certificate; the copy survives its source list.
    List copy;
    {
        List source({&TestPki().client});
        T().AppendCertificate(copy.list, T().GetCertificateFromList(source.Ref(), 0, &state), &state);
    }
    EXPECT_EQ(Export(T().GetCertificateFromList(copy.Ref(), 0, &state)), TestPki().client);

    const TlsCertificateRef ca = T().GetCertificateFromList(list.Ref(), 0, &state);
    EXPECT_EQ(T().ExportCertificateDer(ca, nullptr, 0, &state), TestPki().ca.size());
    TlsBytes small(TestPki().ca.size() - 1);
    EXPECT_EQ(T().ExportCertificateDer(ca, small.data(), small.size(), &state), 0u);
    EXPECT_EQ(state.code, Code(TlsErrorCode::kBufferOverflow));

    struct Case
    {
        const char* name;
        TlsCertificateListRef list;
        const uint8_t* der;
        size_t length;
        uint32_t code;
    } cases[] = {
        {"invalid list", kTlsInvalidRef, nullptr, 0, 1},
        {"no bytes", list.Ref(), TestPki().ca.data(), 0, 1},
        {"a byte after the certificate", list.Ref(), nullptr, 0, 2},
    };
    TlsBytes trailing = TestPki().ca;
    trailing.push_back(0);
    cases[2].der = trailing.data();
    cases[2].length = trailing.size();
    for (const Case& c : cases)
    {
        TlsErrorState s = TlsErrorStateInit();
        if (c.list == kTlsInvalidRef)
            EXPECT_EQ(T().GetCertificateFromList(c.list, 0, &s), kTlsInvalidRef);
        else
            T().AppendCertificateDer(list.list, c.der, c.length, &s);
        EXPECT_EQ(s.code, c.code) << c.name;
    }
    EXPECT_EQ(T().GetCertificateFromList(list.Ref(), 2, &state), kTlsInvalidRef)
        << "nothing refused was kept";
}

TEST_F(TlsTableTest, KeysParseAndAnEncryptedOneNeedsItsPassword)
{
    // A fixed key, salt and IV: a wrong password's decryption then fails the same way every run
    // (about one password in 256 would otherwise decrypt to good padding and read as damaged).
    const TlsBytes plain = MakeTlsTestKey(TlsTestKeyKind::kRsa1024, 182);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(MakeTlsTestKey(TlsTestKeyKind::kRsa1024, 182), plain) << "the seeded key is the same key";
    const TlsBytes encrypted = EncryptTlsTestKey(plain, "open sesame");
    ASSERT_FALSE(encrypted.empty());
    const std::string pem = TlsTestPem(encrypted, "ENCRYPTED PRIVATE KEY");
    const std::string plainPem = TlsTestPem(plain, "RSA PRIVATE KEY");
    struct Case
    {
        const char* name;
        const std::string* text;
        const char* password;
        uint32_t code;
    } cases[] = {
        {"encrypted, no password", &pem, nullptr, 3},
        {"encrypted, empty password", &pem, "", 3},
        {"encrypted, wrong password", &pem, "open sesame!", 3},
        {"encrypted, its password", &pem, "open sesame", 0},
        {"plain, no password", &plainPem, nullptr, 0},
        {"plain, a password", &plainPem, "ignored", 0},
    };
    for (const Case& c : cases)
    {
        TlsErrorState state = TlsErrorStateInit();
        TlsKey* key = T().ParseKeyPem(c.text->data(), c.text->size(), c.password,
                                      c.password ? std::strlen(c.password) : 0, &state);
        EXPECT_EQ(state.code, c.code) << c.name;
        EXPECT_EQ(key != nullptr, c.code == 0) << c.name;
        if (key != nullptr)
        {
            // The key read is the key written: its DER is the same bytes.
            auto* pk =
                reinterpret_cast<mbedtls_pk_context*>(static_cast<uintptr_t>(T().GetKeyRef(key, &state)));
            unsigned char buffer[2048];
            const int written = mbedtls_pk_write_key_der(pk, buffer, sizeof buffer);
            ASSERT_GT(written, 0) << c.name;
            EXPECT_EQ(TlsBytes(buffer + sizeof buffer - written, buffer + sizeof buffer), plain) << c.name;
        }
        T().FreeKey(key);
    }
    // The DER form, damaged bytes, and no bytes.
    TlsErrorState state = TlsErrorStateInit();
    TlsKey* key = T().ParseKeyDer(encrypted.data(), encrypted.size(), nullptr, 0, &state);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(state.code, 3u);
    TlsBytes damaged = plain;
    damaged[damaged.size() / 2] ^= 0x5A;
    damaged.resize(damaged.size() - 3);
    state = TlsErrorStateInit();
    EXPECT_EQ(T().ParseKeyDer(damaged.data(), damaged.size(), nullptr, 0, &state), nullptr);
    EXPECT_EQ(state.code, 2u);
    EXPECT_NE(state.reserved, 0u) << "the library's code";
    state = TlsErrorStateInit();
    EXPECT_EQ(T().ParseKeyDer(plain.data(), 0, nullptr, 0, &state), nullptr);
    EXPECT_EQ(state.code, 1u);
    state = TlsErrorStateInit();
    EXPECT_EQ(T().GetKeyRef(nullptr, &state), kTlsInvalidRef);
    EXPECT_EQ(state.code, 1u);
}

namespace
{
struct Draws
{
    std::vector<size_t> sizes;
    int failAt = -1;
    int failure = 0;
};
int RecordDraw(void* data, unsigned char* output, size_t length)
{
    auto* draws = static_cast<Draws*>(data);
    if (length > kTlsRandomPieceSize)
        return MBEDTLS_ERR_CTR_DRBG_REQUEST_TOO_BIG; // as the generator answers
    if (static_cast<int>(draws->sizes.size()) == draws->failAt)
        return draws->failure;
    std::memset(output, static_cast<int>(draws->sizes.size() + 1), length);
    draws->sizes.push_back(length);
    return 0;
}
} // namespace

TEST(TlsRandom, BytesAreDrawnInPiecesOf1024)
{
    Draws draws;
    TlsBytes buffer(2500, 0);
    TlsErrorState state = TlsErrorStateInit();
    TlsGenerateRandomBytesWith(&RecordDraw, &draws, buffer.data(), buffer.size(), &state);
    EXPECT_EQ(state.code, 0u);
    EXPECT_EQ(draws.sizes, (std::vector<size_t>{1024, 1024, 452}));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1023], 1);
    EXPECT_EQ(buffer[1024], 2);
    EXPECT_EQ(buffer[2048], 3);
    EXPECT_EQ(buffer[2499], 3);

    struct Case
    {
        int failure;
        uint32_t code;
    } cases[] = {
        {MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED, 9},
        {MBEDTLS_ERR_CTR_DRBG_REQUEST_TOO_BIG, 9},
        {MBEDTLS_ERR_CTR_DRBG_FILE_IO_ERROR, 7},
    };
    for (const Case& c : cases)
    {
        Draws failing;
        failing.failAt = 1;
        failing.failure = c.failure;
        state = TlsErrorStateInit();
        TlsGenerateRandomBytesWith(&RecordDraw, &failing, buffer.data(), buffer.size(), &state);
        EXPECT_EQ(state.code, c.code);
        EXPECT_EQ(static_cast<int64_t>(state.reserved), c.failure);
        EXPECT_EQ(failing.sizes.size(), 1u) << "no draw after a failure";
    }

    // The table's generator: 2500 bytes filled (two fills differ), a null buffer refused.
    TlsBytes first(2500, 0), second(2500, 0);
    state = TlsErrorStateInit();
    T().GenerateRandomBytes(first.data(), first.size(), &state);
    T().GenerateRandomBytes(second.data(), second.size(), &state);
    EXPECT_EQ(state.code, 0u);
    EXPECT_NE(first, second);
    EXPECT_NE(first, TlsBytes(2500, 0));
    T().GenerateRandomBytes(nullptr, 10, &state);
    EXPECT_EQ(state.code, 1u);
}

TEST_F(TlsTableTest, VerificationRefusesWeakAndUntrustedChains)
{
    const Pki& pki = TestPki();
    const TlsBytes rsa1024 = MakeTlsTestKey(TlsTestKeyKind::kRsa1024);
    const TlsBytes weakKeyLeaf = MakeTlsTestCertificate(
        {"CN=tls.test", "CN=Test Root", &rsa1024, &pki.caKey, false, MBEDTLS_MD_SHA256, 5});
    const TlsBytes sha1Leaf = MakeTlsTestCertificate(
        {"CN=tls.test", "CN=Test Root", &pki.serverKey, &pki.caKey, false, MBEDTLS_MD_SHA1, 6});
    const TlsBytes rsa1024CaKey = MakeTlsTestKey(TlsTestKeyKind::kRsa1024);
    const TlsBytes weakCa =
        MakeTlsTestCertificate({"CN=Weak Root", "CN=Weak Root", &rsa1024CaKey, &rsa1024CaKey, true});
    const TlsBytes weakCaLeaf = MakeTlsTestCertificate(
        {"CN=tls.test", "CN=Weak Root", &pki.serverKey, &rsa1024CaKey, false, MBEDTLS_MD_SHA256, 7});
    ASSERT_FALSE(rsa1024.empty() || weakKeyLeaf.empty() || sha1Leaf.empty() || weakCa.empty() ||
                 weakCaLeaf.empty());

    List roots({&pki.ca, &weakCa});
    List none;
    struct Case
    {
        const char* name;
        const TlsBytes* leaf;
        const List* roots;
        const char* host;
        TlsVerifyResult result;
    } cases[] = {
        {"signed by the root", &pki.server, &roots, "tls.test", kTlsVerifySuccess},
        {"no name to check", &pki.server, &roots, nullptr, kTlsVerifySuccess},
        {"another name", &pki.server, &roots, "other.test", kTlsVerifyNameMismatch},
        {"no roots", &pki.server, &none, "tls.test", kTlsVerifyNotTrusted},
        {"self-signed", &pki.selfSigned, &roots, "tls.test", kTlsVerifyNotTrusted},
        {"signed with SHA-1", &sha1Leaf, &roots, "tls.test", kTlsVerifyOtherFailure},
        {"an RSA-1024 key", &weakKeyLeaf, &roots, "tls.test", kTlsVerifyOtherFailure},
        {"under an RSA-1024 root", &weakCaLeaf, &roots, "tls.test", kTlsVerifyOtherFailure},
    };
    for (const Case& c : cases)
    {
        List chain({c.leaf});
        TlsErrorState state = TlsErrorStateInit();
        const TlsVerifyResult result = T().VerifyWithRoots(
            chain.Ref(), c.roots->Ref(), c.host, c.host ? std::strlen(c.host) : 0, nullptr, nullptr, &state);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(state.code, 0u) << c.name;
    }

    // The system trust: a bundle holding the test root trusts its chain and nothing else.
    TrustBundleGuard bundle(pki.ca);
    for (const Case& c : cases)
    {
        if (c.roots != &roots)
            continue;
        List chain({c.leaf});
        TlsErrorState state = TlsErrorStateInit();
        const TlsVerifyResult result = T().VerifyWithSystemRoots(
            chain.Ref(), c.host, c.host ? std::strlen(c.host) : 0, nullptr, nullptr, &state);
        const TlsVerifyResult expected = c.leaf == &weakCaLeaf ? kTlsVerifyNotTrusted : c.result;
        EXPECT_EQ(result, expected) << "system trust: " << c.name;
        EXPECT_EQ(state.code, 0u) << c.name;
    }
    // A peer that sends the root along is still trusted through the bundle's copy.
    {
        List chain({&pki.server, &pki.ca});
        TlsErrorState state = TlsErrorStateInit();
        EXPECT_EQ(T().VerifyWithSystemRoots(chain.Ref(), "tls.test", 8, nullptr, nullptr, &state),
                  kTlsVerifySuccess);
    }
    // A bundle that cannot be read trusts nothing and says so.
    TlsSetSystemTrustBundle((bundle.folder.Path() + "/missing.pem").c_str());
    List chain({&pki.server});
    TlsErrorState state = TlsErrorStateInit();
    EXPECT_EQ(T().VerifyWithSystemRoots(chain.Ref(), "tls.test", 8, nullptr, nullptr, &state),
              kTlsVerifyFatal);
    EXPECT_EQ(state.code, Code(TlsErrorCode::kInternalError));
}

namespace
{
struct CallbackLog
{
    std::vector<TlsVerifyResult> seen;
    TlsVerifyResult answer = kTlsVerifySuccess;
    bool raise = false;
};
TlsVerifyResult PerCertificate(void* data, TlsCertificateRef, TlsVerifyResult result, TlsErrorState* state)
{
    auto* log = static_cast<CallbackLog*>(data);
    log->seen.push_back(result);
    if (log->raise)
        TlsErrorStateRaise(state, TlsErrorCode::kInvalidArgument);
    return log->answer;
}
} // namespace

TEST_F(TlsTableTest, AVerifyCallbackSeesEachCertificateAndDecides)
{
    const Pki& pki = TestPki();
    List chain({&pki.server});
    List roots({&pki.ca});
    struct Case
    {
        const char* name;
        TlsVerifyResult answer;
        bool raise;
        TlsVerifyResult result;
        uint32_t code;
    } cases[] = {
        {"accepts", kTlsVerifySuccess, false, kTlsVerifySuccess, 0},
        {"names a failure", kTlsVerifyRevoked, false, kTlsVerifyRevoked, 0},
        {"answers fatal", kTlsVerifyFatal, false, kTlsVerifyFatal, Code(TlsErrorCode::kVerificationAborted)},
        {"raises", kTlsVerifySuccess, true, kTlsVerifyFatal, 1},
    };
    for (const Case& c : cases)
    {
        CallbackLog log;
        log.answer = c.answer;
        log.raise = c.raise;
        TlsErrorState state = TlsErrorStateInit();
        EXPECT_EQ(
            T().VerifyWithRoots(chain.Ref(), roots.Ref(), "other.test", 10, &PerCertificate, &log, &state),
            c.result)
            << c.name;
        EXPECT_EQ(state.code, c.code) << c.name;
        if (c.raise)
        {
            EXPECT_EQ(log.seen.size(), 1u) << "an error stops the verification at the first certificate";
            continue;
        }
        // The root, then the leaf, with the library's own verdict: the leaf's name does not match.
        EXPECT_EQ(log.seen, (std::vector<TlsVerifyResult>{kTlsVerifySuccess, kTlsVerifyNameMismatch}))
            << c.name;
    }
}

TEST_F(TlsTableTest, ContextsHandshakeMoveAMegabyteAndClose)
{
    const Pki& pki = TestPki();
    Key key(pki.serverKey);
    List chain({&pki.server});
    List roots({&pki.ca});
    Connection connection(chain.Ref(), key.Ref());
    ASSERT_NE(connection.client, nullptr);
    ASSERT_NE(connection.server, nullptr);
    RootsCheck check{roots.Ref(), "tls.test"};
    TlsErrorState state = TlsErrorStateInit();
    T().SetVerifyCallback(connection.client, &VerifyAgainstRoots, &check, &state);

    // Nothing moves before the handshake.
    uint8_t byte = 0;
    EXPECT_EQ(T().Read(connection.client, &byte, 1, &state), 0u);
    EXPECT_EQ(state.code, Code(TlsErrorCode::kInvalidState));
    state = TlsErrorStateInit();
    EXPECT_EQ(T().GetCipherSuite(connection.client, &state), kTlsInvalidCipherSuite);
    EXPECT_EQ(state.code, Code(TlsErrorCode::kInvalidState));

    ASSERT_TRUE(connection.Handshake())
        << "client code " << connection.clientState.code << " server code " << connection.serverState.code
        << " (library -0x" << std::hex << -static_cast<int64_t>(connection.serverState.reserved) << ")";
    EXPECT_EQ(connection.clientResult, kTlsVerifySuccess);
    EXPECT_EQ(connection.serverResult, kTlsVerifyNotDone) << "the server asked for no certificate";
    EXPECT_EQ(check.calls, 1);
    EXPECT_EQ(check.leaf, pki.server) << "the verify callback is given the peer's chain";
    state = TlsErrorStateInit();
    EXPECT_EQ(T().GetProtocol(connection.client, &state), TlsProtocol::kTls12);
    const uint32_t suite = T().GetCipherSuite(connection.client, &state);
    EXPECT_NE(suite, kTlsInvalidCipherSuite);
    EXPECT_EQ(T().GetCipherSuite(connection.server, &state), suite);
    EXPECT_EQ(state.code, 0u);

    // 1 MB from the client, read as it arrives, then an answer the other way.
    TlsBytes sent(1 << 20);
    TlsErrorState randomState = TlsErrorStateInit();
    T().GenerateRandomBytes(sent.data(), sent.size(), &randomState);
    TlsBytes received;
    TlsBytes buffer(20000);
    size_t offset = 0;
    for (int guard = 0; offset < sent.size() && guard < 10000; ++guard)
    {
        TlsErrorState writeState = TlsErrorStateInit();
        offset += T().Write(connection.client, sent.data() + offset, sent.size() - offset, &writeState);
        ASSERT_EQ(writeState.code, 0u);
        for (;;)
        {
            TlsErrorState readState = TlsErrorStateInit();
            const size_t n = T().Read(connection.server, buffer.data(), buffer.size(), &readState);
            received.insert(received.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(n));
            if (readState.code == Code(TlsErrorCode::kWouldBlock))
                break;
            ASSERT_EQ(readState.code, 0u);
        }
    }
    EXPECT_EQ(offset, sent.size());
    EXPECT_TRUE(received == sent) << "received " << received.size() << " bytes";
    const std::string answer = "thanks";
    state = TlsErrorStateInit();
    EXPECT_EQ(
        T().Write(connection.server, reinterpret_cast<const uint8_t*>(answer.data()), answer.size(), &state),
        answer.size());
    EXPECT_EQ(T().Read(connection.client, buffer.data(), buffer.size(), &state), answer.size());
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), answer);
    EXPECT_EQ(T().Write(connection.client, buffer.data(), 0, &state), 0u) << "a length of 0 moves nothing";

    // The client closes; the server reads the close, and every later use is refused.
    EXPECT_TRUE(T().NotifyClose(connection.client, &state));
    EXPECT_EQ(state.code, 0u);
    for (int i = 0; i < 2; ++i)
    {
        TlsErrorState readState = TlsErrorStateInit();
        EXPECT_EQ(T().Read(connection.server, buffer.data(), buffer.size(), &readState), 0u);
        EXPECT_EQ(readState.code, Code(TlsErrorCode::kStreamClosed)) << "read " << i;
    }
    for (TlsContext* context : {connection.client, connection.server})
    {
        TlsErrorState closedState = TlsErrorStateInit();
        EXPECT_EQ(T().Write(context, buffer.data(), 1, &closedState), 0u);
        EXPECT_EQ(closedState.code, Code(TlsErrorCode::kStreamClosed));
    }
}

TEST_F(TlsTableTest, TheDefaultVerificationUsesTheSystemTrust)
{
    const Pki& pki = TestPki();
    TrustBundleGuard bundle(pki.ca);
    Key key(pki.serverKey);
    struct Case
    {
        const char* name;
        const TlsBytes* leaf;
        const char* host;
        bool accepted;
    } cases[] = {
        {"a chain to the bundle's root", &pki.server, "tls.test", true},
        {"a self-signed server", &pki.selfSigned, "tls.test", false},
        {"another host's certificate", &pki.server, "other.test", false},
    };
    for (const Case& c : cases)
    {
        List chain({c.leaf});
        Connection connection(chain.Ref(), key.Ref(), c.host);
        EXPECT_EQ(connection.Handshake(), c.accepted) << c.name;
        if (c.accepted)
            EXPECT_EQ(connection.clientResult, kTlsVerifySuccess) << c.name;
        else
        {
            EXPECT_EQ(connection.clientResult, kTlsVerifyFatal) << c.name;
            EXPECT_EQ(connection.clientState.code, Code(TlsErrorCode::kInternalError)) << c.name;
            TlsErrorState state = TlsErrorStateInit();
            uint8_t byte = 0;
            EXPECT_EQ(T().Write(connection.client, &byte, 1, &state), 0u);
            EXPECT_EQ(state.code, Code(TlsErrorCode::kInvalidState))
                << c.name << ": a refused peer gets nothing";
            // A failed handshake stays failed, whatever arrives later.
            state = TlsErrorStateInit();
            EXPECT_EQ(T().ProcessHandshake(connection.client, &state), kTlsVerifyFatal) << c.name;
            EXPECT_EQ(state.code, Code(TlsErrorCode::kInternalError)) << c.name;
            EXPECT_EQ(state.reserved, connection.clientState.reserved) << c.name;
        }
    }
}

namespace
{
struct Presented
{
    Presented(TlsCertificateListRef c, TlsKeyRef k) : chain(c), key(k) {}
    TlsCertificateListRef chain;
    TlsKeyRef key;
    int calls = 0;
    std::string name;
};
void PresentCertificate(void* data, TlsContext*, const char* name, size_t length, const void* reserved,
                        size_t reservedLength, TlsCertificateListRef* chain, TlsKeyRef* key, TlsErrorState*)
{
    auto* presented = static_cast<Presented*>(data);
    ++presented->calls;
    presented->name.assign(name != nullptr ? name : "", length);
    EXPECT_EQ(reserved, nullptr);
    EXPECT_EQ(reservedLength, 0u);
    *chain = presented->chain;
    *key = presented->key;
}

void CountTrace(void* data, TlsContext*, const char* text, size_t length)
{
    auto* lines = static_cast<size_t*>(data);
    if (text != nullptr && length == std::strlen(text))
        ++*lines;
}
} // namespace

TEST_F(TlsTableTest, ClientAuthenticationAndTheCertificateCallbacks)
{
    const Pki& pki = TestPki();
    Key serverKey(pki.serverKey);
    Key clientKey(pki.clientKey);
    List serverChain({&pki.selfSigned}); // replaced through the server-name callback
    List namedChain({&pki.server});
    List clientChain({&pki.client});
    List roots({&pki.ca});
    Connection connection(serverChain.Ref(), serverKey.Ref());
    TlsErrorState state = TlsErrorStateInit();
    T().RequireClientAuthentication(connection.client, roots.Ref(), &state);
    EXPECT_EQ(state.code, 1u) << "a client context cannot ask for client certificates";
    state = TlsErrorStateInit();
    T().RequireClientAuthentication(connection.server, roots.Ref(), &state);
    RootsCheck clientCheck{roots.Ref(), "tls.test"};
    RootsCheck serverCheck{roots.Ref(), "client.test"};
    T().SetVerifyCallback(connection.client, &VerifyAgainstRoots, &clientCheck, &state);
    T().SetVerifyCallback(connection.server, &VerifyAgainstRoots, &serverCheck, &state);
    Presented byName{namedChain.Ref(), serverKey.Ref()};
    Presented asClient{clientChain.Ref(), clientKey.Ref()};
    T().SetCertificateCallback(connection.server, &PresentCertificate, &byName, &state);
    T().SetCertificateCallback(connection.client, &PresentCertificate, &asClient, &state);
    size_t traceLines = 0;
    T().SetTraceCallback(connection.client, &CountTrace, &traceLines, &state);
    ASSERT_EQ(state.code, 0u);

    ASSERT_TRUE(connection.Handshake())
        << "client code " << connection.clientState.code << " server code " << connection.serverState.code
        << " (library -0x" << std::hex << -static_cast<int64_t>(connection.serverState.reserved) << ")";
    EXPECT_EQ(connection.clientResult, kTlsVerifySuccess);
    EXPECT_EQ(connection.serverResult, kTlsVerifySuccess);
    EXPECT_EQ(byName.calls, 1);
    EXPECT_EQ(byName.name, "tls.test");
    EXPECT_EQ(clientCheck.leaf, pki.server) << "the certificate the server-name callback chose";
    EXPECT_EQ(asClient.calls, 1);
    EXPECT_EQ(serverCheck.leaf, pki.client) << "the client's certificate reached the server";
    EXPECT_GT(traceLines, 0u);
}

TEST_F(TlsTableTest, ACertificateCallbackWithoutAChainFailsTheHandshake)
{
    const Pki& pki = TestPki();
    Key key(pki.serverKey);
    List chain({&pki.server});
    List roots({&pki.ca});
    Connection connection(chain.Ref(), key.Ref());
    TlsErrorState state = TlsErrorStateInit();
    T().RequireClientAuthentication(connection.server, roots.Ref(), &state);
    RootsCheck check{roots.Ref(), "tls.test"};
    T().SetVerifyCallback(connection.client, &VerifyAgainstRoots, &check, &state);
    Presented nothing{kTlsInvalidRef, kTlsInvalidRef};
    T().SetCertificateCallback(connection.client, &PresentCertificate, &nothing, &state);
    EXPECT_FALSE(connection.Handshake());
    EXPECT_EQ(nothing.calls, 1);
    EXPECT_EQ(connection.clientState.code, 1u);
    EXPECT_EQ(connection.clientResult, kTlsVerifyFatal);
}

TEST_F(TlsTableTest, CipherSuitesAreCheckedAndNegotiated)
{
    const Pki& pki = TestPki();
    Key key(pki.serverKey);
    List chain({&pki.server});
    List roots({&pki.ca});
    Connection connection(chain.Ref(), key.Ref());
    const uint32_t invalid[] = {MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256, kTlsInvalidCipherSuite};
    const uint32_t zero[] = {0};
    struct Case
    {
        const char* name;
        const uint32_t* suites;
        size_t count;
        uint64_t reserved;
    } cases[] = {
        {"no suites", invalid, 0, 0},
        {"the invalid suite", invalid, 2, kTlsInvalidCipherSuite},
        {"zero", zero, 1, 0},
        {"no list", nullptr, 3, 0},
    };
    for (const Case& c : cases)
    {
        TlsErrorState state = TlsErrorStateInit();
        T().SetCipherSuites(connection.client, c.suites, c.count, &state);
        EXPECT_EQ(state.code, 1u) << c.name;
        EXPECT_EQ(state.reserved, c.reserved) << c.name;
    }
    const uint32_t chosen[] = {MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384};
    TlsErrorState state = TlsErrorStateInit();
    T().SetCipherSuites(connection.client, chosen, 1, &state);
    RootsCheck check{roots.Ref(), "tls.test"};
    T().SetVerifyCallback(connection.client, &VerifyAgainstRoots, &check, &state);
    ASSERT_EQ(state.code, 0u);
    ASSERT_TRUE(connection.Handshake());
    EXPECT_EQ(T().GetCipherSuite(connection.client, &state), chosen[0]);
    EXPECT_EQ(T().GetCipherSuite(connection.server, &state), chosen[0]);
}

namespace
{
// A transport that misbehaves in one way.
enum class Fault
{
    kNone,
    kReadRaises,
    kReadClaimsMore,
    kReadBreaksTheState,
    kWriteTakesNothing,
};
struct FaultyEnd
{
    TlsMemoryEnd end;
    Fault fault;
};
size_t FaultyWrite(void* data, const uint8_t* bytes, size_t length, TlsErrorState* state)
{
    auto* faulty = static_cast<FaultyEnd*>(data);
    if (faulty->fault == Fault::kWriteTakesNothing)
        return 0;
    return TlsMemoryWrite(&faulty->end, bytes, length, state);
}
size_t FaultyRead(void* data, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    auto* faulty = static_cast<FaultyEnd*>(data);
    switch (faulty->fault)
    {
        case Fault::kReadRaises:
            TlsErrorStateRaise(state, TlsErrorCode::kInternalError);
            return 0;
        case Fault::kReadClaimsMore:
            TlsMemoryRead(&faulty->end, buffer, length, state);
            return length + 1;
        case Fault::kReadBreaksTheState:
            state->magic = 0;
            return 0;
        default:
            return TlsMemoryRead(&faulty->end, buffer, length, state);
    }
}
} // namespace

TEST_F(TlsTableTest, TransportFaultsEndTheHandshake)
{
    const Pki& pki = TestPki();
    Key key(pki.serverKey);
    List chain({&pki.server});
    struct Case
    {
        Fault fault;
        bool onServer; // the server reads the client's first flight; the client writes it
        uint32_t code;
    } cases[] = {
        {Fault::kReadRaises, true, Code(TlsErrorCode::kInternalError)},
        {Fault::kReadClaimsMore, true, Code(TlsErrorCode::kInternalError)},
        {Fault::kReadBreaksTheState, true, Code(TlsErrorCode::kInternalError)},
        {Fault::kWriteTakesNothing, false, Code(TlsErrorCode::kWouldBlock)},
    };
    for (const Case& c : cases)
    {
        TlsMemoryPipe toServer, toClient;
        FaultyEnd clientEnd{{&toClient, &toServer}, c.onServer ? Fault::kNone : c.fault};
        FaultyEnd serverEnd{{&toServer, &toClient}, c.onServer ? c.fault : Fault::kNone};
        TlsErrorState state = TlsErrorStateInit();
        TlsContext* client = T().CreateClientContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &FaultyWrite,
                                                     &FaultyRead, &clientEnd, "tls.test", 8, &state);
        TlsContext* server = T().CreateServerContext(TlsProtocol::kTls10, TlsProtocol::kTls12, &FaultyWrite,
                                                     &FaultyRead, &serverEnd, chain.Ref(), key.Ref(), &state);
        ASSERT_EQ(state.code, 0u);
        TlsErrorState clientState = TlsErrorStateInit();
        T().ProcessHandshake(client, &clientState);
        TlsErrorState serverState = TlsErrorStateInit();
        T().ProcessHandshake(server, &serverState);
        const TlsErrorState& faulted = c.onServer ? serverState : clientState;
        EXPECT_EQ(faulted.code, c.code) << int(c.fault);
        if (c.fault == Fault::kWriteTakesNothing)
            EXPECT_EQ(toServer.Pending(), 0u) << "nothing was taken, so nothing is queued";
        else
            EXPECT_EQ(static_cast<int64_t>(faulted.reserved), -1) << int(c.fault);
        T().FreeContext(client);
        T().FreeContext(server);
    }
}

TEST_F(TlsTableTest, ATransportThatEndsWithoutACloseIsAFailure)
{
    const Pki& pki = TestPki();
    Key key(pki.serverKey);
    List chain({&pki.server});
    List roots({&pki.ca});
    Connection connection(chain.Ref(), key.Ref());
    RootsCheck check{roots.Ref(), "tls.test"};
    TlsErrorState state = TlsErrorStateInit();
    T().SetVerifyCallback(connection.client, &VerifyAgainstRoots, &check, &state);
    ASSERT_TRUE(connection.Handshake());
    const uint8_t sent[] = {'a', 'b', 'c'};
    EXPECT_EQ(T().Write(connection.client, sent, sizeof sent, &state), sizeof sent);
    uint8_t buffer[16];
    EXPECT_EQ(T().Read(connection.server, buffer, sizeof buffer, &state), sizeof sent);
    ASSERT_EQ(state.code, 0u);
    connection.toServer.ended = true; // the client's side goes without its close notification
    for (int i = 0; i < 2; ++i)
    {
        TlsErrorState readState = TlsErrorStateInit();
        EXPECT_EQ(T().Read(connection.server, buffer, sizeof buffer, &readState), 0u);
        EXPECT_EQ(readState.code, Code(TlsErrorCode::kInternalError))
            << "read " << i << ": not a clean close";
        EXPECT_EQ(static_cast<int64_t>(readState.reserved), MBEDTLS_ERR_SSL_CONN_EOF) << "read " << i;
    }
}

// Connections on several threads share the random generator and the system trust bundle.
TEST_F(TlsTableTest, ConnectionsOnSeveralThreadsShareTheGeneratorAndTheTrust)
{
    const Pki& pki = TestPki();
    TrustBundleGuard bundle(pki.ca);
    Key key(pki.serverKey);
    List chain({&pki.server});
    constexpr int kThreads = 4;
    constexpr int kConnections = 3;
    int completed[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kConnections; ++i)
                {
                    Connection connection(chain.Ref(), key.Ref());
                    uint8_t random[64];
                    TlsErrorState state = TlsErrorStateInit();
                    T().GenerateRandomBytes(random, sizeof random, &state);
                    if (connection.Handshake() && connection.clientResult == kTlsVerifySuccess &&
                        state.code == 0)
                        ++completed[t];
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(completed[t], kConnections) << "thread " << t;
}
