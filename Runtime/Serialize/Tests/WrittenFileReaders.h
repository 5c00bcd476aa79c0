#pragma once
// For tests that read serialized files they wrote: keeps the bytes in a temporary folder, opens each
// through the serialized-file reader and releases every reader it opened (ReleaseAll, called from the
// fixture's tear-down before the object tables go away).

#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/TemporaryDirectory.h"

class WrittenFileReaders
{
public:
    explicit WrittenFileReaders(const char* folderPrefix) : m_Folder(folderPrefix) {}
    ~WrittenFileReaders() { ReleaseAll(); }
    WrittenFileReaders(const WrittenFileReaders&) = delete;
    WrittenFileReaders& operator=(const WrittenFileReaders&) = delete;

    // Writes the bytes as "globalgamemanagers<n>" and opens them; null when the reader refuses them
    // (the reader is kept for release all the same).
    SerializedFileReader* Open(const std::vector<uint8_t>& bytes)
    {
        SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
        m_Readers.push_back(reader);
        const std::string path = m_Folder.Write("globalgamemanagers" + std::to_string(m_Readers.size()),
                                                std::string(bytes.begin(), bytes.end()));
        if (SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(), kSerializedFileCacheSize,
                                         0) != kSerializedFileOK)
            return nullptr;
        return reader;
    }

    void ReleaseAll()
    {
        for (SerializedFileReader* reader : m_Readers)
            SerializedFileRelease(reader);
        m_Readers.clear();
    }

private:
    TemporaryDirectory m_Folder;
    std::vector<SerializedFileReader*> m_Readers;
};
