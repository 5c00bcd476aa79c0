/*
 * Wraps mbedTLS hashing, key derivation and AES-CBC, plus the kernel's random source, behind
 * functions over plain byte pointers. The CBC entry points all pass through CbcWhole, which checks
 * block alignment and sizes the output, and then CbcBlocks, which checks the key length and runs
 * the cipher; the PKCS7 pair adds or strips padding around that path. When a CBC operation fails,
 * its output vector is left empty. No state is kept between calls.
 */
#include "ScriptingRuntime/Cryptography.h"

#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/sha1.h>

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace scripting::crypto
{
namespace
{
// Ties the library context to a scope, so each early return in CbcBlocks still releases the key
// schedule. Copying is deleted because two owners would free the same context.
struct AesContext
{
    mbedtls_aes_context ctx;
    AesContext() { mbedtls_aes_init(&ctx); }
    ~AesContext() { mbedtls_aes_free(&ctx); }
    AesContext(const AesContext&) = delete;
    AesContext& operator=(const AesContext&) = delete;
};

// Expects count to be a multiple of the block size and out to have room for count bytes; CbcWhole
// establishes both.
bool CbcBlocks(int mode, const std::uint8_t* key, std::size_t keyLength, const std::uint8_t (&iv)[kAesBlockSize],
               const std::uint8_t* data, std::size_t count, std::uint8_t* out)
{
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        return false;
    AesContext aes;
    const unsigned bits = static_cast<unsigned>(keyLength * 8);
    // Decryption needs its own key schedule, so this choice must agree with the mode given to
    // mbedtls_aes_crypt_cbc.
    int result = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(&aes.ctx, key, bits)
                                             : mbedtls_aes_setkey_dec(&aes.ctx, key, bits);
    if (result != 0)
        return false;
    // The cipher call overwrites the vector it is given with the last ciphertext block, so it
    // works on a copy and the caller's iv stays as it was.
    std::uint8_t chain[kAesBlockSize];
    std::memcpy(chain, iv, sizeof(chain));
    return count == 0 || mbedtls_aes_crypt_cbc(&aes.ctx, mode, count, chain, data, out) == 0;
}
} // namespace

void Sha1(const std::uint8_t* data, std::size_t count, std::uint8_t (&digest)[kSha1Size])
{
    mbedtls_sha1_ret(data, count, digest);
}

void Md5(const std::uint8_t* data, std::size_t count, std::uint8_t (&digest)[kMd5Size])
{
    mbedtls_md5_ret(data, count, digest);
}

bool Pbkdf2HmacSha1(std::string_view password, const std::uint8_t* salt, std::size_t saltLength,
                    std::uint32_t iterations, std::uint8_t* key, std::size_t keyLength)
{
    if (iterations == 0)
        return false;
    mbedtls_md_context_t md;
    mbedtls_md_init(&md);
    // The last argument of mbedtls_md_setup asks for HMAC buffers, which the derivation needs. The
    // && skips the derivation when setup fails, and the free below runs either way.
    bool ok = mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1) == 0 &&
              mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char*>(password.data()),
                                        password.size(), salt, saltLength, iterations,
                                        static_cast<std::uint32_t>(keyLength), key) == 0;
    mbedtls_md_free(&md);
    return ok;
}

namespace
{
// The data must not point into out, because out is cleared and resized before the input is read.
bool CbcWhole(int mode, const std::uint8_t* key, std::size_t keyLength, const std::uint8_t (&iv)[kAesBlockSize],
              const std::uint8_t* data, std::size_t count, Bytes& out)
{
    out.clear();
    if (count % kAesBlockSize != 0)
        return false;
    out.resize(count);
    if (!CbcBlocks(mode, key, keyLength, iv, data, count, out.data()))
    {
        out.clear();
        return false;
    }
    return true;
}
} // namespace

bool Aes128CbcEncryptBlocks(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                            const std::uint8_t* data, std::size_t count, Bytes& out)
{
    return CbcWhole(MBEDTLS_AES_ENCRYPT, key, kAes128KeySize, iv, data, count, out);
}

bool Aes128CbcDecryptBlocks(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                            const std::uint8_t* data, std::size_t count, Bytes& out)
{
    return CbcWhole(MBEDTLS_AES_DECRYPT, key, kAes128KeySize, iv, data, count, out);
}

bool AesCbcPkcs7Encrypt(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t (&iv)[kAesBlockSize],
                        const std::uint8_t* data, std::size_t count, Bytes& out)
{
    // Padding is added even to aligned input: 13 bytes get 3 bytes of value 3, and 16 bytes get a
    // whole block of 16s, so the decryptor can rely on a last pad byte.
    std::size_t pad = kAesBlockSize - count % kAesBlockSize;
    Bytes padded(count + pad, static_cast<std::uint8_t>(pad));
    if (count != 0)
        std::memcpy(padded.data(), data, count);
    return CbcWhole(MBEDTLS_AES_ENCRYPT, key, keyLength, iv, padded.data(), padded.size(), out);
}

bool AesCbcPkcs7Decrypt(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t (&iv)[kAesBlockSize],
                        const std::uint8_t* data, std::size_t count, Bytes& out)
{
    // Padded ciphertext holds at least one block, so empty input is refused; this also guarantees
    // that out.back() below has a byte to read.
    if (count == 0 || !CbcWhole(MBEDTLS_AES_DECRYPT, key, keyLength, iv, data, count, out))
    {
        out.clear();
        return false;
    }
    std::uint8_t pad = out.back();
    // The range is settled before the loop, which keeps the backward index within the last block.
    bool ok = pad >= 1 && pad <= kAesBlockSize;
    for (std::size_t i = 0; ok && i < pad; ++i)
        ok = out[out.size() - 1 - i] == pad;
    if (!ok)
    {
        out.clear();
        return false;
    }
    out.resize(out.size() - pad);
    return true;
}

void Aes128CbcPkcs7Encrypt(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                           const std::uint8_t* data, std::size_t count, Bytes& out)
{
    AesCbcPkcs7Encrypt(key, kAes128KeySize, iv, data, count, out);
}

bool Aes128CbcPkcs7Decrypt(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                           const std::uint8_t* data, std::size_t count, Bytes& out)
{
    return AesCbcPkcs7Decrypt(key, kAes128KeySize, iv, data, count, out);
}

bool RandomBytes(std::uint8_t* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count)
    {
        // getrandom may deliver fewer bytes than asked, so the loop continues from where it
        // stopped; an interrupted call delivers nothing and is repeated.
        ssize_t got = getrandom(out + done, count - done, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}
} // namespace scripting::crypto
