#pragma once
// GUIManager: the OnGUI dispatch. It keeps the behaviours that define OnGUI and turns every GUI event
// (each queued input event, and one repaint per display after that display's cameras) into calls of
// their OnGUI: behaviours without GUI layout first, then a layout pass over the others sorted by GUI
// depth, then the event pass (front to back for input, back to front for a repaint so that lower
// depths draw on top). It cycles keyboard focus on Tab and reports whether the GUI used the event,
// so that used input events leave the input queue.
//
// Behaviours are reached through GUIBehaviourAccess (the engine's script behaviours by default; tests
// install their own), always by instance ID: a behaviour destroyed between collection and call is
// skipped. One pass of one behaviour runs through RunGUIPass, with the managed GUI's begin and end
// calls from GUIPassManagedCalls around the body.
//
// An event whose display index is not 0 to 7 is never dispatched (one warning per display).
//
// The layout list (the behaviours of the last layout pass, by depth) is a linked list whose nodes are
// blocks of the manager's own fixed-size pool ("FixedSize <block bytes>", label "PoolAlloc"): each
// layout pass gives the blocks back and takes them again, so a steady panel allocates nothing.
//
// Main thread only; one event is dispatched at a time.

#include <cstdint>
#include <map>

#include "Modules/IMGUI/GUIEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/MemoryPool.h"

class GUIState;
struct InputEvent;
struct MonoBehaviourGUIState;

// How the manager reaches a listed behaviour through its list node.
struct GUIBehaviourAccess
{
    int32_t (*instanceID)(MonoBehaviourListNode& node) = nullptr;
    // Whether the instance ID still names a live behaviour.
    bool (*isAlive)(int32_t instanceID) = nullptr;
    bool (*usesLayout)(MonoBehaviourListNode& node) = nullptr;
    int32_t (*targetMask)(MonoBehaviourListNode& node) = nullptr;
    // Runs the behaviour's OnGUI for the current event of the display; true when it used the event.
    bool (*call)(MonoBehaviourListNode& node, bool useLayout, int32_t skinMode,
                 int32_t displayIndex) = nullptr;
    MonoBehaviourGUIState* (*objectState)(MonoBehaviourListNode& node) = nullptr;
};
// The script behaviours' access (MonoBehaviour::DoGUI and the behaviour's GUI state).
const GUIBehaviourAccess& GetMonoBehaviourGUIAccess();

// The managed GUI's calls around one pass; null entries are skipped.
struct GUIPassManagedCalls
{
    void (*beginGUI)(int32_t skinMode, int32_t instanceID, bool useLayout) = nullptr;
    void (*endGUI)(bool useLayout) = nullptr;
    // Whether the managed side took the exception over (it is then not logged).
    bool (*endGUIFromException)(void* exception) = nullptr;
    void (*logException)(void* exception, int32_t instanceID) = nullptr;
    // After an event the GUI used the mouse for.
    void (*setMouseMoved)() = nullptr;
};
void SetGUIPassManagedCalls(const GUIPassManagedCalls& calls);

// The OnGUI body of a pass: answers the exception it raised, or null.
using GUIPassBody = void* (*)(void* context);
// One behaviour's pass over the state's current event: the clip stack begun, the object begun, the
// managed begin, the body, the managed end, the object and the clip stack ended. An exception goes
// to the managed side, the clip stack is emptied and the event put back into screen coordinates; an
// exception the managed side does not take is logged and the pass answers false. Otherwise true when
// the event ended used. False at once while OnGUI is skipped.
bool RunGUIPass(GUIState& state, MonoBehaviourGUIState* objectState, bool useLayout, int32_t skinMode,
                int32_t instanceID, GUIPassBody body, void* context);

// The input record as a GUI event.
GUIEvent GUIEventFromInputEvent(const InputEvent& input);

class GUIManager
{
public:
    explicit GUIManager(const GUIBehaviourAccess& access);
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Appends the node at the end of the behaviour list (out of any list it is in).
    void RegisterBehaviour(MonoBehaviourListNode& node) { m_Behaviours.PushBack(node); }
    bool HasBehaviours() const { return !m_Behaviours.IsEmpty(); }

    // Each queued input event (mouse moves left out) dispatched in queue order; the used ones are
    // removed from the queue afterwards. The displays' latest events are kept for their repaints.
    void SendQueuedEvents();
    // The display's repaint: its latest event as a repaint.
    void RepaintDisplay(int32_t displayIndex);
    // Dispatches one event to the behaviours; the event's type comes back (12 when used). Answers
    // whether it was used.
    bool DoGUIEvent(GUIEvent& event, bool isInput);

    bool GetGUIUsedLastEvent() const { return guiUsedLastEvent; }
    // The pool of the layout list's nodes, named "FixedSize <block bytes>" (label "PoolAlloc").
    const MemoryPool& GetLayoutNodePool() const { return m_LayoutPool; }
    const char* GetLayoutNodePoolName() const { return m_LayoutPoolName; }
    // The time (seconds since start-up) of the display's last mouse-down, mouse-up or key-down; 0
    // for a display outside 0 to 7.
    float GetLastInputTime(int32_t displayIndex) const;
    // The latest input event of the display (null outside 0 to 7).
    const GUIEvent* GetLastEvent(int32_t displayIndex) const;
    // The keyboard state kept for a display between events.
    int32_t GetPersistentKeyboardControl(int32_t displayIndex) const;
    void SetPersistentKeyboardControl(int32_t displayIndex, int32_t id);

private:
    struct Persistent
    {
        int32_t keyboardControl = 0;
        bool showKeyboardControl = true;
        std::map<core::string, int32_t> namedControls;
    };
    struct CallRecord
    {
        MonoBehaviourListNode* node;
        int32_t instanceID;
    };
    // A behaviour that ran the layout pass, in the layout list (rising depth, equal depths in call
    // order); one fixed-size block of m_LayoutPool each.
    struct LayoutNode
    {
        LayoutNode* prev;
        LayoutNode* next;
        int32_t depth;
        int32_t instanceID;
        MonoBehaviourListNode* node;
    };
    void ClearLayoutList();
    void InsertLayoutNode(int32_t depth, MonoBehaviourListNode* node, int32_t instanceID);

    bool Call(const CallRecord& record, bool useLayout, int32_t displayIndex);
    void CycleKeyboardFocus(GUIState& state, int direction);
    void MoveInto(GUIState& state, Persistent& persistent);
    void MoveOut(GUIState& state, Persistent& persistent);
    bool WarnDisplayOnce(int32_t displayIndex);

    GUIBehaviourAccess m_Access;
    MonoBehaviourList m_Behaviours;
    bool guiUsedLastEvent = false;
    // The name is formatted before the pool is made from it.
    char m_LayoutPoolName[32] = {};
    MemoryPool m_LayoutPool;
    LayoutNode* m_LayoutFirst = nullptr;
    LayoutNode* m_LayoutLast = nullptr;
    dynamic_array<CallRecord> m_CallRecords{kMemEditorGui};
    float m_LastInputTime[kGUIDisplayCount] = {};
    GUIEvent m_LastEvent[kGUIDisplayCount];
    Persistent m_Persistent[kGUIDisplayCount];
    // The out-of-range displays already warned about (a few; later ones are not reported).
    int32_t m_WarnedDisplays[16] = {};
    uint32_t m_WarnedDisplayCount = 0;
};
