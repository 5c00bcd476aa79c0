#pragma once
// The managed core module, "RazezAraruz.CoreModule.dll": the engine's base classes as managed
// classes (Object, Component, Behaviour, MonoBehaviour, ScriptableObject, GameObject, Transform,
// DurezException) and, in CoreModuleClasses.cpp and PlayerLoopTypes.cpp, every class and method
// the engine's core class table requires, so that table resolves without an error line. The image
// "RazezAraruz.dll" (assembly index 0) is declared here without classes.
//
// The bodies are the least ones: methods that answer give the neutral answer (no attributes,
// execution order 0, quitting allowed), notifications do nothing, and exception text carries no
// stack trace. The managed layer fills them in place.
//
// Linking: the classes register themselves from static initialisers, so a program takes the whole
// module: link the area's closure (`engine_link_areas(<target> ManagedCoreModule)`, an OBJECT
// library) rather than an archive of it, or the linker drops the registrars. A program that links it
// must not register classes of its own under the same names in "RazezAraruz.CoreModule.dll".
//
// Threads: registration runs before main; the managed methods run on attached threads.

#include <cstdint>

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace RazezAraruz
{
inline constexpr const char* kCoreModuleFileName = "RazezAraruz.CoreModule.dll";
inline constexpr const char* kEngineImageFileName = "RazezAraruz.dll";

// RazezAraruz.Object: the wrapper of a native engine object. m_CachedPtr (the native object, or null
// once it is gone) is the first field, at the kit's first-field offset.
struct Object : scripting::Object
{
    SCRIPTING_OBJECT(Object, scripting::Object)
    void* m_CachedPtr;
};

struct Component : Object
{
    SCRIPTING_OBJECT(Component, Object)
};

struct Behaviour : Component
{
    SCRIPTING_OBJECT(Behaviour, Component)
};

struct MonoBehaviour : Behaviour
{
    SCRIPTING_OBJECT(MonoBehaviour, Behaviour)
};

struct ScriptableObject : Object
{
    SCRIPTING_OBJECT(ScriptableObject, Object)
};

struct GameObject : Object
{
    SCRIPTING_OBJECT(GameObject, Object)
};

struct Transform : Component
{
    SCRIPTING_OBJECT(Transform, Component)
};

// RazezAraruz.DurezException: the engine's own managed exception (message constructor).
struct DurezException : scripting::Exception
{
    SCRIPTING_OBJECT(DurezException, scripting::Exception)
};

// Assumes the kit's layout: the header, then the first field.
inline constexpr std::size_t kCachedPtrOffset = scripting::kFirstFieldOffset;
} // namespace RazezAraruz
