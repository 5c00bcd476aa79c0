/*
 * Makes and caches the GUI's materials and picks the font a style draws with. Each material getter
 * goes through Make, except the rounded-rect one, which adjusts a material obtained from
 * elsewhere. Cached objects are checked against the instance ID map on every request, so a
 * destroyed one is replaced or passed over. The cache is a single global that ForgetGUIMaterials
 * resets, either when called directly or from the runtime statics' clean-up.
 */
#include "Modules/IMGUI/GUIMaterials.h"

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The project's linear colour space.
constexpr int32_t kLinearColorSpace = 1;

struct GUIMaterialCache
{
    // Each pointer is paired with the ID in the matching field below, and the two are set and
    // cleared together.
    Material* blit = nullptr;
    Material* blend = nullptr;
    Material* clipText = nullptr;
    int32_t blitID = 0, blendID = 0, clipTextID = 0;
    int32_t defaultFont = 0;
    int32_t builtinFont = 0;
    Font* (*builtinFontProvider)() = nullptr;
    // The missing built-in font was reported (again once a font was found and lost).
    bool reportedNoFont = false;
};
GUIMaterialCache g_Cache;

// Ties the clean-up callback to this object's lifetime. The destructor unregisters the record
// while it still exists, so the registry is not left pointing at a dead one.
struct GUIMaterialsStatic
{
    GUIMaterialsStatic()
    {
        RegisterRuntimeStatic(
            &record, nullptr, [](void*) { ForgetGUIMaterials(); }, -1, nullptr);
    }
    ~GUIMaterialsStatic() { UnregisterRuntimeStatic(&record); }
    RuntimeStaticRecord record;
};
GUIMaterialsStatic g_Static;

// The pointer is compared with the map's answer and not dereferenced, as it may be stale. A
// mismatch clears both values, so Make builds a new material.
Material* Resolve(Material*& pointer, int32_t& instanceID)
{
    if (pointer != nullptr && InstanceIDMapFind(instanceID) == pointer)
        return pointer;
    pointer = nullptr;
    instanceID = 0;
    return nullptr;
}

void SetManualConversion(Material& material)
{
    MaterialSetFloatProperty(material, FastPropertyNameFromString("_ManualTex2SRGB"),
                             GetPlayerSettingValueOrInvalid() == kLinearColorSpace ? 1.0f : 0.0f);
}

Material* Make(Material*& pointer, int32_t& instanceID, const char* shaderName, bool manualConversion)
{
    // A cached material returns unchanged: its colour space setting dates from when it was made.
    // Failures below cache nothing, so the next request tries again.
    if (Material* cached = Resolve(pointer, instanceID))
        return cached;
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(shaderName));
    if (shader == nullptr)
        return nullptr;
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    if (material == nullptr)
        return nullptr;
    GetGUIClipTexture();
    if (manualConversion)
        SetManualConversion(*material);
    pointer = material;
    instanceID = material->GetInstanceID();
    return material;
}

// Null for ID 0, for an ID that no longer resolves and for one that names an object other than a
// font.
Font* ResolveFont(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDMapFind(instanceID) : nullptr;
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}
} // namespace

Material* GetGUIBlitMaterial()
{
    return Make(g_Cache.blit, g_Cache.blitID, kGUITextureBlitShaderName, true);
}

Material* GetGUIBlendMaterial()
{
    return Make(g_Cache.blend, g_Cache.blendID, kGUITextureClipShaderName, true);
}

Material* GetIMGUIRoundedRectMaterial()
{
    Material* material = GetGUIRoundedRectMaterial();
    if (material != nullptr)
    {
        GetGUIClipTexture();
        // Set on every request, unlike for the materials from Make, because this one is not cached
        // here.
        SetManualConversion(*material);
    }
    return material;
}

Material* GetGUIClipTextMaterial()
{
    return Make(g_Cache.clipText, g_Cache.clipTextID, kGUITextureClipTextShaderName, false);
}

void ForgetGUIMaterials()
{
    // The provider is an installed hook rather than cached state, so it survives the reset; the
    // default font ID does not.
    Font* (*provider)() = g_Cache.builtinFontProvider;
    g_Cache = GUIMaterialCache();
    g_Cache.builtinFontProvider = provider;
    ForgetGUIClipTexture();
}

void SetGUIDefaultFont(Font* font)
{
    g_Cache.defaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

void SetGUIBuiltinFontProvider(Font* (*provider)())
{
    g_Cache.builtinFontProvider = provider;
}

Font* GetBuiltinFont()
{
    if (Font* cached = ResolveFont(g_Cache.builtinFont))
        return cached;
    Font* font = g_Cache.builtinFontProvider != nullptr ? g_Cache.builtinFontProvider() : nullptr;
    g_Cache.builtinFont = font != nullptr ? font->GetInstanceID() : 0;
    // Tests the ID and not the pointer, so a font the instance ID map does not know counts as
    // missing.
    if (ResolveFont(g_Cache.builtinFont) == nullptr)
    {
        // Asked for by every style every frame: reported once.
        if (!g_Cache.reportedNoFont)
            ErrorString("Couldn't load default font or font material!");
        g_Cache.reportedNoFont = true;
        return nullptr;
    }
    // Lets a later loss of the font be reported again.
    g_Cache.reportedNoFont = false;
    return font;
}

Font* GetStyleFont(int32_t styleFontInstanceID)
{
    // An ID of 0 or a destroyed font falls through to the next choice, and this is decided afresh
    // on each call.
    if (Font* font = ResolveFont(styleFontInstanceID))
        return font;
    if (Font* font = ResolveFont(g_Cache.defaultFont))
        return font;
    return GetBuiltinFont();
}
