// Objects by scene path and their place on the screen (ScenePath.h).

#include "Managed/RazezAraruz.UI/EventSystem/ScenePath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace RazezAraruz::EventSystems
{
namespace
{
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// One step of a scene path: a name, and the place among the siblings of that name ("Card[1]": the
// second child named "Card", in sibling order), or -1 for the first.
struct Segment
{
    std::string name;
    std::int32_t index = -1;
};

// "NAME[N]" with N decimal digits (at most kMaxSegmentIndexDigits) is an indexed step; any other
// text, brackets included, is a plain name.
constexpr std::size_t kMaxSegmentIndexDigits = 6;

Segment ParseSegment(const std::string& text)
{
    Segment segment{text, -1};
    const std::size_t open = text.rfind('[');
    if (open == std::string::npos || open == 0 || text.size() < open + 3 || text.back() != ']')
        return segment;
    const std::string digits = text.substr(open + 1, text.size() - open - 2);
    if (digits.size() > kMaxSegmentIndexDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return segment;
    segment.name = text.substr(0, open);
    segment.index = static_cast<std::int32_t>(std::stol(digits));
    return segment;
}

// The path's steps; false when it names no root ("", "/Panel"). Empty steps after the root
// ("A//B", "A/") are skipped, as a transform's own Find skips them.
bool SplitPath(const std::string& path, std::vector<Segment>& segments)
{
    std::size_t start = 0;
    while (start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end == start && segments.empty())
            return false;
        if (end > start)
            segments.push_back(ParseSegment(path.substr(start, end - start)));
        start = end + 1;
    }
    return !segments.empty();
}

bool NameIs(GameObject* gameObject, const std::string& name)
{
    std::string text;
    scripting::StringToUtf8(gameObject->get_name(), text);
    return text == name;
}

// The child of `parent` the step names: the first child of its name, or the one at its index among
// the children of that name; null when there is none.
Transform* Child(Transform* parent, const Segment& segment)
{
    std::int32_t seen = 0;
    const std::int32_t count = parent->get_childCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Transform* child = parent->GetChild(i);
        if (!Alive(child) || !NameIs(child->get_gameObject(), segment.name))
            continue;
        if (segment.index < 0 || seen == segment.index)
            return child;
        ++seen;
    }
    return nullptr;
}

// The transform the steps after the first name below `root`; null when a step names nothing.
Transform* Descend(Transform* root, const std::vector<Segment>& segments)
{
    Transform* current = root;
    for (std::size_t i = 1; i < segments.size() && Alive(current); ++i)
        current = Child(current, segments[i]);
    return Alive(current) ? current : nullptr;
}
} // namespace

GameObject* ScenePath::Find(const std::string& scenePath)
{
    std::vector<Segment> segments;
    const SceneManagement::Scene scene = SceneManagement::SceneManager::GetActiveScene();
    if (SplitPath(scenePath, segments) && scene.IsValid() && scene.get_isLoaded())
    {
        scripting::Array* roots = scene.GetRootGameObjects();
        const std::size_t count = roots != nullptr ? scripting::ArrayLength(roots) : 0;
        std::int32_t seen = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            GameObject* root = scripting::ArrayData<GameObject*>(roots)[i];
            if (!NameIs(root, segments[0].name))
                continue;
            // An indexed root is the one at its place among the roots of that name; a plain one is
            // the first of them under which the rest of the path names something.
            if (segments[0].index >= 0 && seen++ != segments[0].index)
                continue;
            Transform* found = Descend(root->get_transform(), segments);
            if (Alive(found))
            {
                GameObject* gameObject = found->get_gameObject();
                return gameObject->get_activeInHierarchy() ? gameObject : nullptr;
            }
            if (segments[0].index >= 0)
                break;
        }
    }
    const std::string message = kScenePathMissPrefix + scenePath + "\"";
    Debug::LogWarning(scripting::StringNew(message.c_str()));
    return nullptr;
}

bool ScenePath::ScreenCentre(GameObject* gameObject, Vector2& centre)
{
    if (!Alive(gameObject))
        return false;
    RectTransform* rect = nullptr;
    UI::CachedRectTransform(gameObject->get_transform(), rect);
    Canvas* canvas = gameObject->get_transform()->GetComponentInParent<Canvas>();
    if (!Alive(rect) || !Alive(canvas))
        return false;
    Canvas* root = canvas->get_rootCanvas();
    if (Alive(root))
        canvas = root;
    Camera* camera = nullptr;
    switch (canvas->get_renderMode())
    {
        case RenderMode::ScreenSpaceOverlay:
            break;
        case RenderMode::ScreenSpaceCamera:
            camera = canvas->get_worldCamera();
            break;
        case RenderMode::WorldSpace:
            camera = canvas->get_worldCamera();
            if (!Alive(camera))
                camera = Camera::get_main();
            if (!Alive(camera))
                return false;
            break;
    }
    scripting::Array* corners = UI::NewCorners();
    rect->GetWorldCorners(corners);
    const Vector3* c = scripting::ArrayData<Vector3>(corners);
    const Vector3 middle{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f, (c[0].z + c[2].z) * 0.5f};
    Vector2 screen{middle.x, middle.y};
    if (Alive(camera))
    {
        const Vector3 seen = camera->WorldToScreenPoint(middle);
        screen = Vector2{seen.x, seen.y};
    }
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y))
        return false;
    centre = screen;
    return true;
}
} // namespace RazezAraruz::EventSystems
