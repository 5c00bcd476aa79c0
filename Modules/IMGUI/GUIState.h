#pragma once
// GUIState: the immediate-mode GUI context of one display (eight of them, 0 to 7). It holds what the
// managed GUI, GUIUtility and Event classes read and write while an OnGUI pass runs: the current
// event, the GUI colours, the enabled and changed flags, the keyboard control, control-ID allocation
// with the names given to controls, the tooltips and the clip stack. One shared record (the next
// control ID, the hot control) serves every display.
//
// The current context is the display on top of the context stack (display 0 when it is empty); the
// dispatch pushes the event's display around every event. The stack holds 128 entries: a push past
// them is refused with an error and its matching pop ignored.
//
// Lifetime: CreateGUIStates at module start, DestroyGUIStates at module stop; in between
// GetGUIStateForDisplay answers each display's state. Main thread only.

#include <cstdint>
#include <map>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct GUIControlIDEntry;
struct MonoBehaviourGUIState;

// The managed FocusType; values above kPassive count as focusable too.
enum class GUIFocusType : int32_t
{
    kNative = 0,
    kKeyboard = 1,
    kPassive = 2,
};

// The record every display shares.
struct GUIStateShared
{
    int32_t nextControlID = 1;
    // 0: none.
    int32_t hotControl = 0;
    bool hoverEnabled = true;
    // While set no OnGUI runs (the managed side is about to be unloaded).
    bool skipOnGUI = false;
    // The built-in skin's instance ID once found; after a failed look-up the flag keeps the engine
    // from asking (and reporting) again while these states live.
    int32_t builtinSkinID = 0;
    bool builtinSkinMissing = false;
    // The real time the text cursor's flashing counts from (it shows in the first half of each
    // period); a text field moving its cursor sets it so the cursor shows at once.
    float cursorFlashOffset = 0.0f;
};

// What the GUI state asks of the managed side; any entry may be null (nothing is run).
struct GUIStateManagedCalls
{
    // GUIUtility.TakeCapture and RemoveCapture, around hot-control changes.
    void (*takeCapture)() = nullptr;
    void (*removeCapture)() = nullptr;
    // Event.Internal_MakeMasterEventCurrent(display), before an event is made current.
    void (*makeMasterEventCurrent)(int32_t displayIndex) = nullptr;
};
void SetGUIStateManagedCalls(const GUIStateManagedCalls& calls);

struct GUICanvasState
{
    GUIClipState m_GUIClipState;
    bool m_IsMouseUsed = false;
};

class GUIState
{
public:
    GUIState(int32_t displayIndex, GUIStateShared& shared);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    int32_t GetDisplayIndex() const { return m_DisplayIndex; }
    GUIStateShared& GetShared() { return m_Shared; }

    // ---- The current event ----
    GUIEvent& GetEvent() { return *m_Event; }
    const GUIEvent& GetEvent() const { return *m_Event; }
    // Makes the managed master event current for this display, then copies the event into the
    // current one.
    void SetEvent(const GUIEvent& event);
    // Uses the given record (not owned) as the current event; the owned one is freed. A null record
    // is refused.
    void SetNativeEvent(GUIEvent* event);
    // The same for a record allocated under "EditorGui" that the state frees when it is replaced or
    // destroyed.
    void SetOwnedEvent(GUIEvent* event);
    bool OwnsEvent() const { return m_OwnsEvent; }
    // A record about to be freed elsewhere: when it is the current event the state reads its embedded
    // event again (a copy of the record), so it never reads freed memory.
    void ReleaseEvent(const GUIEvent* event);

    // ---- A behaviour's pass ----
    void BeginObject(MonoBehaviourGUIState* objectState);
    void EndObject();
    MonoBehaviourGUIState* GetObjectGUIState() const { return m_ObjectGUIState; }

    // ---- Control IDs and focus ----
    // A used event answers -1; outside a behaviour's pass the shared counter answers, unrecorded.
    int32_t GetControlID(int32_t hint, GUIFocusType focusType);
    // The same, storing the rect with a focusable control's entry (not in layout or used events).
    int32_t GetControlID(int32_t hint, GUIFocusType focusType, const Rectf& rect);
    void SetNextControlName(const char* name);
    bool HasPendingControlName() const { return m_HasPendingName; }
    // The named control becomes the keyboard control; an unknown name clears it.
    void FocusControl(const char* name);
    // The name's control ID, or 0.
    int32_t GetNamedControlID(const char* name) const;
    const std::map<core::string, int32_t>& GetNamedControls() const { return m_NamedControls; }
    std::map<core::string, int32_t>& GetNamedControls() { return m_NamedControls; }

    int32_t GetKeyboardControl() const { return m_KeyboardControl; }
    // -1 is stored as 0.
    void SetKeyboardControl(int32_t id) { m_KeyboardControl = id == -1 ? 0 : id; }
    int32_t GetHotControl() const { return m_Shared.hotControl; }
    // Setting a control first takes the managed capture; setting 0 removes it.
    void SetHotControl(int32_t id);
    bool GetShowKeyboardControl() const { return m_ShowKeyboardControl; }
    void SetShowKeyboardControl(bool show) { m_ShowKeyboardControl = show; }

    // ---- Event types as controls see them ----
    int32_t GetEventType(const GUIEvent& event) const;
    int32_t GetEventTypeForControl(const GUIEvent& event, int32_t controlID) const;

    // ---- The managed GUI's values ----
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_ContentColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_Enabled = true;
    bool m_Changed = false;
    int32_t m_Depth = 0;
    // Tooltips of the control under the mouse and of the focused one (UTF-16; empty with the flag
    // clear: none).
    dynamic_array<uint16_t> m_MouseTooltip{kMemEditorGui};
    dynamic_array<uint16_t> m_KeyboardTooltip{kMemEditorGui};
    bool m_HasMouseTooltip = false;
    bool m_HasKeyboardTooltip = false;
    GUICanvasState m_CanvasGUIState;
    int32_t m_OnGUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;

    GUIClipState& GetClipState() { return m_CanvasGUIState.m_GUIClipState; }

private:
    int32_t AllocateControlID(int32_t hint, GUIFocusType focusType, const Rectf* rect);
    int32_t NewControlID(int32_t hint, bool focusable, GUIControlIDEntry*& entry);
    void TabBookkeeping(int32_t id, bool focusable);
    void RegisterPendingName(int32_t id);

    int32_t m_DisplayIndex;
    GUIStateShared& m_Shared;
    int32_t m_KeyboardControl = 0;
    std::map<core::string, int32_t> m_NamedControls;
    bool m_ShowKeyboardControl = true;
    core::string m_PendingName;
    bool m_HasPendingName = false;
    MonoBehaviourGUIState* m_ObjectGUIState = nullptr;
    GUIEvent m_EmbeddedEvent;
    GUIEvent* m_Event = nullptr;
    bool m_OwnsEvent = false;
};

// ---- The eight states and the context stack ----

inline constexpr int32_t kGUIContextStackSize = 128;

// Makes the shared record and the eight states, each with an owned fresh event of its display.
// False when they exist already.
bool CreateGUIStates();
void DestroyGUIStates();
bool GUIStatesCreated();
GUIStateShared* GetGUIStateShared();
// Null outside 0 to 7 or while the states do not exist.
GUIState* GetGUIStateForDisplay(int32_t displayIndex);
// The state of the display on top of the context stack (display 0 when it is empty); null while
// the states do not exist.
GUIState* GetCurrentGUIContextState();
// False (with an error) when the stack is full or the index is not a display; the matching pop is
// then ignored.
bool PushContext(int32_t displayIndex);
// The display popped; -1 for the pop of a refused push or an empty stack.
int32_t PopContext();
int32_t GetCurrentDisplayIndex();
