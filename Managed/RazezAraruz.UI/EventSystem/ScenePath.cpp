// Objects by scene path and their place on the screen (ScenePath.h).

#include "Managed/RazezAraruz.UI/EventSystem/ScenePath.h"

#include <cmath>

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
} // namespace

GameObject* ScenePath::Find(const std::string& scenePath)
{
    const std::size_t slash = scenePath.find('/');
    const std::string rootName = scenePath.substr(0, slash);
    const SceneManagement::Scene scene = SceneManagement::SceneManager::GetActiveScene();
    if (!rootName.empty() && scene.IsValid() && scene.get_isLoaded())
    {
        scripting::Array* roots = scene.GetRootGameObjects();
        const std::size_t count = roots != nullptr ? scripting::ArrayLength(roots) : 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            GameObject* root = scripting::ArrayData<GameObject*>(roots)[i];
            std::string name;
            scripting::StringToUtf8(root->get_name(), name);
            if (name != rootName)
                continue;
            if (slash == std::string::npos)
                return root->get_activeInHierarchy() ? root : nullptr;
            const std::string rest = scenePath.substr(slash + 1);
            Transform* found = root->get_transform()->Find(scripting::StringNew(rest.c_str()));
            if (Alive(found))
            {
                GameObject* gameObject = found->get_gameObject();
                return gameObject->get_activeInHierarchy() ? gameObject : nullptr;
            }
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
