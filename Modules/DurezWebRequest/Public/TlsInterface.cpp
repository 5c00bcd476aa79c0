// The TLS interface over mbed TLS (see TlsInterface.h): error states, keys, PEM text, certificate
// lists, verification, random bytes and the table. The connection operations are in TlsContext.cpp.

#include "Modules/DurezWebRequest/Public/TlsInterface.h"

#include <mbedtls/base64.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/platform.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/x509_crt.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "Modules/DurezWebRequest/Public/TlsInternal.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "ScriptingRuntime/TlsHook.h"

namespace tls
{
// Sizes below kStackLimit use the buffer inside the object; a size equal to the limit or above
// goes to the heap.
Scratch::Scratch(size_t size) : m_Data(m_Stack), m_Size(size)
{
    if (size >= kStackLimit)
        m_Data = static_cast<uint8_t*>(MALLOC_WITH_LABEL(kMemTempAlloc, size));
}

// The wipe comes first, because a heap block may not be touched once freed. Comparing the pointer
// with m_Stack tells which storage was chosen, so no separate flag is kept.
Scratch::~Scratch()
{
    mbedtls_platform_zeroize(m_Data, m_Size); // keys and names pass through here
    if (m_Data != m_Stack)
        FREE_WITH_LABEL(kMemTempAlloc, m_Data);
}

// Both 0 and kTlsInvalidRef count as no list. An empty list passes, unlike in CertificateFromRef,
// so callers that need a certificate must check for one. Other values are taken as addresses
// unchecked, so the object must still be alive.
mbedtls_x509_crt* ListFromRef(uint64_t ref)
{
    if (ref == 0 || ref == kTlsInvalidRef)
        return nullptr;
    return reinterpret_cast<mbedtls_x509_crt*>(static_cast<uintptr_t>(ref));
}

// A head that was only initialised has version 0 and no raw bytes; parsing fills in both.
mbedtls_x509_crt* CertificateFromRef(uint64_t ref)
{
    mbedtls_x509_crt* certificate = ListFromRef(ref);
    if (certificate == nullptr || certificate->version == 0 || certificate->raw.len == 0)
        return nullptr; // an empty list's head designates no certificate
    return certificate;
}

// Besides the two "none" values, a key object that holds no parsed key also answers null. The type
// is read from the object itself, so the key must not have been freed.
mbedtls_pk_context* KeyFromRef(uint64_t ref)
{
    if (ref == 0 || ref == kTlsInvalidRef)
        return nullptr;
    auto* key = reinterpret_cast<mbedtls_pk_context*>(static_cast<uintptr_t>(ref));
    return mbedtls_pk_get_type(key) == MBEDTLS_PK_NONE ? nullptr : key;
}

// Adds exactly one certificate or leaves the chain as it was. The parser fills the head of an
// empty chain and links a new element at the end of any other, so the result to check is the last
// element.
int AppendDer(mbedtls_x509_crt* chain, const uint8_t* der, size_t length)
{
    const int result = mbedtls_x509_crt_parse_der(chain, der, length);
    if (result != 0)
        return result;
    // The parser stops at the end of the certificate; bytes after it are refused here.
    mbedtls_x509_crt* previous = nullptr;
    mbedtls_x509_crt* last = chain;
    while (last->next != nullptr)
    {
        previous = last;
        last = last->next;
    }
    // raw.len is the length the certificate itself declares. With 904 bytes given and a
    // certificate of 900, the two differ and the element just added is taken out again.
    if (last->raw.len == length)
        return 0;
    // No previous element means the certificate went into the head, which is part of the caller's
    // object. It can't be released on its own, so it is emptied in place and can take another
    // append.
    if (previous == nullptr)
    {
        mbedtls_x509_crt_free(chain);
        mbedtls_x509_crt_init(chain);
    }
    else
    {
        // Unlinking comes before the release; otherwise the chain would keep a pointer to freed
        // memory.
        previous->next = nullptr;
        mbedtls_x509_crt_free(last); // its contents; the element itself is ours to free
        mbedtls_free(last);
    }
    return MBEDTLS_ERR_X509_INVALID_FORMAT;
}

namespace
{
// The module-wide random generator and empty root list, made once and kept until exit.
struct SharedState
{
    // The generator keeps a pointer to this context for reseeding, so it must stay at this address
    // as long as `random` is used.
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context random;
    mbedtls_x509_crt emptyRoots;
    // Kept so that each caller can report the same seeding failure; the seeding is not tried
    // again.
    int seedResult;
};
SharedState g_Shared;
std::atomic<int> g_SharedStage{0}; // 0 not made, 1 being made, 2 ready

// The generator goes before the entropy context it points to. Registered by Shared() once all
// three objects are initialised.
void ReleaseShared()
{
    mbedtls_x509_crt_free(&g_Shared.emptyRoots);
    mbedtls_ctr_drbg_free(&g_Shared.random);
    mbedtls_entropy_free(&g_Shared.entropy);
}

// Makes the state on first use, from whichever thread comes first. Stage 2 is stored with release
// and loaded with acquire, so a thread that sees 2 also sees the finished contents of g_Shared.
SharedState& Shared()
{
    if (g_SharedStage.load(std::memory_order_acquire) == 2)
        return g_Shared;
    int expected = 0;
    // Only one thread can move the stage from 0 to 1; the others fail the exchange and wait below.
    if (g_SharedStage.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        mbedtls_entropy_init(&g_Shared.entropy);
        mbedtls_ctr_drbg_init(&g_Shared.random);
        mbedtls_x509_crt_init(&g_Shared.emptyRoots);
        // A failed seed is recorded and the stage still reaches 2. Without that, the waiting
        // threads would spin forever, and the empty root list would be out of reach though it
        // needs no randomness.
        g_Shared.seedResult =
            mbedtls_ctr_drbg_seed(&g_Shared.random, mbedtls_entropy_func, &g_Shared.entropy, nullptr, 0);
        std::atexit(&ReleaseShared);
        g_SharedStage.store(2, std::memory_order_release);
        return g_Shared;
    }
    // Reached by threads that lost the exchange or arrived during the making. Returning early
    // would hand out half-initialised contexts.
    while (g_SharedStage.load(std::memory_order_acquire) != 2)
        std::this_thread::yield();
    return g_Shared;
}
} // namespace

// Writes the seed result in both cases and answers null when it is not 0, so the caller can raise
// the library's code.
mbedtls_ctr_drbg_context* SharedRandom(int* seedResult)
{
    SharedState& shared = Shared();
    *seedResult = shared.seedResult;
    return shared.seedResult == 0 ? &shared.random : nullptr;
}

// One object shared by all callers: it must be neither freed nor appended to, or every later user
// would see the change.
mbedtls_x509_crt* SharedEmptyRoots()
{
    return &Shared().emptyRoots;
}

namespace
{
// The marker stops before the label, so a block of any kind is found; whether its bytes are a key
// or a certificate is left to the DER parser.
constexpr std::string_view kPemBegin = "-----BEGIN ";
constexpr std::string_view kPemEnd = "-----END ";

// A fixed set of six characters, so the answer does not depend on the process locale as isspace
// would.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decodes the first PEM block of the text into `buffer`; without a buffer answers the DER length
// the block needs.
size_t PemToDer(const char* text, size_t length, uint8_t* buffer, size_t bufferSize, TlsErrorState* state)
{
    // The view carries the length, so the text needs no terminating zero.
    const std::string_view all(text, length);
    const size_t begin = all.find(kPemBegin);
    if (begin == std::string_view::npos)
    {
        Raise(state, TlsErrorCode::kInvalidFormat);
        return 0;
    }
    // From "-----BEGIN X-----" this steps over the 11 characters of the marker, then the label up
    // to the first dash, then the dashes and line breaks, and so lands on the first base64
    // character.
    size_t start = begin + kPemBegin.size();
    while (start < length && text[start] != '-') // the label
        ++start;
    while (start < length && (text[start] == '-' || IsBlank(text[start])))
        ++start;
    const size_t end = all.find(kPemEnd, start);
    if (end == std::string_view::npos)
    {
        Raise(state, TlsErrorCode::kInvalidFormat); // a block without its end is cut short
        return 0;
    }
    size_t characters = 0;
    for (size_t i = start; i < end; ++i)
        characters += IsBlank(text[i]) ? 0 : 1;
    // Base64 comes in groups of four, so one to three characters can't form even one group. "QUJD"
    // decodes to three bytes, while "QUJ" is refused here. A body with no characters goes on and
    // decodes to length 0.
    if (characters >= 1 && characters <= 3)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return 0;
    }
    // Without a buffer the decoder is given size 0. It then reports "too small" and puts the
    // needed length in `written`, which is how the measuring call works.
    size_t written = 0;
    const int result =
        mbedtls_base64_decode(buffer, buffer != nullptr ? bufferSize : 0, &written,
                              reinterpret_cast<const unsigned char*>(text + start), end - start);
    if (result == 0)
        return written;
    // Only the measuring call takes this as success. With a real buffer the same code falls
    // through and is raised as kBufferOverflow.
    if (result == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL && buffer == nullptr)
        return written; // the length the block needs
    if (result == MBEDTLS_ERR_BASE64_INVALID_CHARACTER)
        RaiseLibrary(state, TlsErrorCode::kInvalidFormat, result);
    else if (result == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL)
        RaiseLibrary(state, TlsErrorCode::kBufferOverflow, result);
    else
        RaiseLibrary(state, TlsErrorCode::kInternalError, result);
    return 0;
}

// These four bits have the same values in the library's flags and in TlsVerifyResult, so they can
// be copied without a table.
constexpr uint32_t kLibraryLowFlags = 0xF; // expired, revoked, name mismatch, not trusted

// Keeps the low four bits and folds all higher ones into a single bit. For example 0x4008 becomes
// 0x08000008: not trusted, plus another failure.
TlsVerifyResult MapFlags(uint32_t flags)
{
    return (flags & kLibraryLowFlags) | ((flags & ~kLibraryLowFlags) != 0 ? kTlsVerifyOtherFailure : 0);
}

// SHA-2 signatures only, any key kind and curve, RSA keys of 2048 bits or more.
const mbedtls_x509_crt_profile kVerifyProfile = {
    MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA224) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA256) |
        MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA384) | MBEDTLS_X509_ID_FLAG(MBEDTLS_MD_SHA512),
    0xFFFFFFF, // any public-key algorithm
    0xFFFFFFF, // any curve
    2048,
};

// Carries one VerifyWithRoots call through the library's untyped callback argument; it lives on
// that call's stack, so it must not be kept longer.
struct RootsVerification
{
    TlsCertificateVerifyCallback callback;
    void* userData;
    TlsErrorState* state;
    TlsVerifyResult result;
};

// Translates between the library's callback and ours: the flags of this certificate go in as a
// TlsVerifyResult, and the answer goes back as one generic flag.
int RootsVerifyAdapter(void* data, mbedtls_x509_crt* certificate, int, uint32_t* flags)
{
    auto* verification = static_cast<RootsVerification*>(data);
    verification->result = verification->callback(verification->userData, RefOf(certificate),
                                                  MapFlags(*flags), verification->state);
    // An error raised by the callback ends the walk, since a nonzero return makes the library give
    // up the verification. A plain failure result lets it go on to the next certificate.
    const bool failed = !IsUsable(verification->state);
    *flags = verification->result != 0 || failed ? MBEDTLS_X509_BADCERT_OTHER : 0;
    return failed ? -1 : 0;
}

// A name for the library: zero-terminated, without a zero inside (it would cut the name short).
bool CopyName(const char* name, size_t nameLength, Scratch& copy, TlsErrorState* state)
{
    // No name is no error. The copy stays unwritten then, so the caller must not read it;
    // VerifyWithRoots passes null instead.
    if (name == nullptr || nameLength == 0)
        return true;
    if (std::memchr(name, 0, nameLength) != nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return false;
    }
    // The copy must hold nameLength + 1 bytes, which the caller provides for.
    std::memcpy(copy.Data(), name, nameLength);
    copy.Data()[nameLength] = 0;
    return true;
}
} // namespace

// Verifies a chain against the given roots under kVerifyProfile. An untrusted chain is a normal
// answer made of failure bits; kTlsVerifyFatal means the error state tells why there is no answer.
TlsVerifyResult VerifyWithRoots(TlsCertificateListRef chainRef, TlsCertificateListRef rootsRef,
                                const char* name, size_t nameLength, TlsCertificateVerifyCallback callback,
                                void* userData, TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsVerifyFatal;
    mbedtls_x509_crt* chain = CertificateFromRef(chainRef);
    mbedtls_x509_crt* roots = ListFromRef(rootsRef);
    // The chain must hold a certificate, but the root list may be empty: the verification then
    // runs and finds no trusted root.
    if (chain == nullptr || roots == nullptr || (name == nullptr && nameLength != 0))
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return kTlsVerifyFatal;
    }
    Scratch nameCopy(nameLength + 1);
    if (!CopyName(name, nameLength, nameCopy, state))
        return kTlsVerifyFatal;
    // A null name makes the library skip the host name comparison.
    const char* expected = nameLength != 0 ? reinterpret_cast<const char*>(nameCopy.Data()) : nullptr;

    RootsVerification verification{callback, userData, state, kTlsVerifySuccess};
    uint32_t flags = 0;
    // The null argument is the revocation list: none is supplied to this verification.
    const int result = mbedtls_x509_crt_verify_with_profile(
        chain, roots, nullptr, &kVerifyProfile, expected, &flags,
        callback != nullptr ? &RootsVerifyAdapter : nullptr, &verification);
    const TlsVerifyResult verified = callback != nullptr ? verification.result : MapFlags(flags);
    // VERIFY_FAILED only says that some flag is set, which the result already carries. Other codes
    // mean that the verification itself could not be done.
    if (result != 0 && result != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
        RaiseLibrary(state, TlsErrorCode::kInternalError, result);
    // If the callback raised an error of its own, that one stays, because a state keeps its first
    // error.
    if (verified == kTlsVerifyFatal)
        Raise(state, TlsErrorCode::kVerificationAborted);
    return IsUsable(state) ? verified : kTlsVerifyFatal;
}

namespace
{
// The system trust bundle, read once per path into a chain.
constexpr size_t kPathCapacity = 4096;
struct TrustBundle
{
    // Guards all the other fields. It must be held as long as the roots are in use, because
    // TlsSetSystemTrustBundle frees them under the same lock.
    Mutex mutex;
    // Empty means kTlsSystemTrustBundlePath.
    char path[kPathCapacity];
    char loggedPath[kPathCapacity]; // the last path whose failure was logged
    // Set after a failed read too, so a missing file is not opened again for each verification;
    // TlsSetSystemTrustBundle clears it.
    bool read;
    bool usable;
    mbedtls_x509_crt roots;
};
TrustBundle g_Bundle;

// Before the first read the chain is not initialised, and after a change of path it is already
// freed; `read` is false in both cases.
void ReleaseBundle()
{
    if (g_Bundle.read)
        mbedtls_x509_crt_free(&g_Bundle.roots);
}

// With the bundle's lock held: the bundle's chain, read on first use; null when it cannot be read.
mbedtls_x509_crt* BundleRootsLocked()
{
    if (!g_Bundle.read)
    {
        // A function-local static, so the exit handler is registered once even when the bundle is
        // read again after a change of path.
        static const bool s_Registered = (std::atexit(&ReleaseBundle), true);
        (void)s_Registered;
        const char* path = g_Bundle.path[0] != 0 ? g_Bundle.path : kTlsSystemTrustBundlePath;
        mbedtls_x509_crt_init(&g_Bundle.roots);
        // A negative result is an error; a positive one counts the entries that did not parse. A
        // file with 2 unreadable entries among 140 answers 2 and is still usable.
        const int result = mbedtls_x509_crt_parse_file(&g_Bundle.roots, path);
        g_Bundle.read = true;
        // Some entries of a system bundle may be of kinds the library does not read; the others count.
        g_Bundle.usable = result >= 0 && g_Bundle.roots.version != 0;
        if (!g_Bundle.usable && std::strncmp(g_Bundle.loggedPath, path, kPathCapacity) != 0)
        {
            std::snprintf(g_Bundle.loggedPath, kPathCapacity, "%s", path);
            ErrorStringMsg("TLS: the trust bundle '%.300s' holds no readable certificate (error -0x%04x); "
                           "no certificate chain is trusted.",
                           path, unsigned(-result));
        }
    }
    return g_Bundle.usable ? &g_Bundle.roots : nullptr;
}

// The chain the library builds from the input to a bundle root: the certificates it visits, leaf first.
constexpr int kMaxEvaluatedDepth = 16;
// The pointers are borrowed from the input chain and the bundle, so they may be used only while
// the bundle's lock is held.
struct EvaluatedChain
{
    const mbedtls_x509_crt* items[kMaxEvaluatedDepth];
    int count;
};

// Depth 0 is the leaf and the library calls from the top down, so for three certificates the
// depths are 2, 1, 0 and the first call sets the count to 3. It only records: the flags stay
// untouched and 0 lets the walk go on. Depths of 16 and above are not recorded.
int CaptureChain(void* data, mbedtls_x509_crt* certificate, int depth, uint32_t*)
{
    auto* chain = static_cast<EvaluatedChain*>(data);
    if (depth >= 0 && depth < kMaxEvaluatedDepth)
    {
        chain->items[depth] = certificate;
        if (depth + 1 > chain->count)
            chain->count = depth + 1;
    }
    return 0;
}

// Compares addresses, not contents: a bundle root with the same bytes as a certificate in the
// input is still a different object.
bool InInput(const mbedtls_x509_crt* input, const mbedtls_x509_crt* certificate)
{
    for (const mbedtls_x509_crt* c = input; c != nullptr; c = c->next)
        if (c == certificate)
            return true;
    return false;
}
} // namespace

// Works in two passes. The first only finds which bundle certificates the chain leads to; the
// second, VerifyWithRoots against just those, checks the name, runs the callback and gives the
// answer.
TlsVerifyResult VerifyWithSystemRoots(TlsCertificateListRef chainRef, const char* name, size_t nameLength,
                                      TlsCertificateVerifyCallback callback, void* userData,
                                      TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsVerifyFatal;
    mbedtls_x509_crt* chain = CertificateFromRef(chainRef);
    if (chain == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return kTlsVerifyFatal;
    }
    // The evaluation: build the chain towards a bundle root, then list the bundle's part of it from
    // the anchor down to the first certificate the input brought (an input object, so a root the
    // peer sent along still counts as the bundle's).
    TlsX509List* anchors = NEW_WITH_LABEL(TlsX509List, kMemSecure)();
    mbedtls_x509_crt_init(&anchors->chain);
    int failure = 0;
    {
        // The lock covers only the first pass. The anchors are copies, so the second pass and the
        // caller's callback run without it, and a callback that verifies another chain does not
        // block on this mutex.
        Mutex::AutoLock lock(g_Bundle.mutex);
        mbedtls_x509_crt* roots = BundleRootsLocked();
        if (roots == nullptr)
            failure = MBEDTLS_ERR_X509_FILE_IO_ERROR;
        else
        {
            EvaluatedChain evaluated{};
            uint32_t flags = 0;
            const int result =
                mbedtls_x509_crt_verify(chain, roots, nullptr, nullptr, &flags, &CaptureChain, &evaluated);
            // An untrusted chain is no failure at this point: the anchors may just stay empty, and
            // the second pass then reports the chain as not trusted.
            if (result != 0 && result != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED)
                failure = result;
            // With a leaf and an intermediate from the input and a root from the bundle, the items
            // are leaf, intermediate, root. The loop copies the root, meets the intermediate in
            // the input and stops. Going on would turn the peer's own certificates into trusted
            // roots.
            for (int i = evaluated.count - 1; failure == 0 && i >= 0; --i)
            {
                const mbedtls_x509_crt* item = evaluated.items[i];
                if (item == nullptr || InInput(chain, item))
                    break;
                failure = AppendDer(&anchors->chain, item->raw.p, item->raw.len);
            }
        }
    }
    TlsVerifyResult result = kTlsVerifyFatal;
    if (failure != 0)
        RaiseLibrary(state, TlsErrorCode::kInternalError, failure);
    else
        result =
            VerifyWithRoots(chainRef, RefOf(&anchors->chain), name, nameLength, callback, userData, state);
    // Freed on both paths, and only after the verification, which uses the anchors. A certificate
    // reference given to the callback must not be kept past this call.
    TlsX509Free(anchors);
    return result;
}

namespace
{
TlsErrorState CreateErrorState()
{
    return TlsErrorStateInit();
}

// The table's signature has no reserved word, so errors raised through it carry 0.
void RaiseError(TlsErrorState* state, TlsErrorCode code)
{
    TlsErrorStateRaise(state, code, 0);
}

// The reference borrows the key and is valid until FreeKey.
TlsKeyRef GetKeyRef(TlsKey* key, TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsInvalidRef;
    if (key == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return kTlsInvalidRef;
    }
    return RefOf(&key->pk);
}

// The library's contents are released first, then the object that embeds them. ParseKeyDer also
// uses this for a key that failed to parse.
void FreeKey(TlsKey* key)
{
    if (key == nullptr)
        return;
    mbedtls_pk_free(&key->pk);
    DeleteWithLabel(key, kMemSecure);
}

// Answers a key the caller must release with FreeKey, or null with the reason in the state.
TlsKey* ParseKeyDer(const uint8_t* data, size_t length, const char* password, size_t passwordLength,
                    TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    if (data == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return nullptr;
    }
    // Without a password the parser is given a fixed one, so an encrypted key answers "wrong
    // password" rather than being tried as a plain one.
    const bool none = password == nullptr || passwordLength == 0;
    const auto* pwd = reinterpret_cast<const unsigned char*>(none ? kTlsNoPasswordText : password);
    // sizeof also counts the closing zero of the fixed text; a caller's password is used with
    // exactly the length given.
    const size_t pwdLength = none ? sizeof kTlsNoPasswordText : passwordLength;

    TlsKey* key = NEW_WITH_LABEL(TlsKey, kMemSecure)();
    mbedtls_pk_init(&key->pk);
    const int result = mbedtls_pk_parse_key(&key->pk, data, length, pwd, pwdLength);
    if (result == 0)
        return key;
    FreeKey(key);
    // A missing password and a wrong one get the same code; the library's own code in the reserved
    // word tells them apart.
    if (result == MBEDTLS_ERR_PK_PASSWORD_REQUIRED || result == MBEDTLS_ERR_PK_PASSWORD_MISMATCH)
        RaiseLibrary(state, TlsErrorCode::kInvalidPassword, result);
    else
        RaiseLibrary(state, TlsErrorCode::kInvalidFormat, result);
    return nullptr;
}

// Decodes the first PEM block and hands it to ParseKeyDer. A block with an empty body gives length
// 0, which that function refuses as kInvalidArgument.
TlsKey* ParseKeyPem(const char* text, size_t length, const char* password, size_t passwordLength,
                    TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    if (text == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return nullptr;
    }
    // Four characters give at most three bytes, so the text's length is always enough. Scratch
    // wipes the decoded key on every return.
    Scratch der(length); // the DER is shorter than its base64
    const size_t derLength = PemToDer(text, length, der.Data(), der.Size(), state);
    if (!IsUsable(state))
        return nullptr;
    return ParseKeyDer(der.Data(), derLength, password, passwordLength, state);
}

// Meant for two calls: one with a null buffer for the length, one with the buffer. A buffer that
// is too small gets no bytes at all.
size_t ExportCertificateDer(TlsCertificateRef ref, uint8_t* buffer, size_t bufferSize, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    const mbedtls_x509_crt* certificate = CertificateFromRef(ref);
    if (certificate == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return 0;
    }
    const size_t length = certificate->raw.len;
    if (buffer == nullptr)
        return length;
    if (bufferSize < length)
    {
        Raise(state, TlsErrorCode::kBufferOverflow);
        return 0;
    }
    std::memcpy(buffer, certificate->raw.p, length);
    return length;
}

TlsCertificateListRef GetCertificateListRef(TlsX509List* list, TlsErrorState* state)
{
    return TlsX509Ref(list, state);
}

// Walks from the element the reference designates. In a list of two, index 1 is the second
// certificate, and index 2 steps off the end and answers kTlsInvalidRef with no error.
TlsCertificateRef GetCertificateFromList(TlsCertificateListRef listRef, size_t index, TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsInvalidRef;
    const mbedtls_x509_crt* certificate = ListFromRef(listRef);
    if (certificate == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return kTlsInvalidRef;
    }
    if (certificate->version == 0)
        return kTlsInvalidRef; // an empty list
    for (size_t i = 0; i < index; ++i)
    {
        certificate = certificate->next;
        if (certificate == nullptr)
            return kTlsInvalidRef;
    }
    return RefOf(certificate);
}

// Starts with an empty head, which the first append fills. The caller releases the list with
// TlsX509Free.
TlsX509List* CreateCertificateList(TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    TlsX509List* list = NEW_WITH_LABEL(TlsX509List, kMemSecure)();
    mbedtls_x509_crt_init(&list->chain);
    return list;
}

// On failure the list keeps what it held before, as AppendDer undoes a partial append.
void AppendCertificateDer(TlsX509List* list, const uint8_t* data, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (list == nullptr || data == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    const int result = AppendDer(&list->chain, data, length);
    if (result != 0)
        RaiseLibrary(state, TlsErrorCode::kInvalidFormat, result);
}

// Stores a copy parsed from the DER bytes, so the source list may be freed afterwards.
void AppendCertificate(TlsX509List* list, TlsCertificateRef ref, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    const mbedtls_x509_crt* certificate = CertificateFromRef(ref);
    if (list == nullptr || certificate == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    // The parser copies the bytes before it links the new element, so a list may take its own.
    const int result = AppendDer(&list->chain, certificate->raw.p, certificate->raw.len);
    if (result != 0)
        RaiseLibrary(state, TlsErrorCode::kInvalidFormat, result);
}

// A bad block does not stop the later ones, so the answer can be above 0 while the state holds an
// error. Callers need to look at both.
size_t AppendCertificatePem(TlsX509List* list, const char* text, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return 0;
    if (list == nullptr || text == nullptr || length == 0)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return 0;
    }
    const std::string_view all(text, length);
    size_t appended = 0;
    size_t from = 0;
    for (;;)
    {
        const size_t marker = all.find(kPemBegin, from);
        if (marker == std::string_view::npos)
            break;
        // Each block with a state of its own; the first failure reaches the caller's state.
        TlsErrorState block = TlsErrorStateInit();
        // The first call measures and the second decodes into a buffer of exactly that size.
        const size_t needed = PemToDer(text + marker, length - marker, nullptr, 0, &block);
        if (block.code == 0)
        {
            Scratch der(needed);
            const size_t derLength = PemToDer(text + marker, length - marker, der.Data(), der.Size(), &block);
            if (block.code == 0)
                AppendCertificateDer(list, der.Data(), derLength, &block);
        }
        if (block.code == 0)
            ++appended;
        else
            TlsErrorStateRaise(state, static_cast<TlsErrorCode>(block.code), block.reserved);
        // One step past the marker is enough to find the next one. If a block lacks its end line,
        // its body runs into the next block's dashes and is refused, yet that next block is still
        // found and read on its own.
        from = marker + 1;
    }
    // Text of blanks only answers 0 without an error. Anything else that gave no certificate is
    // kInvalidFormat, unless a block has already raised its own error.
    if (appended == 0)
    {
        for (size_t i = 0; i < length; ++i)
        {
            if (!IsBlank(text[i]))
            {
                Raise(state, TlsErrorCode::kInvalidFormat);
                break;
            }
        }
    }
    return appended;
}

// Draws from the shared generator. A failed seed is reported on each call, even for length 0.
void GenerateRandomBytes(uint8_t* buffer, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return;
    if (buffer == nullptr)
    {
        Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    int seedResult = 0;
    mbedtls_ctr_drbg_context* random = SharedRandom(&seedResult);
    if (random == nullptr)
    {
        RaiseLibrary(state, TlsErrorCode::kRandomFailure, seedResult);
        return;
    }
    TlsGenerateRandomBytesWith(&mbedtls_ctr_drbg_random, random, buffer, length, state);
}

// The entries are matched by position, so their order must be that of the struct. Two neighbours
// with the same signature could be swapped without a compile error.
constexpr TlsInterface kTable = {
    kTlsInvalidRef,
    static_cast<uint32_t>(TlsProtocol::kTls10),
    static_cast<uint32_t>(TlsProtocol::kTls12),
    &CreateErrorState,
    &RaiseError,
    &GetKeyRef,
    &ParseKeyDer,
    &ParseKeyPem,
    &FreeKey,
    &ExportCertificateDer,
    &GetCertificateListRef,
    &GetCertificateFromList,
    &CreateCertificateList,
    &AppendCertificate,
    &AppendCertificateDer,
    &AppendCertificatePem,
    &TlsX509Free,
    &tls::VerifyWithSystemRoots,
    &tls::VerifyWithRoots,
    &tls::CreateServerContext,
    &tls::CreateClientContext,
    &tls::RequireClientAuthentication,
    &tls::SetCertificateCallback,
    &tls::SetTraceCallback,
    &tls::SetVerifyCallback,
    &tls::SetCipherSuites,
    &tls::GetCipherSuite,
    &tls::GetProtocol,
    &tls::ProcessHandshake,
    &tls::Read,
    &tls::Write,
    &tls::NotifyClose,
    &tls::FreeContext,
    &GenerateRandomBytes,
};

// The header, then 31 function addresses.
static_assert(sizeof(TlsInterface) == 16 + 31 * sizeof(void*));
// The header takes 8 + 4 + 4 bytes. With 8-byte pointers the last function lies at offset 256 and
// the table ends at 264; checking both ends shows a shift or a padding gap at compile time.
static_assert(offsetof(TlsInterface, CreateErrorState) == 16);
static_assert(offsetof(TlsInterface, GenerateRandomBytes) == 16 + 30 * sizeof(void*));
} // namespace
} // namespace tls

const TlsInterface& GetTlsInterface()
{
    return tls::kTable;
}

void InstallTlsInterface()
{
    // The table is a constant with static storage, so the pointer stays valid for as long as the
    // process runs.
    if (!scripting::InstallTlsHook(&tls::kTable))
        ErrorString("TLS: the managed runtime already holds another TLS table; it is kept.");
}

// Nothing is read here; the next verification that needs the bundle opens the new file. The last
// logged path is kept, so setting the same unreadable path again logs nothing new.
void TlsSetSystemTrustBundle(const char* path)
{
    using tls::g_Bundle;
    Mutex::AutoLock lock(g_Bundle.mutex);
    if (g_Bundle.read)
        mbedtls_x509_crt_free(&g_Bundle.roots);
    // Must follow the free: with `read` still true, the exit handler or the next change of path
    // would free the chain a second time.
    g_Bundle.read = false;
    g_Bundle.usable = false;
    g_Bundle.path[0] = 0;
    // A path longer than the array is cut to 4095 characters and the closing zero.
    if (path != nullptr)
        std::snprintf(g_Bundle.path, tls::kPathCapacity, "%s", path);
}

// Asks for at most kTlsRandomPieceSize bytes a time: a request for 2500 is drawn as 1024, 1024 and
// 452. Length 0 draws nothing and succeeds.
void TlsGenerateRandomBytesWith(TlsRandomDraw draw, void* generator, uint8_t* buffer, size_t length,
                                TlsErrorState* state)
{
    if (!tls::IsUsable(state))
        return;
    if (draw == nullptr || buffer == nullptr)
    {
        tls::Raise(state, TlsErrorCode::kInvalidArgument);
        return;
    }
    while (length > 0)
    {
        const size_t piece = length < kTlsRandomPieceSize ? length : kTlsRandomPieceSize;
        const int result = draw(generator, buffer, piece);
        // Pieces drawn before the failure stay in the buffer, so its contents count only when the
        // state has no error.
        if (result != 0)
        {
            const bool random = result == MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED ||
                                result == MBEDTLS_ERR_CTR_DRBG_REQUEST_TOO_BIG;
            tls::RaiseLibrary(state, random ? TlsErrorCode::kRandomFailure : TlsErrorCode::kInternalError,
                              result);
            return;
        }
        buffer += piece;
        length -= piece;
    }
}

TlsErrorState TlsErrorStateInit()
{
    return TlsErrorState{kTlsErrorStateMagic, 0, 0};
}

// Later errors don't replace the first one, so code may raise a general error after a specific one
// without losing the cause.
void TlsErrorStateRaise(TlsErrorState* state, TlsErrorCode code, uint64_t reserved)
{
    if (!tls::IsUsable(state))
        return;
    state->code = static_cast<uint32_t>(code);
    state->reserved = reserved;
}

// Goes through the same AppendDer as the list functions, so bytes left after the certificate are
// refused here too.
TlsX509List* TlsX509ParseDer(const uint8_t* der, size_t length, TlsErrorState* state)
{
    if (!tls::IsUsable(state))
        return nullptr;
    if (der == nullptr || length == 0)
    {
        TlsErrorStateRaise(state, TlsErrorCode::kInvalidArgument);
        return nullptr;
    }
    TlsX509List* list = NEW_WITH_LABEL(TlsX509List, kMemSecure)();
    mbedtls_x509_crt_init(&list->chain);
    const int result = tls::AppendDer(&list->chain, der, length);
    if (result != 0)
    {
        TlsX509Free(list);
        tls::RaiseLibrary(state, TlsErrorCode::kInvalidFormat, result);
        return nullptr;
    }
    return list;
}

// An empty list also gets a valid reference; it can serve as a root list, but CertificateFromRef
// answers null for it.
TlsCertificateRef TlsX509Ref(const TlsX509List* list, TlsErrorState* state)
{
    if (!tls::IsUsable(state))
        return kTlsInvalidRef;
    if (list == nullptr)
    {
        TlsErrorStateRaise(state, TlsErrorCode::kInvalidArgument);
        return kTlsInvalidRef;
    }
    return tls::RefOf(&list->chain);
}

// Takes no error state: null with length 0 is the only sign of failure, also for the reference of
// an empty list. The bytes belong to the list and are valid until it is freed.
const uint8_t* TlsCertificateDer(TlsCertificateRef ref, size_t& length)
{
    length = 0;
    const mbedtls_x509_crt* certificate = tls::CertificateFromRef(ref);
    if (certificate == nullptr)
        return nullptr;
    length = certificate->raw.len;
    return certificate->raw.p;
}

// The library call releases the contents and every further element; the head is part of the object
// and goes with it. All references into the list are invalid afterwards.
void TlsX509Free(TlsX509List* list)
{
    if (list == nullptr)
        return;
    mbedtls_x509_crt_free(&list->chain);
    DeleteWithLabel(list, kMemSecure);
}
