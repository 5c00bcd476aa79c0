// The TLS interface's certificate operations over mbed TLS (see TlsInterface.h).

#include "Modules/DurezWebRequest/Public/TlsInterface.h"

#include <mbedtls/x509_crt.h>

#include "Runtime/Allocator/MemoryMacros.h"

struct TlsX509List
{
    mbedtls_x509_crt chain;
};

namespace
{
bool IsUsable(const TlsErrorState* state)
{
    return state != nullptr && state->magic == kTlsErrorStateMagic && state->code == 0;
}
} // namespace

TlsErrorState TlsErrorStateInit()
{
    return TlsErrorState{kTlsErrorStateMagic, 0, 0};
}

void TlsErrorStateRaise(TlsErrorState* state, TlsErrorCode code, uint64_t reserved)
{
    if (!IsUsable(state))
        return;
    state->code = static_cast<uint32_t>(code);
    state->reserved = reserved;
}

TlsX509List* TlsX509ParseDer(const uint8_t* der, size_t length, TlsErrorState* state)
{
    if (!IsUsable(state))
        return nullptr;
    if (der == nullptr || length == 0)
    {
        TlsErrorStateRaise(state, TlsErrorCode::kInvalidArgument);
        return nullptr;
    }
    TlsX509List* list = NEW_WITH_LABEL(TlsX509List, kMemSecure)();
    mbedtls_x509_crt_init(&list->chain);
    // The parse copies the bytes; the certificate must cover them exactly.
    int result = mbedtls_x509_crt_parse_der(&list->chain, der, length);
    if (result == 0 && list->chain.raw.len != length)
        result = MBEDTLS_ERR_X509_INVALID_FORMAT; // bytes after the certificate
    if (result != 0)
    {
        TlsX509Free(list);
        TlsErrorStateRaise(state, TlsErrorCode::kInvalidFormat,
                           static_cast<uint64_t>(static_cast<int64_t>(result)));
        return nullptr;
    }
    return list;
}

TlsCertificateRef TlsX509Ref(const TlsX509List* list, TlsErrorState* state)
{
    if (!IsUsable(state))
        return kTlsInvalidRef;
    if (list == nullptr)
    {
        TlsErrorStateRaise(state, TlsErrorCode::kInvalidArgument);
        return kTlsInvalidRef;
    }
    return static_cast<TlsCertificateRef>(reinterpret_cast<uintptr_t>(&list->chain));
}

const uint8_t* TlsCertificateDer(TlsCertificateRef ref, size_t& length)
{
    length = 0;
    if (ref == kTlsInvalidRef || ref == 0)
        return nullptr;
    const auto* certificate = reinterpret_cast<const mbedtls_x509_crt*>(static_cast<uintptr_t>(ref));
    length = certificate->raw.len;
    return certificate->raw.p;
}

void TlsX509Free(TlsX509List* list)
{
    if (list == nullptr)
        return;
    mbedtls_x509_crt_free(&list->chain);
    DeleteWithLabel(list, kMemSecure);
}
