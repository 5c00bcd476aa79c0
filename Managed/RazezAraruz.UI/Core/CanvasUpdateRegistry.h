#pragma once
// The canvas update registry ("RazezAraruz.UI.CanvasUpdateRegistry") and what it rebuilds.
//
// Components never lay out or re-mesh at the moment something changes: they queue themselves, for
// a layout rebuild or a graphic rebuild, and once a frame, when the engine raises
// Canvas.willRenderCanvases, the registry runs the queued work in a fixed order:
//   1. destroyed and empty entries leave both queues (destroyed ones are told complete);
//   2. the layout queue is sorted by hierarchy depth (parents first) and every element is rebuilt
//      for BeforeLayout, Layout, then AfterLayout, every element finishing a stage before the next;
//      the count is read before every element, so an element queued meanwhile is rebuilt for the
//      remaining stages; then every element is told LayoutComplete and the queue is cleared;
//   3. every registered clipper runs (ClipperRegistry::ClipAll);
//   4. the graphic queue (registration order) is rebuilt for BeforeRender then LateBeforeRender,
//      told GraphicUpdateComplete and cleared.
// Whatever was queued several times is rebuilt once. A Rebuild that raises is logged with the
// element's transform as context and the pass goes on. A graphic registration while the graphic
// pass runs is refused with a logged error, and so is an unregistration from the queue whose pass
// runs (that queue is left as it is).
//
// Elements are managed objects whose class implements ICanvasElement and fills the slots of
// CanvasElementVirtuals; a class that does not is refused at registration with a logged error.
// Queue membership: an engine object is itself (by instance, never through its managed Equals and
// GetHashCode, and still after it is destroyed); any other element follows its own equality.
//
// The registry is one instance, made on first use and never torn down; it subscribes its update to
// Canvas.willRenderCanvases when it is made. Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::UI
{
enum class CanvasUpdateStage : std::int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};

// The interface tag of rebuildable elements.
struct ICanvasElement : scripting::Object
{
    SCRIPTING_OBJECT(ICanvasElement, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/ICanvasElement.members.inc"
};

// The equality and hash of queued elements. An engine object keeps one wrapper while it is
// referenced, so the wrapper stands for its instance ID; unlike the ID, which reads 0 once the
// object is destroyed, it still finds a destroyed element's entry. Other elements use their own
// Equals and GetHashCode.
bool CanvasElementsEqual(ICanvasElement* a, ICanvasElement* b);
std::int32_t CanvasElementHash(ICanvasElement* element);
} // namespace RazezAraruz::UI

template <>
struct scripting::collections::EqualityComparer<RazezAraruz::UI::ICanvasElement*>
{
    static bool Equals(RazezAraruz::UI::ICanvasElement* a, RazezAraruz::UI::ICanvasElement* b)
    {
        return RazezAraruz::UI::CanvasElementsEqual(a, b);
    }
    static std::int32_t Hash(RazezAraruz::UI::ICanvasElement* element)
    {
        return RazezAraruz::UI::CanvasElementHash(element);
    }
};

namespace RazezAraruz::UI
{
// The element's operations, in the interface's order. Every implementing class fills all five.
struct CanvasElementVirtuals
{
    void (*Rebuild)(scripting::Object*, CanvasUpdateStage);
    Transform* (*get_transform)(scripting::Object*);
    void (*LayoutComplete)(scripting::Object*);
    void (*GraphicUpdateComplete)(scripting::Object*);
    bool (*WasDestroyed)(scripting::Object*);
};

// Whether the object's class fills every slot of the element operations.
bool IsCanvasElement(scripting::Object* element);

// The queues hold each element object under the interface's pointer type, which selects their
// equality above; read an item back as the scripting::Object it is.
using CanvasElementSet = IndexedSet<ICanvasElement*>;

struct CanvasUpdateRegistryStatics
{
    struct CanvasUpdateRegistry* s_Instance;
};

struct CanvasUpdateRegistry : scripting::Object
{
    SCRIPTING_OBJECT(CanvasUpdateRegistry, scripting::Object)

    void Construct();

private:
    void RunCanvasUpdate();
    void DropInvalidElements();
    void RunPass(CanvasElementSet* queue, CanvasUpdateStage first, CanvasUpdateStage last);

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.members.inc"
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::CanvasUpdateStage)
