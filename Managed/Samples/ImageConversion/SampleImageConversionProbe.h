#pragma once
// Samples.ImageConversionProbe (a MonoBehaviour, in "Samples.dll"): fills three textures through the
// managed image-conversion module at Start, as a script would: `pngTarget` from the bytes of the text
// asset `pngFile` (a PNG file), `jpegTarget` from those of `jpegFile` (a JPEG file), and
// `roundTripTarget` from `pngTarget` encoded as PNG and loaded back. Each load logs
//   "ImageConversionProbe NAME True|False WxH format F"
// (NAME png, jpeg or roundtrip; the texture's size and format after the load). A missing asset or
// texture logs "ImageConversionProbe NAME skipped"; a failed encode logs
// "ImageConversionProbe roundtrip no bytes".
//
// Serialized fields, in stream order: pngFile, jpegFile, pngTarget, jpegTarget, roundTripTarget.
//
// Linking: registered from static initialisers like the other samples (area
// ManagedImageConversionSamples). Threads: Start runs on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kImageConversionProbeClassName = "ImageConversionProbe";
inline constexpr const char* kImageConversionProbeLoadFormat = "ImageConversionProbe %s %s %dx%d format %d";
inline constexpr const char* kImageConversionProbeSkippedFormat = "ImageConversionProbe %s skipped";
inline constexpr const char* kImageConversionProbeNoBytesText = "ImageConversionProbe roundtrip no bytes";

struct ImageConversionProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ImageConversionProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ImageConversion/ImageConversionProbe.members.inc"
};
} // namespace Samples
