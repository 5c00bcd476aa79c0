/*
 * Keeps the ordered list of canvases and drives them through the frame. CreateCanvasManager fills
 * the canvas hooks, the player loop slots and the global callbacks; from then on canvases are
 * added and removed through the hooks, while the slots call the frame steps. The steps that
 * update, align or emit canvases walk a copy of the list and check that a canvas is still listed
 * before touching it. Changed renderers gather per canvas until ApplyRendererChanges takes them.
 * Drawing goes out through a replaceable table of function pointers.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <atomic>
#include <list>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace UI
{
namespace
{
// Null outside the manager's lifetime. The hooks and frame helpers below test it, so a call that
// arrives without a manager does nothing or gets a neutral answer.
CanvasManager* s_Manager = nullptr;

// ---- The drawing code's steps (the default drawing hooks) ----

void DrawOverlays(int displayIndex, Canvas* const* canvases, size_t count)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        RenderCanvasOverlays(*device, canvases, count, displayIndex);
}

// The emission's global state is set only when a canvas is emitted.
void EmitToCamera(Canvas& canvas, Camera& camera, bool)
{
    BeginCanvasCameraEmission();
    uint32_t counter = 0;
    EmitCanvasForCamera(canvas, &camera, counter);
}

const CanvasDrawingHooks kDefaultDrawingHooks = []
{
    CanvasDrawingHooks hooks;
    hooks.renderOverlays = &DrawOverlays;
    hooks.emitCanvasForCamera = &EmitToCamera;
    return hooks;
}();

// Never null: installing null puts the default table's address here. The release store pairs with
// the acquire load in Drawing, so a reader of a new pointer also sees the entries written before
// it was installed.
std::atomic<const CanvasDrawingHooks*> s_DrawingHooks{&kDefaultDrawingHooks};

Material* PipelineMaterial(int32_t kind)
{
    return GetBuiltinDefaultMaterial(static_cast<BuiltinDefaultMaterialKind>(kind));
}

const CanvasDrawingHooks* Drawing()
{
    return s_DrawingHooks.load(std::memory_order_acquire);
}

bool GameObjectActive(const Canvas& canvas)
{
    GameObject* gameObject = canvas.GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

// ---- The canvas's manager hooks ----

void HookRegister(Canvas& canvas)
{
    if (s_Manager != nullptr)
        s_Manager->AddCanvas(canvas);
}

void HookUnregister(Canvas& canvas)
{
    if (s_Manager != nullptr)
        s_Manager->RemoveCanvas(canvas);
}

void HookResort()
{
    if (s_Manager != nullptr)
        s_Manager->SortCanvases();
}

void HookForget(Canvas& canvas)
{
    if (s_Manager != nullptr)
        s_Manager->ForgetCanvas(canvas);
}

int32_t HookRenderOrder(const Canvas& canvas)
{
    return s_Manager != nullptr ? s_Manager->GetRenderOrder(canvas) : 0;
}

const CanvasManagerHooks kManagerHooks = []
{
    CanvasManagerHooks hooks;
    hooks.registerCanvas = &HookRegister;
    hooks.unregisterCanvas = &HookUnregister;
    hooks.resort = &HookResort;
    hooks.forgetChanges = &HookForget;
    hooks.renderOrder = &HookRenderOrder;
    return hooks;
}();

// ---- Frame slots ----

// The list is copied: managed code and the updates may add or remove canvases while it is walked.
std::vector<Canvas*> ListedCanvases()
{
    return s_Manager != nullptr ? s_Manager->GetCanvases() : std::vector<Canvas*>();
}

// Compares addresses only and never follows the pointer, so it can be asked about a canvas that
// was destroyed after the list was copied. The step loops therefore test it first, before any call
// on the canvas.
bool StillListed(const Canvas* canvas)
{
    if (s_Manager == nullptr)
        return false;
    const std::vector<Canvas*>& list = s_Manager->GetCanvases();
    return std::find(list.begin(), list.end(), canvas) != list.end();
}

void SendWillRenderCanvases()
{
    // Only while a scripting domain is loaded.
    if (GetCommonScriptingClasses().systemObject == nullptr)
        return;
    // A domain without the UI module has no canvases' hook to call, and its table would log it missing.
    if (!ScriptingAssemblyIsLoaded(GetUIScriptingClassesModule().assemblyFileName))
        return;
    ScriptingMethodPtr method = GetUIScriptingClasses().canvas_SendWillRenderCanvases;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingInvocationInvoke(invocation, nullptr);
}

void EmitSecondList()
{
    CanvasEmitForCameras(kCanvasEmitSecondList);
}

void EmitFirstList()
{
    CanvasEmitForCameras(kCanvasEmitFirstList);
}

void OnCameraRender(Camera& camera)
{
    EmitCanvasesForCamera(camera);
}

void OnCanvasReset()
{
    if (s_Manager != nullptr)
        s_Manager->SetWarned(false);
}

template <class Slot, class Fn>
void InstallSlot(Slot& slot, Fn fn)
{
    slot = fn;
}

// Clears the slot only if it still holds this function; a slot that was given another function
// since then keeps it.
template <class Slot, class Fn>
void RemoveSlot(Slot& slot, Fn fn)
{
    if (slot == fn)
        slot = nullptr;
}

// Both branches must name the same functions: a slot installed but not removed would go on calling
// in here after the manager is gone.
void InstallFrameSlots(bool install)
{
    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    PlayerLoopCallback& early = PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_UpdateCanvasRectTransform);
    PlayerLoopCallback& late = PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateCanvasRectTransform);
    CallbackArray& cameraRender = GlobalCallbacksGet()[kGlobalCallbackCameraRender];
    CallbackArray& reset = GlobalCallbacksGet()[kGlobalCallbackCanvasReset];
    if (install)
    {
        InstallSlot(early, &CanvasUpdateRectTransforms);
        InstallSlot(late, &CanvasUpdateRectTransforms);
        InstallSlot(slots.E1, &CanvasAlignWithCameras);
        InstallSlot(slots.E2, &CanvasUpdateCanvases);
        InstallSlot(slots.E4, &EmitSecondList);
        InstallSlot(slots.E3, &EmitFirstList);
        InstallSlot(slots.E14, &CanvasRenderOverlays);
        // A full list refuses the entry and logs "Callback registration failed. Increase
        // kMaxCallback." itself; the canvases then run without that callback.
        cameraRender.RegisterWith<Camera&>(&OnCameraRender);
        reset.RegisterWith(&OnCanvasReset);
        return;
    }
    RemoveSlot(early, &CanvasUpdateRectTransforms);
    RemoveSlot(late, &CanvasUpdateRectTransforms);
    RemoveSlot(slots.E1, &CanvasAlignWithCameras);
    RemoveSlot(slots.E2, &CanvasUpdateCanvases);
    RemoveSlot(slots.E4, &EmitSecondList);
    RemoveSlot(slots.E3, &EmitFirstList);
    RemoveSlot(slots.E14, &CanvasRenderOverlays);
    cameraRender.UnregisterWith<Camera&>(&OnCameraRender);
    reset.UnregisterWith(&OnCanvasReset);
}

// A strict order for std::sort. Comparing the modes as numbers puts overlay first, and instance
// IDs settle the remaining ties, so the result does not depend on the order before the sort.
bool CanvasLess(const Canvas* a, const Canvas* b)
{
    const RenderMode modeA = a->GetRenderMode(), modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    // A camera canvas at distance 100 comes before one at 10, so the nearer one follows it in the
    // list.
    if (modeA == kRenderModeScreenSpaceCamera && a->GetPlaneDistance() != b->GetPlaneDistance())
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (modeA == kRenderModeScreenSpaceOverlay && a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    return a->GetInstanceID() < b->GetInstanceID();
}
} // namespace

void InstallCanvasDrawingHooks(const CanvasDrawingHooks* hooks)
{
    s_DrawingHooks.store(hooks != nullptr ? hooks : &kDefaultDrawingHooks, std::memory_order_release);
}

// ---- CanvasManager ----

void CanvasManager::AddCanvas(Canvas& canvas)
{
    if (std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end())
        return;
    if (canvas.GetRenderMode() != kRenderModeScreenSpaceOverlay)
    {
        m_Canvases.push_back(&canvas);
        return;
    }
    const int32_t order = canvas.GetSortingOrder();
    // With overlay canvases of orders 0, 5 and 9 listed, a new one of 5 goes in front of the 9,
    // behind the 5 already there. With none greater the place is the end of the list.
    auto place = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                              [order](const Canvas* listed) { return listed->GetSortingOrder() > order; });
    m_Canvases.insert(place, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    // Runs even when the canvas was not listed, as its key would otherwise stay behind as a
    // dangling pointer once the canvas is destroyed.
    m_Changes.erase(&canvas);
}

void CanvasManager::SortCanvases()
{
    std::sort(m_Canvases.begin(), m_Canvases.end(), &CanvasLess);
}

int32_t CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    // An index, not a lasting ID: adding, removing or sorting canvases can change it. For an
    // unlisted canvas the iterator is the end, which gives the list's length.
    return static_cast<int32_t>(it - m_Canvases.begin());
}

void CanvasManager::ReportRendererChange(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr || !GameObjectActive(*canvas))
        return;
    // The map entry is made on first use, and the set holds a renderer once however often it
    // reports before the update.
    m_Changes[canvas].insert(&renderer);
}

void CanvasManager::ForgetRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    auto it = m_Changes.find(canvas);
    if (it != m_Changes.end())
        it->second.erase(&renderer);
}

void CanvasManager::ForgetCanvas(Canvas& canvas)
{
    m_Changes.erase(&canvas);
}

bool CanvasManager::HasPendingChange(const Canvas& canvas, const CanvasRenderer& renderer) const
{
    auto it = m_Changes.find(const_cast<Canvas*>(&canvas));
    return it != m_Changes.end() && it->second.count(const_cast<CanvasRenderer*>(&renderer)) != 0;
}

size_t CanvasManager::GetPendingChangeCount(const Canvas& canvas) const
{
    auto it = m_Changes.find(const_cast<Canvas*>(&canvas));
    return it != m_Changes.end() ? it->second.size() : 0;
}

void CanvasManager::ApplyRendererChanges(Canvas& canvas, void (*apply)(CanvasRenderer& renderer))
{
    auto it = m_Changes.find(&canvas);
    if (it == m_Changes.end())
        return;
    // Taken out first: applying may report a renderer again, which then waits for the next update.
    std::set<CanvasRenderer*> pending;
    // The swap leaves the map's set empty and keeps its entry. With a null apply the pending
    // changes are thus dropped without being applied.
    pending.swap(it->second);
    if (apply != nullptr)
        for (CanvasRenderer* renderer : pending)
            apply(*renderer);
}

void CanvasManager::CollectOverlayCanvases(int displayIndex, std::vector<Canvas*>& out) const
{
    // The vector is the caller's and its old content is thrown away, so one vector can be reused
    // from display to display.
    out.clear();
    for (Canvas* canvas : m_Canvases)
        if (canvas->GetRenderMode() == kRenderModeScreenSpaceOverlay &&
            canvas->GetTargetDisplay() == displayIndex)
            out.push_back(canvas);
}

bool CanvasDrawsToCamera(const Canvas& canvas, const Camera& camera)
{
    switch (canvas.GetRenderMode())
    {
        case kRenderModeWorldSpace:
            return true;
        case kRenderModeScreenSpaceCamera:
            return canvas.GetWorldCamera() == &camera;
        default:
            return false;
    }
}

// ---- The process's manager ----

CanvasManager* GetCanvasManagerPtr()
{
    return s_Manager;
}

void CreateCanvasManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = NEW_WITH_LABEL(CanvasManager, kMemRenderer)();
    InstallCanvasManagerHooks(&kManagerHooks);
    InstallFrameSlots(true);
    CreateCanvasBatchIntermediateRendererPool();
    SetCanvasBuiltinMaterialLookup(&PipelineMaterial);
}

void DestroyCanvasManager()
{
    if (s_Manager == nullptr)
        return;
    // The frame entry points and canvas hooks go first, so neither calls in while the materials
    // and the renderer pool are released.
    InstallFrameSlots(false);
    InstallCanvasManagerHooks(nullptr);
    SetCanvasBuiltinMaterialLookup(nullptr);
    ReleaseDefaultCanvasMaterials();
    DestroyCanvasBatchIntermediateRendererPool();
    CanvasManager* manager = s_Manager;
    // Cleared before the delete, so a lookup made while the manager is being destroyed finds null
    // and not a half-destroyed object.
    s_Manager = nullptr;
    DeleteWithLabel(manager, kMemRenderer);
}

// ---- Frame steps ----

void CanvasUpdateRectTransforms()
{
    for (Canvas* canvas : ListedCanvases())
        if (StillListed(canvas))
            UpdateCanvasRectTransform(*canvas, false);
}

void CanvasAlignWithCameras()
{
    for (Canvas* canvas : ListedCanvases())
        if (StillListed(canvas) && canvas->GetRenderMode() == kRenderModeScreenSpaceCamera)
            AlignWithCamera(*canvas);
}

void CanvasUpdateCanvases()
{
    // Managed code runs first and the list is copied after it, so canvases it adds, removes or
    // changes are handled in this same update.
    SendWillRenderCanvases();
    for (Canvas* canvas : ListedCanvases())
        if (StillListed(canvas))
            UpdateCanvas(*canvas, false);
}

void CanvasEmitForCameras(uint32_t lists)
{
    const CanvasDrawingHooks* hooks = Drawing();
    if (hooks == nullptr || hooks->emitCanvasForCamera == nullptr || s_Manager == nullptr)
        return;
    RenderManager& renderManager = GetRenderManager();
    // Cameras are gathered before any canvas is emitted. With both bits set the off-screen cameras
    // come first, then the on-screen ones.
    std::vector<Camera*> cameras;
    auto collect = [&cameras](const std::list<int32_t>& ids)
    {
        for (int32_t id : ids)
        {
            // The lists hold IDs, not pointers: an ID whose object is gone yields null, and one of
            // another type is passed over.
            Object* object = ObjectFromInstanceID(id);
            if (object != nullptr && object->Is<Camera>())
                cameras.push_back(static_cast<Camera*>(object));
        }
    };
    if ((lists & kCanvasEmitSecondList) != 0)
        collect(renderManager.GetOffscreenCameras());
    if ((lists & kCanvasEmitFirstList) != 0)
        collect(renderManager.GetOnScreenCameras());
    // Canvases are the outer loop, so one canvas goes to all its cameras before the next starts.
    // The listing is tested again for each camera, because the hook may have removed the canvas
    // while emitting to the previous one.
    for (Canvas* canvas : ListedCanvases())
        for (Camera* camera : cameras)
            if (StillListed(canvas) && camera->IsActiveAndEnabled() && CanvasDrawsToCamera(*canvas, *camera))
                hooks->emitCanvasForCamera(*canvas, *camera, true);
}

// Serves a camera rendered through the global callback. Unlike the per-frame emission it does not
// ask whether the camera is enabled, and it passes false to the hook.
void EmitCanvasesForCamera(Camera& camera)
{
    const CanvasDrawingHooks* hooks = Drawing();
    if (hooks == nullptr || hooks->emitCanvasForCamera == nullptr)
        return;
    for (Canvas* canvas : ListedCanvases())
        if (StillListed(canvas) && CanvasDrawsToCamera(*canvas, camera))
            hooks->emitCanvasForCamera(*canvas, camera, false);
}

void CanvasRenderOverlays(int displayIndex)
{
    const CanvasDrawingHooks* hooks = Drawing();
    if (hooks == nullptr || hooks->renderOverlays == nullptr || s_Manager == nullptr)
        return;
    std::vector<Canvas*> overlays;
    // The manager's list is filtered into a separate vector, so the hook's pointer and count stay
    // valid if the list changes during the drawing. A display without overlays does not reach the
    // hook at all.
    s_Manager->CollectOverlayCanvases(displayIndex, overlays);
    if (!overlays.empty())
        hooks->renderOverlays(displayIndex, overlays.data(), overlays.size());
}

} // namespace UI
