#pragma once
// TMP_StyleSheet: the named styles rich text can open, a scriptable asset. So far it carries no
// styles; the settings asset keeps it by reference.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"

namespace TextMesh
{
struct TMP_StyleSheet : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_StyleSheet, RazezAraruz::ScriptableObject)
};
} // namespace TextMesh
