#pragma once
// The per-service records of the connect settings: crash reporting, purchasing, analytics,
// advertising and performance reporting. Each is attached to its owning DurezConnectSettings, which
// holds all five by value, resets them in order and stores them as nested nodes of their own type.
// Construction gives the same values as ResetToDefaults; strings start empty.
//
// Enabling follows one dependency: analytics off turns purchasing off, purchasing on turns
// analytics on (each through the other's own SetEnabled); the other records just store the value.
//
// Main thread only; the records hold no locks.

#include "Runtime/Utilities/CoreString.h"

class DurezConnectSettings;

class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    virtual ~BaseConnectSettings() = default;
    BaseConnectSettings(const BaseConnectSettings&) = delete;
    BaseConnectSettings& operator=(const BaseConnectSettings&) = delete;

    virtual void AttachOwner(DurezConnectSettings* owner) { m_Owner = owner; }
    virtual void ResetToDefaults() {}
    // A hook no record acts on.
    virtual void OnSettingsChanged() {}
    // Stores the value when it differs (analytics and purchasing add their dependency).
    virtual void SetEnabled(bool enabled)
    {
        if (m_Enabled != enabled)
            m_Enabled = enabled;
    }
    // Stores the value when it differs, never touching another record.
    virtual void SetEnabledWithoutSideEffects(bool enabled)
    {
        if (m_Enabled != enabled)
            m_Enabled = enabled;
    }
    virtual void StoreEnabled(bool enabled) { m_Enabled = enabled; }

    bool GetEnabled() const { return m_Enabled; }
    DurezConnectSettings* GetOwner() const { return m_Owner; }

    bool m_Enabled = false;

protected:
    DurezConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    void ResetToDefaults() override { m_Enabled = false; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_EventUrl;
    core::string m_NativeEventUrl;
};

class DurezPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "DurezPurchasingSettings"; }
    void ResetToDefaults() override
    {
        m_Enabled = false;
        m_TestMode = false;
    }
    // Stores the value; turning purchasing on with analytics off turns analytics on.
    void SetEnabled(bool enabled) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_TestMode = false;
};

class DurezAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "DurezAnalyticsSettings"; }
    // The test URLs are left as they are.
    void ResetToDefaults() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
    }
    // Stores the value; turning analytics off with purchasing on turns purchasing off.
    void SetEnabled(bool enabled) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
};

class DurezAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "DurezAdsSettings"; }
    void ResetToDefaults() override
    {
        m_Enabled = false;
        m_InitializeOnStartup = true;
        m_TestMode = false;
        m_GameId.clear();
    }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    void ResetToDefaults() override { m_Enabled = false; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
