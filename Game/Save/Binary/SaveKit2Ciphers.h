#pragma once

// The ciphers and the digest of the tagged binary kit, over the class library's cryptography.
//
// SaveKit2Aes: AES-CBC with PKCS7 padding under a key and IV derived from a password: PBKDF2 with
// HMAC-SHA1, 50 rounds over the salt (the settings' 15-byte salt by default), the key being the
// first bytes of the derived stream and the IV the 16 bytes after it. The cipher text alone is
// stored (no salt, IV or length), so the same data and password always give the same bytes, and
// nothing authenticates it: properties stored data depends on, kept as they are. Key size codes 0,
// 1 and 2 select AES-128, -192 and -256 (the kit's payloads use 0); any other code gives no result.
//
// SaveKit2Xor: XOR of the data with the key text's UTF-16 code units, little-endian, repeating.
// It hides bytes from a casual look and nothing more; kept because stored data uses it.
//
// SaveKit2Md5: RFC 1321 digests of bytes and texts (UTF-8 unless another encoding is named), and
// their upper-case hexadecimal text, over the class library's digest.

#include "Game/Save/Binary/SaveKit2Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SaveKit2Aes
{
public:
    SaveKit2Aes(std::string password, std::int32_t keySize);
    SaveKit2Aes(std::string password, std::int32_t keySize, const SaveKit2Salt& salt);

    const std::string& Password() const { return m_Password; }
    void SetPassword(std::string password) { m_Password = std::move(password); }
    std::int32_t KeySize() const { return m_KeySize; }
    void SetKeySize(std::int32_t keySize) { m_KeySize = keySize; }
    const SaveKit2Salt& Salt() const { return m_Salt; }
    void SetSalt(const SaveKit2Salt& salt) { m_Salt = salt; }

    // None for a key size that is not in use (nothing else happens).
    std::optional<std::vector<std::uint8_t>> Encrypt(const std::vector<std::uint8_t>& data) const;
    // None for a key size that is not in use; raises kCryptographic for bytes that are not a cipher
    // text of this key (wrong password, damaged data, a length that is not a multiple of 16).
    std::optional<std::vector<std::uint8_t>> Decrypt(const std::vector<std::uint8_t>& data) const;

    // The derived key (16, 24 or 32 bytes for codes 0, 1, 2) and the IV of the 16 derived bytes after
    // it; false for a key size not in use.
    bool DeriveKeyAndIv(std::vector<std::uint8_t>& key, std::vector<std::uint8_t>& iv) const;

private:
    std::string m_Password;
    std::int32_t m_KeySize;
    SaveKit2Salt m_Salt;
};

struct SaveKit2Xor
{
    // XORs `data` in place with the key's bytes and returns it. An empty key over non-empty data
    // raises kIndexOutOfRange before any byte changes.
    static std::vector<std::uint8_t>& Apply(std::vector<std::uint8_t>& data, const std::string& key);
};

// The text encodings a digest of a text may be taken over (the class library's Encoding.UTF8 and
// Encoding.Unicode). Texts are UTF-8 in memory; ill-formed sequences become U+FFFD in UTF-16.
enum class SaveKit2TextEncoding
{
    kUtf8,
    kUtf16LittleEndian,
};

struct SaveKit2Md5
{
    static std::vector<std::uint8_t> Hash(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> Hash(const std::string& text);
    static std::vector<std::uint8_t> Hash(const std::string& text, SaveKit2TextEncoding encoding);
    static std::string HashHex(const std::vector<std::uint8_t>& bytes);
    static std::string HashHex(const std::string& text);
    static std::string HashHex(const std::string& text, SaveKit2TextEncoding encoding);

    // The instance forms of the hexadecimal digests (the object has no state).
    std::string HashHexOf(const std::vector<std::uint8_t>& bytes) const { return HashHex(bytes); }
    std::string HashHexOf(const std::string& text) const { return HashHex(text); }
    std::string HashHexOf(const std::string& text, SaveKit2TextEncoding encoding) const
    {
        return HashHex(text, encoding);
    }
};

// The payload ciphers of the settings: XOR when encryptionType is XOR, else AES (key size 0, the
// defaults' salt), keyed by the encryption password.
std::vector<std::uint8_t> SaveKit2EncryptPayload(const std::vector<std::uint8_t>& plain,
                                                 const SaveKit2Settings& settings);
std::vector<std::uint8_t> SaveKit2DecryptPayload(const std::vector<std::uint8_t>& cipher,
                                                 const SaveKit2Settings& settings);
