// The TLS interface's certificate operations over a certificate our own writer makes (mbed TLS's
// X.509 writer, a fresh EC key): one DER certificate parses, every damaged or foreign form is
// refused with its code and no list, the error state keeps its first error, and a request's
// certificate check hands only parsed certificates to its handler.

#include <gtest/gtest.h>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/LogCapture.h"

namespace
{
// A self-signed certificate for 127.0.0.1 in DER; empty when the writer failed.
std::vector<uint8_t> WriteTestCertificate()
{
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context random;
    mbedtls_pk_context key;
    mbedtls_x509write_cert writer;
    mbedtls_mpi serial;
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&random);
    mbedtls_pk_init(&key);
    mbedtls_x509write_crt_init(&writer);
    mbedtls_mpi_init(&serial);
    std::vector<uint8_t> der;
    unsigned char buffer[4096];
    int written = -1;
    if (mbedtls_ctr_drbg_seed(&random, mbedtls_entropy_func, &entropy, nullptr, 0) == 0 &&
        mbedtls_pk_setup(&key, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)) == 0 &&
        mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(key), mbedtls_ctr_drbg_random, &random) ==
            0 &&
        mbedtls_mpi_lset(&serial, 7) == 0)
    {
        mbedtls_x509write_crt_set_version(&writer, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_md_alg(&writer, MBEDTLS_MD_SHA256);
        mbedtls_x509write_crt_set_subject_key(&writer, &key);
        mbedtls_x509write_crt_set_issuer_key(&writer, &key);
        if (mbedtls_x509write_crt_set_subject_name(&writer, "CN=127.0.0.1") == 0 &&
            mbedtls_x509write_crt_set_issuer_name(&writer, "CN=127.0.0.1") == 0 &&
            mbedtls_x509write_crt_set_serial(&writer, &serial) == 0 &&
            mbedtls_x509write_crt_set_validity(&writer, "20260101000000", "20360101000000") == 0)
            written =
                mbedtls_x509write_crt_der(&writer, buffer, sizeof buffer, mbedtls_ctr_drbg_random, &random);
    }
    if (written > 0) // the writer fills the buffer's end
        der.assign(buffer + sizeof buffer - written, buffer + sizeof buffer);
    mbedtls_mpi_free(&serial);
    mbedtls_x509write_crt_free(&writer);
    mbedtls_pk_free(&key);
    mbedtls_ctr_drbg_free(&random);
    mbedtls_entropy_free(&entropy);
    return der;
}

class TlsInterfaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Certificate = WriteTestCertificate(); }
    void SetUp() override { ASSERT_FALSE(s_Certificate.empty()) << "the test certificate was not written"; }
    static std::vector<uint8_t> s_Certificate;
};
std::vector<uint8_t> TlsInterfaceTest::s_Certificate;

TEST_F(TlsInterfaceTest, ACertificateParsesAndItsReferenceDesignatesItsBytes)
{
    TlsErrorState state = TlsErrorStateInit();
    EXPECT_EQ(state.magic, kTlsErrorStateMagic);
    EXPECT_EQ(state.code, 0u);
    EXPECT_EQ(state.reserved, 0u);
    TlsX509List* list = TlsX509ParseDer(s_Certificate.data(), s_Certificate.size(), &state);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(state.code, 0u);
    const TlsCertificateRef ref = TlsX509Ref(list, &state);
    EXPECT_NE(ref, kTlsInvalidRef);
    size_t length = 0;
    const uint8_t* bytes = TlsCertificateDer(ref, length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), s_Certificate);
    TlsX509Free(list);
    TlsX509Free(nullptr);
}

TEST_F(TlsInterfaceTest, DamagedOrForeignBytesAreRefusedWithTheirCode)
{
    std::vector<uint8_t> truncated(s_Certificate.begin(), s_Certificate.end() - 1);
    std::vector<uint8_t> trailing = s_Certificate;
    trailing.push_back(0);
    std::vector<uint8_t> flipped = s_Certificate;
    flipped[flipped.size() / 3] ^= 0xFF;
    std::vector<uint8_t> twice = s_Certificate;
    twice.insert(twice.end(), s_Certificate.begin(), s_Certificate.end());
    const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    const std::vector<uint8_t> text(pem.begin(), pem.end());
    const std::vector<uint8_t> sequence = {0x30, 0x03, 0x02, 0x01, 0x05}; // DER, but no certificate
    struct Case
    {
        const char* name;
        const uint8_t* bytes;
        size_t length;
        TlsErrorCode code;
    } cases[] = {
        {"null", nullptr, 10, TlsErrorCode::kInvalidArgument},
        {"empty", s_Certificate.data(), 0, TlsErrorCode::kInvalidArgument},
        {"truncated", truncated.data(), truncated.size(), TlsErrorCode::kInvalidFormat},
        {"trailing byte", trailing.data(), trailing.size(), TlsErrorCode::kInvalidFormat},
        {"two certificates", twice.data(), twice.size(), TlsErrorCode::kInvalidFormat},
        {"PEM text", text.data(), text.size(), TlsErrorCode::kInvalidFormat},
        {"other DER", sequence.data(), sequence.size(), TlsErrorCode::kInvalidFormat},
    };
    for (const Case& c : cases)
    {
        TlsErrorState state = TlsErrorStateInit();
        EXPECT_EQ(TlsX509ParseDer(c.bytes, c.length, &state), nullptr) << c.name;
        EXPECT_EQ(state.code, static_cast<uint32_t>(c.code)) << c.name;
        EXPECT_EQ(TlsX509Ref(nullptr, &state), kTlsInvalidRef) << c.name;
        EXPECT_EQ(state.code, static_cast<uint32_t>(c.code)) << c.name << ": the first error stays";
    }
    // A flipped byte either breaks the structure or the content; either way nothing is kept.
    TlsErrorState state = TlsErrorStateInit();
    TlsX509List* list = TlsX509ParseDer(flipped.data(), flipped.size(), &state);
    EXPECT_EQ(list == nullptr, state.code == static_cast<uint32_t>(TlsErrorCode::kInvalidFormat));
    TlsX509Free(list);
}

TEST_F(TlsInterfaceTest, AnUnusableStateStopsEveryOperation)
{
    TlsErrorState failed = TlsErrorStateInit();
    TlsErrorStateRaise(&failed, TlsErrorCode::kInternalError, 42);
    TlsErrorStateRaise(&failed, TlsErrorCode::kInvalidArgument, 7);
    EXPECT_EQ(failed.code, static_cast<uint32_t>(TlsErrorCode::kInternalError));
    EXPECT_EQ(failed.reserved, 42u);
    TlsErrorState wrongMagic{0, 0, 0};
    for (TlsErrorState* state : {&failed, &wrongMagic, static_cast<TlsErrorState*>(nullptr)})
        EXPECT_EQ(TlsX509ParseDer(s_Certificate.data(), s_Certificate.size(), state), nullptr);
    EXPECT_EQ(wrongMagic.code, 0u) << "a state without the magic is not written";

    TlsErrorState state = TlsErrorStateInit();
    EXPECT_EQ(TlsX509Ref(nullptr, &state), kTlsInvalidRef);
    EXPECT_EQ(state.code, static_cast<uint32_t>(TlsErrorCode::kInvalidArgument));
    size_t length = 99;
    EXPECT_EQ(TlsCertificateDer(kTlsInvalidRef, length), nullptr);
    EXPECT_EQ(length, 0u);
}

// A request's certificate check: no handler refuses; a handler sees only a parsed certificate and
// its answer is the request's; anything else is refused, logged, before the handler is asked.
TEST_F(TlsInterfaceTest, ARequestAsksItsHandlerOnlyAboutParsedCertificates)
{
    DurezWebRequestManagerInitialize();
    DurezWebRequest* request = DurezWebRequest::Create("https://127.0.0.1/", WebRequestMethod::kGet);
    EXPECT_FALSE(TransportValidateCertificate(request, s_Certificate.data(), s_Certificate.size()));
    std::vector<std::vector<uint8_t>> asked;
    bool answer = true;
    request->SetCertificateHandler(
        [&](const uint8_t* der, size_t length)
        {
            asked.emplace_back(der, der + length);
            return answer;
        });
    EXPECT_TRUE(TransportValidateCertificate(request, s_Certificate.data(), s_Certificate.size()));
    answer = false;
    EXPECT_FALSE(TransportValidateCertificate(request, s_Certificate.data(), s_Certificate.size()));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], s_Certificate);

    const uint8_t notDer[] = {'h', 'e', 'l', 'l', 'o'};
    const uint8_t sequence[] = {0x30, 0x03, 0x02, 0x01, 0x05};
    LogCapture capture;
    answer = true;
    EXPECT_FALSE(TransportValidateCertificate(request, notDer, sizeof notDer));
    EXPECT_FALSE(TransportValidateCertificate(request, sequence, sizeof sequence));
    EXPECT_FALSE(TransportValidateCertificate(request, nullptr, 0));
    EXPECT_EQ(asked.size(), 2u) << "the handler never saw them";
    EXPECT_EQ(capture.Count("is not one DER certificate"), 3u);
    request->Release();
}

// The request keeps a counted reference to a certificate handler, which is asked with the parsed
// certificate's reference; the handler outlives the request only by its own references.
TEST_F(TlsInterfaceTest, ARequestHoldsACountedCertificateHandler)
{
    class Judging final : public CertificateHandler
    {
    public:
        bool ValidateCertificate(uint64_t certificate) const override
        {
            size_t length = 0;
            const uint8_t* der = TlsCertificateDer(certificate, length);
            seen.assign(der, der + length);
            ++asked;
            return accept;
        }
        mutable std::vector<uint8_t> seen;
        mutable int asked = 0;
        bool accept = true;
    };
    DurezWebRequestManagerInitialize();
    DurezWebRequest* request = DurezWebRequest::Create("https://127.0.0.1/", WebRequestMethod::kGet);
    auto* handler = NEW_WITH_LABEL(Judging, kMemWebRequest)();
    EXPECT_EQ(request->SetCertificateHandler(handler), WebErrorCode::kOk);
    EXPECT_EQ(request->SetCertificateHandler(handler), WebErrorCode::kOk) << "the same one again";
    EXPECT_EQ(request->GetCertificateHandler(), handler);
    EXPECT_TRUE(TransportValidateCertificate(request, s_Certificate.data(), s_Certificate.size()));
    EXPECT_EQ(handler->asked, 1);
    EXPECT_EQ(handler->seen, s_Certificate);
    handler->accept = false;
    EXPECT_FALSE(TransportValidateCertificate(request, s_Certificate.data(), s_Certificate.size()));
    const uint8_t notDer[] = {'h', 'i'};
    LogCapture capture;
    EXPECT_FALSE(TransportValidateCertificate(request, notDer, sizeof notDer));
    EXPECT_EQ(handler->asked, 2) << "unparsed bytes never reach it";

    // The base asks AcceptCertificate with the DER bytes, and refuses.
    CertificateHandler* base = CertificateHandler::Create();
    EXPECT_EQ(request->SetCertificateHandler(base), WebErrorCode::kOk);
    EXPECT_FALSE(TransportValidateCertificate(request, s_Certificate.data(), s_Certificate.size()));
    request->Abort();
    request->Send();
    EXPECT_EQ(request->SetCertificateHandler(handler), WebErrorCode::kCannotModifyRequest);
    EXPECT_EQ(request->GetCertificateHandler(), base);
    DurezWebRequestUpdate();
    request->Release(); // its references to the handler go with it
    CertificateHandlerRelease(base);
    CertificateHandlerRelease(handler); // the label check of the test sees both gone
}
} // namespace
