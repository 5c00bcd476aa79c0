// RemoteConfigSettings (see RemoteConfigSettings.h).

#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.h"

#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
void RemoteConfigSettings::Construct(scripting::String* configKey)
{
    nativeHandle = s_Internal_Create(this, configKey);
}

// Dispose and Finalize both come here. The handle is copied and cleared before the destroy call,
// so a second call finds null and destroys nothing; a handle that was null from the start is
// skipped as well.
void RemoteConfigSettings::Release()
{
    void* block = nativeHandle.m_Value;
    nativeHandle.m_Value = nullptr;
    if (block != nullptr)
        s_Internal_Destroy(scripting::IntPtr{block});
}

void RemoteConfigSettings::Dispose()
{
    Release();
    // The block is already gone at this point, so the finaliser has nothing left to do for this
    // object.
    scripting::GCSuppressFinalize(this);
}

void RemoteConfigSettings::Finalize()
{
    Release();
}

// Entry for the service's refresh notice. A null object or one without an Updated handler is
// passed over silently; otherwise the flag goes to the handler unchanged.
void RemoteConfigSettings::RemoteConfigSettingsUpdated(RemoteConfigSettings* settings,
                                                       bool wasLastUpdatedFromServer)
{
    if (settings != nullptr && settings->Updated != nullptr)
        settings->Updated->Invoke(wasLastUpdatedFromServer);
}

#define SCRIPTING_MEMBERS_DEFINE RemoteConfigSettings
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.members.inc"
} // namespace RazezAraruz

using RazezAraruz::RemoteConfigSettings;

SCRIPTING_IMAGE(RazezAraruz::kDurezAnalyticsModuleFileName)

SCRIPTING_CLASS(RemoteConfigSettings, "RazezAraruz", "RemoteConfigSettings",
                RazezAraruz::kDurezAnalyticsModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezAnalyticsModule/RemoteConfigSettings.members.inc"
}
