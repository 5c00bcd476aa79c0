/*
 * Lays a string out in a rectangle and keeps the vertices, characters and lines for the getters.
 * Populate scales the sizes, runs the layout once or, for best fit, repeatedly until one size is
 * left, and then moves the last layout into place by the offset from ComputeAnchorOffset. The
 * layout has y downward, so each stored y is negated after the offset is added. The result becomes
 * valid only at the end of Populate.
 */
#include "Modules/TextRendering/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextMeshGenerator.h"

namespace
{
// The largest size a layout is asked for.
constexpr int32_t kMaxGenerationSize = 500;
// Keeps a text that exactly fills its rectangle from wrapping or being cut through rounding.
constexpr float kExtentsSlack = 0.0001f;

// Saturates, because converting a float outside the int32_t range is undefined. 2147483520 is the
// largest float below 2^31.
int32_t FloorToInt(float v)
{
    const float f = std::floor(v);
    // Written as a negated comparison so that NaN, which fails every comparison, also enters this
    // branch and yields 0.
    if (!(f > -2147483520.0f))
        return f != f ? 0 : INT32_MIN;
    if (!(f < 2147483520.0f))
        return INT32_MAX;
    return int32_t(f);
}

// Uses only the anchor's column: 1, 4 and 7 centre the lines. An anchor outside 0 to 8 falls back
// to left.
TextLineAlignment AlignmentOf(int32_t anchor)
{
    switch (anchor)
    {
        case 1:
        case 4:
        case 7:
            return TextLineAlignment::kCenter;
        case 2:
        case 5:
        case 8:
            return TextLineAlignment::kRight;
        default:
            return TextLineAlignment::kLeft;
    }
}
} // namespace

// Works in the layout's space with y downward, before Populate flips it. With extents 200 x 100, a
// rect at y 0 of height 20, anchor 4 and pivot (0.5, 0.5), x is 100 - 100 = 0 and y is 40 - 50 =
// -10, so the block spans -10 to 10 around the pivot.
Vector2f ComputeAnchorOffset(const Vector2f& extents, const Rectf& rect, int32_t anchor,
                             const Vector2f& pivot)
{
    float x = 0.0f, y = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int32_t column = anchor % 3, row = anchor / 3;
        x = column == 0 ? 0.0f : (column == 1 ? extents.x * 0.5f : extents.x);
        if (row == 0)
            y = -rect.y;
        else if (row == 1)
            y = (extents.y - rect.height) * 0.5f - rect.y;
        else
            y = extents.y - (rect.y + rect.height);
    }
    // The pivot's y counts from the bottom while y here grows downward, hence 1 - pivot.y.
    x -= pivot.x * extents.x;
    y -= (1.0f - pivot.y) * extents.y;
    // Rounds to the nearest whole pixel, halves upward: -2.5 becomes -2.
    return Vector2f(std::floor(x + 0.5f), std::floor(y + 0.5f));
}

TextGenerator::TextGenerator()
    : m_Vertices(kMemDynamicArray), m_Characters(kMemDynamicArray), m_Lines(kMemDynamicArray)
{
}

bool TextGenerator::Populate(const TextGenerationParams& params, uint32_t* errors)
{
    if (errors != nullptr)
        *errors = kTextGenerationNone;
    // Cleared first, so the early return leaves the counts at 0 although the old arrays stay.
    m_Valid = false;
    if (params.font == nullptr)
    {
        if (errors != nullptr)
            *errors = kTextGenerationNoFont;
        return false;
    }
    Font& font = *params.font;
    const float sf = params.scaleFactor;
    const bool wrapsOrCuts = params.horizontalOverflow != TextOverflow::kOverflow ||
                             params.verticalOverflow != TextOverflow::kOverflow;
    const Vector2f box(
        params.horizontalOverflow == TextOverflow::kOverflow ? FLT_MAX
                                                             : params.extents.x * sf + kExtentsSlack,
        params.verticalOverflow == TextOverflow::kOverflow ? FLT_MAX : params.extents.y * sf + kExtentsSlack);
    // With both axes overflowing there is no limit to fit into, so the search is dropped.
    const bool bestFit = params.bestFit && wrapsOrCuts;

    // A font that is not dynamic keeps size 0 when none was asked for.
    const int32_t size0 =
        params.fontSize != 0 ? params.fontSize : (font.IsDynamic() ? font.GetFontSize() : 0);
    const int32_t scaled = std::min(FloorToInt(float(size0) * sf), kMaxGenerationSize);
    // Taking the larger of both limits means a maxSize below minSize gives hi equal to lo, and one
    // pass at that size.
    int32_t hi =
        std::min(FloorToInt(float(std::max(params.minSize, params.maxSize)) * sf), kMaxGenerationSize);
    int32_t lo = std::min(FloorToInt(float(params.minSize) * sf), kMaxGenerationSize);
    int32_t current = scaled;
    // The search starts from the requested size, moved into the range from lo to hi.
    if (bestFit)
        current = scaled < lo ? lo : std::min(scaled, hi);
    const int32_t base = current;

    TextMeshSettings settings;
    settings.color = params.color;
    settings.fontSize = base;
    settings.scaleFactor = sf;
    settings.box = box;
    settings.richText = params.richText;
    settings.fontStyle = uint32_t(params.fontStyle);
    settings.lineSpacing = params.lineSpacing;
    settings.alignment = AlignmentOf(params.anchor);
    settings.tabSize = 4;
    settings.pixelCorrect = true;
    settings.pixelScale = 1.0f;
    settings.generateOutOfBounds = params.generateOutOfBounds;
    settings.alignByGeometry = params.alignByGeometry;

    // The layout never takes more than its character limit, so the array need not be larger.
    const int64_t length = std::clamp<int64_t>(params.text != nullptr ? params.length : 0, 0,
                                               int64_t(kMaxTextMeshCharacters) + 1);
    // Lives outside the loop because the bounds, positions and lines of the last pass are read
    // after it.
    std::unique_ptr<TextMeshGenerator> generator;
    for (;;)
    {
        // Full room before each pass: four vertices for each code unit and one quad more, so 24
        // for 5 units.
        m_Vertices.resize(size_t(4 * (length + 1)));
        // The font size in the settings stays at base and each candidate is passed as a ratio:
        // base 20 and current 30 give 1.5. A base of 0 must not be divided by.
        settings.sizeScale = base != 0 ? float(current) / float(base) : 1.0f;
        generator =
            std::make_unique<TextMeshGenerator>(params.text, int32_t(length), font, settings, m_Vertices);
        generator->Begin();
        const bool fits = generator->Generate(errors);
        // Tested after the layout, so the loop always ends with a layout made at the size it
        // settled on. If even the smallest size does not fit, that size is laid out and kept.
        if (!bestFit || lo >= hi)
            break;
        if (fits)
            lo = current;
        else
            hi = current - 1;
        // Rounds up, or lo 10 and hi 11 would try 10 again and never end. From 20 in a range of 10
        // to 40: 20 fits, so try 30; 30 does not, so hi is 29 and 25 comes next.
        current = (lo + hi + 1) / 2;
    }

    const Rectf rect = generator->GetBounds();
    // These extents also feed the anchor offset, so with updateBounds the pivot is applied to the
    // text's own width.
    m_Extents.x = params.horizontalOverflow == TextOverflow::kOverflow && params.updateBounds
                      ? rect.width
                      : params.extents.x * sf + kExtentsSlack;
    m_Extents.y = params.verticalOverflow == TextOverflow::kOverflow && params.updateBounds
                      ? rect.height
                      : params.extents.y * sf + kExtentsSlack;
    const Vector2f offset = ComputeAnchorOffset(m_Extents, rect, params.anchor, params.pivot);

    // Drops the unused room, so the loop below and the callers see only vertices that were
    // generated.
    m_Vertices.resize(generator->GetVertexCount());
    for (UIVertex& v : m_Vertices)
        v.position = Vector3f(v.position.x + offset.x, -(v.position.y + offset.y), v.position.z);

    const dynamic_array<Vector2f>& positions = generator->GetPositions();
    const dynamic_array<float>& widths = generator->GetWidths();
    m_Characters.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        m_Characters[i].cursorPos = Vector2f(positions[i].x + offset.x, -(positions[i].y + offset.y));
        m_Characters[i].charWidth = widths[i];
    }
    const dynamic_array<UILineInfo>& lines = generator->GetLines();
    m_Lines.assign(lines.begin(), lines.end());
    // Lines take the same shift and flip as the vertices and cursors; the three must stay in step.
    for (UILineInfo& line : m_Lines)
        line.topY = -(line.topY + offset.y);
    m_Valid = true;
    return true;
}
