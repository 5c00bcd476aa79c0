#pragma once
// The text component tests' scene: world and UI texts on their own objects, a canvas with mask
// levels above a UI text, a text material of a shader with the clip rectangle, the stencil
// properties and a main texture; the material manager's registries and the script assets made for
// the sub-mesh classes cleared at the tear-down.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace uitests
{
inline bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

inline std::string Utf8(scripting::String* s)
{
    std::string out;
    scripting::StringToUtf8(s, out);
    return out;
}

class TextComponentTest : public TextMaterialTest
{
protected:
    void TearDown() override
    {
        LogCapture quiet;
        TextMesh::TMP_MaterialManager::ClearMaterials();
        TextMesh::TMP_MaterialManager::CleanupFallbackMaterials();
        RazezAraruz::UI::StencilMaterialCache::ClearAll();
        // Adding a sub-mesh component from code made a script asset for its class.
        for (scripting::ClassRecord* klass :
             {TextMesh::TMP_SubMesh::ManagedClass(), TextMesh::TMP_SubMeshUI::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        TextMaterialTest::TearDown();
    }
    // A material of a shader with the clip rectangle, the stencil properties and a main texture.
    RazezAraruz::Material* TextMaterial(const char* name)
    {
        RazezAraruz::Material* material = NewMaterial(NewShader(
            "Tests/Sub-mesh Text", {TextMesh::kClipRectPropertyName, TextMesh::kStencilIdPropertyName,
                                    TextMesh::kStencilCompPropertyName, TextMesh::kMainTexturePropertyName}));
        material->set_name(scripting::StringNew(name));
        return material;
    }
    // A world-space text on a new object with its mesh renderer (layer and sorting order given).
    TextMesh::TMP_WorldText* NewWorldText(std::int32_t layer = 0, std::int32_t sortingOrder = 0)
    {
        RazezAraruz::GameObject* object = NewObject("World Text");
        object->set_layer(layer);
        auto* renderer = object->AddComponent<RazezAraruz::MeshRenderer>();
        EXPECT_NE(renderer, nullptr);
        if (renderer != nullptr)
            renderer->set_sortingOrder(sortingOrder);
        return AddScriptTo<TextMesh::TMP_WorldText>(object);
    }
    // A UI text on a rect transform under `parent` with its canvas renderer.
    TextMesh::TMP_UIText* NewUIText(RazezAraruz::GameObject* parent = nullptr, std::int32_t layer = 0)
    {
        RazezAraruz::GameObject* object = NewObject("UI Text", parent);
        object->set_layer(layer);
        RazezAraruz::RectTransform* rect = AddRectTransformTo(object);
        rect->set_sizeDelta(RazezAraruz::Vector2{100.0f, 40.0f});
        EXPECT_NE(object->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
        return AddScriptTo<TextMesh::TMP_UIText>(object);
    }
    // A canvas root; with `masks`, that many mask levels below it (image, mask, canvas renderer).
    RazezAraruz::GameObject* NewCanvasWithMasks(std::int32_t masks)
    {
        RazezAraruz::GameObject* parent = NewObject("Canvas");
        AddRectTransformTo(parent);
        EXPECT_NE(parent->AddComponent<RazezAraruz::Canvas>(), nullptr);
        for (std::int32_t i = 0; i < masks; ++i)
        {
            RazezAraruz::GameObject* level = NewObject("Mask", parent);
            AddRectTransformTo(level);
            EXPECT_NE(level->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
            EXPECT_NE(AddScriptTo<RazezAraruz::UI::Image>(level), nullptr);
            EXPECT_NE(AddScriptTo<RazezAraruz::UI::Mask>(level), nullptr);
            parent = level;
        }
        return parent;
    }
};
} // namespace uitests
