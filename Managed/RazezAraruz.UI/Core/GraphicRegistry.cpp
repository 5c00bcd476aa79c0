// The map from each canvas to its enabled graphics (GraphicRegistry.h).

#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::UI
{
namespace
{
GraphicRegistryStatics* Statics()
{
    return scripting::StaticsOf<GraphicRegistry, GraphicRegistryStatics>();
}

// One list stands in for every canvas without a set, so a graphic added to it would show up under
// all of them.
scripting::List<Graphic*>* EmptyGraphics()
{
    GraphicRegistryStatics* statics = Statics();
    if (statics->s_EmptyGraphics == nullptr)
        statics->s_EmptyGraphics = scripting::List<Graphic*>::New();
    return statics->s_EmptyGraphics;
}

// Gives null for a canvas without a set; the callers take that as "no graphics registered". The
// lookup creates the registry if it does not exist yet, but it does not create a set.
GraphicSet* SetOf(Canvas* canvas)
{
    GraphicSet* set = nullptr;
    GraphicRegistry::get_instance()->m_ByCanvas->TryGetValue(canvas, set);
    return set;
}
} // namespace

void GraphicRegistry::Construct()
{
    m_ByCanvas = scripting::Dictionary<Canvas*, GraphicSet*>::New();
}

GraphicRegistry* GraphicRegistry::get_instance()
{
    GraphicRegistryStatics* statics = Statics();
    if (statics->s_Instance == nullptr)
    {
        auto* registry = static_cast<GraphicRegistry*>(scripting::ObjectNew(ManagedClass()));
        if (registry == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        // The map is made before the instance is stored in the statics, so code that gets the
        // registry through get_instance can use m_ByCanvas without a null test.
        registry->Construct();
        statics->s_Instance = registry;
    }
    return statics->s_Instance;
}

void GraphicRegistry::Register(Canvas* canvas, Graphic* graphic)
{
    if (!RazezAraruz::Object::op_Implicit(canvas) || graphic == nullptr)
        return;
    if (GraphicSet* set = SetOf(canvas))
    {
        // A graphic may register again for the same canvas, so an existing set takes it only if it
        // is not there yet. The new set below is empty and needs no such check.
        set->AddUnique(graphic);
        return;
    }
    GraphicSet* set = GraphicSet::New();
    set->Add(graphic);
    get_instance()->m_ByCanvas->Add(canvas, set);
}

void GraphicRegistry::Unregister(Canvas* canvas, Graphic* graphic)
{
    if (!RazezAraruz::Object::op_Implicit(canvas) || graphic == nullptr)
        return;
    GraphicSet* set = SetOf(canvas);
    if (set == nullptr)
        return;
    set->Remove(graphic);
    // Dropping the emptied set keeps HasCanvas truthful, since it tests for the presence of a set
    // and not for its size.
    if (set->get_Count() == 0)
        get_instance()->m_ByCanvas->Remove(canvas);
}

// Does not return null: a null canvas and a canvas without a set both get the shared empty list,
// so callers can loop over the result directly.
scripting::List<Graphic*>* GraphicRegistry::GetGraphics(Canvas* canvas)
{
    GraphicSet* set = canvas != nullptr ? SetOf(canvas) : nullptr;
    return set != nullptr ? set->m_List : EmptyGraphics();
}

bool GraphicRegistry::HasCanvas(Canvas* canvas)
{
    return canvas != nullptr && SetOf(canvas) != nullptr;
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE GraphicRegistry
#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(GraphicRegistry, RazezAraruz::kUINamespace, "GraphicRegistry", RazezAraruz::kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.members.inc"
}
