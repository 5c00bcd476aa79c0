#pragma once
// The kinds the managed GameObject and Component members take (the slot layout of the component fast
// path is CoreModule.h's). The classes themselves are declared in CoreModule.h; their members are thin
// callers of internal calls (CoreModuleGameObject.cpp).
//
// Threads: the main thread, as every scene-graph member.

#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/RuntimeLayout.h"

namespace RazezAraruz
{
// The managed PrimitiveType values (the engine creates nothing for any other value).
enum class PrimitiveType : std::int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};

// The managed SendMessageOptions values. The engine sends the same way for both: a missing receiver
// is never an error.
enum class SendMessageOptions : std::int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::PrimitiveType>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::SendMessageOptions>
{
    static ::scripting::ClassRecord* Get();
};
