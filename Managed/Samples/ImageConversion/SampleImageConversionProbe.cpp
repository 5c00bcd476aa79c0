// Samples.ImageConversionProbe: PNG and JPEG bytes of text assets loaded into textures, and a PNG
// encode loaded back, through the managed members only (TextAsset.bytes, ImageConversion.LoadImage,
// ImageConversion.EncodeToPNG, Texture.width and height, Texture2D.format, Debug.Log).
#include "Managed/Samples/ImageConversion/SampleImageConversionProbe.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(line.c_str()));
}

// The target must already be known to be alive, because its size and format are read here without
// a check; LoadAsset and Start both test it before they call.
void LoadInto(const char* name, RA::Texture2D* target, scripting::Array* bytes)
{
    const bool loaded = RA::ImageConversion::LoadImage(target, bytes);
    // Size and format are read after LoadImage returns, so the line shows what the load left in
    // the target. A failed load is logged too, with False.
    Log(FormatText(kImageConversionProbeLoadFormat, name, loaded ? "True" : "False", target->get_width(),
                   target->get_height(), target->get_format()));
}

void LoadAsset(const char* name, RA::TextAsset* file, RA::Texture2D* target)
{
    // Both references are tested before get_bytes and LoadInto use them. One missing reference is
    // enough to skip the load, and the other is then left untouched.
    if (!RA::Object::op_Implicit(file) || !RA::Object::op_Implicit(target))
    {
        Log(FormatText(kImageConversionProbeSkippedFormat, name));
        return;
    }
    LoadInto(name, target, file->get_bytes());
}
} // namespace

void ImageConversionProbe::Start()
{
    // The png load runs first because the round trip below encodes pngTarget.
    LoadAsset("png", pngFile, pngTarget);
    LoadAsset("jpeg", jpegFile, jpegTarget);
    // The condition is that both textures exist, not that the png load succeeded. With pngFile
    // unset but pngTarget set, the log shows png skipped and the round trip still encodes what
    // pngTarget holds.
    if (!RA::Object::op_Implicit(pngTarget) || !RA::Object::op_Implicit(roundTripTarget))
    {
        Log(FormatText(kImageConversionProbeSkippedFormat, "roundtrip"));
        return;
    }
    scripting::Array* encoded = RA::ImageConversion::EncodeToPNG(pngTarget);
    // Without encoded bytes Start ends here and roundTripTarget keeps its content.
    if (encoded == nullptr)
    {
        Log(kImageConversionProbeNoBytesText);
        return;
    }
    LoadInto("roundtrip", roundTripTarget, encoded);
}

// The same member list is included three times, each time under a different macro: inside the
// struct in the header, here in the namespace, and in the registration body below.
#define SCRIPTING_MEMBERS_DEFINE ImageConversionProbe
#include "Managed/Samples/ImageConversion/ImageConversionProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::ImageConversionProbe, Samples::kSamplesNamespace,
                Samples::kImageConversionProbeClassName, Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ImageConversion/ImageConversionProbe.members.inc"
}
