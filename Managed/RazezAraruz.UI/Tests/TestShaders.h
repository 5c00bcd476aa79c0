#pragma once
// Shaders made in a test: a parsed form declaring the given properties with their defaults and one
// sub-shader of a vertex-and-fragment pass, awoken so its compiled form exists. The caller owns the
// native shader (destroy it, or track it with the fixture); the result is its managed wrapper.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace uitests
{
struct TestShaderProperty
{
    const char* name;
    float value = 0.0f;
    std::int32_t type = kSerializedPropertyFloat;
};

inline RazezAraruz::Shader* NewTestShader(const char* name, const std::vector<TestShaderProperty>& properties)
{
    auto* shader = static_cast<::Shader*>(ProduceObjectFromType(nullptr, ::Shader::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    shader->SetName(name);
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = name;
    for (const TestShaderProperty& property : properties)
    {
        SerializedProperty p;
        p.m_Name = property.name;
        p.m_Type = property.type;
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
