#include "Modules/TextRendering/TextRenderingModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/ModuleCallbacks.h"

namespace
{
Font* AsFont(Object* object)
{
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}

// Measures by laying the text out unbounded below (and wrapped when asked) at the request's pixel
// scale, reporting the layout's bounds in points.
class LayoutTextGenerator final : public TextRendering::ITextGenerator
{
public:
    void Measure(const TextRendering::TextGenerationRequest& request, float& width, float& height) override
    {
        width = height = 0.0f;
        Font* font = AsFont(request.font);
        if (font == nullptr || request.text == nullptr)
            return;
        const float scale = std::isfinite(request.scale) && request.scale > 0.0f ? request.scale : 1.0f;
        TextMeshSettings settings;
        settings.fontSize = request.fontSize;
        settings.fontStyle = uint32_t(request.fontStyle);
        settings.richText = request.richText;
        // Sizes, tag sizes included, are scaled once, through the size scale.
        settings.sizeScale = scale;
        settings.box = Vector2f(request.wordWrap ? std::max(request.wrapWidth, 0.0f) * scale : 0.0f, FLT_MAX);
        settings.generateOutOfBounds = true;
        const size_t length = std::min(request.length, size_t(kMaxTextMeshCharacters) + 1);
        dynamic_array<UIVertex> vertices(4 * (length + 1), kMemDynamicArray);
        TextMeshGenerator generator(reinterpret_cast<const uint16_t*>(request.text), int32_t(length), *font,
                                    settings, vertices);
        generator.Begin();
        generator.Generate(nullptr);
        const Rectf bounds = generator.GetBounds();
        width = bounds.width / scale;
        height = bounds.height / scale;
    }
    bool GetFontMetrics(Object& object, float& fontSize, float& lineSpacing) override
    {
        Font* font = AsFont(&object);
        if (font == nullptr)
            return false;
        fontSize = float(font->GetFontSize());
        lineSpacing = font->GetLineSpacing();
        return true;
    }
};

class TextRenderingModule final : public TextRendering::ITextRendering
{
public:
    void Cleanup() override {}
    TextRendering::ITextGenerator* GetTextGenerator() override { return &m_Generator; }

private:
    LayoutTextGenerator m_Generator;
};

TextRenderingModule* g_Module = nullptr;

void ModuleStartup(void*)
{
    StartTextRenderingModule();
}
void ModuleShutdown(void*)
{
    StopTextRenderingModule();
}

int g_ModuleInterface = 0;
void RegisterTextRenderingModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleInterface, &ModuleStartup, nullptr, &ModuleShutdown);
}
ModuleRegistration g_Registration;
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterTextRenderingModule);
    return true;
}();
} // namespace

bool StartTextRenderingModule()
{
    if (g_Module != nullptr)
        return false;
    g_Module = NEW_WITH_LABEL(TextRenderingModule, kMemFont)();
    SetTextRenderingModule(g_Module);
    return true;
}

void StopTextRenderingModule()
{
    if (g_Module == nullptr)
        return;
    if (GetTextRenderingModule() == g_Module)
        SetTextRenderingModule(nullptr);
    DeleteWithLabel(g_Module, kMemFont);
    g_Module = nullptr;
}
