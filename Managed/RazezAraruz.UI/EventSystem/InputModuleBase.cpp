// The input module base (InputModuleBase.h).

#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
BaseEventData* InputModuleBase::GetUIEventRecord()
{
    if (m_UIRecord == nullptr)
        m_UIRecord = BaseEventData::New(m_EventSystem);
    m_UIRecord->ResetUsed();
    return m_UIRecord;
}

void InputModuleBase::OnEnableBody()
{
    m_EventSystem = get_gameObject()->GetComponent<EventSystem>();
    if (!Object::op_Implicit(m_EventSystem))
        scripting::RaiseNullReference();
    m_EventSystem->RefreshModules();
}

void InputModuleBase::OnDisableBody()
{
    if (!Object::op_Implicit(m_EventSystem))
        scripting::RaiseNullReference();
    m_EventSystem->RefreshModules();
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

SCRIPTING_CLASS(InputModuleBase, kEventSystemsNamespace, "InputModuleBase", kUIFileName)
{
    builder.Attribute<RequiresComponents>(EventSystem::ManagedClass());
    SCRIPTING_FIELD(m_EventSystem, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_UIRecord, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_OVERRIDE(InputModuleVirtuals, ProcessFrame, ProcessFrameBody,
                       scripting::kMethodPublic | scripting::kMethodAbstract);
    SCRIPTING_OVERRIDE(InputModuleVirtuals, IsPointerOverObject, IsPointerOverObjectBody);
    SCRIPTING_OVERRIDE(InputModuleVirtuals, WantsActivation, WantsActivationBody);
    SCRIPTING_OVERRIDE(InputModuleVirtuals, Deactivate, NothingBody);
    SCRIPTING_OVERRIDE(InputModuleVirtuals, Activate, NothingBody);
    SCRIPTING_OVERRIDE(InputModuleVirtuals, Tick, NothingBody);
    SCRIPTING_OVERRIDE(InputModuleVirtuals, IsSupported, IsSupportedBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnEnable, OnEnableBody);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnDisable, OnDisableBody);
    SCRIPTING_METHOD(GetUIEventRecord);
    SCRIPTING_METHOD(get_eventSystem);
}
