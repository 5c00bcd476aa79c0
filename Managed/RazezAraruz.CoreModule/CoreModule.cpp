#include "Managed/RazezAraruz.CoreModule/CoreModule.h"

#include "ScriptingRuntime/Registration.h"

// m_CachedPtr's offset is checked where the layout is known, at registration (see the tests).
static_assert(sizeof(void*) == scripting::kIntPtrSize);

using namespace RazezAraruz;

// Assembly index 0 of the player: known to the runtime, holds no classes (they are in the modules).
SCRIPTING_IMAGE(kEngineImageFileName)

SCRIPTING_CLASS(RazezAraruz::Object, "RazezAraruz", "Object", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Field<&Object::m_CachedPtr>("m_CachedPtr", scripting::kFieldPrivate);
}
SCRIPTING_CLASS(RazezAraruz::Component, "RazezAraruz", "Component", kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::Behaviour, "RazezAraruz", "Behaviour", kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::MonoBehaviour, "RazezAraruz", "MonoBehaviour", kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::ScriptableObject, "RazezAraruz", "ScriptableObject", kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::GameObject, "RazezAraruz", "GameObject", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
}
// RazezAraruz.Transform registers with its members in CoreModuleTransform.cpp.
SCRIPTING_CLASS(RazezAraruz::DurezException, "RazezAraruz", "DurezException", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
}
