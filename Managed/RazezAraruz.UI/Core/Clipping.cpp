// The clipper registry and the rectangle helpers (Clipping.h).

#include "Managed/RazezAraruz.UI/Core/Clipping.h"

#include <algorithm>

#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::UI
{
void ClipperRegistry::Construct()
{
    m_Clippers = IndexedSet<scripting::Object*>::New();
}

ClipperRegistry* ClipperRegistry::get_instance()
{
    ClipperRegistryStatics* statics = scripting::StaticsOf<ClipperRegistry, ClipperRegistryStatics>();
    if (statics->s_Instance == nullptr)
    {
        auto* registry = static_cast<ClipperRegistry*>(scripting::ObjectNew(ManagedClass()));
        if (registry == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        registry->Construct();
        statics->s_Instance = registry;
    }
    return statics->s_Instance;
}

void ClipperRegistry::Register(scripting::Object* clipper)
{
    if (clipper == nullptr)
        return;
    get_instance()->m_Clippers->AddUnique(clipper);
}

void ClipperRegistry::Unregister(scripting::Object* clipper)
{
    if (clipper == nullptr)
        return;
    get_instance()->m_Clippers->Remove(clipper);
}

void ClipperRegistry::ClipAll()
{
    IndexedSet<scripting::Object*>* clippers = get_instance()->m_Clippers;
    // The count is read at every step: a clipper may unregister itself or another one.
    for (std::int32_t i = 0; i < clippers->get_Count(); ++i)
    {
        scripting::Object* clipper = clippers->get_Item(i);
        const ClipperVirtuals& ops = scripting::VirtualsOf<ClipperVirtuals>(clipper);
        if (ops.PerformClipping != nullptr)
            ops.PerformClipping(clipper);
    }
}

Rect Clipping::IntersectRects(Rect a, Rect b)
{
    const float x0 = std::max(a.m_XMin, b.m_XMin);
    const float x1 = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float y0 = std::max(a.m_YMin, b.m_YMin);
    const float y1 = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    if (x1 >= x0 && y1 >= y0)
        return Rect{x0, y0, x1 - x0, y1 - y0};
    return Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

Rect Clipping::IntersectClipRects(scripting::List<RectMask2D*>* rectMasks, bool& validRect)
{
    validRect = false;
    if (rectMasks == nullptr || rectMasks->m_Size == 0)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Rect clip = rectMasks->Data()[0]->get_canvasRect();
    for (std::int32_t i = 0; i < rectMasks->m_Size; ++i)
        clip = IntersectRects(clip, rectMasks->Data()[i]->get_canvasRect());
    if (!(clip.m_Width > 0.0f) || !(clip.m_Height > 0.0f))
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    validRect = true;
    return Rect::MinMaxRect(clip.m_XMin, clip.m_YMin, clip.m_XMin + clip.m_Width,
                            clip.m_YMin + clip.m_Height);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE ClipperRegistry
#include "Managed/RazezAraruz.UI/Core/ClipperRegistry.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(ClipperRegistry, kUINamespace, "ClipperRegistry", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/ClipperRegistry.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE Clipping
#include "Managed/RazezAraruz.UI/Core/Clipping.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Clipping, kUINamespace, "Clipping", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/Clipping.members.inc"
}
