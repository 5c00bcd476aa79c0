// The event system, its raycaster seam and the headless raycaster (EventSystem.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"

#include "Managed/RazezAraruz.UI/EventSystem/EventSystemTexts.h"

#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::EventSystems
{
namespace
{
EventRaycaster* g_Raycaster = nullptr;

// The action whose press submits the selection.
constexpr const char* kSubmitAction = "Confirm";

EventSystemStatics* Statics()
{
    return scripting::StaticsOf<EventSystem, EventSystemStatics>();
}

scripting::List<EventSystem*>* Systems()
{
    EventSystemStatics* statics = Statics();
    if (statics->s_Systems == nullptr)
        statics->s_Systems = scripting::List<EventSystem*>::New();
    return statics->s_Systems;
}

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

void LogWarning(const std::string& text)
{
    Debug::LogWarning(scripting::StringNew(text.c_str()));
}

// Walks the canvas groups above the game object: `test` of every active and enabled group until one
// with ignore-parent-groups; false as soon as a group fails it.
template <class Test>
bool GroupsAllow(GameObject* gameObject, Test test)
{
    if (!Alive(gameObject))
        return false;
    for (Transform* walk = gameObject->get_transform(); Alive(walk); walk = walk->get_parent())
    {
        CanvasGroup* group = walk->GetComponent<CanvasGroup>();
        if (!Alive(group) || !group->get_isActiveAndEnabled())
            continue;
        if (!test(group))
            return false;
        if (group->get_ignoreParentGroups())
            break;
    }
    return true;
}

Vector2 ToVector(const inputkit::PointerPosition& position)
{
    return Vector2{position.x, position.y};
}

Vector2 Minus(Vector2 a, Vector2 b)
{
    return Vector2{a.x - b.x, a.y - b.y};
}
} // namespace

void SetEventRaycaster(EventRaycaster* raycaster)
{
    g_Raycaster = raycaster;
}

EventRaycaster* GetEventRaycaster()
{
    return g_Raycaster;
}

bool GroupsBlockRaycasts(GameObject* gameObject)
{
    return GroupsAllow(gameObject, [](CanvasGroup* group) { return group->get_blocksRaycasts(); });
}

bool GroupsAllowInteraction(GameObject* gameObject)
{
    return GroupsAllow(gameObject, [](CanvasGroup* group) { return group->get_interactable(); });
}

// ---- HeadlessRaycaster ----

void HeadlessRaycaster::AddTarget(const std::string& scenePath)
{
    m_Entries.push_back(Entry{scenePath, true, 0.0f, 0.0f, 0.0f, 0.0f});
}

void HeadlessRaycaster::AddTarget(const std::string& scenePath, float x, float y, float width, float height)
{
    m_Entries.push_back(Entry{scenePath, false, x, y, width, height});
}

GameObject* HeadlessRaycaster::Raycast(Vector2 position)
{
    for (const Entry& entry : m_Entries)
    {
        const bool inside =
            entry.wholeScreen || (position.x >= entry.x && position.x < entry.x + entry.width &&
                                  position.y >= entry.y && position.y < entry.y + entry.height);
        if (inside)
            return FindByScenePath(entry.path);
    }
    return nullptr;
}

GameObject* HeadlessRaycaster::FindByScenePath(const std::string& scenePath)
{
    const std::size_t slash = scenePath.find('/');
    const std::string rootName = scenePath.substr(0, slash);
    const SceneManagement::Scene scene = SceneManagement::SceneManager::GetActiveScene();
    if (!rootName.empty() && scene.IsValid() && scene.get_isLoaded())
    {
        scripting::Array* roots = scene.GetRootGameObjects();
        const std::size_t count = roots != nullptr ? scripting::ArrayLength(roots) : 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            GameObject* root = scripting::ArrayData<GameObject*>(roots)[i];
            std::string name;
            scripting::StringToUtf8(root->get_name(), name);
            if (name != rootName)
                continue;
            if (slash == std::string::npos)
                return root->get_activeInHierarchy() ? root : nullptr;
            const std::string rest = scenePath.substr(slash + 1);
            Transform* found = root->get_transform()->Find(scripting::StringNew(rest.c_str()));
            if (Alive(found))
            {
                GameObject* gameObject = found->get_gameObject();
                return gameObject->get_activeInHierarchy() ? gameObject : nullptr;
            }
        }
    }
    LogWarning(kHeadlessRaycasterMissPrefix + scenePath + "\"");
    return nullptr;
}

// ---- EventSystem ----

EventSystem* EventSystem::get_current()
{
    scripting::List<EventSystem*>* systems = Statics()->s_Systems;
    if (systems == nullptr)
        return nullptr;
    // A system whose object went away without being disabled first is dropped here.
    while (systems->m_Size > 0 && !Alive(systems->Data()[0]))
        systems->RemoveAt(0);
    return systems->m_Size > 0 ? systems->Data()[0] : nullptr;
}

void EventSystem::OnEnable()
{
    scripting::List<EventSystem*>* systems = Systems();
    if (!systems->Contains(this))
        systems->Add(this);
}

void EventSystem::OnDisable()
{
    Systems()->Remove(this);
}

void EventSystem::SetSelectedGameObject(GameObject* selected)
{
    if (m_SelectionGuard)
    {
        Debug::LogError(scripting::StringNew(kSelectWhileSelectingMessage));
        return;
    }
    if (!Alive(selected))
        selected = nullptr;
    if (selected == m_CurrentSelected)
        return;
    m_SelectionGuard = true;
    ExecuteEvent(m_CurrentSelected, EventKind::kDeselect, BaseEventData::New(this));
    m_CurrentSelected = selected;
    ExecuteEvent(m_CurrentSelected, EventKind::kSelect, BaseEventData::New(this));
    m_SelectionGuard = false;
}

void EventSystem::Update()
{
    if (get_current() == this)
        Process();
}

PointerEventData* EventSystem::Pointer()
{
    if (m_Pointer == nullptr)
        m_Pointer = PointerEventData::New(this);
    return m_Pointer;
}

GameObject* EventSystem::TargetAt(Vector2 position)
{
    if (g_Raycaster == nullptr)
        return nullptr;
    GameObject* target = g_Raycaster->Raycast(position);
    return Alive(target) && GroupsBlockRaycasts(target) ? target : nullptr;
}

void EventSystem::Process()
{
    inputkit::Kit& kit = inputkit::GetKit();
    if (!kit.IsReady())
        return;
    if (inputkit::PlayerCollection* players = kit.Players())
        if (inputkit::Player* player = players->GetPlayer(0))
            if (player->GetButtonDown(kSubmitAction) && Alive(m_CurrentSelected))
                ExecuteEvent(m_CurrentSelected, EventKind::kSubmit, BaseEventData::New(this));

    const inputkit::PointerFrame& frame = kit.Pointer();
    PointerEventData* pointer = Pointer();
    const Vector2 position = ToVector(frame.current);
    if (frame.pressedThisFrame)
    {
        pointer->m_Delta = Vector2{0.0f, 0.0f};
        pointer->m_Position = position;
        GameObject* target = TargetAt(position);
        MoveEnter(target);
        Press(target);
    }
    else if (frame.held)
    {
        if (position.x != pointer->m_Position.x || position.y != pointer->m_Position.y)
        {
            DragTo(position);
            MoveEnter(TargetAt(position));
        }
        else
            pointer->m_Delta = Vector2{0.0f, 0.0f};
    }
    else if (frame.releasedThisFrame)
    {
        pointer->m_Delta = Minus(position, pointer->m_Position);
        pointer->m_Position = position;
        Release(TargetAt(position));
        MoveEnter(nullptr);
    }
}

void EventSystem::MoveEnter(GameObject* target)
{
    PointerEventData* pointer = Pointer();
    GameObject* previous = Alive(pointer->m_PointerEnter) ? pointer->m_PointerEnter : nullptr;
    if (previous == target)
        return;
    pointer->m_PointerEnter = nullptr;
    ExecuteEvent(EventHandlerOf(previous, EventKind::kPointerExit), EventKind::kPointerExit, pointer);
    pointer->m_PointerEnter = target;
    ExecuteEvent(EventHandlerOf(target, EventKind::kPointerEnter), EventKind::kPointerEnter, pointer);
}

void EventSystem::Press(GameObject* target)
{
    PointerEventData* pointer = Pointer();
    pointer->m_PressPosition = pointer->m_Position;
    pointer->m_Dragging = false;
    pointer->m_EligibleForClick = true;
    // A press away from the current selection's selectable side clears the selection first; the
    // pressed selectable then selects itself in its down callback.
    GameObject* selectable = EventHandlerOf(target, EventKind::kSelect);
    if (selectable != m_CurrentSelected)
        SetSelectedGameObject(nullptr);
    GameObject* pressed = EventHandlerOf(target, EventKind::kPointerDown);
    if (pressed == nullptr)
        pressed = EventHandlerOf(target, EventKind::kPointerClick);
    pointer->m_PointerPress = pressed;
    pointer->m_PointerDrag = EventHandlerOf(target, EventKind::kDrag);
    ExecuteEvent(pressed, EventKind::kPointerDown, pointer);
}

void EventSystem::DragTo(Vector2 position)
{
    PointerEventData* pointer = Pointer();
    pointer->m_Delta = Minus(position, pointer->m_Position);
    pointer->m_Position = position;
    if (!Alive(pointer->m_PointerDrag))
        return;
    if (!pointer->m_Dragging)
    {
        pointer->m_Dragging = true;
        ExecuteEvent(EventHandlerOf(pointer->m_PointerDrag, EventKind::kBeginDrag), EventKind::kBeginDrag,
                     pointer);
    }
    ExecuteEvent(pointer->m_PointerDrag, EventKind::kDrag, pointer);
}

void EventSystem::Release(GameObject* target)
{
    PointerEventData* pointer = Pointer();
    GameObject* pressed = Alive(pointer->m_PointerPress) ? pointer->m_PointerPress : nullptr;
    ExecuteEvent(pressed, EventKind::kPointerUp, pointer);
    GameObject* clickHandler = EventHandlerOf(target, EventKind::kPointerClick);
    // A click needs the release over the object whose click handler took the press.
    if (pressed != nullptr && pointer->m_EligibleForClick && clickHandler != nullptr &&
        clickHandler == EventHandlerOf(pressed, EventKind::kPointerClick))
        ExecuteEvent(clickHandler, EventKind::kPointerClick, pointer);
    if (pointer->m_Dragging && Alive(pointer->m_PointerDrag))
        ExecuteEvent(EventHandlerOf(pointer->m_PointerDrag, EventKind::kEndDrag), EventKind::kEndDrag,
                     pointer);
    pointer->m_Dragging = false;
    pointer->m_EligibleForClick = false;
    pointer->m_PointerPress = nullptr;
    pointer->m_PointerDrag = nullptr;
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_CLASS(EventSystem, kEventSystemsNamespace, "EventSystem", kUIFileName)
{
    scripting::StaticField<&EventSystemStatics::s_Systems>(builder, "s_Systems");
    SCRIPTING_FIELD(m_CurrentSelected, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_Pointer, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_SelectionGuard, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_METHOD(get_current);
    SCRIPTING_METHOD(get_currentSelectedGameObject);
    SCRIPTING_METHOD(SetSelectedGameObject);
    SCRIPTING_METHOD(OnEnable);
    SCRIPTING_METHOD(OnDisable);
    SCRIPTING_METHOD(Update);
}
