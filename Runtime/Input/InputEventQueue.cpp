/*
 * Derives a mouse from the touches and holds the GUI's event queue. UpdateMouseFromTouches writes
 * button states, position and movement into the input manager, and QueueTouchMouseEvents then
 * reads them back from there to build events, so the writes must come first. gTouchMouse carries
 * the last update's values, from which presses, releases, drags and deltas are found.
 */
#include "Runtime/Input/InputEventQueue.h"

#include <utility>

#include "PlatformDependent/Linux/HostInput.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> gEventQueue(kMemInput, "Managers", "GUIEventManager", true, 16);

constexpr int kSimulatedButtons = 3;

// previousActiveCount decides which key states to release, and previousDown decides which events
// to queue. The latter has two entries because the third button changes key state but queues no
// events.
struct TouchMouseState
{
    int previousActiveCount = 0;
    float previousX = 0.0f;
    float previousY = 0.0f;
    bool previousDown[2] = {false, false};
};
TouchMouseState gTouchMouse;

void InitMouseEvent(const InputManager& input, int32_t displayIndex, InputEvent& event)
{
    InputEventInit(event, displayIndex);
    const HostScreen* screen = GetHostScreenPtr();
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    event.mousePositionX = input.GetMousePositionX();
    // Flips y, as the GUI counts from the top: on a 1080-pixel screen, an input y of 100 becomes
    // 980. Without a screen the height is 0 and y is just negated.
    event.mousePositionY = height - input.GetMousePositionY();
    event.deltaX = input.GetMouseDeltaX();
    event.deltaY = input.GetMouseDeltaY();
    event.pressure = 1.0f;
    event.clickCount = 1;
    // The click count is the highest tap count among the active touches, and never below 1.
    const int active = GetHostInput().ActiveTouchCount();
    Touch touch;
    for (int i = 0; i < active; ++i)
        if (GetHostInput().GetTouch(i, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
}

void Queue(const InputEvent& event)
{
    if (GUIEventManager* queue = GetInputEventQueue())
        queue->QueueEvent(event);
}

void QueueMouseButtonEvent(const InputManager& input, int32_t displayIndex, int32_t button, bool down)
{
    InputEvent event;
    InitMouseEvent(input, displayIndex, event);
    event.button = button;
    event.type = down ? InputEventType::kMouseDown : InputEventType::kMouseUp;
    Queue(event);
    if (down)
        return;
    // A release therefore adds two records. This second one keeps button 0, whichever button was
    // released.
    InputEvent far;
    InputEventInit(far, displayIndex);
    far.type = InputEventType::kMouseUp;
    far.mousePositionX = kInputEventFarAway;
    far.mousePositionY = kInputEventFarAway;
    Queue(far);
}

void QueueTouchMouseEvents(const InputManager& input, int32_t displayIndex,
                           const bool (&down)[kSimulatedButtons])
{
    const float dx = input.GetMouseDeltaX();
    const float dy = input.GetMouseDeltaY();
    const float sx = input.GetMouseScrollDeltaX();
    const float sy = input.GetMouseScrollDeltaY();
    // Compares squared lengths, so the combined mouse and scroll movement must exceed about 0.001
    // to count.
    if (dx * dx + dy * dy + sx * sx + sy * sy > 1e-6f)
    {
        InputEvent event;
        InitMouseEvent(input, displayIndex, event);
        event.type = InputEventType::kMouseMove;
        event.button = 0;
        // A drag needs the button held in this update and the previous one, so the update that
        // presses it yields none. If both buttons qualify, button 1 wins. This must run before the
        // loop below overwrites previousDown.
        if (down[0] && gTouchMouse.previousDown[0])
            event.type = InputEventType::kMouseDrag;
        if (down[1] && gTouchMouse.previousDown[1])
        {
            event.type = InputEventType::kMouseDrag;
            event.button = 1;
        }
        // Plain moves are not queued.
        if (event.type == InputEventType::kMouseDrag)
            Queue(event);
    }
    for (int32_t button = 0; button < 2; ++button)
    {
        if (down[button] == gTouchMouse.previousDown[button])
            continue;
        QueueMouseButtonEvent(input, displayIndex, button, down[button]);
        gTouchMouse.previousDown[button] = down[button];
    }
}
} // namespace

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    // The move leaves the front record in an unspecified state, so it is popped at once.
    out = std::move(m_Events.front());
    m_Events.pop_front();
    return true;
}

const InputEvent* GUIEventManager::GetEvent(size_t index) const
{
    return index < m_Events.size() ? &m_Events[index] : nullptr;
}

void GUIEventManager::RemoveEvent(size_t index)
{
    // Later records shift forward by one, so a caller removing while it walks must not advance
    // past the same index.
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

const InputEvent* GUIEventManager::FindLastEventForDisplay(int32_t displayIndex) const
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}

void GUIEventManager::Clear()
{
    m_Events.clear();
}

GUIEventManager* GetInputEventQueue()
{
    return gEventQueue.Get();
}

void ResetTouchMouseState()
{
    gTouchMouse = TouchMouseState();
}

void ResetTouchInput()
{
    GetHostInput().ClearScriptedTouches();
}

void UpdateMouseFromTouches(int32_t displayIndex)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    bool down[kSimulatedButtons] = {false, false, false};
    int active = 0;
    for (int i = 0; i < kSimulatedButtons; ++i)
    {
        active = GetHostInput().ActiveTouchCount();
        // Two active touches hold buttons 0 and 1 and leave 2 up.
        down[i] = i < active;
        if (!input->GetSimulateMouseWithTouches())
            continue;
        if (down[i])
            input->SetKeyState(kKeyCodeMouse0 + i, true);
        else if (i < gTouchMouse.previousActiveCount)
            input->SetKeyState(kKeyCodeMouse0 + i, false);
    }
    gTouchMouse.previousActiveCount = active;

    // With no touches at all, the mouse position and the stored previous position stay as they
    // were.
    const int count = GetHostInput().TouchCount();
    if (count > 0)
    {
        float sumX = 0.0f;
        float sumY = 0.0f;
        Touch touch;
        for (int i = 0; i < count; ++i)
        {
            if (!GetHostInput().GetTouch(i, touch) || touch.type == kTouchTypeIndirect)
                continue;
            if (touch.phase == TouchPhase::kCanceled)
            {
                // One cancelled touch discards the sum so far and throws the position far away.
                sumX = sumY = kInputEventFarAway;
                break;
            }
            sumX += touch.positionX;
            sumY += touch.positionY;
        }
        const float inverse = 1.0f / static_cast<float>(count);
        // Touches at x = 100 and x = 300 put the mouse at 200.
        const float x = sumX * inverse;
        const float y = sumY * inverse;
        input->SetMousePosition(x, y);
        // The delta is measured from the last update that had touches, so a new finger elsewhere
        // can produce a large jump.
        input->SetMouseDelta(x - gTouchMouse.previousX, y - gTouchMouse.previousY);
        input->SetMouseScrollDelta(0.0f, 0.0f);
        gTouchMouse.previousX = x;
        gTouchMouse.previousY = y;
    }
    QueueTouchMouseEvents(*input, displayIndex, down);
}
