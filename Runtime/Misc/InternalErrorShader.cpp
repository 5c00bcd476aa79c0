/*
 * Loads two built-in shaders on demand and remembers them by instance ID instead of by pointer.
 * Each getter looks its ID up again, so a shader destroyed in the meantime is loaded anew rather
 * than returned as a dangling pointer. ReleaseInternalErrorShader forgets both IDs.
 */
#include "Runtime/Misc/InternalErrorShader.h"

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr int32_t kClassIDShader = 48;
int32_t g_ErrorShaderID = kInstanceIDNone;
int32_t g_ClearShaderID = kInstanceIDNone;
} // namespace

Object* LoadInternalErrorShader()
{
    if (g_ErrorShaderID != kInstanceIDNone)
    {
        if (Object* cached = InstanceIDMapFind(g_ErrorShaderID))
            return cached;
        // The ID no longer finds an object. Clearing it keeps a failed reload from leaving a stale
        // one.
        g_ErrorShaderID = kInstanceIDNone;
    }
    const RuntimeTypeRecord* shaderType = FindRuntimeTypeByID(kClassIDShader);
    if (shaderType == nullptr)
    {
        ErrorStringMsg("The resource %s could not be loaded: the Shader class is not registered",
                       kInternalErrorShaderName);
        return nullptr;
    }
    Object* shader = GetBuiltinResource(shaderType, core::string(kInternalErrorShaderName));
    // A failed load leaves the ID unset, so the next call tries again.
    if (shader != nullptr)
    {
        g_ErrorShaderID = shader->GetInstanceID();
        // Its runtime form is what failed shaders draw with.
        if (shader->Is<Shader>())
            SetErrorShader(static_cast<Shader*>(shader));
    }
    return shader;
}

void ReleaseInternalErrorShader()
{
    g_ErrorShaderID = kInstanceIDNone;
    g_ClearShaderID = kInstanceIDNone;
    ShaderCleanupBuiltins();
}

Object* GetClearShader()
{
    if (g_ClearShaderID != kInstanceIDNone)
    {
        if (Object* cached = InstanceIDMapFind(g_ClearShaderID))
            return cached;
        g_ClearShaderID = kInstanceIDNone;
    }
    const RuntimeTypeRecord* shaderType = FindRuntimeTypeByID(kClassIDShader);
    // Unlike in LoadInternalErrorShader, an unregistered class gives null without a log message.
    if (shaderType == nullptr)
        return nullptr;
    Object* shader = GetBuiltinResource(shaderType, core::string(kInternalClearShaderName));
    if (shader != nullptr)
        g_ClearShaderID = shader->GetInstanceID();
    return shader;
}
