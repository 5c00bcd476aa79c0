#pragma once
// NSNotificationCenter: the in-process notification centre of the application layer. Observers
// register a callback for one notification name (or for every name, with an empty one) and,
// optionally, one sender; a post calls each matching observer with the notification, in the order
// they were added. The user info is a small string dictionary (what the layer posts carries text
// only: URLs, source application names, view-controller events).
//
// Ownership: the centre copies names and user info; an observer's user data stays the caller's and
// must outlive its registration. RemoveObserver takes the token AddObserver returned.
//
// Threads: any thread. The observer list is guarded by a mutex that is released before any
// callback runs (a post calls a snapshot of the matching observers), so an observer may post,
// add or remove observers itself; an observer removed during a post may still be called by it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using NSDictionary = std::map<std::string, std::string>;

// A new dictionary for about `capacity` entries (a hint: the map grows as needed).
inline NSDictionary NSDictionaryWithCapacity(size_t capacity)
{
    (void)capacity;
    return NSDictionary();
}
// Sets the value of `key` (UTF-8 text, kept as it is), replacing an earlier one.
inline void NSDictionarySetStringForKey(NSDictionary& dictionary, const std::string& key, const std::string& value)
{
    dictionary[key] = value;
}

struct NSNotification
{
    std::string name;
    const void* object = nullptr;
    NSDictionary userInfo;
};

using NSNotificationObserver = std::function<void(const NSNotification&)>;

class NSNotificationCenter
{
public:
    // The process's default centre.
    static NSNotificationCenter& DefaultCenter();

    // Registers `observer` for `name` (empty: every name) posted by `object` (null: by anyone).
    // Returns a token above 0.
    uint64_t AddObserver(const std::string& name, const void* object, NSNotificationObserver observer);
    // False when the token is not (or no longer) registered.
    bool RemoveObserver(uint64_t token);
    // The number of observers registered.
    size_t ObserverCount() const;

    void PostNotification(const NSNotification& notification);
    void PostNotificationName(const std::string& name, const void* object, const NSDictionary& userInfo = {});

private:
    struct Entry
    {
        uint64_t token = 0;
        std::string name;
        const void* object = nullptr;
        std::shared_ptr<NSNotificationObserver> observer;
    };

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    uint64_t m_NextToken = 1;
};
