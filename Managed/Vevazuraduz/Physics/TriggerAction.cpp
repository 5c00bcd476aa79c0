// TriggerAction, its action settings and their event (see TriggerAction.h).

#include "Managed/Vevazuraduz/Physics/TriggerAction.h"

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vevazuraduz
{
namespace
{
namespace RA = RazezAraruz;

bool Alive(RA::Object* object)
{
    return RA::Object::op_Implicit(object);
}
ActionEvent* NewActionEvent()
{
    auto* event = static_cast<ActionEvent*>(scripting::ObjectNew(ActionEvent::ManagedClass()));
    if (event != nullptr)
        event->ConstructAction();
    return event;
}
// The game object of a component, or null for a null or destroyed one.
RA::GameObject* ObjectOf(RA::Component* component)
{
    return Alive(component) ? component->get_gameObject() : nullptr;
}
} // namespace

// ---- ActionEvent

void ActionEvent::ConstructAction()
{
    Construct();
}

// ---- ActionSettings

void ActionSettings::Construct(ActionKind kind)
{
    m_ActionKind = kind;
    m_TargetObject = nullptr;
    m_PriorityBoost = 0;
    m_StartTime = 0.0f;
    m_StartTimeMode = StartTimeMode::FromStart;
    m_Event = NewActionEvent();
}

void ActionSettings::Invoke()
{
    RA::Object* target = m_TargetObject;
    if (Alive(target))
    {
        auto* go =
            static_cast<RA::GameObject*>(scripting::ObjectIsInstance(target, RA::GameObject::ManagedClass()));
        auto* beh =
            static_cast<RA::Behaviour*>(scripting::ObjectIsInstance(target, RA::Behaviour::ManagedClass()));
        if (beh != nullptr)
            go = beh->get_gameObject();
        switch (m_ActionKind)
        {
            case ActionKind::PriorityBoost:
                if (go != nullptr)
                {
                    if (auto* camera = go->GetComponent<VirtualCameraBase>(); Alive(camera))
                    {
                        IVirtualCamera* asCamera = camera->AsInterface();
                        asCamera->SetPriority(asCamera->Priority() + m_PriorityBoost);
                        camera->MoveToFrontOfPriorityGroup();
                    }
                }
                break;
            case ActionKind::Activate:
                if (go != nullptr)
                {
                    go->SetActive(true);
                    if (auto* camera = go->GetComponent<VirtualCameraBase>(); Alive(camera))
                        camera->MoveToFrontOfPriorityGroup();
                }
                break;
            case ActionKind::Deactivate:
                if (go != nullptr)
                    go->SetActive(false);
                break;
            case ActionKind::Enable:
            case ActionKind::Disable:
                if (beh != nullptr)
                    beh->set_enabled(m_ActionKind == ActionKind::Enable);
                break;
            case ActionKind::Play:
                if (go != nullptr)
                {
                    if (auto* director = go->GetComponent<RA::Playables::PlayableDirector>(); Alive(director))
                    {
                        double time = m_StartTime;
                        switch (m_StartTimeMode)
                        {
                            case StartTimeMode::FromStart:
                                break;
                            case StartTimeMode::FromEnd:
                                time = director->get_duration() - m_StartTime;
                                break;
                            case StartTimeMode::BeforeNow:
                                time = director->get_time() - m_StartTime;
                                break;
                            case StartTimeMode::AfterNow:
                                time = director->get_time() + m_StartTime;
                                break;
                        }
                        director->set_time(time);
                        director->Play();
                    }
                    else if (auto* animation = go->GetComponent<RA::Animation>(); Alive(animation))
                    {
                        animation->Play();
                    }
                }
                break;
            case ActionKind::Stop:
                if (go != nullptr)
                {
                    if (auto* director = go->GetComponent<RA::Playables::PlayableDirector>(); Alive(director))
                        director->Stop();
                    else if (auto* animation = go->GetComponent<RA::Animation>(); Alive(animation))
                        animation->Stop();
                }
                break;
            case ActionKind::EventOnly:
                break;
        }
    }
    if (m_Event != nullptr)
        m_Event->Invoke();
}

// ---- TriggerAction

void TriggerAction::Construct()
{
    m_LayerFilter = RA::LayerMask::FromInt(1);
    m_RequiredTag = scripting::StringNew("");
    m_ExcludedTag = scripting::StringNew("");
    m_SkipCount = 0;
    m_Repeat = true;
    m_EnterAction.Construct(ActionKind::EventOnly);
    m_ExitAction.Construct(ActionKind::EventOnly);
    m_ActiveTriggerObjects = GameObjectList::New();
}

bool TriggerAction::Filter(RA::GameObject* other)
{
    if (!get_enabled() || !Alive(other))
        return false;
    const std::int32_t layer = ((other->get_layer() % 32) + 32) % 32;
    if ((m_LayerFilter.get_value() & (std::int32_t(1) << layer)) == 0)
        return false;
    if (scripting::StringLength(m_RequiredTag) > 0 && !other->CompareTag(m_RequiredTag))
        return false;
    if (scripting::StringLength(m_ExcludedTag) > 0 && other->CompareTag(m_ExcludedTag))
        return false;
    return true;
}

void TriggerAction::InternalDoTriggerEnter(RA::GameObject* other)
{
    if (!Filter(other))
        return;
    // Below -1 every entry is alike, so the count stops at -2: counting on would overflow.
    if (m_SkipCount > -2)
        --m_SkipCount;
    if (m_SkipCount >= 0)
        return;
    if (m_SkipCount < -1 && !m_Repeat)
        return;
    if (m_ActiveTriggerObjects == nullptr)
        m_ActiveTriggerObjects = GameObjectList::New();
    if (!m_ActiveTriggerObjects->Contains(other))
        m_ActiveTriggerObjects->Add(other);
    m_EnterAction.Invoke();
}

void TriggerAction::InternalDoTriggerExit(RA::GameObject* other)
{
    if (m_ActiveTriggerObjects == nullptr || other == nullptr || !m_ActiveTriggerObjects->Contains(other))
        return;
    m_ActiveTriggerObjects->Remove(other);
    if (get_enabled())
        m_ExitAction.Invoke();
}

void TriggerAction::OnTriggerEnter(RA::Collider* other)
{
    InternalDoTriggerEnter(ObjectOf(other));
}
void TriggerAction::OnTriggerExit(RA::Collider* other)
{
    InternalDoTriggerExit(ObjectOf(other));
}
void TriggerAction::OnCollisionEnter(RA::Collision* collision)
{
    if (collision != nullptr)
        InternalDoTriggerEnter(collision->get_gameObject());
}
void TriggerAction::OnCollisionExit(RA::Collision* collision)
{
    if (collision != nullptr)
        InternalDoTriggerExit(collision->get_gameObject());
}
void TriggerAction::OnTriggerEnter2D(RA::Collider2D* other)
{
    InternalDoTriggerEnter(ObjectOf(other));
}
void TriggerAction::OnTriggerExit2D(RA::Collider2D* other)
{
    InternalDoTriggerExit(ObjectOf(other));
}
void TriggerAction::OnCollisionEnter2D(RA::Collision2D* collision)
{
    if (collision != nullptr)
        InternalDoTriggerEnter(collision->get_gameObject());
}
void TriggerAction::OnCollisionExit2D(RA::Collision2D* collision)
{
    if (collision != nullptr)
        InternalDoTriggerExit(collision->get_gameObject());
}
void TriggerAction::OnEnable() {}

#define SCRIPTING_MEMBERS_DEFINE ActionEvent
#include "Managed/Vevazuraduz/Physics/ActionEvent.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ActionSettings
#include "Managed/Vevazuraduz/Physics/ActionSettings.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TriggerAction
#include "Managed/Vevazuraduz/Physics/TriggerAction.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::ActionKind, Vevazuraduz::kVevazuraduzNamespace, "ActionKind",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("EventOnly", 0);
    builder.Value("PriorityBoost", 1);
    builder.Value("Activate", 2);
    builder.Value("Deactivate", 3);
    builder.Value("Enable", 4);
    builder.Value("Disable", 5);
    builder.Value("Play", 6);
    builder.Value("Stop", 7);
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::StartTimeMode, Vevazuraduz::kVevazuraduzNamespace, "StartTimeMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("FromStart", 0);
    builder.Value("FromEnd", 1);
    builder.Value("BeforeNow", 2);
    builder.Value("AfterNow", 3);
}
SCRIPTING_CLASS(Vevazuraduz::ActionEvent, Vevazuraduz::kVevazuraduzNamespace, "ActionEvent",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/ActionEvent.members.inc"
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::ActionSettings, Vevazuraduz::kVevazuraduzNamespace, "ActionSettings",
                     Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/ActionSettings.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::TriggerAction, Vevazuraduz::kVevazuraduzNamespace, "TriggerAction",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Physics/TriggerAction.members.inc"
}
