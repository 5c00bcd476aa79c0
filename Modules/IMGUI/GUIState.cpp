/*
 * Keeps one GUI context per display with a stack that picks the current one, and answers controls'
 * questions about IDs, focus and event types. CreateGUIStates has to run before any state can be
 * fetched. A behaviour's pass then runs BeginObject, the control calls and EndObject; GetControlID
 * walks the behaviour's ID list by hint, so a pass making the same calls in the same order finds
 * the same IDs again. The ID counter and hot control are shared by all displays, while the
 * keyboard control, control names and current event belong to one state.
 */
#include "Modules/IMGUI/GUIState.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"

namespace
{
GUIStateManagedCalls g_ManagedCalls;

struct GUIStates
{
    GUIStateShared* shared = nullptr;
    GUIState* states[kGUIDisplayCount] = {};
    int32_t stack[kGUIContextStackSize] = {};
    int32_t top = -1;
    // Pushes refused since the stack was full: their pops are ignored.
    int32_t refusedPushes = 0;
};
GUIStates g_States;

bool IsFocusable(GUIFocusType focusType)
{
    // Values 1 and 3 are focusable, for example, while 0 and 2 are not.
    return focusType == GUIFocusType::kKeyboard || int32_t(focusType) > int32_t(GUIFocusType::kPassive);
}
} // namespace

void SetGUIStateManagedCalls(const GUIStateManagedCalls& calls)
{
    g_ManagedCalls = calls;
}

GUIState::GUIState(int32_t displayIndex, GUIStateShared& shared)
    : m_DisplayIndex(displayIndex), m_Shared(shared), m_EmbeddedEvent(displayIndex)
{
    // Until the module gives it an event of its own, the state reads its embedded one.
    m_Event = &m_EmbeddedEvent;
}

GUIState::~GUIState()
{
    // Only an owned record is freed here; the embedded event is a member and goes with the object.
    if (m_OwnsEvent)
        DeleteWithLabel(m_Event, kMemEditorGui);
}

void GUIState::SetEvent(const GUIEvent& event)
{
    // The managed call comes first, and m_Event is read after it, so the copy lands in whichever
    // record is current by then.
    if (g_ManagedCalls.makeMasterEventCurrent != nullptr)
        g_ManagedCalls.makeMasterEventCurrent(m_DisplayIndex);
    *m_Event = event;
}

void GUIState::SetNativeEvent(GUIEvent* event)
{
    // Passing the current record again changes nothing, its ownership included; going on would
    // free an owned record and then keep pointing at it.
    if (event == nullptr || event == m_Event)
        return;
    if (m_OwnsEvent)
        DeleteWithLabel(m_Event, kMemEditorGui);
    m_Event = event;
    m_OwnsEvent = false;
}

void GUIState::SetOwnedEvent(GUIEvent* event)
{
    // Without this test the embedded event, when current, could be marked as owned and later be
    // deleted although it is a member.
    if (event == nullptr || event == m_Event)
        return;
    // SetNativeEvent frees the old record and clears the ownership flag, so the flag can only be
    // set after it.
    SetNativeEvent(event);
    m_OwnsEvent = true;
}

void GUIState::ReleaseEvent(const GUIEvent* event)
{
    if (event == nullptr || event != m_Event || event == &m_EmbeddedEvent)
        return;
    // The copy must be taken while the record is still alive. Nothing is deleted here: the caller
    // frees the record, and clearing the flag keeps the destructor from freeing it too.
    m_EmbeddedEvent = *event;
    m_Event = &m_EmbeddedEvent;
    m_OwnsEvent = false;
}

void GUIState::BeginObject(MonoBehaviourGUIState* objectState)
{
    m_ObjectGUIState = objectState;
    // Each behaviour starts from white, enabled and unchanged, so values set by the one before do
    // not carry over.
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Enabled = true;
    m_Changed = false;
    m_Depth = 1;
    if (objectState != nullptr)
    {
        // Only the cursor is rewound; the ID list itself stays, which is what lets this pass find
        // the previous pass's IDs.
        objectState->idListCursor = 0;
        objectState->firstFocusable = objectState->lastFocusable = -1;
        objectState->previousFocusable = objectState->nextFocusable = -1;
        objectState->hasKeyboardControl = false;
        objectState->tabState = GUITabState::kLookingForKeyboardControl;
    }
    ++m_OnGUIDepth;
}

void GUIState::EndObject()
{
    // Tooltips last only until here, so they have to be read before the pass ends. A name still
    // waiting for a control is dropped as well, so it cannot attach to another behaviour's
    // control.
    m_MouseTooltip.clear();
    m_KeyboardTooltip.clear();
    m_HasMouseTooltip = m_HasKeyboardTooltip = false;
    m_PendingName.clear();
    m_HasPendingName = false;
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

int32_t GUIState::NewControlID(int32_t hint, bool focusable, GUIControlIDEntry*& entry)
{
    MonoBehaviourGUIState& object = *m_ObjectGUIState;
    dynamic_array<GUIControlIDEntry>& list = object.idList;
    // The search starts at the cursor and never goes back. With hints 5, 7, 5 and the cursor at 1,
    // hint 5 finds index 2 and moves the cursor to 3; the skipped 7 cannot be matched again in
    // this pass.
    for (uint32_t i = object.idListCursor; i < list.size(); ++i)
    {
        if (list[i].hint != hint)
            continue;
        object.idListCursor = i + 1;
        if (list[i].controlID != 0)
        {
            entry = &list[i];
            return list[i].controlID;
        }
        break;
    }
    const int32_t id = m_Shared.nextControlID++;
    GUIControlIDEntry added;
    added.hint = hint;
    added.controlID = id;
    added.focusable = focusable;
    if (!list.push_back(added))
    {
        // The ID is still usable when the list could not grow, but it has no entry, so callers
        // must test the pointer.
        entry = nullptr;
        return id;
    }
    // A new entry goes at the end and the cursor moves past it, so later controls of this pass get
    // new entries too. The next pass meets them in that same order and is stable again.
    object.idListCursor = uint32_t(list.size());
    if (focusable)
    {
        if (object.idListFirstFocusable == -1)
            object.idListFirstFocusable = id;
        object.idListLastFocusable = id;
    }
    // The pointer leads into the list and may go stale when a later push moves the storage, so it
    // is for immediate use.
    entry = &list.back();
    return id;
}

// Notes the neighbours of the keyboard control in call order. With focusable IDs 1, 2, 3 and
// keyboard control 2, first and previous become 1, next becomes 3 and last becomes 3. If the
// keyboard control does not turn up, next stays -1 and previous ends equal to last.
void GUIState::TabBookkeeping(int32_t id, bool focusable)
{
    MonoBehaviourGUIState& object = *m_ObjectGUIState;
    if (!focusable)
    {
        if (id == m_KeyboardControl)
        {
            object.tabState = GUITabState::kFoundKeyboardControl;
            object.hasKeyboardControl = true;
        }
        return;
    }
    if (object.tabState == GUITabState::kFoundKeyboardControl)
    {
        object.nextFocusable = id;
        object.tabState = GUITabState::kFoundNextControl;
    }
    else if (object.tabState == GUITabState::kLookingForKeyboardControl)
    {
        if (object.firstFocusable == -1)
            object.firstFocusable = id;
        if (id == m_KeyboardControl)
        {
            object.tabState = GUITabState::kFoundKeyboardControl;
            object.hasKeyboardControl = true;
        }
        else
            object.previousFocusable = id;
    }
    object.lastFocusable = id;
}

void GUIState::RegisterPendingName(int32_t id)
{
    if (!m_HasPendingName)
        return;
    // Names already held by this ID are erased first, so an ID answers to one name; erase returns
    // the next iterator, which keeps the walk valid.
    for (auto it = m_NamedControls.begin(); it != m_NamedControls.end();)
        it = it->second == id ? m_NamedControls.erase(it) : std::next(it);
    m_NamedControls[m_PendingName] = id;
    m_PendingName.clear();
    m_HasPendingName = false;
}

int32_t GUIState::GetControlID(int32_t hint, GUIFocusType focusType)
{
    return AllocateControlID(hint, focusType, nullptr);
}

int32_t GUIState::GetControlID(int32_t hint, GUIFocusType focusType, const Rectf& rect)
{
    return AllocateControlID(hint, focusType, &rect);
}

int32_t GUIState::AllocateControlID(int32_t hint, GUIFocusType focusType, const Rectf* rect)
{
    // This test precedes the one for used events, so outside a pass a fresh ID comes back even
    // then, and a pending name stays pending.
    if (m_ObjectGUIState == nullptr)
        return m_Shared.nextControlID++;
    if (m_Event->type == kGUIEventUsed)
        return -1;
    GUIControlIDEntry* entry = nullptr;
    const bool focusable = IsFocusable(focusType);
    const int32_t id = NewControlID(hint, focusable, entry);
    if (m_Event->type == kGUIEventKeyDown && m_Enabled)
        TabBookkeeping(id, focusable);
    if (rect != nullptr && m_Event->type != kGUIEventLayout && focusable && entry != nullptr)
        entry->rect = *rect;
    RegisterPendingName(id);
    return id;
}

void GUIState::SetNextControlName(const char* name)
{
    m_PendingName = name != nullptr ? name : "";
    m_HasPendingName = true;
}

void GUIState::FocusControl(const char* name)
{
    SetKeyboardControl(GetNamedControlID(name));
}

int32_t GUIState::GetNamedControlID(const char* name) const
{
    if (name == nullptr)
        return 0;
    const auto it = m_NamedControls.find(core::string(name));
    return it != m_NamedControls.end() ? it->second : 0;
}

void GUIState::SetHotControl(int32_t id)
{
    // The callbacks run before the field changes, and run even when the ID is the same as before.
    if (id != 0)
    {
        if (g_ManagedCalls.takeCapture != nullptr)
            g_ManagedCalls.takeCapture();
    }
    else if (g_ManagedCalls.removeCapture != nullptr)
        g_ManagedCalls.removeCapture();
    m_Shared.hotControl = id;
}

int32_t GUIState::GetEventType(const GUIEvent& event) const
{
    const int32_t t = event.type;
    // A disabled GUI still lays out and repaints but sees no input.
    if (!m_Enabled)
        return (t == kGUIEventRepaint || t == kGUIEventLayout || t == kGUIEventUsed) ? t : kGUIEventIgnore;
    if (m_CanvasGUIState.m_GUIClipState.IsMouseInside())
        return t;
    if (t == kGUIEventMouseDown || t == kGUIEventMouseUp || t == kGUIEventDragUpdated ||
        t == kGUIEventDragPerform || t == kGUIEventDragExited)
        return kGUIEventIgnore;
    return t;
}

int32_t GUIState::GetEventTypeForControl(const GUIEvent& event, int32_t controlID) const
{
    const int32_t hot = m_Shared.hotControl;
    if (hot == 0)
        return GetEventType(event);
    const int32_t t = event.type;
    const bool inside = m_CanvasGUIState.m_GUIClipState.IsMouseInside();
    // The range tests here and below depend on the numeric order of the event constants.
    if (t > kGUIEventMouseEnterWindow)
        return t;
    const bool mouseKind = (t >= kGUIEventMouseDown && t <= kGUIEventMouseDrag) ||
                           t == kGUIEventContextClick || t == kGUIEventMouseEnterWindow;
    if (mouseKind)
    {
        if (!m_Enabled)
            return kGUIEventIgnore;
        // The hot control goes on receiving the mouse outside the clip, so a drag that began on it
        // can also end on it.
        return (inside || controlID == hot) ? t : kGUIEventIgnore;
    }
    if (t >= kGUIEventKeyDown && t <= kGUIEventScrollWheel)
    {
        if (!m_Enabled)
            return kGUIEventIgnore;
        // Key and scroll events also reach the keyboard control wherever the mouse is.
        return (inside || controlID == hot || controlID == m_KeyboardControl) ? t : kGUIEventIgnore;
    }
    return t;
}

// ---- The eight states and the context stack ----

bool CreateGUIStates()
{
    if (g_States.shared != nullptr)
        return false;
    // The shared record comes first because each state keeps a reference to it; its pointer also
    // serves as the sign that the states exist.
    g_States.shared = NEW_WITH_LABEL(GUIStateShared, kMemEditorGui)();
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
    {
        GUIState* state = NEW_WITH_LABEL(GUIState, kMemEditorGui)(display, *g_States.shared);
        GUIEvent* event = NEW_WITH_LABEL(GUIEvent, kMemEditorGui)(display);
        state->SetOwnedEvent(event);
        g_States.states[display] = state;
    }
    g_States.top = -1;
    g_States.refusedPushes = 0;
    return true;
}

void DestroyGUIStates()
{
    // States go before the shared record they refer to. The final reset also empties the context
    // stack.
    for (GUIState*& state : g_States.states)
    {
        DeleteWithLabel(state, kMemEditorGui);
        state = nullptr;
    }
    DeleteWithLabel(g_States.shared, kMemEditorGui);
    g_States = GUIStates();
}

bool GUIStatesCreated()
{
    return g_States.shared != nullptr;
}

GUIStateShared* GetGUIStateShared()
{
    return g_States.shared;
}

GUIState* GetGUIStateForDisplay(int32_t displayIndex)
{
    if (!IsValidGUIDisplay(displayIndex))
        return nullptr;
    return g_States.states[displayIndex];
}

GUIState* GetCurrentGUIContextState()
{
    return GetGUIStateForDisplay(GetCurrentDisplayIndex());
}

bool PushContext(int32_t displayIndex)
{
    // After one refusal, further pushes are refused until the pops catch up, since PopContext
    // takes refusals off before real entries.
    if (g_States.top + 1 >= kGUIContextStackSize || g_States.refusedPushes > 0)
    {
        ErrorStringMsg("GUI context stack overflow: more than %d nested GUI contexts; display %d not pushed",
                       kGUIContextStackSize, displayIndex);
        ++g_States.refusedPushes;
        return false;
    }
    if (!IsValidGUIDisplay(displayIndex))
    {
        ErrorStringMsg("GUI context of display %d refused: displays are 0 to %d", displayIndex,
                       kGUIDisplayCount - 1);
        ++g_States.refusedPushes;
        return false;
    }
    g_States.stack[++g_States.top] = displayIndex;
    return true;
}

int32_t PopContext()
{
    // After pushing display 1 and then a refused 99, the first pop answers -1 and the second
    // answers 1.
    if (g_States.refusedPushes > 0)
    {
        --g_States.refusedPushes;
        return -1;
    }
    if (g_States.top < 0)
        return -1;
    return g_States.stack[g_States.top--];
}

int32_t GetCurrentDisplayIndex()
{
    return g_States.top >= 0 ? g_States.stack[g_States.top] : 0;
}
