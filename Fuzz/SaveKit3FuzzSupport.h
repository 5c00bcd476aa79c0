#pragma once
// What the JSON save kit's fuzz targets share: the in-memory settings they read with, the read that
// keeps only the kit's own errors, and the seed files made by the kit's writer.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Writer.h"

namespace savekit3fuzz
{
inline SaveKit3Settings MemorySettings()
{
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kMemory;
    settings.bufferSize = 256;
    return settings;
}

// Writes the text `body` saves into `folder/name`.
inline void WriteSeed(const char* folder, const char* name, const std::function<void(SaveKit3Writer&)>& body)
{
    std::unique_ptr<SaveKit3Writer> writer =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), MemorySettings(), true, false);
    body(*writer);
    writer->Save(false);
    const std::vector<std::uint8_t>& bytes = writer->Stream().Bytes();
    std::string path = std::string(folder) + "/" + name;
    if (FILE* out = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

// The keys of the text (none when it does not read) and "k".
inline std::vector<std::string> KeysOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::string> keys;
    try
    {
        keys = SaveKit3Reader::Create(bytes, MemorySettings())->PropertyNames();
    }
    catch (const SaveKit3Exception&)
    {
    }
    keys.push_back("k");
    return keys;
}
} // namespace savekit3fuzz
