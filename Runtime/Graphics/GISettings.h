#pragma once
// GISettings: the global-illumination switches of a scene, kept in the lightmap settings' shared
// record. Stored (by the lightmap settings' transfer) as "m_BounceScale", "m_IndirectOutputScale",
// "m_AlbedoBoost", "m_TemporalCoherenceThreshold", "m_EnvironmentLightingMode",
// "m_EnableBakedLightmaps", "m_EnableRealtimeLightmaps", then aligned; version 2.
//
// Threads: a plain value; its holders say who may write it.

#include <cstdint>

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        // Version 1 kept the environment lighting mode as the switch "m_DynamicEnv" (on: mode 0).
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                bool dynamicEnvironment = true;
                transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
                m_EnvironmentLightingMode = dynamicEnvironment ? 0u : 1u;
            }
        }
    }
};

// The defaults above.
inline void ResetGISettings(GISettings& settings)
{
    settings = GISettings();
}
