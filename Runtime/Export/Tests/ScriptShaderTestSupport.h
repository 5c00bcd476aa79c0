#pragma once
// Shaders made in a test for the bindings' tests: a parsed form with a float ("_Glossiness"), a
// colour ("_Color") and a texture ("_MainTex") property and one sub-shader of vertex-and-fragment
// passes, awoken so its compiled form exists. Pass 1, when asked for, needs soft vegetation. The
// shader can be registered under its name with the script mapper the test installs.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace enginetests
{
inline void BuildTestShader(Shader& shader, const char* name, int passes, bool softVegetationPass)
{
    shader.SetName(name);
    SerializedShader& parsed = *shader.GetParsedForm();
    parsed.m_Name = name;
    auto add = [&](const char* property, int32_t type, float value)
    {
        SerializedProperty p;
        p.m_Name = property;
        p.m_Type = type;
        p.m_DefValue[0] = value;
        parsed.m_PropInfo.m_Props.push_back(p);
    };
    add("_Glossiness", kSerializedPropertyFloat, 0.25f);
    add("_Color", kSerializedPropertyColor, 1.0f);
    add("_MainTex", kSerializedPropertyTexture, 0.0f);
    SerializedSubShader subShader;
    for (int i = 0; i < passes; ++i)
    {
        SerializedPass pass;
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        if (i == 1 && softVegetationPass)
            pass.m_State.m_Tags.tags["RequireOptions"] = "SoftVegetation";
        pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
        pass.m_Programs[kShaderStageFragment].m_SubPrograms.push_back(SerializedSubProgram());
        subShader.m_Passes.push_back(pass);
    }
    parsed.m_SubShaders.push_back(subShader);
    shader.AwakeFromLoad(kAwakeFromCode);
}

// Registers the shader under its name with the mapper (and rebuilds the mapper's names).
inline void RegisterTestShader(ScriptMapper& mapper, Shader& shader)
{
    NameToObjectMapInsert(mapper.GetShaders(), PPtr<Shader>(&shader), core::string(shader.GetName()));
    NameToObjectMapRebuild(mapper.GetShaders());
}
} // namespace enginetests
