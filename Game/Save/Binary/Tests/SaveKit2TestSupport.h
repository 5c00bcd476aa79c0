#pragma once
// The binary save kit's test fixture: the JSON kit's test services over a fresh temporary folder
// (persistent folder, preferences and text resources held in the fixture), the kit's defaults,
// folder, handler table and file cache put back to their start, and helpers for stored bytes.

#include "Game/Save/Binary/SaveKit2Format.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Settings.h"
#include "Game/Save/Binary/SaveKit2Type.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The kit's process-wide state at a test's start (services over the folder) and end (none).
inline void BeginSaveKit2TestState(TestServices& services, const std::string& root)
{
    services.root = root;
    SetSaveKit3Services(&services);
    SetSaveKit3FileSystem(nullptr);
    SaveKit2Defaults::Restore();
    SaveKit2Settings::ForgetDefaultFolder();
    SaveKit2FileCache::Clear();
}
inline void EndSaveKit2TestState()
{
    SaveKit2Type::ResetTable();
    SaveKit2FileCache::Clear();
    SaveKit2Defaults::Restore();
    SaveKit2Settings::ForgetDefaultFolder();
    SetSaveKit3FileSystem(nullptr);
    SetSaveKit3Services(nullptr);
}

class SaveKit2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Directory.Path().empty());
        BeginSaveKit2TestState(m_Services, m_Directory.Path());
    }
    void TearDown() override { EndSaveKit2TestState(); }

    std::string Persistent(const std::string& relative) const
    {
        return m_Directory.Path() + "/persistent/" + relative;
    }

    TemporaryDirectory m_Directory{"savekit2"};
    TestServices m_Services;
};

// Settings of an in-memory target.
inline SaveKit2Settings MemorySettings()
{
    return SaveKit2Settings(SaveKit2Location::kMemory);
}

// The bytes `write` puts into a memory writer.
template <typename Write>
Bytes WrittenBytes(Write&& write, const SaveKit2Settings& settings = MemorySettings())
{
    SaveKit2Writer writer(settings);
    write(writer);
    return writer.Bytes();
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Int32Bytes(std::int32_t value)
{
    auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

inline Bytes HashBytes(const char* typeText)
{
    return Int32Bytes(static_cast<std::int32_t>(SaveKit2TypeHash(std::string_view(typeText))));
}

// Runs `body`; the error kind it raised (kNone when it returned).
template <typename Body>
SaveKit2ErrorKind RaisedKind(Body&& body)
{
    try
    {
        body();
        return SaveKit2ErrorKind::kNone;
    }
    catch (const SaveKit2Exception& error)
    {
        return error.Kind();
    }
}
