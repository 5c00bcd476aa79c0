// Internal calls of RazezAraruz.RectOffset: four integers in a record the wrapper names through its
// first field (its own, one inside a GUI style, or a stand-alone one made by InternalCreate and freed by
// InternalDestroy under the "Default" label). Every instance member checks its receiver first (owner
// form: a null record raises ArgumentNullException).

#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"

namespace
{
RectOffsetValues& OffsetSelf(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<RectOffsetValues>(self);
}
void* RectOffset_InternalCreate()
{
    return NEW_WITH_LABEL(RectOffsetValues, kMemDefault)();
}
void RectOffset_InternalDestroy(void* record)
{
    DeleteWithLabel(static_cast<RectOffsetValues*>(record), kMemDefault);
}
int32_t RectOffset_get_left(ScriptingObjectPtr self)
{
    return OffsetSelf(self).m_Left;
}
void RectOffset_set_left(ScriptingObjectPtr self, int32_t value)
{
    OffsetSelf(self).m_Left = value;
}
int32_t RectOffset_get_right(ScriptingObjectPtr self)
{
    return OffsetSelf(self).m_Right;
}
void RectOffset_set_right(ScriptingObjectPtr self, int32_t value)
{
    OffsetSelf(self).m_Right = value;
}
int32_t RectOffset_get_top(ScriptingObjectPtr self)
{
    return OffsetSelf(self).m_Top;
}
void RectOffset_set_top(ScriptingObjectPtr self, int32_t value)
{
    OffsetSelf(self).m_Top = value;
}
int32_t RectOffset_get_bottom(ScriptingObjectPtr self)
{
    return OffsetSelf(self).m_Bottom;
}
void RectOffset_set_bottom(ScriptingObjectPtr self, int32_t value)
{
    OffsetSelf(self).m_Bottom = value;
}
int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffsetValues& offset = OffsetSelf(self);
    return offset.m_Left + offset.m_Right;
}
int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffsetValues& offset = OffsetSelf(self);
    return offset.m_Top + offset.m_Bottom;
}
// The new width and height are measured from the rectangle's right and bottom edges, in float.
void RectOffset_Remove_Injected(ScriptingObjectPtr self, const Rectf* rect, Rectf* out)
{
    const RectOffsetValues& offset = OffsetSelf(self);
    const float x = rect->x + float(offset.m_Left);
    const float y = rect->y + float(offset.m_Top);
    const float right = rect->x + rect->width - float(offset.m_Right);
    const float bottom = rect->y + rect->height - float(offset.m_Bottom);
    *out = Rectf(x, y, right - x, bottom - y);
}

} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleRectOffset
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectOffset.members.inc"
