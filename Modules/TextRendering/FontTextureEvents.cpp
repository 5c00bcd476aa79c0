// What happens when a dynamic font's glyph texture is rebuilt: the text mesh cache is emptied and
// scripts hear of it through the font class's texture-rebuilt event.

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
TextMeshCacheClearFunction g_TextMeshCacheClear = nullptr;
} // namespace

void SetTextMeshCacheClear(TextMeshCacheClearFunction clear)
{
    g_TextMeshCacheClear = clear;
}

void RefreshAllTextMeshes()
{
    ClearTextMeshCache();
    if (g_TextMeshCacheClear != nullptr)
        g_TextMeshCacheClear();
}

void NotifyTextureRebuilt(Font& font)
{
    if (!IsScriptingRuntimeStarted())
        return;
    ScriptingObjectPtr wrapper = ManagedObjectForNative(&font);
    if (wrapper == nullptr)
        return;
    ScriptingExceptionPtr dropped = nullptr;
    Font_InvokeTextureRebuilt_Internal(wrapper, &dropped);
}
