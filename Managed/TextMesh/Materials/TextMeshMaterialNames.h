/*
 * Gives the C++ side one spelling for each shader property, keyword and log text, so that code
 * setting a value and code reading it use the same string. Properties and keywords are looked up
 * by this text, so a changed string must change in the shaders too, while a constant's own name
 * can differ from its text. The constants are pointers: comparing two of them with == compares
 * addresses, so text comparison needs a string view or the like.
 */
#pragma once
// The names the text shaders declare: property names, keywords and the two properties set by name.
// They match the distance-field shaders of the package's data (Tools/TextMesh).

namespace TextMesh
{
inline constexpr const char* kMainTexturePropertyName = "_MainTex";
inline constexpr const char* kFaceColorPropertyName = "_FaceTint";
inline constexpr const char* kFaceDilatePropertyName = "_FaceDilation";
inline constexpr const char* kUnderlayOffsetXPropertyName = "_UnderlayShiftX";
inline constexpr const char* kUnderlayOffsetYPropertyName = "_UnderlayShiftY";
inline constexpr const char* kUnderlayDilatePropertyName = "_UnderlayDilation";
inline constexpr const char* kUnderlaySoftnessPropertyName = "_UnderlayBlur";
// The regular and bold weights enter the effect total at a quarter of their value: a bold weight
// of 0.4 adds 0.1.
inline constexpr const char* kWeightNormalPropertyName = "_DilationRegular";
inline constexpr const char* kWeightBoldPropertyName = "_DilationBold";
inline constexpr const char* kOutlineWidthPropertyName = "_OutlineThickness";
inline constexpr const char* kOutlineSoftnessPropertyName = "_OutlineBlur";
inline constexpr const char* kOutlineColorPropertyName = "_OutlineTint";
// Padding in whole units for shaders without a distance field: 3.7 counts as 3 for a single
// material.
inline constexpr const char* kPaddingPropertyName = "_FixedPadding";
// Multiplies the effect total into padding and sets the room the ratios share out: a scale of 5
// with no effects gives ratio A (5 - 1) / 5 = 0.8.
inline constexpr const char* kGradientScalePropertyName = "_FieldSpread";
inline constexpr const char* kPerspectiveFilterPropertyName = "_PerspectiveSharpen";
inline constexpr const char* kTextureWidthPropertyName = "_AtlasWidth";
inline constexpr const char* kTextureHeightPropertyName = "_AtlasHeight";
inline constexpr const char* kGlowOffsetPropertyName = "_GlowShift";
inline constexpr const char* kGlowOuterPropertyName = "_GlowReach";
inline constexpr const char* kEnvironmentMapPropertyName = "_ReflectionMap";
inline constexpr const char* kEnvironmentMatrixPropertyName = "_ReflectionMatrix";
inline constexpr const char* kEnvironmentRotationPropertyName = "_ReflectionAngles";
// Masking requires this property on the shader as well as one of the clip keywords below.
inline constexpr const char* kClipRectPropertyName = "_ClipRect";
inline constexpr const char* kMaskSoftnessXPropertyName = "_ClipSoftnessX";
inline constexpr const char* kMaskSoftnessYPropertyName = "_ClipSoftnessY";
// The interface framework's stencil properties.
inline constexpr const char* kStencilIdPropertyName = "_StencilRef";
inline constexpr const char* kStencilCompPropertyName = "_StencilCompare";
// The ratios are results, not settings: the ratio update overwrites them on the material, so a
// value set by hand lasts only until then.
inline constexpr const char* kScaleRatioAPropertyName = "_RatioA";
// Written only where the shader has the glow properties; otherwise the stored value stays.
inline constexpr const char* kScaleRatioBPropertyName = "_RatioB";
// Written only where the shader has the underlay properties.
inline constexpr const char* kScaleRatioCPropertyName = "_RatioC";

inline constexpr const char* kGlowKeyword = "TEXT_GLOW_ON";
// Underlay offsets and dilation add no padding until this keyword is enabled, whatever their
// values.
inline constexpr const char* kUnderlayKeyword = "TEXT_UNDERLAY_ON";
// Makes the ratio update store 1 for the ratios, so effects are not scaled down.
inline constexpr const char* kRatiosOffKeyword = "TEXT_RATIOS_OFF";
// Any one of the three clip keywords is enough to count as masked.
inline constexpr const char* kMaskSoftKeyword = "TEXT_CLIP_SOFT";
inline constexpr const char* kMaskHardKeyword = "TEXT_CLIP_HARD";
inline constexpr const char* kMaskTextureKeyword = "TEXT_CLIP_TEXTURE";
inline constexpr const char* kZTestPropertyName = "_DepthTest";
inline constexpr const char* kCullModePropertyName = "_FaceCulling";
} // namespace TextMesh

namespace TextMesh
{
// The material manager's log texts.
inline constexpr const char* kStencilPropertyMissingMessage =
    "TMP_MaterialManager: the material has no stencil property; it is used as it is for masking.";
// Ends in a space and without a full stop, as the material's description is appended.
inline constexpr const char* kBaseMaterialNotRegisteredMessage =
    "TMP_MaterialManager: no stencil material is registered for base material ";
// This and the next three are pieces of one log line, with values placed between them; the spaces
// at their ends are part of the text and keep the values apart.
inline constexpr const char* kStencilMaterialReleasedPrefix = "TMP_MaterialManager: stencil material ";
inline constexpr const char* kStencilMaterialUsersText = " now has ";
inline constexpr const char* kStencilMaterialUsersSuffix = " users.";
inline constexpr const char* kStencilMaterialDestroyedText = " destroyed, instance ";
inline constexpr const char* kNoStencilMaterialsMessage =
    "TMP_MaterialManager: no stencil materials to clear.";
} // namespace TextMesh
