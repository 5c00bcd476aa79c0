#include "Managed/TextMesh/Assets/StyleSheet.h"

#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(TextMesh::TMP_StyleSheet, TextMesh::kTextMeshUtilityNamespace, "TMP_StyleSheet",
                TextMesh::kTextMeshUtilityFileName)
{
}
