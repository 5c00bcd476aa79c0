/*
 * Keeps a typed copy of one section of the remote configuration and tells its owner when that copy
 * changes. Subscribe hooks the store into the hub's lists; Deliver then rebuilds the map under the
 * mutex, and OnCompleted saves the outcome of a fetch. Both hand their callbacks to Post, which
 * queues them for the main thread with a reference held. Destroy ends this in a fixed order: leave
 * the hub, set the destroyed flag, drop the creator's reference.
 */
#include "Modules/DurezAnalytics/RemoteSettings/RemoteSettings.h"

#include <limits>

#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"

namespace RazezAraruz::Analytics
{
namespace
{
// Integers first (32-bit signed, then 64-bit signed or 32-bit unsigned, then 64-bit unsigned), then
// floating point, booleans and strings.
bool Classify(const JSONValue& value, RemoteSettingValue& out)
{
    // The order of the tests decides the type, because a small integer also fits the wider ranges.
    // 5 is stored as int32, 3000000000 is above 2147483647 and becomes a long, and
    // 10000000000000000000 is above the signed 64-bit limit and becomes an unsigned long.
    if (value.IsInt())
    {
        out.type = kRemoteSettingInt;
        out.intValue = value.GetInt();
        return true;
    }
    if (value.IsInt64() || value.IsUint())
    {
        out.type = kRemoteSettingLong;
        // Widening an unsigned 32-bit number to int64 keeps its value, so no sign appears.
        out.longValue = value.IsInt64() ? value.GetInt64() : int64_t(value.GetUint());
        return true;
    }
    if (value.IsUint64())
    {
        out.type = kRemoteSettingUnsignedLong;
        out.unsignedValue = value.GetUint64();
        return true;
    }
    if (value.IsDouble())
    {
        out.type = kRemoteSettingDouble;
        out.doubleValue = value.GetDouble();
        return true;
    }
    if (value.IsBool())
    {
        out.type = kRemoteSettingBool;
        out.boolValue = value.IsTrue();
        return true;
    }
    if (value.IsString())
    {
        out.type = kRemoteSettingString;
        out.text.assign(value.GetString(), value.GetStringLength());
        return true;
    }
    return false;
}

// Carries the store and the function to run through the queue's single void pointer; the queued
// lambda deletes it.
struct PostedCall
{
    RemoteSettings* store;
    void (*call)(RemoteSettings&);
};
} // namespace

RemoteSettings::RemoteSettings(const std::string& key, UpdatedCallback updated, int32_t listensOnlyToUpdates)
    : m_Key(key), m_Updated(std::move(updated)), m_ListensOnlyToUpdates(listensOnlyToUpdates)
{
}

RemoteSettings::~RemoteSettings()
{
    Unsubscribe();
}

RemoteSettings* RemoteSettings::Create(const std::string& key, UpdatedCallback updated,
                                       int32_t listensOnlyToUpdates)
{
    return new RemoteSettings(key, std::move(updated), listensOnlyToUpdates);
}

void RemoteSettings::Destroy(RemoteSettings* store)
{
    if (store == nullptr)
        return;
    store->Unsubscribe();
    // The flag is set before the reference goes, so a queued call that still holds the store sees
    // it and skips its callback. With one call queued the count is 2, falls to 1 here, and reaches
    // 0 when that call releases.
    store->m_Destroyed.store(true, std::memory_order_release);
    store->Release();
}

void RemoteSettings::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RemoteSettings::Subscribe(ConfigCallbackHub* hub)
{
    if (hub == nullptr || m_Hub != nullptr || IsDestroyed())
        return;
    // The reference keeps the hub alive until Unsubscribe has removed the callbacks. They capture
    // a bare this and do not count as references to the store, so they must be gone before it is
    // deleted.
    hub->AddRef();
    m_Hub = hub;
    m_Reader = hub->GetSectionCallbacks(m_Key).Add([this](const char*, JSONRead& reader, bool haveFetchResult)
                                                   { Deliver(reader, haveFetchResult); });
    if (m_ListensOnlyToUpdates == 0)
    {
        m_BeforeFetch = hub->GetBeforeFetchCallbacks().Add([this] { OnBeforeFetch(); });
        m_Refresh = hub->GetRefreshCallbacks().Add([this](bool haveFetchResult, bool changed, int32_t code)
                                                   { OnCompleted(haveFetchResult, changed, code); });
    }
}

void RemoteSettings::Unsubscribe()
{
    if (m_Hub == nullptr)
        return;
    m_Hub->GetSectionCallbacks(m_Key).Remove(m_Reader);
    // Mirrors the test in Subscribe: the two extra callbacks were added only when this value is 0.
    if (m_ListensOnlyToUpdates == 0)
    {
        m_Hub->GetBeforeFetchCallbacks().Remove(m_BeforeFetch);
        m_Hub->GetRefreshCallbacks().Remove(m_Refresh);
    }
    m_Reader = m_BeforeFetch = m_Refresh = 0;
    m_Hub->Release();
    m_Hub = nullptr;
}

void RemoteSettings::Deliver(JSONRead& reader, bool haveFetchResult)
{
    const JSONValue* root = reader.GetCurrentNode();
    if (root == nullptr || !root->IsObject())
        return;
    const auto found = root->FindMember(m_Key.c_str());
    if (found == root->MemberEnd() || !found->value.IsObject())
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Cleared only after the section was found to be an object, so a delivery without one keeps
    // the old values. An empty object does empty the map and still counts as an update.
    m_Values.clear();
    m_FromServer = haveFetchResult;
    for (const auto& member : found->value.GetObject())
    {
        RemoteSettingValue value;
        // A skipped member does not claim its name: with "a" given first as null and then as 2,
        // the map holds 2.
        if (!Classify(member.value, value))
            continue;
        m_Values.emplace(std::string(member.name.GetString(), member.name.GetStringLength()),
                         std::move(value));
    }
    // m_Mutex is still held here, so Post must not lock it.
    if (m_Updated)
        Post(&RemoteSettings::RunUpdated);
}

void RemoteSettings::OnBeforeFetch()
{
    if (m_Notices.beforeFetch && !IsDestroyed())
        m_Notices.beforeFetch();
}

void RemoteSettings::OnCompleted(bool haveFetchResult, bool changed, int32_t lastFetchCode)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_UpdatedFromServer = haveFetchResult;
        m_SettingsChanged = changed;
        m_ServerResponse = lastFetchCode;
    }
    if (m_Notices.completed)
        Post(&RemoteSettings::RunCompleted);
}

void RemoteSettings::Post(void (*call)(RemoteSettings&))
{
    BackgroundWorker* worker = GetBackgroundJobQueue();
    if (worker == nullptr || IsDestroyed())
        return;
    // Taken only after the early returns, so each reference added here is matched by the Release
    // in the queued lambda, which also runs when the callback is skipped.
    AddRef();
    QueueMainThreadCallback(
        worker,
        [](void* data)
        {
            PostedCall* posted = static_cast<PostedCall*>(data);
            RemoteSettings* store = posted->store;
            void (*call)(RemoteSettings&) = posted->call;
            delete posted;
            if (!store->IsDestroyed())
                call(*store);
            store->Release();
        },
        new PostedCall{this, call});
}

void RemoteSettings::RunUpdated(RemoteSettings& store)
{
    if (store.m_Updated)
        store.m_Updated(store);
}

void RemoteSettings::RunCompleted(RemoteSettings& store)
{
    bool fromServer = false;
    bool changed = false;
    int32_t response = 0;
    {
        // The results are copied out and the lock dropped before the notice runs, because the
        // mutex is not recursive and the notice may call a getter that locks it. They are the
        // values at the time of the run, not of the posting.
        std::lock_guard<std::mutex> lock(store.m_Mutex);
        fromServer = store.m_UpdatedFromServer;
        changed = store.m_SettingsChanged;
        response = store.m_ServerResponse;
    }
    if (store.m_Notices.completed)
        store.m_Notices.completed(fromServer, changed, response);
}

bool RemoteSettings::WasLastUpdatedFromServer() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_FromServer;
}

bool RemoteSettings::GetValue(const std::string& key, RemoteSettingValue& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    out = found->second;
    return true;
}

std::map<std::string, RemoteSettingValue> RemoteSettings::GetValues() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values;
}
} // namespace RazezAraruz::Analytics
