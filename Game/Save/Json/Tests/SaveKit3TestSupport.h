#pragma once
// The JSON save kit's test fixture: services over a fresh temporary folder (persistent and data
// folders inside it), a preference store and text resources held in the fixture, defaults of a
// plain JSON file, and helpers to read and write files directly.

#include "Game/Save/Json/SaveKit3.h"
#include "Game/Save/Json/SaveKit3Files.h"
#include "Game/Save/Json/SaveKit3References.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Tests/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class TestPreferenceStore final : public SaveKit3PreferenceStore
{
public:
    bool HasKey(const std::string& key) override { return values.count(key) != 0; }
    std::string GetString(const std::string& key) override
    {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    bool SetString(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        return true;
    }
    void DeleteKey(const std::string& key) override { values.erase(key); }
    bool Save() override
    {
        ++saves;
        return true;
    }

    std::map<std::string, std::string> values;
    int saves = 0;
};

class TestServices final : public SaveKit3Services
{
public:
    std::string PersistentDataPath() override { return noFolders ? std::string() : root + "/persistent"; }
    std::string DataPath() override { return root + "/data"; }
    std::int32_t Platform() override { return platform; }
    SaveKit3PreferenceStore& Preferences() override { return preferences; }
    bool LoadTextAsset(const std::string& path, std::vector<std::uint8_t>& bytes) override
    {
        auto it = resources.find(path);
        if (it == resources.end())
            return false;
        bytes.assign(it->second.begin(), it->second.end());
        return true;
    }
    bool ResourceExists(const std::string& path) override { return resources.count(path) != 0; }
    bool LoadDefaults(SaveKit3Settings& out) override
    {
        ++defaultsLoads;
        if (!hasDefaults)
            return SaveKit3Services::LoadDefaults(out);
        out = defaults;
        return true;
    }

    SaveKit3AudioDownload DownloadAudioClip(const std::string& url) override
    {
        downloads.push_back(url);
        return download;
    }

    std::string root;
    bool noFolders = false;             // the platform gives no persistent folder
    std::vector<std::string> downloads; // the addresses LoadAudio asked for
    SaveKit3AudioDownload download;     // what each gives (unavailable unless a test sets it)
    std::int32_t platform = 8;
    TestPreferenceStore preferences;
    std::map<std::string, std::string> resources;
    bool hasDefaults = true;
    SaveKit3Settings defaults{false};
    int defaultsLoads = 0;
};

class SaveKit3Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Directory.Path().empty());
        m_Services.root = m_Directory.Path();
        m_Services.defaults = SaveKit3Settings::BuiltInDefaults();
        m_Services.defaults.bufferSize = 64;
        SetSaveKit3Services(&m_Services);
        SetSaveKit3FileSystem(nullptr);
    }
    void TearDown() override
    {
        SetSaveKit3FileSystem(nullptr);
        SetSaveKit3Services(nullptr);
    }

    std::string Persistent(const std::string& relative) const
    {
        return m_Directory.Path() + "/persistent/" + relative;
    }
    static bool Exists(const std::string& path)
    {
        return std::ifstream(path, std::ios::binary).good();
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        GetSaveKit3FileSystem().CreateDirectories(SaveKit3DirectoryName(path));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Settings of a file (or another location) target with the fixture's defaults.
    static SaveKit3Settings Target(const std::string& path, SaveKit3Location location = SaveKit3Location::kFile)
    {
        SaveKit3Settings settings(path);
        settings.location = location;
        return settings;
    }

    TemporaryDirectory m_Directory{"savekit3"};
    TestServices m_Services;
};

inline std::vector<std::uint8_t> AsBytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline std::string AsText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The stored text of one value written alone (no file braces), into memory; engine objects take the
// member reference mode given.
template <typename T>
std::string SaveKit3ValueText(const T& value, SaveKit3ReferenceMode memberMode = SaveKit3ReferenceMode::kByRef)
{
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kMemory;
    settings.memberReferenceMode = memberMode;
    std::unique_ptr<SaveKit3Writer> writer =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), settings, false, false);
    writer->WriteTyped(SaveKit3Serializer<T>(), &value);
    writer->Save(false);
    return AsText(writer->Stream().Bytes());
}

// Reads `valueText`, stored as the value of an entry of T's type, over `target`; the error kind it
// raised (kNone when it read).
template <typename T>
SaveKit3ErrorKind SaveKit3ReadValueText(const std::string& valueText, T& target)
{
    const std::string file =
        "{\"v\":{\"__type\":\"" + SaveKit3Serializer<T>().TypeName() + "\",\"value\":" + valueText + "}}";
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kMemory;
    try
    {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(AsBytes(file), settings);
        reader->ReadInto("v", target);
        return SaveKit3ErrorKind::kNone;
    }
    catch (const SaveKit3Exception& error)
    {
        return error.Kind();
    }
}

// A reference manager that is the current one from Start until Stop or its end.
class ScopedReferenceManager
{
public:
    ~ScopedReferenceManager() { Stop(); }
    void Start()
    {
        Stop();
        m_Manager = std::make_unique<SaveKit3References>();
        ASSERT_TRUE(SaveKit3References::Start(*m_Manager));
    }
    void Stop()
    {
        if (m_Manager != nullptr)
            SaveKit3References::Stop(*m_Manager);
        m_Manager.reset();
    }
    SaveKit3References* operator->() const { return m_Manager.get(); }
    // The id of an object in the manager, as stored text.
    std::string Id(SaveKit3ObjectId object) const { return std::to_string(m_Manager->GetId(object)); }

private:
    std::unique_ptr<SaveKit3References> m_Manager;
};
