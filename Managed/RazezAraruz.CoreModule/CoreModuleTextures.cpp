// The texture classes the script cache checks image-filter callbacks against (RazezAraruz.Texture
// and RazezAraruz.RenderTexture, declared in CoreModule.h) and the records of Texture2D and Sprite
// (CoreModuleTextures.h), without members of their own yet.

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(RazezAraruz::Texture, "RazezAraruz", "Texture", RazezAraruz::kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::RenderTexture, "RazezAraruz", "RenderTexture", RazezAraruz::kCoreModuleFileName)
{
}
SCRIPTING_CLASS(RazezAraruz::Texture2D, "RazezAraruz", "Texture2D", RazezAraruz::kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::Sprite, "RazezAraruz", "Sprite", RazezAraruz::kCoreModuleFileName) {}
