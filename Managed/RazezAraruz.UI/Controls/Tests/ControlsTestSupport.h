#pragma once
// The fixture of the controls' tests: controls on drawn objects (a rect transform placed in its
// parent, a canvas renderer and an image as the target graphic), the colour their target graphic's
// renderer shows, and the transitions a recording button applies.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
// A colour within a byte's rounding of another.
inline bool NearColor(RazezAraruz::Color a, RazezAraruz::Color b)
{
    const float tolerance = 0.5f / 255.0f;
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance && std::fabs(a.a - b.a) <= tolerance;
}

// The text's UTF-8 bytes ("<null>" for none).
inline std::string Utf8(scripting::String* text)
{
    std::string out = "<null>";
    if (text != nullptr)
        scripting::StringToUtf8(text, out);
    return out;
}

inline std::string DescribeColor(RazezAraruz::Color c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

class ControlsTest : public GraphicMeshTest
{
protected:
    // A drawn object (canvas renderer, rect transform of the size) at the position in its parent.
    RazezAraruz::GameObject* NewPlaced(const char* name, RazezAraruz::Vector2 position,
                                       RazezAraruz::Vector2 size = RazezAraruz::Vector2{20.0f, 20.0f},
                                       RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* gameObject = NewDrawnObject(name, size.x, size.y);
        if (parent != nullptr)
            gameObject->get_transform()->SetParent(parent->get_transform(), false);
        static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform())->set_anchoredPosition(position);
        return gameObject;
    }
    // A control of the class on a new drawn object with an image (its target graphic).
    template <class T>
    T* NewControl(const char* name, RazezAraruz::Vector2 position = RazezAraruz::Vector2{0.0f, 0.0f},
                  RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* gameObject =
            NewPlaced(name, position, RazezAraruz::Vector2{20.0f, 20.0f}, parent);
        AddScriptTo<RazezAraruz::UI::Image>(gameObject);
        return AddScriptTo<T>(gameObject);
    }
    // The colour the control's target graphic shows (its canvas renderer's colour).
    static RazezAraruz::Color Shown(RazezAraruz::UI::Selectable* selectable)
    {
        RazezAraruz::UI::Graphic* graphic = selectable->get_targetGraphic();
        if (graphic == nullptr || graphic->get_canvasRenderer() == nullptr)
        {
            ADD_FAILURE() << "no target graphic with a canvas renderer";
            return RazezAraruz::Color{};
        }
        return graphic->get_canvasRenderer()->GetColor();
    }
    // Frames until the control shows the colour: the frames run, or -1 after 60.
    int FramesUntilShown(RazezAraruz::UI::Selectable* selectable, RazezAraruz::Color color)
    {
        return FramesUntil([&] { return NearColor(Shown(selectable), color); }, 60);
    }
    // The target's one-argument method added as a listener of the event.
    template <class T>
    static void ListenTo(RazezAraruz::Events::DurezEvent<T>* event, scripting::Object* target,
                         const char* method)
    {
        using Callback = RazezAraruz::Events::EngineDelegate<T>;
        scripting::MethodRecord* record =
            scripting::ClassFindMethod(target->m_Class, method, 1, scripting::kFindInstanceOnly);
        event->AddListener(static_cast<Callback*>(
            scripting::DelegateNew(Callback::ManagedClass(), target, record, nullptr)));
    }
    // A pointer record of the current event system (or none) with the button.
    static RazezAraruz::EventSystems::PointerEventRecord*
    Pointer(RazezAraruz::EventSystems::EventSystem* system, RazezAraruz::EventSystems::PointerButton button)
    {
        auto* record = RazezAraruz::EventSystems::PointerEventRecord::New(system);
        record->set_button(button);
        return record;
    }
};
} // namespace uitests
