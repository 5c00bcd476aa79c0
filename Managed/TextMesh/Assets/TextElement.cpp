#include "Managed/TextMesh/Assets/TextElement.h"

#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Registration.h"

using TextMesh::TMP_TextElement;
using TextMesh::TMP_TextElementKind;

SCRIPTING_VALUE_TYPE(TMP_TextElementKind, TextMesh::kTextMeshUtilityNamespace, "TMP_TextElementKind",
                     TextMesh::kTextMeshUtilityFileName)
{
}

SCRIPTING_CLASS(TMP_TextElement, TextMesh::kTextMeshUtilityNamespace, "TMP_TextElement",
                TextMesh::kTextMeshUtilityFileName)
{
    SCRIPTING_FIELD(id, scripting::kFieldPublic);
    SCRIPTING_FIELD(x, scripting::kFieldPublic);
    SCRIPTING_FIELD(y, scripting::kFieldPublic);
    SCRIPTING_FIELD(width, scripting::kFieldPublic);
    SCRIPTING_FIELD(height, scripting::kFieldPublic);
    SCRIPTING_FIELD(xOffset, scripting::kFieldPublic);
    SCRIPTING_FIELD(yOffset, scripting::kFieldPublic);
    SCRIPTING_FIELD(xAdvance, scripting::kFieldPublic);
    SCRIPTING_FIELD(scale, scripting::kFieldPublic);
}
