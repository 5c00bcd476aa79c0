#pragma once
// AssetCatalogFileSystemHandler: the read-only file system of the application's data assets, the
// paths under a root such as "res:" ("res:logo", "res:/logo" and "res://logo" all name the asset
// "logo"). On this host a data asset is a regular file of the bundle's "Assets" folder, named by its
// path below that folder ("res:/Images/logo" is Assets/Images/logo); without the folder every asset
// is missing.
//
// Asset names are outside input and never leave the folder: a name that is empty, absolute
// (after the root's slashes), holds a "." or ".." component, an empty component or a backslash is
// no asset (logged once per call, as an error naming the path), and an asset reached through a
// symbolic link that points outside the folder is refused the same way (the opened file's real path
// must lie below the folder's). Only regular files are assets. A missing asset is not logged.
//
// An open entry holds its file's descriptor until it is closed or goes. Reads past the end succeed
// with 0 bytes; a seek past the size fails and keeps the position. Writing,
// creating, deleting, listing, touching, the availability probe (IsAvailable, whatever it asks)
// and the other path operations fail (unsupported ones with kFileNotSupported in the entry's
// error); Exists is the one existence test it answers.
//
// Threads: the handler's state is fixed at construction; each open entry is used by one thread at
// a time (reads may come from the asynchronous read thread).

#include "Runtime/File/FileSystemHandler.h"

inline constexpr char kAssetCatalogRoot[] = "res:";

class AssetCatalogFileSystemHandler final : public FileSystemHandler
{
public:
    AssetCatalogFileSystemHandler(const char* root, const core::string& assetsFolder);
    ~AssetCatalogFileSystemHandler() override = default;

    bool Open(FileEntry& entry, FileOpenMode mode, FileOpenFlags flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& outRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& outWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& outWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    int64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool CanHandle(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void AttachEntry(FileEntry& entry) override;
    void DetachEntry(FileEntry& entry) override;
    const char* GetName() override { return "AssetCatalog"; }
    bool GetParentDirectory(const char* path, core::string& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsHidden(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    FileTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFileFlags(FileEntry& entry, FileFlags mask, FileFlags values) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool ResolveRealPath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool Copy(FileEntry& source, FileEntry& target) override;
    bool IsAvailable(FileEntry& entry, FileAvailability availability) override;
    bool GetSourceRange(FileEntry& entry, core::string& outPath, uint64_t& outOffset,
                        uint64_t& outSize) override;
    bool Enumerate(const char* path, FileInfoList& out, bool recursive, uint64_t& sizeSum,
                   FileEnumerateFilter filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // The asset name of a path under the root: the path after the root and the slashes that follow
    // it. False (out untouched) for a path outside the root.
    bool AssetName(const char* path, core::string& out) const;
    const core::string& GetRoot() const { return m_Root; }

private:
    struct OpenAsset;

    // Opens the asset's file for reading: -1 when there is none (refused names logged).
    int OpenAssetFile(const char* path, uint64_t& size) const;
    static OpenAsset* Opened(FileEntry& entry);

    core::string m_Root;
    // The folder's real path with a trailing "/"; empty when it does not exist.
    core::string m_Folder;
};
