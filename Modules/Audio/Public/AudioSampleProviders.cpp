/*
 * Finds a provider's managed counterpart in two places: the counted AudioSampleProvider registry,
 * then a local map from id to weak handle. Setting and getting ask the registry first, so its
 * provider hides a map entry of the same id; registering and unregistering touch the map alone.
 * The map has no lock.
 */
#include "Modules/Audio/Public/AudioSampleProviders.h"

#include <map>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
struct Provider
{
    ScriptingGCHandle managed; // weak; none while unlinked
};

std::map<uint32_t, Provider>& Providers()
{
    static std::map<uint32_t, Provider> providers;
    return providers;
}

void Unlink(Provider& provider)
{
    if (provider.managed.handle != kScriptingNoGCHandle)
        ReleaseGCHandle(provider.managed);
}
} // namespace

bool RegisterAudioSampleProvider(uint32_t providerId)
{
    if (providerId == 0)
        return false;
    // emplace leaves an existing entry untouched, so registering id 7 twice answers false and
    // keeps the first link.
    return Providers().emplace(providerId, Provider{}).second;
}

bool UnregisterAudioSampleProvider(uint32_t providerId)
{
    auto found = Providers().find(providerId);
    if (found == Providers().end())
        return false;
    // Released before the erase, which drops the map's stored handle.
    Unlink(found->second);
    Providers().erase(found);
    return true;
}

bool AudioSampleProviderSetManaged(uint32_t providerId, ScriptingObjectPtr managed)
{
    // A provider of the sample-provider registry takes the link itself.
    if (AudioSampleProvider* provider = AcquireAudioSampleProvider(providerId))
    {
        provider->SetScriptingPtr(managed);
        // Balances the acquire; it may delete the provider, so nothing touches it afterwards.
        provider->Release();
        return true;
    }
    auto found = Providers().find(providerId);
    if (found == Providers().end())
        return false;
    // The old handle goes first because the new one is written into the same field.
    Unlink(found->second);
    if (managed != nullptr)
        AcquireWeakGCHandle(found->second.managed, managed);
    return true;
}

ScriptingObjectPtr AudioSampleProviderGetManaged(uint32_t providerId)
{
    if (AudioSampleProvider* provider = AcquireAudioSampleProvider(providerId))
    {
        ScriptingObjectPtr managed = provider->GetScriptingPtr();
        // The target is read before this release, which may be the last.
        provider->Release();
        return managed;
    }
    auto found = Providers().find(providerId);
    if (found == Providers().end() || found->second.managed.handle == kScriptingNoGCHandle)
        return nullptr;
    return GetGCHandleTarget(found->second.managed);
}
