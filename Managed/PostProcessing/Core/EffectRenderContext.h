#pragma once
// Vantorel.Post.EffectRenderContext ("PostProcessing.dll"): what every effect renderer receives while
// the layer records a frame. Its frame state is declared with the context's set-up
// (EffectRenderContext.cpp).
//
// Threads: main thread only.

#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct EffectRenderContext : scripting::Object
{
    SCRIPTING_OBJECT(EffectRenderContext, scripting::Object)
};
} // namespace Vantorel::Post
