#pragma once
// A fresh directory under /tmp (or under the folder given) for one test, removed with everything in
// it when the object goes.
// Write puts a file with the given bytes into it and returns the file's path. UseAsUserFolders
// points the process's user data and cache folders (and those of the processes it starts) into it
// until the object goes, when the folders named before come back.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TemporaryDirectory
{
public:
    explicit TemporaryDirectory(const char* prefix = "engine-test", const char* under = "/tmp")
    {
        std::string pattern = std::string(under) + "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~TemporaryDirectory()
    {
        RestoreUserFolders();
        if (!m_Path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_Path, ignored);
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // Empty when the directory could not be made.
    const std::string& Path() const { return m_Path; }
    std::string Write(const std::string& relative, const std::string& bytes) const
    {
        const std::string path = m_Path + "/" + relative;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The user's data and cache folders become "data" and "cache" in this directory, made now, for
    // this process and the processes it starts after: no save file or service folder of a test run
    // reaches the user's home.
    // The folders named before come back when this object goes (the variables are left alone if
    // something else has named other folders since), so a later test never sees a removed folder.
    void UseAsUserFolders() const
    {
        if (m_Path.empty())
            return;
        const std::string data = m_Path + "/data";
        const std::string cache = m_Path + "/cache";
        std::error_code ignored;
        std::filesystem::create_directories(data, ignored);
        std::filesystem::create_directories(cache, ignored);
        if (!m_UsedAsUserFolders)
        {
            m_PreviousData = Saved("XDG_DATA_HOME");
            m_PreviousCache = Saved("XDG_CACHE_HOME");
            m_UsedAsUserFolders = true;
        }
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }

private:
    struct SavedVariable
    {
        bool set = false;
        std::string value;
    };
    static SavedVariable Saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr ? SavedVariable{true, value} : SavedVariable{};
    }
    // Puts `previous` back in `name` while it still names `ours`.
    static void Restore(const char* name, const SavedVariable& previous, const std::string& ours)
    {
        const char* current = std::getenv(name);
        if (current == nullptr || ours != current)
            return;
        if (previous.set)
            ::setenv(name, previous.value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    void RestoreUserFolders()
    {
        if (!m_UsedAsUserFolders)
            return;
        Restore("XDG_DATA_HOME", m_PreviousData, m_Path + "/data");
        Restore("XDG_CACHE_HOME", m_PreviousCache, m_Path + "/cache");
        m_UsedAsUserFolders = false;
    }

    std::string m_Path;
    // What UseAsUserFolders replaced (it changes the process, not the directory).
    mutable bool m_UsedAsUserFolders = false;
    mutable SavedVariable m_PreviousData, m_PreviousCache;
};
