/*
 * Logs the selection and click notifications an object receives, keeps a selected flag from them,
 * and registers that behaviour and the caret graphic with the scripting runtime. Each class takes
 * its members from one .members.inc list, included in the header to declare them, then here to
 * define and register them. The handlers ignore their event argument, so the flag depends only on
 * whether a select or a deselect came last.
 */
#include "Managed/TextMesh/InputField/SelectionHelpers.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace TextMesh
{
void TMP_SelectionFlagHandler::HandlePointerClick(RazezAraruz::EventSystems::PointerEventRecord*)
{
    RazezAraruz::Debug::Log(scripting::StringNew(kSelectionFlagClickMessage));
}

void TMP_SelectionFlagHandler::HandleSelect(RazezAraruz::EventSystems::UIEventRecord*)
{
    RazezAraruz::Debug::Log(scripting::StringNew(kSelectionFlagSelectMessage));
    // A plain flag, not a count: two selects followed by one deselect leave it false.
    m_IsSelected = true;
}

void TMP_SelectionFlagHandler::HandleDeselect(RazezAraruz::EventSystems::UIEventRecord*)
{
    RazezAraruz::Debug::Log(scripting::StringNew(kSelectionFlagDeselectMessage));
    m_IsSelected = false;
}
} // namespace TextMesh

using namespace TextMesh;
using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

namespace TextMesh
{
bool TMP_SelectionFlagHandler::get_isSelected()
{
    return m_IsSelected;
}

#define SCRIPTING_MEMBERS_DEFINE TMP_SelectionFlagHandler
#include "Managed/TextMesh/InputField/TMP_SelectionFlagHandler.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_SelectionFlagHandler, kTextMeshNamespace, "TMP_SelectionFlagHandler", kTextMeshFileName)
{
    // Declares the interfaces whose notifications the three handlers above answer.
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISelectReceiver>();
    builder.Implements<IDeselectReceiver>();

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/InputField/TMP_SelectionFlagHandler.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_CaretGraphic
#include "Managed/TextMesh/InputField/TMP_CaretGraphic.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_CaretGraphic, kTextMeshNamespace, "TMP_CaretGraphic", kTextMeshFileName)
{
    // Ties the graphic to a canvas renderer on the same object, the component the caret's mesh
    // goes into.
    builder.Attribute<RazezAraruz::RequiresComponents>(RazezAraruz::CanvasRenderer::ManagedClass());
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/InputField/TMP_CaretGraphic.members.inc"
}
