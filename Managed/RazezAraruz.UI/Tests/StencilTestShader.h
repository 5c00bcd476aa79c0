#pragma once
// A shader for the stencil tests: it declares the interface's stencil properties and alpha clip
// with their pass-through values, as the default interface shaders do.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace uitests
{
// A new shader declaring the interface's stencil properties and alpha clip with their pass-through
// values, as the default interface shaders do.
inline RazezAraruz::Shader* NewStencilShader()
{
    auto* shader = static_cast<::Shader*>(ProduceObjectFromType(nullptr, ::Shader::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    shader->SetName("Tests/StencilInterface");
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Tests/StencilInterface";
    const struct
    {
        const char* name;
        float value;
    } properties[] = {
        {RazezAraruz::UI::kStencilCompareProperty, 8},    {RazezAraruz::UI::kStencilRefProperty, 0},
        {RazezAraruz::UI::kStencilOpProperty, 0},         {RazezAraruz::UI::kStencilWriteMaskProperty, 255},
        {RazezAraruz::UI::kStencilReadMaskProperty, 255}, {RazezAraruz::UI::kColorWriteMaskProperty, 15},
        {RazezAraruz::UI::kUIAlphaClipProperty, 0}};
    for (const auto& property : properties)
    {
        SerializedProperty p;
        p.m_Name = property.name;
        p.m_Type = kSerializedPropertyFloat;
        p.m_DefValue[0] = property.value;
        parsed.m_PropInfo.m_Props.push_back(p);
    }
    SerializedSubShader subShader;
    SerializedPass pass;
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
    pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoad(kAwakeFromCode);
    return static_cast<RazezAraruz::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
}

} // namespace uitests
