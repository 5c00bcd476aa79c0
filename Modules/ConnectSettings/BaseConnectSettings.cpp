/*
 * Keeps purchasing from staying on without analytics when either is switched through SetEnabled.
 */
#include "Modules/ConnectSettings/BaseConnectSettings.h"

#include "Modules/ConnectSettings/DurezConnectSettings.h"

void DurezPurchasingSettings::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // The nested call passes true, which never enters the turn-off branch below, so the two
    // setters cannot loop.
    if (enabled && m_Owner != nullptr && !m_Owner->GetAnalyticsSettings().GetEnabled())
        m_Owner->GetAnalyticsSettings().SetEnabled(true);
}

void DurezAnalyticsSettings::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    if (!enabled && m_Owner != nullptr && m_Owner->GetPurchasingSettings().GetEnabled())
        m_Owner->GetPurchasingSettings().SetEnabled(false);
}
