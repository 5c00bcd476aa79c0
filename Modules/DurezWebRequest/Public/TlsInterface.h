#pragma once
// The engine's TLS interface: keys, certificates and certificate lists, chain verification
// (against given roots or the system's trust bundle) and TLS connections over caller-supplied
// transports, all over mbed TLS and offered through one table of functions, `TlsInterface`, that
// the module hands to the managed runtime when it starts. Web requests also call three certificate
// operations directly (TlsX509ParseDer, TlsX509Ref, TlsX509Free).
//
// Every operation takes an error state and records its first failure there: an operation does its
// work only on a valid state (the magic word set, no code yet), and on failure answers a neutral
// value (null, 0, the invalid reference, kTlsVerifyFatal, kTlsInvalidCipherSuite). Nothing throws;
// nothing logs but a trust bundle that cannot be read (once per path) and a second table offered to
// the managed runtime. A connection whose library call failed stays failed: later calls raise the
// same failure.
// Objects of this module are allocated under the "Secure" label.
//
// References (keys, certificates, certificate lists) are 64-bit values holding the object's
// address; kTlsInvalidRef (1) is none. A certificate reference designates one element of a list
// and lives as long as the list; a list's reference is that of its first certificate.
//
// Threads: any thread. A context, a list or a key is used by one caller at a time; the shared
// random generator and the system trust bundle are safe to share.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kTlsErrorStateMagic = 0x06CBFAC7;

enum class TlsErrorCode : uint32_t
{
    kSuccess = 0,
    kInvalidArgument = 1,            // null pointer, zero length, bad reference, protocol or cipher list
    kInvalidFormat = 2,              // a key, certificate or PEM text that does not parse
    kInvalidPassword = 3,            // a key that needs a password, or another one
    kInvalidState = 4,               // a connection used before its handshake is over
    kBufferOverflow = 5,             // an output buffer too small
    kInternalError = 7,              // any other library failure (reserved = the library's code)
    kRandomFailure = 9,              // the random generator's entropy failed, or a request too big
    kStreamClosed = 10,              // the peer closed the connection; every later use
    kWouldBlock = 0x100001,          // the transport needs to be called again later
    kVerificationAborted = 0x100004, // a verify callback answered kTlsVerifyFatal without an error
};

struct TlsErrorState
{
    uint32_t magic;
    uint32_t code;     // 0 until the first error
    uint64_t reserved; // the library's error code (sign-extended), the bad value of some arguments, else 0
};

// Opaque objects: a parsed certificate list, a private key, one connection.
struct TlsX509List;
struct TlsKey;
struct TlsContext;

using TlsCertificateRef = uint64_t;
using TlsCertificateListRef = uint64_t;
using TlsKeyRef = uint64_t;
inline constexpr uint64_t kTlsInvalidRef = 1;

// Verify results: 0 success, a set of failure bits, or one of the two marks.
using TlsVerifyResult = uint32_t;
inline constexpr TlsVerifyResult kTlsVerifySuccess = 0;
inline constexpr TlsVerifyResult kTlsVerifyExpired = 0x1;
inline constexpr TlsVerifyResult kTlsVerifyRevoked = 0x2;
inline constexpr TlsVerifyResult kTlsVerifyNameMismatch = 0x4;
inline constexpr TlsVerifyResult kTlsVerifyNotTrusted = 0x8;
inline constexpr TlsVerifyResult kTlsVerifyOtherFailure = 0x08000000;
inline constexpr TlsVerifyResult kTlsVerifyNotDone = 0x80000000;
inline constexpr TlsVerifyResult kTlsVerifyFatal = 0xFFFFFFFF;

enum class TlsProtocol : uint32_t
{
    kTls10 = 0,
    kTls11 = 1,
    kTls12 = 2,
    kInvalid = 3, // no protocol negotiated; as an argument, refused
};

// Cipher suites are their 16-bit registry numbers.
inline constexpr uint32_t kTlsInvalidCipherSuite = 0xFFFFFF;

// The text a key parse is given when the caller has no password, so that an encrypted key is
// reported as needing one rather than read with an empty password.
inline constexpr char kTlsNoPasswordText[] = "00000000-0000-0000-0000-000000000000";

// Callbacks; each receives its user data first.
// The transport: bytes written or read; raising kWouldBlock means "call again later", any other
// code ends the connection.
using TlsWriteCallback = size_t (*)(void* userData, const uint8_t* data, size_t length, TlsErrorState* state);
using TlsReadCallback = size_t (*)(void* userData, uint8_t* buffer, size_t length, TlsErrorState* state);
// A server asked for a named host (server contexts), or a client asked for its certificate
// (client contexts): set both out references to the chain and key to present; they must outlive
// the handshake. `reserved` and `reservedLength` are 0.
using TlsCertificateCallback = void (*)(void* userData, TlsContext* context, const char* serverName,
                                        size_t nameLength, const void* reserved, size_t reservedLength,
                                        TlsCertificateListRef* chain, TlsKeyRef* key, TlsErrorState* state);
// The handshake's verification of the peer's chain (SetVerifyCallback).
using TlsHandshakeVerifyCallback = TlsVerifyResult (*)(void* userData, TlsCertificateListRef peerChain,
                                                       TlsErrorState* state);
// Called for each certificate of a chain being verified, from the top down to the leaf, with the
// result so far for that certificate; answers the result to keep.
using TlsCertificateVerifyCallback = TlsVerifyResult (*)(void* userData, TlsCertificateRef certificate,
                                                         TlsVerifyResult result, TlsErrorState* state);
// The library's trace lines (SetTraceCallback).
using TlsTraceCallback = void (*)(void* userData, TlsContext* context, const char* text, size_t length);

// The table. Its header and the order of its 31 functions are fixed: the managed runtime reads it.
struct TlsInterface
{
    uint64_t invalidRef;      // kTlsInvalidRef
    uint32_t minimumProtocol; // TlsProtocol::kTls10
    uint32_t maximumProtocol; // TlsProtocol::kTls12

    TlsErrorState (*CreateErrorState)();
    void (*RaiseError)(TlsErrorState* state, TlsErrorCode code);
    TlsKeyRef (*GetKeyRef)(TlsKey* key, TlsErrorState* state);
    // A private key in DER or PEM; password null or empty for none.
    TlsKey* (*ParseKeyDer)(const uint8_t* data, size_t length, const char* password, size_t passwordLength,
                           TlsErrorState* state);
    TlsKey* (*ParseKeyPem)(const char* text, size_t length, const char* password, size_t passwordLength,
                           TlsErrorState* state);
    void (*FreeKey)(TlsKey* key);
    // The certificate's DER length; with a buffer at least that long, also its bytes.
    size_t (*ExportCertificateDer)(TlsCertificateRef certificate, uint8_t* buffer, size_t bufferSize,
                                   TlsErrorState* state);
    TlsCertificateListRef (*GetCertificateListRef)(TlsX509List* list, TlsErrorState* state);
    // The index-th certificate; kTlsInvalidRef without an error past the end.
    TlsCertificateRef (*GetCertificateFromList)(TlsCertificateListRef list, size_t index,
                                                TlsErrorState* state);
    TlsX509List* (*CreateCertificateList)(TlsErrorState* state);
    void (*AppendCertificate)(TlsX509List* list, TlsCertificateRef certificate, TlsErrorState* state);
    void (*AppendCertificateDer)(TlsX509List* list, const uint8_t* data, size_t length, TlsErrorState* state);
    // Every PEM block of the text; answers how many were appended.
    size_t (*AppendCertificatePem)(TlsX509List* list, const char* text, size_t length, TlsErrorState* state);
    void (*FreeCertificateList)(TlsX509List* list);
    TlsVerifyResult (*VerifyWithSystemRoots)(TlsCertificateListRef chain, const char* name, size_t nameLength,
                                             TlsCertificateVerifyCallback callback, void* userData,
                                             TlsErrorState* state);
    TlsVerifyResult (*VerifyWithRoots)(TlsCertificateListRef chain, TlsCertificateListRef roots,
                                       const char* name, size_t nameLength,
                                       TlsCertificateVerifyCallback callback, void* userData,
                                       TlsErrorState* state);
    TlsContext* (*CreateServerContext)(TlsProtocol minimum, TlsProtocol maximum, TlsWriteCallback write,
                                       TlsReadCallback read, void* userData, TlsCertificateListRef chain,
                                       TlsKeyRef key, TlsErrorState* state);
    TlsContext* (*CreateClientContext)(TlsProtocol minimum, TlsProtocol maximum, TlsWriteCallback write,
                                       TlsReadCallback read, void* userData, const char* serverName,
                                       size_t nameLength, TlsErrorState* state);
    void (*RequireClientAuthentication)(TlsContext* context, TlsCertificateListRef roots,
                                        TlsErrorState* state);
    void (*SetCertificateCallback)(TlsContext* context, TlsCertificateCallback callback, void* userData,
                                   TlsErrorState* state);
    void (*SetTraceCallback)(TlsContext* context, TlsTraceCallback callback, void* userData,
                             TlsErrorState* state);
    void (*SetVerifyCallback)(TlsContext* context, TlsHandshakeVerifyCallback callback, void* userData,
                              TlsErrorState* state);
    void (*SetCipherSuites)(TlsContext* context, const uint32_t* suites, size_t count, TlsErrorState* state);
    uint32_t (*GetCipherSuite)(TlsContext* context, TlsErrorState* state);
    TlsProtocol (*GetProtocol)(TlsContext* context, TlsErrorState* state);
    // Advances the handshake as far as the transport allows (kWouldBlock: call again); once it is
    // over, answers the peer verification's result.
    TlsVerifyResult (*ProcessHandshake)(TlsContext* context, TlsErrorState* state);
    size_t (*Read)(TlsContext* context, uint8_t* buffer, size_t length, TlsErrorState* state);
    size_t (*Write)(TlsContext* context, const uint8_t* data, size_t length, TlsErrorState* state);
    // Sends the close notification; true once sent.
    bool (*NotifyClose)(TlsContext* context, TlsErrorState* state);
    void (*FreeContext)(TlsContext* context);
    void (*GenerateRandomBytes)(uint8_t* buffer, size_t length, TlsErrorState* state);
};

// The table, built on the first call and never changed.
const TlsInterface& GetTlsInterface();
// Hands the table to the managed runtime's TLS hook (the module's start-up does).
void InstallTlsInterface();

// The system trust bundle: a PEM file of root certificates, read once into a chain on the first
// verification that needs it. Pointing it at another file (tests) drops the chain read so far;
// null restores the system's bundle.
inline constexpr const char* kTlsSystemTrustBundlePath = "/etc/ssl/certs/ca-certificates.crt";
void TlsSetSystemTrustBundle(const char* path);

// The random bytes' drawing in pieces the generator accepts (at most kTlsRandomPieceSize bytes a
// call): `draw` is the generator (mbed TLS's signature: 0 or the library's code).
inline constexpr size_t kTlsRandomPieceSize = 1024;
using TlsRandomDraw = int (*)(void* generator, unsigned char* output, size_t length);
void TlsGenerateRandomBytesWith(TlsRandomDraw draw, void* generator, uint8_t* buffer, size_t length,
                                TlsErrorState* state);

// {kTlsErrorStateMagic, 0, 0}.
TlsErrorState TlsErrorStateInit();
// Sets the code (and the reserved word) when the state is valid and has none yet.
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
