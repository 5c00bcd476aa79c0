// Test keys and certificates (see TlsTestCertificates.h).

#include "Modules/DurezWebRequest/Public/Tests/TlsTestCertificates.h"

#include <mbedtls/base64.h>
#include <mbedtls/cipher.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/rsa.h>
#include <mbedtls/x509_crt.h>

#include <algorithm>
#include <cstring>

namespace
{
// One generator for every test key and signature, seeded from the system's entropy.
struct TestRandom
{
    // The generator keeps a pointer to this context and draws from it again when it reseeds, so
    // both live in one object that must stay where it was built and not be copied.
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    // False when the first seeding failed; the key and certificate makers check it and return
    // empty bytes.
    bool ready;
    TestRandom()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        ready = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0) == 0;
    }
    ~TestRandom()
    {
        // Reverse order of set-up: the generator refers to the entropy context, so it goes first.
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};
TestRandom& Random()
{
    // Built and seeded on the first call, then shared by every later caller until the process
    // ends.
    static TestRandom s_Random;
    return s_Random;
}

// Entropy from a seed: the same bytes for the same seed.
int SeededEntropy(void* data, unsigned char* output, size_t length)
{
    // The state is read from the caller's word and written back after the loop, so a second call
    // goes on where the first stopped instead of repeating its bytes.
    uint32_t value = *static_cast<uint32_t*>(data);
    for (size_t i = 0; i < length; ++i)
    {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
        // platform. Only the top byte is handed out, because the low bits of such a generator
        // repeat after short periods. From state 1 the next state is 1015568748 (0x3C88596C),
        // which gives the byte 0x3C.
        value = value * 1664525u + 1013904223u;
        output[i] = static_cast<unsigned char>(value >> 24);
    }
    *static_cast<uint32_t*>(data) = value;
    return 0;
}

// The random callback handed to mbed TLS; `drbg` must be a seeded CTR_DRBG context. Its error code
// passes through, so a failed draw fails the key generation or signature that asked for it.
int Draw(void* drbg, unsigned char* output, size_t length)
{
    return mbedtls_ctr_drbg_random(drbg, output, length);
}

// DER writing, front to back: a tag, its length and its body.
TlsBytes Tlv(uint8_t tag, const TlsBytes& body)
{
    const size_t n = body.size();
    TlsBytes out;
    // Room for the tag and at most three length bytes.
    out.reserve(n + 4);
    out.push_back(tag);
    // DER wants the shortest length form: 5 is written as 05, 200 as 81 C8 and 300 as 82 01 2C.
    // Two length bytes are the longest form here, so a body may hold at most 65535 bytes.
    if (n >= 0x100)
    {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(n >> 8));
    }
    else if (n >= 0x80)
        out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(n));
    for (uint8_t byte : body)
        out.push_back(byte);
    return out;
}
TlsBytes Concat(std::initializer_list<TlsBytes> parts)
{
    TlsBytes out;
    for (const TlsBytes& part : parts)
        for (uint8_t byte : part)
            out.push_back(byte);
    return out;
}
// The elements are joined in the order given, with nothing between them; a reader tells them apart
// by their own tags and lengths.
TlsBytes Sequence(std::initializer_list<TlsBytes> parts)
{
    return Tlv(0x30, Concat(parts));
}

// These constants are complete elements, tag and length included, so they go into Sequence as they
// are and not through Tlv.
const TlsBytes kOidRsaEncryption = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
const TlsBytes kOidPbes2 = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0D};
const TlsBytes kOidPbkdf2 = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0C};
const TlsBytes kOidDesEde3Cbc = {0x06, 0x08, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x03, 0x07};
const TlsBytes kNull = {0x05, 0x00};
} // namespace

TlsBytes MakeTlsTestKey(TlsTestKeyKind kind, uint32_t seed)
{
    TestRandom& random = Random();
    TlsBytes der;
    if (!random.ready)
        return der;
    // Initialised even when the seed is 0, so that the clean-up can free it on every path.
    mbedtls_ctr_drbg_context seeded;
    mbedtls_ctr_drbg_init(&seeded);
    // The generator holds this address and reads on from it if it reseeds, so the variable has to
    // live as long as `seeded` is used.
    uint32_t entropyState = seed;
    if (seed != 0 && mbedtls_ctr_drbg_seed(&seeded, &SeededEntropy, &entropyState, nullptr, 0) != 0)
    {
        mbedtls_ctr_drbg_free(&seeded);
        return der;
    }
    // Seed 0 means the shared system-seeded generator; any other seed uses the local one, whose
    // output depends on the seed alone.
    mbedtls_ctr_drbg_context* drbg = seed != 0 ? &seeded : &random.drbg;
    mbedtls_pk_context key;
    mbedtls_pk_init(&key);
    // Stays negative if the key's set-up fails, so nothing is written and the result is empty.
    int result = -1;
    if (kind == TlsTestKeyKind::kEcP256)
    {
        if (mbedtls_pk_setup(&key, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)) == 0)
            result = mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(key), &Draw, drbg);
    }
    else if (mbedtls_pk_setup(&key, mbedtls_pk_info_from_type(MBEDTLS_PK_RSA)) == 0)
        result = mbedtls_rsa_gen_key(mbedtls_pk_rsa(key), &Draw, drbg,
                                     kind == TlsTestKeyKind::kRsa1024 ? 1024 : 2048, 65537);
    unsigned char buffer[4096];
    // A positive result is the DER's length, a negative one an error.
    const int written = result == 0 ? mbedtls_pk_write_key_der(&key, buffer, sizeof buffer) : -1;
    if (written > 0) // the writer fills the buffer's end
        der.assign(buffer + sizeof buffer - written, buffer + sizeof buffer);
    mbedtls_pk_free(&key);
    mbedtls_ctr_drbg_free(&seeded);
    return der;
}

TlsBytes MakeTlsTestCertificate(const TlsTestCertificateRequest& request)
{
    TestRandom& random = Random();
    TlsBytes der;
    if (!random.ready || request.subjectKey == nullptr || request.issuerKey == nullptr)
        return der;
    mbedtls_pk_context subjectKey;
    mbedtls_pk_context issuerKey;
    mbedtls_x509write_cert writer;
    mbedtls_mpi serial;
    // Everything is initialised before the first step that can fail, so the frees at the end are
    // valid however far the work got.
    mbedtls_pk_init(&subjectKey);
    mbedtls_pk_init(&issuerKey);
    mbedtls_x509write_crt_init(&writer);
    mbedtls_mpi_init(&serial);
    unsigned char buffer[4096];
    int written = -1;
    // Each key is parsed into a context of its own. For a self-signed certificate the same DER is
    // parsed twice, and both contexts can still be freed separately.
    if (mbedtls_pk_parse_key(&subjectKey, request.subjectKey->data(), request.subjectKey->size(), nullptr, 0) ==
            0 &&
        mbedtls_pk_parse_key(&issuerKey, request.issuerKey->data(), request.issuerKey->size(), nullptr, 0) == 0 &&
        mbedtls_mpi_lset(&serial, request.serial) == 0)
    {
        mbedtls_x509write_crt_set_version(&writer, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_md_alg(&writer, request.digest);
        // The writer stores pointers to the two keys, not copies, so they have to outlive the
        // writing of the DER below.
        mbedtls_x509write_crt_set_subject_key(&writer, &subjectKey);
        mbedtls_x509write_crt_set_issuer_key(&writer, &issuerKey);
        // The chain stops at the first failure and leaves `written` negative. The constraints
        // extension is added only for an authority; its -1 sets no limit on the path length.
        if (mbedtls_x509write_crt_set_subject_name(&writer, request.subject) == 0 &&
            mbedtls_x509write_crt_set_issuer_name(&writer, request.issuer) == 0 &&
            mbedtls_x509write_crt_set_serial(&writer, &serial) == 0 &&
            mbedtls_x509write_crt_set_validity(&writer, "20200101000000", "20491231235959") == 0 &&
            (!request.authority || mbedtls_x509write_crt_set_basic_constraints(&writer, 1, -1) == 0))
            written = mbedtls_x509write_crt_der(&writer, buffer, sizeof buffer, &Draw, &random.drbg);
    }
    // The DER sits at the end of the buffer: with 800 bytes written it is bytes 3296 to 4095.
    if (written > 0)
        der.assign(buffer + sizeof buffer - written, buffer + sizeof buffer);
    mbedtls_mpi_free(&serial);
    mbedtls_x509write_crt_free(&writer);
    mbedtls_pk_free(&issuerKey);
    mbedtls_pk_free(&subjectKey);
    return der;
}

std::string TlsTestPem(const TlsBytes& der, const char* label)
{
    size_t needed = 0;
    // With no output buffer the call only reports the size needed, which counts a terminating
    // zero.
    mbedtls_base64_encode(nullptr, 0, &needed, der.data(), der.size());
    std::string base64(needed, '\0');
    size_t written = 0;
    mbedtls_base64_encode(reinterpret_cast<unsigned char*>(base64.data()), base64.size(), &written,
                          der.data(), der.size());
    // The second call's length leaves out the terminator, so this cuts it off: 48 DER bytes need
    // 65, write 64 and make one full line.
    base64.resize(written);
    std::string pem = std::string("-----BEGIN ") + label + "-----\n";
    for (size_t i = 0; i < base64.size(); i += 64)
        pem += base64.substr(i, 64) + "\n";
    return pem + "-----END " + label + "-----\n";
}

TlsBytes EncryptTlsTestKey(const TlsBytes& rsaKeyDer, const std::string& password)
{
    const TlsBytes salt = {0x51, 0x7A, 0x1C, 0x02, 0x93, 0xE4, 0x6B, 0x38};
    const TlsBytes iv = {0x0F, 0x2D, 0x4B, 0x69, 0x87, 0xA5, 0xC3, 0xE1};
    unsigned char key[24];
    const unsigned iterations = 2048;
    mbedtls_md_context_t md;
    mbedtls_md_init(&md);
    // The final 1 asks for HMAC support, which PBKDF2 needs. SHA-1 must stay in step with the
    // algorithm block below: that block names no hash, and the standard's default is HMAC-SHA1.
    int result = mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
    if (result == 0)
        result =
            mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char*>(password.data()),
                                      password.size(), salt.data(), salt.size(), iterations, sizeof key, key);
    mbedtls_md_free(&md);
    // The plain key as PKCS #8 (an RSA key's algorithm and its PKCS #1 bytes), then encrypted.
    const TlsBytes plain =
        Sequence({{0x02, 0x01, 0x00}, Sequence({kOidRsaEncryption, kNull}), Tlv(0x04, rsaKeyDer)});
    // CBC padding adds 1 to 8 bytes here, so a plain key of 1190 bytes encrypts to 1192; the spare
    // 16 cover it, and the resize below drops the rest.
    TlsBytes encrypted(plain.size() + 16);
    size_t encryptedLength = 0;
    mbedtls_cipher_context_t cipher;
    mbedtls_cipher_init(&cipher);
    if (result == 0)
        result = mbedtls_cipher_setup(&cipher, mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_DES_EDE3_CBC));
    if (result == 0)
        result = mbedtls_cipher_setkey(&cipher, key, 192, MBEDTLS_ENCRYPT);
    if (result == 0) // CBC pads with PKCS #7 by default
        result = mbedtls_cipher_crypt(&cipher, iv.data(), iv.size(), plain.data(), plain.size(),
                                      encrypted.data(), &encryptedLength);
    mbedtls_cipher_free(&cipher);
    // One check serves the derivation and all cipher steps, since each runs only if those before
    // it succeeded.
    if (result != 0)
        return {};
    encrypted.resize(encryptedLength);
    // A two-byte DER integer: 2048 becomes 08 00. This form suits counts from 128 to 32767; a
    // larger one would set the sign bit, a smaller one would carry a needless zero byte.
    const TlsBytes iterationCount = {0x02, 0x02, static_cast<uint8_t>(iterations >> 8),
                                     static_cast<uint8_t>(iterations)};
    // The decrypting side reads the salt, the count and the IV from here, so these must be the
    // very values used above.
    const TlsBytes algorithm =
        Sequence({kOidPbes2, Sequence({Sequence({kOidPbkdf2, Sequence({Tlv(0x04, salt), iterationCount})}),
                                       Sequence({kOidDesEde3Cbc, Tlv(0x04, iv)})})});
    return Sequence({algorithm, Tlv(0x04, encrypted)});
}

size_t TlsMemoryWrite(void* end, const uint8_t* data, size_t length, TlsErrorState*)
{
    // The queue grows as needed, so a write takes all its bytes at once and leaves the error state
    // alone.
    TlsMemoryPipe* out = static_cast<TlsMemoryEnd*>(end)->out;
    out->bytes.insert(out->bytes.end(), data, data + length);
    return length;
}

size_t TlsMemoryRead(void* end, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    TlsMemoryPipe* in = static_cast<TlsMemoryEnd*>(end)->in;
    // `ended` matters only once the queue is empty, so bytes written before the end are still
    // delivered.
    if (in->Pending() == 0)
    {
        if (!in->ended)
            TlsErrorStateRaise(state, TlsErrorCode::kWouldBlock);
        return 0;
    }
    // A read may return less than asked: with 10 bytes pending, reads of 4 return 4, 4 and 2.
    const size_t n = std::min(length, in->Pending());
    std::memcpy(buffer, in->bytes.data() + in->offset, n);
    in->offset += n;
    if (in->offset == in->bytes.size()) // drained: start the queue afresh
    {
        in->bytes.clear();
        in->offset = 0;
    }
    return n;
}
