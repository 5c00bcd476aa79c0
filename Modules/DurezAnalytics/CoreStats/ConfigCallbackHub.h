#pragma once
// ConfigCallbackHub: where the configuration text is handed to whoever registered for it. Section
// readers register under a top-level key; a text whose 128-bit hash differs from the last one
// handed out is parsed once and every registered key that is a member of its top-level object has
// its readers called with (key, reader on the document root, haveFetchResult). The refresh list is
// told (haveFetchResult, changed, lastFetchCode) after every content, changed or not; the
// before-fetch list is told just before each configuration request is built.
//
// Each list holds at most 128 entries (a further one is refused); an entry removed while its list
// is being told is skipped from then on, and one added meanwhile waits for the next telling.
// A document nested past the configuration limit is not handed out (its hash is still kept, so it
// is not parsed again).
//
// Counted: one reference at creation; the last Release frees the hub.
//
// Threads: the configuration arrives on the handler's worker and the lists are told there; the
// registrations are made on the main thread before any configuration is fetched.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class JSONRead;

namespace RazezAraruz::Analytics
{
inline constexpr size_t kConfigCallbackListLimit = 128;

template <class Function>
class ConfigCallbackList
{
public:
    // A handle for Remove; 0 when the list is full.
    uint32_t Add(Function function)
    {
        if (m_Entries.size() >= kConfigCallbackListLimit)
            return 0;
        m_Entries.push_back({++m_NextId, std::move(function)});
        return m_NextId;
    }
    bool Remove(uint32_t id)
    {
        for (Entry& entry : m_Entries)
            if (entry.id == id && entry.function)
            {
                entry.function = nullptr;
                m_Dirty = true;
                if (m_Telling == 0)
                    Compact();
                return true;
            }
        return false;
    }
    template <class... Args>
    void Tell(Args&&... args)
    {
        ++m_Telling;
        const size_t count = m_Entries.size();
        for (size_t i = 0; i < count; ++i)
        {
            // Copied: the entry may be removed (and the vector changed) by the call.
            Function function = m_Entries[i].function;
            if (function)
                function(args...);
        }
        if (--m_Telling == 0 && m_Dirty)
            Compact();
    }
    size_t Count() const
    {
        size_t live = 0;
        for (const Entry& entry : m_Entries)
            live += entry.function ? 1 : 0;
        return live;
    }

private:
    struct Entry
    {
        uint32_t id;
        Function function;
    };
    void Compact()
    {
        std::vector<Entry> kept;
        for (Entry& entry : m_Entries)
            if (entry.function)
                kept.push_back(std::move(entry));
        m_Entries.swap(kept);
        m_Dirty = false;
    }
    std::vector<Entry> m_Entries;
    uint32_t m_NextId = 0;
    int m_Telling = 0;
    bool m_Dirty = false;
};

using SectionCallback = std::function<void(const char* key, JSONRead& reader, bool haveFetchResult)>;
using BeforeFetchCallback = std::function<void()>;
using RefreshCallback = std::function<void(bool haveFetchResult, bool changed, int32_t lastFetchCode)>;

class ConfigCallbackHub
{
public:
    // Through Create and Release only (public for the labelled new and delete).
    ConfigCallbackHub() = default;
    ~ConfigCallbackHub() = default;
    ConfigCallbackHub(const ConfigCallbackHub&) = delete;
    ConfigCallbackHub& operator=(const ConfigCallbackHub&) = delete;

    static ConfigCallbackHub* Create();
    void AddRef() { m_References.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_acquire); }

    // The key's list, made empty on first use.
    ConfigCallbackList<SectionCallback>& GetSectionCallbacks(const std::string& key)
    {
        return m_Sections[key];
    }
    ConfigCallbackList<BeforeFetchCallback>& GetBeforeFetchCallbacks() { return m_BeforeFetch; }
    ConfigCallbackList<RefreshCallback>& GetRefreshCallbacks() { return m_Refresh; }

    // Hands the text out as described above; answers whether its hash differed.
    bool DispatchConfigText(const std::string& text, bool success, bool haveFetchResult,
                            int32_t lastFetchCode);
    void ClearLastContentHash() { m_LastHash[0] = m_LastHash[1] = 0; }
    void TellBeforeFetch() { m_BeforeFetch.Tell(); }

private:
    std::map<std::string, ConfigCallbackList<SectionCallback>> m_Sections;
    ConfigCallbackList<BeforeFetchCallback> m_BeforeFetch;
    ConfigCallbackList<RefreshCallback> m_Refresh;
    uint64_t m_LastHash[2] = {0, 0};
    std::atomic<int32_t> m_References{1};
};
} // namespace RazezAraruz::Analytics
