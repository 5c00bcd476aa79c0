// Samples.TextShowcase: the world root's scale doubled on the second Update, the paragraph's link
// and word under two screen points logged on the third (SampleTextShowcase.h).
#include "Managed/Samples/Text/SampleTextShowcase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Samples/Samples.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextHitTesting.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
// Rounds to the nearest whole pixel, halves away from zero: (12.5, 99.4) reads "(13, 99)". The hit
// tests use the unrounded point, so a log line can differ from the tested point by up to half a
// pixel.
std::string PointText(RazezAraruz::Vector2 point)
{
    return "(" + std::to_string(std::lround(point.x)) + ", " + std::to_string(std::lround(point.y)) + ")";
}

std::string Utf8(scripting::String* s)
{
    return scripting::StringToUtf8(s);
}

void Log(const std::string& line)
{
    RazezAraruz::Debug::Log(scripting::StringNew(line.c_str()));
}
} // namespace

// An empty id selects the "no link" wording, so a link whose own id is empty is logged as if
// nothing had been hit.
std::string TextShowcaseLinkLine(const std::string& linkId, RazezAraruz::Vector2 point)
{
    if (linkId.empty())
        return std::string(kTextShowcasePrefix) + "no link under " + PointText(point);
    return std::string(kTextShowcasePrefix) + "link '" + linkId + "' under " + PointText(point);
}

std::string TextShowcaseWordLine(const std::string& word, RazezAraruz::Vector2 point)
{
    if (word.empty())
        return std::string(kTextShowcasePrefix) + "no word under " + PointText(point);
    return std::string(kTextShowcasePrefix) + "word '" + word + "' under " + PointText(point);
}

void TextShowcase::Start()
{
    // An outline width of 0 or less leaves the world text's own outline settings untouched.
    if (outlineWidth > 0.0f && RazezAraruz::Object::op_Implicit(world))
    {
        // Clamping comes before scaling so that the cast to a byte can't wrap: 1.2 becomes 255 and
        // 0.5 becomes 127.5, rounded to 128.
        auto channel = [](float v)
        { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        world->set_outlineColor(RazezAraruz::Color32{channel(outlineColor.r), channel(outlineColor.g),
                                                     channel(outlineColor.b), channel(outlineColor.a)});
        world->set_outlineWidth(outlineWidth);
    }
}

void TextShowcase::Update()
{
    // Counts before comparing, so the first Update sees 1. Both steps test for equality and
    // therefore run once; a worldRoot missing on Update 2 is not tried again later.
    m_Updates += 1;
    if (m_Updates == kTextShowcaseScaleFrame && RazezAraruz::Object::op_Implicit(worldRoot))
    {
        RazezAraruz::Vector3 scale = worldRoot->get_localScale();
        scale.x *= 2.0f;
        scale.y *= 2.0f;
        scale.z *= 2.0f;
        worldRoot->set_localScale(scale);
    }
    if (m_Updates == kTextShowcaseProbeFrame)
        ProbePoints();
}

void TextShowcase::ProbePoints()
{
    // Without a paragraph, or before it has text info, neither line is logged, which differs from
    // a miss, where "no link" and "no word" are written.
    if (!RazezAraruz::Object::op_Implicit(paragraph) || paragraph->m_TextInfo == nullptr)
        return;
    TextMesh::TMP_TextInfo* info = paragraph->m_TextInfo;
    // An overlay canvas: screen points are the canvas's world points, no camera.
    const RazezAraruz::Vector3 linkAt{linkPoint.x, linkPoint.y, 0.0f};
    const std::int32_t link = TextMesh::TMP_TextTools::IntersectingLink(paragraph, linkAt, nullptr);
    std::string linkId;
    // The index must be tested for being negative before the cast, since -1 would turn into a huge
    // unsigned number. It is checked against both the count and the array's length, as the two are
    // held separately. If a test fails, linkId stays empty and the line reports no link.
    if (link >= 0 && link < info->linkCount && info->linkInfo != nullptr &&
        static_cast<std::size_t>(link) < scripting::ArrayLength(info->linkInfo))
        linkId = Utf8(scripting::ArrayData<TextMesh::TMP_LinkInfo>(info->linkInfo)[link].BuildLinkIdText());
    Log(TextShowcaseLinkLine(linkId, linkPoint));

    // The word is looked up apart from the link, at its own point and with the same bounds checks,
    // so a miss on one doesn't affect the other's line.
    const RazezAraruz::Vector3 wordAt{wordPoint.x, wordPoint.y, 0.0f};
    const std::int32_t word = TextMesh::TMP_TextTools::IntersectingWord(paragraph, wordAt, nullptr);
    std::string text;
    if (word >= 0 && word < info->wordCount && info->wordInfo != nullptr &&
        static_cast<std::size_t>(word) < scripting::ArrayLength(info->wordInfo))
        text = Utf8(scripting::ArrayData<TextMesh::TMP_WordInfo>(info->wordInfo)[word].BuildWordText());
    Log(TextShowcaseWordLine(text, wordPoint));
}
#define SCRIPTING_MEMBERS_DEFINE TextShowcase
#include "Managed/Samples/Text/TextShowcase.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::TextShowcase, Samples::kSamplesNamespace, Samples::kTextShowcaseClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Text/TextShowcase.members.inc"
}
