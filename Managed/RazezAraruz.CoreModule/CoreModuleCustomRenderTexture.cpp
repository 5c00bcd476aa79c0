// RazezAraruz.CustomRenderTexture over its internal calls (named in Runtime/Definitions).

#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTexture.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Runtime/Definitions/CustomRenderTextureCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
using Self = CustomRenderTexture;
namespace calls = icall::CustomRenderTexture;

SCRIPTING_INTERNAL_CALL(g_Create, calls::Internal_CreateCustomRenderTexture, void(CustomRenderTexture*));
SCRIPTING_INTERNAL_CALL(g_Get_material, calls::get_material, Material*(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_material, calls::set_material, void(Self*, Material*));
SCRIPTING_INTERNAL_CALL(g_Get_initializationMaterial, calls::get_initializationMaterial, Material*(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_initializationMaterial, calls::set_initializationMaterial,
                        void(Self*, Material*));
SCRIPTING_INTERNAL_CALL(g_Get_initializationTexture, calls::get_initializationTexture, Texture*(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_initializationTexture, calls::set_initializationTexture, void(Self*, Texture*));
SCRIPTING_INTERNAL_CALL(g_Get_initializationSource, calls::get_initializationSource, std::int32_t(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_initializationSource, calls::set_initializationSource,
                        void(Self*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_updateMode, calls::get_updateMode, std::int32_t(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_updateMode, calls::set_updateMode, void(Self*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_initializationMode, calls::get_initializationMode, std::int32_t(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_initializationMode, calls::set_initializationMode, void(Self*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_updatePeriod, calls::get_updatePeriod, float(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_updatePeriod, calls::set_updatePeriod, void(Self*, float));
SCRIPTING_INTERNAL_CALL(g_Get_shaderPass, calls::get_shaderPass, std::int32_t(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_shaderPass, calls::set_shaderPass, void(Self*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_cubemapFaceMask, calls::get_cubemapFaceMask, std::uint32_t(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_cubemapFaceMask, calls::set_cubemapFaceMask, void(Self*, std::uint32_t));
SCRIPTING_INTERNAL_CALL(g_Get_doubleBuffered, calls::get_doubleBuffered, bool(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_doubleBuffered, calls::set_doubleBuffered, void(Self*, bool));
SCRIPTING_INTERNAL_CALL(g_Get_wrapUpdateZones, calls::get_wrapUpdateZones, bool(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_wrapUpdateZones, calls::set_wrapUpdateZones, void(Self*, bool));
SCRIPTING_INTERNAL_CALL(g_Get_updateZoneSpace, calls::get_updateZoneSpace, std::int32_t(Self*));
SCRIPTING_INTERNAL_CALL(g_Set_updateZoneSpace, calls::set_updateZoneSpace, void(Self*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetColor, calls::get_initializationColor_Injected, void(Self*, Color*));
SCRIPTING_INTERNAL_CALL(g_SetColor, calls::set_initializationColor_Injected, void(Self*, Color*));
SCRIPTING_INTERNAL_CALL(g_Update, calls::Update, void(Self*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Initialize, calls::Initialize, void(Self*));
SCRIPTING_INTERNAL_CALL(g_ClearZones, calls::ClearUpdateZones, void(Self*));
SCRIPTING_INTERNAL_CALL(g_SetZones, calls::SetUpdateZonesInternal, void(Self*, scripting::Array*));
SCRIPTING_INTERNAL_CALL(g_ZoneCount, calls::GetUpdateZoneCount, std::int32_t(Self*));
} // namespace

void CustomRenderTexture::Construct(std::int32_t width, std::int32_t height, std::int32_t format)
{
    g_Create(this);
    set_width(width);
    set_height(height);
    set_format(format);
}
CustomRenderTexture* CustomRenderTexture::New(std::int32_t width, std::int32_t height, std::int32_t format)
{
    auto* texture = static_cast<CustomRenderTexture*>(scripting::ObjectNew(ManagedClass()));
    if (texture == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    texture->Construct(width, height, format);
    return texture;
}

Material* CustomRenderTexture::get_material()
{
    return g_Get_material(this);
}
void CustomRenderTexture::set_material(Material* value)
{
    g_Set_material(this, value);
}
Material* CustomRenderTexture::get_initializationMaterial()
{
    return g_Get_initializationMaterial(this);
}
void CustomRenderTexture::set_initializationMaterial(Material* value)
{
    g_Set_initializationMaterial(this, value);
}
Texture* CustomRenderTexture::get_initializationTexture()
{
    return g_Get_initializationTexture(this);
}
void CustomRenderTexture::set_initializationTexture(Texture* value)
{
    g_Set_initializationTexture(this, value);
}
std::int32_t CustomRenderTexture::get_initializationSource()
{
    return g_Get_initializationSource(this);
}
void CustomRenderTexture::set_initializationSource(std::int32_t value)
{
    g_Set_initializationSource(this, value);
}
std::int32_t CustomRenderTexture::get_updateMode()
{
    return g_Get_updateMode(this);
}
void CustomRenderTexture::set_updateMode(std::int32_t value)
{
    g_Set_updateMode(this, value);
}
std::int32_t CustomRenderTexture::get_initializationMode()
{
    return g_Get_initializationMode(this);
}
void CustomRenderTexture::set_initializationMode(std::int32_t value)
{
    g_Set_initializationMode(this, value);
}
float CustomRenderTexture::get_updatePeriod()
{
    return g_Get_updatePeriod(this);
}
void CustomRenderTexture::set_updatePeriod(float value)
{
    g_Set_updatePeriod(this, value);
}
std::int32_t CustomRenderTexture::get_shaderPass()
{
    return g_Get_shaderPass(this);
}
void CustomRenderTexture::set_shaderPass(std::int32_t value)
{
    g_Set_shaderPass(this, value);
}
std::uint32_t CustomRenderTexture::get_cubemapFaceMask()
{
    return g_Get_cubemapFaceMask(this);
}
void CustomRenderTexture::set_cubemapFaceMask(std::uint32_t value)
{
    g_Set_cubemapFaceMask(this, value);
}
bool CustomRenderTexture::get_doubleBuffered()
{
    return g_Get_doubleBuffered(this);
}
void CustomRenderTexture::set_doubleBuffered(bool value)
{
    g_Set_doubleBuffered(this, value);
}
bool CustomRenderTexture::get_wrapUpdateZones()
{
    return g_Get_wrapUpdateZones(this);
}
void CustomRenderTexture::set_wrapUpdateZones(bool value)
{
    g_Set_wrapUpdateZones(this, value);
}
std::int32_t CustomRenderTexture::get_updateZoneSpace()
{
    return g_Get_updateZoneSpace(this);
}
void CustomRenderTexture::set_updateZoneSpace(std::int32_t value)
{
    g_Set_updateZoneSpace(this, value);
}
Color CustomRenderTexture::get_initializationColor()
{
    Color value{};
    g_GetColor(this, &value);
    return value;
}
void CustomRenderTexture::set_initializationColor(Color value)
{
    g_SetColor(this, &value);
}
void CustomRenderTexture::Update(std::int32_t count)
{
    g_Update(this, count);
}
void CustomRenderTexture::Initialize()
{
    g_Initialize(this);
}
void CustomRenderTexture::ClearUpdateZones()
{
    g_ClearZones(this);
}
void CustomRenderTexture::SetUpdateZones(scripting::Array* updateZones)
{
    g_SetZones(this, updateZones);
}
std::int32_t CustomRenderTexture::GetUpdateZoneCount()
{
    return g_ZoneCount(this);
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
