/*
 * Makes and fills the colour gradient objects and ties three managed classes to their member
 * tables. Each gradient New allocates first and then runs the matching construct form; the shorter
 * forms pass their colours on until the four-colour form stores them. Each class's member list is
 * included twice here, once to define its members and once inside the class registration, so an
 * edit to a list affects both.
 */
#include "Managed/TextMesh/Utilities/TextMeshSharedObjects.h"

#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
// Returns an object on which no construct form has run yet, so each New must call one before
// handing it out. A failed allocation raises an out-of-memory error here, which is why the callers
// don't test for null.
TMP_ColorGradient* Allocate()
{
    auto* gradient = static_cast<TMP_ColorGradient*>(scripting::ObjectNew(TMP_ColorGradient::ManagedClass()));
    if (gradient == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return gradient;
}
} // namespace

void TMP_ColorGradient::Construct()
{
    ConstructWithColor(kColorGradientDefaultColor);
}

void TMP_ColorGradient::ConstructWithColor(RazezAraruz::Color color)
{
    ConstructWithColors(color, color, color, color);
}

void TMP_ColorGradient::ConstructWithColors(RazezAraruz::Color topLeftColor, RazezAraruz::Color topRightColor,
                                            RazezAraruz::Color bottomLeftColor,
                                            RazezAraruz::Color bottomRightColor)
{
    // The base part is constructed before any colour is stored. The other two forms end up here,
    // so they must not call the base themselves, or it would run twice.
    ScriptableObject::Construct();
    topLeft = topLeftColor;
    topRight = topRightColor;
    bottomLeft = bottomLeftColor;
    bottomRight = bottomRightColor;
}

TMP_ColorGradient* TMP_ColorGradient::New()
{
    TMP_ColorGradient* gradient = Allocate();
    gradient->Construct();
    return gradient;
}

TMP_ColorGradient* TMP_ColorGradient::New(RazezAraruz::Color color)
{
    TMP_ColorGradient* gradient = Allocate();
    gradient->ConstructWithColor(color);
    return gradient;
}

TMP_ColorGradient* TMP_ColorGradient::New(RazezAraruz::Color topLeftColor, RazezAraruz::Color topRightColor,
                                          RazezAraruz::Color bottomLeftColor,
                                          RazezAraruz::Color bottomRightColor)
{
    TMP_ColorGradient* gradient = Allocate();
    gradient->ConstructWithColors(topLeftColor, topRightColor, bottomLeftColor, bottomRightColor);
    return gradient;
}

void TMP_NotificationArgs::ConstructWithValue(std::int32_t notificationKind, float notificationValue)
{
    // Only the kind and the value are written; data keeps whatever it held before the call.
    kind = notificationKind;
    value = notificationValue;
}

void TMP_NotificationArgs::ConstructWithData(std::int32_t notificationKind,
                                             scripting::Object* notificationData)
{
    // The counterpart for an object: value is left as it was.
    kind = notificationKind;
    data = notificationData;
}
} // namespace TextMesh

using TextMesh::TMP_ColorGradient;
using TextMesh::TMP_FrameDataObject;
using TextMesh::TMP_NotificationArgs;

namespace TextMesh
{
// This macro is defined again below with other class names and no #undef in between, so the
// included list is relied on to clear it.
#define SCRIPTING_MEMBERS_DEFINE TMP_ColorGradient
#include "Managed/TextMesh/Utilities/TMP_ColorGradient.members.inc"
} // namespace TextMesh

// Registration stands at global scope, so the using declarations above let it name the type
// unqualified, and the using directive in the body does the same for names in the member list.
SCRIPTING_CLASS(TMP_ColorGradient, TextMesh::kTextMeshUtilityNamespace, "TMP_ColorGradient",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/TMP_ColorGradient.members.inc"
}

namespace TextMesh
{
// Runs the base construction only and sets none of this type's own fields.
void TMP_FrameDataObject::Construct()
{
    ScriptableObject::Construct();
}

#define SCRIPTING_MEMBERS_DEFINE TMP_FrameDataObject
#include "Managed/TextMesh/Utilities/TMP_FrameDataObject.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_FrameDataObject, TextMesh::kTextMeshUtilityNamespace, "TMP_FrameDataObject",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/TMP_FrameDataObject.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_NotificationArgs
#include "Managed/TextMesh/Utilities/TMP_NotificationArgs.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_NotificationArgs, TextMesh::kTextMeshUtilityNamespace, "TMP_NotificationArgs",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/TMP_NotificationArgs.members.inc"
}
