#pragma once
// Class records of the engine types that game fields name while their members wait: Texture2D (below
// Texture, declared with RenderTexture in CoreModule.h) and Sprite. Mesh's record is in
// CoreModuleClasses.cpp. No members yet: a field of these types resolves and holds the wrapper.

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"

namespace RazezAraruz
{
struct Texture2D : Texture
{
    SCRIPTING_OBJECT(Texture2D, Texture)
};

struct Sprite : Object
{
    SCRIPTING_OBJECT(Sprite, Object)
};
} // namespace RazezAraruz
