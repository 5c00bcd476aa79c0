#pragma once
// The engine's TLS interface, the part web requests use: an error state every operation records its
// first failure in, and X.509 certificates parsed from DER into a certificate list (an owned chain,
// allocated under the "Secure" label), referenced by a 64-bit value a certificate handler is given.
//
// The operations never log or throw: a failure sets the state's code (the first one wins) and the
// operation answers a neutral value (null, the invalid reference). An operation works only on a
// valid state (the magic word set, no code yet). Parsing reads exactly the bytes given: one DER
// certificate, nothing before or after it.
//
// Threads: any thread; a list is used by one thread at a time.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kTlsErrorStateMagic = 0x06CBFAC7;

enum class TlsErrorCode : uint32_t
{
    kSuccess = 0,
    kInvalidArgument = 1,
    kInvalidFormat = 2,
    kInternalError = 7,
};

struct TlsErrorState
{
    uint32_t magic;
    uint32_t code;     // 0 until the first error
    uint64_t reserved; // the library's error code for a parse failure, else 0
};

// A parsed certificate list (opaque).
struct TlsX509List;

// A certificate's reference: the certificate's address; kTlsInvalidRef for none.
using TlsCertificateRef = uint64_t;
inline constexpr TlsCertificateRef kTlsInvalidRef = 1;

// {kTlsErrorStateMagic, 0, 0}.
TlsErrorState TlsErrorStateInit();
// Sets the code (and clears reserved) when the state is valid and has none yet.
void TlsErrorStateRaise(TlsErrorState* state, TlsErrorCode code, uint64_t reserved = 0);
// One DER certificate into a new list; null with kInvalidArgument for no bytes, kInvalidFormat for
// bytes that do not parse as one certificate (the list is freed then).
TlsX509List* TlsX509ParseDer(const uint8_t* der, size_t length, TlsErrorState* state);
// The reference of the list's first certificate; kTlsInvalidRef (kInvalidArgument) for a null list.
TlsCertificateRef TlsX509Ref(const TlsX509List* list, TlsErrorState* state);
// The DER bytes a reference designates (null, 0 for the invalid reference).
const uint8_t* TlsCertificateDer(TlsCertificateRef ref, size_t& length);
// Frees a parsed list; null is nothing.
void TlsX509Free(TlsX509List* list);
