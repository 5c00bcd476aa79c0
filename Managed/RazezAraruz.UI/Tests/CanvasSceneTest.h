#pragma once
// The fixture of the mask and clipping tests: canvases and rect objects built in code, and a frame
// followed by the engine's canvas update (which raises Canvas.willRenderCanvases).

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
class CanvasSceneTest : public UITest
{
protected:
    void Frame()
    {
        RunFrame();
        UI::CanvasUpdateCanvases();
    }
    // An 800 x 600 canvas object (rect transform and canvas).
    RazezAraruz::GameObject* NewCanvas(const char* name, RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* gameObject = NewObject(name, parent);
        AddRectTransformTo(gameObject)->set_sizeDelta(RazezAraruz::Vector2{800.0f, 600.0f});
        EXPECT_NE(gameObject->AddComponent<RazezAraruz::Canvas>(), nullptr);
        return gameObject;
    }
    // A new square object of the size with its centre at (x, y) from the parent's centre.
    RazezAraruz::GameObject* NewRect(const char* name, RazezAraruz::GameObject* parent, float x, float y,
                                     float size)
    {
        RazezAraruz::GameObject* gameObject = NewObject(name, parent);
        RazezAraruz::RectTransform* rect = AddRectTransformTo(gameObject);
        rect->set_sizeDelta(RazezAraruz::Vector2{size, size});
        rect->set_anchoredPosition(RazezAraruz::Vector2{x, y});
        return gameObject;
    }
    // Screen points inside the object's rect (its centre) and outside it (half its width past its
    // right edge), taking an overlay canvas's world space for the screen.
    static void PointsAround(RazezAraruz::GameObject* gameObject, RazezAraruz::Vector2& inside,
                             RazezAraruz::Vector2& outside)
    {
        scripting::Array* corners = RazezAraruz::UI::NewCorners();
        static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform())->GetWorldCorners(corners);
        const RazezAraruz::Vector3* c = scripting::ArrayData<RazezAraruz::Vector3>(corners);
        inside = RazezAraruz::Vector2{(c[0].x + c[2].x) / 2.0f, (c[0].y + c[2].y) / 2.0f};
        outside = RazezAraruz::Vector2{c[2].x + (c[2].x - c[0].x) / 2.0f, inside.y};
    }
};
} // namespace uitests
