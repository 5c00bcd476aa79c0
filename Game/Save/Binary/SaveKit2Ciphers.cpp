#include "Game/Save/Binary/SaveKit2Ciphers.h"

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Format.h"
#include "ScriptingRuntime/Cryptography.h"

#include <cstring>

namespace crypto = scripting::crypto;

namespace
{
constexpr std::uint32_t kPbkdf2Rounds = 50;
} // namespace

SaveKit2Aes::SaveKit2Aes(std::string password, std::int32_t keySize)
    : SaveKit2Aes(std::move(password), keySize, SaveKit2Defaults::salt)
{
}

SaveKit2Aes::SaveKit2Aes(std::string password, std::int32_t keySize, const SaveKit2Salt& salt)
    : m_Password(std::move(password)), m_KeySize(keySize), m_Salt(salt)
{
}

bool SaveKit2Aes::DeriveKeyAndIv(std::vector<std::uint8_t>& key, std::vector<std::uint8_t>& iv) const
{
    if (m_KeySize < 0 || m_KeySize > 2)
        return false;
    if (m_KeySize != 0)
    {
        SaveKit2LogError("AES keys of 24 and 32 bytes are not built into this player");
        return false;
    }
    std::uint8_t derived[crypto::kAes128KeySize + crypto::kAesBlockSize];
    if (!crypto::Pbkdf2HmacSha1(m_Password, m_Salt.data(), m_Salt.size(), kPbkdf2Rounds, derived,
                                sizeof derived))
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "The key could not be derived from the password.");
    key.assign(derived, derived + crypto::kAes128KeySize);
    iv.assign(derived + crypto::kAes128KeySize, derived + sizeof derived);
    return true;
}

namespace
{
struct AesKey
{
    std::uint8_t key[crypto::kAes128KeySize];
    std::uint8_t iv[crypto::kAesBlockSize];
};

// The derived key and IV in the wrapper's fixed-size form; none for a key size not in use.
std::optional<AesKey> KeyOf(const SaveKit2Aes& aes)
{
    std::vector<std::uint8_t> key, iv;
    if (!aes.DeriveKeyAndIv(key, iv))
        return std::nullopt;
    AesKey out;
    std::memcpy(out.key, key.data(), sizeof out.key);
    std::memcpy(out.iv, iv.data(), sizeof out.iv);
    return out;
}
} // namespace

std::optional<std::vector<std::uint8_t>> SaveKit2Aes::Encrypt(const std::vector<std::uint8_t>& data) const
{
    std::optional<AesKey> key = KeyOf(*this);
    if (!key)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    crypto::Aes128CbcPkcs7Encrypt(key->key, key->iv, data.data(), data.size(), out);
    return out;
}

std::optional<std::vector<std::uint8_t>> SaveKit2Aes::Decrypt(const std::vector<std::uint8_t>& data) const
{
    std::optional<AesKey> key = KeyOf(*this);
    if (!key)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    if (!crypto::Aes128CbcPkcs7Decrypt(key->key, key->iv, data.data(), data.size(), out))
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "Padding is invalid and cannot be removed.");
    return out;
}

std::vector<std::uint8_t>& SaveKit2Xor::Apply(std::vector<std::uint8_t>& data, const std::string& key)
{
    std::u16string units = SaveKit2Utf16(key);
    if (units.empty())
    {
        if (!data.empty())
            SaveKit2Raise(SaveKit2ErrorKind::kIndexOutOfRange, "The XOR key has no characters.");
        return data;
    }
    std::vector<std::uint8_t> keyBytes;
    keyBytes.reserve(units.size() * 2);
    for (char16_t unit : units)
    {
        keyBytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        keyBytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    for (std::size_t i = 0, k = 0; i < data.size(); ++i, k = k + 1 == keyBytes.size() ? 0 : k + 1)
        data[i] ^= keyBytes[k];
    return data;
}

namespace
{
// The upper-case hexadecimal digest of `count` bytes, with no copy of the input.
std::string Md5Hex(const std::uint8_t* data, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::uint8_t digest[crypto::kMd5Size];
    crypto::Md5(data, count, digest);
    std::string hex(2 * crypto::kMd5Size, '0');
    for (std::size_t i = 0; i < crypto::kMd5Size; ++i)
    {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    return hex;
}
} // namespace

std::vector<std::uint8_t> SaveKit2Md5::Hash(const std::vector<std::uint8_t>& bytes)
{
    std::uint8_t digest[crypto::kMd5Size];
    crypto::Md5(bytes.data(), bytes.size(), digest);
    return std::vector<std::uint8_t>(digest, digest + sizeof digest);
}

std::vector<std::uint8_t> SaveKit2Md5::Hash(const std::string& text)
{
    std::uint8_t digest[crypto::kMd5Size];
    crypto::Md5(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), digest);
    return std::vector<std::uint8_t>(digest, digest + sizeof digest);
}

std::string SaveKit2Md5::HashHex(const std::vector<std::uint8_t>& bytes)
{
    return Md5Hex(bytes.data(), bytes.size());
}

std::string SaveKit2Md5::HashHex(const std::string& text)
{
    return Md5Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::vector<std::uint8_t> SaveKit2EncryptPayload(const std::vector<std::uint8_t>& plain,
                                                 const SaveKit2Settings& settings)
{
    if (settings.encryptionType != SaveKit2EncryptionType::kAes)
    {
        std::vector<std::uint8_t> bytes = plain;
        return SaveKit2Xor::Apply(bytes, settings.encryptionPassword);
    }
    std::optional<std::vector<std::uint8_t>> cipher =
        SaveKit2Aes(settings.encryptionPassword, 0).Encrypt(plain);
    if (!cipher)
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "The payload could not be encrypted.");
    return *cipher;
}

std::vector<std::uint8_t> SaveKit2DecryptPayload(const std::vector<std::uint8_t>& cipher,
                                                 const SaveKit2Settings& settings)
{
    if (settings.encryptionType != SaveKit2EncryptionType::kAes)
    {
        std::vector<std::uint8_t> bytes = cipher;
        return SaveKit2Xor::Apply(bytes, settings.encryptionPassword);
    }
    std::optional<std::vector<std::uint8_t>> plain =
        SaveKit2Aes(settings.encryptionPassword, 0).Decrypt(cipher);
    if (!plain)
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "The payload could not be decrypted.");
    return *plain;
}
