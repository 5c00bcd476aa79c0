#pragma once

// The class library's cryptography for native callers: AES (128, 192 and 256-bit keys) in CBC
// mode (with and without PKCS7 padding), PBKDF2 with HMAC-SHA1, SHA-1, MD5 and random bytes from the kernel. One wrapper over
// mbed TLS, linked in-process; nothing else in the tree includes its headers. Every operation is a
// plain function on caller-owned buffers, safe on any thread, and reports failure by its result
// (a decryption with a wrong key or damaged ciphertext fails its padding check and returns false).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace scripting::crypto
{
inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kAes128KeySize = 16;
inline constexpr std::size_t kSha1Size = 20;
inline constexpr std::size_t kMd5Size = 16;

using Bytes = std::vector<std::uint8_t>;

// SHA-1 and MD5 digests of `count` bytes.
void Sha1(const std::uint8_t* data, std::size_t count, std::uint8_t (&digest)[kSha1Size]);
void Md5(const std::uint8_t* data, std::size_t count, std::uint8_t (&digest)[kMd5Size]);

// PBKDF2 (RFC 2898) with HMAC-SHA1: `keyLength` bytes into `key`. False for zero iterations.
bool Pbkdf2HmacSha1(std::string_view password, const std::uint8_t* salt, std::size_t saltLength,
                    std::uint32_t iterations, std::uint8_t* key, std::size_t keyLength);

// AES-128-CBC over whole blocks, no padding (`count` must be a multiple of 16; false otherwise).
bool Aes128CbcEncryptBlocks(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                            const std::uint8_t* data, std::size_t count, Bytes& out);
bool Aes128CbcDecryptBlocks(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                            const std::uint8_t* data, std::size_t count, Bytes& out);

// AES-128-CBC with PKCS7 padding: the ciphertext is 16 * (count / 16 + 1) bytes. Decryption returns
// false (and leaves `out` empty) for a length that is not a positive multiple of 16 or bad padding.
void Aes128CbcPkcs7Encrypt(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                           const std::uint8_t* data, std::size_t count, Bytes& out);
bool Aes128CbcPkcs7Decrypt(const std::uint8_t (&key)[kAes128KeySize], const std::uint8_t (&iv)[kAesBlockSize],
                           const std::uint8_t* data, std::size_t count, Bytes& out);

// AES-CBC with PKCS7 padding under a key of 16, 24 or 32 bytes (AES-128, -192, -256). False for
// another key length; decryption as above.
bool AesCbcPkcs7Encrypt(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t (&iv)[kAesBlockSize],
                        const std::uint8_t* data, std::size_t count, Bytes& out);
bool AesCbcPkcs7Decrypt(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t (&iv)[kAesBlockSize],
                        const std::uint8_t* data, std::size_t count, Bytes& out);

// Fills `count` bytes from the kernel's random source (getrandom); false when it cannot.
bool RandomBytes(std::uint8_t* out, std::size_t count);
} // namespace scripting::crypto
