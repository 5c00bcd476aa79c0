#pragma once
// The JSON save kit's test fixture: services over a fresh temporary folder (persistent and data
// folders inside it), a preference store and text resources held in the fixture, defaults of a
// plain JSON file, and helpers to read and write files directly.

#include "Game/Save/Json/SaveKit3.h"
#include "Game/Save/Json/SaveKit3Files.h"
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

    std::string root;
    bool noFolders = false; // the platform gives no persistent folder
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
