/*
 * Holds one record of the pass last set up for immediate drawing and guards the calls that change
 * it. Setting a pass checks the index, then quality and device, and writes the record only after
 * those checks, so a refused call leaves the earlier shader and state in place. Forgetting a
 * shader and resetting edit that same record, which callers read by reference.
 */
#include "Runtime/Shaders/MaterialScriptingHelpers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"

namespace
{
ImmediateModePassState g_ImmediateState;

bool QualityAllowsPass(const ShaderScript::Pass& pass)
{
    // Passes without the flag are allowed before any settings are read. For flagged ones, missing
    // settings or a missing current level count as off.
    if ((pass.flags & kPassFlagSoftVegetation) == 0)
        return true;
    QualitySettings* settings = GetQualitySettingsPtr();
    const QualitySetting* level = settings != nullptr ? settings->GetCurrent() : nullptr;
    return level != nullptr && level->softVegetation;
}
} // namespace

int MaterialActiveSubShaderIndex(const Material& material)
{
    return ShaderGetActiveSubShaderIndex(MaterialGetShaderOrError(material));
}

bool MaterialSetPassChecked(Material& material, int pass)
{
    const int passCount = MaterialGetPassCount(material);
    // Guards the plain indexing of `passes` below: with 3 passes, 0 to 2 go on, while -1 and 3 are
    // logged and refused.
    if (pass < 0 || pass >= passCount)
    {
        ErrorStringObject(
            material.GetInstanceID(),
            "Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
            material.GetName(), passCount);
        return false;
    }
    Shader* shader = MaterialGetShaderOrError(material);
    ShaderScript::IntShader* form = shader->GetCompiledForm();
    ShaderScript::Pass& chosen = *form->subShaders[size_t(form->activeSubShader)]->passes[size_t(pass)];
    if (!QualityAllowsPass(chosen) || !IsGfxDeviceCreated())
        return false;
    g_ImmediateState.shaderInstanceID = shader->GetInstanceID();
    ShaderKeywordSet keywords;
    g_ImmediateState.passState = MaterialApplyPass(GetGfxDevice(), material, chosen, keywords, shader, pass);
    // The shader ID stays recorded even when the set-up answers -1.
    return g_ImmediateState.passState != -1;
}

void MaterialCopyPropertiesChecked(Material& destination, Material* source)
{
    if (source == nullptr)
    {
        ErrorStringObject(destination.GetInstanceID(), "Trying to copy properties from null material.");
        return;
    }
    MaterialCopyPropertiesFromMaterial(destination, *source);
}

const ImmediateModePassState& GetImmediateModePassState()
{
    return g_ImmediateState;
}

void ResetImmediateModePassState()
{
    g_ImmediateState = ImmediateModePassState();
}

void ImmediateModeForgetShader(int32_t shaderInstanceID)
{
    // ID 0 marks an empty record, so it must not count as a match.
    if (shaderInstanceID != 0 && g_ImmediateState.shaderInstanceID == shaderInstanceID)
        g_ImmediateState.passState = -1;
}
