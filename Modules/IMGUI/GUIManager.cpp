/*
 * Carries GUI events to the registered behaviours and keeps each display's keyboard state between
 * events. SendQueuedEvents and RepaintDisplay build a GUIEvent and hand it to DoGUIEvent, which
 * loads it and the display's persistent state into that display's GUIState, runs the passes and
 * moves the state back out. Behaviours are reached through m_Access, and RunGUIPass brackets one
 * OnGUI body with the clip stack, the object and the managed hooks. The layout pass fills the
 * depth-ordered list that the event pass and the keyboard focus cycling walk afterwards.
 */
#include "Modules/IMGUI/GUIManager.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"

namespace
{
GUIPassManagedCalls g_PassCalls;

// The character of a Tab key-down (9, or 25 for back-tab).
constexpr uint16_t kTabCharacterWithBit4 = 25;
constexpr uint16_t kBit4 = 0x10;

MonoBehaviour* Owner(MonoBehaviourListNode& node)
{
    return node.owner;
}

// A node without an owner answers mask 0, which fails DoGUIEvent's test for every display, so it
// is skipped before its ID is taken; isAlive(0) is false as well.
const GUIBehaviourAccess kMonoBehaviourAccess{
    [](MonoBehaviourListNode& node) { return Owner(node) != nullptr ? Owner(node)->GetInstanceID() : 0; },
    [](int32_t instanceID) { return instanceID != 0 && InstanceIDMapFind(instanceID) != nullptr; },
    [](MonoBehaviourListNode& node) { return Owner(node) != nullptr && Owner(node)->GetUseGUILayout(); },
    [](MonoBehaviourListNode& node) { return Owner(node) != nullptr ? Owner(node)->GetGUITargetMask() : 0; },
    [](MonoBehaviourListNode& node, bool useLayout, int32_t skinMode, int32_t displayIndex)
    { return Owner(node) != nullptr && Owner(node)->DoGUI(useLayout, skinMode, displayIndex); },
    [](MonoBehaviourListNode& node)
    { return Owner(node) != nullptr ? Owner(node)->GetOrCreateGUIState() : nullptr; },
};

double SecondsSinceStartup()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

bool IsInputTimeEvent(int32_t type)
{
    return type == kGUIEventMouseDown || type == kGUIEventMouseUp || type == kGUIEventKeyDown;
}

// The control focus moves to from the current state over the behaviours' states, or -1.
int32_t NextFocus(const dynamic_array<MonoBehaviourGUIState*>& states, int direction)
{
    const int32_t n = int32_t(states.size());
    int32_t current = -1;
    for (int32_t i = 0; i < n; ++i)
        if (states[i]->hasKeyboardControl)
        {
            current = i;
            break;
        }
    if (direction > 0)
    {
        if (current >= 0 && states[current]->nextFocusable != -1)
            return states[current]->nextFocusable;
        // The search starts behind the current behaviour and wraps, reaching the current one last.
        // With n = 3 and current = 2, start is 3 and the visits are 0, 1, 2.
        const int32_t start = current >= 0 ? current + 1 : 0;
        for (int32_t k = 0; k < n; ++k)
            if (const MonoBehaviourGUIState* s = states[(start + k) % n]; s->firstFocusable != -1)
                return s->firstFocusable;
        return -1;
    }
    if (current >= 0 && states[current]->previousFocusable != -1)
        return states[current]->previousFocusable;
    // Adding n keeps start - k from going negative, since % would then give a negative index. With
    // n = 3 and current = 0, start is 2 and the visits are 2, 1, 0.
    const int32_t start = current >= 0 ? current - 1 + n : n - 1;
    for (int32_t k = 0; k < n; ++k)
        if (const MonoBehaviourGUIState* s = states[(start - k) % n]; s->lastFocusable != -1)
            return s->lastFocusable;
    return -1;
}
} // namespace

const GUIBehaviourAccess& GetMonoBehaviourGUIAccess()
{
    return kMonoBehaviourAccess;
}

void SetGUIPassManagedCalls(const GUIPassManagedCalls& calls)
{
    // The whole table is replaced, so an entry left null switches that hook off even if it was set
    // before.
    g_PassCalls = calls;
}

bool RunGUIPass(GUIState& state, MonoBehaviourGUIState* objectState, bool useLayout, int32_t skinMode,
                int32_t instanceID, GUIPassBody body, void* context)
{
    const GUIStateShared& shared = state.GetShared();
    if (shared.skipOnGUI)
        return false;
    GUIClipState& clips = state.GetClipState();
    clips.SetPixelsPerPoint(state.m_PixelsPerPoint);
    clips.BeginOnGUI(state.GetEvent());
    state.BeginObject(objectState);
    if (g_PassCalls.beginGUI != nullptr)
        g_PassCalls.beginGUI(skinMode, instanceID, useLayout);
    void* exception = body != nullptr ? body(context) : nullptr;
    if (exception == nullptr)
    {
        if (g_PassCalls.endGUI != nullptr)
            g_PassCalls.endGUI(useLayout);
        // The managed end has run while the object and the clip stack were still open. EndOnGUI
        // takes the event because its mouse position returns to screen points here.
        state.EndObject();
        clips.EndOnGUI(state.GetEvent());
        return state.GetEvent().type == kGUIEventUsed;
    }
    // endGUI is not called on this path. Without an endGUIFromException hook the exception counts
    // as not accepted.
    const bool accepted =
        g_PassCalls.endGUIFromException != nullptr && g_PassCalls.endGUIFromException(exception);
    // The next pass starts clean, and the event leaves in screen coordinates for the behaviours after
    // this one (with the stack empty nothing is reported as unbalanced).
    clips.ClearStack();
    state.EndObject();
    clips.EndOnGUI(state.GetEvent());
    if (!accepted)
    {
        if (g_PassCalls.logException != nullptr)
            g_PassCalls.logException(exception, instanceID);
        // False even when the body used the event before raising; the event's type is not reset
        // here.
        return false;
    }
    return state.GetEvent().type == kGUIEventUsed;
}

GUIEvent GUIEventFromInputEvent(const InputEvent& input)
{
    GUIEvent event(input.displayIndex);
    event.type = int32_t(input.type);
    event.mousePosition = Vector2f(input.mousePositionX, input.mousePositionY);
    event.delta = Vector2f(input.deltaX, input.deltaY);
    event.button = input.button;
    event.pressure = input.pressure;
    event.clickCount = input.clickCount;
    if (!input.commandName.empty())
        event.SetCommandName(input.commandName.c_str());
    return event;
}

namespace
{
const char* FormatPoolName(char (&name)[32], size_t blockSize)
{
    std::snprintf(name, sizeof(name), "FixedSize %d", static_cast<int>(blockSize));
    return name;
}
} // namespace

// m_LayoutPoolName is declared ahead of m_LayoutPool, so its zero fill happens before
// FormatPoolName writes into it. With the members swapped, the fill would come later and erase the
// name.
GUIManager::GUIManager(const GUIBehaviourAccess& access)
    : m_Access(access), m_LayoutPool(kMemPoolAlloc, FormatPoolName(m_LayoutPoolName, sizeof(LayoutNode)),
                                     sizeof(LayoutNode), kMemoryPoolBubbleGranularity)
{
    // Gives each placeholder its own index, so GetLastEvent names the right display before any
    // input arrived.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        m_LastEvent[display].displayIndex = display;
}

// The pool frees every node block with its bubbles.
GUIManager::~GUIManager() = default;

void GUIManager::ClearLayoutList()
{
    for (LayoutNode* node = m_LayoutFirst; node != nullptr;)
    {
        // Read before the block goes back to the pool, because the node must not be touched
        // afterwards.
        LayoutNode* next = node->next;
        m_LayoutPool.Deallocate(node);
        node = next;
    }
    m_LayoutFirst = m_LayoutLast = nullptr;
}

// After the last node of the same or a smaller depth, so equal depths keep their call order.
void GUIManager::InsertLayoutNode(int32_t depth, MonoBehaviourListNode* behaviour, int32_t instanceID)
{
    void* block = m_LayoutPool.Allocate();
    if (block == nullptr)
        return; // the pool logged why; the behaviour misses this event's input and repaint
    // Walks from the back past greater depths. Into depths 0, 1, 1, 5 a new 1 steps over the 5 and
    // lands after the second 1.
    LayoutNode* after = m_LayoutLast;
    while (after != nullptr && after->depth > depth)
        after = after->prev;
    LayoutNode* before = after != nullptr ? after->next : m_LayoutFirst;
    auto* node = new (block) LayoutNode{after, before, depth, instanceID, behaviour};
    (after != nullptr ? after->next : m_LayoutFirst) = node;
    (before != nullptr ? before->prev : m_LayoutLast) = node;
}

float GUIManager::GetLastInputTime(int32_t displayIndex) const
{
    return IsValidGUIDisplay(displayIndex) ? m_LastInputTime[displayIndex] : 0.0f;
}

const GUIEvent* GUIManager::GetLastEvent(int32_t displayIndex) const
{
    return IsValidGUIDisplay(displayIndex) ? &m_LastEvent[displayIndex] : nullptr;
}

int32_t GUIManager::GetPersistentKeyboardControl(int32_t displayIndex) const
{
    return IsValidGUIDisplay(displayIndex) ? m_Persistent[displayIndex].keyboardControl : 0;
}

// A value set while DoGUIEvent is dispatching on the same display is overwritten by MoveOut, which
// writes back the control held in the GUIState.
void GUIManager::SetPersistentKeyboardControl(int32_t displayIndex, int32_t id)
{
    if (IsValidGUIDisplay(displayIndex))
        m_Persistent[displayIndex].keyboardControl = id;
}

bool GUIManager::WarnDisplayOnce(int32_t displayIndex)
{
    for (uint32_t i = 0; i < m_WarnedDisplayCount; ++i)
        if (m_WarnedDisplays[i] == displayIndex)
            return false;
    if (m_WarnedDisplayCount >= std::size(m_WarnedDisplays))
        return false;
    m_WarnedDisplays[m_WarnedDisplayCount++] = displayIndex;
    WarningStringMsg("GUI event for display %d not dispatched: the GUI draws on displays 0 to %d",
                     displayIndex, kGUIDisplayCount - 1);
    return true;
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager* queue = GetInputEventQueue();
    if (queue == nullptr)
        return;
    // Taken before any dispatch, because used events leave the queue below. A display with nothing
    // queued keeps its earlier event for the next repaint.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        if (const InputEvent* latest = queue->FindLastEventForDisplay(display))
            m_LastEvent[display] = GUIEventFromInputEvent(*latest);
    dynamic_array<uint32_t> used(kMemTempAlloc);
    // OnGUI may take events off the queue itself: the count is read again for every event.
    for (uint32_t i = 0; i < queue->GetEventCount(); ++i)
    {
        const InputEvent* input = queue->GetEvent(i);
        if (input == nullptr)
            break;
        GUIEvent event = GUIEventFromInputEvent(*input);
        // Mouse moves stay in the queue, and since they are skipped ahead of the display check
        // they cause no warning.
        if (event.type == kGUIEventMouseMove)
            continue;
        if (!IsValidGUIDisplay(event.displayIndex))
        {
            WarnDisplayOnce(event.displayIndex);
            continue;
        }
        if (IsInputTimeEvent(event.type))
            m_LastInputTime[event.displayIndex] = float(SecondsSinceStartup());
        DoGUIEvent(event, true);
        if (event.type == kGUIEventUsed)
            used.push_back(i);
    }
    // Highest index first, because a removal shifts later entries down: with used = {1, 3},
    // removing 1 first would put the old 3 at 2. The count test skips an index past the end of a
    // queue that OnGUI has shortened.
    for (size_t k = used.size(); k-- > 0;)
        if (used[k] < queue->GetEventCount())
            queue->RemoveEvent(used[k]);
}

void GUIManager::RepaintDisplay(int32_t displayIndex)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    if (!IsValidGUIDisplay(displayIndex))
    {
        WarnDisplayOnce(displayIndex);
        return;
    }
    // A copy, so the stored event keeps its own type for GetLastEvent.
    GUIEvent event = m_LastEvent[displayIndex];
    event.type = kGUIEventRepaint;
    event.displayIndex = displayIndex;
    DoGUIEvent(event, false);
}

// The name map is swapped rather than copied. Whatever the GUIState held lands in persistent and
// is dropped there, so leftover names do not mix with this display's.
void GUIManager::MoveInto(GUIState& state, Persistent& persistent)
{
    state.SetKeyboardControl(persistent.keyboardControl);
    state.SetShowKeyboardControl(persistent.showKeyboardControl);
    state.GetNamedControls().swap(persistent.namedControls);
    persistent.namedControls.clear();
}

// The reverse of MoveInto: persistent owns the names again, and the GUIState is left with an empty
// map for the next event.
void GUIManager::MoveOut(GUIState& state, Persistent& persistent)
{
    persistent.keyboardControl = state.GetKeyboardControl();
    persistent.showKeyboardControl = state.GetShowKeyboardControl();
    persistent.namedControls.swap(state.GetNamedControls());
    state.GetNamedControls().clear();
}

// The ID is tested before the node is touched, because an earlier OnGUI may have destroyed this
// behaviour and left record.node dangling.
bool GUIManager::Call(const CallRecord& record, bool useLayout, int32_t displayIndex)
{
    if (!m_Access.isAlive(record.instanceID))
        return false;
    return m_Access.call(*record.node, useLayout, 0, displayIndex);
}

bool GUIManager::DoGUIEvent(GUIEvent& event, bool isInput)
{
    const int32_t d = event.displayIndex;
    GUIState* statePtr = GetGUIStateForDisplay(d);
    if (statePtr == nullptr)
    {
        if (!IsValidGUIDisplay(d))
            WarnDisplayOnce(d);
        return false;
    }
    GUIState& state = *statePtr;
    state.m_PixelsPerPoint = 1.0f;
    state.SetEvent(event);
    // There is no early return from here to PopContext. One added in between would leave the
    // context pushed and the display's named controls stranded in the GUIState.
    PushContext(d);
    MoveInto(state, m_Persistent[d]);
    // The passes work on the state's event; at the end just its type is written back to the
    // caller's.
    GUIEvent& current = state.GetEvent();
    // The type the event came with: a plain behaviour may have used it before the event pass.
    const int32_t typeBefore = current.type;
    bool used = false;
    if (m_Behaviours.IsEmpty())
        guiUsedLastEvent = false;
    else
    {
        // While the lock value is 1 the pointer is put far off screen, so controls at ordinary
        // coordinates do not find it over them.
        if (const ScreenManager* screen = GetScreenManagerPtr();
            screen != nullptr && screen->GetLockValue() == 1)
            current.mousePosition = Vector2f(-10000.0f, -10000.0f);
        int tabDirection = 0;
        // Worked out before the passes, since a behaviour may change the type. 9 | 16 and 25 | 16
        // both give 25, so one comparison matches both characters.
        if (current.type == kGUIEventKeyDown && (current.character | kBit4) == kTabCharacterWithBit4)
            tabDirection = (current.modifiers & kGUIEventModifierShift) != 0 ? -1 : 1;

        // The list is detached so that behaviours may join or leave it while it is walked; each node
        // goes back before its behaviour runs.
        MonoBehaviourList walking;
        // A behaviour registered during the walk joins m_Behaviours, not this list, and first runs
        // with a later event.
        while (MonoBehaviourListNode* node = m_Behaviours.Front())
            walking.PushBack(*node);
        m_CallRecords.resize_uninitialized(0);
        bool usedByPlain = false;
        while (MonoBehaviourListNode* node = walking.Front())
        {
            m_Behaviours.PushBack(*node);
            // Bit d stands for display d: a mask of 5 covers displays 0 and 2.
            if ((m_Access.targetMask(*node) & (1 << d)) == 0)
                continue;
            const CallRecord record{node, m_Access.instanceID(*node)};
            // Layout behaviours are recorded even after a plain one used the event, since their
            // layout pass runs regardless; further plain ones are not called.
            if (m_Access.usesLayout(*node))
                m_CallRecords.push_back(record);
            else if (!usedByPlain)
                usedByPlain = Call(record, false, d);
        }
        used = usedByPlain;

        if (!m_CallRecords.empty())
        {
            ClearLayoutList();
            // May already be 12 if a plain behaviour used the event. It is restored after the
            // pass, so the layout type does not leak into the event pass.
            const int32_t type = current.type;
            current.type = kGUIEventLayout;
            for (const CallRecord& record : m_CallRecords)
            {
                if (!m_Access.isAlive(record.instanceID))
                    continue;
                Call(record, true, d);
                // The depth is read after the call, so it is the one in force when OnGUI ended. A
                // behaviour destroyed during its own call is still listed, and Call later skips it
                // by ID.
                InsertLayoutNode(state.m_Depth, record.node, record.instanceID);
            }
            current.type = type;
        }

        if (isInput)
        {
            // Carries the previous event's answer over, so an unused scroll or key event does not
            // clear it; a repaint starts it from false.
            state.m_CanvasGUIState.m_IsMouseUsed = guiUsedLastEvent;
            if (!used)
                for (const LayoutNode* node = m_LayoutFirst; node != nullptr; node = node->next)
                    if (Call(CallRecord{node->node, node->instanceID}, true, d))
                    {
                        used = true;
                        break;
                    }
            if (typeBefore == kGUIEventMouseDown && !used)
                state.SetKeyboardControl(0);
            // typeBefore is compared because a used press or release has type 12 by now.
            if (typeBefore == kGUIEventMouseDown || typeBefore == kGUIEventMouseUp)
                state.m_CanvasGUIState.m_IsMouseUsed = state.m_CanvasGUIState.m_IsMouseUsed || used;
        }
        else
        {
            guiUsedLastEvent = false;
            state.m_CanvasGUIState.m_IsMouseUsed = false;
            for (const LayoutNode* node = m_LayoutLast; node != nullptr; node = node->prev)
                Call(CallRecord{node->node, node->instanceID}, true, d);
        }

        if (tabDirection != 0 && !used && m_LayoutFirst != nullptr)
            CycleKeyboardFocus(state, tabDirection);
        guiUsedLastEvent = state.m_CanvasGUIState.m_IsMouseUsed;
        if (guiUsedLastEvent && g_PassCalls.setMouseMoved != nullptr)
            g_PassCalls.setMouseMoved();
        // The records hold raw node pointers, which must not be relied on once this event is over.
        m_CallRecords.resize_uninitialized(0);
    }
    event.type = current.type;
    MoveOut(state, m_Persistent[d]);
    PopContext();
    return event.type == kGUIEventUsed;
}

void GUIManager::CycleKeyboardFocus(GUIState& state, int direction)
{
    dynamic_array<MonoBehaviourGUIState*> states(kMemTempAlloc);
    // Gathered from the lowest depth up, which sets the order in which focus moves between
    // behaviours. Dead IDs are dropped before their nodes are touched.
    for (const LayoutNode* node = m_LayoutFirst; node != nullptr; node = node->next)
        if (m_Access.isAlive(node->instanceID))
            if (MonoBehaviourGUIState* objectState = m_Access.objectState(*node->node))
                states.push_back(objectState);
    if (states.empty())
        return;
    state.SetKeyboardControl(NextFocus(states, direction));
}
