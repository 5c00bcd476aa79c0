#pragma once
// Small shared objects of the text package:
//
// - TMP_ColorGradient: a scriptable asset of four corner colours (top left, top right, bottom
//   left, bottom right). A new asset is white at every corner; the one-colour form sets all four,
//   the four-colour form takes them in corner order.
// - TMP_NotificationArgs: an argument record of a kind with either a value or an object; nothing in
//   the running game makes one.
// - TMP_FrameDataObject: a scriptable object that only constructs; nothing in the running game
//   makes one.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
inline constexpr RazezAraruz::Color kColorGradientDefaultColor{1.0f, 1.0f, 1.0f, 1.0f};

struct TMP_ColorGradient : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_ColorGradient, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/TMP_ColorGradient.members.inc"

    // A new asset made by the given constructor form.
    static TMP_ColorGradient* New();
    static TMP_ColorGradient* New(RazezAraruz::Color color);
    static TMP_ColorGradient* New(RazezAraruz::Color topLeft, RazezAraruz::Color topRight,
                                  RazezAraruz::Color bottomLeft, RazezAraruz::Color bottomRight);
};

struct TMP_FrameDataObject : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_FrameDataObject, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/TMP_FrameDataObject.members.inc"
};

struct TMP_NotificationArgs : scripting::Object
{
    SCRIPTING_OBJECT(TMP_NotificationArgs, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/TMP_NotificationArgs.members.inc"
};
} // namespace TextMesh
