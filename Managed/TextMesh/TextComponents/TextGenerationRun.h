#pragma once
// One run of the generation pass (TMP_TextBase::BuildTextGeometry): the state a run keeps besides
// the component's layout cursor, and its steps, shared by the files of the pass:
// - TextGeneration.cpp: the entry, the set-up and the layout walk over the character codes;
// - TextLineBreaking.cpp: the horizontal bounds test, soft wrap, line closing, line re-adjustment,
//   pen advance and the break opportunities;
// - TextOverflow.cpp: the automatic size search, both overflow directions and the page records;
// - TextFinish.cpp: alignment, second-UV mapping, the visibility limits, the copy into the mesh
//   buffers, the final records and counts, and the upload through the component's hooks;
// - TextDecorations.cpp: the word records and the underline, strikethrough and highlight runs of
//   the finishing walk.
//
// A run that changes an input (size, width or line-spacing reduction, a cut character array) answers
// Rerun; the entry then starts a fresh run, so reruns never deepen the stack. Every rerun is bounded:
// the counted size steps by m_GenerationPassCount, the width and line-spacing steps by their own
// counts, a truncation by a total character count that must shrink, a soft-hyphen break by the soft
// hyphens left in the codes. Inside a run, rewinds to a break opportunity or a line start are bounded
// by a budget of looked-at codes.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"

namespace TextMesh
{
enum class RunEnd : std::int32_t
{
    Continue = 0, // the step is done; the walk goes on
    Skip = 1,     // the walk goes on with the next code without finishing this character
    Done = 2,     // the run ended without a rerun
    Rerun = 3,    // an input changed: the pass starts again
};

// Counts kept across the reruns of one BuildTextGeometry call.
struct GenerationReruns
{
    std::int32_t widthSteps = 0;
    std::int32_t lineSpacingSteps = 0;
};

// Horizontal alignment parts.
inline constexpr std::int32_t kAlignLeft = 1;
inline constexpr std::int32_t kAlignCenter = 2;
inline constexpr std::int32_t kAlignRight = 4;
inline constexpr std::int32_t kAlignJustified = 8;
inline constexpr std::int32_t kAlignFlush = 16;
inline constexpr std::int32_t kAlignGeometryCenter = 32;
// Vertical alignment parts.
inline constexpr std::int32_t kAlignTop = 256;
inline constexpr std::int32_t kAlignMiddle = 512;
inline constexpr std::int32_t kAlignBottom = 1024;
inline constexpr std::int32_t kAlignBaseline = 2048;
inline constexpr std::int32_t kAlignMidline = 4096;
inline constexpr std::int32_t kAlignCapline = 8192;

// Overflow modes.
inline constexpr std::int32_t kOverflowOverflow = 0;
inline constexpr std::int32_t kOverflowEllipsis = 1;
inline constexpr std::int32_t kOverflowMasking = 2;
inline constexpr std::int32_t kOverflowTruncate = 3;
inline constexpr std::int32_t kOverflowScrollRect = 4;
inline constexpr std::int32_t kOverflowPage = 5;
inline constexpr std::int32_t kOverflowLinked = 6;

inline constexpr std::int32_t kTab = 9;
inline constexpr std::int32_t kLineFeed = 10;
inline constexpr std::int32_t kCarriageReturn = 13;
inline constexpr std::int32_t kEllipsisCode = 8230;
inline constexpr std::int32_t kGenerationPassLimit = 20;
// The width reduction moves by 1 % a step and never reaches the whole width.
inline constexpr std::int32_t kMaxWidthReductionSteps = 99;
// Line-spacing steps of 1 one call tries at most, whatever the configured maximum.
inline constexpr std::int32_t kMaxLineSpacingSteps = 1000;

// The word and decoration state of the finishing walk, from character to character.
struct FinishDecorations
{
    std::int32_t wordCount = 0;
    bool inWord = false;
    std::int32_t wordFirst = 0;

    bool underlineOpen = false;
    RazezAraruz::Vector3 underlineStart{};
    float underlineStartScale = 0.0f;
    float underlineMaxScale = 0.0f;
    float underlineBaseline = 32767.0f;
    RazezAraruz::Color32 underlineColour{};
    std::int32_t lastUnderlinePage = 0;

    bool strikeOpen = false;
    RazezAraruz::Vector3 strikeStart{};
    float strikeScale = 0.0f;
    float strikePointSize = 0.0f;
    float strikeBaseline = 0.0f;
    float strikeOffset = 0.0f;
    RazezAraruz::Color32 strikeColour{};

    bool highlightOpen = false;
    RazezAraruz::Vector3 highlightStart{};
    RazezAraruz::Vector3 highlightEnd{};
    RazezAraruz::Color32 highlightColour{};

    std::int32_t lastVertex = 0; // next free vertex of buffer 0, after every character quad
    float sdfScale = 0.0f;       // the packed distance-field scale of the last visible glyph
};

struct GenerationRun
{
    TMP_TextBase& t;
    GenerationReruns& reruns;

    // Inputs of the run.
    std::int32_t* codes = nullptr;
    std::int32_t codeLength = 0;
    std::int32_t characterRecords = 0;
    TMP_FaceInfo* mainFace = nullptr;
    float viewScale = 1.0f;
    float baseScale = 0.0f;
    float lineGap = 0.0f;
    std::int32_t pageToDisplay = 0;
    float marginLeft = 0.0f;
    float marginTop = 0.0f;
    float marginRight = 0.0f;
    float marginBottom = 0.0f;

    // The run's local state (see the entry).
    bool firstWordOfLine = true;
    bool lineStartPending = true;
    bool ignoreNoBreak = false;
    bool breakAfterEach = false;
    std::int32_t lastWrapIndex = 0;
    std::int32_t ellipsisSlot = 0;
    float pageAscender = 0.0f;
    float visibleDescender = 0.0f;
    bool visibleDescenderFrozen = false;
    std::int32_t lastPageOverflowIndex = 0;
    float boldAdvanceFactor = 1.0f;
    std::int64_t budget = 0;

    // The character being laid out.
    std::int32_t i = 0;
    std::int32_t code = 0;
    float s = 0.0f;
    float unmodifiedScale = 0.0f;
    float smallCapsFactor = 1.0f;
    float padding = 0.0f;
    float stylePadding = 0.0f;
    float monoAdvance = 0.0f;
    TMP_GlyphValueRecord adjustment{};
    float elementAscender = 0.0f;
    float elementDescender = 0.0f;
    float lineRelativeDescender = 0.0f;
    float widthLimit = 0.0f;
    TMP_FaceInfo* face = nullptr;
    TMP_FontAsset* font = nullptr;

    GenerationRun(TMP_TextBase& text, GenerationReruns& counts) : t(text), reruns(counts) {}

    TMP_CharacterInfo* Characters() { return t.m_TextInfo->Characters(); }
    TMP_CharacterInfo& Current() { return Characters()[t.m_CharacterCount]; }
    // The line record of m_LineNumber, grown first when the records are too few.
    TMP_LineInfo& Line();
    TMP_LineInfo* LineOrNull(std::int32_t line);
    float ViewScaleOf(TMP_FaceInfo* f) const { return f->scale * viewScale; }

    // TextGeneration.cpp
    RunEnd Run();
    RunEnd SetUp();
    RunEnd Walk();
    RunEnd LayOutCharacter();
    RunEnd AfterWalk();
    void ClearAndFinish(bool upload);

    // TextLineBreaking.cpp
    RunEnd HorizontalBoundsTest();
    RunEnd SoftWrap();
    void CloseLine(std::int32_t lastCharacter, bool softWrap);
    void ReadjustLine(char variant);
    RunEnd AdvancePen();
    void SaveBreakOpportunity();
    bool IsLastCharacter() const { return t.m_CharacterCount == t.m_TotalCharacterCount - 1; }

    // TextOverflow.cpp
    RunEnd ShrinkForWidth();
    RunEnd FontSizeStep();
    RunEnd RoundAndRerun(float candidate);
    RunEnd GrowAfterWalk();
    RunEnd HorizontalOverflow();
    RunEnd VerticalBoundsTest();
    RunEnd CutWithEllipsis(std::int32_t slot, std::int32_t codeIndex);
    void RewriteEllipsisRecord(std::int32_t slot);
    void RecordPage();

    // TextFinish.cpp
    void Finish();

    // TextDecorations.cpp. Character i has its final position; offsetY is the walk's vertical offset
    // (not yet added to the characters after i).
    void RecordWords(std::int32_t i, FinishDecorations& d);
    void BuildDecorations(std::int32_t i, float offsetY, FinishDecorations& d);
};
} // namespace TextMesh
