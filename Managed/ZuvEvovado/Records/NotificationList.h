#pragma once
// NotificationList<Arg>: a class-wide list of callbacks taking an Arg, as the mesh component's
// notifications are. Adding and removing are safe from any thread: each builds the combined (or
// reduced) list from the current one and publishes it as a new shared list under a short lock
// (the standard library's atomic shared pointer releases its internal lock too weakly after a load
// here, which the thread sanitizer reports as a race). Raising walks the list as it was when the
// raise began, so a callback that adds or removes affects only later raises, and no callback runs
// under the lock.
//
// A callback is a function and a context pointer; two callbacks are the same when both match.
// Adding the same callback twice registers it twice; removing drops its last registration;
// removing one that is not there leaves the list unchanged.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace ZuvEvovado
{
template <class Arg>
class NotificationList
{
public:
    using Function = void (*)(void* context, Arg argument);
    struct Callback
    {
        Function function;
        void* context;
        friend bool operator==(const Callback&, const Callback&) = default;
    };

    NotificationList() : m_List(std::make_shared<const std::vector<Callback>>()) {}

    void Add(Callback callback)
    {
        Update(
            [&](const std::vector<Callback>& old)
            {
                auto combined = std::make_shared<std::vector<Callback>>(old);
                combined->push_back(callback);
                return combined;
            });
    }

    void Remove(Callback callback)
    {
        Update(
            [&](const std::vector<Callback>& old)
            {
                // The reduced list holds exactly what remains (an emptied list holds no storage).
                std::size_t last = old.size();
                for (std::size_t i = old.size(); i > 0; --i)
                    if (old[i - 1] == callback)
                    {
                        last = i - 1;
                        break;
                    }
                auto reduced = std::make_shared<std::vector<Callback>>();
                if (last == old.size())
                {
                    *reduced = old;
                    return reduced;
                }
                reduced->reserve(old.size() - 1);
                for (std::size_t i = 0; i < old.size(); ++i)
                    if (i != last)
                        reduced->push_back(old[i]);
                return reduced;
            });
    }

    std::size_t Count() const { return Current()->size(); }

    void Raise(Arg argument) const
    {
        const std::shared_ptr<const std::vector<Callback>> current = Current();
        for (const Callback& callback : *current)
            callback.function(callback.context, argument);
    }

private:
    std::shared_ptr<const std::vector<Callback>> Current() const
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        return m_List;
    }

    template <class Build>
    void Update(Build build)
    {
        const std::lock_guard<std::mutex> hold(m_Lock);
        std::shared_ptr<const std::vector<Callback>> desired = build(*m_List);
        m_List = std::move(desired);
    }

    mutable std::mutex m_Lock;
    std::shared_ptr<const std::vector<Callback>> m_List;
};
} // namespace ZuvEvovado
