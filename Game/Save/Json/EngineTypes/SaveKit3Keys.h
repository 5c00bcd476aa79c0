/*
 * Gives the engine-type serializers one shared spelling for each stored key, so that the side that
 * writes a member and the side that reads it back cannot drift apart. The constants are pointers
 * to string literals, which live as long as the program, so tables of serializers may hold them,
 * or string views of them, without copying. Readers compare keys by their text, letter case
 * included. What is stored under a key depends on the type that owns it: the same text can head a
 * number in one type and a whole object in another.
 */
#pragma once

// The stored key texts of the engine-type serializers: one text per key name, shared by every type
// that stores a member of that name (`x` of the vectors, the quaternion and the rectangle; `time` of
// keyframes and gradient keys; `value` of keyframes and layer masks; `r` `g` `b` `a` of both colour
// types). The texts are the member names; changing one changes the stored format.

namespace savekit3_keys
{
// The particle modules reuse `x`, `y` and `z` for their per-axis settings. There the value is a
// filled-in record such as a curve rather than a single number, so a reader must know the owner
// before it reads the value.
inline constexpr const char* kX = "x";
inline constexpr const char* kY = "y";
inline constexpr const char* kZ = "z";
inline constexpr const char* kW = "w";
inline constexpr const char* kR = "r";
inline constexpr const char* kG = "g";
inline constexpr const char* kB = "b";
inline constexpr const char* kA = "a";
inline constexpr const char* kWidth = "width";
inline constexpr const char* kHeight = "height";
inline constexpr const char* kCenter = "center";
// The particle size modules store their X setting under this key and again under `x`. Both keys
// lead to the same getter and setter, so the one stored later has the last word.
inline constexpr const char* kSize = "size";
// The particle system stores its playback time under this key too, as a float.
inline constexpr const char* kTime = "time";
inline constexpr const char* kValue = "value";
inline constexpr const char* kInTangent = "inTangent";
inline constexpr const char* kOutTangent = "outTangent";
inline constexpr const char* kAlpha = "alpha";
// The light stores a plain colour here. In the particle gradient record this is a second name for
// the `colorMax` member, and two particle modules store a filled value under it.
inline constexpr const char* kColor = "color";
inline constexpr const char* kTicks = "ticks";
inline constexpr const char* kBoneIndex0 = "boneIndex0";
inline constexpr const char* kBoneIndex1 = "boneIndex1";
inline constexpr const char* kBoneIndex2 = "boneIndex2";
inline constexpr const char* kBoneIndex3 = "boneIndex3";
inline constexpr const char* kWeight0 = "weight0";
inline constexpr const char* kWeight1 = "weight1";
inline constexpr const char* kWeight2 = "weight2";
inline constexpr const char* kWeight3 = "weight3";
inline constexpr const char* kCol0 = "col0";
inline constexpr const char* kCol1 = "col1";
inline constexpr const char* kCol2 = "col2";
inline constexpr const char* kCol3 = "col3";
inline constexpr const char* kKeys = "keys";
inline constexpr const char* kPreWrapMode = "preWrapMode";
inline constexpr const char* kPostWrapMode = "postWrapMode";
inline constexpr const char* kColorKeys = "colorKeys";
inline constexpr const char* kAlphaKeys = "alphaKeys";
// Curves, gradients and some particle modules store an enumeration here as its number, so
// renumbering such an enumeration changes the meaning of stored data.
inline constexpr const char* kMode = "mode";
inline constexpr const char* kName = "name";
inline constexpr const char* kLayer = "layer";
inline constexpr const char* kTag = "tag";
// The light, the camera and the particle system store these flags as a 32-bit integer and cast it
// back on reading.
inline constexpr const char* kHideFlags = "hideFlags";
inline constexpr const char* kLocalPosition = "localPosition";
inline constexpr const char* kLocalRotation = "localRotation";
inline constexpr const char* kLocalScale = "localScale";
inline constexpr const char* kParent = "parent";
inline constexpr const char* kAnchorMin = "anchorMin";
inline constexpr const char* kAnchorMax = "anchorMax";
inline constexpr const char* kAnchoredPosition = "anchoredPosition";
inline constexpr const char* kSizeDelta = "sizeDelta";
inline constexpr const char* kPivot = "pivot";
inline constexpr const char* kOffsetMin = "offsetMin";
inline constexpr const char* kOffsetMax = "offsetMax";
inline constexpr const char* kHierarchyCapacity = "hierarchyCapacity";
inline constexpr const char* kTransformRef = "transformRef";
inline constexpr const char* kChildren = "children";
inline constexpr const char* kComponents = "components";
inline constexpr const char* kPrefabRecord = "prefabRecord";
inline constexpr const char* kSourceId = "sourceId";
inline constexpr const char* kReferenceMap = "referenceMap";
inline constexpr const char* kSamples = "samples";
inline constexpr const char* kChannels = "channels";
// The noise module spells the same text as a literal of its own, so a change to this constant does
// not reach that module.
inline constexpr const char* kFrequency = "frequency";
inline constexpr const char* kSampleData = "sampleData";
inline constexpr const char* kMaximumLOD = "maximumLOD";
inline constexpr const char* kShader = "shader";
inline constexpr const char* kRenderQueue = "renderQueue";
inline constexpr const char* kShaderKeywords = "shaderKeywords";
inline constexpr const char* kGlobalIlluminationFlags = "globalIlluminationFlags";
inline constexpr const char* kFormat = "format";
inline constexpr const char* kMipmapCount = "mipmapCount";
inline constexpr const char* kFilterMode = "filterMode";
inline constexpr const char* kAnisoLevel = "anisoLevel";
inline constexpr const char* kWrapMode = "wrapMode";
inline constexpr const char* kMipMapBias = "mipMapBias";
inline constexpr const char* kRawTextureData = "rawTextureData";
inline constexpr const char* kTexture = "texture";
inline constexpr const char* kTextureRect = "textureRect";
inline constexpr const char* kPixelsPerUnit = "pixelsPerUnit";
inline constexpr const char* kBorder = "border";
inline constexpr const char* kMaterial = "material";
} // namespace savekit3_keys
