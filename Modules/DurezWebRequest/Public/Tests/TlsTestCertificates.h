#pragma once
// Keys and certificates made at test time with mbed TLS's own writers, for the TLS interface's
// tests, fuzz targets and benchmark: EC P-256 and RSA keys, certificates signed by a given issuer
// with a given digest, PEM text, a password-encrypted private key, and an in-memory transport.

#include <mbedtls/md.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/TlsInterface.h"

using TlsBytes = std::vector<uint8_t>;

enum class TlsTestKeyKind
{
    kEcP256,
    kRsa1024,
    kRsa2048,
};

// A private key's DER (empty when the generator failed). A non-zero seed makes the same key on
// every run (a generator fed from the seed instead of the system's entropy).
TlsBytes MakeTlsTestKey(TlsTestKeyKind kind, uint32_t seed = 0);

struct TlsTestCertificateRequest
{
    const char* subject; // "CN=..."
    const char* issuer;  // the issuer's subject; the subject itself for a self-signed one
    const TlsBytes* subjectKey;
    const TlsBytes* issuerKey; // the subject key for a self-signed one
    bool authority = false;    // a CA (basic constraints)
    mbedtls_md_type_t digest = MBEDTLS_MD_SHA256;
    int serial = 1;
};
// The certificate's DER (empty when the writer failed).
TlsBytes MakeTlsTestCertificate(const TlsTestCertificateRequest& request);

// Base64 in 64-character lines between "-----BEGIN <label>-----" and "-----END <label>-----".
std::string TlsTestPem(const TlsBytes& der, const char* label);

// An RSA key's DER (PKCS #1) as an encrypted PKCS #8 key: PBES2 with PBKDF2 (HMAC-SHA1) and
// triple-DES in CBC mode, its key derived from the password. The salt and IV are fixed, so the same
// key and password give the same bytes on every run.
TlsBytes EncryptTlsTestKey(const TlsBytes& rsaKeyDer, const std::string& password);

// Two byte queues between a client and a server: each side writes into the other's queue and reads
// its own; an empty queue answers "call again later", or 0 bytes (the transport's end) once ended.
struct TlsMemoryPipe
{
    TlsBytes bytes;
    size_t offset = 0;
    bool ended = false;
    size_t Pending() const { return bytes.size() - offset; }
};
struct TlsMemoryEnd
{
    TlsMemoryPipe* in;
    TlsMemoryPipe* out;
};
size_t TlsMemoryWrite(void* end, const uint8_t* data, size_t length, TlsErrorState* state);
size_t TlsMemoryRead(void* end, uint8_t* buffer, size_t length, TlsErrorState* state);
