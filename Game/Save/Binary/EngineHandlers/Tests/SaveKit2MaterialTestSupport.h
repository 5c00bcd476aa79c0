#pragma once
// The fixture of the binary save's material tests: the engine objects' fixture with a null graphics
// device made current and a script mapper installed, and shaders of chosen properties registered
// under their names so Shader.Find finds them ("Unlit/Color", the shader a read material starts on,
// among them when the test makes it).

#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

#include <initializer_list>
#include <utility>

class SaveKit2MaterialTest : public SaveKit2EngineObjectTest
{
protected:
    void SetUp() override
    {
        SaveKit2EngineObjectTest::SetUp();
        m_Graphics.Install(m_Device);
        m_Mapper = NewManagerObject<ScriptMapper>();
        SetManagerInContext(kManagerScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        // What reads made: materials and their textures.
        for (scripting::ClassRecord* klass :
             {RazezAraruz::Material::ManagedClass(), RazezAraruz::Texture2D::ManagedClass()})
        {
            scripting::Array* left = RazezAraruz::Resources::FindObjectsOfTypeAll(RazezAraruz::Object::TypeOf(klass));
            for (std::size_t i = 0; i < scripting::ArrayLength(left); ++i)
                RazezAraruz::Object::DestroyImmediate(
                    static_cast<RazezAraruz::Object*>(scripting::ArrayGetReference(left, i)));
        }
        SetManagerInContext(kManagerScriptMapper, nullptr);
        SaveKit2EngineObjectTest::TearDown();
        m_Graphics.Restore();
    }

    // A shader named `name` with the (property, serialized type) list, findable by its name unless
    // `findable` is false. Floats default to 0.25, colours to (1, 0, 0, 0).
    RazezAraruz::Shader* MakeShader(const char* name,
                                    std::initializer_list<std::pair<const char*, int32_t>> properties,
                                    bool findable = true)
    {
        ::Shader* shader = static_cast<::Shader*>(NewObjectOfType(::Shader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName(name);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        for (const auto& [property, type] : properties)
        {
            SerializedProperty p;
            p.m_Name = property;
            p.m_Type = type;
            p.m_DefValue[0] = type == kSerializedPropertyFloat ? 0.25f : 1.0f;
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
        if (findable)
            enginetests::RegisterTestShader(*m_Mapper, *shader);
        return static_cast<RazezAraruz::Shader*>(static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }

    GfxDeviceNull m_Device;
    enginetests::GraphicsTestState m_Graphics;
    ScriptMapper* m_Mapper = nullptr;
};
