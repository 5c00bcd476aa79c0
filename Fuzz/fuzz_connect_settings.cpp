// Feeds arbitrary bytes to the connect settings' stored form in every reading transfer kind: the
// first byte picks the reader (bits 0 and 1, FuzzObjectRead.h: the streamed read, or the
// type-checked read in either byte order; bit 2: the rest read as JSON text instead). Whatever was
// read is then taken through the writing kinds and back: the streamed write read into a fresh
// manager writes the same bytes again, the JSON write read into a fresh manager has the same
// switches and init mode, the type tree is built, and the records' reset and the analytics and
// purchasing rule hold. The same bytes are also searched as a legacy user-id file: the id found lies inside
// them. Any crash, sanitizer report, hang, unbounded allocation or broken promise is a finding.
//
// CONNECT_SETTINGS_SEED_DIR=DIR writes the seed corpus into DIR and exits: filled and default
// managers written by their own writer for each binary reader, and their JSON texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
TypeTree* g_Tree = nullptr;
constexpr uint8_t kJsonKind = 1 << 2;

DurezConnectSettings* NewSettings()
{
    return static_cast<DurezConnectSettings*>(ProduceObjectFromType(
        nullptr, DurezConnectSettings::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

dynamic_array<uint8_t> Bytes(DurezConnectSettings& settings)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    FuzzRequire(WriteObjectToMemory(settings, bytes, 0));
    return bytes;
}

bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    return a.size() == b.size() && std::string_view(reinterpret_cast<const char*>(a.data()), a.size()) ==
                                       std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

// Every field but the texts (JSON keeps a text only up to its first NUL).
std::string Switches(DurezConnectSettings& s)
{
    std::string text;
    for (bool value : {s.m_Enabled, s.m_TestMode, s.GetCrashReportingSettings().m_Enabled,
                       s.GetPurchasingSettings().m_Enabled, s.GetPurchasingSettings().m_TestMode,
                       s.GetAnalyticsSettings().m_Enabled, s.GetAnalyticsSettings().m_InitializeOnStartup,
                       s.GetAnalyticsSettings().m_TestMode, s.GetAdsSettings().m_Enabled,
                       s.GetAdsSettings().m_InitializeOnStartup, s.GetAdsSettings().m_TestMode,
                       s.GetPerformanceReportingSettings().m_Enabled})
        text += value ? '1' : '0';
    return text + std::to_string(s.m_TestInitMode);
}

void UseSettings(DurezConnectSettings& settings)
{
    const dynamic_array<uint8_t> written = Bytes(settings);

    DurezConnectSettings* again = NewSettings();
    FuzzRequire(ReadObjectFromMemory(*again, written, 0));
    FuzzRequire(SameBytes(Bytes(*again), written));
    DeleteObjectInternal(again);

    JSONWrite writer;
    settings.VirtualTransfer(writer);
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    DurezConnectSettings* fromJson = NewSettings();
    JSONRead reader(text.c_str(), text.size(), 0);
    fromJson->VirtualTransfer(reader);
    FuzzRequire(Switches(*fromJson) == Switches(settings));
    DeleteObjectInternal(fromJson);

    TypeTree tree;
    BuildObjectTypeTree(settings, tree, 0);

    settings.GetAnalyticsSettings().SetEnabled(false);
    FuzzRequire(!settings.GetPurchasingSettings().GetEnabled());
    settings.GetPurchasingSettings().SetEnabled(true);
    FuzzRequire(settings.GetAnalyticsSettings().GetEnabled());
    settings.Reset();
    FuzzRequire(!settings.m_Enabled && !settings.m_TestMode && settings.m_TestInitMode == 0);
    FuzzRequire(settings.GetAdsSettings().m_InitializeOnStartup &&
                settings.GetAdsSettings().m_GameId.empty());
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    for (bool filled : {false, true})
    {
        DurezConnectSettings* settings = NewSettings();
        settings->Reset();
        if (filled)
        {
            settings->m_Enabled = true;
            settings->m_TestMode = true;
            settings->m_TestEventUrl = "http://127.0.0.1:8080/v1/events";
            settings->m_TestConfigUrl = "http://127.0.0.1:8080/config";
            settings->m_TestInitMode = 2;
            settings->GetCrashReportingSettings().m_EventUrl = "crash";
            settings->GetAnalyticsSettings().m_Enabled = true;
            settings->GetAnalyticsSettings().m_TestEventUrl = "events";
            settings->GetAdsSettings().m_GameId = "1234567";
            settings->GetPerformanceReportingSettings().m_Enabled = true;
        }
        const dynamic_array<uint8_t> bytes = Bytes(*settings);
        for (uint8_t reader : {uint8_t(0), uint8_t(1)})
            FuzzWriteSeed(folder, index++, reader, bytes.data(), bytes.size());
        JSONWrite writer;
        settings->VirtualTransfer(writer);
        core::string text;
        JSONWriteOutputToString(writer, text, false);
        FuzzWriteSeed(folder, index++, kJsonKind, reinterpret_cast<const uint8_t*>(text.c_str()),
                      text.size());
        DeleteObjectInternal(settings);
    }
}

void SetUp()
{
    SetConsoleHook(&FuzzQuietConsole);
    if (!InitializeEngineClassList())
        std::abort();
    g_Tree = FuzzTypeTreeOf(NewSettings());
    FuzzWriteSeedsIfAsked("CONNECT_SETTINGS_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const core::string id = ExtractLegacyCloudUserId(reinterpret_cast<const char*>(data), size);
    FuzzRequire(id.empty() ||
                std::string_view(reinterpret_cast<const char*>(data), size)
                        .find(std::string_view(id.c_str(), id.size())) != std::string_view::npos);
    if ((data[0] & kJsonKind) != 0)
    {
        DurezConnectSettings* settings = NewSettings();
        JSONRead reader(reinterpret_cast<const char*>(data + 1), size - 1, 0);
        settings->VirtualTransfer(reader);
        UseSettings(*settings);
        DeleteObjectInternal(settings);
        return 0;
    }
    FuzzReadUseDelete(data, size, *g_Tree, NewSettings, UseSettings);
    return 0;
}
