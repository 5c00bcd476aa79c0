/*
 * Keeps one input-system device for each listed game controller and turns its element changes into
 * queued state events. A refresh compares the framework's list with the backend's controllers map,
 * registers newcomers, binds their elements and drops entries that are no longer listed. A value
 * change comes back through a handler that finds the entry again, patches the event buffer the
 * entry keeps and queues the whole buffer. An entry is identified by controller pointer and
 * connection serial together. Changes and notifications flow when UpdateGameControllers runs, and
 * the handlers must be taken off before the entries are cleared.
 */
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputGameControllers.h"

#include <vector>

#include "Modules/Input/InputSystem/InputDeviceDescription.h"
#include "Modules/Input/InputSystem/InputModule.h"
#include "PlatformDependent/Linux/GameController/GCController.h"
#include "PlatformDependent/Linux/GameController/GCControllerEvents.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Offsets count from the end of the event header: 4 bytes of button bits, then fourteen floats
// from 4 up to 60 (4 + 14 * 4), then four axis floats at 60, 64, 68 and 72.
constexpr size_t kButtonsOffset = 0;
constexpr size_t kButtonValuesOffset = 4;
constexpr size_t kAxesOffset = 60;

// The pointer alone is not enough, because a new controller may be allocated at the address of one
// that left; the serial tells the two connections apart. Returns null when no entry matches both.
GameControllerEntry* EntryHolding(NewInputBackend& backend, GCController* controller, uint64_t serial)
{
    for (auto& [id, entry] : backend.controllers)
        if (entry.controller == controller && entry.serial == serial)
            return &entry;
    return nullptr;
}

InputDeviceDescription ControllerDescription(GCController& controller)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = "iOSGameController";
    const char* vendor = controller.vendorName();
    description.product = vendor != nullptr ? vendor : "Unknown";
    description.capabilities =
        controller.extendedGamepad() != nullptr ? R"({"controllerType":1})" : R"({"controllerType":0})";
    return description;
}

uint8_t* State(GameControllerEntry& entry)
{
    return entry.stateEvent + kInputStateEventHeaderSize;
}

// Changes one button's bit and its float and leaves the rest of the state as it was. Index 12 sets
// bit 1 << 12 and writes the value at 4 + 48 = 52. The caller must keep the index within 0 to 13:
// 14 would write at 60, the first stick axis.
void SetButton(GameControllerEntry& entry, int32_t index, const GCControllerButtonInput& button)
{
    uint8_t* state = State(entry);
    uint32_t bits = InputGetU32(state, kButtonsOffset);
    const uint32_t bit = 1u << index;
    bits = button.pressed ? (bits | bit) : (bits & ~bit);
    InputPutU32(state, kButtonsOffset, bits);
    InputPutF32(state, kButtonValuesOffset + 4 * static_cast<size_t>(index), button.value);
}

// The key is the element's address inside the controller's profile object, the same pointer the
// value handler later passes in. Binding an element twice replaces its role.
void Bind(GameControllerEntry& entry, const void* element, ControllerElementRole role, int32_t index)
{
    entry.elements[element] = ControllerElementBinding{role, index};
}

// A template because the extended and the basic profile are separate types with these members in
// common. Indices 0 to 3 are left to the d-pad, and 8 and 9 to the triggers, which are bound for
// the extended profile alone.
template <class Profile>
void BindCommon(GameControllerEntry& entry, Profile& profile)
{
    Bind(entry, &profile.buttonA, ControllerElementRole::kButton, 12);
    Bind(entry, &profile.buttonX, ControllerElementRole::kButton, 10);
    Bind(entry, &profile.buttonB, ControllerElementRole::kButton, 13);
    Bind(entry, &profile.buttonY, ControllerElementRole::kButton, 11);
    Bind(entry, &profile.leftShoulder, ControllerElementRole::kButton, 6);
    Bind(entry, &profile.rightShoulder, ControllerElementRole::kButton, 7);
}

// Holds no entry pointer and looks everything up on each call, so a change that arrives after the
// backend or the entry has gone is dropped.
void OnValueChanged(GCController* controller, uint64_t serial, const void* element)
{
    NewInputBackend* backend = GetNewInputBackend();
    if (backend == nullptr)
        return;
    if (GameControllerEntry* entry = EntryHolding(*backend, controller, serial))
        OnGameControllerValueChanged(*entry, element);
}
} // namespace

void InitGameControllers(NewInputBackend& backend)
{
    // Set before the refresh, which reads it and takes null as an empty list.
    backend.controllerClass = LookUpGCControllerClass();
    // Controllers already connected are registered here, without waiting for a notification.
    RefreshGameControllers(backend);
    // The observers reach the backend through the process-wide pointer, so one that outlives it
    // (it cannot: they are removed first) would find nothing.
    const auto refresh = [](GCController*)
    {
        if (NewInputBackend* current = GetNewInputBackend())
            RefreshGameControllers(*current);
    };
    // Both notifications run the same full comparison, so the controller they name is ignored and
    // a repeated one finds nothing to change. The results are kept for
    // RemoveGameControllerObservers.
    backend.connectObserver = AddGCControllerObserver(kGCControllerDidConnectNotification, refresh);
    backend.disconnectObserver = AddGCControllerObserver(kGCControllerDidDisconnectNotification, refresh);
}

uint32_t RegisterGameControllerDevice(const InputDeviceDescription& description)
{
    return RegisterInputDevice(description, nullptr);
}

void SetGameControllerDeviceState(NewInputBackend& backend, uint32_t stateFormat, uint32_t deviceId)
{
    // Checked before the map is touched, because the lookup below would create an entry for the
    // id.
    if (stateFormat != kGameControllerStateFormat)
    {
        ErrorStringMsg("Unknown device state: %d", static_cast<int32_t>(stateFormat));
        return;
    }
    // Creates the entry, or resets one already under this id. It holds no controller until
    // RefreshGameControllers fills in the pointer and serial, and it must be marked as seen there
    // or the same refresh would remove it.
    GameControllerEntry& entry = backend.controllers[deviceId];
    entry.controller = nullptr;
    entry.serial = 0;
    entry.elements.clear();
    entry.seen = false;
    // The header is written once here; later changes rewrite just the time and parts of the state.
    InputInitStateEvent(entry.stateEvent, kGameControllerStateEventSize, static_cast<uint16_t>(deviceId),
                        kGameControllerStateFormat);
}

// Works by mark and sweep. With entries for A and B and a list of B and C, B is marked and kept, C
// is registered under a new id, and A stays unmarked and is unregistered.
void RefreshGameControllers(NewInputBackend& backend)
{
    for (auto& [id, entry] : backend.controllers)
        entry.seen = false;
    // A copy: registration runs no platform code, but the list is the layer's.
    const std::vector<GCController*> current = backend.controllerClass != nullptr
                                                   ? backend.controllerClass->controllers()
                                                   : std::vector<GCController*>();
    for (GCController* controller : current)
    {
        // A known controller keeps its id, its bindings and the state gathered so far.
        if (GameControllerEntry* entry = EntryHolding(backend, controller, controller->connectionSerial()))
        {
            entry->seen = true;
            continue;
        }
        const uint32_t id = RegisterGameControllerDevice(ControllerDescription(*controller));
        SetGameControllerDeviceState(backend, kGameControllerStateFormat, id);
        GameControllerEntry& entry = backend.controllers[id];
        // Pointer and serial must be set before the binding call, which finds the entry by them.
        entry.controller = controller;
        entry.serial = controller->connectionSerial();
        entry.seen = true;
        BindGameControllerElements(backend, controller);
    }
    // Ids are collected first because erasing from the map inside a range-based loop over it would
    // invalidate the iterator in use.
    std::vector<uint32_t> gone;
    for (const auto& [id, entry] : backend.controllers)
        if (!entry.seen)
            gone.push_back(id);
    for (uint32_t id : gone)
    {
        InputModuleUnregisterDevice(id, -1.0);
        backend.controllers.erase(id);
    }
}

void BindGameControllerElements(NewInputBackend& backend, GCController* controller)
{
    GameControllerEntry* entry = EntryHolding(backend, controller, controller->connectionSerial());
    if (entry == nullptr)
        return;
    // The extended profile is tried first, so a controller offering both is bound through it. With
    // neither profile no handler is set, and the device stays registered without sending state.
    if (GCExtendedGamepad* e = controller->extendedGamepad())
    {
        BindCommon(*entry, *e);
        Bind(*entry, &e->leftTrigger, ControllerElementRole::kButton, 8);
        Bind(*entry, &e->rightTrigger, ControllerElementRole::kButton, 9);
        Bind(*entry, &e->dpad, ControllerElementRole::kDirectionPad, 0);
        Bind(*entry, &e->leftThumbstick, ControllerElementRole::kThumbstick, kLeftThumbstickIndex);
        Bind(*entry, &e->rightThumbstick, ControllerElementRole::kThumbstick, kRightThumbstickIndex);
    }
    else if (GCGamepad* b = controller->gamepad())
    {
        BindCommon(*entry, *b);
        Bind(*entry, &b->dpad, ControllerElementRole::kDirectionPad, 0);
    }
    else
        return;
    // The serial is captured by value, which ties the handler to this connection rather than to
    // whatever later sits at the same address.
    const uint64_t serial = controller->connectionSerial();
    SetGCValueChangedHandler(controller, [serial](GCController* changed, const void* element)
                             { OnValueChanged(changed, serial, element); });
}

// The pointer serves both as the lookup key and as the element itself, from which the current
// values are read. An element that was not bound queues nothing.
void OnGameControllerValueChanged(GameControllerEntry& entry, const void* element)
{
    const auto found = entry.elements.find(element);
    if (found == entry.elements.end())
        return;
    const ControllerElementBinding binding = found->second;
    uint8_t* state = State(entry);
    switch (binding.role)
    {
        case ControllerElementRole::kButton:
            // Guards the shift and the float write in SetButton; an index outside the range ends
            // the call with no event.
            if (binding.index < 0 || binding.index >= kGameControllerButtonCount)
                return;
            SetButton(entry, binding.index, *static_cast<const GCControllerButtonInput*>(element));
            break;
        case ControllerElementRole::kDirectionPad:
        {
            const auto& pad = *static_cast<const GCControllerDirectionPad*>(element);
            // All four directions are rewritten each time, so moving from left to up clears bit 2
            // and sets bit 0 in one event.
            SetButton(entry, 0, pad.up);
            SetButton(entry, 1, pad.down);
            SetButton(entry, 2, pad.left);
            SetButton(entry, 3, pad.right);
            break;
        }
        case ControllerElementRole::kThumbstick:
        {
            const auto& stick = *static_cast<const GCControllerDirectionPad*>(element);
            // Counted in floats: the left stick writes at 60 and 64, the right one at 68 and 72.
            const size_t first = binding.index == kLeftThumbstickIndex ? 0 : 2;
            InputPutF32(state, kAxesOffset + 4 * first, stick.xAxis.value);
            InputPutF32(state, kAxesOffset + 4 * (first + 1), stick.yAxis.value);
            break;
        }
        default:
            ErrorString("Unknown Game Controller event type");
            break;
    }
    InputPutF64(entry.stateEvent, kInputEventTimeOffset, InputModuleGetTime());
    QueueInputEvent(entry.stateEvent, kGameControllerStateEventSize);
}

void RemoveGameControllerObservers(NewInputBackend& backend)
{
    RemoveGCControllerObserver(backend.disconnectObserver);
    RemoveGCControllerObserver(backend.connectObserver);
    backend.disconnectObserver = 0;
    backend.connectObserver = 0;
}

void UpdateGameControllers(NewInputBackend& backend)
{
    if (backend.controllerClass == nullptr)
        return;
    // Polling comes before delivery so that what the poll finds goes out in the same turn.
    PollControllers();
    DeliverGCControllerEvents();
}

void ReleaseGameControllers(NewInputBackend& backend)
{
    // Only controllers still listed are live objects; the others' handlers went with them.
    if (const GCControllerClass* controllerClass = LookUpGCControllerClass())
        for (GCController* controller : controllerClass->controllers())
            if (EntryHolding(backend, controller, controller->connectionSerial()) != nullptr)
                SetGCValueChangedHandler(controller, nullptr);
    // Cleared after the loop, which uses the entries to pick the controllers whose handlers it
    // takes off.
    backend.controllers.clear();
    backend.controllerClass = nullptr;
}
