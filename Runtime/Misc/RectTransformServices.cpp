/*
 * Connects UI::RectTransform to cloning, scripting, sprites, the player loop and animation. The
 * install function hands out two static callback tables, fills one player loop slot and creates
 * the animation binding; the remove function takes these back. Both are passed along at class
 * registration and not called directly here. The callbacks translate between the rect transform's
 * own types and those of the other systems, and keep no state between calls.
 */
#include "Runtime/Misc/RectTransformServices.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/GameCode/CloneObjectServices.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RectTransformPropertyBinding.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
// The rect transform's existing managed wrapper, or null. Wrappers are made by the scripting
// bridge when managed code first touches the object; one that was never made has no managed
// listener to tell.
ScriptingObjectPtr ExistingWrapper(const Object& object)
{
    const ScriptingObjectReference& reference = object.GetScriptingReference();
    // A strong reference holds the wrapper directly, so no handle lookup is needed. A strong one
    // with a null wrapper falls through to the handle test.
    if (reference.kind == kScriptingHandleStrong && reference.wrapper != nullptr)
        return static_cast<ScriptingObjectPtr>(reference.wrapper);
    // -1 marks a reference without a handle; it must not reach the lookup below.
    if (reference.gcHandle == -1)
        return nullptr;
    const ScriptingObjectServices* scripting = GetScriptingObjectServices();
    if (scripting == nullptr || scripting->getHandleTarget == nullptr)
        return nullptr;
    return static_cast<ScriptingObjectPtr>(scripting->getHandleTarget(reference.gcHandle));
}

// Sends the message only when the scripting manager, an existing wrapper and the managed method
// are all there; otherwise it returns silently. The manager test comes first, so nothing of the
// scripting side is touched without it.
void SendReapplyThroughCoreTable(UI::RectTransform& rectTransform)
{
    if (!HasManagerInContext(kManagerMonoManager))
        return;
    ScriptingObjectPtr wrapper = ExistingWrapper(rectTransform);
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, GetCoreScriptingClasses().rectTransform_SendReapplyDrivenProperties);
    if (invocation.method == nullptr)
        return;
    invocation.contextInstanceID = rectTransform.GetInstanceID();
    ScriptingArgumentsAddManagedObject(invocation.arguments, wrapper);
    ScriptingInvocationInvoke(invocation, nullptr);
}

bool IsRectTransform(const Transform& transform)
{
    return transform.Is<UI::RectTransform>();
}

// Filled by a lambda so that the table can be const while its fields are set by name. Being
// static, it outlives the installation, which passes only its address.
const CloneRectTransformServices s_CloneServices = []
{
    CloneRectTransformServices s;
    s.isRectTransform = &IsRectTransform;
    s.processGlobalChanges = &UI::RectTransform::ProcessGlobalChanges;
    return s;
}();

// The sprite the game object's sprite renderer shows, as the defaults operation reads it.
UI::RectTransformSpriteQuery QuerySpriteOfGameObject(GameObject& gameObject, UI::RectTransformSpriteView& out)
{
    Sprite* sprite = nullptr;
    // The out view is written only in the kSprite case. The other two answers return before the
    // sprite pointer, which may still be null, is used.
    switch (FindSpriteOfGameObject(gameObject, sprite))
    {
        case SpriteRendererQuery::kNoSpriteRenderer:
            return UI::RectTransformSpriteQuery::kNoSpriteRenderer;
        case SpriteRendererQuery::kNoSprite:
            return UI::RectTransformSpriteQuery::kNoSprite;
        case SpriteRendererQuery::kSprite:
            break;
    }
    out.rectWidth = sprite->GetRect().width;
    out.rectHeight = sprite->GetRect().height;
    out.pixelsPerUnit = sprite->GetPixelsToUnits();
    out.boundsMinX = sprite->GetBoundsMin().x;
    out.boundsMinY = sprite->GetBoundsMin().y;
    return UI::RectTransformSpriteQuery::kSprite;
}

const UI::RectTransformEngineServices s_EngineServices = []
{
    UI::RectTransformEngineServices s;
    s.sendReapplyDrivenProperties = &SendReapplyThroughCoreTable;
    s.querySprite = &QuerySpriteOfGameObject;
    return s;
}();

// Returns the slot by reference, so installing, comparing and clearing all act on the same entry.
PlayerLoopCallback& UpdateRectTransformSlot()
{
    return PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateRectTransform);
}
} // namespace

void InstallRectTransformEngineSeams()
{
    InstallCloneRectTransformServices(&s_CloneServices);
    UI::InstallRectTransformEngineServices(&s_EngineServices);
    UpdateRectTransformSlot() = &UI::RectTransform::ProcessGlobalChanges;
    // The result is ignored on purpose: without an animation module no binding is made, and the
    // other connections still stand.
    CreateRectTransformPropertyBinding();
}

void RemoveRectTransformEngineSeams()
{
    DestroyRectTransformPropertyBinding();
    InstallCloneRectTransformServices(nullptr);
    // Cleared only while this table is the installed one, so services put in by someone else since
    // then stay. The loop slot below is guarded the same way.
    if (UI::GetRectTransformEngineServices() == &s_EngineServices)
        UI::InstallRectTransformEngineServices(nullptr);
    if (UpdateRectTransformSlot() == &UI::RectTransform::ProcessGlobalChanges)
        UpdateRectTransformSlot() = nullptr;
}

bool RegisterRectTransformEngineClass(const char* moduleName)
{
    return UI::RectTransform::RegisterRectTransformClass(moduleName, &InstallRectTransformEngineSeams,
                                                         &RemoveRectTransformEngineSeams);
}
