// The word-wrap snapshots: plain field copies between a WordWrapState and the component.

#include "Managed/TextMesh/TextComponents/WordWrapState.h"

#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace TextMesh
{
namespace
{
// The record of line `line` in the text's line records, or null when there is none.
TMP_LineInfo* LineRecord(TMP_TextInfo* info, std::int32_t line)
{
    if (info == nullptr || line < 0 ||
        static_cast<std::size_t>(line) >= scripting::ArrayLength(info->lineInfo))
        return nullptr;
    return info->Lines() + line;
}
} // namespace

// Each field copied here has its counterpart in RestoreWrapState, and the two lists must be kept
// in step. A field added to only one of them would keep its later value after going back to a
// break, or be restored from something that was never saved.
void TMP_TextBase::SaveWrapState(WordWrapState& state, std::int32_t index, std::int32_t count)
{
    // The position and the character count come from the caller and not from the component's own
    // fields.
    state.previousWordBreak = index;
    state.totalCharacterCount = count;
    state.lineVisibleCount = m_LineVisibleCount;
    // The link count lives in the text info and not in the component, so it needs its own null
    // check, with 0 as the stand-by value.
    state.linkCount = m_TextInfo != nullptr ? m_TextInfo->linkCount : 0;
    state.firstCharacterIndex = m_FirstCharOfLine;
    state.firstVisibleCharacterIndex = m_FirstVisibleCharOfLine;
    state.lastVisibleCharacterIndex = m_LastVisibleCharOfLine;
    state.lineNumber = m_LineNumber;
    state.maxCapHeight = m_MaxCapHeight;
    state.maxAscender = m_MaxAscender;
    state.maxDescender = m_MaxDescender;
    state.maxLineAscender = m_MaxLineAscender;
    state.maxLineDescender = m_MaxLineDescender;
    state.startOfLineAscender = m_StartOfLineAscender;
    state.penX = m_PenX;
    state.preferredWidth = m_PreferredWidth;
    state.preferredHeight = m_PreferredHeight;
    state.style = m_ActiveStyle;
    state.fontScale = m_FontScale;
    state.scaleMultiplier = m_ScaleMultiplier;
    state.currentFontSize = m_CurrentFontSize;
    state.baselineOffset = m_BaselineOffset;
    state.lineOffset = m_LineOffset;
    // The line's record is copied by value, so later changes to the live record do not reach the
    // snapshot. If the line has no record, state.lineInfo keeps what it held before.
    if (const TMP_LineInfo* line = LineRecord(m_TextInfo, m_LineNumber))
        state.lineInfo = *line;
    state.vertexColor = m_VertexColor;
    state.underlineColor = m_UnderlineColor;
    state.strikethroughColor = m_StrikethroughColor;
    state.highlightColor = m_HighlightColor;
    state.styleCounters = m_StyleCounters;
    state.colorStack = m_ColorStack;
    state.underlineColorStack = m_UnderlineColorStack;
    state.strikethroughColorStack = m_StrikethroughColorStack;
    state.highlightColorStack = m_HighlightColorStack;
    state.gradientStack = m_GradientStack;
    // The names differ on the two sides here: sizeStack in the state belongs to m_FontSizeStack in
    // the component.
    state.sizeStack = m_FontSizeStack;
    state.indentStack = m_IndentStack;
    state.fontWeightStack = m_FontWeightStack;
    state.styleStack = m_StyleStack;
    state.baselineOffsetStack = m_BaselineOffsetStack;
    state.actionStack = m_ActionStack;
    state.materialStack = m_MaterialStack;
    state.lineAlignmentStack = m_LineAlignmentStack;
    state.spriteAnimationId = m_SpriteAnimationId;
    // Font, sprite asset, material and material index are saved as a group, because the index has
    // to match the material when layout resumes.
    state.currentFontAsset = m_CurrentFontAsset;
    state.currentSpriteAsset = m_CurrentSpriteAsset;
    state.currentMaterial = m_CurrentMaterial;
    state.currentMaterialIndex = m_CurrentMaterialIndex;
    state.meshExtents = m_MeshExtents;
    state.noParse = m_NoParse;
    state.inNoBreak = m_InNoBreak;
}

// Puts the component back to the saved break and returns the position stored with it, so the
// caller knows where in the text to resume.
std::int32_t TMP_TextBase::RestoreWrapState(const WordWrapState& state)
{
    // The count goes one past the saved one: a state saved with a count of 11 resumes at 12. The
    // restore is therefore not an exact mirror of the save for this field.
    m_CharacterCount = state.totalCharacterCount + 1;
    m_LineVisibleCount = state.lineVisibleCount;
    // Links counted after the break are dropped, or reading the same text again would count them
    // twice.
    if (m_TextInfo != nullptr)
        m_TextInfo->linkCount = state.linkCount;
    m_FirstCharOfLine = state.firstCharacterIndex;
    m_FirstVisibleCharOfLine = state.firstVisibleCharacterIndex;
    m_LastVisibleCharOfLine = state.lastVisibleCharacterIndex;
    // Must be restored before the line record below, which is looked up through it.
    m_LineNumber = state.lineNumber;
    m_MaxCapHeight = state.maxCapHeight;
    m_MaxAscender = state.maxAscender;
    m_MaxDescender = state.maxDescender;
    m_MaxLineAscender = state.maxLineAscender;
    m_MaxLineDescender = state.maxLineDescender;
    m_StartOfLineAscender = state.startOfLineAscender;
    m_PenX = state.penX;
    m_PreferredWidth = state.preferredWidth;
    m_PreferredHeight = state.preferredHeight;
    m_ActiveStyle = state.style;
    m_FontScale = state.fontScale;
    m_ScaleMultiplier = state.scaleMultiplier;
    m_CurrentFontSize = state.currentFontSize;
    m_BaselineOffset = state.baselineOffset;
    m_LineOffset = state.lineOffset;
    if (TMP_LineInfo* line = LineRecord(m_TextInfo, m_LineNumber))
        *line = state.lineInfo;
    m_VertexColor = state.vertexColor;
    m_UnderlineColor = state.underlineColor;
    m_StrikethroughColor = state.strikethroughColor;
    m_HighlightColor = state.highlightColor;
    // Style counters and stacks go back together with the active values, so that tags closed after
    // the break unwind from the same depth as at the save.
    m_StyleCounters = state.styleCounters;
    m_ColorStack = state.colorStack;
    m_UnderlineColorStack = state.underlineColorStack;
    m_StrikethroughColorStack = state.strikethroughColorStack;
    m_HighlightColorStack = state.highlightColorStack;
    m_GradientStack = state.gradientStack;
    m_FontSizeStack = state.sizeStack;
    m_IndentStack = state.indentStack;
    m_FontWeightStack = state.fontWeightStack;
    m_StyleStack = state.styleStack;
    m_BaselineOffsetStack = state.baselineOffsetStack;
    m_ActionStack = state.actionStack;
    m_MaterialStack = state.materialStack;
    m_LineAlignmentStack = state.lineAlignmentStack;
    m_SpriteAnimationId = state.spriteAnimationId;
    m_CurrentFontAsset = state.currentFontAsset;
    m_CurrentSpriteAsset = state.currentSpriteAsset;
    m_CurrentMaterial = state.currentMaterial;
    m_CurrentMaterialIndex = state.currentMaterialIndex;
    m_MeshExtents = state.meshExtents;
    m_NoParse = state.noParse;
    m_InNoBreak = state.inNoBreak;
    // This is the index given to SaveWrapState, returned unchanged, unlike the character count
    // above.
    return state.previousWordBreak;
}
} // namespace TextMesh
