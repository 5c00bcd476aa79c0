#pragma once
// What the TLS interface's units share (TlsInterface.cpp, TlsContext.cpp); nothing else includes it.

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

#include <cstddef>
#include <cstdint>

#include "Modules/DurezWebRequest/Public/TlsInterface.h"

struct TlsX509List
{
    mbedtls_x509_crt chain;
};

struct TlsKey
{
    mbedtls_pk_context pk;
};

namespace tls
{
// A valid state with no code yet.
inline bool IsUsable(const TlsErrorState* state)
{
    return state != nullptr && state->magic == kTlsErrorStateMagic && state->code == 0;
}

inline void Raise(TlsErrorState* state, TlsErrorCode code, uint64_t reserved = 0)
{
    TlsErrorStateRaise(state, code, reserved);
}

// A library failure: the code with the library's (negative) result sign-extended.
inline void RaiseLibrary(TlsErrorState* state, TlsErrorCode code, int result)
{
    TlsErrorStateRaise(state, code, static_cast<uint64_t>(static_cast<int64_t>(result)));
}

// The certificate a reference designates; null for the invalid reference and an empty list's head.
mbedtls_x509_crt* CertificateFromRef(uint64_t ref);
// A list's head (empty or not); null for the invalid reference.
mbedtls_x509_crt* ListFromRef(uint64_t ref);
mbedtls_pk_context* KeyFromRef(uint64_t ref);
inline uint64_t RefOf(const void* object)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}

// Parses one DER certificate onto the end of a chain; the bytes must hold exactly one. 0 or the
// library's code (the chain is unchanged then).
int AppendDer(mbedtls_x509_crt* chain, const uint8_t* der, size_t length);

// The shared random generator (seeded on first use); null when seeding failed, with the
// library's result in `seedResult`.
mbedtls_ctr_drbg_context* SharedRandom(int* seedResult);
// The empty root list every context starts with.
mbedtls_x509_crt* SharedEmptyRoots();

TlsVerifyResult VerifyWithRoots(TlsCertificateListRef chain, TlsCertificateListRef roots, const char* name,
                                size_t nameLength, TlsCertificateVerifyCallback callback, void* userData,
                                TlsErrorState* state);
TlsVerifyResult VerifyWithSystemRoots(TlsCertificateListRef chain, const char* name, size_t nameLength,
                                      TlsCertificateVerifyCallback callback, void* userData,
                                      TlsErrorState* state);

// Scratch bytes: on the stack below 2000 bytes, else from the temporary allocator.
class Scratch
{
public:
    explicit Scratch(size_t size);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    uint8_t* Data() { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    static constexpr size_t kStackLimit = 2000;
    uint8_t m_Stack[kStackLimit];
    uint8_t* m_Data;
    size_t m_Size;
};

// The context operations of the table (TlsContext.cpp).
TlsContext* CreateServerContext(TlsProtocol minimum, TlsProtocol maximum, TlsWriteCallback write,
                                TlsReadCallback read, void* userData, TlsCertificateListRef chain,
                                TlsKeyRef key, TlsErrorState* state);
TlsContext* CreateClientContext(TlsProtocol minimum, TlsProtocol maximum, TlsWriteCallback write,
                                TlsReadCallback read, void* userData, const char* serverName,
                                size_t nameLength, TlsErrorState* state);
void RequireClientAuthentication(TlsContext* context, TlsCertificateListRef roots, TlsErrorState* state);
void SetCertificateCallback(TlsContext* context, TlsCertificateCallback callback, void* userData,
                            TlsErrorState* state);
void SetTraceCallback(TlsContext* context, TlsTraceCallback callback, void* userData, TlsErrorState* state);
void SetVerifyCallback(TlsContext* context, TlsHandshakeVerifyCallback callback, void* userData,
                       TlsErrorState* state);
void SetCipherSuites(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* state);
uint32_t GetCipherSuite(TlsContext* context, TlsErrorState* state);
TlsProtocol GetProtocol(TlsContext* context, TlsErrorState* state);
TlsVerifyResult ProcessHandshake(TlsContext* context, TlsErrorState* state);
size_t Read(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* state);
size_t Write(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* state);
bool NotifyClose(TlsContext* context, TlsErrorState* state);
void FreeContext(TlsContext* context);
} // namespace tls
