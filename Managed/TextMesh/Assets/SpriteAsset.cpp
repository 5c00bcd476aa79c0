#include "Managed/TextMesh/Assets/SpriteAsset.h"

#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(TextMesh::TMP_SpriteAsset, TextMesh::kTextMeshUtilityNamespace, "TMP_SpriteAsset",
                TextMesh::kTextMeshUtilityFileName)
{
}
