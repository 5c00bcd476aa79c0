// Feeds arbitrary character codes to the rich-text tag parser the way the layout passes call it: at
// every "<" the parser reads the tag after it. The first byte picks the parse's state (a layout
// parse, the preferred-size pass, the page overflow mode, an orthographic text); the rest is UTF-16
// text (bytes in pairs, little-endian). No asset can be found (the resources answer nothing), so
// every named font, material, gradient or sprite sheet makes its tag invalid. The promises are
// checked: an invalid tag ends where it started; a valid one ends at a ">" within the tag buffer's
// length with no "<" or 0 before it; the values of the tag's records lie inside it; a sprite chosen by a
// valid tag has an index of 0 or more. Any crash, sanitizer report, hang or broken promise is a
// finding.
//
// TEXT_TAGS_SEED_DIR=DIR writes the seed corpus (every tag of the table, nested and with attributes)
// into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "Fuzz/TextFuzzSupport.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace
{
TextMesh::TMP_UIText* g_Text = nullptr;

const char* const kSeeds[] = {
    "<b>x</b><B>y</B><i>z</i><u color=#FF0000>u</u><s>s</s><mark=#FFFF0080>m</mark>",
    "<sup>1</sup><sub>2</sub><lowercase>A</lowercase><allcaps>b</ALLCAPS><smallcaps>c</smallcaps>",
    "<color=#F00>r</color><#FF000080>h<color=yellow><color=Yellow><alpha=#80><alpha=#8>",
    "<size=+4><size=50%><size=2em><size=abc></size><font-weight=700></font-weight>",
    "<font=\"default\"><font=\"Serif\" material=\"Glow\"></font><material=Default></material>",
    "<gradient=\"Sunset\"></gradient><noparse><b></noparse><NOPARSE>",
    "<cspace=10></cspace><cspace=10%><mspace=1em></mspace><space=5><pos=25%></pos>",
    "<width=50%></width><indent=10></indent><line-indent=4></line-indent><line-height=0>",
    "<margin=-5></margin><margin-left=3><margin-right=2em><voffset=1em></voffset>",
    "<align=right></align><align=up><nobr>n</nobr><page><rotate=90></rotate><scale=2></scale>",
    "<link=\"id\">abc</link><action=go>x</action></a><td align=left width=4em></td><table width=5>",
    "<sprite=3><sprite=-2><sprite index=1 color=#FF000080 tint=1><sprite name=\"b\">",
    "<sprite anim=0,3,12><sprite anim=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17>",
    "<u a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8><b  ><b c d><size=><",
};

bool WriteSeeds(const char* folder)
{
    int index = 0;
    for (const char* seed : kSeeds)
    {
        for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{15}})
        {
            std::string bytes(1, static_cast<char>(mode));
            for (const char* c = seed; *c != '\0'; ++c)
            {
                bytes.push_back(*c);
                bytes.push_back('\0');
            }
            std::ofstream out(std::string(folder) + "/seed" + std::to_string(index++), std::ios::binary);
            out << bytes;
            if (!out)
                return false;
        }
    }
    return true;
}

// The state a layout pass starts from, as far as the parser reads it.
void StartPass(std::uint8_t mode)
{
    TextMesh::TMP_UIText* t = g_Text;
    t->m_LayoutTagParse = (mode & 1) != 0;
    t->m_InPreferredPass = (mode & 2) != 0;
    t->m_OverflowMode = (mode & 4) != 0 ? 5 : 0;
    t->m_Orthographic = (mode & 8) != 0;
    t->m_NoParse = false;
    t->m_CharacterCount = 0;
    t->m_TextInfo->linkCount = 0;
    t->m_ActiveStyle = 0;
    t->m_StyleCounters.Clear();
    t->m_ScaleMultiplier = 1.0f;
    t->m_BaselineOffset = 0.0f;
    t->m_BaselineOffsetStack.Clear();
}

void CheckTag(scripting::Array* codes, std::int32_t start, bool valid, std::int32_t end)
{
    if (!valid)
    {
        FuzzRequire(end == start);
        return;
    }
    const std::int32_t* units = scripting::ArrayData<std::int32_t>(codes);
    FuzzRequire(end >= start && end - start < TextMesh::kTagBufferLength);
    FuzzRequire(units[end] == '>');
    for (std::int32_t i = start; i < end; ++i)
        FuzzRequire(units[i] != '<' && units[i] != 0);
    const auto* records = scripting::ArrayData<TextMesh::TMP_TagAttribute>(g_Text->m_TagAttributes);
    // Record 0 and the attributes up to the first without a name are this tag's (later ones may be
    // an earlier tag's).
    for (std::int32_t k = 0; k < TextMesh::kTagAttributeCount && (k == 0 || records[k].nameHash != 0); ++k)
        FuzzRequire(records[k].valueStart >= 0 && records[k].valueLength >= 0 &&
                    records[k].valueStart + records[k].valueLength <= end - start);
    if (g_Text->m_ElementType == TextMesh::kTextElementSprite)
        FuzzRequire(g_Text->m_SpriteIndex >= 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("TEXT_TAGS_SEED_DIR", WriteSeeds);
    g_Text = FuzzStartTextRuntime();
    g_Text->m_TextInfo = TextMesh::TMP_TextInfo::New(g_Text);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t count = (size - 1) / 2;
    scripting::Array* codes =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), count);
    for (std::size_t i = 0; i < count; ++i)
        scripting::ArrayData<std::int32_t>(codes)[i] = data[1 + 2 * i] | (data[2 + 2 * i] << 8);
    StartPass(data[0]);
    const auto n = static_cast<std::int32_t>(count);
    FuzzManagedBoundary("fuzz_text_tags",
                        [&]
                        {
                            for (std::int32_t i = 0; i < n; ++i)
                            {
                                if (scripting::ArrayData<std::int32_t>(codes)[i] != '<')
                                    continue;
                                g_Text->m_ElementType = TextMesh::kTextElementGlyph;
                                std::int32_t end = -1;
                                const bool valid = g_Text->ParseTag(codes, i + 1, end);
                                CheckTag(codes, i + 1, valid, end);
                                if (valid)
                                {
                                    i = end;
                                    g_Text->m_CharacterCount += 1;
                                }
                            }
                        });
    return 0;
}
