/*
 * Lays out, measures and draws text for the GUI, and publishes that service to the engine while
 * the module runs. Measuring and cursor queries build a fresh RequestLayout per call, run the mesh
 * generator in pixels and convert the result back to points. Drawing instead asks the shared text
 * mesh cache for a mesh and hands out its entry, which the anchor query later takes back. At
 * static initialisation a registration hook is queued; through it the module callbacks start and
 * stop the single instance held in g_Module. Starting publishes the interface and hooks the cache
 * and font clearing into engine callbacks.
 */
#include "Modules/TextRendering/TextRenderingModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Checks the runtime type before the downcast, so a null object or one of another class comes back
// as null and callers need only one test.
Font* AsFont(Object* object)
{
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}

// Both tables are indexed by the request's alignment, 0 to 8, row by row from the upper left.
// Alignment 5 gives x 1.0 and y 0.5: right edge, middle row. Index it only after a range check.
constexpr float kAlignX[9] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
constexpr float kAlignY[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};

// One request's text laid out unbounded below (and wrapped when asked) at the request's pixel
// scale. Lines are placed by the request's horizontal alignment; Place turns layout pixels into
// points in the request's rect.
class RequestLayout
{
public:
    // Does the whole layout up front. It keeps a reference to the request, so the layout must not
    // outlive it.
    explicit RequestLayout(const TextRendering::TextGenerationRequest& request)
        : m_Request(request), m_Vertices(kMemDynamicArray)
    {
        Font* font = AsFont(request.font);
        // Leaving here keeps m_Generator null, which IsLaidOut reports; callers have to ask it
        // before using the generator or the sizes.
        if (font == nullptr || request.text == nullptr)
            return;
        // A zero, negative or non-finite scale becomes 1, because Width, Height and Place divide
        // by it.
        m_Scale = std::isfinite(request.scale) && request.scale > 0.0f ? request.scale : 1.0f;
        const bool aligned = request.alignment >= 0 && request.alignment <= 8;
        m_AlignX = aligned ? kAlignX[request.alignment] : 0.0f;
        m_AlignY = aligned ? kAlignY[request.alignment] : 0.0f;
        TextMeshSettings settings;
        settings.fontSize = request.fontSize;
        settings.fontStyle = uint32_t(request.fontStyle);
        settings.richText = request.richText;
        // The exact float comparisons hold because m_AlignX only takes the table values 0, 0.5 and
        // 1, or the fallback 0.
        settings.alignment = m_AlignX == 0.5f   ? TextLineAlignment::kCenter
                             : m_AlignX == 1.0f ? TextLineAlignment::kRight
                                                : TextLineAlignment::kLeft;
        // Sizes, tag sizes included, are scaled once, through the size scale.
        settings.sizeScale = m_Scale;
        // The box is in pixels, so the wrap width is scaled too: 120 points at scale 2 gives 240.
        // A width of 0 stands for no wrapping, so a wrap width of 0 or less behaves like wordWrap
        // off. The height is left open at FLT_MAX.
        settings.box =
            Vector2f(request.wordWrap ? std::max(request.wrapWidth, 0.0f) * m_Scale : 0.0f, FLT_MAX);
        settings.generateOutOfBounds = true;
        const size_t length = std::min(request.length, size_t(kMaxTextMeshCharacters) + 1);
        // Four vertices for each character, plus one spare quad; the buffer is sized before the
        // generator receives it.
        m_Vertices.resize(4 * (length + 1));
        m_Generator = std::make_unique<TextMeshGenerator>(reinterpret_cast<const uint16_t*>(request.text),
                                                          int32_t(length), *font, settings, m_Vertices);
        m_Generator->Begin();
        m_Generator->Generate(nullptr);
        m_Bounds = m_Generator->GetBounds();
    }

    // True once the generator ran and produced at least one position, so callers may index
    // positions and subtract one from their count.
    bool IsLaidOut() const { return m_Generator != nullptr && !m_Generator->GetPositions().empty(); }
    // Bounds are in pixels; dividing by the scale gives the points the request is expressed in.
    float Width() const { return m_Bounds.width / m_Scale; }
    float Height() const { return m_Bounds.height / m_Scale; }
    const TextMeshGenerator& Generator() const { return *m_Generator; }

    // A layout point (pixels, y down) in points in the request's rect.
    Vector2f Place(const Vector2f& p) const
    {
        // The vertical share applies to the free space left by the text, while x is an offset from
        // the aligned point of the rect's width. With rectY 10, rectHeight 100, text height 40 and
        // vertical share 0.5, top is 40; at scale 2, a point 20 pixels below the bounds' top lands
        // at 50.
        const TextRendering::TextGenerationRequest& r = m_Request;
        const float top = r.rectY + m_AlignY * (r.rectHeight - Height());
        return Vector2f(r.rectX + m_AlignX * r.rectWidth + p.x / m_Scale, top + (p.y - m_Bounds.y) / m_Scale);
    }
    // A y in points in the request's rect as a layout y.
    float LayoutY(float y) const
    {
        // Inverse of the y part of Place, so both must change together. With the numbers given
        // there, y 50 goes back to 20 pixels below the bounds' top.
        const TextRendering::TextGenerationRequest& r = m_Request;
        const float top = r.rectY + m_AlignY * (r.rectHeight - Height());
        return (y - top) * m_Scale + m_Bounds.y;
    }

private:
    const TextRendering::TextGenerationRequest& m_Request;
    // Declared before m_Generator so that it is destroyed after it, since the generator was
    // constructed on this buffer.
    dynamic_array<UIVertex> m_Vertices;
    std::unique_ptr<TextMeshGenerator> m_Generator;
    Rectf m_Bounds;
    float m_Scale = 1.0f;
    float m_AlignX = 0.0f;
    float m_AlignY = 0.0f;
};

// Keeps no state between calls: each measure or cursor query lays the text out again from its
// request, and the mesh calls lean on the cache.
class LayoutTextGenerator final : public TextRendering::ITextGenerator
{
public:
    void Measure(const TextRendering::TextGenerationRequest& request, float& width, float& height) override
    {
        const RequestLayout layout(request);
        width = layout.IsLaidOut() ? layout.Width() : 0.0f;
        height = layout.IsLaidOut() ? layout.Height() : 0.0f;
    }
    void GetCursorPosition(const TextRendering::TextGenerationRequest& request, int32_t index, float& x,
                           float& y) override
    {
        // The rect's origin is the answer when nothing can be laid out, so the outputs are set
        // before the early return.
        x = request.rectX;
        y = request.rectY;
        const RequestLayout layout(request);
        if (!layout.IsLaidOut())
            return;
        const dynamic_array<Vector2f>& positions = layout.Generator().GetPositions();
        // Out-of-range indices snap to the nearest end: -3 becomes 0 and anything past the last
        // position becomes the last. The clamp needs a non-empty array, which IsLaidOut has
        // established.
        const size_t at = size_t(std::clamp<int64_t>(index, 0, int64_t(positions.size()) - 1));
        const Vector2f placed = layout.Place(positions[at]);
        x = placed.x;
        y = placed.y;
    }
    int32_t GetCursorIndex(const TextRendering::TextGenerationRequest& request, float x, float y) override
    {
        const RequestLayout layout(request);
        if (!layout.IsLaidOut())
            return 0;
        const dynamic_array<Vector2f>& positions = layout.Generator().GetPositions();
        const dynamic_array<UILineInfo>& lines = layout.Generator().GetLines();
        const int32_t last = int32_t(positions.size()) - 1;
        // The line under the position: the last whose top is at or above it, else the first.
        int32_t first = 0, end = last;
        const float ly = layout.LayoutY(y);
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (i > 0 && lines[i].topY > ly)
                break;
            first = std::clamp(lines[i].startCharIdx, 0, last);
            // A line ends one position before the next begins. With starts at 0 and 6 and last at
            // 10, the first line covers 0 to 5 and the second 6 to 10. The clamps keep the range
            // inside the positions.
            end = i + 1 < lines.size() ? std::clamp(lines[i + 1].startCharIdx - 1, first, last) : last;
        }
        int32_t nearest = first;
        float best = FLT_MAX;
        for (int32_t i = first; i <= end; ++i)
        {
            const float distance = std::fabs(layout.Place(positions[size_t(i)]).x - x);
            // Strictly less, so of two positions equally far from x the earlier index wins.
            if (distance < best)
                best = distance, nearest = i;
        }
        return nearest;
    }
    // Drawn texts come from the text mesh cache: the same label drawn every repaint reuses its mesh.
    bool GenerateMesh(const TextRendering::TextGenerationRequest& request, const ColorRGBA32& color,
                      TextRendering::GeneratedTextMesh& out) override
    {
        // On each false return, out is left untouched.
        Font* font = AsFont(request.font);
        if (font == nullptr || request.text == nullptr || request.length == 0)
            return false;
        TextMeshRequest mesh;
        mesh.text = request.text;
        mesh.length = request.length;
        mesh.font = font;
        // An invalid alignment falls back to 0, the upper left, matching the zero shares
        // RequestLayout uses, so measured and drawn text agree.
        mesh.anchor = request.alignment >= 0 && request.alignment <= 8 ? request.alignment : 0;
        mesh.alignment = kTextMeshAnchorAlignment;
        // Passed in points, unlike the box in RequestLayout, because the pixel scale travels
        // beside it in the same request.
        mesh.wrapWidth = request.wordWrap && request.wrapWidth > 0.0f ? request.wrapWidth : 0.0f;
        mesh.richText = request.richText;
        mesh.pixelCorrect = true;
        mesh.color = color;
        mesh.pixelScale = std::isfinite(request.scale) && request.scale > 0.0f ? request.scale : 1.0f;
        mesh.fontSize = request.fontSize;
        mesh.fontStyle = request.fontStyle;
        const CachedTextMesh* entry = ::GetCachedTextMesh(mesh);
        Mesh* drawn = entry != nullptr ? static_cast<Mesh*>(entry->mesh) : nullptr;
        // An entry without a mesh, or with an empty one, counts as nothing to draw.
        if (drawn == nullptr || drawn->GetVertexCount() == 0)
            return false;
        out.mesh = drawn;
        out.channels = GetTextMeshChannels();
        out.width = entry->bounds.width;
        out.height = entry->bounds.height;
        // The entry is lent, not copied; GetMeshAnchor reads it again to place this mesh.
        out.entry = entry;
        return true;
    }
    void GetMeshAnchor(const TextRendering::GeneratedTextMesh& text, float rectX, float rectY,
                       float rectWidth, float rectHeight, float& x, float& y) override
    {
        x = rectX;
        y = rectY;
        // Without an entry the anchor stays at the rect's origin.
        if (text.entry == nullptr)
            return;
        const Vector2f anchor =
            GetTextMeshAnchorOffset(*text.entry, Rectf(rectX, rectY, rectWidth, rectHeight));
        x = anchor.x;
        y = anchor.y;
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

// Thin adapter from the published interface to the global cache functions. The leading :: in the
// forwarding calls matters: without it the names would resolve to the members themselves.
class TextRenderingModule final : public TextRendering::ITextRendering
{
public:
    CachedTextMesh* GetCachedTextMesh(const TextMeshRequest& request) override
    {
        if (request.font == nullptr)
            return nullptr;
        return ::GetCachedTextMesh(request);
    }
    void GetCursorPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index,
                           Vector2f& position) override
    {
        position = ::GetCursorPosition(entry, rect, index);
    }
    int32_t GetCursorIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point) override
    {
        return ::GetCursorIndex(entry, rect, point);
    }
    void ClearTextMeshCache() override { ::ClearTextMeshCache(); }
    int32_t GetCharacterIndexAtWidth(Font& font, const char16_t* text, int32_t count, float width,
                                     int32_t fontSize, int32_t fontStyle) override
    {
        // Null text or a count of 0 or less answers 0 without consulting the font.
        if (text == nullptr || count <= 0)
            return 0;
        return font.GetImpl().GetCharacterIndexAtWidth(reinterpret_cast<const uint16_t*>(text), count, width,
                                                       fontSize, uint32_t(fontStyle));
    }
    // Points into this module object, so the generator must not be used after the module stops.
    TextRendering::ITextGenerator* GetTextGenerator() override { return &m_Generator; }

private:
    LayoutTextGenerator m_Generator;
};

// Non-null exactly while the module is started; start and stop both test it, which makes repeated
// calls harmless.
TextRenderingModule* g_Module = nullptr;

void ModuleStartup(void*)
{
    StartTextRenderingModule();
}
void ModulePerModule(void*) {}
void ModuleShutdown(void*)
{
    StopTextRenderingModule();
}

// Only its address is used, as the key the module is registered under.
int g_ModuleInterface = 0;
void RegisterTextRenderingModule(ModuleCallbacks&)
{
    // The module's component requirement: a screen text is placed by its transform.
    AddModuleComponentRequirement(GUIText::GetClassRuntimeType(), Transform::GetClassRuntimeType());
    RegisterModule(&g_ModuleInterface, &ModuleStartup, &ModulePerModule, &ModuleShutdown);
}
ModuleRegistration g_Registration;
// The lambda runs during static initialisation. g_Registration is defined just above it and so is
// already initialised when its address is handed over.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterTextRenderingModule);
    return true;
}();

bool IsRegistered(const CallbackArray& array, CallbackFunction function)
{
    for (size_t i = 0; i < array.Count(); ++i)
    {
        const CallbackArrayEntry entry = array.EntryAt(i);
        // Entries carrying user data are a different kind of registration and do not count as a
        // match.
        if (entry.function == function && !entry.hasUserData)
            return true;
    }
    return false;
}
} // namespace

bool StartTextRenderingModule()
{
    if (g_Module != nullptr)
        return false;
    g_Module = NEW_WITH_LABEL(TextRenderingModule, kMemFont)();
    SetTextRenderingModule(g_Module);
    GetPlayerLoopCallbacks().E13 = &CollectUnusedTextMeshes;
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    CallbackArray& cleanup = callbacks[kGlobalCallbackPlayerCleanup];
    // Stopping leaves this entry in place, so a second start would otherwise add it twice.
    if (!IsRegistered(cleanup, reinterpret_cast<CallbackFunction>(&ClearTextMeshCache)))
        cleanup.RegisterWith(&ClearTextMeshCache);
    // A full list reports itself; the module goes on without that callback.
    callbacks[kGlobalCallbackGraphicsResourcesRelease].RegisterWith(&ClearAllFontTextures);
    callbacks[kGlobalCallbackGraphicsResourcesReleased].RegisterWith(&ClearTextMeshCache);
    return true;
}

void StopTextRenderingModule()
{
    if (g_Module == nullptr)
        return;
    // The callbacks go first, then the published pointer, then the object, so no one can fetch the
    // interface once it is deleted. What stays registered are free functions that do not touch
    // g_Module.
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackGraphicsResourcesRelease].UnregisterWith(&ClearAllFontTextures);
    callbacks[kGlobalCallbackGraphicsResourcesReleased].UnregisterWith(&ClearTextMeshCache);
    // Withdraws the interface only if it is still this one; a replacement set by someone else
    // survives.
    if (GetTextRenderingModule() == g_Module)
        SetTextRenderingModule(nullptr);
    DeleteWithLabel(g_Module, kMemFont);
    g_Module = nullptr;
    ClearTextMeshCache();
}
