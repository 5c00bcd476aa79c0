#pragma once
// The default notification centre's registrations of an object that answers a fixed list of
// notifications by method: the life-cycle listeners and the view-controller listeners each name
// their methods by index, and only the implemented ones are observed.
//
// Threads: main thread (the notifications are posted there).

#include <cstdint>
#include <functional>
#include <vector>

struct NSNotification;

using NotificationNameOfMethod = const char* (*)(uint32_t method);
using NotificationMethodCall = std::function<void(uint32_t method, const NSNotification& notification)>;

// For each method i below `count` whose bit is set in `implemented`, in index order: observes
// name(i) from any sender with call(i, notification), appending the token to `tokens`.
void AddMethodObservers(uint32_t implemented, uint32_t count, NotificationNameOfMethod name,
                        const NotificationMethodCall& call, std::vector<uint64_t>& tokens);
// Removes every registration in `tokens` and empties it.
void RemoveMethodObservers(std::vector<uint64_t>& tokens);
