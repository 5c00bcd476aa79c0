/*
 * Streams the connect settings manager and its records, hands out the live manager from its
 * context slot, and digs an older user id out of a legacy file. The constructor collects the
 * records into one array and attaches them, and Reset walks that same array. The Transfer
 * templates fix the stored order, so a reordered line changes the byte layout. The free accessors
 * go through GetConnectSettings and give null or false without a manager. The legacy read builds a
 * path, loads a bounded file and cuts the id out of its text.
 */
#include "Modules/ConnectSettings/DurezConnectSettings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(DurezConnectSettings, kDurezConnectSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(DurezConnectSettings)

REGISTER_ENGINE_CLASS("DurezConnectSettings", kEngineClassOrderBehaviours,
                      [] { return DurezConnectSettings::RegisterDurezConnectSettingsClass(); });

template <class TransferFunction>
void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    // The URLs come first and the switch last here, unlike the other records, which begin with
    // m_Enabled.
    transfer.Transfer(m_EventUrl, "m_EventUrl");
    transfer.Transfer(m_NativeEventUrl, "m_NativeEventUrl");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

template <class TransferFunction>
void DurezPurchasingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
}

template <class TransferFunction>
void DurezAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    // Three one-byte switches need one byte of padding before the length of the next string.
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
}

template <class TransferFunction>
void DurezAdsSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_GameId, "m_GameId");
}

template <class TransferFunction>
void PerformanceReportingSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

DurezConnectSettings::DurezConnectSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    BaseConnectSettings* records[] = {&m_CrashReportingSettings, &m_DurezPurchasingSettings,
                                      &m_DurezAnalyticsSettings, &m_DurezAdsSettings,
                                      &m_PerformanceReportingSettings};
    for (BaseConnectSettings* record : records)
    {
        // The array holds plain pointers to members of this same object: it owns nothing, and the
        // records live exactly as long as the manager.
        m_Records.push_back(record);
        record->AttachOwner(this);
    }
}

DurezConnectSettings::~DurezConnectSettings() = default;

bool DurezConnectSettings::RegisterDurezConnectSettingsClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void DurezConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    // The manager's two test URLs are not cleared here, so they outlive a reset.
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* record : m_Records)
        record->ResetToDefaults();
}

template <class TransferFunction>
void DurezConnectSettings::Transfer(TransferFunction& transfer)
{
    // The base part goes first; the lines after it must keep their order, since the plain streamed
    // form carries no names to find a field by.
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Transfer(m_TestInitMode, "m_TestInitMode");
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_DurezPurchasingSettings, "DurezPurchasingSettings");
    transfer.Transfer(m_DurezAnalyticsSettings, "DurezAnalyticsSettings");
    transfer.Transfer(m_DurezAdsSettings, "DurezAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

DurezConnectSettings* GetConnectSettings()
{
    Object* manager = GetManagerFromContext(kManagerConnectSettings);
    // The slot can hold an object of another class, so the type is checked before the cast and a
    // mismatch counts as no manager.
    return manager != nullptr && manager->Is<DurezConnectSettings>()
               ? static_cast<DurezConnectSettings*>(manager)
               : nullptr;
}

DurezPurchasingSettings* GetConnectPurchasingSettings()
{
    DurezConnectSettings* settings = GetConnectSettings();
    return settings != nullptr ? &settings->GetPurchasingSettings() : nullptr;
}

DurezAnalyticsSettings* GetConnectAnalyticsSettings()
{
    DurezConnectSettings* settings = GetConnectSettings();
    return settings != nullptr ? &settings->GetAnalyticsSettings() : nullptr;
}

DurezAdsSettings* GetConnectAdsSettings()
{
    DurezConnectSettings* settings = GetConnectSettings();
    return settings != nullptr ? &settings->GetAdsSettings() : nullptr;
}

PerformanceReportingSettings* GetConnectPerformanceReportingSettings()
{
    DurezConnectSettings* settings = GetConnectSettings();
    return settings != nullptr ? &settings->GetPerformanceReportingSettings() : nullptr;
}

bool GetConnectSettingsEnabled()
{
    DurezConnectSettings* settings = GetConnectSettings();
    return settings != nullptr && settings->GetEnabled();
}

namespace
{
// The whole file when it opens and holds at most the limit; false otherwise.
bool ReadBoundedFile(const std::string& path, std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    text.clear();
    char buffer[16384];
    bool ok = true;
    for (;;)
    {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
        {
            ok = std::ferror(file) == 0;
            break;
        }
        // Checked before appending, so text never grows past the limit. A file of exactly 1048576
        // bytes passes as 64 full buffers; one more byte makes the 65th read fail this test.
        if (text.size() + got > kLegacyUserIdFileLimit)
        {
            ok = false;
            break;
        }
        text.append(buffer, got);
    }
    std::fclose(file);
    if (!ok)
        text.clear();
    return true;
}
} // namespace

core::string ExtractLegacyCloudUserId(const char* text, size_t length)
{
    static const char kMarker[] = "\"userid\":\"";
    // A null text becomes an empty view whatever length says. The search goes by length, not by a
    // terminator, so zero bytes inside the text do not stop it.
    const std::string_view view(text != nullptr ? text : "", text != nullptr ? length : 0);
    const size_t start = view.find(kMarker);
    if (start == std::string_view::npos)
        return core::string();
    // sizeof counts the terminating zero, hence the minus one: the marker is 10 characters. In
    // {"userid":"abc"} it starts at 1, the id at 11 and the closing quote is at 14, which gives 3
    // characters.
    const size_t from = start + sizeof kMarker - 1;
    const size_t end = view.find('"', from);
    if (end == std::string_view::npos)
        return core::string();
    return core::string(view.data() + from, end - from);
}

core::string ReadLegacyCloudUserIdFrom(const core::string& persistentDataPath, const core::string& projectId)
{
    // Without a known documents folder the path would start at the file system's root.
    if (persistentDataPath.empty())
        return core::string();
    const std::string base = std::string(persistentDataPath.c_str()) + "/Durez/" + projectId.c_str();
    std::string text;
    // The second path is tried only when the first file cannot be opened; an opened file without
    // an id ends the search.
    if (!ReadBoundedFile(base + "/Analytics/values", text) &&
        !ReadBoundedFile(base + "/Cloud/Analytics/values", text))
        return core::string();
    return ExtractLegacyCloudUserId(text.data(), text.size());
}

core::string ReadLegacyCloudUserId()
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    // Without player settings the project id is empty, and the lookup still runs with an empty
    // folder name in the path.
    return ReadLegacyCloudUserIdFrom(GetPersistentDataPath(),
                                     player != nullptr ? player->cloudProjectId : core::string());
}
