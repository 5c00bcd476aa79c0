#pragma once
// The fixture of the graphics' mesh tests: drawn objects, sprites over their own textures, a frame
// with the canvas update, and the mesh a graphic handed its canvas renderer. The engine's built-in
// textures exist for each test (the white texture graphics fall back to), as in the player.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/RenderedMesh.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace uitests
{
class GraphicMeshTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        InitializeBuiltinTextures();
    }
    void TearDown() override
    {
        DestroyBuiltinTextures();
        DestroyBuiltinParamNameMaps();
        UITest::TearDown();
    }
    // A frame, then the engine's canvas update (which raises Canvas.willRenderCanvases).
    void FrameWithCanvasUpdate()
    {
        RunFrame();
        UI::CanvasUpdateCanvases();
    }
    // The sprite and its texture go with the test.
    static void DestroySprite(RazezAraruz::Sprite* sprite)
    {
        RazezAraruz::Texture2D* texture = sprite->get_texture();
        RazezAraruz::Object::DestroyImmediate(sprite);
        RazezAraruz::Object::DestroyImmediate(texture);
    }
    // A new object with a rect transform of the size (pivot in the middle) and a canvas renderer.
    RazezAraruz::GameObject* NewDrawnObject(const char* name, float width, float height)
    {
        RazezAraruz::GameObject* gameObject = NewObject(name);
        AddRectTransformTo(gameObject)->set_sizeDelta(RazezAraruz::Vector2{width, height});
        EXPECT_NE(gameObject->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
        return gameObject;
    }
    // The look of a test sprite: its size in pixels (over a whole texture of that size), border,
    // pixels per unit and the texture's wrap mode (0 repeat, 1 clamp).
public:
    struct SpriteLook
    {
        int width = 32, height = 32;
        RazezAraruz::Vector4 border{0, 0, 0, 0};
        float pixelsPerUnit = 100.0f;
        int wrapMode = 1;
    };

protected:
    static RazezAraruz::Sprite* NewSprite(const SpriteLook& look)
    {
        auto* texture = static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
        texture->Construct(look.width, look.height);
        texture->set_wrapMode(look.wrapMode);
        return RazezAraruz::Sprite::Create(texture,
                                           RazezAraruz::Rect{0, 0, float(look.width), float(look.height)},
                                           RazezAraruz::Vector2{0.5f, 0.5f}, look.pixelsPerUnit, 0,
                                           RazezAraruz::SpriteMeshType::FullRect, look.border);
    }
    // A 32 x 32 sprite, 100 pixels per unit, with the border.
    static RazezAraruz::Sprite* NewSprite(RazezAraruz::Vector4 border)
    {
        SpriteLook look;
        look.border = border;
        return NewSprite(look);
    }
    static std::vector<RazezAraruz::Vector3> Vertices(RazezAraruz::UI::Graphic* graphic)
    {
        return ReadRenderedMesh(graphic).positions;
    }
    static std::vector<RazezAraruz::Vector2> Uvs(RazezAraruz::UI::Graphic* graphic)
    {
        return ReadRenderedMesh(graphic).uvs;
    }
};
} // namespace uitests
