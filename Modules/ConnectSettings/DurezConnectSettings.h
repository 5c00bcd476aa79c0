#pragma once
// DurezConnectSettings: the global game manager (context slot 19) carrying the project's switches of
// the connect services inside the player data: the manager's own switch, test mode, test URLs and
// init mode, and the five per-service records (crash reporting, purchasing, analytics, advertising,
// performance reporting) in that order. Reset clears the manager's switches and resets each record.
//
// Stored form, after the game-manager base: m_Enabled, m_TestMode (align), m_TestEventUrl,
// m_TestConfigUrl, m_TestInitMode (align), then the five records as nodes named and typed after
// their class. Every transfer kind uses this order; the type-checked read finds fields by name, so a
// record missing from the data keeps its current values.
//
// ReadLegacyCloudUserId reads the user id an earlier installation kept in
// <persistent data>/Durez/<cloud project id>/Analytics/values (else .../Cloud/Analytics/values):
// the text between "userid":" and the next double quote. A file above 1 MiB, a missing file, a
// missing marker and an unknown persistent data path all give the empty text, without a message.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "Modules/ConnectSettings/BaseConnectSettings.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kDurezConnectSettingsClassID = 310;
inline constexpr size_t kLegacyUserIdFileLimit = 1u << 20;

class DurezConnectSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DurezConnectSettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(DurezConnectSettings)
public:
    DurezConnectSettings(MemLabelId label, ObjectCreationMode mode);
    ~DurezConnectSettings() override;

    static bool RegisterDurezConnectSettingsClass(const char* moduleName = "ConnectSettings");

    void Reset() override;

    CrashReportingSettings& GetCrashReportingSettings() { return m_CrashReportingSettings; }
    DurezPurchasingSettings& GetPurchasingSettings() { return m_DurezPurchasingSettings; }
    const DurezPurchasingSettings& GetPurchasingSettings() const { return m_DurezPurchasingSettings; }
    DurezAnalyticsSettings& GetAnalyticsSettings() { return m_DurezAnalyticsSettings; }
    const DurezAnalyticsSettings& GetAnalyticsSettings() const { return m_DurezAnalyticsSettings; }
    DurezAdsSettings& GetAdsSettings() { return m_DurezAdsSettings; }
    PerformanceReportingSettings& GetPerformanceReportingSettings() { return m_PerformanceReportingSettings; }
    bool GetEnabled() const { return m_Enabled; }
    // The five records in their stored order.
    const dynamic_array<BaseConnectSettings*>& GetRecords() const { return m_Records; }

    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
    int32_t m_TestInitMode = 0;

private:
    CrashReportingSettings m_CrashReportingSettings;
    DurezPurchasingSettings m_DurezPurchasingSettings;
    DurezAnalyticsSettings m_DurezAnalyticsSettings;
    DurezAdsSettings m_DurezAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;
    dynamic_array<BaseConnectSettings*> m_Records;
};

// The manager in context slot 19, or null when the player data has none.
DurezConnectSettings* GetConnectSettings();
// The records of that manager, each null without it.
DurezPurchasingSettings* GetConnectPurchasingSettings();
DurezAnalyticsSettings* GetConnectAnalyticsSettings();
DurezAdsSettings* GetConnectAdsSettings();
PerformanceReportingSettings* GetConnectPerformanceReportingSettings();
// The manager's own switch; false without the manager.
bool GetConnectSettingsEnabled();

// The user id of an earlier installation, or empty (see above).
core::string ReadLegacyCloudUserId();
// The same, under an explicit persistent data path and project id (what the tests and tools use).
core::string ReadLegacyCloudUserIdFrom(const core::string& persistentDataPath, const core::string& projectId);
// The id inside a legacy file's text: between "userid":" and the next double quote, else empty.
core::string ExtractLegacyCloudUserId(const char* text, size_t length);
