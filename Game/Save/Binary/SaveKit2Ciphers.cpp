/*
 * Encrypts and decrypts save payloads with AES or XOR, as the settings choose, and computes MD5
 * digests. Each AES call derives the key and IV again from the password, salt and key size held by
 * the object; nothing is cached, so a changed setting applies from the next call. An unused key
 * size travels up as an empty result, while a failing cryptographic step raises. The digest
 * overloads reduce bytes and texts to a pointer and a count and share two helpers, one for raw
 * bytes and one for hexadecimal text.
 */
#include "Game/Save/Binary/SaveKit2Ciphers.h"

#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Format.h"
#include "ScriptingRuntime/Cryptography.h"

#include <cstring>

namespace crypto = scripting::crypto;

namespace
{
// Part of the stored format: another count derives another key and IV, and existing AES data would
// no longer decrypt.
constexpr std::uint32_t kPbkdf2Rounds = 50;

// The text's UTF-16 code units as little-endian byte pairs, in order.
std::vector<std::uint8_t> Utf16LittleEndianBytes(const std::string& text)
{
    // Serves both the XOR key and the UTF-16 digests, so a change here affects both. The bytes are
    // split by shifts, which gives the same order on every host: "A" becomes 41 00.
    const std::u16string units = SaveKit2Utf16(text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units)
    {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}
} // namespace

SaveKit2Aes::SaveKit2Aes(std::string password, std::int32_t keySize)
    : SaveKit2Aes(std::move(password), keySize, SaveKit2Defaults::salt)
{
}

SaveKit2Aes::SaveKit2Aes(std::string password, std::int32_t keySize, const SaveKit2Salt& salt)
    : m_Password(std::move(password)), m_KeySize(keySize), m_Salt(salt)
{
}

namespace
{
// The key length of a key size code; 0 for a code not in use.
std::size_t KeyLengthOf(std::int32_t keySize)
{
    switch (keySize)
    {
        case 0:
            return 16;
        case 1:
            return 24;
        case 2:
            return 32;
        // Zero doubles as the refusal: DeriveInto tests for it before it derives anything.
        default:
            return 0;
    }
}

// Holds key and IV back to back in one buffer sized for the longest key. With key size code 1, the
// key is bytes 0 to 23 and the IV bytes 24 to 39. Key and Iv mean something only after DeriveInto
// has succeeded.
struct AesKey
{
    std::uint8_t stream[32 + crypto::kAesBlockSize];
    std::size_t keyLength = 0;
    const std::uint8_t* Key() const { return stream; }
    const std::uint8_t (&Iv() const)[crypto::kAesBlockSize]
    {
        // Views the bytes after the key as a fixed-size array without copying them, so the
        // reference must not outlive this struct.
        return *reinterpret_cast<const std::uint8_t(*)[crypto::kAesBlockSize]>(stream + keyLength);
    }
};

// The derived key and IV, both from one PBKDF2 stream; false for a key size not in use.
bool DeriveInto(const SaveKit2Aes& aes, AesKey& out)
{
    out.keyLength = KeyLengthOf(aes.KeySize());
    if (out.keyLength == 0)
        return false;
    // One request covers key and IV together, 32 bytes for code 0. Splitting it into two calls
    // would start the stream over and make the IV repeat the start of the key.
    if (!crypto::Pbkdf2HmacSha1(aes.Password(), aes.Salt().data(), aes.Salt().size(), kPbkdf2Rounds, out.stream,
                                out.keyLength + crypto::kAesBlockSize))
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "The key could not be derived from the password.");
    return true;
}
} // namespace

bool SaveKit2Aes::DeriveKeyAndIv(std::vector<std::uint8_t>& key, std::vector<std::uint8_t>& iv) const
{
    AesKey derived;
    if (!DeriveInto(*this, derived))
        return false;
    // Reached only on success; for an unused key size both output vectors keep their earlier
    // contents.
    key.assign(derived.stream, derived.stream + derived.keyLength);
    iv.assign(derived.stream + derived.keyLength, derived.stream + derived.keyLength + crypto::kAesBlockSize);
    return true;
}

std::optional<std::vector<std::uint8_t>> SaveKit2Aes::Encrypt(const std::vector<std::uint8_t>& data) const
{
    AesKey key;
    if (!DeriveInto(*this, key))
        return std::nullopt;
    std::vector<std::uint8_t> out;
    // PKCS7 padding adds 1 to 16 bytes, so the output is always longer than the input: empty data
    // gives 16 bytes and 16 bytes give 32.
    if (!crypto::AesCbcPkcs7Encrypt(key.Key(), key.keyLength, key.Iv(), data.data(), data.size(), out))
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "The data could not be encrypted.");
    return out;
}

std::optional<std::vector<std::uint8_t>> SaveKit2Aes::Decrypt(const std::vector<std::uint8_t>& data) const
{
    AesKey key;
    // The key size is judged before the data is looked at, so an unused code gives an empty result
    // even for damaged input.
    if (!DeriveInto(*this, key))
        return std::nullopt;
    std::vector<std::uint8_t> out;
    if (!crypto::AesCbcPkcs7Decrypt(key.Key(), key.keyLength, key.Iv(), data.data(), data.size(), out))
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "Padding is invalid and cannot be removed.");
    return out;
}

std::vector<std::uint8_t>& SaveKit2Xor::Apply(std::vector<std::uint8_t>& data, const std::string& key)
{
    const std::vector<std::uint8_t> keyBytes = Utf16LittleEndianBytes(key);
    // An empty key has no byte to index, so the loop below must not run with it; empty data needs
    // no key and passes through.
    if (keyBytes.empty())
    {
        if (!data.empty())
            SaveKit2Raise(SaveKit2ErrorKind::kIndexOutOfRange, "The XOR key has no characters.");
        return data;
    }
    // k walks the key bytes and returns to 0 after the last. The key "AB" is 41 00 42 00, so data
    // byte 4 meets 41 again. A second pass with the same key restores the data.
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
        // The high half of each byte comes first, so AF is written as "AF" and the 16-byte digest
        // gives 32 characters.
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    return hex;
}
} // namespace

namespace
{
std::vector<std::uint8_t> Md5Bytes(const std::uint8_t* data, std::size_t count)
{
    std::uint8_t digest[crypto::kMd5Size];
    crypto::Md5(data, count, digest);
    return std::vector<std::uint8_t>(digest, digest + sizeof digest);
}

// The text's bytes in the encoding: UTF-8 as stored, UTF-16 as little-endian code units.
std::vector<std::uint8_t> EncodedBytes(const std::string& text, SaveKit2TextEncoding encoding)
{
    // Texts are already UTF-8 in memory, so this only copies, and the digest equals that of the
    // overload without an encoding.
    if (encoding == SaveKit2TextEncoding::kUtf8)
        return std::vector<std::uint8_t>(text.begin(), text.end());
    return Utf16LittleEndianBytes(text);
}

// A view into the string's own storage, valid only while the text is alive and unchanged; it lets
// the plain text digests work without a copy.
const std::uint8_t* TextBytes(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}
} // namespace

std::vector<std::uint8_t> SaveKit2Md5::Hash(const std::vector<std::uint8_t>& bytes)
{
    return Md5Bytes(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> SaveKit2Md5::Hash(const std::string& text)
{
    return Md5Bytes(TextBytes(text), text.size());
}

std::vector<std::uint8_t> SaveKit2Md5::Hash(const std::string& text, SaveKit2TextEncoding encoding)
{
    // The encoded bytes are a vector, so this picks the byte overload and not the text one.
    return Hash(EncodedBytes(text, encoding));
}

std::string SaveKit2Md5::HashHex(const std::vector<std::uint8_t>& bytes)
{
    return Md5Hex(bytes.data(), bytes.size());
}

std::string SaveKit2Md5::HashHex(const std::string& text)
{
    return Md5Hex(TextBytes(text), text.size());
}

std::string SaveKit2Md5::HashHex(const std::string& text, SaveKit2TextEncoding encoding)
{
    return HashHex(EncodedBytes(text, encoding));
}

std::vector<std::uint8_t> SaveKit2EncryptPayload(const std::vector<std::uint8_t>& plain,
                                                 const SaveKit2Settings& settings)
{
    // Every type other than kAes takes the XOR branch. Apply changes its argument in place, so it
    // works on a copy and the caller's data stays as it was.
    if (settings.encryptionType != SaveKit2EncryptionType::kAes)
    {
        std::vector<std::uint8_t> bytes = plain;
        return SaveKit2Xor::Apply(bytes, settings.encryptionPassword);
    }
    // The key size 0 given here must match the one in SaveKit2DecryptPayload, or the two would
    // derive different keys.
    std::optional<std::vector<std::uint8_t>> cipher =
        SaveKit2Aes(settings.encryptionPassword, 0).Encrypt(plain);
    // Turns an empty result into an exception, so callers get either the bytes or a raise and the
    // optional is never read while empty.
    if (!cipher)
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "The payload could not be encrypted.");
    return *cipher;
}

std::vector<std::uint8_t> SaveKit2DecryptPayload(const std::vector<std::uint8_t>& cipher,
                                                 const SaveKit2Settings& settings)
{
    // XOR undoes itself, so this branch does the same as the one that encrypts.
    if (settings.encryptionType != SaveKit2EncryptionType::kAes)
    {
        std::vector<std::uint8_t> bytes = cipher;
        return SaveKit2Xor::Apply(bytes, settings.encryptionPassword);
    }
    // Decrypt raises by itself when the bytes do not decrypt, and that exception passes through
    // unchanged; the check below covers only an empty result.
    std::optional<std::vector<std::uint8_t>> plain =
        SaveKit2Aes(settings.encryptionPassword, 0).Decrypt(cipher);
    if (!plain)
        SaveKit2Raise(SaveKit2ErrorKind::kCryptographic, "The payload could not be decrypted.");
    return *plain;
}
