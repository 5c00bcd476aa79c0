// Internal calls of RazezAraruz.RectTransformUtility: pixel snapping and the point test of the canvas
// code (Runtime/UI/RectTransformUtility). Each engine-object argument that is null, destroyed or of
// another class reaches the engine as null; nothing raises.

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// The transform and canvas may be null here: the caller passes on whatever its argument lookup
// gave, and this step forwards both without a check, so the canvas code decides what a missing one
// means.
Vector2f CanvasPixelAdjustPoint(const Vector2f& point, Transform* transform, UI::Canvas* canvas)
{
    return UI::PixelAdjustPoint(point, transform, canvas);
}
Rectf CanvasPixelAdjustRect(UI::RectTransform* rectTransform, UI::Canvas* canvas)
{
    return UI::PixelAdjustRect(rectTransform, canvas);
}
// The adjusted point comes back by value and is stored only after the call has returned, so out
// may be the same address as point. Both addresses are dereferenced unchecked and must be valid.
void RectTransformUtility_PixelAdjustPoint_Injected(const Vector2f* point, ScriptingObjectPtr transform,
                                                    ScriptingObjectPtr canvas, Vector2f* out)
{
    *out = CanvasPixelAdjustPoint(*point, ObjectArgumentOfClass<Transform>(transform),
                                  ObjectArgumentOfClass<UI::Canvas>(canvas));
}
// Unlike the point test below, a null rect transform is not filtered out here but handed on as a
// pointer.
void RectTransformUtility_PixelAdjustRect_Injected(ScriptingObjectPtr rectTransform,
                                                   ScriptingObjectPtr canvas, Rectf* out)
{
    *out = CanvasPixelAdjustRect(ObjectArgumentOfClass<UI::RectTransform>(rectTransform),
                                 ObjectArgumentOfClass<UI::Canvas>(canvas));
}
bool RectTransformUtility_PointInRectangle_Injected(const Vector2f* point, ScriptingObjectPtr rectTransform,
                                                    ScriptingObjectPtr camera)
{
    // Resolved into a local first because the point test takes the rect transform by reference, so
    // null has to be ruled out before the dereference.
    UI::RectTransform* rect = ObjectArgumentOfClass<UI::RectTransform>(rectTransform);
    // A missing rect transform answers false for every point, and the camera is then not even
    // looked up. A missing camera does not end the test: it is passed on as null.
    return rect != nullptr && UI::PointInRectangle(*point, *rect, ObjectArgumentOfClass<Camera>(camera));
}
} // namespace

// Must stay below the functions above, which have internal linkage and are visible only within
// this translation unit.
#define SCRIPTING_MEMBERS_ENTRIES RectTransformUtility
#include "Managed/RazezAraruz.UIModule/RectTransformUtility.members.inc"
