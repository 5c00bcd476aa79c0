#pragma once
// RemoteSettings: a store bound to one key of the remote configuration. A delivery whose document
// has an object under the key replaces the store's typed map with that object's members (in
// document order, a repeated name keeping its first value; nulls, arrays and objects are not
// stored) and posts the store's updated callback to the main thread; a delivery without the
// key's object changes nothing and posts nothing.
//
// Value types: 0 int32, 1 an integer that needs 64 bits signed or fits only unsigned 32 bits,
// 2 an integer that fits only unsigned 64 bits, 3 floating point, 4 bool, 5 string.
//
// A store that does not listen only to updates (the connect client's "prefs") also hears the
// hub's before-fetch list (told directly, on the thread that tells it) and its refresh list (the
// three values saved and the completion notice posted to the main thread).
//
// Lifetime: counted. Each posted call holds a reference, and Destroy marks the store destroyed
// before it lets its own reference go, so a call that runs after Destroy does nothing and the
// memory lasts until the last call has run. A call is posted only when there is a callback to run.
//
// Threads: deliveries arrive on the thread that hands the configuration out; the map is guarded
// by the store's mutex; the posted calls run on the main thread (the background worker's
// main-thread callbacks).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class JSONRead;

namespace RazezAraruz::Analytics
{
class ConfigCallbackHub;

enum RemoteSettingType : int32_t
{
    kRemoteSettingInt = 0,
    kRemoteSettingLong = 1,
    kRemoteSettingUnsignedLong = 2,
    kRemoteSettingDouble = 3,
    kRemoteSettingBool = 4,
    kRemoteSettingString = 5,
};

struct RemoteSettingValue
{
    int32_t type = kRemoteSettingInt;
    union
    {
        int32_t intValue;
        int64_t longValue;
        uint64_t unsignedValue;
        double doubleValue;
        bool boolValue;
    };
    std::string text;
    RemoteSettingValue() : unsignedValue(0) {}
};

class RemoteSettings
{
public:
    using UpdatedCallback = std::function<void(RemoteSettings& store)>;
    // The managed side's notices of the connect client's store (absent while no managed class
    // takes them).
    struct Notices
    {
        std::function<void()> beforeFetch;
        std::function<void(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse)>
            completed;
    };

    static RemoteSettings* Create(const std::string& key, UpdatedCallback updated,
                                  int32_t listensOnlyToUpdates);
    // Unsubscribes, marks the store destroyed and lets the creator's reference go (null: nothing).
    static void Destroy(RemoteSettings* store);

    void AddRef() { m_References.fetch_add(1, std::memory_order_acq_rel); }
    void Release();

    // Holds the hub once (a second call, or a null hub, does nothing).
    void Subscribe(ConfigCallbackHub* hub);
    void Unsubscribe();
    bool IsSubscribed() const { return m_Hub != nullptr; }

    // The hub's section reader.
    void Deliver(JSONRead& reader, bool haveFetchResult);

    void SetNotices(Notices notices) { m_Notices = std::move(notices); }
    const std::string& GetKey() const { return m_Key; }
    bool IsDestroyed() const { return m_Destroyed.load(std::memory_order_acquire); }
    bool WasLastUpdatedFromServer() const;
    // A copy of the value under the key; false without one.
    bool GetValue(const std::string& key, RemoteSettingValue& out) const;
    std::map<std::string, RemoteSettingValue> GetValues() const;
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_acquire); }

private:
    RemoteSettings(const std::string& key, UpdatedCallback updated, int32_t listensOnlyToUpdates);
    ~RemoteSettings();
    void OnBeforeFetch();
    void OnCompleted(bool haveFetchResult, bool changed, int32_t lastFetchCode);
    // Runs `call` on the main thread with a reference held; skipped once the store is destroyed.
    void Post(void (*call)(RemoteSettings&));
    static void RunUpdated(RemoteSettings& store);
    static void RunCompleted(RemoteSettings& store);

    std::map<std::string, RemoteSettingValue> m_Values;
    mutable std::mutex m_Mutex;
    std::string m_Key;
    UpdatedCallback m_Updated;
    int32_t m_ListensOnlyToUpdates;
    ConfigCallbackHub* m_Hub = nullptr;
    uint32_t m_Reader = 0;
    uint32_t m_BeforeFetch = 0;
    uint32_t m_Refresh = 0;
    bool m_FromServer = false;
    bool m_SettingsChanged = false;
    int32_t m_ServerResponse = 0;
    bool m_UpdatedFromServer = false;
    Notices m_Notices;
    std::atomic<int32_t> m_References{1};
    std::atomic<bool> m_Destroyed{false};
};
} // namespace RazezAraruz::Analytics
