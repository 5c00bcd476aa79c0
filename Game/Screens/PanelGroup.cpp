// Panel groups and contact relays (PanelGroup.h).

#include "Game/Screens/PanelGroup.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// The base runs first, then the list is made. The other methods and get_ChildCount use m_Children
// without a null test, so Construct has to come before all of them.
void PanelGroup::Construct()
{
    EventBehaviour::Construct();
    m_Children = scripting::List<MenuPanel*>::New();
}

void PanelGroup::AddChild(MenuPanel* panel)
{
    if (panel == nullptr)
        return;
    // The group calls Start itself, before the panel is listed. Nothing here looks for duplicates,
    // so adding a panel twice starts it twice and lists it twice.
    panel->Start();
    m_Children->Add(panel);
}

void PanelGroup::RemoveChild(MenuPanel* panel, bool keep)
{
    if (panel == nullptr)
        return;
    // The null test above lets a destroyed panel through. This one keeps Hide from being called on
    // it, while the removal below still takes it off the list.
    if (RazezAraruz::Object::op_Implicit(panel))
        panel->Hide();
    if (!keep)
        m_Children->Remove(panel);
}

void PanelGroup::RemoveAllChildren()
{
    // Passing keep as true leaves the list unchanged during the walk, so the indices stay valid;
    // Clear then drops all entries at once. Three children are hidden as 2, 1, 0, and an empty
    // list starts at -1 and skips the loop.
    for (std::int32_t i = m_Children->GetCount() - 1; i >= 0; --i)
        RemoveChild(m_Children->GetItem(i), true);
    m_Children->Clear();
}

void CollisionEventRelay::Construct()
{
    // The handlers raise these events without null tests, so each must exist before the first
    // contact message arrives.
    m_AnyA = ContactEvent::New();
    m_A1 = ContactEvent::New();
    m_A2 = ContactEvent::New();
    m_A3 = ContactEvent::New();
    m_AnyB = CollisionEvent::New();
    m_B1 = CollisionEvent::New();
    m_B2 = CollisionEvent::New();
    m_B3 = CollisionEvent::New();
}

void CollisionEventRelay::Start()
{
    m_Cached = get_transform();
}

void CollisionEventRelay::OnTriggerEnter(RazezAraruz::Component* other)
{
    m_AnyA->Raise(other);
    m_A1->Raise(other);
}

void CollisionEventRelay::OnTriggerStay(RazezAraruz::Component* other)
{
    m_AnyA->Raise(other);
    m_A2->Raise(other);
}

void CollisionEventRelay::OnTriggerExit(RazezAraruz::Component* other)
{
    // No shared event is raised here: a listener on AnyA alone hears contacts begin and last but
    // not end.
    m_A3->Raise(other);
}

void CollisionEventRelay::OnCollisionEnter(scripting::Object* collision)
{
    m_AnyB->Raise(collision);
    m_B1->Raise(collision);
}

void CollisionEventRelay::OnCollisionStay(scripting::Object* collision)
{
    m_AnyB->Raise(collision);
    m_B2->Raise(collision);
}

void CollisionEventRelay::OnCollisionExit(scripting::Object* collision)
{
    m_B3->Raise(collision);
}
} // namespace Game

using Game::CollisionEventRelay;
using Game::CollisionEventRelay2D;
using Game::PanelGroup;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PanelGroup
#include "Game/Screens/PanelGroup.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CollisionEventRelay
#include "Game/Screens/CollisionEventRelay.members.inc"
} // namespace Game

SCRIPTING_CLASS(PanelGroup, Game::kGameNamespace, "PanelGroup", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/PanelGroup.members.inc"
}

SCRIPTING_CLASS(CollisionEventRelay, Game::kGameNamespace, "CollisionEventRelay", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CollisionEventRelay.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE CollisionEventRelay2D
#include "Game/Screens/CollisionEventRelay2D.members.inc"
} // namespace Game

SCRIPTING_CLASS(CollisionEventRelay2D, Game::kGameNamespace, "CollisionEventRelay2D", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/CollisionEventRelay2D.members.inc"
}
