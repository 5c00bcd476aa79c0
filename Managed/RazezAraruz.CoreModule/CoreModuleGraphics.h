#pragma once
// RazezAraruz.Graphics (CoreModuleGraphics.cpp): the static graphics calls scripts make. Texture
// conversion for now: one element of a texture drawn into another texture's element in that
// texture's format, refused (false, with the engine's message) where the device or the kinds do not
// allow it.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Graphics : scripting::Object
{
    SCRIPTING_OBJECT(Graphics, scripting::Object)
    // Element 0 of both.
    static bool ConvertTexture(Texture* src, Texture* dst);
    static bool ConvertTexture(Texture* src, std::int32_t srcElement, Texture* dst, std::int32_t dstElement);
};
} // namespace RazezAraruz
