#pragma once
// The engine the shader and material fuzz targets read into: the object tables and type registry,
// the classes up to the shader (then those `registerMore` adds, before the types are initialised),
// the property-name, keyword and tag registries, and the null device as the current device.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

inline void StartShaderFuzzEngine(void (*registerMore)() = nullptr)
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    Shader::RegisterShaderClass("Core");
    if (registerMore != nullptr)
        registerMore();
    InitializeAllRuntimeTypes();
    CreatePropertyNameRegistry();
    RegisterBuiltinShaderKeywords();
    CreateShaderTagRegistry();
    SetGfxDevice(new GfxDeviceNull());
}
