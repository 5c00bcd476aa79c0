// The input module base (InputModuleBase.h).

#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
namespace
{
// Holds what input modules have in common: choosing an input source, reusing event records,
// turning axis values into directions and tracking what the pointer hovers. OnEnableBody binds
// m_EventSystem, which OnDisableBody and newly made records rely on. Each module keeps one move
// record and one plain record and hands them out again, so a caller must finish with a record
// before asking for the next. UpdateHover depends most on order: it sends exits, switches the
// entered object, then sends enters, and keeps the record's hover chain in step.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// The first source of exactly the base class on the game object; null when there is none.
InputSource* FindPlainSource(GameObject* gameObject)
{
    auto* sources = scripting::List<InputSource*>::New();
    gameObject->GetComponents<InputSource>(sources);
    for (std::int32_t i = 0; i < sources->m_Size; ++i)
    {
        InputSource* source = sources->Data()[i];
        // Compares the class itself, so a source of a derived class on the same object is passed
        // over.
        if (Alive(source) && source->m_Class == InputSource::ManagedClass())
            return source;
    }
    return nullptr;
}
} // namespace

void InputModuleBase::Construct()
{
    m_HitCache = scripting::List<RaycastResult>::New();
}

// Tries the override first, then the kept default, then a plain source on the game object, and
// adds a new component as the last resort.
InputSource* InputModuleBase::get_inputSource()
{
    if (Alive(m_InputSourceOverride))
        return m_InputSourceOverride;
    // Looked up once; looked up again only when the kept one was destroyed.
    if (!Alive(m_DefaultInputSource))
    {
        GameObject* gameObject = get_gameObject();
        m_DefaultInputSource = FindPlainSource(gameObject);
        if (m_DefaultInputSource == nullptr)
            m_DefaultInputSource = gameObject->AddComponent<InputSource>();
    }
    return m_DefaultInputSource;
}

MoveEventRecord* InputModuleBase::GetMoveEventRecordBody(float x, float y, float deadZone)
{
    if (m_MoveRecord == nullptr)
        m_MoveRecord = MoveEventRecord::New(m_EventSystem);
    // The same record was already out with an earlier event, so its used state is reset before
    // every reuse.
    m_MoveRecord->ResetUsed();
    m_MoveRecord->set_rawMove(Vector2{x, y});
    m_MoveRecord->set_direction(ClassifyMove(x, y, deadZone));
    return m_MoveRecord;
}

UIEventRecord* InputModuleBase::GetUIEventRecordBody()
{
    if (m_UIRecord == nullptr)
        m_UIRecord = UIEventRecord::New(m_EventSystem);
    m_UIRecord->ResetUsed();
    return m_UIRecord;
}

void InputModuleBase::OnEnableBody()
{
    // Looked up anew on each enable and kept for the disable, which has to notify the same event
    // system. The module cannot work without one on its own object, hence the raise.
    m_EventSystem = get_gameObject()->GetComponent<EventSystem>();
    if (!Alive(m_EventSystem))
        scripting::RaiseNullReference();
    m_EventSystem->RefreshModules();
}

void InputModuleBase::OnDisableBody()
{
    if (!Alive(m_EventSystem))
        scripting::RaiseNullReference();
    m_EventSystem->RefreshModules();
}

// Takes the first hit whose object still lives, so the list must already be in order of
// preference. A null list, or one with no live object, gives an empty result.
RaycastResult InputModuleBase::FirstValidHit(scripting::List<RaycastResult>* hits)
{
    if (hits != nullptr)
        for (std::int32_t i = 0; i < hits->m_Size; ++i)
            if (Alive(hits->Data()[i].get_gameObject()))
                return hits->Data()[i];
    return RaycastResult{};
}

NavigationDirection InputModuleBase::ClassifyMove(float x, float y, float deadZone)
{
    // Squares are compared to spare the root: 0.3 and 0.4 with a dead zone of 0.6 give 0.25 <
    // 0.36, so None.
    if (x * x + y * y < deadZone * deadZone)
        return NavigationDirection::None;
    const float ax = x < 0.0f ? -x : x;
    const float ay = y < 0.0f ? -y : y;
    // The larger axis wins: -0.8 and 0.5 give Left. A tie goes to the vertical axis, so 0.5 and
    // 0.5 give Up.
    if (ax > ay)
        return x > 0.0f ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0.0f ? NavigationDirection::Up : NavigationDirection::Down;
}

// Walks up from the first object and looks for each step in the second one's line of parents, so
// the match is the deepest shared one. An object counts as its own ancestor: a panel and a button
// inside it give the panel. Separate hierarchies give null.
GameObject* InputModuleBase::CommonAncestor(GameObject* a, GameObject* b)
{
    if (!Alive(a) || !Alive(b))
        return nullptr;
    for (Transform* first = a->get_transform(); Alive(first); first = first->get_parent())
        for (Transform* second = b->get_transform(); Alive(second); second = second->get_parent())
            if (first == second)
                return first->get_gameObject();
    return nullptr;
}

void InputModuleBase::UpdateHover(PointerEventRecord* record, GameObject* newTarget)
{
    if (record == nullptr)
        scripting::RaiseNullReference();
    scripting::List<GameObject*>* chain = record->get_hoverChain();
    if (!Alive(newTarget) || !Alive(record->get_enteredObject()))
    {
        // The size is read at every step: a receiver may change the chain.
        for (std::int32_t i = 0; i < chain->m_Size; ++i)
            EventDispatch::Send(chain->Data()[i], record, EventDispatch::pointerExitCall);
        chain->Clear();
        if (!Alive(newTarget))
        {
            record->set_enteredObject(nullptr);
            return;
        }
    }
    // After the branch above with a live new target, this is null or destroyed and the chain is
    // empty; no exits follow, and enters go all the way to the top.
    GameObject* entered = record->get_enteredObject();
    if (entered == newTarget)
        return;

    // Shared ancestors stay hovered and get neither event. Moving from Panel/A to Panel/B sends an
    // exit to A and an enter to B, and nothing to Panel.
    GameObject* root = CommonAncestor(entered, newTarget);
    Transform* rootTransform = root != nullptr ? root->get_transform() : nullptr;
    if (Alive(entered))
        for (Transform* walk = entered->get_transform(); Alive(walk); walk = walk->get_parent())
        {
            if (rootTransform != nullptr && walk == rootTransform)
                break;
            GameObject* left = walk->get_gameObject();
            EventDispatch::Send(left, record, EventDispatch::pointerExitCall);
            chain->Remove(left);
        }

    // Set between the two walks, so exit receivers still see the old object in the record and
    // enter receivers already see the new one.
    record->set_enteredObject(newTarget);
    for (Transform* walk = newTarget->get_transform(); Alive(walk) && walk != rootTransform;
         walk = walk->get_parent())
    {
        GameObject* reached = walk->get_gameObject();
        EventDispatch::Send(reached, record, EventDispatch::pointerEnterCall);
        chain->Add(reached);
    }
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

namespace RazezAraruz::EventSystems
{
void InputModuleBase::ProcessFrameBody() {}

bool InputModuleBase::IsPointerOverObjectBody(std::int32_t)
{
    return false;
}

// By default a module wants to be active whenever its component is active and enabled, whatever
// the input is.
bool InputModuleBase::WantsActivationBody()
{
    return get_isActiveAndEnabled();
}

void InputModuleBase::NothingBody() {}

#define SCRIPTING_MEMBERS_DEFINE InputModuleBase
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(InputModuleBase, kEventSystemsNamespace, "InputModuleBase", kUIFileName)
{
    // Goes with OnEnableBody, which raises when the game object has no event system.
    builder.Attribute<RequiresComponents>(EventSystem::ManagedClass());

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.members.inc"
}
