#pragma once

// The byte streams of the JSON save kit, one kind per storage location, made by
// `SaveKit3Stream::CreateStream` from the settings. A stream is a memory buffer: a read stream holds
// the whole stored content (decrypted when the settings ask for it); a write stream collects the
// bytes and stores them when `Dispose` runs (a file's temporary copy, a preference entry's temporary
// key; appends go straight to the target). The commit that then replaces the target is
// `SaveKit3Stream::CommitBackup`. A stream dropped without `Dispose` stores nothing, which is what an
// aborted save wants. Errors raise `SaveKit3Exception`. Main thread only.

#include "Game/Save/Json/SaveKit3Settings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class SaveKit3StreamMode
{
    kRead = 0,
    kWrite = 1,
    kAppend = 2,
};

class SaveKit3Stream
{
public:
    // None for a read of a missing file, preference key or resource, of the memory location, and
    // for unknown locations; raises kNotSupported for a write to a resource.
    static std::unique_ptr<SaveKit3Stream> CreateStream(const SaveKit3Settings& settings, SaveKit3StreamMode mode);
    // Puts the freshly written data in place of the stored data: the target is replaced by the
    // temporary copy a write stream's Dispose stored (file: rename, then the folder synced;
    // preference: the temporary key copied over the entry and removed). A preference entry that was
    // not written, and the other locations, stay as they are. Raises kIO when a file cannot be
    // replaced (no temporary copy, or the rename fails: the stored file then stays).
    static void CommitBackup(const SaveKit3Settings& settings);

    explicit SaveKit3Stream(std::vector<std::uint8_t> bytes = {}) : m_Bytes(std::move(bytes)) {}
    virtual ~SaveKit3Stream() = default;
    SaveKit3Stream(const SaveKit3Stream&) = delete;
    SaveKit3Stream& operator=(const SaveKit3Stream&) = delete;

    std::vector<std::uint8_t>& Bytes() { return m_Bytes; }
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

    // Stores what was written (once; a second call does nothing).
    void Dispose();

protected:
    virtual void OnDispose() {}
    std::vector<std::uint8_t> m_Bytes;

private:
    bool m_Disposed = false;
};

// A file target: written bytes go to the file's temporary copy, or are appended to the file.
class SaveKit3FileStream final : public SaveKit3Stream
{
public:
    SaveKit3FileStream(std::string fullPath, SaveKit3StreamMode mode, std::vector<std::uint8_t> bytes = {});

private:
    void OnDispose() override;
    std::string m_Path;
    SaveKit3StreamMode m_Mode;
};

class SaveKit3PlayerPrefsStream final : public SaveKit3Stream
{
public:
    // Reading: the stored bytes of `path`.
    explicit SaveKit3PlayerPrefsStream(const std::string& path);
    // Writing: empty, with `bufferSize` reserved.
    SaveKit3PlayerPrefsStream(const std::string& path, std::int32_t bufferSize, bool append);
    // The stored bytes (Base64-decoded); raises kFileNotFound for a missing key and kFormat for a
    // stored text that is not Base64.
    static std::vector<std::uint8_t> GetData(const std::string& path);

private:
    void OnDispose() override;
    std::string m_Path;
    bool m_Append = false;
    bool m_IsWriteStream = false;
};

class SaveKit3ResourcesStream final : public SaveKit3Stream
{
public:
    explicit SaveKit3ResourcesStream(const std::string& path);
    bool Exists() const { return !m_Bytes.empty(); }
};

// Wraps another stream: a read decrypts the base stream's bytes at construction (raising kFormat for
// a wrong password or damaged data); a write's Dispose encrypts into the base stream, then disposes it.
class SaveKit3EncryptedStream final : public SaveKit3Stream
{
public:
    SaveKit3EncryptedStream(std::unique_ptr<SaveKit3Stream> baseStream, bool isReadStream, std::string password);

private:
    void OnDispose() override;
    std::unique_ptr<SaveKit3Stream> m_BaseStream;
    bool m_IsReadStream;
    std::string m_Password;
};

// The encrypted container: a random 16-byte initialisation vector, then AES-128-CBC-PKCS7 of the
// bytes under the PBKDF2-HMAC-SHA1 key of the password (the vector as salt, 100 rounds).
std::vector<std::uint8_t> SaveKit3Encrypt(const std::vector<std::uint8_t>& plain, const std::string& password);
// Raises kFormat for a container of the wrong size, a wrong password or damaged bytes.
std::vector<std::uint8_t> SaveKit3Decrypt(const std::vector<std::uint8_t>& container, const std::string& password);

// The current time in 100 ns ticks since 0001-01-01 UTC.
std::int64_t SaveKit3UtcNowTicks();
