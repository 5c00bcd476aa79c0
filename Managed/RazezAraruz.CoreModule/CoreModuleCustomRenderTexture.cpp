// RazezAraruz.CustomRenderTexture over its internal calls (named in Runtime/Definitions).

#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTexture.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
// Creates custom render textures from managed arguments and passes their initialisation colour to
// and from the engine. New allocates the managed object and then runs Construct, which creates the
// native texture before it sets width, height and format. The colour accessors hand a local Color
// to the internal calls by address. The member tables at the end define and register the texture
// and its update-zone value type.
void CustomRenderTexture::Construct(std::int32_t width, std::int32_t height, std::int32_t format)
{
    RazezAraruz::CustomRenderTexture::s_Internal_CreateCustomRenderTexture(this);
    // The creation call receives only the wrapper, so the size and format have to follow through
    // the setters, once there is a native texture to take them.
    set_width(width);
    set_height(height);
    set_format(format);
}
CustomRenderTexture* CustomRenderTexture::New(std::int32_t width, std::int32_t height, std::int32_t format)
{
    auto* texture = static_cast<CustomRenderTexture*>(scripting::ObjectNew(ManagedClass()));
    // A failed allocation comes back as null and is raised here, before Construct could use it.
    if (texture == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // ObjectNew does not run a constructor, so without this call the caller would get a wrapper
    // with no native texture.
    texture->Construct(width, height, format);
    return texture;
}

Color CustomRenderTexture::get_initializationColor()
{
    // The internal call returns the colour through this local's address; it starts at zero so that
    // it is never read uninitialised.
    Color value{};
    RazezAraruz::CustomRenderTexture::s_get_initializationColor_Injected(this, &value);
    return value;
}
void CustomRenderTexture::set_initializationColor(Color value)
{
    RazezAraruz::CustomRenderTexture::s_set_initializationColor_Injected(this, &value);
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE CustomRenderTextureUpdateZone
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTextureUpdateZone.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::CustomRenderTextureUpdateZone, "RazezAraruz",
                     "CustomRenderTextureUpdateZone", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTextureUpdateZone.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE CustomRenderTexture
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTexture.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::CustomRenderTexture, "RazezAraruz", "CustomRenderTexture", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTexture.members.inc"
}
