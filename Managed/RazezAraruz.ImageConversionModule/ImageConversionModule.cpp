// RazezAraruz.ImageConversion: one internal call per member (see ImageConversionModule.h).

#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{

// The same member list is included three times under different macros: it declares the members in
// the class, defines them here and registers them below, so the three cannot drift apart.
#define SCRIPTING_MEMBERS_DEFINE ImageConversion
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversion.members.inc"
scripting::Array* ImageConversion::EncodeToJPG(Texture2D* tex)
{
    // Goes through the two-argument overload, so the default quality of 75 takes the same path as
    // an explicit one.
    return EncodeToJPG(tex, kDefaultJpgQuality);
}
bool ImageConversion::LoadImage(Texture2D* tex, scripting::Array* data)
{
    return LoadImage(tex, data, false);
}
scripting::Array* ImageConversion::EncodeToPNG(Texture2D* tex)
{
    return s_EncodeToPNG(tex);
}
scripting::Array* ImageConversion::EncodeToJPG(Texture2D* tex, std::int32_t quality)
{
    return s_EncodeToJPG(tex, quality);
}
bool ImageConversion::LoadImage(Texture2D* tex, scripting::Array* data, bool markNonReadable)
{
    // The untyped array is viewed as an array of bytes, because the slot's signature takes
    // System.Byte[].
    return s_LoadImage(tex, scripting::AsArrayOf<std::uint8_t>(data), markNonReadable);
}
} // namespace RazezAraruz

using RazezAraruz::ImageConversion;
using RazezAraruz::Texture2D;

SCRIPTING_IMAGE(RazezAraruz::kImageConversionModuleFileName)

SCRIPTING_CLASS(ImageConversion, "RazezAraruz", "ImageConversion",
                RazezAraruz::kImageConversionModuleFileName)
{
    // Abstract together with sealed is how .NET metadata marks a static class.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversion.members.inc"
}
