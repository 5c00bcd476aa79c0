// PEM text, DER and key bytes from the input through the TLS interface's readers: certificate
// blocks appended to a list, keys parsed from PEM and from DER, with and without a password.
// Checks: the count never exceeds the text's begin markers; every appended certificate exports and
// reads back into a list of its own; a failure leaves one of the interface's codes and no object.
//
// Seeds are made by our own writers (keys and certificates made with mbed TLS): with
// TLS_PEM_SEED_DIR set, the target writes them into that folder and exits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/DurezWebRequest/Public/Tests/TlsTestCertificates.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"

namespace
{
// The input: a mode byte, a password length byte (0: none), the password, then the text or bytes.
enum Mode : uint8_t
{
    kCertificatePem,
    kKeyPem,
    kKeyDer,
    kModeCount,
};

bool KnownCode(uint32_t code)
{
    switch (static_cast<TlsErrorCode>(code))
    {
        case TlsErrorCode::kSuccess:
        case TlsErrorCode::kInvalidArgument:
        case TlsErrorCode::kInvalidFormat:
        case TlsErrorCode::kInvalidPassword:
        case TlsErrorCode::kBufferOverflow:
        case TlsErrorCode::kInternalError:
            return true;
        default:
            return false;
    }
}

size_t CountMarkers(std::string_view text)
{
    size_t count = 0;
    for (size_t at = text.find("-----BEGIN "); at != std::string_view::npos;
         at = text.find("-----BEGIN ", at + 1))
        ++count;
    return count;
}

std::vector<uint8_t> Record(Mode mode, const std::string& password, const std::string& body)
{
    std::vector<uint8_t> bytes{static_cast<uint8_t>(mode), static_cast<uint8_t>(password.size())};
    bytes.insert(bytes.end(), password.begin(), password.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

bool WriteSeeds(const char* folder)
{
    const TlsBytes caKey = MakeTlsTestKey(TlsTestKeyKind::kEcP256, 1);
    const TlsBytes rsaKey = MakeTlsTestKey(TlsTestKeyKind::kRsa1024, 2);
    const TlsBytes ca = MakeTlsTestCertificate({"CN=Seed Root", "CN=Seed Root", &caKey, &caKey, true});
    const TlsBytes leaf = MakeTlsTestCertificate(
        {"CN=seed.test", "CN=Seed Root", &rsaKey, &caKey, false, MBEDTLS_MD_SHA256, 2});
    if (caKey.empty() || rsaKey.empty() || ca.empty() || leaf.empty())
        return false;
    const std::string caPem = TlsTestPem(ca, "CERTIFICATE");
    std::string damaged = TlsTestPem(leaf, "CERTIFICATE");
    damaged[40] = '*';
    const std::string encrypted = TlsTestPem(EncryptTlsTestKey(rsaKey, "seed"), "ENCRYPTED PRIVATE KEY");
    const std::vector<std::vector<uint8_t>> seeds = {
        Record(kCertificatePem, "", caPem),
        Record(kCertificatePem, "", caPem + TlsTestPem(leaf, "CERTIFICATE")),
        Record(kCertificatePem, "", caPem + damaged),
        Record(kCertificatePem, "", " \n\t\r\n"),
        Record(kKeyPem, "", TlsTestPem(caKey, "EC PRIVATE KEY")),
        Record(kKeyPem, "seed", encrypted),
        Record(kKeyPem, "", encrypted),
        Record(kKeyDer, "", std::string(rsaKey.begin(), rsaKey.end())),
    };
    for (size_t i = 0; i < seeds.size(); ++i)
        FuzzWriteSeedBytes(folder, static_cast<int>(i), seeds[i]);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("TLS_PEM_SEED_DIR", &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto mode = static_cast<Mode>(data[0] % kModeCount);
    const size_t passwordLength = data[1];
    if (size - 2 < passwordLength)
        return 0;
    const char* password = reinterpret_cast<const char*>(data + 2);
    const uint8_t* body = data + 2 + passwordLength;
    const size_t bodySize = size - 2 - passwordLength;
    const char* text = reinterpret_cast<const char*>(body);
    const TlsInterface& tls = GetTlsInterface();

    TlsErrorState state = tls.CreateErrorState();
    if (mode == kCertificatePem)
    {
        TlsX509List* list = tls.CreateCertificateList(&state);
        const size_t appended = tls.AppendCertificatePem(list, text, bodySize, &state);
        FuzzRequire(KnownCode(state.code));
        FuzzRequire(appended <= CountMarkers(std::string_view(text, bodySize)));
        TlsErrorState listState = tls.CreateErrorState();
        const TlsCertificateListRef ref = tls.GetCertificateListRef(list, &listState);
        for (size_t i = 0; i <= appended; ++i)
        {
            const TlsCertificateRef certificate = tls.GetCertificateFromList(ref, i, &listState);
            FuzzRequire((certificate != kTlsInvalidRef) == (i < appended));
            if (certificate == kTlsInvalidRef)
                break;
            std::vector<uint8_t> der(tls.ExportCertificateDer(certificate, nullptr, 0, &listState));
            FuzzRequire(tls.ExportCertificateDer(certificate, der.data(), der.size(), &listState) ==
                        der.size());
            TlsErrorState readState = tls.CreateErrorState();
            TlsX509List* again = TlsX509ParseDer(der.data(), der.size(), &readState);
            FuzzRequire(again != nullptr && readState.code == 0);
            TlsX509Free(again);
        }
        FuzzRequire(listState.code == 0);
        tls.FreeCertificateList(list);
        return 0;
    }
    TlsKey* key = mode == kKeyPem ? tls.ParseKeyPem(text, bodySize, password, passwordLength, &state)
                                  : tls.ParseKeyDer(body, bodySize, password, passwordLength, &state);
    FuzzRequire(KnownCode(state.code));
    FuzzRequire((key != nullptr) == (state.code == 0));
    if (key != nullptr)
    {
        TlsErrorState refState = tls.CreateErrorState();
        FuzzRequire(tls.GetKeyRef(key, &refState) != kTlsInvalidRef);
    }
    tls.FreeKey(key);
    return 0;
}
