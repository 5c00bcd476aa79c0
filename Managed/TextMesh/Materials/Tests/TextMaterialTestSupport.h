#pragma once
// Shaders and materials made in a text-material test: a shader declaring float properties by name,
// materials of it with keywords, all destroyed at the test's tear-down. The fixture starts each
// test with fresh shader property identifiers (each test has its own property-name registry).

#include <initializer_list>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.UI/Tests/TestShaders.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitests
{
class TextMaterialTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Identifiers of an earlier registry name other properties now.
        TextMesh::TMP_ShaderUtilities::IsInitialized = false;
    }

    // A shader declaring the properties (floats; the main texture a texture), as its managed wrapper.
    RazezAraruz::Shader* NewShader(const char* name, const std::vector<const char*>& properties)
    {
        std::vector<TestShaderProperty> declared;
        for (const char* property : properties)
        {
            const bool texture = std::string_view(property) == RazezAraruz::kMainTextureProperty;
            declared.push_back(
                {property, 0.0f, texture ? kSerializedPropertyTexture : kSerializedPropertyFloat});
        }
        RazezAraruz::Shader* shader = NewTestShader(name, declared);
        Track(shader);
        return shader;
    }
    RazezAraruz::Material* NewMaterial(RazezAraruz::Shader* shader,
                                       std::initializer_list<const char*> keywords = {})
    {
        RazezAraruz::Material* material = RazezAraruz::Material::New(shader);
        Track(material);
        for (const char* keyword : keywords)
            material->EnableKeyword(scripting::StringNew(keyword));
        return material;
    }
    static void Set(RazezAraruz::Material* material, const char* property, float value)
    {
        material->SetFloat(scripting::StringNew(property), value);
    }
    static float Get(RazezAraruz::Material* material, const char* property)
    {
        return material->GetFloat(scripting::StringNew(property));
    }
};
} // namespace uitests
