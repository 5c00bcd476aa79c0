/*
 * Runs on/off toggles and the groups that keep their members exclusive. Clicks, submits and
 * property writes lead to SetIsOn, which stores the state, lets the group react, fades the check
 * graphic and then invokes the event. Group and toggle call each other: NotifyMemberOn turns the
 * other members off through their own SetIsOn, which asks the group again whether any member is
 * on. That exchange ends because a toggle stores its new state before it calls the group.
 * Membership follows enabling and disabling through JoinGroup, while m_Group itself is kept.
 */
#include "Managed/RazezAraruz.UI/Controls/UIToggles.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;
using EventSystems::UIEventRecord;

namespace
{
// A null object yields the text "null", so CheckMember can build its message even when it was
// given no toggle.
std::string TextOf(RazezAraruz::Object* object)
{
    std::string out = "null";
    if (object != nullptr)
        scripting::StringToUtf8(object->ToString(), out);
    return out;
}
} // namespace

void Toggle::Construct()
{
    // The event exists before the selectable's own construction runs.
    onValueChanged = ToggleChangedEvent::New();
    checkTransition = CheckTransition::Fade;
    Selectable::Construct();
}

ToggleChangedEvent* Toggle::get_onValueChanged()
{
    if (onValueChanged == nullptr)
        onValueChanged = ToggleChangedEvent::New();
    return onValueChanged;
}

void Toggle::set_group(ToggleGroup* value)
{
    JoinGroup(value, true);
    PlayCheckEffect(true);
}

void Toggle::SetIsOn(bool value, bool notify)
{
    // Besides saving work, this ends the calls between group and members: a member that is already
    // off returns here when the group turns it off.
    if (value == m_IsOn)
        return;
    // Stored before the group is asked, because AnyMemberOn reads this field. When B is turned on
    // while A is on, A's SetIsOn(false) finds B on and so lets A go off.
    m_IsOn = value;
    if (RazezAraruz::Object::IsAlive(m_Group) && IsOperational())
    {
        // The second half handles the last toggle being switched off: no member is on and the
        // group forbids that, so the state returns to on. The event below then carries true, not
        // the value asked for.
        if (m_IsOn || (!m_Group->AnyMemberOn() && !m_Group->get_allowSwitchOff()))
        {
            m_IsOn = true;
            m_Group->NotifyMemberOn(this);
        }
    }
    PlayCheckEffect(checkTransition == CheckTransition::None);
    if (notify)
    {
        UISystemProfilerApi::AddMarker(scripting::ConstantString(kToggleValueMarkerName), this);
        get_onValueChanged()->Invoke(m_IsOn);
    }
}

void Toggle::PlayCheckEffect(bool instant)
{
    if (!RazezAraruz::Object::IsAlive(checkGraphic))
        return;
    checkGraphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : kToggleCheckFadeSeconds, true);
}

// Moves this toggle from its present group to newGroup. With assign false only the member list
// changes: disabling passes null to leave the list yet keeps m_Group, and enabling passes m_Group
// to rejoin.
void Toggle::JoinGroup(ToggleGroup* newGroup, bool assign)
{
    ToggleGroup* previous = m_Group;
    if (RazezAraruz::Object::IsAlive(previous))
        previous->UnregisterMember(this);
    if (assign)
        m_Group = newGroup;
    // A toggle that is not operational gets the group assigned but is not listed; OnEnableOfToggle
    // registers it later.
    const bool joins = RazezAraruz::Object::IsAlive(newGroup);
    if (joins && IsOperational())
        newGroup->RegisterMember(this);
    // Comes after the registration, since NotifyMemberOn raises for a toggle that is not in the
    // list. Rejoining the same group is not announced, so enabling a toggle that is on does not
    // turn the others off here.
    if (joins && !RazezAraruz::Object::CompareBaseObjects(newGroup, previous) && m_IsOn && IsOperational())
        newGroup->NotifyMemberOn(this);
}

// Shared by click and submit, so both obey the same conditions and notify listeners.
void Toggle::FlipFromUser()
{
    if (!IsOperational() || !IsInteractable())
        return;
    SetIsOn(!m_IsOn, true);
}

void Toggle::HandlePointerClick(PointerEventRecord* record)
{
    if (record == nullptr || record->get_button() != PointerButton::Left)
        return;
    FlipFromUser();
}

void Toggle::HandleSubmit(UIEventRecord*)
{
    FlipFromUser();
}

void Toggle::OnEnableOfToggle()
{
    OnEnableOfSelectable();
    JoinGroup(m_Group, false);
    // Instant, so an enabled toggle shows its state at once instead of fading into it.
    PlayCheckEffect(true);
}

void Toggle::OnDisableOfToggle()
{
    JoinGroup(nullptr, false);
    OnDisableOfSelectable();
}

// Animation writes m_IsOn without calling SetIsOn, so the check graphic's alpha serves as the
// record of the previous state; an alpha of about 0 means off.
void Toggle::OnDidApplyAnimationPropertiesOfToggle()
{
    if (RazezAraruz::Object::IsAlive(checkGraphic) && checkGraphic->get_canvasRenderer() != nullptr)
    {
        const bool shownOn = !Mathf::Approximately(checkGraphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (m_IsOn != shownOn)
        {
            // Back to the stored value: the check graphic fades to it and the listeners hear it.
            m_IsOn = shownOn;
            // The two states differed, so !shownOn is the animated value. Without the line above,
            // SetIsOn would see no change and return: animated to on at alpha 0, the field goes
            // back to off and SetIsOn(true) then does the full change.
            SetIsOn(!shownOn, true);
        }
    }
    OnDidApplyAnimationPropertiesOfSelectable();
}

void ToggleGroup::Construct()
{
    m_Members = ToggleList::New();
}

ToggleGroup::ToggleList* ToggleGroup::Members()
{
    if (m_Members == nullptr)
        m_Members = ToggleList::New();
    return m_Members;
}

// The check keeps a toggle from being listed twice, which would make the group visit it twice.
void ToggleGroup::RegisterMember(Toggle* toggle)
{
    if (!Members()->Contains(toggle))
        Members()->Add(toggle);
}

void ToggleGroup::UnregisterMember(Toggle* toggle)
{
    Members()->Remove(toggle);
}

// Raises an ArgumentException for null or for a toggle outside the list, so NotifyMemberOn stops
// before it touches any member.
void ToggleGroup::CheckMember(Toggle* toggle)
{
    if (toggle == nullptr || !Members()->Contains(toggle))
    {
        const std::string message =
            "Toggle " + TextOf(toggle) + " is not part of ToggleGroup " + TextOf(this);
        scripting::Raise(
            scripting::ExceptionNew(scripting::ArgumentException::ManagedClass(), message.c_str()));
    }
}

void ToggleGroup::NotifyMemberOn(Toggle* toggle)
{
    CheckMember(toggle);
    ToggleList* members = Members();
    // By index with the count read every step: a listener may change the list.
    for (std::int32_t i = 0; i < members->GetCount(); ++i)
    {
        Toggle* member = members->GetItem(i);
        if (RazezAraruz::Object::CompareBaseObjects(member, toggle))
            continue;
        // Goes through the notifying setter, so a member that was on invokes its own event before
        // the toggle that caused this invokes its event.
        member->set_isOn(false);
    }
}

bool ToggleGroup::AnyMemberOn()
{
    ToggleList* members = Members();
    for (std::int32_t i = 0; i < members->GetCount(); ++i)
        if (members->GetItem(i)->get_isOn())
            return true;
    return false;
}

// Only records the group; the members are read later, as the sequence is walked.
ToggleGroup::ActiveMemberSequence* ToggleGroup::ActiveMembers()
{
    auto* sequence = static_cast<ActiveMemberSequence*>(
        scripting::ObjectNew(scripting::ManagedClassOf<ActiveMemberSequence>::Get()));
    sequence->m_Group = this;
    return sequence;
}

ToggleGroup::ActiveMemberEnumerator* ToggleGroup::ActiveMemberSequence::GetEnumerator()
{
    auto* walk = static_cast<ActiveMemberEnumerator*>(
        scripting::ObjectNew(scripting::ManagedClassOf<ActiveMemberEnumerator>::Get()));
    walk->m_Group = m_Group;
    // Must follow the assignment of m_Group, because Reset takes the list version from that group.
    walk->Reset();
    return walk;
}

Toggle* ToggleGroup::ActiveMemberEnumerator::get_Current()
{
    return m_Current;
}
void ToggleGroup::ActiveMemberEnumerator::Reset()
{
    m_Index = -1;
    m_Current = nullptr;
    // Remembers the list's version for MoveNext to compare. Toggles going on or off do not alter
    // it; joining or leaving does.
    m_Version = m_Group != nullptr ? m_Group->Members()->m_Version : 0;
}

// Advances to the next member that is on. For members off, on, off, on the first call stops at
// index 1, the second at index 3, and the third returns false.
bool ToggleGroup::ActiveMemberEnumerator::MoveNext()
{
    // Cleared first, so get_Current gives null once the walk has ended.
    m_Current = nullptr;
    if (m_Group == nullptr)
        return false;
    ToggleList* members = m_Group->Members();
    if (members->m_Version != m_Version)
        scripting::collections::RaiseCollectionModified();
    while (m_Index + 1 < members->GetCount())
    {
        m_Index += 1;
        Toggle* member = members->GetItem(m_Index);
        if (member != nullptr && member->get_isOn())
        {
            m_Current = member;
            return true;
        }
    }
    return false;
}

void ToggleGroup::SetAllMembersOff()
{
    const bool allowed = m_AllowSwitchOff;
    // Without this, the last member on would find no other one on and switch itself back on in
    // SetIsOn. The group's own setting is put back after the loop.
    m_AllowSwitchOff = true;
    ToggleList* members = Members();
    for (std::int32_t i = 0; i < members->GetCount(); ++i)
        members->GetItem(i)->set_isOn(false);
    m_AllowSwitchOff = allowed;
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(CheckTransition, kUINamespace, "CheckTransition", kUIFileName) {}

namespace RazezAraruz::UI
{
bool Toggle::get_isOn()
{
    return m_IsOn;
}

void Toggle::set_isOn(bool value)
{
    SetIsOn(value, true);
}

void Toggle::SetIsOnWithoutNotify(bool value)
{
    SetIsOn(value, false);
}

ToggleGroup* Toggle::get_group()
{
    return m_Group;
}

void Toggle::SetIsOnWithNotify(bool value)
{
    SetIsOn(value, true);
}

void Toggle::StartOfToggle()
{
    PlayCheckEffect(true);
}

#define SCRIPTING_MEMBERS_DEFINE Toggle
#include "Managed/RazezAraruz.UI/Controls/Toggle.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Toggle, kUINamespace, "Toggle", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kToggleMenuPath, kToggleMenuOrder);
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Toggle.members.inc"
    builder.Implements<ICanvasElement>();
}

namespace RazezAraruz::UI
{
bool ToggleGroup::get_allowSwitchOff()
{
    return m_AllowSwitchOff;
}

// Only stores the rule for later changes; a group with no member on is left as it is.
void ToggleGroup::set_allowSwitchOff(bool value)
{
    m_AllowSwitchOff = value;
}

// The nested walkers' rows, through names the row records can be spelt with.
using ToggleGroupActiveMemberEnumerator = ToggleGroup::ActiveMemberEnumerator;
using ToggleGroupActiveMemberSequence = ToggleGroup::ActiveMemberSequence;
// Each define names the type whose member list the next include expands; the registration blocks
// below include the lists again in register mode.
#define SCRIPTING_MEMBERS_DEFINE ToggleGroupActiveMemberEnumerator
#include "Managed/RazezAraruz.UI/Controls/ActiveMemberEnumerator.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ToggleGroupActiveMemberSequence
#include "Managed/RazezAraruz.UI/Controls/ActiveMemberSequence.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ToggleGroup
#include "Managed/RazezAraruz.UI/Controls/ToggleGroup.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(ToggleGroup, kUINamespace, "ToggleGroup", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kToggleGroupMenuPath, kToggleGroupMenuOrder);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/ToggleGroup.members.inc"
}

// Registered as private, sealed and nested, so managed code meets the walkers through their
// interfaces and not by name.
SCRIPTING_NESTED_CLASS(ToggleGroup::ActiveMemberSequence, ToggleGroup, "ActiveMemberSequence")
{
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/ActiveMemberSequence.members.inc"
}

SCRIPTING_NESTED_CLASS(ToggleGroup::ActiveMemberEnumerator, ToggleGroup, "ActiveMemberEnumerator")
{
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
    builder.Implements<scripting::IEnumerator>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/ActiveMemberEnumerator.members.inc"
}
