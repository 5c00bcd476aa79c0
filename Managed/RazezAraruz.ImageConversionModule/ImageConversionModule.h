#pragma once
// The managed image-conversion module, "RazezAraruz.ImageConversionModule.dll": ImageConversion, the
// static class that encodes a texture's image as PNG or JPEG bytes and decodes such bytes into a
// texture. Each member is one internal call resolved by its exact text on first use (the natives are
// the image codecs' bindings, Runtime/Export/ImageConversion; a program without them raises
// MissingMethodException naming the text). The short forms pass the defaults (JPEG quality 75, not
// marked non-readable). The managed side checks nothing: a null or destroyed texture is the
// engine's to answer.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area's
// closure, `ManagedImageConversionModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kImageConversionModuleFileName = "RazezAraruz.ImageConversionModule.dll";
inline constexpr std::int32_t kDefaultJpgQuality = 75;

struct ImageConversion : scripting::Object
{
    SCRIPTING_OBJECT(ImageConversion, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversion.members.inc"
};
} // namespace RazezAraruz
