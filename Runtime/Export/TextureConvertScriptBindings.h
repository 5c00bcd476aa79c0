#pragma once
// The internal call behind RazezAraruz.Graphics.ConvertTexture (TextureConvertScriptBindings.cpp):
// declared here so the Graphics table's entries, listed with the other Graphics natives, can name it.
//
// Threads: main thread only (the managed caller's).

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The engine's conversion of the source texture's element into the destination's; a null or
// destroyed wrapper, or one of an object that is not a texture, is passed as no texture, which the
// conversion refuses with its message (false).
bool Graphics_ConvertTexture_Full(ScriptingObjectPtr src, int32_t srcElement, ScriptingObjectPtr dst,
                                  int32_t dstElement);
