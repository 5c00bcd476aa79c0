#pragma once
// What the OpenGL ES material benchmarks start before their fixtures: the software rasteriser's
// settings of the GL tests (unless the run chose its own), the object tables with the texture,
// render-texture, shader and material classes, the property-name, keyword and tag registries and the
// built-in parameter names, and an ES 3.0 device of 64 x 64 made current. False when a piece fails.

#include <cstdlib>
#include <memory>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

inline bool StartGlesMaterialEngine(std::unique_ptr<GfxDeviceGLES>& device)
{
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    if (!CreateObjectTablesAndTypeRegistry() || !EditorExtension::RegisterClass("Core") ||
        !NamedObject::RegisterClass("Core") || !RegisterTextureClasses("Core") ||
        !RegisterRenderTextureClass("Core") || !Shader::RegisterShaderClass("Core") ||
        !Material::RegisterMaterialClass("Core"))
        return false;
    InitializeAllRuntimeTypes();
    CreatePropertyNameRegistry();
    RegisterBuiltinShaderKeywords();
    CreateShaderTagRegistry();
    BuildBuiltinParamNameMaps();
    device.reset(new GfxDeviceGLES());
    if (!device->Init(kGLContextLevelES30, 64, 64))
        return false;
    SetGfxDevice(device.get());
    SetRealGfxDevice(device.get());
    return true;
}
