#pragma once
// Fonts for the layout tests: the box font (BoxFont.h), and the fixture's dynamic DejaVu fonts for
// the paths that rasterise.

#include <memory>
#include <string>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Modules/TextRendering/Public/Tests/FontTestFixture.h"
#include "Modules/TextRendering/TextMeshGenerator.h"

namespace
{
// One layout with its output array (4 vertices per character and the line end unless given).
struct Layout
{
    dynamic_array<UIVertex> vertices{kMemDynamicArray};
    std::unique_ptr<TextMeshGenerator> generator;
    bool fits = false;
    uint32_t errors = 0;

    Layout(const std::u16string& text, Font& font, const TextMeshSettings& settings, size_t vertexCount = 0)
    {
        vertices.resize(vertexCount != 0 ? vertexCount : 4 * (text.size() + 1));
        generator = std::make_unique<TextMeshGenerator>(reinterpret_cast<const uint16_t*>(text.data()),
                                                        int32_t(text.size()), font, settings, vertices);
        generator->Begin();
        fits = generator->Generate(&errors);
    }
    const TextMeshGenerator* operator->() const { return generator.get(); }
};

class TextLayoutTest : public DynamicFontTest
{
protected:
    // Characters 32 to 126 as 5 x 7 boxes on the base line with advance 6, at size 10.
    Font* MakeBoxFont()
    {
        auto* font = static_cast<Font*>(ProduceObjectFromType(nullptr, Font::GetClassRuntimeType(), 0,
                                                              kMemBaseObject, kCreateObjectDefault));
        created.push_back(font);
        MakeIntoBoxFont(*font);
        return font;
    }
    static TextMeshSettings Unbounded()
    {
        TextMeshSettings settings;
        settings.box = Vector2f(0.0f, 1.0e6f);
        return settings;
    }
};
} // namespace
