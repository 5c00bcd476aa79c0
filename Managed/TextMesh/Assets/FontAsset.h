#pragma once
// TMP_FontAsset: the signed-distance-field font asset texts draw with, a scriptable asset. So far it
// carries no glyph data; texts and the settings asset compare and keep it by reference.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

namespace TextMesh
{
struct TMP_FontAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_FontAsset, RazezAraruz::ScriptableObject)
};
} // namespace TextMesh
