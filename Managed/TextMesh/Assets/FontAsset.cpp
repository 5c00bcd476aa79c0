#include "Managed/TextMesh/Assets/FontAsset.h"

#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(TextMesh::TMP_FontAsset, TextMesh::kTextMeshUtilityNamespace, "TMP_FontAsset",
                TextMesh::kTextMeshUtilityFileName)
{
}
