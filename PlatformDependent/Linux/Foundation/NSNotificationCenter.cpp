/*
 * Delivers notifications to registered callbacks through one mutex-guarded list. Adding appends an
 * entry under a new token, and removal searches for that token. A post collects the matching
 * callbacks under the lock, then calls them on the posting thread with the lock released.
 */
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"

#include <memory>

NSNotificationCenter& NSNotificationCenter::DefaultCenter()
{
    static NSNotificationCenter center;
    return center;
}

uint64_t NSNotificationCenter::AddObserver(const std::string& name, const void* object,
                                           NSNotificationObserver observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Entry entry;
    // Tokens count up and are not handed out again after a removal, so a stale token cannot remove
    // a later observer.
    entry.token = m_NextToken++;
    entry.name = name;
    entry.object = object;
    // Shared ownership lets a post copy just the pointer and keeps the callback alive if its entry
    // is erased before the call.
    entry.observer = std::make_shared<NSNotificationObserver>(std::move(observer));
    m_Entries.push_back(std::move(entry));
    return m_Entries.back().token;
}

bool NSNotificationCenter::RemoveObserver(uint64_t token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->token != token)
            continue;
        m_Entries.erase(it);
        // The default centre lives as long as the process: an empty list holds no memory.
        if (m_Entries.empty())
            std::vector<Entry>().swap(m_Entries);
        return true;
    }
    return false;
}

size_t NSNotificationCenter::ObserverCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}

void NSNotificationCenter::PostNotification(const NSNotification& notification)
{
    std::vector<std::shared_ptr<NSNotificationObserver>> matching;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& entry : m_Entries)
        {
            // Both filters must pass: an entry with a name and a null object hears that name from
            // every sender, while one with an object is skipped when the sender differs.
            const bool nameMatches = entry.name.empty() || entry.name == notification.name;
            const bool objectMatches = entry.object == nullptr || entry.object == notification.object;
            if (nameMatches && objectMatches)
                matching.push_back(entry.observer);
        }
    }
    for (const std::shared_ptr<NSNotificationObserver>& observer : matching)
        (*observer)(notification);
}

void NSNotificationCenter::PostNotificationName(const std::string& name, const void* object,
                                                const NSDictionary& userInfo)
{
    NSNotification notification;
    notification.name = name;
    notification.object = object;
    notification.userInfo = userInfo;
    PostNotification(notification);
}
