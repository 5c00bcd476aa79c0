#pragma once
// The text package's text components, "TextMesh.dll": TMP_TextBase, the base both text components
// share, TMP_UIText (drawn on an interface canvas) and TMP_WorldText (drawn in world space).
//
// TMP_TextBase holds what the two share: the input and its character codes, font and material
// choice, colours, size and style, spacing, wrapping, overflow and linking, visibility limits,
// margins, layout-element values, the dirty flags that drive regeneration, the layout cursor and the
// tag value stacks of the rich-text parser. Every property setter follows one pattern: an unchanged
// value (by the property's own test) does nothing at all; otherwise the value is stored, the flags
// the change needs are set (m_PropertiesChanged: regenerate; m_LayoutInputDirty: recompute the
// preferred sizes; m_ParseRequired: convert the input again) and the graphic's marks run.
//
// Virtual operations: two families of typed virtuals (TMP_TextBaseVirtuals for fonts, materials,
// colours and the passes; TMP_TextBaseMeshVirtuals for the mesh upload). The base gives the
// component-specific ones empty bodies (or bodies answering null or 0); the components fill them.
// The three marks (vertices, layout, material) are in the first family so that a component (or a
// test) can see every call.
//
// Input (TextInput.cpp): a text set through `text`, the stored text, a formatted text or codes set
// directly all end in m_CharCodes, UTF-32 codes ending at a 0, with escapes, surrogate pairs, the
// line-break tag and style tags expanded (styles nest at most kMaxStyleDepth deep; at most
// kMaxCharacterCodes codes are kept).
//
// Fonts are read from the font assets (face point size, character lookup, weight table); styles
// through the style query of TextBaseQueries.h, which answers from the current style sheet.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area's
// closure, `ManagedTextMesh`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/Assets/TextElement.h"
#include "Managed/TextMesh/TextComponents/WordWrapState.h"
#include "Managed/TextMesh/Utilities/TextMeshRecords.h"
#include "Managed/TextMesh/Utilities/TextMeshSharedObjects.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/StringBuilder.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
struct MeshFilter;
}

namespace TextMesh
{
inline constexpr const char* kTextMeshFileName = "TextMesh.dll";
inline constexpr const char* kTextMeshNamespace = "TextMesh";

// Where the character codes come from: the stored text (with escape sequences), a formatted text,
// codes written directly, or the text property (without escape sequences).
enum class TextInputSource : std::int32_t
{
    StoredText = 0,
    FormattedText = 1,
    CharacterCodes = 2,
    TextProperty = 3,
};

// Styles opened inside styles nest at most this deep; a deeper style tag is kept as characters.
inline constexpr std::int32_t kMaxStyleDepth = 8;
// The most codes one conversion keeps (the rest is dropped with a warning).
inline constexpr std::int32_t kMaxCharacterCodes = 1 << 22;
// Slots of the formatted text buffer; one is kept for the closing 0.
inline constexpr std::int32_t kFormatBufferLength = 256;
// m_RenderMode: lay out and upload, or lay out only.
inline constexpr std::int32_t kRenderModeDraw = 255;
inline constexpr std::int32_t kRenderModeLayoutOnly = 0;
// Appended by CloneMaterial to the copy's name.
inline constexpr const char* kMaterialInstanceSuffix = " (Instance)";
// Appended to the name of a world text's mask copy of its material.
inline constexpr const char* kMaskMaterialSuffix = " (Mask)";

// The array-sizing pre-pass (TextArraySizing.cpp).
inline constexpr std::int32_t kTagOpen = '<';
// Sprites chosen by a tag get the private-use code kSpriteCodeBase + their index.
inline constexpr std::int32_t kSpriteCodeBase = 0xE000;
// The weight the bold style selects.
inline constexpr std::int32_t kBoldWeight = 700;
// Drawn for a code no font, fallback or sprite has when the settings name no replacement.
inline constexpr std::int32_t kDefaultMissingCharacter = 9633;
// Counted characters one material reference takes (a mesh buffer's capacity); the next one starts a
// reference on a copy of the material.
inline constexpr std::int32_t kMaxReferenceCharacters = 16383;
// The character records shrink only with more than this many spare, and never below it.
inline constexpr std::int32_t kRecordShrinkSlack = 256;
// Arrays up to this many characters grow to powers of two, larger ones by kGrowthStep.
inline constexpr std::int32_t kPowerOfTwoLimit = 1024;
inline constexpr std::int32_t kGrowthStep = 256;
// A mesh buffer shrinks only with at least this many spare vertices.
inline constexpr std::int32_t kMeshShrinkSlack = 1025;

struct TMP_TextInfo;
struct TMP_TextBase;
struct TMP_SubMeshUI;
struct TMP_SubMesh;

// Stream flags of a UI text's vertex upload.
inline constexpr std::int32_t kStreamVertices = 1;
inline constexpr std::int32_t kStreamTexCoords0 = 2;
inline constexpr std::int32_t kStreamTexCoords1 = 4;
inline constexpr std::int32_t kStreamColors = 16;
inline constexpr std::int32_t kAllStreams =
    kStreamVertices | kStreamTexCoords0 | kStreamTexCoords1 | kStreamColors;

// A copy of the material with its shader keywords, named after it with kMaterialInstanceSuffix;
// null for a missing or destroyed source. The texts' and the sub-meshes' private instances.
RazezAraruz::Material* CopyMaterialWithKeywords(RazezAraruz::Material* source);

// Four corner colours.
struct TMP_VertexGradient
{
    RazezAraruz::Color topLeft;
    RazezAraruz::Color topRight;
    RazezAraruz::Color bottomLeft;
    RazezAraruz::Color bottomRight;

    static TMP_VertexGradient Of(RazezAraruz::Color color)
    {
        return TMP_VertexGradient{color, color, color, color};
    }
    static TMP_VertexGradient Of(RazezAraruz::Color topLeft, RazezAraruz::Color topRight,
                                 RazezAraruz::Color bottomLeft, RazezAraruz::Color bottomRight)
    {
        return TMP_VertexGradient{topLeft, topRight, bottomLeft, bottomRight};
    }
};

// Plays the animated sprites of a text (SpriteFrameAnimator.cpp). The text base adds it to the text's
// object on first need; each animated character runs one coroutine that rewrites the character's four
// positions and first UVs in the text's mesh buffers and uploads them. Every generation pass stops
// them all (StopAll); the parser asks for them again as it meets the tags.
//
// An animation cycles from `start` to `end` (clamped to the asset's last sprite) at `frameRate`
// frames a second, downwards when the rate is negative; a rate of 0 never changes the frame. A second
// Animate for a character already animated does nothing. Requests that cannot be shown (no asset, a
// start outside the sprites or above the clamped end) log a warning and start nothing; a character,
// buffer or vertex range the text no longer has ends the animation without touching any buffer.
//
// Threads: main thread only (coroutines run between frames).
// The characters a sprite animator runs, by character index.
using AnimatingCharacters = scripting::Dictionary<std::int32_t, bool>;

struct TMP_SpriteFrameAnimator : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TMP_SpriteFrameAnimator, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_SpriteFrameAnimator.members.inc"

    bool IsAnimating(std::int32_t character);
};

struct TMP_TextBaseVirtuals
{
    void (*ResolveFontAsset)(TMP_TextBase*);
    void (*AssignSharedMaterial)(TMP_TextBase*, RazezAraruz::Material*);
    RazezAraruz::Material* (*GetMaterialInstance)(TMP_TextBase*, RazezAraruz::Material*);
    scripting::Array* (*CollectSharedMaterials)(TMP_TextBase*);
    void (*AssignSharedMaterials)(TMP_TextBase*, scripting::Array*);
    scripting::Array* (*CollectMaterialInstances)(TMP_TextBase*, scripting::Array*);
    RazezAraruz::Material* (*CloneMaterial)(TMP_TextBase*, RazezAraruz::Material*);
    void (*ApplyFaceColor)(TMP_TextBase*, RazezAraruz::Color32);
    void (*ApplyOutlineColor)(TMP_TextBase*, RazezAraruz::Color32);
    void (*ApplyOutlineWidth)(TMP_TextBase*, float);
    void (*ApplyDepthMode)(TMP_TextBase*);
    void (*ApplyCullMode)(TMP_TextBase*);
    float (*ComputePadding)(TMP_TextBase*);
    float (*ComputePaddingFor)(TMP_TextBase*, RazezAraruz::Material*);
    void (*GetLocalRectCorners)(TMP_TextBase*);
    void (*ForceRebuild)(TMP_TextBase*);
    void (*RefreshPadding)(TMP_TextBase*);
    void (*TweenColor)(TMP_TextBase*, RazezAraruz::Color, float, bool, bool);
    void (*TweenAlpha)(TMP_TextBase*, float, float, bool);
    std::int32_t (*SizeTextArrays)(TMP_TextBase*, scripting::Array*);
    void (*BuildTextGeometry)(TMP_TextBase*);
    RazezAraruz::Vector2 (*ComputePreferredValues)(TMP_TextBase*, float, RazezAraruz::Vector2, bool);
    RazezAraruz::Bounds (*GetCombinedBounds)(TMP_TextBase*);
    void (*UpdateMarginSize)(TMP_TextBase*);
    void (*MarkVerticesDirty)(TMP_TextBase*);
    void (*MarkLayoutDirty)(TMP_TextBase*);
    void (*MarkMaterialDirty)(TMP_TextBase*);
};

struct TMP_TextBaseMeshVirtuals
{
    void (*ComputeTextInfo)(TMP_TextBase*);
    void (*UploadGeometry)(TMP_TextBase*, RazezAraruz::Mesh*, std::int32_t);
    void (*UploadVertexData)(TMP_TextBase*, std::int32_t);
    void (*UploadAllVertexData)(TMP_TextBase*);
    void (*ShiftCharactersVertically)(TMP_TextBase*, std::int32_t, std::int32_t, float);
    void (*ReloadFontAsset)(TMP_TextBase*);
    void (*ApplyPerspectiveFilter)(TMP_TextBase*);
    void (*SetSubMeshesEnabled)(TMP_TextBase*, bool);
    void (*DestroySubMeshes)(TMP_TextBase*);
    void (*ClearMeshes)(TMP_TextBase*);
    void (*ClearMeshesAndUpload)(TMP_TextBase*, bool);
    void (*set_fitContainerToText)(TMP_TextBase*, bool);
    // What the generation pass does differently on each component: the scale of the layout (the
    // world text's perspective factor), how the geometry is cleared (the world text's upload flag),
    // masking switched by the overflow modes, the volumetric copy, the distance-field factor of the
    // second UV, the padding of a sub-mesh's material, and the upload of the buffers.
    float (*GenerationViewScale)(TMP_TextBase*);
    void (*ClearGeneratedGeometry)(TMP_TextBase*, bool);
    void (*SetOverflowMasking)(TMP_TextBase*, bool);
    bool (*CopiesVolumetricQuads)(TMP_TextBase*);
    float (*DistanceFieldFactor)(TMP_TextBase*);
    float (*SubMeshPadding)(TMP_TextBase*, std::int32_t);
    void (*UploadGeneratedGeometry)(TMP_TextBase*);
};

struct TMP_TextBase : RazezAraruz::UI::MaskableGraphic
{
    SCRIPTING_OBJECT(TMP_TextBase, RazezAraruz::UI::MaskableGraphic)

    using Color = RazezAraruz::Color;
    using Color32 = RazezAraruz::Color32;
    using Material = RazezAraruz::Material;
    using Vector2 = RazezAraruz::Vector2;
    using Vector4 = RazezAraruz::Vector4;

    static constexpr Color32 s_DefaultDecorationColor{255, 255, 255, 255};
    static constexpr Vector2 s_LargePositiveVector{2147483648.0f, 2147483648.0f};
    static constexpr Vector2 s_LargeNegativeVector{-2147483648.0f, -2147483648.0f};
    static constexpr float s_LargePositiveFloat = 32767.0f;
    static constexpr float s_LargeNegativeFloat = -32767.0f;
    static constexpr std::int32_t s_LargePositiveInt = 2147483647;
    static constexpr std::int32_t s_LargeNegativeInt = -2147483647;
    // Added to a number before its digits are written, by decimal count 0..9: half the last digit.
    static constexpr float m_RoundingOffsets[10] = {0.5f,         0.05f,        0.005f,     0.0005f,
                                                    0.00005f,     0.000005f,    0.0000005f, 0.00000005f,
                                                    0.000000005f, 0.0000000005f};

    // Input.
    scripting::String* m_Text;
    bool m_IsRightToLeft;
    // Font and materials.
    TMP_FontAsset* m_FontAsset;
    TMP_FontAsset* m_CurrentFontAsset;
    bool m_PaddingPropertyPresent;
    Material* m_SharedMaterial;
    Material* m_CurrentMaterial;
    scripting::Array* m_MaterialReferences; // MaterialReference[]; grown when a text needs more
    scripting::Dictionary<std::int32_t, std::int32_t>* m_MaterialIndexById;
    TMP_TagStack<MaterialReference> m_MaterialStack;
    std::int32_t m_CurrentMaterialIndex;
    scripting::Array* m_SharedMaterials; // Material[]
    Material* m_MaterialInstance;
    scripting::Array* m_MaterialInstances; // Material[]
    bool m_MaterialDirtyOfText;
    // Colours.
    Color32 m_Color32;
    Color32 m_UnderlineColor;
    Color32 m_StrikethroughColor;
    Color32 m_HighlightColor;
    bool m_UseVertexGradient;
    TMP_VertexGradient m_VertexGradient;
    TMP_ColorGradient* m_GradientPreset;
    TMP_SpriteAsset* m_SpriteAsset;
    bool m_TintSprites;
    bool m_TintSprite;
    Color32 m_SpriteColor;
    bool m_OverrideColorTags;
    Color32 m_FaceColor;
    Color32 m_OutlineColor;
    float m_OutlineWidth;
    // Size and style.
    float m_FontSize;
    float m_CurrentFontSize;
    float m_BaseFontSize;
    TMP_TagStack<float> m_FontSizeStack;
    std::int32_t m_FontWeight;
    std::int32_t m_CurrentFontWeight;
    TMP_TagStack<std::int32_t> m_FontWeightStack;
    bool m_AutoSize;
    float m_AutoSizeUpper;
    float m_AutoSizeLower;
    float m_MinFontSize;
    float m_MaxFontSize;
    std::int32_t m_FontStyle;
    std::int32_t m_ActiveStyle;
    TMP_FontStyleStack m_StyleCounters;
    bool m_UsesBold;
    std::int32_t m_Alignment;
    std::int32_t m_LineAlignment;
    TMP_TagStack<std::int32_t> m_LineAlignmentStack;
    bool m_AlignmentConverted;
    // Spacing and wrapping.
    float m_CharacterSpacing;
    float m_TagCharacterSpacing;
    float m_TagMonoSpacing;
    float m_WordSpacing;
    float m_LineSpacing;
    float m_LineSpacingReduction;
    float m_TagLineHeight;
    float m_MaxLineSpacingReduction;
    float m_ParagraphSpacing;
    float m_MaxWidthReduction;
    float m_WidthReduction;
    bool m_WordWrap;
    bool m_CharacterWrap;
    bool m_InNoBreak;
    float m_WrapRatio;
    // Overflow, linking and visibility.
    std::int32_t m_OverflowMode;
    std::int32_t m_FirstOverflowCharacter;
    TMP_TextBase* m_LinkedText;
    bool m_IsLinked;
    bool m_IsTruncated;
    bool m_Kerning;
    bool m_ExtraPadding;
    bool m_PaddingCheckPending;
    bool m_RichText;
    bool m_ParseEscapes;
    bool m_Overlay;
    bool m_Orthographic;
    bool m_Culling;
    bool m_IgnoreMaskCulling;
    std::int32_t m_HorizontalMapping;
    std::int32_t m_VerticalMapping;
    float m_UvLineOffset;
    std::int32_t m_RenderMode;
    std::int32_t m_SortingOrderMode;
    std::int32_t m_FirstVisibleCharacter;
    std::int32_t m_MaxVisibleCharacters;
    std::int32_t m_MaxVisibleWords;
    std::int32_t m_MaxVisibleLines;
    bool m_UseVisibleDescender;
    std::int32_t m_Page;
    bool m_NewPagePending;
    // Margins.
    Vector4 m_Margin;
    float m_MarginLeft;
    float m_MarginRight;
    float m_MarginWidth;
    float m_MarginHeight;
    float m_TagWidth;
    TMP_TextInfo* m_TextInfo;
    bool m_PropertiesChanged;
    bool m_RebuildEveryFrame;
    RazezAraruz::Transform* m_Transform;
    bool m_AutoSizeContainer;
    RazezAraruz::Mesh* m_Mesh;
    bool m_Volumetric;
    TMP_SpriteFrameAnimator* m_SpriteAnimator;
    // Layout element values and preferred sizes.
    float m_FlexibleHeight;
    float m_FlexibleWidth;
    float m_MinWidth;
    float m_MinHeight;
    float m_MaxWidth;
    float m_MaxHeight;
    RazezAraruz::UI::LayoutElement* m_LayoutElement; // the object's layout element, once there is one
    float m_PreferredWidth;
    bool m_PreferredWidthDirty;
    float m_PreferredHeight;
    bool m_PreferredHeightDirty;
    bool m_InPreferredPass;
    std::int32_t m_AutoSizePassCount;
    std::int32_t m_LayoutPriority;
    bool m_LayoutInputDirty;
    bool m_RectChanged;
    bool m_VerticesDirtyQueued;
    bool m_LayoutDirtyQueued;
    bool m_IsAwake;
    bool m_DefaultsPending;
    bool m_ParseRequired;
    std::int32_t m_InputSource;
    float m_FontScale;
    float m_ScaleMultiplier;
    // Tag parser state.
    scripting::Array* m_TagBuffer;     // char[128]
    scripting::Array* m_TagAttributes; // TMP_TagAttribute[8] (TagParser.h)
    scripting::Array* m_TagValues;     // float[16]
    float m_LineIndent;
    float m_Indent;
    TMP_TagStack<float> m_IndentStack;
    bool m_NoParse;
    bool m_InsideTag;
    bool m_LayoutTagParse;
    RazezAraruz::Matrix4x4 m_CharTransform;
    bool m_CharTransformSet;
    // The character codes and the formatted text.
    scripting::Array* m_CharCodes;    // int[]
    scripting::Array* m_CharRecords;  // TMP_CharacterInfo[]
    scripting::Array* m_FormatBuffer; // char[256]
    std::int32_t m_FormatLength;
    std::int32_t m_TotalCharacterCount;
    // The layout cursor.
    std::int32_t m_CharacterCount;
    std::int32_t m_FirstCharOfLine;
    std::int32_t m_FirstVisibleCharOfLine;
    std::int32_t m_LastCharOfLine;
    std::int32_t m_LastVisibleCharOfLine;
    std::int32_t m_LineNumber;
    std::int32_t m_LineVisibleCount;
    std::int32_t m_PageNumber;
    float m_MaxAscender;
    float m_MaxCapHeight;
    float m_MaxDescender;
    float m_MaxLineAscender;
    float m_MaxLineDescender;
    float m_StartOfLineAscender;
    float m_LineOffset;
    TMP_Extents m_MeshExtents;
    Color32 m_VertexColor;
    TMP_TagStack<Color32> m_ColorStack;
    TMP_TagStack<Color32> m_UnderlineColorStack;
    TMP_TagStack<Color32> m_StrikethroughColorStack;
    TMP_TagStack<Color32> m_HighlightColorStack;
    TMP_ColorGradient* m_CurrentGradient;
    TMP_TagStack<TMP_ColorGradient*> m_GradientStack;
    TMP_TagStack<std::int32_t> m_StyleStack;
    TMP_TagStack<std::int32_t> m_ActionStack;
    float m_Padding;
    float m_BaselineOffset;
    TMP_TagStack<float> m_BaselineOffsetStack;
    // The snapshots of the last break opportunity and of the line start (WordWrapState.cpp).
    WordWrapState m_WrapState;
    WordWrapState m_LineState;
    float m_PenX;
    std::int32_t m_ElementType;
    TMP_TextElement* m_CachedElement;
    TMP_TextElement* m_UnderlineGlyph;
    TMP_TextElement* m_EllipsisGlyph;
    TMP_SpriteAsset* m_DefaultSpriteAsset;
    TMP_SpriteAsset* m_CurrentSpriteAsset;
    std::int32_t m_SpriteCount;
    std::int32_t m_SpriteIndex;
    std::int32_t m_SpriteAnimationId;
    bool m_IgnoreActiveState;
    // Layout marks of the base's own MarkLayoutDirty (read by the rebuild).
    bool m_LayoutDirty;
    // Runs of the generation pass since the component's pre-render step reset it; bounds the size
    // search.
    std::int32_t m_GenerationPassCount;
    // The transform's lossy scale y at the last generation pass.
    float m_LastLossyScaleY;

    bool get_isRightToLeft() { return m_IsRightToLeft; }
    void set_isRightToLeft(bool value);
    Material* get_sharedMaterial() { return m_SharedMaterial; }
    void set_sharedMaterial(Material* value);
    scripting::Array* get_sharedMaterials() { return CollectSharedMaterials(); }
    void set_sharedMaterials(scripting::Array* value);
    Material* get_materialInstance() { return GetMaterialInstance(m_SharedMaterial); }
    void set_materialInstance(Material* value);
    scripting::Array* get_materialInstances() { return CollectMaterialInstances(m_SharedMaterials); }
    void set_materialInstances(scripting::Array* value);
    float get_alpha() { return m_Color.a; }
    void set_alpha(float value);
    bool get_useVertexGradient() { return m_UseVertexGradient; }
    void set_useVertexGradient(bool value);
    TMP_VertexGradient get_vertexGradient() { return m_VertexGradient; }
    void set_vertexGradient(TMP_VertexGradient value);
    TMP_ColorGradient* get_gradientPreset() { return m_GradientPreset; }
    void set_gradientPreset(TMP_ColorGradient* value);
    TMP_SpriteAsset* get_spriteAsset() { return m_SpriteAsset; }
    void set_spriteAsset(TMP_SpriteAsset* value);
    bool get_tintSprites() { return m_TintSprites; }
    void set_tintSprites(bool value);
    bool get_overrideColorTags() { return m_OverrideColorTags; }
    void set_overrideColorTags(bool value);
    // With a shared material: its face colour (outline colour, outline width), kept in the field.
    Color32 get_faceColor();
    void set_faceColor(Color32 value);
    Color32 get_outlineColor();
    void set_outlineColor(Color32 value);
    float get_outlineWidth();
    void set_outlineWidth(float value);
    float get_fontSize() { return m_FontSize; }
    void set_fontSize(float value);
    std::int32_t get_fontWeight() { return m_FontWeight; }
    void set_fontWeight(std::int32_t value);
    bool get_autoSize() { return m_AutoSize; }
    void set_autoSize(bool value);
    float get_minFontSize() { return m_MinFontSize; }
    void set_minFontSize(float value);
    float get_maxFontSize() { return m_MaxFontSize; }
    void set_maxFontSize(float value);
    std::int32_t get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(std::int32_t value);
    std::int32_t get_alignment() { return m_Alignment; }
    void set_alignment(std::int32_t value);
    float get_characterSpacing() { return m_CharacterSpacing; }
    void set_characterSpacing(float value);
    float get_wordSpacing() { return m_WordSpacing; }
    void set_wordSpacing(float value);
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value);
    float get_maxLineSpacingReduction() { return m_MaxLineSpacingReduction; }
    void set_maxLineSpacingReduction(float value);
    float get_paragraphSpacing() { return m_ParagraphSpacing; }
    void set_paragraphSpacing(float value);
    float get_maxWidthReduction() { return m_MaxWidthReduction; }
    void set_maxWidthReduction(float value);
    bool get_wordWrap() { return m_WordWrap; }
    void set_wordWrap(bool value);
    float get_wrapRatio() { return m_WrapRatio; }
    void set_wrapRatio(float value);
    std::int32_t get_overflowMode() { return m_OverflowMode; }
    void set_overflowMode(std::int32_t value);
    TMP_TextBase* get_linkedText() { return m_LinkedText; }
    // Unlinks the previous component (its overflow mode 0, its own chain released, its first visible
    // character 0) before the new one is linked.
    void set_linkedText(TMP_TextBase* value);
    bool get_isLinked() { return m_IsLinked; }
    void set_isLinked(bool value);
    bool get_kerning() { return m_Kerning; }
    void set_kerning(bool value);
    bool get_extraPadding() { return m_ExtraPadding; }
    void set_extraPadding(bool value);
    bool get_richText() { return m_RichText; }
    void set_richText(bool value);
    bool get_parseEscapes() { return m_ParseEscapes; }
    void set_parseEscapes(bool value);
    bool get_overlay() { return m_Overlay; }
    void set_overlay(bool value);
    bool get_orthographic() { return m_Orthographic; }
    void set_orthographic(bool value);
    bool get_culling() { return m_Culling; }
    void set_culling(bool value);
    bool get_ignoreMaskCulling() { return m_IgnoreMaskCulling; }
    void set_ignoreMaskCulling(bool value);
    std::int32_t get_horizontalMapping() { return m_HorizontalMapping; }
    void set_horizontalMapping(std::int32_t value);
    std::int32_t get_verticalMapping() { return m_VerticalMapping; }
    void set_verticalMapping(std::int32_t value);
    float get_uvLineOffset() { return m_UvLineOffset; }
    void set_uvLineOffset(float value);
    std::int32_t get_renderMode() { return m_RenderMode; }
    void set_renderMode(std::int32_t value);
    std::int32_t get_sortingOrderMode() { return m_SortingOrderMode; }
    void set_sortingOrderMode(std::int32_t value);
    std::int32_t get_firstVisibleCharacter() { return m_FirstVisibleCharacter; }
    void set_firstVisibleCharacter(std::int32_t value);
    std::int32_t get_maxVisibleCharacters() { return m_MaxVisibleCharacters; }
    void set_maxVisibleCharacters(std::int32_t value);
    std::int32_t get_maxVisibleWords() { return m_MaxVisibleWords; }
    void set_maxVisibleWords(std::int32_t value);
    std::int32_t get_maxVisibleLines() { return m_MaxVisibleLines; }
    void set_maxVisibleLines(std::int32_t value);
    bool get_useVisibleDescender() { return m_UseVisibleDescender; }
    void set_useVisibleDescender(bool value);
    std::int32_t get_page() { return m_Page; }
    void set_page(std::int32_t value);
    Vector4 get_margin() { return m_Margin; }
    void set_margin(Vector4 value);
    bool get_rebuildEveryFrame() { return m_RebuildEveryFrame; }
    void set_rebuildEveryFrame(bool value) { m_RebuildEveryFrame = value; }
    bool get_volumetric() { return m_Volumetric; }
    // Also empties every mesh buffer of the text info in the new layout, so the next pre-pass regrows
    // them (nothing to empty before the component has its text info).
    void set_volumetric(bool value);

    // Read-only properties.
    float get_fontScale() { return m_FontScale; }
    // 1 without a canvas; the canvas scale without a live font; otherwise the font size over the
    // current font's point size (1 when either is not above 0 or there is no current font).
    float get_pixelsPerUnit();
    bool get_isOverflowing() { return m_FirstOverflowCharacter != -1; }
    std::int32_t get_firstOverflowCharacter() { return m_FirstOverflowCharacter; }
    bool get_isTruncated() { return m_IsTruncated; }
    bool get_propertiesChanged() { return m_PropertiesChanged; }
    // A change of the flag also asks for a new conversion and marks everything (MarkAllDirty).
    void set_propertiesChanged(bool value);
    RazezAraruz::Bounds get_bounds();
    // Fetched, or added, on first use.
    TMP_SpriteFrameAnimator* get_spriteAnimator();
    // The game object's layout element, fetched (never added) while none is kept.
    RazezAraruz::UI::LayoutElement* get_layoutElement();
    float get_flexibleHeight() { return m_FlexibleHeight; }
    float get_flexibleWidth() { return m_FlexibleWidth; }
    float get_minWidth() { return m_MinWidth; }
    float get_minHeight() { return m_MinHeight; }
    float get_maxWidth() { return m_MaxWidth; }
    float get_maxHeight() { return m_MaxHeight; }
    std::int32_t get_layoutPriority() { return m_LayoutPriority; }

    // ---- Operations with a body here ----
    // The preset's corner colours into the vertex gradient, then the vertices dirty; null does nothing.
    void ApplyGradientPreset(TMP_ColorGradient* gradient);
    // The graphic's cross-fades, then the component's own.
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // Lays the text out without uploading the geometry; the input source stays.
    void LayoutWithoutRendering(scripting::String* text);

    // ---- Text base services (TextBaseServices.cpp) ----
    // A fresh component takes the settings' defaults; one loaded with its text only has its legacy
    // alignment converted, once.
    void ApplyPackageDefaults();
    // The underline (95) and ellipsis (8230) glyphs of the font, or none.
    void FindSpecialGlyphs(TMP_FontAsset* fontAsset);
    // The current font's alternate typeface for the weight (italic when the user or active style is);
    // none outside 0..999 or when the font has none.
    TMP_FontAsset* FontForWeight(std::int32_t weight);
    scripting::String* BuildParsedText();
    // Replaces the text info's line records by a longer array (size + 256 above 1024, else the next
    // power of two above size); new records start with unset extents and metrics.
    void GrowLineRecords(std::int32_t size);

    // ---- Value conversions (TextValueConversions.cpp); reads outside `chars` count as absent ----
    static std::int32_t HexDigitValue(char16_t c);
    static Color32 ColorFromTag(scripting::Array* chars, std::int32_t tagLength);
    static Color32 ColorFromHex(scripting::Array* chars, std::int32_t start, std::int32_t length);
    static float ParseNumber(scripting::Array* chars, std::int32_t start, std::int32_t length,
                             std::int32_t& lastIndex);
    static float ParseNumber(scripting::Array* chars, std::int32_t start, std::int32_t length);
    // Stores at most as many values as `values` (float[]) holds.
    static std::int32_t ParseNumberList(scripting::Array* chars, std::int32_t start, std::int32_t length,
                                        scripting::Array* values);
    static float PackTexCoord(float x, float y);
    static Vector2 PackTexCoord(float x, float y, float scale);

    // ---- Rich-text tags (TagParser.cpp, TagParserLayout.cpp) ----
    // Reads the tag whose first unit after "<" is at `start` in `chars` (int32 codes) and applies it
    // to the layout state. True: valid and applied, `end` at its ">". False: drawn as text, `end` =
    // start. The layout passes set m_LayoutTagParse (and m_ElementType to glyph) before each call;
    // when the answer is true with m_ElementType sprite, the sprite the tag chose is laid out.
    bool ParseTag(scripting::Array* chars, std::int32_t start, std::int32_t& end);

    // ---- Word-wrap snapshots (WordWrapState.cpp); both need m_TextInfo ----
    // Takes the snapshot at code index `index` with `count` characters laid out. The line record is
    // copied only while m_LineNumber has one; otherwise the state keeps the one it held.
    void SaveWrapState(WordWrapState& state, std::int32_t index, std::int32_t count);
    // Puts the snapshot back (the character count becomes its count + 1, the line record is written
    // back while it exists) and answers the code index the snapshot was taken at.
    std::int32_t RestoreWrapState(const WordWrapState& state);

    // ---- The array-sizing pre-pass (TextArraySizing.cpp) ----
    // The walk both components share: tags through the parser, the case styles, a glyph of the current
    // font (its weight's typeface, its fallbacks), the text's sprites, the settings' fallback fonts,
    // default font and default sprites, else the replacement written into `codes` (the settings'
    // character or 9633, else a space with a warning); each element gets its record and its material
    // reference counted. Answers the number of sprites.
    std::int32_t WalkCharacterCodes(scripting::Array* codes);
    // After the walk: false in a preferred pass (the input is marked for conversion again and nothing
    // is sized); otherwise the sprite and material counts stored, the buffer list grown to the
    // material count and the character records shrunk when far too long.
    bool SizeCharacterRecords(std::int32_t spriteCount, std::int32_t& materialCount);
    // The main font and material current (index 0), the material stack reset to their reference.
    void ResetToMainMaterial();
    // Mesh buffer k made for its reference's characters (on `mesh`), or resized when too small or
    // far too large.
    void SizeMeshBuffer(std::int32_t k, RazezAraruz::Mesh* mesh, bool volumetric);

    // ---- Character quads (TextQuads.cpp) ----
    // The generation pass has written the current character's (m_CharacterCount) four corner
    // positions; these complete its corner vertices: positions, colours (the component colour's alpha
    // caps them; the vertex gradient, unless a colour tag is in effect, and the tag gradient tint a
    // glyph) and atlas coordinates (a glyph's grown by the padding, and by the style padding when the
    // material has the padding property; a sprite's unpadded and not flipped). A sprite takes the
    // sprite colour, tinted by the vertex colour and gradients once any sprite of the pass is tinted.
    // The second and fourth UVs are left for the pass. Without a record for the character nothing is
    // written (an error is logged); without an element or atlas size the UVs stay as they were.
    void RecordGlyphQuad(float padding, float stylePadding, Color32 vertexColor);
    void RecordSpriteQuad(Color32 vertexColor);
    // Appends the character's quad (bottom-left, top-left, top-right, bottom-right) to the buffer of its
    // material at its used count, which it records as the character's vertexIndex; volumetric adds the
    // back face (the front moved by the font size along z, coloured (255, 255, 128, 255)). The
    // pre-pass sized the buffers: a quad that does not fit is not written (an error is logged).
    void CopyGlyphToMeshBuffers(std::int32_t characterIndex) { CopyQuadToMeshBuffers(characterIndex, false); }
    void CopySpriteToMeshBuffers(std::int32_t characterIndex)
    {
        CopyQuadToMeshBuffers(characterIndex, false);
    }
    void CopyGlyphToMeshBuffers(std::int32_t characterIndex, bool volumetric)
    {
        CopyQuadToMeshBuffers(characterIndex, volumetric);
    }
    void CopyQuadToMeshBuffers(std::int32_t characterIndex, bool volumetric);

    // ---- Decorations (TextQuads.cpp) ----
    // Underline and strike-through: three quads at `index` in buffer 0 sampling the main font's
    // underline glyph (its left half, a sliver of its centre column stretched over the middle, its
    // right half), both ends at the lower of the two y; index += 12. Highlight: one quad from start
    // (bottom left) to end (top right) at z 0 on its second and fourth corners, sampling the glyph's
    // centre; index += 4. Buffer 0 grows (in its own layout) when too short. Without an underline
    // glyph nothing is appended and one warning is logged per call, unless the settings silence
    // missing-character warnings; a buffer that cannot hold the quads is left alone with an error.
    void BuildLineDecoration(RazezAraruz::Vector3 start, RazezAraruz::Vector3 end, std::int32_t& index,
                             float startScale, float endScale, float maxScale, float sdfScale, Color32 color);
    void BuildHighlightQuad(RazezAraruz::Vector3 start, RazezAraruz::Vector3 end, std::int32_t& index,
                            Color32 color);

    // ---- Preferred and rendered sizes (TextPreferredSize.cpp) ----
    // The preferred sizes: the kept value while it is not dirty, else measured again. Both answer 0
    // without a settings asset. The width is measured at the largest permitted size without limits,
    // the height at the margin width (unbounded when 0) with the automatic size search when it is on.
    float get_preferredWidth();
    float get_preferredHeight();
    float ComputePreferredWidth();
    float ComputePreferredHeight();
    float ComputePreferredWidth(Vector2 margin);
    float ComputePreferredHeight(Vector2 margin);
    // The input converted again first when it changed or was truncated.
    Vector2 GetPreferredSize();
    Vector2 GetPreferredSize(float width, float height);
    // The sizes of another text, measured on this component (whose own input is converted again at
    // its next layout).
    Vector2 GetPreferredSize(scripting::String* text);
    Vector2 GetPreferredSize(scripting::String* text, float width, float height);
    // The size of the laid-out text's bounds.
    float get_renderedWidth() { return GetRenderedSize().x; }
    float get_renderedHeight() { return GetRenderedSize().y; }
    Vector2 GetRenderedSize();
    Vector2 GetRenderedSize(bool onlyVisible);
    float GetRenderedWidth() { return GetRenderedSize().x; }
    float GetRenderedHeight() { return GetRenderedSize().y; }
    float GetRenderedWidth(bool onlyVisible) { return GetRenderedSize(onlyVisible).x; }
    float GetRenderedHeight(bool onlyVisible) { return GetRenderedSize(onlyVisible).y; }
    // The bounds of the visible characters (zero bounds without a layout); the onlyVisible form stops
    // at the visibility limits and measures from each character's origin.
    RazezAraruz::Bounds ComputeTextBounds();
    RazezAraruz::Bounds ComputeTextBounds(bool onlyVisible);
    RazezAraruz::Bounds get_textBounds()
    {
        return m_TextInfo != nullptr ? ComputeTextBounds() : RazezAraruz::Bounds{};
    }

    // ---- Input (TextInput.cpp) ----
    void ConvertInput();
    void SetTextDirect(scripting::String* text);
    void SetTextDirect(scripting::String* text, bool /*unused*/) { SetTextDirect(text); }
    void SetTextFromBuilder(scripting::StringBuilder* builder);
    void SetCharacters(scripting::Array* chars);
    void SetCharacters(scripting::Array* chars, std::int32_t start, std::int32_t length);
    void SetCharacterCodes(scripting::Array* codes, std::int32_t start, std::int32_t length);
    void SetFormattedText(scripting::String* format, float a0)
    {
        SetFormattedText(format, a0, 255.0f, 255.0f);
    }
    void SetFormattedText(scripting::String* format, float a0, float a1)
    {
        SetFormattedText(format, a0, a1, 255.0f);
    }
    void SetFormattedText(scripting::String* format, float a0, float a1, float a2);
    void StringToCodes(scripting::String* text);
    void BuilderToCodes(scripting::StringBuilder* builder);
    void FormatBufferToCodes();
    // The codes before the closing 0 (for tools and tests); empty without an array.
    std::int32_t CharacterCodeCount();

    // ---- Virtual operations (dispatchers) ----
    void ResolveFontAsset() { Virtuals().ResolveFontAsset(this); }
    void AssignSharedMaterial(Material* m) { Virtuals().AssignSharedMaterial(this, m); }
    Material* GetMaterialInstance(Material* m) { return Virtuals().GetMaterialInstance(this, m); }
    scripting::Array* CollectSharedMaterials() { return Virtuals().CollectSharedMaterials(this); }
    void AssignSharedMaterials(scripting::Array* m) { Virtuals().AssignSharedMaterials(this, m); }
    scripting::Array* CollectMaterialInstances(scripting::Array* m)
    {
        return Virtuals().CollectMaterialInstances(this, m);
    }
    Material* CloneMaterial(Material* source) { return Virtuals().CloneMaterial(this, source); }
    void ApplyFaceColor(Color32 c) { Virtuals().ApplyFaceColor(this, c); }
    void ApplyOutlineColor(Color32 c) { Virtuals().ApplyOutlineColor(this, c); }
    void ApplyOutlineWidth(float w) { Virtuals().ApplyOutlineWidth(this, w); }
    void ApplyDepthMode() { Virtuals().ApplyDepthMode(this); }
    void ApplyCullMode() { Virtuals().ApplyCullMode(this); }
    float ComputePadding() { return Virtuals().ComputePadding(this); }
    float ComputePaddingFor(Material* m) { return Virtuals().ComputePaddingFor(this, m); }
    void GetLocalRectCorners() { Virtuals().GetLocalRectCorners(this); }
    void ForceRebuild() { Virtuals().ForceRebuild(this); }
    void RefreshPadding() { Virtuals().RefreshPadding(this); }
    void TweenColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        Virtuals().TweenColor(this, target, duration, ignoreTimeScale, useAlpha);
    }
    void TweenAlpha(float alpha, float duration, bool ignoreTimeScale)
    {
        Virtuals().TweenAlpha(this, alpha, duration, ignoreTimeScale);
    }
    std::int32_t SizeTextArrays(scripting::Array* codes) { return Virtuals().SizeTextArrays(this, codes); }
    void BuildTextGeometry() { Virtuals().BuildTextGeometry(this); }
    Vector2 ComputePreferredValues(float fontSize, Vector2 marginSize, bool ignoreAutoSize)
    {
        return Virtuals().ComputePreferredValues(this, fontSize, marginSize, ignoreAutoSize);
    }
    RazezAraruz::Bounds GetCombinedBounds() { return Virtuals().GetCombinedBounds(this); }
    void UpdateMarginSize() { Virtuals().UpdateMarginSize(this); }
    void MarkVerticesDirty() { Virtuals().MarkVerticesDirty(this); }
    void MarkLayoutDirty() { Virtuals().MarkLayoutDirty(this); }
    void MarkMaterialDirty() { Virtuals().MarkMaterialDirty(this); }
    // m_ParseRequired, then the layout, vertex and material marks in this order.
    void MarkAllDirty();
    void ComputeTextInfo() { MeshVirtuals().ComputeTextInfo(this); }
    // Sets the mesh of buffer `bufferIndex` (0: the text's own, k: sub-mesh k's) where it is drawn.
    void UploadGeometry(RazezAraruz::Mesh* mesh, std::int32_t bufferIndex)
    {
        MeshVirtuals().UploadGeometry(this, mesh, bufferIndex);
    }
    // The streams selected by `flags` (kStream*) of every buffer to its mesh.
    void UploadVertexData(std::int32_t flags) { MeshVirtuals().UploadVertexData(this, flags); }
    void UploadAllVertexData() { MeshVirtuals().UploadAllVertexData(this); }
    // Characters first .. last move down by `offset`: their corners and vertical metrics, and the
    // corner vertices of the visible ones.
    void ShiftCharactersVertically(std::int32_t first, std::int32_t last, float offset)
    {
        MeshVirtuals().ShiftCharactersVertically(this, first, last, offset);
    }
    // The font resolved again (the component's own resolver).
    void ReloadFontAsset() { MeshVirtuals().ReloadFontAsset(this); }
    void ApplyPerspectiveFilter() { MeshVirtuals().ApplyPerspectiveFilter(this); }
    void SetSubMeshesEnabled(bool enabled) { MeshVirtuals().SetSubMeshesEnabled(this, enabled); }
    void DestroySubMeshes() { MeshVirtuals().DestroySubMeshes(this); }
    void ClearMeshes() { MeshVirtuals().ClearMeshes(this); }
    void ClearMeshes(bool uploadToMesh) { MeshVirtuals().ClearMeshesAndUpload(this, uploadToMesh); }
    float GenerationViewScale() { return MeshVirtuals().GenerationViewScale(this); }
    void ClearGeneratedGeometry(bool upload) { MeshVirtuals().ClearGeneratedGeometry(this, upload); }
    void SetOverflowMasking(bool on) { MeshVirtuals().SetOverflowMasking(this, on); }
    bool CopiesVolumetricQuads() { return MeshVirtuals().CopiesVolumetricQuads(this); }
    float DistanceFieldFactor() { return MeshVirtuals().DistanceFieldFactor(this); }
    float SubMeshPadding(std::int32_t index) { return MeshVirtuals().SubMeshPadding(this, index); }
    void UploadGeneratedGeometry() { MeshVirtuals().UploadGeneratedGeometry(this); }
    void set_fitContainerToText(bool value) { MeshVirtuals().set_fitContainerToText(this, value); }

    // Moves the characters first .. last (both included, clipped to the records), corners, vertices
    // and vertical metrics, down by offset.
    void ShiftCharactersDown(std::int32_t first, std::int32_t last, float offset);

    // ---- What both components' life cycles share (TextComponentPasses.cpp) ----
    // The wake's common steps: the package defaults, the font, the style sheet, the first codes
    // array and the text info. True when a font was found.
    bool WakeWithFont(std::int32_t initialBufferSize);
    // Sub-mesh children of the class found below the object, from slot 1 on; the slots grow to hold
    // them all.
    template <class SubMeshType>
    void AdoptSubMeshChildren(scripting::Array*& slots);
    // The rebuild after its entry tests: padding, conversion, the size clamp, the resets and the
    // generation pass.
    void RegenerateChanged();
    // The components' ShiftCharactersVertically and ReloadFontAsset (the same on both).
    void ShiftCharactersVerticallyOfText(std::int32_t first, std::int32_t last, float offset);
    void ReloadFontAssetOfText() { ResolveFontAsset(); }
    // The margin area from the rect transform's size less the margins, then the rect's local corners
    // into `corners` (made on first use, Vector3[4]); both components keep their own corner array.
    void UpdateMarginSizeFromRect(scripting::Array*& corners);
    scripting::Array* LocalRectCorners(scripting::Array*& corners);
    // The bounds of the text's mesh, widened in x and y by the meshes of the sub-meshes in `slots`
    // from slot 1 to the first missing one; zero depth.
    template <class SubMeshType>
    RazezAraruz::Bounds CombineSubMeshBounds(scripting::Array* slots);
    // v = scale x factor x (1 - width reduction), negated for bold, into the y of the second UV of
    // each visible glyph's four vertices (buffers below `buffers` only).
    void WriteDistanceFieldScales(float factor, std::int32_t buffers);
    // The lossy scale y when the transform changed, the text is unchanged and not empty, and it
    // differs from the last one written; NaN when no rewrite is due.
    float LossyScaleToRewrite();

private:
    struct PreferredPass;
    // One measuring pass, or the arguments of the next one.
    PreferredPass MeasureOnce(float fontSize, Vector2 marginSize, bool ignoreAutoSize,
                              std::int32_t& widthSteps);
    PreferredPass SizeSearchStep(float fontSize, bool grow, float width, float height,
                                 std::int32_t& widthSteps);
    // Puts back the soft hyphens a measurement turned into hyphens at those code indices.
    void RestoreSoftHyphens(const std::int32_t* indices, std::size_t count);
    // The reset before a preferred pass; answers the size to measure at.
    float ResetForPreferredPass();
    void ConvertForPreferredPass();

    const TMP_TextBaseVirtuals& Virtuals() { return scripting::VirtualsOf<TMP_TextBaseVirtuals>(this); }
    const TMP_TextBaseMeshVirtuals& MeshVirtuals()
    {
        return scripting::VirtualsOf<TMP_TextBaseMeshVirtuals>(this);
    }

public:
    // The flags of a change (P, S, R), then the marks.
    void MarkChanged(bool properties, bool layoutInput, bool parse)
    {
        m_PropertiesChanged |= properties;
        m_LayoutInputDirty |= layoutInput;
        m_ParseRequired |= parse;
    }
    // The codes array written by the input operations, grown as needed (the store inline, the first
    // array and its growth out of line: every input character comes through here).
    void WriteCode(std::int32_t& index, std::int32_t code)
    {
        if (m_CharCodes != nullptr && index >= 0 &&
            static_cast<std::size_t>(index) < scripting::ArrayLength(m_CharCodes)) [[likely]]
        {
            scripting::ArrayData<std::int32_t>(m_CharCodes)[index] = code;
            index += 1;
            return;
        }
        WriteCodeGrowing(index, code);
    }
    void WriteCodeGrowing(std::int32_t& index, std::int32_t code);

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_TextBase.members.inc"
};

inline void TMP_TextBase::NothingWithFloatBody(float) {}
inline float TMP_TextBase::NoPaddingBody()
{
    return 0.0f;
}
inline float TMP_TextBase::NoPaddingForBody(Material*)
{
    return 0.0f;
}
inline void TMP_TextBase::TweenColorBody(Color, float, bool, bool) {}
inline void TMP_TextBase::TweenAlphaBody(float, float, bool) {}
inline std::int32_t TMP_TextBase::SizeTextArraysBody(scripting::Array*)
{
    return 0;
}
inline RazezAraruz::Bounds TMP_TextBase::GetCombinedBoundsBody()
{
    return RazezAraruz::Bounds{};
}
inline void TMP_TextBase::MarkVerticesDirtyBody()
{
    SetVerticesDirty();
}
inline void TMP_TextBase::MarkLayoutDirtyBody()
{
    m_LayoutDirty = true;
}
inline void TMP_TextBase::MarkMaterialDirtyBody()
{
    SetMaterialDirty();
}
inline void TMP_TextBase::NothingWithMeshBody(RazezAraruz::Mesh*, std::int32_t) {}
inline void TMP_TextBase::NothingWithFlagsBody(std::int32_t) {}
inline void TMP_TextBase::NothingWithShiftBody(std::int32_t, std::int32_t, float) {}
inline void TMP_TextBase::NothingWithFlagBody(bool) {}
inline void TMP_TextBase::set_fitContainerToTextBody(bool value)
{
    m_AutoSizeContainer = value;
}
inline float TMP_TextBase::GenerationViewScaleBody()
{
    return 1.0f;
}
inline void TMP_TextBase::ClearGeneratedGeometryBody(bool)
{
    ClearMeshes();
}
inline void TMP_TextBase::SetOverflowMaskingBody(bool) {}
inline bool TMP_TextBase::CopiesVolumetricQuadsBody()
{
    return false;
}
inline float TMP_TextBase::DistanceFieldFactorBody()
{
    return 1.0f;
}
inline float TMP_TextBase::SubMeshPaddingBody(std::int32_t)
{
    return 0.0f;
}

// Sub-mesh slots a text starts with; slot 0 stays empty (the text draws material 0 itself).
inline constexpr std::int32_t kInitialSubMeshSlots = 8;

// The text component on an interface canvas.
struct TMP_UIText : TMP_TextBase
{
    SCRIPTING_OBJECT(TMP_UIText, TMP_TextBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_UIText.members.inc"

    std::int32_t m_StencilId;
    bool m_MaskingEnabled;
    RazezAraruz::Matrix4x4 m_EnvironmentMatrix;
    scripting::Array* m_LocalCorners; // Vector3[4]; the rect's local corners (GetLocalRectCorners)
    std::int32_t m_InitialBufferSize; // codes of the first array Awake makes
    Vector4 m_MaskInset;

    // ---- Life cycle and the canvas update cycle (UITextComponent.cpp) ----
    // The first active and enabled canvas on the object or above it; null without one.
    RazezAraruz::Canvas* FindParentCanvas();
    void UpdateRendererMaterial();
    // One rebuild: the input converted when needed, then the generation pass (which uploads).
    void RunPreRenderPass();
    // Lays the string out without drawing; the text info it filled.
    TMP_TextInfo* ComputeTextInfo(scripting::String* text);
    // A lossy scale change rewrites the distance-field scale of every visible glyph (the y of the
    // second UV) and uploads that stream only; the text is not generated again.
    void RewriteDistanceFieldScale(float lossyScaleY);
    scripting::Array* GetLocalRectCornersOfText();
    void SyncSubMeshPivots();
    void ResizeFirstMeshBuffer(std::int32_t characterCount);
    RazezAraruz::CanvasRenderer* GetCanvasRenderer();
    // Sub-mesh k's graphic (k >= 1), null when the slot is empty or gone.
    TMP_SubMeshUI* SubMeshInSlot(std::int32_t k);

    // ---- Materials and masking (TextComponentMaterials.cpp) ----
    void UpdateEnvironmentMatrix();
    void TurnMaskingOn();
    // Without a stencil the text goes back to its font's material, never to the destroyed copy.
    void TurnMaskingOff();
    // The clip rectangle of the rect inside the margins, grown by the mask softness.
    void UpdateClipRect();
    Material* get_renderMaterial();
    // ---- Generation hooks (TextFinish.cpp) ----
    // The stencil material goes back to the material manager (which counted it), then the graphic's.
    void OnDisableOfText();

private:
    // The private copy, cloned from the shared material when missing, made the shared material and
    // set on the canvas renderer with its main texture.
    void UseMaterialInstance();
    void SetCanvasMaterial(Material* material);
    void ReleaseMaskMaterial();

public:
};

// The base forms as this class's own members, which its table names for its overrides.
inline void TMP_UIText::ShiftCharactersVerticallyOfText(std::int32_t first, std::int32_t last, float offset)
{
    TMP_TextBase::ShiftCharactersVerticallyOfText(first, last, offset);
}
inline void TMP_UIText::ReloadFontAssetOfText()
{
    TMP_TextBase::ReloadFontAssetOfText();
}
inline float TMP_UIText::get_minWidth()
{
    return TMP_TextBase::get_minWidth();
}
inline float TMP_UIText::get_preferredWidth()
{
    return TMP_TextBase::get_preferredWidth();
}
inline float TMP_UIText::get_flexibleWidth()
{
    return TMP_TextBase::get_flexibleWidth();
}
inline float TMP_UIText::get_minHeight()
{
    return TMP_TextBase::get_minHeight();
}
inline float TMP_UIText::get_preferredHeight()
{
    return TMP_TextBase::get_preferredHeight();
}
inline float TMP_UIText::get_flexibleHeight()
{
    return TMP_TextBase::get_flexibleHeight();
}
inline std::int32_t TMP_UIText::get_layoutPriority()
{
    return TMP_TextBase::get_layoutPriority();
}

inline void TMP_UIText::GetLocalRectCornersBody()
{
    GetLocalRectCornersOfText();
}
inline bool TMP_UIText::get_fitContainerToText()
{
    return m_AutoSizeContainer;
}

// The text component drawn in world space.
struct TMP_WorldText : TMP_TextBase
{
    SCRIPTING_OBJECT(TMP_WorldText, TMP_TextBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_WorldText.members.inc"

    RazezAraruz::MeshFilter* m_MeshFilter;
    bool m_MaskingEnabled;
    // Set by an animation's property write: the next pre-render pass makes sure of the mask copy.
    bool m_MaskUpdateRequired;
    RazezAraruz::Matrix4x4 m_EnvironmentMatrix;

    scripting::Array* m_LocalCorners;
    std::int32_t m_InitialBufferSize;
    std::int32_t m_MaskMode; // 0 none, 1 hard mask, 2 soft mask
    bool m_SavedAutoSizing;  // the auto-size switch kept over the layout passes

    void ApplyMask(std::int32_t mode, Vector4 rectangle);
    void ApplyMask(std::int32_t mode, Vector4 rectangle, float softnessX, float softnessY);
    void SetMaskRect(Vector4 rectangle);
    void SetMaskRect(Vector4 rectangle, float softnessX, float softnessY);

    // ---- Life cycle and the update manager's rebuild (WorldTextComponent.cpp) ----
    void UpdateRendererMaterial();
    void RunPreRenderPass();
    // No canvas rule: the lossy scale y as it is, 0 included.
    void RewriteDistanceFieldScale(float lossyScaleY);
    TMP_SubMesh* SubMeshInSlot(std::int32_t k);
    scripting::Array* GetLocalRectCornersOfText();

    // ---- Materials and masking (TextComponentMaterials.cpp) ----
    // The world text writes through its mesh renderer's material (the engine's per-renderer copy);
    // masking is the soft-mask keyword with a private mask copy of the shared material.
    RazezAraruz::Renderer* get_renderer();
    void UpdateEnvironmentMatrix();
    // Both change nothing on a material without the clip rectangle.
    void TurnMaskingOn();
    void TurnMaskingOff();
    void EnsureMaskMaterial();
    void CreateMaskMaterialInstance();
};

// The base forms as this class's own members, which its table names for its overrides.
inline void TMP_WorldText::ShiftCharactersVerticallyOfText(std::int32_t first, std::int32_t last,
                                                           float offset)
{
    TMP_TextBase::ShiftCharactersVerticallyOfText(first, last, offset);
}
inline void TMP_WorldText::ReloadFontAssetOfText()
{
    TMP_TextBase::ReloadFontAssetOfText();
}
inline float TMP_WorldText::get_minWidth()
{
    return TMP_TextBase::get_minWidth();
}
inline float TMP_WorldText::get_preferredWidth()
{
    return TMP_TextBase::get_preferredWidth();
}
inline float TMP_WorldText::get_flexibleWidth()
{
    return TMP_TextBase::get_flexibleWidth();
}
inline float TMP_WorldText::get_minHeight()
{
    return TMP_TextBase::get_minHeight();
}
inline float TMP_WorldText::get_preferredHeight()
{
    return TMP_TextBase::get_preferredHeight();
}
inline float TMP_WorldText::get_flexibleHeight()
{
    return TMP_TextBase::get_flexibleHeight();
}
inline std::int32_t TMP_WorldText::get_layoutPriority()
{
    return TMP_TextBase::get_layoutPriority();
}

inline void TMP_WorldText::GetLocalRectCornersBody()
{
    GetLocalRectCornersOfText();
}
inline RazezAraruz::Bounds TMP_WorldText::GetCombinedBoundsOfText()
{
    return CombineSubMeshBounds<TMP_SubMesh>(m_SubMeshes);
}
inline bool TMP_WorldText::get_fitContainerToText()
{
    return m_AutoSizeContainer;
}
} // namespace TextMesh
