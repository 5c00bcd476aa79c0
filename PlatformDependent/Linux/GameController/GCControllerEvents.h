#pragma once
// The framework's event form over the polled layer (GCController.h): the connect and disconnect
// notifications and each profile's value-changed handler. DeliverGCControllerEvents is the main
// queue's turn: it compares the class's controller list with the one it saw last and posts
// "GCControllerDidConnectNotification" for each controller that came and
// "GCControllerDidDisconnectNotification" for each that went (a controller that went and came back
// between two turns is a new one), then runs each value-changed handler once for every element of
// its profile whose value or pressed state changed since the last turn, in profile order (d-pad,
// left and right thumbsticks, A, B, X, Y, shoulders, triggers). The element handed over is the
// changed GCControllerButtonInput or GCControllerDirectionPad inside the controller's profile.
//
// Ownership: the controller pointers are the layer's (valid until they disconnect).
// Threads: main thread only; observers and handlers run inside DeliverGCControllerEvents and may
// add or remove observers and handlers.

#include <cstdint>
#include <functional>

#include "PlatformDependent/Linux/GameController/GCController.h"

inline constexpr char kGCControllerDidConnectNotification[] = "GCControllerDidConnectNotification";
inline constexpr char kGCControllerDidDisconnectNotification[] = "GCControllerDidDisconnectNotification";

using GCControllerObserver = std::function<void(GCController* controller)>;
// A token for RemoveGCControllerObserver (0 for an unknown notification name).
uint64_t AddGCControllerObserver(const char* name, GCControllerObserver observer);
bool RemoveGCControllerObserver(uint64_t token);

// The handler of a controller's profile (extended or basic); a null handler takes it away. Changes
// count from the values the controller has when the handler is set.
using GCValueChangedHandler = std::function<void(GCController* controller, const void* element)>;
void SetGCValueChangedHandler(GCController* controller, GCValueChangedHandler handler);

void DeliverGCControllerEvents();
// Forgets every observer, handler and controller seen (tests).
void ResetGCControllerEvents();
