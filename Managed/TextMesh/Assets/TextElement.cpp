/*
 * Registers the element kind and the element class with the scripting runtime; the class's member
 * list is included twice, inside the namespace to define the members and inside the registration
 * body to register them, so both passes work from the same entries.
 */
#include "Managed/TextMesh/Assets/TextElement.h"

#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

using TextMesh::TMP_TextElement;
using TextMesh::TMP_TextElementKind;

SCRIPTING_VALUE_TYPE(TMP_TextElementKind, TextMesh::kTextMeshUtilityNamespace, "TMP_TextElementKind",
                     TextMesh::kTextMeshUtilityFileName)
{
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE TMP_TextElement
#include "Managed/TextMesh/Assets/TMP_TextElement.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_TextElement, TextMesh::kTextMeshUtilityNamespace, "TMP_TextElement",
                TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_TextElement.members.inc"
}
