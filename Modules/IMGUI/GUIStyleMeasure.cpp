/*
 * Computes content sizes and text placement for a GUI style by combining what the text generator
 * measures with an image's texture size. Measuring calls turn style and content into a generation
 * request, merge the resulting text size with the image size according to the image position, then
 * add padding; a fixed width or height in the style overrides the result. Cursor queries and mesh
 * layout instead share one request builder tied to the padded text rect, so cursor, hit test and
 * drawn text agree. No results are cached here: each call looks the generator up again, and the
 * scale comes from the current GUI context.
 */
#include "Modules/IMGUI/GUIStyleMeasure.h"

#include <algorithm>
#include <cmath>

#include "Modules/IMGUI/GUIControls.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"

namespace
{
// The most a wrapped text measured for a height may grow.
constexpr float kMaxMeasuredTextHeight = 1000.0f;

// The values must match the numbers styles store in m_ImagePosition, because PositionOf casts
// straight to this type; renumbering them would change how existing styles are measured.
enum class ImagePosition : int32_t
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// The cast is unchecked. A number outside 0 to 3 matches no case in the switches below, so the
// size or height there keeps its starting value of zero before padding.
ImagePosition PositionOf(const GUIStyleValues& style)
{
    return ImagePosition(style.m_ImagePosition);
}

// Null when either the text module or its generator is absent, so callers test the result before
// using it.
TextRendering::ITextGenerator* Generator()
{
    TextRendering::ITextRendering* text = GetTextRenderingModule();
    return text != nullptr ? text->GetTextGenerator() : nullptr;
}

// With 2 pixels per point and a matrix scale of 1.5 the text is requested at scale 3. Outside a
// GUI context there is no density to read, and 1 is used.
float GenerationScale()
{
    GUIState* state = GetCurrentGUIContextState();
    if (state == nullptr)
        return 1.0f;
    return state->m_PixelsPerPoint * state->GetClipState().GetMatrixScale();
}

// The request points at the content's characters instead of holding a copy, so the content must
// stay alive and unchanged until the generator has used it.
TextRendering::TextGenerationRequest Request(const GUIStyleValues& style, const GUIContent& content,
                                             float wrapWidth)
{
    TextRendering::TextGenerationRequest request;
    request.text = content.text.data();
    request.length = content.text.size();
    request.font = GetStyleFont(style.m_Font.GetInstanceID());
    // Only the upper end is limited; a size of 0 passes through unchanged.
    request.fontSize = std::min(style.m_FontSize, kGUIMaxFontSize);
    request.fontStyle = style.m_FontStyle;
    request.richText = style.m_RichText;
    // Wrapping needs both the style's flag and a positive width. A caller passing 0 therefore gets
    // unwrapped text even from a wrapping style, which is how the natural width is measured.
    request.wordWrap = style.m_WordWrap && wrapWidth > 0.0f;
    request.wrapWidth = request.wordWrap ? wrapWidth : 0.0f;
    request.scale = GenerationScale();
    return request;
}

// The text's size laid out unwrapped, or wrapped at wrapWidth when the style wraps and it is above 0.
Vector2f TextSize(const GUIStyleValues& style, const GUIContent& content, float wrapWidth)
{
    TextRendering::ITextGenerator* generator = Generator();
    if (generator == nullptr || content.text.empty())
        return Vector2f(0.0f, 0.0f);
    const TextRendering::TextGenerationRequest request = Request(style, content, wrapWidth);
    float width = 0.0f, height = 0.0f;
    generator->Measure(request, width, height);
    return Vector2f(width, height);
}

// The request that lays the content's text out in the style's text rect for the rect.
TextRendering::TextGenerationRequest RectRequest(const GUIStyleValues& style, const Rectf& rect,
                                                 const GUIContent& content)
{
    const Rectf textRect = GUIStyleTextRect(style, rect);
    // Padding wider than the rect gives a negative text width; it is raised to 0 here, which turns
    // wrapping off in Request. The rect fields below keep the unclamped values.
    TextRendering::TextGenerationRequest request = Request(style, content, std::max(textRect.width, 0.0f));
    request.rectX = textRect.x;
    request.rectY = textRect.y;
    request.rectWidth = textRect.width;
    request.rectHeight = textRect.height;
    request.alignment = style.m_Alignment;
    return request;
}

// One texel counts as one point. An ID of 0, an ID that finds no object, or an object that is not
// a texture measures (0, 0); the type test must come before the cast.
Vector2f ImageSize(const GUIContent& content)
{
    Object* object = content.image != 0 ? InstanceIDMapFind(content.image) : nullptr;
    if (object == nullptr || !object->Is<Texture>())
        return Vector2f(0.0f, 0.0f);
    const Texture& texture = *static_cast<Texture*>(object);
    return Vector2f(float(texture.GetDataWidth()), float(texture.GetDataHeight()));
}

bool HasImage(const GUIContent& content)
{
    const Vector2f size = ImageSize(content);
    return size.x > 0.0f || size.y > 0.0f;
}

// Widths add up and the larger height wins. The image is shrunk in proportion, never the text:
// text 40 x 12 and image 64 x 32 with a width limit of 72 leave 32 for the image, which becomes 32
// x 16, giving 72 x 16.
Vector2f ImageLeft(Vector2f text, Vector2f image, const Vector2f& c)
{
    if (image.x <= 0.0f)
        return text;
    const float w = c.x - text.x;
    const bool tall = c.y > 0.0f && image.y > c.y;
    const bool wide = c.x > 0.0f && text.x + image.x > c.x;
    if (tall && wide)
    {
        // Both limits are exceeded, so the tighter ratio decides. Image 100 x 50 with text 20 x 10
        // in 80 x 20 compares 0.4 with 0.8: height decides, the image becomes 40 x 20 and the
        // result is 60 x 20.
        if (c.y / image.y < c.x / image.x)
            image = Vector2f(image.x * c.y / image.y, c.y);
        else
            image = Vector2f(w, image.y * w / image.x);
    }
    else if (tall)
        image = Vector2f(image.x * c.y / image.y, c.y);
    else if (wide)
        image = Vector2f(w, image.y * w / image.x);
    return Vector2f(text.x + image.x, std::max(text.y, image.y));
}

// The stacked counterpart of ImageLeft: heights add up and the larger width wins, so the text's
// height comes out of the height limit. Text 40 x 12 and image 64 x 32 limited to a height of 28
// leave 16, making the image 32 x 16 and the result 40 x 28.
Vector2f ImageAbove(Vector2f text, Vector2f image, const Vector2f& c)
{
    if (image.y <= 0.0f)
        return text;
    const float h = c.y - text.y;
    const bool tall = c.y > 0.0f && text.y + image.y > c.y;
    const bool wide = c.x > 0.0f && image.x > c.x;
    if (tall && wide)
    {
        if (c.y / image.y < c.x / image.x)
            image = Vector2f(image.x * h / image.y, h);
        else
            image = Vector2f(c.x, image.y * c.x / image.x);
    }
    else if (tall)
        image = Vector2f(image.x * h / image.y, h);
    else if (wide)
        image = Vector2f(c.x, image.y * c.x / image.x);
    return Vector2f(std::max(text.x, image.x), text.y + image.y);
}
} // namespace

// The font's line spacing is scaled from its own size to the style's: spacing 18 at font size 16
// becomes 36 for a style size of 32. The result is 0 when the font, the generator or the metrics
// are unavailable.
float GUIStyleGetLineHeight(const GUIStyleValues& style)
{
    Font* font = GetStyleFont(style.m_Font.GetInstanceID());
    TextRendering::ITextGenerator* generator = Generator();
    float fontSize = 0.0f, lineSpacing = 0.0f;
    if (font == nullptr || generator == nullptr || !generator->GetFontMetrics(*font, fontSize, lineSpacing))
        return 0.0f;
    // A style size of 0 means the font's own size, so its spacing applies unscaled. Testing the
    // font's size as well avoids dividing by zero below.
    if (style.m_FontSize == 0 || fontSize == 0.0f)
        return lineSpacing;
    return float(std::min(style.m_FontSize, kGUIMaxFontSize)) * lineSpacing / fontSize;
}

Vector2f GUIStyleCalcSize(const GUIStyleValues& style, const GUIContent& content)
{
    return GUIStyleCalcSizeWithConstraints(style, content, Vector2f(0.0f, 0.0f));
}

Vector2f GUIStyleCalcSizeWithConstraints(const GUIStyleValues& style, const GUIContent& content,
                                         const Vector2f& constraints)
{
    // With both dimensions fixed nothing needs measuring, and the fixed values are returned
    // without padding added.
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    const ImagePosition position = PositionOf(style);
    // A wrap width of 0 measures the text on its natural lines, whatever the style's word wrap
    // says.
    const Vector2f text =
        position == ImagePosition::kImageOnly ? Vector2f(0.0f, 0.0f) : TextSize(style, content, 0.0f);
    const Vector2f image = position == ImagePosition::kTextOnly ? Vector2f(0.0f, 0.0f) : ImageSize(content);
    Vector2f size(0.0f, 0.0f);
    switch (position)
    {
        case ImagePosition::kImageLeft:
            size = ImageLeft(text, image, constraints);
            break;
        case ImagePosition::kImageAbove:
            size = ImageAbove(text, image, constraints);
            break;
        case ImagePosition::kImageOnly:
            size = image;
            break;
        case ImagePosition::kTextOnly:
            size = text;
            break;
    }
    // Keeps an empty control one line high. With a line height of 18 and vertical padding of 2 and
    // 2 it measures 22 instead of 4.
    if (position != ImagePosition::kImageOnly && content.text.empty() && !HasImage(content))
        size.y = GUIStyleGetLineHeight(style);
    const RectOffsetValues& padding = style.m_Padding;
    // Padding is added after the constraints were applied, so those limit the content alone, while
    // the fixed sizes below replace the padded total.
    size.x += float(padding.m_Left + padding.m_Right);
    size.y += float(padding.m_Top + padding.m_Bottom);
    if (style.m_FixedWidth != 0.0f)
        size.x = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        size.y = style.m_FixedHeight;
    return size;
}

// The text wraps inside the width left by the horizontal padding: width 100 with 4 on each side
// wraps at 92. If nothing is left, the text is measured unwrapped.
float GUIStyleCalcHeight(const GUIStyleValues& style, const GUIContent& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    const RectOffsetValues& padding = style.m_Padding;
    const float textWidth = width - float(padding.m_Left + padding.m_Right);
    // The cap covers the text alone; image height and padding are added afterwards and can take
    // the result past it.
    const float text = std::min(TextSize(style, content, textWidth).y, kMaxMeasuredTextHeight);
    const float image = ImageSize(content).y;
    float height = 0.0f;
    switch (PositionOf(style))
    {
        case ImagePosition::kImageLeft:
            height = std::max(text, image);
            break;
        case ImagePosition::kImageAbove:
            height = text + image;
            break;
        case ImagePosition::kImageOnly:
            height = image;
            break;
        case ImagePosition::kTextOnly:
            height = text;
            break;
    }
    return height + float(padding.m_Top + padding.m_Bottom);
}

// A wrapping style with text 200 wide starts at 32 and 200; an image 16 wide on the left makes
// that 48 and 216, and padding of 4 on each side gives 56 and 224. A fixed width sets both results
// and already includes the padding.
void GUIStyleCalcMinMaxWidth(const GUIStyleValues& style, const GUIContent& content, float& minWidth,
                             float& maxWidth)
{
    if (style.m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.m_FixedWidth;
        return;
    }
    const float text = TextSize(style, content, 0.0f).x;
    maxWidth = text;
    minWidth = style.m_WordWrap ? std::min(text, kGUIWordWrapMinWidth) : text;
    const float image = ImageSize(content).x;
    if (image > 0.0f)
    {
        switch (PositionOf(style))
        {
            case ImagePosition::kImageLeft:
                minWidth += image;
                maxWidth += image;
                break;
            case ImagePosition::kImageAbove:
                minWidth = std::max(minWidth, image);
                maxWidth = std::max(maxWidth, image);
                break;
            case ImagePosition::kImageOnly:
                minWidth = maxWidth = image;
                break;
            case ImagePosition::kTextOnly:
                break;
        }
    }
    const float horizontal = float(style.m_Padding.m_Left + style.m_Padding.m_Right);
    minWidth += horizontal;
    maxWidth += horizontal;
}

// Edges are rounded, not the size, so the width can differ from the unrounded one. With x 10.25,
// width 20.5 and padding 3 on each side, the edges 13.25 and 27.75 become 13 and 28, a width of 15
// instead of 14.5. Padding larger than the rect yields a negative size.
Rectf GUIStyleTextRect(const GUIStyleValues& style, const Rectf& rect)
{
    const RectOffsetValues& padding = style.m_Padding;
    const float x0 = std::floor(rect.x + float(padding.m_Left) + 0.5f);
    const float y0 = std::floor(rect.y + float(padding.m_Top) + 0.5f);
    const float x1 = std::floor(rect.x + rect.width - float(padding.m_Right) + 0.5f);
    const float y1 = std::floor(rect.y + rect.height - float(padding.m_Bottom) + 0.5f);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

Vector2f GUIStyleGetCursorPixelPosition(const GUIStyleValues& style, const Rectf& rect,
                                        const GUIContent& content, int32_t index)
{
    TextRendering::ITextGenerator* generator = Generator();
    if (generator == nullptr || content.text.empty())
    {
        const Rectf textRect = GUIStyleTextRect(style, rect);
        return Vector2f(textRect.x, textRect.y);
    }
    Vector2f position;
    generator->GetCursorPosition(RectRequest(style, rect, content), index, position.x, position.y);
    return position;
}

int32_t GUIStyleGetCursorStringIndex(const GUIStyleValues& style, const Rectf& rect,
                                     const GUIContent& content, const Vector2f& position)
{
    TextRendering::ITextGenerator* generator = Generator();
    if (generator == nullptr || content.text.empty())
        return 0;
    const int32_t index =
        generator->GetCursorIndex(RectRequest(style, rect, content), position.x, position.y);
    // The text's length itself is allowed, since it stands for the cursor after the last
    // character.
    return std::clamp(index, 0, int32_t(content.text.size()));
}

bool GUIStyleLayoutText(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content,
                        const ColorRGBAf& color, TextRendering::GeneratedTextMesh& text)
{
    TextRendering::ITextGenerator* generator = Generator();
    if (generator == nullptr || content.text.empty())
        return false;
    // The generator takes the text colour as bytes, so the float channels are converted before the
    // mesh is requested.
    const ColorRGBA32 bytes(UnitFloatToByte(color.r), UnitFloatToByte(color.g), UnitFloatToByte(color.b),
                            UnitFloatToByte(color.a));
    return generator->GenerateMesh(RectRequest(style, rect, content), bytes, text);
}

Vector2f GUIStyleTextAnchor(const TextRendering::GeneratedTextMesh& text, const Rectf& textRect)
{
    // Starting at the text rect's top left gives a defined anchor when there is no generator to
    // move it.
    Vector2f anchor(textRect.x, textRect.y);
    if (TextRendering::ITextGenerator* generator = Generator())
        generator->GetMeshAnchor(text, textRect.x, textRect.y, textRect.width, textRect.height, anchor.x,
                                 anchor.y);
    return anchor;
}
