// The framework's image and the base of its components (UIEvents.h).

#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

// Registers the interface framework's image and its component base class, whose member list is
// expanded once to define the members and once more to register them.
SCRIPTING_IMAGE(RazezAraruz::kUIFileName)

namespace RazezAraruz::EventSystems
{
void UIComponent::HookBody() {}

// The bodies behind the list must already be declared by UIEvents.h, which expands the same list
// in declare mode.
#define SCRIPTING_MEMBERS_DEFINE UIComponent
#include "Managed/RazezAraruz.UI/EventSystem/UIComponent.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(UIComponent, kEventSystemsNamespace, "UIComponent", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/UIComponent.members.inc"
}
