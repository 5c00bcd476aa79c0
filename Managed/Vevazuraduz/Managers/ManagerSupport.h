#pragma once
// What the manager cameras share: their direct child cameras, their description text and their
// status line.
//
// Threads: main thread.

#include <string>

#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vevazuraduz
{
// The separator between a manager's name and its description in its status line.
inline constexpr const char* kManagerStatusSeparator = ": ";

// The VirtualCameraBase components in the hierarchy below the manager, inactive ones included, in
// the engine's order, whose transform's parent is the manager's own transform (an array of
// VirtualCameraBase*; empty, never null).
scripting::Array* CollectDirectChildCameras(VirtualCameraBase* manager);
// Whether camera is a live VirtualCameraBase whose transform's parent is the manager's transform.
bool IsDirectChildCamera(VirtualCameraBase* manager, VirtualCameraBase* camera);
// The number of entries of a child array, and one of them (null past the end).
std::int32_t ChildCount(scripting::Array* children);
VirtualCameraBase* ChildAt(scripting::Array* children, std::int32_t index);
// The description of a manager: the blend's while blending, else the child's name in brackets,
// else the placeholder.
scripting::String* ManagerDescription(CameraBlend* blend, IVirtualCamera* child);
// Whether camera is the child or one of the blend's cameras (object identity).
bool IsChildOrBlended(IVirtualCamera* camera, IVirtualCamera* child, CameraBlend* blend);
// The status line of a manager: its name, the separator and its description, drawn in the GUI
// skin's box style at the place the shared text layout gives it; the place is released when the
// text is off.
void DrawManagerStatus(VirtualCameraBase* manager, bool show);
// The text as UTF-8 (empty for null).
std::string Utf8(scripting::String* text);
// Hooks or unhooks a manager's status drawer (an Action over its parameterless method of that
// name), made on first use into *drawer; never hooked twice.
void HookStatusDrawer(VirtualCameraBase* manager, scripting::ClassRecord* klass, const char* method,
                      scripting::Action** drawer, bool hook);
} // namespace Vevazuraduz
