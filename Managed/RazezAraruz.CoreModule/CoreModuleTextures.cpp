// The texture classes the script cache checks image-filter callbacks against: RazezAraruz.Texture
// and RazezAraruz.RenderTexture (declared in CoreModule.h), without members of their own yet.

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(RazezAraruz::Texture, "RazezAraruz", "Texture", RazezAraruz::kCoreModuleFileName) {}
SCRIPTING_CLASS(RazezAraruz::RenderTexture, "RazezAraruz", "RenderTexture", RazezAraruz::kCoreModuleFileName)
{
}
