#pragma once
// The contracts between masks and what they mask.
//
// - IMaskable: a graphic that recomputes its stencil depth when a stencil mask above it is enabled
//   or disabled (RecalculateMasking).
// - IClippable: a graphic a rect mask clips: its game object and rect transform, RecalculateClipping
//   (find the rect mask above again), Cull (hide it when the clip rectangle misses it) and
//   SetClipRect (turn rectangle clipping on with the rectangle, or off).
// - IClipper: a rect mask that computes and hands out its clip rectangle once a frame
//   (PerformClipping, run by the ClipperRegistry).
//
// Each interface is a tag class; implementing classes fill its table of operations.

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct RectTransform;
}

namespace RazezAraruz::UI
{
struct IMaskable : scripting::Object
{
    SCRIPTING_OBJECT(IMaskable, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/IMaskable.members.inc"
};
struct MaskableVirtuals
{
    void (*RecalculateMasking)(scripting::Object*);
};

struct IClippable : scripting::Object
{
    SCRIPTING_OBJECT(IClippable, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/IClippable.members.inc"
};
struct ClippableVirtuals
{
    GameObject* (*get_gameObject)(scripting::Object*);
    void (*RecalculateClipping)(scripting::Object*);
    RectTransform* (*get_rectTransform)(scripting::Object*);
    void (*Cull)(scripting::Object*, Rect, bool);
    void (*SetClipRect)(scripting::Object*, Rect, bool);
};

struct IClipper : scripting::Object
{
    SCRIPTING_OBJECT(IClipper, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/IClipper.members.inc"
};
struct ClipperVirtuals
{
    void (*PerformClipping)(scripting::Object*);
};
} // namespace RazezAraruz::UI
