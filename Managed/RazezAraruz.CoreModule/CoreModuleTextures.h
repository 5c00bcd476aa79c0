#pragma once
// The texture classes (CoreModuleTextures.cpp; Mesh's record is in CoreModuleClasses.cpp): Texture and
// RenderTexture (image-filter callbacks take RenderTextures), and the class records of the engine
// types that game fields name while their members wait, Texture2D and Sprite. No members yet: a field
// of these types resolves and holds the wrapper.

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Texture : Object
{
    SCRIPTING_OBJECT(Texture, Object)
};

struct RenderTexture : Texture
{
    SCRIPTING_OBJECT(RenderTexture, Texture)
};

struct Texture2D : Texture
{
    SCRIPTING_OBJECT(Texture2D, Texture)
};

struct Sprite : Object
{
    SCRIPTING_OBJECT(Sprite, Object)
};
} // namespace RazezAraruz
