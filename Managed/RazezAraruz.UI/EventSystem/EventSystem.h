#pragma once
// EventSystem: the interface's input dispatcher. Once a frame (its Update; only the current system
// acts) it reads the input kit's pointer, the kit's input module for the frame (inputkit::Kit::
// Pointer), asks the installed raycaster for the object under the pointer and delivers, through the
// handler interfaces (UIEvents.h):
//   - pointer enter and exit as the object under the pointer changes (exit before enter), and exit
//     of the last object once the pointer is released;
//   - on a press: down to the nearest handler of the object under the pointer (its press target),
//     and the selection moves to the pressed object's selectable side (a press on nothing clears it);
//   - while held and moved: begin drag once, then drag, to the nearest drag handler of the press;
//   - on release: up to the press target, click when the pointer is released over the object that
//     took the press, end drag when dragging;
//   - player 0's "Confirm" pressed: submit to the current selection ("a submit clicks the selection"
//     for a button).
// A target counts only when every canvas group above it (up to one with ignore-parent-groups)
// blocks raycasts: a hidden panel stops taking touches at once.
//
// Targets come from an EventRaycaster. The host's interface renderer fills the seam; the headless one
// (HeadlessRaycaster) resolves a scene path, "Root/Child/Leaf" from a root of the active scene, for
// the screen rectangles it is given, so tests and tools can tap an object without a renderer.
//
// EventSystem.current is the first of the enabled event systems (in the order they were enabled), or
// null; SetSelectedGameObject sends deselect to the old selection and select to the new one.
//
// Threads: main thread only.

#include <string>
#include <vector>

#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"

namespace RazezAraruz::EventSystems
{
// The seam: the object under a screen position (null for none).
class EventRaycaster
{
public:
    virtual ~EventRaycaster() = default;
    virtual GameObject* Raycast(Vector2 screenPosition) = 0;
};

// Installs the raycaster the event systems ask (null: none, nothing is ever under the pointer).
// Not owned.
void SetEventRaycaster(EventRaycaster* raycaster);
EventRaycaster* GetEventRaycaster();

// Scene paths by screen rectangle: the first entry whose rectangle holds the position answers the
// object at its path (null when the path names nothing, or an inactive object). Entries hold no
// managed references.
class HeadlessRaycaster : public EventRaycaster
{
public:
    // The whole screen.
    void AddTarget(const std::string& scenePath);
    // [x, x + width) by [y, y + height).
    void AddTarget(const std::string& scenePath, float x, float y, float width, float height);
    void Clear() { m_Entries.clear(); }
    GameObject* Raycast(Vector2 screenPosition) override;

    // The active game object at "Root/Child/..." in the active scene; null (and one logged warning
    // per call) for an empty path or one that names nothing.
    static GameObject* FindByScenePath(const std::string& scenePath);

private:
    struct Entry
    {
        std::string path;
        bool wholeScreen;
        float x, y, width, height;
    };
    std::vector<Entry> m_Entries;
};

struct EventSystemStatics
{
    scripting::List<struct EventSystem*>* s_Systems;
};

struct EventSystem : UIBehaviour
{
    SCRIPTING_OBJECT(EventSystem, UIBehaviour)

    GameObject* m_CurrentSelected;
    PointerEventData* m_Pointer;
    bool m_SelectionGuard;

    static EventSystem* get_current();
    GameObject* get_currentSelectedGameObject() { return m_CurrentSelected; }
    // Null clears the selection; selecting the current selection again does nothing. A change asked
    // while select or deselect callbacks run is refused with a logged error.
    void SetSelectedGameObject(GameObject* selected);

    void OnEnable();
    void OnDisable();
    void Update();

    // One pass over the kit's current frame (what Update does for the current system).
    void Process();

private:
    PointerEventData* Pointer();
    GameObject* TargetAt(Vector2 position);
    void MoveEnter(GameObject* target);
    void Press(GameObject* target);
    void Release(GameObject* target);
    void DragTo(Vector2 position);
};

// Whether the canvas groups above the game object (up to one with ignore-parent-groups) let it be
// hit and let it take input.
bool GroupsBlockRaycasts(GameObject* gameObject);
bool GroupsAllowInteraction(GameObject* gameObject);
} // namespace RazezAraruz::EventSystems
