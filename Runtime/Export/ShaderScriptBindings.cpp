// Internal calls of RazezAraruz.Shader and RazezAraruz.ComputeShader: shader look-up by name,
// property IDs, the global float values, the level of detail, and compute kernels by name with their
// thread-group sizes. Receivers are checked first (engine-object form). An unknown kernel and a
// kernel index the shader does not have come back as managed exceptions (ArgumentException and
// IndexOutOfRangeException), raised once the call's converted strings are released.

#include <utility>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
Shader& ShaderSelf(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Shader>(self);
}

ComputeShader& ComputeSelf(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<ComputeShader>(self);
}

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    MarshalledString text(name);
    return ManagedObjectForNative(ScriptMapperFindShader(GetScriptMapper(), text.Get()));
}
int32_t Shader_get_maximumLOD(ScriptingObjectPtr self)
{
    return ShaderSelf(self).GetMaximumLOD();
}
void Shader_set_maximumLOD(ScriptingObjectPtr self, int32_t lod)
{
    Shader& shader = ShaderSelf(self);
    if (shader.GetMaximumLOD() != lod)
        shader.SetMaximumLOD(lod);
}
bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return ShaderSelf(self).IsSupported();
}
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    MarshalledString text(name);
    return FastPropertyNameFromString(text.CStr());
}
void Shader_SetGlobalFloatImpl(int32_t nameID, float value)
{
    GetGlobalShaderProperties().SetFloat(nameID, value, kShaderPropertyNoFlags);
}

int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ComputeShader& shader = ComputeSelf(self);
    ScriptingExceptionPtr notFound = nullptr;
    int kernel = -1;
    {
        MarshalledString text(name);
        kernel = ComputeShaderFindKernel(shader, FastPropertyNameFromString(text.CStr()));
        if (kernel < 0)
            notFound = NewArgumentException("Kernel '%s' not found.", text.CStr());
    }
    RaiseIfPending(notFound);
    return kernel;
}
void ComputeShader_GetKernelThreadGroupSizes(ScriptingObjectPtr self, int32_t kernel, uint32_t* x,
                                             uint32_t* y, uint32_t* z)
{
    ComputeShader& shader = ComputeSelf(self);
    uint32_t sizes[3] = {0, 0, 0};
    const bool found = ComputeShaderGetKernelThreadGroupSizes(shader, kernel, sizes[0], sizes[1], sizes[2]);
    for (auto [out, value] : {std::pair{x, sizes[0]}, std::pair{y, sizes[1]}, std::pair{z, sizes[2]}})
        if (out != nullptr)
            *out = found ? value : 0;
    if (!found)
        ThrowManagedException(
            NewIndexOutOfRangeException("Invalid kernelIndex (%d) passed, must be non-negative less than %d.",
                                        kernel, int(shader.kernels.size())));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleShader
#include "Managed/RazezAraruz.CoreModule/CoreModuleShader.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleComputeShader
#include "Managed/RazezAraruz.CoreModule/CoreModuleComputeShader.members.inc"
