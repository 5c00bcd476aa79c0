#pragma once
// TMP_SpriteAsset: a sheet of sprites texts can show inline, a scriptable asset. So far it carries no
// sprite records; layout records and the settings asset keep it by reference.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

namespace TextMesh
{
struct TMP_SpriteAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_SpriteAsset, RazezAraruz::ScriptableObject)
};
} // namespace TextMesh
