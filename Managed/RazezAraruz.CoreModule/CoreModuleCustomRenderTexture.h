#pragma once
// RazezAraruz.CustomRenderTexture (CoreModuleCustomRenderTexture.cpp): a render texture whose contents
// a material's shader pass computes, once at initialisation and then on updates over its update
// zones. The engine's custom-render-texture manager runs the initialisations and updates each frame;
// Update and Initialize queue them. Every member is an internal call; the inherited render-texture
// members are RenderTexture's.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Material;

// One update zone: centre and size in the texture's zone space, rotation in degrees, the pass (-1: the
// texture's) and whether the buffers are swapped before it.
struct CustomRenderTextureUpdateZone
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTextureUpdateZone.members.inc"
};

struct CustomRenderTexture : RenderTexture
{
    SCRIPTING_OBJECT(CustomRenderTexture, RenderTexture)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTexture.members.inc"
    static CustomRenderTexture* New(std::int32_t width, std::int32_t height, std::int32_t format);

    // CustomRenderTextureUpdateZone[]
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CustomRenderTextureUpdateZone)
