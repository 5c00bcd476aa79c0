// The input source and the input kit's source (InputSource.h).

#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"

#include <string>

#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
// Answers the input modules' queries. The base bodies pass each one straight to the static Input
// class. The kit's axis and button-down versions first ask KitPlayerFor for a player, and fall
// back to the base bodies when it returns null. The kit is looked up again on each such query and
// nothing is stored here, so a kit that becomes ready later is used from the next query on.
// OnEnableOfKit puts the component to work by making it the modules' override.
scripting::String* InputSource::get_compositionStringBody()
{
    return Input::get_compositionString();
}

std::int32_t InputSource::get_imeCompositionModeBody()
{
    return Input::get_imeCompositionMode();
}

void InputSource::set_imeCompositionModeBody(std::int32_t mode)
{
    Input::set_imeCompositionMode(mode);
}

Vector2 InputSource::get_compositionCursorPosBody()
{
    return Input::get_compositionCursorPos();
}

void InputSource::set_compositionCursorPosBody(Vector2 value)
{
    Input::set_compositionCursorPos(value);
}

bool InputSource::get_mousePresentBody()
{
    return Input::get_mousePresent();
}

bool InputSource::GetMouseButtonDownBody(std::int32_t button)
{
    return Input::GetMouseButtonDown(button);
}

bool InputSource::GetMouseButtonUpBody(std::int32_t button)
{
    return Input::GetMouseButtonUp(button);
}

bool InputSource::GetMouseButtonBody(std::int32_t button)
{
    return Input::GetMouseButton(button);
}

Vector2 InputSource::get_mousePositionBody()
{
    const Vector3 position = Input::get_mousePosition();
    return Vector2{position.x, position.y};
}

Vector2 InputSource::get_mouseScrollDeltaBody()
{
    return Input::get_mouseScrollDelta();
}

bool InputSource::get_touchSupportedBody()
{
    return Input::get_touchSupported();
}

std::int32_t InputSource::get_touchCountBody()
{
    return Input::get_touchCount();
}

Touch InputSource::GetTouchBody(std::int32_t index)
{
    return Input::GetTouch(index);
}

float InputSource::GetAxisRawBody(scripting::String* axisName)
{
    return Input::GetAxisRaw(axisName);
}

bool InputSource::GetButtonDownBody(scripting::String* buttonName)
{
    return Input::GetButtonDown(buttonName);
}

namespace
{
// Player 0 of a ready kit when the kit's map holds the name as an action; else null.
inputkit::Player* KitPlayerFor(scripting::String* name, std::string& action)
{
    // Readiness is tested before the players or the map are touched. A null name also ends here,
    // so it takes the engine path.
    inputkit::Kit& kit = inputkit::GetKit();
    if (!kit.IsReady() || name == nullptr)
        return nullptr;
    inputkit::PlayerCollection* players = kit.Players();
    inputkit::Player* player = players != nullptr ? players->GetPlayer(0) : nullptr;
    if (player == nullptr)
        return nullptr;
    // The name is converted only once a player is found. On the early returns action stays empty,
    // so callers may read it only when the result is not null.
    scripting::StringToUtf8(name, action);
    // Names outside the map are the engine's; asking the kit for them would only log a warning.
    return kit.Map().Find(action) != nullptr ? player : nullptr;
}
} // namespace

// A mapped name is answered by the kit alone: an axis at rest returns the kit's 0, and the
// engine's axis of the same name is not consulted.
float InputKitInputSource::GetAxisRawOfKit(scripting::String* axisName)
{
    std::string action;
    if (inputkit::Player* player = KitPlayerFor(axisName, action))
        return player->GetAxis(action);
    // Calls the base body directly. The virtual GetAxisRaw would dispatch on this object's class
    // again and could land back here.
    return GetAxisRawBody(axisName);
}

// As for the axis, the kit's false is final for a mapped name; the engine is asked only when
// KitPlayerFor returns null.
bool InputKitInputSource::GetButtonDownOfKit(scripting::String* buttonName)
{
    std::string action;
    if (inputkit::Player* player = KitPlayerFor(buttonName, action))
        return player->GetButtonDown(action);
    return GetButtonDownBody(buttonName);
}

void InputKitInputSource::OnEnableOfKit()
{
    GameObject* gameObject = get_gameObject();
    if (!Object::op_Implicit(gameObject))
        return;
    auto* modules = scripting::List<InputModuleBase*>::New();
    // Finds the modules present at this moment; one added later is not reached by this pass.
    gameObject->GetComponents<InputModuleBase>(modules);
    // Destroyed modules are skipped. The setter is a plain store, so an override set earlier is
    // replaced, and of two such sources on one object the last enabled wins.
    for (std::int32_t i = 0; i < modules->m_Size; ++i)
        if (InputModuleBase* module = modules->Data()[i]; Object::op_Implicit(module))
            module->set_inputSourceOverride(this);
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

namespace RazezAraruz::EventSystems
{
// The same member list is read in the header to declare, here to define and below to register, so
// a change to it affects all three.
#define SCRIPTING_MEMBERS_DEFINE InputSource
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(InputSource, kEventSystemsNamespace, "InputSource", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.members.inc"
}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE InputKitInputSource
#include "Managed/RazezAraruz.UI/EventSystem/InputKitInputSource.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(InputKitInputSource, kEventSystemsNamespace, "InputKitInputSource", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/InputKitInputSource.members.inc"
}
