/*
 * Moves whole byte buffers between the save kit and its storage: files, the preference store,
 * memory and read-only resources. CreateStream picks the stream for the location and, for AES,
 * wraps it in one that decrypts on construction or encrypts on Dispose. A normal write takes two
 * steps: Dispose stores a temporary copy, then CommitBackup puts it in place of the target, so the
 * old data survives until the new data is complete. Preference entries hold Base64 text, because
 * the store keeps strings.
 */
#include "Game/Save/Json/SaveKit3Stream.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Game/Save/Json/SaveKit3Files.h"

#include "ScriptingRuntime/Base64.h"
#include "ScriptingRuntime/Cryptography.h"
#include "ScriptingRuntime/DateTimeText.h"

#include <cstring>

namespace
{
// The count is not written into the container, so a different value here derives different keys
// and existing encrypted saves no longer open.
constexpr std::uint32_t kKeyDerivationRounds = 100;

// Copies each char into one UTF-16 unit without decoding, which suits ASCII such as Base64 text
// but not multi-byte UTF-8.
std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::vector<std::uint8_t> DecodeBase64(const std::string& text, const std::string& key)
{
    std::vector<unsigned char> bytes;
    if (scripting::Base64Decode(Widen(text), bytes) != scripting::Base64Result::kOk)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The preference entry '" + key + "' does not hold Base64 text.");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes)
{
    return scripting::Base64Encode(bytes.data(), bytes.size());
}

// The vector doubles as the salt, so the same password gives a different key for each container.
// Decryption has to read the vector before it can derive the key.
void DeriveKey(const std::string& password, const std::uint8_t (&iv)[16], std::uint8_t (&key)[16])
{
    scripting::crypto::Pbkdf2HmacSha1(password, iv, sizeof(iv), kKeyDerivationRounds, key, sizeof(key));
}

// Turns the store's false result into an exception, so a refused write stops the save before later
// steps run.
void SetPreference(const std::string& key, const std::string& value)
{
    if (!GetSaveKit3Services().Preferences().SetString(key, value))
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "The preference store refused the entry '" + key + "'.");
}

void SavePreferences()
{
    if (!GetSaveKit3Services().Preferences().Save())
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "The preference store could not be saved.");
}
} // namespace

std::int64_t SaveKit3UtcNowTicks()
{
    return scripting::DateTimeTicks(scripting::DateTimeUtcNow());
}

std::vector<std::uint8_t> SaveKit3Encrypt(const std::vector<std::uint8_t>& plain, const std::string& password)
{
    std::uint8_t iv[16];
    if (!scripting::crypto::RandomBytes(iv, sizeof(iv)))
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "No random bytes for the initialisation vector.");
    std::uint8_t key[16];
    DeriveKey(password, iv, key);
    std::vector<std::uint8_t> cipher;
    scripting::crypto::Aes128CbcPkcs7Encrypt(key, iv, plain.data(), plain.size(), cipher);
    // The vector goes in front in the clear because SaveKit3Decrypt needs it. Padding adds 1 to 16
    // bytes: 100 plain bytes become 112 encrypted ones, and the container takes 128.
    std::vector<std::uint8_t> out(sizeof(iv) + cipher.size());
    std::memcpy(out.data(), iv, sizeof(iv));
    std::memcpy(out.data() + sizeof(iv), cipher.data(), cipher.size());
    return out;
}

std::vector<std::uint8_t> SaveKit3Decrypt(const std::vector<std::uint8_t>& container, const std::string& password)
{
    // The smallest container is 32 bytes: the 16-byte vector and one block, since even empty data
    // is padded to a full block. Checking first also keeps the copy of the vector and the
    // subtraction below within bounds.
    if (container.size() < 32 || container.size() % 16 != 0)
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "The encrypted data has a length of " +
                                                      std::to_string(container.size()) +
                                                      " bytes, which no encrypted save has.");
    std::uint8_t iv[16];
    std::copy(container.begin(), container.begin() + 16, iv);
    std::uint8_t key[16];
    DeriveKey(password, iv, key);
    std::vector<std::uint8_t> plain;
    if (!scripting::crypto::Aes128CbcPkcs7Decrypt(key, iv, container.data() + 16, container.size() - 16, plain))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "The encrypted data could not be decrypted: the password is wrong or the data is damaged.");
    return plain;
}

void SaveKit3Stream::Dispose()
{
    if (m_Disposed)
        return;
    // Set before OnDispose runs, so a store that raises is not tried again by a second call.
    m_Disposed = true;
    OnDispose();
}

SaveKit3FileStream::SaveKit3FileStream(std::string fullPath, SaveKit3StreamMode mode, std::vector<std::uint8_t> bytes)
    : SaveKit3Stream(std::move(bytes)), m_Path(std::move(fullPath)), m_Mode(mode)
{
}

void SaveKit3FileStream::OnDispose()
{
    // A write leaves the target file alone until CommitBackup, while an append changes it here,
    // with no commit to follow. A read stream stores nothing.
    if (m_Mode == SaveKit3StreamMode::kWrite)
        SaveKit3WriteTemporary(m_Path, m_Bytes);
    else if (m_Mode == SaveKit3StreamMode::kAppend)
        SaveKit3AppendFile(m_Path, m_Bytes);
}

SaveKit3PlayerPrefsStream::SaveKit3PlayerPrefsStream(const std::string& path) : m_Path(path)
{
    m_Bytes = GetData(path);
}

SaveKit3PlayerPrefsStream::SaveKit3PlayerPrefsStream(const std::string& path, std::int32_t bufferSize, bool append)
    : m_Path(path), m_Append(append), m_IsWriteStream(true)
{
    // A negative size cast to size_t would ask for an enormous reservation, so zero and below
    // reserve nothing.
    if (bufferSize > 0)
        m_Bytes.reserve(static_cast<std::size_t>(bufferSize));
}

std::vector<std::uint8_t> SaveKit3PlayerPrefsStream::GetData(const std::string& path)
{
    SaveKit3PreferenceStore& prefs = GetSaveKit3Services().Preferences();
    if (!prefs.HasKey(path))
        SaveKit3Raise(SaveKit3ErrorKind::kFileNotFound, "The preference entry '" + path + "' does not exist.");
    return DecodeBase64(prefs.GetString(path), path);
}

void SaveKit3PlayerPrefsStream::OnDispose()
{
    // An empty write stores neither an entry nor a timestamp. CommitBackup then finds no temporary
    // key and keeps the old entry.
    if (!m_IsWriteStream || m_Bytes.empty())
        return;
    SaveKit3PreferenceStore& prefs = GetSaveKit3Services().Preferences();
    if (m_Append)
    {
        // Base64 texts cannot simply be joined, as padding may end the first one. The stored bytes
        // are decoded, extended and encoded again as a whole.
        std::vector<std::uint8_t> stored = DecodeBase64(prefs.GetString(m_Path), m_Path);
        stored.insert(stored.end(), m_Bytes.begin(), m_Bytes.end());
        SetPreference(m_Path, EncodeBase64(stored));
        SavePreferences();
    }
    else
        SetPreference(m_Path + kSaveKit3TemporarySuffix, EncodeBase64(m_Bytes));
    SetPreference(kSaveKit3TimestampPrefix + m_Path, std::to_string(SaveKit3UtcNowTicks()));
}

SaveKit3ResourcesStream::SaveKit3ResourcesStream(const std::string& path)
{
    // A failed load leaves the buffer empty, which Exists reads as missing. An asset with no
    // content therefore counts as missing too.
    if (!GetSaveKit3Services().LoadTextAsset(path, m_Bytes))
        m_Bytes.clear();
}

SaveKit3EncryptedStream::SaveKit3EncryptedStream(std::unique_ptr<SaveKit3Stream> baseStream, bool isReadStream,
                                                 std::string password)
    : m_BaseStream(std::move(baseStream)), m_IsReadStream(isReadStream), m_Password(std::move(password))
{
    // Decrypting here lets callers read plain bytes from Bytes() at once, and makes a wrong
    // password or damaged data raise inside CreateStream.
    if (m_IsReadStream)
        m_Bytes = SaveKit3Decrypt(m_BaseStream->Bytes(), m_Password);
}

void SaveKit3EncryptedStream::OnDispose()
{
    // This stream's own buffer holds the plain bytes. They are encrypted in one piece, and the
    // base stream must receive the result before its Dispose stores it.
    if (!m_IsReadStream)
        m_BaseStream->Bytes() = SaveKit3Encrypt(m_Bytes, m_Password);
    m_BaseStream->Dispose();
}

std::unique_ptr<SaveKit3Stream> SaveKit3Stream::CreateStream(const SaveKit3Settings& settings, SaveKit3StreamMode mode)
{
    std::unique_ptr<SaveKit3Stream> stream;
    switch (settings.EffectiveLocation())
    {
        case SaveKit3Location::kFile:
        {
            const std::string path = settings.FullPath();
            if (mode == SaveKit3StreamMode::kRead)
            {
                SaveKit3FileSystem& fs = GetSaveKit3FileSystem();
                // A missing file gives null, which callers can treat as a normal case; a file that
                // exists but cannot be read raises instead.
                if (!fs.FileExists(path))
                    return nullptr;
                std::vector<std::uint8_t> bytes;
                if (!fs.ReadAll(path, bytes))
                    SaveKit3Raise(SaveKit3ErrorKind::kIO, "Could not read '" + path + "'.");
                stream = std::make_unique<SaveKit3FileStream>(path, mode, std::move(bytes));
            }
            else
                stream = std::make_unique<SaveKit3FileStream>(path, mode);
            break;
        }
        case SaveKit3Location::kPlayerPrefs:
        {
            const std::string key = settings.FullPath();
            if (mode != SaveKit3StreamMode::kRead)
                stream = std::make_unique<SaveKit3PlayerPrefsStream>(key, settings.bufferSize,
                                                                     mode == SaveKit3StreamMode::kAppend);
            else if (!GetSaveKit3Services().Preferences().HasKey(key))
                return nullptr;
            else
                stream = std::make_unique<SaveKit3PlayerPrefsStream>(key);
            break;
        }
        case SaveKit3Location::kMemory:
            // Memory streams have no stored content to go back to, so a read finds nothing. A
            // write starts with an empty buffer that lives as long as the stream.
            if (mode == SaveKit3StreamMode::kRead)
                return nullptr;
            stream = std::make_unique<SaveKit3Stream>();
            if (settings.bufferSize > 0)
                stream->Bytes().reserve(static_cast<std::size_t>(settings.bufferSize));
            break;
        case SaveKit3Location::kResources:
        {
            if (mode != SaveKit3StreamMode::kRead)
                SaveKit3Raise(SaveKit3ErrorKind::kNotSupported, "Resources are read-only: a resource cannot be written.");
            auto resource = std::make_unique<SaveKit3ResourcesStream>(settings.FullPath());
            if (!resource->Exists())
                return nullptr;
            stream = std::move(resource);
            break;
        }
        default:
            return nullptr;
    }
    // Checked after the location, so a read of a missing target returns null whatever the
    // encryption type. Raising here stores nothing, because the stream is dropped without Dispose.
    if (settings.encryptionType != SaveKit3EncryptionType::kNone &&
        settings.encryptionType != SaveKit3EncryptionType::kAes)
        SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                      "The encryption type " + std::to_string(static_cast<std::int32_t>(settings.encryptionType)) +
                          " is not known to the save kit.");
    // The wrapper takes ownership of the location's stream, so the caller holds one stream and one
    // Dispose call reaches both.
    if (settings.encryptionType == SaveKit3EncryptionType::kAes)
        stream = std::make_unique<SaveKit3EncryptedStream>(std::move(stream), mode == SaveKit3StreamMode::kRead,
                                                           settings.encryptionPassword);
    return stream;
}

void SaveKit3Stream::CommitBackup(const SaveKit3Settings& settings)
{
    switch (settings.EffectiveLocation())
    {
        case SaveKit3Location::kFile:
            SaveKit3CommitTemporary(settings.FullPath());
            break;
        case SaveKit3Location::kPlayerPrefs:
        {
            const std::string key = settings.FullPath();
            SaveKit3PreferenceStore& prefs = GetSaveKit3Services().Preferences();
            const std::string temporary = key + kSaveKit3TemporarySuffix;
            // Nothing was written (an empty write stores no temporary entry): the entry stays.
            if (!prefs.HasKey(temporary))
                break;
            // The copy comes before the delete: if the store refuses the entry, the exception
            // leaves the temporary data in place. Saving last covers both changes.
            SetPreference(key, prefs.GetString(temporary));
            prefs.DeleteKey(temporary);
            SavePreferences();
            break;
        }
        default:
            break;
    }
}
