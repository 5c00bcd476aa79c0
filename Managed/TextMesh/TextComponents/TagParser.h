#pragma once
// The rich-text tag parser's records and names. TMP_TextBase::ParseTag (TagParser.cpp, with the
// layout, link and sprite tags in TagParserLayout.cpp) reads one tag from the character codes into
// the text's 128-unit tag buffer and its eight attribute records, then applies it to the layout
// state. Tags and text values are told apart by two integer hashes taken during the one scan, never
// by comparing strings:
// - the name hash h = h x 7 + c (tag and attribute names),
// - the value hash h = (h x 33) xor c (text values; the same hash the asset registries key by).
// Both start at 0, wrap at 32 bits and keep case, so each tag has a lower-case and an upper-case
// spelling; mixed case is an unknown tag.
//
// Rich text is user input: a tag longer than the buffer, one that needs a ninth record, an unknown
// name, a missing number or an asset that is not found makes the tag invalid (the caller draws it as
// text); nothing else is reported.
//
// Threads: main thread only (the text base's own state).

#include <cstdint>
#include <string_view>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace TextMesh
{
// Units of the tag buffer; the longest tag has one less between its brackets.
inline constexpr std::int32_t kTagBufferLength = 128;
// Record 0 is the tag itself, records 1 to 7 its attributes.
inline constexpr std::int32_t kTagAttributeCount = 8;
// Numbers of a comma-separated list (sprite animation).
inline constexpr std::int32_t kTagValueCount = 16;
// The answer of a number read from a span that does not exist.
inline constexpr float kTagNoNumber = -9999.0f;

enum class TMP_TagValueKind : std::int32_t
{
    None = 0,
    Number = 1,
    Text = 2,
    Colour = 4,
};

// One per tag, set by the letter that ends its number.
enum class TMP_TagUnit : std::int32_t
{
    Pixels = 0,
    Em = 1,
    Percent = 2,
};

// What the layout passes read back about the element a valid tag leaves.
enum TMP_TextElementType : std::int32_t
{
    kTextElementGlyph = 0,
    kTextElementSprite = 1,
};

struct TMP_TagAttribute
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_TagAttribute.members.inc"
};

namespace TagHashing
{
constexpr std::int32_t NameStep(std::int32_t h, std::int32_t c)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(h) << 3) - static_cast<std::uint32_t>(h) +
                                     static_cast<std::uint32_t>(c));
}
constexpr std::int32_t ValueStep(std::int32_t h, std::int32_t c)
{
    return static_cast<std::int32_t>(((static_cast<std::uint32_t>(h) << 5) + static_cast<std::uint32_t>(h)) ^
                                     static_cast<std::uint32_t>(c));
}
// The hashes of a whole ASCII spelling (tools and tests; the parser hashes as it scans).
constexpr std::int32_t NameHash(std::string_view s)
{
    std::int32_t h = 0;
    for (char c : s)
        h = NameStep(h, static_cast<unsigned char>(c));
    return h;
}
constexpr std::int32_t ValueHash(std::string_view s)
{
    std::int32_t h = 0;
    for (char c : s)
        h = ValueStep(h, static_cast<unsigned char>(c));
    return h;
}
} // namespace TagHashing

// Name hashes of the tags (lower-case spelling, then upper case) and of the attribute names.
namespace TagName
{
enum : std::int32_t
{
    Bold = 98,
    BoldUpper = 66,
    BoldEnd = 427,
    BoldEndUpper = 395,
    Italic = 105,
    ItalicUpper = 73,
    ItalicEnd = 434,
    ItalicEndUpper = 402,
    Underline = 117,
    UnderlineUpper = 85,
    UnderlineEnd = 446,
    UnderlineEndUpper = 414,
    Strike = 115,
    StrikeUpper = 83,
    StrikeEnd = 444,
    StrikeEndUpper = 412,
    Mark = 43045,
    MarkUpper = 30245,
    MarkEnd = 155892,
    MarkEndUpper = 143092,
    Sup = 6566,
    SupUpper = 4742,
    SupEnd = 22687,
    SupEndUpper = 20863,
    Sub = 6552,
    SubUpper = 4728,
    SubEnd = 22673,
    SubEndUpper = 20849,
    Lowercase = 730022849,
    LowercaseUpper = 514803617,
    LowercaseEnd = -1668324918,
    LowercaseEndUpper = -1883544150,
    Uppercase = 781906058,
    UppercaseUpper = 566686826,
    AllCaps = 13526026,
    AllCapsUpper = 9133802,
    UppercaseEnd = -1616441709,
    UppercaseEndUpper = -1831660941,
    AllCapsEnd = 52232547,
    AllCapsEndUpper = 47840323,
    SmallCaps = 766244328,
    SmallCapsUpper = 551025096,
    SmallCapsEnd = -1632103439,
    SmallCapsEndUpper = -1847322671,
    Color = 281955,
    ColorUpper = 192323,
    ColorEnd = 1071884,
    ColorEndUpper = 982252,
    Alpha = 276254,
    AlphaUpper = 186622,
    Gradient = 100149144,
    GradientUpper = 69403544,
    GradientEnd = 371094791,
    GradientEndUpper = 340349191,
    Font = 41311,
    FontUpper = 28511,
    FontEnd = 154158,
    FontEndUpper = 141358,
    Material = 103415287,
    MaterialUpper = 72669687,
    MaterialEnd = 374360934,
    MaterialEndUpper = 343615334,
    FontWeight = -330774850,
    FontWeightUpper = 2012149182,
    FontWeightEnd = -1885698441,
    FontWeightEndUpper = 457225591,
    Size = 45545,
    SizeUpper = 32745,
    SizeEnd = 158392,
    SizeEndUpper = 145592,
    NoParse = 15115642,
    NoParseUpper = 10723418,
    NoParseEnd = 53822163,
    NoParseEndUpper = 49429939,
    // Layout, link and sprite tags.
    CSpace = 1983971,
    CSpaceUpper = 1356515,
    CSpaceEnd = 7513474,
    CSpaceEndUpper = 6886018,
    MSpace = 2152041,
    MSpaceUpper = 1524585,
    MSpaceEnd = 7681544,
    MSpaceEndUpper = 7054088,
    Space = 320078,
    SpaceUpper = 230446,
    Pos = 6380,
    PosUpper = 4556,
    PosEnd = 22501,
    PosEndUpper = 20677,
    Width = 327550,
    WidthUpper = 237918,
    WidthEnd = 1117479,
    WidthEndUpper = 1027847,
    Indent = 2068980,
    IndentUpper = 1441524,
    IndentEnd = 7598483,
    IndentEndUpper = 6971027,
    LineIndent = 1109386397,
    LineIndentUpper = -842656867,
    LineIndentEnd = -445537194,
    LineIndentEndUpper = 1897386838,
    LineHeight = 1109349752,
    LineHeightUpper = -842693512,
    LineHeightEnd = -445573839,
    LineHeightEndUpper = 1897350193,
    Margin = 2109854,
    MarginUpper = 1482398,
    MarginEnd = 7639357,
    MarginEndUpper = 7011901,
    MarginLeft = 1100728678,
    MarginLeftUpper = -855002522,
    MarginRight = -884817987,
    MarginRightUpper = -1690034531,
    VOffset = 16034505,
    VOffsetUpper = 11642281,
    VOffsetEnd = 54741026,
    VOffsetEndUpper = 50348802,
    Align = 275917,
    AlignUpper = 186285,
    AlignEnd = 1065846,
    AlignEndUpper = 976214,
    NoBreak = 43969,
    NoBreakUpper = 31169,
    NoBreakEnd = 156816,
    NoBreakEndUpper = 144016,
    Page = 43991,
    PageUpper = 31191,
    Rotate = 2227963,
    RotateUpper = 1600507,
    RotateEnd = 7757466,
    RotateEndUpper = 7130010,
    Scale = 315682,
    ScaleUpper = 226050,
    ScaleEnd = 1105611,
    ScaleEndUpper = 1015979,
    Link = 43066,
    LinkUpper = 30266,
    LinkEnd = 155913,
    LinkEndUpper = 143113,
    Action = 1913798,
    ActionUpper = 1286342,
    ActionEnd = 7443301,
    ActionEndUpper = 6815845,
    Sprite = 2246877,
    SpriteUpper = 1619421,
    AnchorEnd = 426,
    // Table markup, accepted without a layout effect: cells ("td"), header cells ("th"), rows ("tr")
    // and the table itself, with their closing tags.
    CellUpper = 656,
    HeaderCellUpper = 660,
    RowUpper = 670,
    Cell = 912,
    HeaderCell = 916,
    Row = 926,
    CellEndUpper = 2959,
    HeaderCellEndUpper = 2963,
    RowEndUpper = 2973,
    CellEnd = 3215,
    HeaderCellEnd = 3219,
    RowEnd = 3229,
    Table = 317446,
    TableUpper = 227814,
    TableEnd = 1107375,
    TableEndUpper = 1017743,
    // Attribute names.
    Index = 295562,
    IndexUpper = 205930,
    Name = 43347,
    NameUpper = 30547,
    Tint = 45819,
    TintUpper = 33019,
    Anim = 39505,
    AnimUpper = 26705,
};
} // namespace TagName

// Value hashes of the text values the tags know.
namespace TagValue
{
enum : std::int32_t
{
    Default = 764638571,
    DefaultUpper = 523367755,
    Red = 125395,
    Blue = 3573310,
    Black = 117905991,
    Green = 121463835,
    White = 140357351,
    Yellow = 554054276,
    Orange = 26556144,
    Purple = -36881330,
    Left = 3774683,
    Center = -458210101,
    Right = 136703040,
    Justified = -523808257,
    Flush = 122383428,
};
} // namespace TagValue
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_TagAttribute)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_TagValueKind)
