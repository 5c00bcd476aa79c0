// The event system (EventSystem.h).

#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"

#include "Managed/RazezAraruz.UI/EventSystem/EventSystemTexts.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"

#include <algorithm>
#include <cmath>

#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/SerializedFields.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::EventSystems
{
namespace
{
// The action whose press submits the selection.
constexpr const char* kSubmitAction = "Confirm";

EventSystemStatics* Statics()
{
    return scripting::StaticsOf<EventSystem, EventSystemStatics>();
}

// The list is made on first use by OnEnable or OnDisable. get_current and set_current read
// s_Instances directly and take null as "no system yet", so a mere query creates nothing.
scripting::List<EventSystem*>* Systems()
{
    EventSystemStatics* statics = Statics();
    if (statics->s_Instances == nullptr)
        statics->s_Instances = scripting::List<EventSystem*>::New();
    return statics->s_Instances;
}

// False for a null pointer and also for a non-null pointer whose engine object was destroyed.
// Pointers kept across frames go through this test, because a plain null check would let a
// destroyed object pass.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// Walks the canvas groups above the game object: `test` of every active and enabled group until one
// with ignore-parent-groups; false as soon as a group fails it.
template <class Test>
bool GroupsAllow(GameObject* gameObject, Test test)
{
    if (!Alive(gameObject))
        return false;
    // The walk begins at the object's own transform, so a group on the object itself counts too.
    // An object with no canvas group on its path is allowed.
    for (Transform* walk = gameObject->get_transform(); Alive(walk); walk = walk->get_parent())
    {
        CanvasGroup* group = walk->GetComponent<CanvasGroup>();
        // A disabled group is passed over entirely: neither its test nor its ignore-parent-groups
        // setting has any effect, and the walk goes on to the parent.
        if (!Alive(group) || !group->get_isActiveAndEnabled())
            continue;
        if (!test(group))
            return false;
        // Checked after the test, so a group that ignores its parents must still pass itself. With
        // a passing group of this kind on a panel and a failing group on the panel's parent, the
        // result is true.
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

bool GroupsBlockRaycasts(GameObject* gameObject)
{
    return GroupsAllow(gameObject, [](CanvasGroup* group) { return group->get_blocksRaycasts(); });
}

bool GroupsAllowInteraction(GameObject* gameObject)
{
    return GroupsAllow(gameObject, [](CanvasGroup* group) { return group->get_interactable(); });
}

// ---- EventSystem ----

void EventSystem::Construct()
{
    m_Modules = scripting::List<InputModuleBase*>::New();
    m_SendNavigation = true;
    m_DragThreshold = 10;
    m_HasFocus = true;
}

// The current system is the one at index 0. Dead entries are dropped from the front as they are
// met; one further back stays listed until it reaches the front.
EventSystem* EventSystem::get_current()
{
    scripting::List<EventSystem*>* systems = Statics()->s_Instances;
    if (systems == nullptr)
        return nullptr;
    // A system whose object went away without being disabled first is dropped here.
    while (systems->m_Size > 0 && !Alive(systems->Data()[0]))
        systems->RemoveAt(0);
    return systems->m_Size > 0 ? systems->Data()[0] : nullptr;
}

// Makes a system current by moving it to index 0 and keeping the others in order: with A, B, C
// listed, passing C gives C, A, B. A null system, or one that is not listed because it is not
// enabled, changes nothing.
void EventSystem::set_current(EventSystem* system)
{
    scripting::List<EventSystem*>* systems = Statics()->s_Instances;
    if (systems == nullptr || system == nullptr)
        return;
    const std::int32_t index = systems->IndexOf(system);
    if (index < 0)
        return;
    systems->RemoveAt(index);
    systems->Insert(0, system);
}

// Appends, so enabling a second system leaves the first one current. The Contains test keeps each
// system listed once, which OnDisable relies on when it removes a single entry.
void EventSystem::OnEnable()
{
    scripting::List<EventSystem*>* systems = Systems();
    if (!systems->Contains(this))
        systems->Add(this);
}

void EventSystem::OnDisable()
{
    // The active module is deactivated while the system is still listed, then forgotten, so that
    // after re-enabling Update has to choose and activate a module afresh.
    if (Alive(m_ActiveModule))
        m_ActiveModule->Deactivate();
    m_ActiveModule = nullptr;
    Systems()->Remove(this);
}

void EventSystem::SetSelectedGameObject(GameObject* selected)
{
    // One record serves every change made through this overload; it is created at the first call
    // and reused.
    if (m_SelectionRecord == nullptr)
        m_SelectionRecord = UIEventRecord::New(this);
    SetSelectedGameObject(selected, m_SelectionRecord);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, UIEventRecord* record)
{
    // Set while a deselect or select callback runs. A handler that tries to change the selection
    // from inside one gets an error log and the request is dropped; the outer change carries on
    // unaffected.
    if (m_SelectionGuard)
    {
        std::string name = "Null";
        if (Alive(selected))
            scripting::StringToUtf8(selected->get_name(), name);
        const std::string message = kSelectWhileSelectingPrefix + name + kSelectWhileSelectingSuffix;
        Debug::LogError(scripting::StringNew(message.c_str()));
        return;
    }
    // Every return below this line has to clear the guard again, or all later selection changes
    // would be refused.
    m_SelectionGuard = true;
    // Engine equality: a destroyed object equals null.
    if (!Alive(selected))
        selected = nullptr;
    // Both sides are reduced to null when destroyed before they are compared. Selecting null after
    // the selected object was destroyed therefore counts as no change and sends nothing.
    if (selected == (Alive(m_CurrentSelected) ? m_CurrentSelected : nullptr))
    {
        m_SelectionGuard = false;
        return;
    }
    // The order is visible to handlers: during deselect the system still reports the old object,
    // during select already the new one.
    EventDispatch::Send(m_CurrentSelected, record, EventDispatch::deselectCall);
    m_CurrentSelected = selected;
    EventDispatch::Send(m_CurrentSelected, record, EventDispatch::selectCall);
    m_SelectionGuard = false;
}

// The order in which the components are found becomes the modules' priority, since Update takes
// the first suitable one in the list.
void EventSystem::RefreshModules()
{
    if (m_Modules == nullptr)
        m_Modules = scripting::List<InputModuleBase*>::New();
    m_Modules->Clear();
    GameObject* gameObject = get_gameObject();
    if (Alive(gameObject))
        gameObject->GetComponents<InputModuleBase>(m_Modules);
    // Runs from the end so that a removal shifts only entries already looked at. Going forward,
    // removing index 1 would move index 2 into its place and skip it.
    for (std::int32_t i = m_Modules->m_Size - 1; i >= 0; --i)
    {
        InputModuleBase* module = m_Modules->Data()[i];
        if (!Alive(module) || !module->IsOperational())
            m_Modules->RemoveAt(i);
    }
}

namespace
{
// The hits' order as a sort takes it, one object for every sort: a before b.
constexpr auto s_CompareHits = [](const RaycastResult& a, const RaycastResult& b)
{ return EventSystem::CompareHits(a, b) < 0; };
} // namespace

// The cast uses the position held in the record, so the caller sets that first, as TargetAt does.
// The list is emptied once, before the loop, so that the hits of all raycasters gather in it.
void EventSystem::CollectHits(PointerEventRecord* record, scripting::List<RaycastResult>* hits)
{
    if (hits == nullptr)
        scripting::RaiseArgumentNull("hits");
    hits->Clear();
    scripting::List<RaycasterBase*>* raycasters = RaycasterRegistry::All();
    for (std::int32_t i = 0; i < raycasters->m_Size; ++i)
    {
        RaycasterBase* raycaster = raycasters->Data()[i];
        if (!Alive(raycaster) || !raycaster->IsOperational())
            continue;
        raycaster->CastPointer(record, hits);
    }
    // A list may have no storage at all; there is then nothing to order.
    RaycastResult* data = hits->Data();
    if (data == nullptr)
        return;
    // One raycaster hands its hits over nearest first, so they are often in order already; the
    // check costs one comparison per hit where the sort costs several. Hits in order come out as
    // they went in, which is the sorted order (two that compare equal, as a raycaster of one's own
    // may give them one index, keep the order they came in: one the sort may give as well).
    if (!std::is_sorted(data, data + hits->m_Size, s_CompareHits))
        std::sort(data, data + hits->m_Size, s_CompareHits);
}

namespace
{
// Greater first: -1 when a is the greater.
template <class T>
std::int32_t GreaterFirst(T a, T b)
{
    // For example, sorting orders 5 and 2 give -1, which places the hit with 5 in front.
    return a > b ? -1 : (a < b ? 1 : 0);
}

// Smaller first, a NaN before every number.
std::int32_t SmallerDistanceFirst(float a, float b)
{
    // NaN needs its own rank because it compares false with everything. By plain comparison it
    // would tie with 1 and with 2 although 1 and 2 differ, and std::sort requires a consistent
    // order.
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

// The keys are tried from the most to the least important, and the first one that differs decides.
// CollectHits uses a negative result as "a before b".
std::int32_t EventSystem::CompareHits(const RaycastResult& a, const RaycastResult& b)
{
    // Engine equality: a destroyed raycaster equals null. Hits of the one raycaster are equal
    // whether it lives or not, so only hits of two are tested.
    RaycasterBase* first = a.raycaster;
    RaycasterBase* second = b.raycaster;
    if (first != second)
    {
        // Two different raycasters that are both destroyed become null and equal here, so the
        // block of camera and priority tests is skipped for them.
        first = Alive(first) ? first : nullptr;
        second = Alive(second) ? second : nullptr;
    }
    // A hit whose raycaster is gone counts its priorities as 0.
    if (first != second)
    {
        Camera* firstCamera = first != nullptr ? first->get_viewCamera() : nullptr;
        Camera* secondCamera = second != nullptr ? second->get_viewCamera() : nullptr;
        // Camera depth decides only when both raycasters have a live camera; otherwise the
        // priorities do. The greater depth is in front: depths 0 and 1 return 1, so b comes first.
        if (Alive(firstCamera) && Alive(secondCamera) &&
            firstCamera->get_depth() != secondCamera->get_depth())
            return firstCamera->get_depth() < secondCamera->get_depth() ? 1 : -1;
        // With a's raycaster destroyed and b's at priority 3, the values are 0 and 3, and b comes
        // first.
        const std::int32_t sortA = first != nullptr ? first->get_sortOrderPriority() : 0;
        const std::int32_t sortB = second != nullptr ? second->get_sortOrderPriority() : 0;
        if (sortA != sortB)
            return GreaterFirst(sortA, sortB);
        const std::int32_t renderA = first != nullptr ? first->get_renderOrderPriority() : 0;
        const std::int32_t renderB = second != nullptr ? second->get_renderOrderPriority() : 0;
        if (renderA != renderB)
            return GreaterFirst(renderA, renderB);
    }
    // Different layers of the same value do not tell the hits apart.
    if (a.sortingLayer != b.sortingLayer)
        if (const std::int32_t byLayer = GreaterFirst(SortingLayer::GetLayerValueFromID(a.sortingLayer),
                                                      SortingLayer::GetLayerValueFromID(b.sortingLayer));
            byLayer != 0)
            return byLayer;
    if (a.sortingOrder != b.sortingOrder)
        return GreaterFirst(a.sortingOrder, b.sortingOrder);
    if (a.depth != b.depth)
        return GreaterFirst(a.depth, b.depth);
    if (const std::int32_t byDistance = SmallerDistanceFirst(a.distance, b.distance); byDistance != 0)
        return byDistance;
    // The last key is the hit's own index, lower first, which keeps hits that tie on everything
    // else in a fixed order.
    return a.index < b.index ? -1 : (a.index > b.index ? 1 : 0);
}

bool EventSystem::IsPointerOverObject()
{
    return IsPointerOverObject(kLeftMousePointer);
}

// The question is passed to the active module. Without a live one the answer is false, also while
// Process is handling the pointer itself.
bool EventSystem::IsPointerOverObject(std::int32_t pointerId)
{
    if (!Alive(m_ActiveModule))
        return false;
    return m_ActiveModule->IsPointerOverObject(pointerId);
}

void EventSystem::SwitchModule(InputModuleBase* module)
{
    // Returns when there is nothing to switch: both are the same live module, or neither is alive.
    if (Alive(module) == Alive(m_ActiveModule) && (!Alive(module) || module == m_ActiveModule))
        return;
    // The old module is shut down before the new one starts, and m_ActiveModule is assigned last,
    // so during both callbacks the system still reports the old module.
    if (Alive(m_ActiveModule))
        m_ActiveModule->Deactivate();
    if (Alive(module))
        module->Activate();
    m_ActiveModule = module;
}

void EventSystem::Update()
{
    // All enabled systems get this call, but only the one at the front of the list acts on it, so
    // input is not handled twice.
    if (get_current() != this)
        return;
    if (m_Modules == nullptr || m_Modules->m_Size == 0)
    {
        // No input modules on this object: the kit's pointer is read directly.
        Process();
        return;
    }
    // All live modules tick, active or not, before any is asked whether it wants activation.
    for (std::int32_t i = 0; i < m_Modules->m_Size; ++i)
        if (InputModuleBase* module = m_Modules->Data()[i]; Alive(module))
            module->Tick();

    bool changed = false;
    for (std::int32_t i = 0; i < m_Modules->m_Size; ++i)
    {
        InputModuleBase* module = m_Modules->Data()[i];
        if (!Alive(module) || !module->IsSupported() || !module->WantsActivation())
            continue;
        // The loop stops at the first module that wants activation even if it is already active,
        // so a later one cannot take over from it. If none wants it, the current module stays
        // active.
        if (module != m_ActiveModule)
        {
            SwitchModule(module);
            changed = true;
        }
        break;
    }

    if (!Alive(m_ActiveModule))
    {
        for (std::int32_t i = 0; i < m_Modules->m_Size; ++i)
        {
            InputModuleBase* module = m_Modules->Data()[i];
            if (Alive(module) && module->IsSupported())
            {
                // The new module processes from the next frame on.
                SwitchModule(module);
                break;
            }
        }
        return;
    }
    // A module activated in this frame has had no ProcessFrame yet; it gets its first one in the
    // next Update in which it is still the active module.
    if (!changed)
        m_ActiveModule->ProcessFrame();
}

std::string EventSystem::Describe()
{
    std::string text = "<b>Selected:</b>";
    if (Alive(m_CurrentSelected))
    {
        std::string name;
        scripting::StringToUtf8(m_CurrentSelected->get_name(), name);
        text += name;
    }
    text += "\n\n\n";
    if (Alive(m_ActiveModule))
    {
        std::string module;
        // The module's text may be null; the line is then left empty.
        if (scripting::String* string = scripting::ObjectToString(m_ActiveModule))
            scripting::StringToUtf8(string, module);
        text += module;
    }
    else
        text += kNoActiveModuleText;
    return text;
}

// One record per system, created on first need and kept, because the press target, drag target and
// last position have to survive from frame to frame.
PointerEventRecord* EventSystem::Pointer()
{
    if (m_Pointer == nullptr)
        m_Pointer = PointerEventRecord::New(this);
    return m_Pointer;
}

// Borrows the pointer's record for the cast and puts its position back afterwards, so asking what
// lies at a point does not disturb the movement that Process measures from m_Position.
GameObject* EventSystem::TargetAt(Vector2 position)
{
    PointerEventRecord* pointer = Pointer();
    const Vector2 kept = pointer->m_Position;
    pointer->m_Position = position;
    if (m_PointerHits == nullptr)
        m_PointerHits = scripting::List<RaycastResult>::New();
    CollectHits(pointer, m_PointerHits);
    pointer->m_Position = kept;
    GameObject* target = m_PointerHits->m_Size > 0 ? m_PointerHits->Data()[0].get_gameObject() : nullptr;
    // Emptied at once so that the reused list does not hold references to objects between casts.
    m_PointerHits->Clear();
    // Only the front hit is considered. If its canvas groups do not block raycasts the result is
    // null, and the hits behind it are not tried.
    return Alive(target) && GroupsBlockRaycasts(target) ? target : nullptr;
}

void EventSystem::Process()
{
    inputkit::Kit& kit = inputkit::GetKit();
    if (!kit.IsReady())
        return;
    // Submit does not depend on the pointer and goes out before any pointer event of the frame. It
    // gets a record of its own, so the gesture's record is left alone.
    if (inputkit::PlayerCollection* players = kit.Players())
        if (inputkit::Player* player = players->GetPlayer(0))
            if (player->GetButtonDown(kSubmitAction) && Alive(m_CurrentSelected))
                EventDispatch::Send(m_CurrentSelected, UIEventRecord::New(this),
                                    EventDispatch::CallOf(EventKind::kSubmit));

    const inputkit::PointerFrame& frame = kit.Pointer();
    PointerEventRecord* pointer = Pointer();
    const Vector2 position = ToVector(frame.current);
    if (frame.pressedThisFrame)
    {
        // The jump from wherever the last gesture ended to the new press is not a movement, so the
        // delta starts at zero.
        pointer->m_Delta = Vector2{0.0f, 0.0f};
        pointer->m_Position = position;
        GameObject* target = TargetAt(position);
        // Enter comes before down, so a down handler already finds the pressed object as the
        // entered one.
        MoveEnter(target);
        Press(target);
    }
    else if (frame.held)
    {
        // A pointer held still sends no drag and makes no cast. Its delta is set to zero so that
        // the last movement does not linger in the record.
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
        // The delta must be taken before the position is overwritten: last seen at (100, 50) and
        // released at (104, 50) gives (4, 0).
        pointer->m_Delta = Minus(position, pointer->m_Position);
        pointer->m_Position = position;
        // Release runs before the exit, so up, click and drag-end handlers still find the entered
        // object in the record.
        Release(TargetAt(position));
        MoveEnter(nullptr);
    }
}

void EventSystem::MoveEnter(GameObject* target)
{
    PointerEventRecord* pointer = Pointer();
    // An entered object destroyed in the meantime counts as none, so no exit is looked up for it.
    GameObject* previous = Alive(pointer->m_EnteredObject) ? pointer->m_EnteredObject : nullptr;
    if (previous == target)
        return;
    // The field is null while exit is delivered and holds the new target before enter is. Objects
    // are compared here, not handlers: moving between two children of one handler sends that
    // handler an exit and then an enter.
    pointer->m_EnteredObject = nullptr;
    EventDispatch::Send(EventDispatch::FindHandlerUpward(previous, EventKind::kPointerExit), pointer,
                        EventDispatch::CallOf(EventKind::kPointerExit));
    pointer->m_EnteredObject = target;
    EventDispatch::Send(EventDispatch::FindHandlerUpward(target, EventKind::kPointerEnter), pointer,
                        EventDispatch::CallOf(EventKind::kPointerEnter));
}

void EventSystem::Press(GameObject* target)
{
    PointerEventRecord* pointer = Pointer();
    // Relies on Process having stored the press position in m_Position already.
    pointer->m_PressPosition = pointer->m_Position;
    pointer->m_IsDragging = false;
    pointer->m_ClickEligible = true;
    // A press away from the current selection's selectable side clears the selection first; the
    // pressed selectable then selects itself in its down callback.
    GameObject* selectable = EventDispatch::FindHandlerUpward(target, EventKind::kSelect);
    // Pressing a child of the selected object finds that same object as the select handler and
    // leaves the selection alone. Pressing where no select handler exists gives null and clears
    // it.
    if (selectable != m_CurrentSelected)
        SetSelectedGameObject(nullptr);
    GameObject* pressed = EventDispatch::FindHandlerUpward(target, EventKind::kPointerDown);
    // An object that handles clicks but not down still becomes the press target; without one,
    // Release would send no click.
    if (pressed == nullptr)
        pressed = EventDispatch::FindHandlerUpward(target, EventKind::kPointerClick);
    pointer->m_PressTarget = pressed;
    // Looked up from the object under the pointer, independently of the press target, and kept
    // until release. A button inside a scrolling area can thus take the press while the area takes
    // the drag.
    pointer->m_DragTarget = EventDispatch::FindHandlerUpward(target, EventKind::kDrag);
    EventDispatch::Send(pressed, pointer, EventDispatch::CallOf(EventKind::kPointerDown));
}

void EventSystem::DragTo(Vector2 position)
{
    PointerEventRecord* pointer = Pointer();
    // Delta and position are updated even without a drag target, because Process compares the next
    // frame with m_Position to detect movement.
    pointer->m_Delta = Minus(position, pointer->m_Position);
    pointer->m_Position = position;
    if (!Alive(pointer->m_DragTarget))
        return;
    // The first movement after a press sends drag start and then drag in the same frame; later
    // ones send drag alone. The flag is set first, so the start handler already sees the gesture
    // as dragging.
    if (!pointer->m_IsDragging)
    {
        pointer->m_IsDragging = true;
        EventDispatch::Send(EventDispatch::FindHandlerUpward(pointer->m_DragTarget, EventKind::kDragStart),
                            pointer, EventDispatch::CallOf(EventKind::kDragStart));
    }
    EventDispatch::Send(pointer->m_DragTarget, pointer, EventDispatch::CallOf(EventKind::kDrag));
}

void EventSystem::Release(GameObject* target)
{
    PointerEventRecord* pointer = Pointer();
    // If the press target was destroyed during the gesture, pressed is null and no click follows.
    GameObject* pressed = Alive(pointer->m_PressTarget) ? pointer->m_PressTarget : nullptr;
    EventDispatch::Send(pressed, pointer, EventDispatch::CallOf(EventKind::kPointerUp));
    // Press and release may hit different children: pressing a button's label and releasing over
    // its icon finds the same click handler from both and clicks. Releasing over another button
    // finds a different one and does not.
    GameObject* clickHandler = EventDispatch::FindHandlerUpward(target, EventKind::kPointerClick);
    // A click needs the release over the object whose click handler took the press.
    if (pressed != nullptr && pointer->m_ClickEligible && clickHandler != nullptr &&
        clickHandler == EventDispatch::FindHandlerUpward(pressed, EventKind::kPointerClick))
        EventDispatch::Send(clickHandler, pointer, EventDispatch::CallOf(EventKind::kPointerClick));
    // Drag end goes out last, after up and click, and only if a drag began and its target is still
    // alive.
    if (pointer->m_IsDragging && Alive(pointer->m_DragTarget))
        EventDispatch::Send(EventDispatch::FindHandlerUpward(pointer->m_DragTarget, EventKind::kDragEnd),
                            pointer, EventDispatch::CallOf(EventKind::kDragEnd));
    // The gesture state is cleared only after all callbacks have run, since their handlers receive
    // this same record and may read it.
    pointer->m_IsDragging = false;
    pointer->m_ClickEligible = false;
    pointer->m_PressTarget = nullptr;
    pointer->m_DragTarget = nullptr;
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

namespace RazezAraruz::EventSystems
{
GameObject* EventSystem::get_currentSelectedGameObject()
{
    // Returned as stored, without the Alive test, so the pointer may refer to an object that has
    // since been destroyed.
    return m_CurrentSelected;
}

// The same member list is included in three modes: declaring inside the struct, defining here, and
// registering below. A change to it takes effect in all three places.
#define SCRIPTING_MEMBERS_DEFINE EventSystem
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(EventSystem, kEventSystemsNamespace, "EventSystem", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kEventSystemMenuPath);
    // The stored settings; the first selection was once stored as "m_Selected".
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.members.inc"
}
