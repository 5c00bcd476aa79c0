/*
 * Turns polled controller state into callbacks by comparing it with a stored copy. One shared
 * state holds the observers and, for each known controller, an entry with its handler and last
 * seen values. A delivery first settles that list against the current controllers, then posts
 * disconnects, then connects, and last compares values and runs handlers. Callbacks may edit the
 * same state, so the code works from copies and looks entries up again after a callback. Values
 * must be polled before a delivery, since nothing here refreshes them.
 */
#include "PlatformDependent/Linux/GameController/GCControllerEvents.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
struct Observer
{
    uint64_t token = 0;
    bool connect = false;
    GCControllerObserver observer;
};

// A known controller is identified by address and serial together, because a new controller may
// get a freed one's address. The pointer may be read only while the controller is in the current
// list.
struct Tracked
{
    GCController* controller = nullptr;
    uint64_t serial = 0;
    GCValueChangedHandler handler;
    // The profile's values at the last turn (the one the controller has).
    GCExtendedGamepad extended;
    GCGamepad basic;
};

struct EventState
{
    std::vector<Observer> observers;
    // Starts at 1 so that 0 can mean a refused registration.
    uint64_t nextToken = 1;
    std::vector<Tracked> tracked;
};

EventState& Events()
{
    static EventState state;
    return state;
}

// One element of a profile: where it lives in the controller and in the snapshot.
struct Element
{
    const void* live;
    const void* seen;
    // Must match the real type behind both pointers, as it alone decides the cast in
    // TakeProfileChanges.
    bool pad; // a GCControllerDirectionPad, else a GCControllerButtonInput
};

bool SameButton(const GCControllerButtonInput& a, const GCControllerButtonInput& b)
{
    // Exact comparison with no threshold: 0.50 to 0.51 is a change even if pressed stays true.
    return a.value == b.value && a.pressed == b.pressed;
}

bool SamePad(const GCControllerDirectionPad& a, const GCControllerDirectionPad& b)
{
    // A pad is compared as a whole, so a stick moving on x and y in one turn gives one change, not
    // two.
    return a.xAxis.value == b.xAxis.value && a.yAxis.value == b.yAxis.value && SameButton(a.up, b.up) &&
           SameButton(a.down, b.down) && SameButton(a.left, b.left) && SameButton(a.right, b.right);
}

template <class Profile>
void AppendCommon(std::vector<Element>& out, const Profile& live, const Profile& seen)
{
    // The order of these calls is the order in which handlers hear of changes.
    out.push_back({&live.dpad, &seen.dpad, true});
    // Resolved at compile time, since GCGamepad has no thumbsticks or triggers to name.
    if constexpr (std::is_same_v<Profile, GCExtendedGamepad>)
    {
        out.push_back({&live.leftThumbstick, &seen.leftThumbstick, true});
        out.push_back({&live.rightThumbstick, &seen.rightThumbstick, true});
    }
    out.push_back({&live.buttonA, &seen.buttonA, false});
    out.push_back({&live.buttonB, &seen.buttonB, false});
    out.push_back({&live.buttonX, &seen.buttonX, false});
    out.push_back({&live.buttonY, &seen.buttonY, false});
    out.push_back({&live.leftShoulder, &seen.leftShoulder, false});
    out.push_back({&live.rightShoulder, &seen.rightShoulder, false});
    if constexpr (std::is_same_v<Profile, GCExtendedGamepad>)
    {
        out.push_back({&live.leftTrigger, &seen.leftTrigger, false});
        out.push_back({&live.rightTrigger, &seen.rightTrigger, false});
    }
}

// The profile's elements whose values differ from the snapshot, appended to `changed`; the
// snapshot is brought up to date.
template <class Profile>
void TakeProfileChanges(const Profile& live, Profile& seen, std::vector<const void*>& changed)
{
    std::vector<Element> elements;
    AppendCommon(elements, live, seen);
    for (const Element& element : elements)
        if (element.pad ? !SamePad(*static_cast<const GCControllerDirectionPad*>(element.live),
                                   *static_cast<const GCControllerDirectionPad*>(element.seen))
                        : !SameButton(*static_cast<const GCControllerButtonInput*>(element.live),
                                      *static_cast<const GCControllerButtonInput*>(element.seen)))
            changed.push_back(element.live);
    // Must follow the loop: the elements point into `seen`, so copying earlier would make every
    // comparison equal.
    seen = live;
}

std::vector<const void*> TakeChanges(Tracked& tracked)
{
    std::vector<const void*> changed;
    if (GCExtendedGamepad* e = tracked.controller->extendedGamepad())
        TakeProfileChanges(*e, tracked.extended, changed);
    else if (GCGamepad* b = tracked.controller->gamepad())
        TakeProfileChanges(*b, tracked.basic, changed);
    return changed;
}

void Snapshot(Tracked& tracked)
{
    if (GCExtendedGamepad* e = tracked.controller->extendedGamepad())
        tracked.extended = *e;
    if (GCGamepad* b = tracked.controller->gamepad())
        tracked.basic = *b;
}

// Compares the stored pointer without reading through it, so a stale one is harmless here. The
// result points into the vector and is invalid once entries are added or removed.
Tracked* Find(GCController* controller, uint64_t serial)
{
    for (Tracked& tracked : Events().tracked)
        if (tracked.controller == controller && tracked.serial == serial)
            return &tracked;
    return nullptr;
}

void Post(bool connect, GCController* controller)
{
    // A copy: observers may add or remove observers.
    const std::vector<Observer> observers = Events().observers;
    // An observer removed during this loop is still called for this controller; one added is first
    // called at the next Post, which may be in the same delivery.
    for (const Observer& observer : observers)
        if (observer.connect == connect)
            observer.observer(controller);
}

const std::vector<GCController*>& CurrentControllers()
{
    static const std::vector<GCController*> none;
    const GCControllerClass* controllerClass = LookUpGCControllerClass();
    // Without a class the list is empty, so a delivery treats all tracked controllers as gone.
    return controllerClass != nullptr ? controllerClass->controllers() : none;
}
} // namespace

uint64_t AddGCControllerObserver(const char* name, GCControllerObserver observer)
{
    if (name == nullptr)
        return 0;
    const bool connect = std::strcmp(name, kGCControllerDidConnectNotification) == 0;
    if (!connect && std::strcmp(name, kGCControllerDidDisconnectNotification) != 0)
        return 0;
    EventState& state = Events();
    const uint64_t token = state.nextToken++;
    state.observers.push_back({token, connect, std::move(observer)});
    return token;
}

bool RemoveGCControllerObserver(uint64_t token)
{
    std::vector<Observer>& observers = Events().observers;
    for (size_t i = 0; i < observers.size(); ++i)
        if (observers[i].token == token)
        {
            observers.erase(observers.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

void SetGCValueChangedHandler(GCController* controller, GCValueChangedHandler handler)
{
    if (controller == nullptr)
        return;
    Tracked* tracked = Find(controller, controller->connectionSerial());
    if (tracked == nullptr)
    {
        Events().tracked.push_back(Tracked{controller, controller->connectionSerial(), nullptr, {}, {}});
        // Taken after the push, which may have moved the entries.
        tracked = &Events().tracked.back();
    }
    tracked->handler = std::move(handler);
    // Also runs when a handler is replaced, so changes not yet delivered are dropped for the new
    // one.
    Snapshot(*tracked);
}

void DeliverGCControllerEvents()
{
    EventState& state = Events();
    const std::vector<GCController*> current = CurrentControllers();
    // Those that went: their pointers may be stale, so only the value is passed on, never read.
    std::vector<GCController*> gone;
    // Backwards, so an erase shifts only entries already visited. Inserting at the front of `gone`
    // restores the tracked order: with A, B, C tracked and only B present, C goes in first, then A
    // before it, giving A, C.
    for (size_t i = state.tracked.size(); i-- > 0;)
    {
        const Tracked& tracked = state.tracked[i];
        bool present = false;
        for (GCController* controller : current)
            present = present ||
                      (controller == tracked.controller && controller->connectionSerial() == tracked.serial);
        if (!present)
        {
            // The pointer is saved before the erase, which ends the life of the entry `tracked`
            // refers to.
            gone.insert(gone.begin(), tracked.controller);
            state.tracked.erase(state.tracked.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::vector<GCController*> came;
    for (GCController* controller : current)
        if (Find(controller, controller->connectionSerial()) == nullptr)
        {
            // Tracked before the connect is posted, so an observer that sets a handler finds this
            // entry. The snapshot makes the values at connection the baseline, not changes.
            state.tracked.push_back(Tracked{controller, controller->connectionSerial(), nullptr, {}, {}});
            Snapshot(state.tracked.back());
            came.push_back(controller);
        }
    for (GCController* controller : gone)
        Post(false, controller);
    for (GCController* controller : came)
        Post(true, controller);

    // Handlers may change the tracked list: each controller is looked up again before its turn.
    std::vector<std::pair<GCController*, uint64_t>> turns;
    for (const Tracked& tracked : state.tracked)
        turns.emplace_back(tracked.controller, tracked.serial);
    for (const auto& [controller, serial] : turns)
    {
        Tracked* tracked = Find(controller, serial);
        if (tracked == nullptr)
            continue;
        // Updates the snapshot even with no handler set, so those changes are not kept for a later
        // one.
        const std::vector<const void*> changed = TakeChanges(*tracked);
        for (const void* element : changed)
        {
            // The previous handler may have moved, removed or cleared entries. Losing the entry or
            // its handler drops the remaining changes; a replaced handler receives them.
            tracked = Find(controller, serial);
            if (tracked == nullptr || !tracked->handler)
                break;
            // A copy, because a handler that replaces itself would otherwise destroy the function
            // being run.
            const GCValueChangedHandler handler = tracked->handler;
            handler(controller, element);
        }
    }
}

void ResetGCControllerEvents()
{
    EventState& state = Events();
    std::vector<Observer>().swap(state.observers);
    std::vector<Tracked>().swap(state.tracked);
    // Numbering restarts, so tokens from before the reset must be discarded: they can match new
    // observers.
    state.nextToken = 1;
}
