// RazezAraruz.Time and RazezAraruz.Input as thin callers of their internal calls.

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// Carries input structures across the internal-call boundary by address, since the calls take
// pointers to them. A getter passes a value-initialised local for the engine side to fill, then
// returns it by value; the setter passes the address of its own parameter. The rest expands the
// member tables of Time, Touch and Input, first to define their members and then to register the
// classes with the scripting runtime.
Vector3 Input::get_mousePosition()
{
    Vector3 value{};
    RazezAraruz::Input::s_INTERNAL_get_mousePosition(&value);
    return value;
}
Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value{};
    RazezAraruz::Input::s_INTERNAL_get_mouseScrollDelta(&value);
    return value;
}
Vector3 Input::get_acceleration()
{
    Vector3 value{};
    RazezAraruz::Input::s_INTERNAL_get_acceleration(&value);
    return value;
}
Touch Input::GetTouch(std::int32_t index)
{
    Touch touch{};
    RazezAraruz::Input::s_INTERNAL_CALL_GetTouch(index, &touch);
    // The caller gets its own copy of the record, so a Touch kept past this call does not follow
    // later changes to that finger.
    return touch;
}
Vector2 Input::get_compositionCursorPos()
{
    Vector2 value{};
    RazezAraruz::Input::s_INTERNAL_get_compositionCursorPos(&value);
    return value;
}
void Input::set_compositionCursorPos(Vector2 value)
{
    RazezAraruz::Input::s_INTERNAL_set_compositionCursorPos(&value);
}
// The macro chooses what the included table expands to: definitions here, registration further
// down. One row feeds both, so a member is added or changed in the table.
#define SCRIPTING_MEMBERS_DEFINE Time
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Touch
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouch.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Touch, "RazezAraruz", "Touch", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTouch.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Time, "RazezAraruz", "Time", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Input
#include "Managed/RazezAraruz.CoreModule/CoreModuleInput.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Input, "RazezAraruz", "Input", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleInput.members.inc"
}
