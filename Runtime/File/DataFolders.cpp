/*
 * Builds folder paths from the local file system handler, creating the persistent and cache
 * folders when absent.
 */
#include "Runtime/File/DataFolders.h"

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/File/LocalFileSystem.h"

core::string GetDataPath()
{
    core::string folder = GetFileSystem().GetLocalHandler().GetApplicationFolder();
    // The empty test comes first because size() - 1 would wrap; an empty folder gives /Data.
    if (folder.empty() || folder[folder.size() - 1] != '/')
        folder += "/";
    folder += "Data";
    return folder;
}

core::string EnsureDataFolder(const core::string& folder)
{
    if (folder.empty() || DirectoryExists(folder))
        return folder;
    if (MakeDirectoryTree(folder) && DirectoryExists(folder))
        return folder;
    // An empty path tells the caller that the folder could not be made.
    return core::string();
}

core::string GetPersistentDataPath()
{
    return EnsureDataFolder(GetFileSystem().GetLocalHandler().GetUserDataFolder());
}

core::string GetTemporaryCachePath()
{
    return EnsureDataFolder(GetFileSystem().GetLocalHandler().GetCachesFolder());
}
