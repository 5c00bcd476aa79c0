#pragma once
// WordWrapState: the snapshot the layout passes take at every break opportunity and line start so
// that an overflowing line can be rewound to its last break: the layout cursor, the styles and
// colours in force, the current line record and every tag stack. TMP_TextBase::SaveWrapState and
// RestoreWrapState (WordWrapState.cpp) copy between a snapshot and the component's fields.
//
// The tag stacks are held as values: a snapshot's stack shares its item array with the component's
// and carries its own count and reset item, so restoring it returns the count (and with it which
// items are current) to the moment of the snapshot. Items written above that count afterwards are
// abandoned. A snapshot embedded in a managed object is traced through that object's fields.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshRecords.h"
#include "Managed/TextMesh/Utilities/TextMeshSharedObjects.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"

namespace TextMesh
{
struct WordWrapState
{
    std::int32_t previousWordBreak;
    std::int32_t totalCharacterCount;
    std::int32_t lineVisibleCount;
    std::int32_t linkCount;
    std::int32_t firstCharacterIndex;
    std::int32_t firstVisibleCharacterIndex;
    std::int32_t lastVisibleCharacterIndex;
    std::int32_t lineNumber;
    float maxCapHeight;
    float maxAscender;
    float maxDescender;
    float maxLineAscender;
    float maxLineDescender;
    float startOfLineAscender;
    float penX;
    float preferredWidth;
    float preferredHeight;
    std::int32_t style;
    float fontScale;
    float scaleMultiplier;
    float currentFontSize;
    float baselineOffset;
    float lineOffset;
    TMP_LineInfo lineInfo;
    RazezAraruz::Color32 vertexColor;
    RazezAraruz::Color32 underlineColor;
    RazezAraruz::Color32 strikethroughColor;
    RazezAraruz::Color32 highlightColor;
    TMP_FontStyleStack styleCounters;
    TMP_TagStack<RazezAraruz::Color32> colorStack;
    TMP_TagStack<RazezAraruz::Color32> underlineColorStack;
    TMP_TagStack<RazezAraruz::Color32> strikethroughColorStack;
    TMP_TagStack<RazezAraruz::Color32> highlightColorStack;
    TMP_TagStack<TMP_ColorGradient*> gradientStack;
    TMP_TagStack<float> sizeStack;
    TMP_TagStack<float> indentStack;
    TMP_TagStack<std::int32_t> fontWeightStack;
    TMP_TagStack<std::int32_t> styleStack;
    TMP_TagStack<float> baselineOffsetStack;
    TMP_TagStack<std::int32_t> actionStack;
    TMP_TagStack<MaterialReference> materialStack;
    TMP_TagStack<std::int32_t> lineAlignmentStack;
    std::int32_t spriteAnimationId;
    TMP_FontAsset* currentFontAsset;
    TMP_SpriteAsset* currentSpriteAsset;
    RazezAraruz::Material* currentMaterial;
    std::int32_t currentMaterialIndex;
    TMP_Extents meshExtents;
    bool noParse;
    bool inNoBreak;
};
} // namespace TextMesh
