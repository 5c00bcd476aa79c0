#pragma once
// A fresh directory under /tmp for one test, removed with everything in it when the object goes.
// Write puts a file with the given bytes into it and returns the file's path.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TemporaryDirectory
{
public:
    explicit TemporaryDirectory(const char* prefix = "engine-test")
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~TemporaryDirectory()
    {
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

private:
    std::string m_Path;
};
