#pragma once
// The input backend's managed notifications: the hand-over of each input update reaches the static
// entry points of the managed class RazezAraruzInternal.Input.NativeInputSystem
// ("RazezAraruz.InputModule.dll") by name: "NotifyDeviceDiscovered" (device id, description text),
// "NotifyBeforeUpdate" (update kind) and "NotifyUpdate" (update kind, event count, address of the
// first event). The methods are looked up on the first call made while the managed runtime runs and
// kept; without the class (or the runtime) a call does nothing, so the backend then drops the events
// as it does without a consumer. A managed exception escaping an entry point is logged.
//
// InputModuleStartup installs them unless a native update listener already takes the hand-over
// (the player's "--input-events" printer); installing a listener later clears them (InputModule.h).
//
// Threads: main thread (the backend's hand-over).

// Installs the notifications with the backend.
void InstallManagedInputNotifications();
// True when the notifications installed with the backend are these.
bool ManagedInputNotificationsInstalled();
// Forgets the methods found, so the next call looks them up again (tests, a new runtime).
void ResetManagedInputNotifications();
