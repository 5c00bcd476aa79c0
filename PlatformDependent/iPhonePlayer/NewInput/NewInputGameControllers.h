#pragma once
// Game controllers as input-system devices of type "iOSGameController". The framework's class is
// looked up when the backend starts (none in the layer's absent mode: no controllers, no error);
// present controllers are registered (product the vendor name or "Unknown", capabilities
// {"controllerType":1} for the extended profile, 0 for the basic one), connect and disconnect
// notifications refresh the list (a controller no longer listed is unregistered, one seen again
// after leaving is a new device), and every element change sends the controller's whole "IGC "
// state (buttons bits, fourteen button values, four stick axes) stamped with the input time when
// it is queued.
//
// Threads: main thread only (refreshes and value changes come in the backend's main-queue turn).

#include <cstdint>

#include "PlatformDependent/iPhonePlayer/NewInput/NewInputBackend.h"

inline constexpr int32_t kGameControllerButtonCount = 14;
inline constexpr int32_t kLeftThumbstickIndex = 4;
inline constexpr int32_t kRightThumbstickIndex = 5;

void InitGameControllers(NewInputBackend& backend);
void RefreshGameControllers(NewInputBackend& backend);
void RemoveGameControllerObservers(NewInputBackend& backend);
uint32_t RegisterGameControllerDevice(const InputDeviceDescription& description);
void SetGameControllerDeviceState(NewInputBackend& backend, uint32_t stateFormat, uint32_t deviceId);
void BindGameControllerElements(NewInputBackend& backend, GCController* controller);
void OnGameControllerValueChanged(GameControllerEntry& entry, const void* element);
// The main queue's turn: the layer polled, its notifications and value changes delivered.
void UpdateGameControllers(NewInputBackend& backend);
// The entries freed and their handlers taken away (the devices stay registered).
void ReleaseGameControllers(NewInputBackend& backend);
