#pragma once

// The storages of the tagged binary kit: where a reader's bytes come from, where a writer's bytes
// wait, and how `Store` moves them to the target. One per location (SaveKit2Location): a file, a
// preference key (Base64 text), a resources text asset (read-only) or memory; a `Web` identifier
// always gets a memory storage, so it never touches the disk.
//
// A file target is only ever replaced whole: `Store` writes the new bytes to `<target>.tmp`,
// flushes and fsyncs it, renames it over the target and fsyncs the folder (writeMode 0 from the
// memory buffer; writeMode 1 commits the temporary file the writer wrote into). A store stopped at
// any step leaves the old target as it was. Only an append (settings' `append`) writes into the
// target in place. Every store into a path drops the records its cached file held (SaveKit2Format.h).
// One owner, one thread.

#include "Game/Save/Binary/SaveKit2BinaryStream.h"
#include "Game/Save/Binary/SaveKit2Settings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class SaveKit2StorageMode
{
    kRead,
    kWrite,
};

class SaveKit2Storage
{
public:
    virtual ~SaveKit2Storage() = default;
    SaveKit2Storage(const SaveKit2Storage&) = delete;
    SaveKit2Storage& operator=(const SaveKit2Storage&) = delete;

    // The storage of the settings' location (a `Web` identifier: memory), its stream opened for the
    // mode; null for an unknown location. Raises the platform failures of opening (a missing file
    // read: kFileNotFound; a missing resource: kNullReference after two logged errors).
    static std::unique_ptr<SaveKit2Storage> Create(const SaveKit2Settings& settings,
                                                   SaveKit2StorageMode mode);
    // A memory storage over `bytes` (a fixed-size stream), with default settings of location Memory.
    static std::unique_ptr<SaveKit2Storage> CreateOver(std::vector<std::uint8_t> bytes);

    // Moves the stream's content to the target; false when nothing could be stored (resources).
    bool Store();
    virtual bool Exists() = 0;
    // The whole stream; kOverflow past the largest int32.
    virtual std::vector<std::uint8_t> ReadAll();

    std::int64_t Length() const { return m_Stream->Length(); }
    void SetLength(std::int64_t length) { m_Stream->SetLength(length); }
    std::int32_t Position() const { return static_cast<std::int32_t>(m_Stream->Position()); }
    void SetPosition(std::int64_t position) { m_Stream->Seek(position); }
    std::vector<std::uint8_t> ReadBytes(std::size_t count);
    void CopyAllTo(SaveKit2Stream& target);
    void CopyChunkedTo(SaveKit2Stream& target);

    SaveKit2Stream& Stream() { return *m_Stream; }
    const SaveKit2Settings& Settings() const { return m_Settings; }
    void Close();

protected:
    SaveKit2Storage(const SaveKit2Settings& settings, std::unique_ptr<SaveKit2Stream> stream)
        : m_Settings(settings), m_Stream(std::move(stream))
    {
    }
    virtual bool DoStore() = 0;
    // The stream's bytes, whole (writeMode 0) or copied in pieces of bufferSize (writeMode 1).
    std::vector<std::uint8_t> CopyOut();

    SaveKit2Settings m_Settings;
    std::unique_ptr<SaveKit2Stream> m_Stream;
};

class SaveKit2FileStorage final : public SaveKit2Storage
{
public:
    SaveKit2FileStorage(const SaveKit2Settings& settings, SaveKit2StorageMode mode);
    bool Exists() override;

private:
    bool DoStore() override;
};

class SaveKit2PrefsStorage final : public SaveKit2Storage
{
public:
    SaveKit2PrefsStorage(const SaveKit2Settings& settings, SaveKit2StorageMode mode);
    bool Exists() override;

private:
    bool DoStore() override;
};

class SaveKit2MemoryStorage final : public SaveKit2Storage
{
public:
    SaveKit2MemoryStorage(const SaveKit2Settings& settings, std::unique_ptr<SaveKit2Stream> stream);
    bool Exists() override { return false; }
    std::vector<std::uint8_t> ReadAll() override;
    // The bytes kept by the last Store.
    const std::vector<std::uint8_t>& StoredBytes() const { return m_Stored; }
    bool HasStored() const { return m_HasStored; }

private:
    bool DoStore() override;
    std::vector<std::uint8_t> m_Stored;
    bool m_HasStored = false;
};

class SaveKit2ResourcesStorage final : public SaveKit2Storage
{
public:
    SaveKit2ResourcesStorage(const SaveKit2Settings& settings, SaveKit2StorageMode mode);
    bool Exists() override;

private:
    bool DoStore() override;
};

// The file-system helpers of the kit, over the JSON kit's file seam.
namespace savekit2_files
{
bool FileExists(const std::string& path);
bool DeleteFile(const std::string& path);
void MoveFile(const std::string& from, const std::string& to);
std::vector<std::uint8_t> ReadAllBytes(const std::string& path);
bool DeleteFolder(const std::string& path, bool recursive);
bool FolderExists(const std::string& path);
void MoveFolder(const std::string& from, const std::string& to);
void CreateFolder(const std::string& path);
std::vector<std::string> GetFolders(const std::string& path);
// Names of the files in `path` that match `pattern` ('*' any run, '?' one character).
std::vector<std::string> GetFiles(const std::string& path, const std::string& pattern = "*");
} // namespace savekit2_files
