/*
 * Gives the rest of the kit a shared vocabulary of numbers and small value structs, with no
 * behaviour beyond one region helper. Pixel, vertex, attribute and data-type formats are aliases
 * of uint32_t, so the compiler does not tell them apart and a number from one family is accepted
 * where another is meant. The enumerations are unscoped with a uint32_t base and convert to
 * integers without a cast, which the command recorder relies on. Several of them are compared by
 * order or tested as bits, so their numbers must not be rearranged. The structs start from
 * defaults that mean an empty or neutral value.
 */
#pragma once
// The kit's plain values: enumerations with the platform's public numbers, regions, origins,
// clear colours and the device-family profile a stand-in device answers from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mtl
{
using PixelFormat = uint32_t;
// Zero stands for no format, so a zero-initialised format field reads as invalid rather than as a
// real format.
inline constexpr PixelFormat PixelFormatInvalid = 0;
inline constexpr PixelFormat PixelFormatA8Unorm = 1;
inline constexpr PixelFormat PixelFormatR8Unorm = 10;
inline constexpr PixelFormat PixelFormatR8Unorm_sRGB = 11;
inline constexpr PixelFormat PixelFormatR16Unorm = 20;
inline constexpr PixelFormat PixelFormatR16Float = 25;
inline constexpr PixelFormat PixelFormatRG8Unorm = 30;
inline constexpr PixelFormat PixelFormatRG8Unorm_sRGB = 31;
inline constexpr PixelFormat PixelFormatB5G6R5Unorm = 40;
inline constexpr PixelFormat PixelFormatA1BGR5Unorm = 41;
inline constexpr PixelFormat PixelFormatABGR4Unorm = 42;
inline constexpr PixelFormat PixelFormatR32Uint = 53;
inline constexpr PixelFormat PixelFormatR32Float = 55;
inline constexpr PixelFormat PixelFormatRG16Unorm = 60;
inline constexpr PixelFormat PixelFormatRG16Float = 65;
inline constexpr PixelFormat PixelFormatRGBA8Unorm = 70;
inline constexpr PixelFormat PixelFormatRGBA8Unorm_sRGB = 71;
// Clear code spells this format as the literal 31, so the constant and that literal have to stay
// equal.
inline constexpr PixelFormat PixelFormatBGRA8Unorm = 80;
inline constexpr PixelFormat PixelFormatBGRA8Unorm_sRGB = 81;
inline constexpr PixelFormat PixelFormatRGB10A2Unorm = 90;
inline constexpr PixelFormat PixelFormatRG11B10Float = 92;
inline constexpr PixelFormat PixelFormatRGB9E5Float = 93;
inline constexpr PixelFormat PixelFormatRG32Uint = 103;
// The float-format test in the command code compares against the literal 105, which is this
// constant.
inline constexpr PixelFormat PixelFormatRG32Float = 105;
inline constexpr PixelFormat PixelFormatRGBA16Unorm = 110;
inline constexpr PixelFormat PixelFormatRGBA16Uint = 113;
inline constexpr PixelFormat PixelFormatRGBA16Float = 115;
inline constexpr PixelFormat PixelFormatRGBA32Uint = 123;
inline constexpr PixelFormat PixelFormatRGBA32Float = 125;
// In the PVRTC family the sRGB form is the linear number plus one, as with 70 and 71 for RGBA8.
// This step does not hold for ASTC below.
inline constexpr PixelFormat PixelFormatPVRTC_RGB_2BPP = 160;
inline constexpr PixelFormat PixelFormatPVRTC_RGB_2BPP_sRGB = 161;
inline constexpr PixelFormat PixelFormatPVRTC_RGB_4BPP = 162;
inline constexpr PixelFormat PixelFormatPVRTC_RGB_4BPP_sRGB = 163;
inline constexpr PixelFormat PixelFormatPVRTC_RGBA_2BPP = 164;
inline constexpr PixelFormat PixelFormatPVRTC_RGBA_2BPP_sRGB = 165;
inline constexpr PixelFormat PixelFormatPVRTC_RGBA_4BPP = 166;
inline constexpr PixelFormat PixelFormatPVRTC_RGBA_4BPP_sRGB = 167;
inline constexpr PixelFormat PixelFormatEAC_R11Unorm = 170;
inline constexpr PixelFormat PixelFormatEAC_R11Snorm = 172;
inline constexpr PixelFormat PixelFormatEAC_RG11Unorm = 174;
inline constexpr PixelFormat PixelFormatEAC_RG11Snorm = 176;
inline constexpr PixelFormat PixelFormatEAC_RGBA8 = 178;
inline constexpr PixelFormat PixelFormatEAC_RGBA8_sRGB = 179;
inline constexpr PixelFormat PixelFormatETC2_RGB8 = 180;
inline constexpr PixelFormat PixelFormatETC2_RGB8_sRGB = 181;
inline constexpr PixelFormat PixelFormatETC2_RGB8A1 = 182;
inline constexpr PixelFormat PixelFormatETC2_RGB8A1_sRGB = 183;
// ASTC lists its sRGB forms first and the LDR forms 18 higher: 4x4 is 186 and 204, 12x12 is 200
// and 218. Adding one to a linear ASTC number therefore does not give its sRGB twin.
inline constexpr PixelFormat PixelFormatASTC_4x4_sRGB = 186;
inline constexpr PixelFormat PixelFormatASTC_5x5_sRGB = 188;
inline constexpr PixelFormat PixelFormatASTC_6x6_sRGB = 190;
inline constexpr PixelFormat PixelFormatASTC_8x8_sRGB = 194;
inline constexpr PixelFormat PixelFormatASTC_10x10_sRGB = 198;
inline constexpr PixelFormat PixelFormatASTC_12x12_sRGB = 200;
inline constexpr PixelFormat PixelFormatASTC_4x4_LDR = 204;
inline constexpr PixelFormat PixelFormatASTC_5x5_LDR = 206;
inline constexpr PixelFormat PixelFormatASTC_6x6_LDR = 208;
inline constexpr PixelFormat PixelFormatASTC_8x8_LDR = 212;
inline constexpr PixelFormat PixelFormatASTC_10x10_LDR = 216;
inline constexpr PixelFormat PixelFormatASTC_12x12_LDR = 218;
inline constexpr PixelFormat PixelFormatGBGR422 = 240;
// Depth and stencil have separate single-aspect formats, and the clear code can encode both of
// them. The combined format below has no encoding there, so clearing it is refused.
inline constexpr PixelFormat PixelFormatDepth32Float = 252;
inline constexpr PixelFormat PixelFormatStencil8 = 253;
// This number no longer fits in a byte: cut to eight bits, 260 becomes 4. Keep formats in the full
// 32-bit type wherever they are stored or used as keys.
inline constexpr PixelFormat PixelFormatDepth32Float_Stencil8 = 260;
// Truncation would be silent here, since 552 cut to eight bits is 40, which is the valid format
// B5G6R5Unorm.
inline constexpr PixelFormat PixelFormatBGRA10_XR = 552;
inline constexpr PixelFormat PixelFormatBGRA10_XR_sRGB = 553;
inline constexpr PixelFormat PixelFormatBGR10_XR = 554;
inline constexpr PixelFormat PixelFormatBGR10_XR_sRGB = 555;

// Vertex formats (vertex descriptors) and attribute formats (stage-input descriptors) share
// their numbers.
using VertexFormat = uint32_t;
// Zero marks an attribute with no format, which is also what a zero-initialised field holds.
inline constexpr VertexFormat VertexFormatInvalid = 0;
// The two-, three- and four-component forms of a type are consecutive. Within the 8-bit group,
// signed adds 3 and normalized adds 6: UChar2 is 1, Char2 is 4, UChar2Normalized is 7 and
// Char2Normalized is 10. The 16-bit group repeats the pattern from 13.
inline constexpr VertexFormat VertexFormatUChar2 = 1;
inline constexpr VertexFormat VertexFormatUChar3 = 2;
inline constexpr VertexFormat VertexFormatUChar4 = 3;
inline constexpr VertexFormat VertexFormatChar2 = 4;
inline constexpr VertexFormat VertexFormatChar3 = 5;
inline constexpr VertexFormat VertexFormatChar4 = 6;
inline constexpr VertexFormat VertexFormatUChar2Normalized = 7;
inline constexpr VertexFormat VertexFormatUChar3Normalized = 8;
inline constexpr VertexFormat VertexFormatUChar4Normalized = 9;
inline constexpr VertexFormat VertexFormatChar2Normalized = 10;
inline constexpr VertexFormat VertexFormatChar3Normalized = 11;
inline constexpr VertexFormat VertexFormatChar4Normalized = 12;
inline constexpr VertexFormat VertexFormatUShort2 = 13;
inline constexpr VertexFormat VertexFormatUShort3 = 14;
inline constexpr VertexFormat VertexFormatUShort4 = 15;
inline constexpr VertexFormat VertexFormatShort2 = 16;
inline constexpr VertexFormat VertexFormatShort3 = 17;
inline constexpr VertexFormat VertexFormatShort4 = 18;
inline constexpr VertexFormat VertexFormatUShort2Normalized = 19;
inline constexpr VertexFormat VertexFormatUShort3Normalized = 20;
inline constexpr VertexFormat VertexFormatUShort4Normalized = 21;
inline constexpr VertexFormat VertexFormatShort2Normalized = 22;
inline constexpr VertexFormat VertexFormatShort3Normalized = 23;
inline constexpr VertexFormat VertexFormatShort4Normalized = 24;
inline constexpr VertexFormat VertexFormatHalf2 = 25;
inline constexpr VertexFormat VertexFormatHalf3 = 26;
inline constexpr VertexFormat VertexFormatHalf4 = 27;
// For 32-bit types the scalar sits directly before its vectors, so Float4 is 28 + 3 = 31. That is
// not so for the 8-bit, 16-bit and half types, whose scalars come after the main run.
inline constexpr VertexFormat VertexFormatFloat = 28;
inline constexpr VertexFormat VertexFormatFloat2 = 29;
inline constexpr VertexFormat VertexFormatFloat3 = 30;
inline constexpr VertexFormat VertexFormatFloat4 = 31;
inline constexpr VertexFormat VertexFormatInt = 32;
inline constexpr VertexFormat VertexFormatInt2 = 33;
inline constexpr VertexFormat VertexFormatInt3 = 34;
inline constexpr VertexFormat VertexFormatInt4 = 35;
inline constexpr VertexFormat VertexFormatUInt = 36;
inline constexpr VertexFormat VertexFormatUInt2 = 37;
inline constexpr VertexFormat VertexFormatUInt3 = 38;
inline constexpr VertexFormat VertexFormatUInt4 = 39;
// The scalar forms of the small types lie outside the run from 1 to 39 and leave gaps between
// them. A format number can therefore not be computed from a component count across the whole
// family: UChar2 is 1 but UChar is 45.
inline constexpr VertexFormat VertexFormatUChar = 45;
inline constexpr VertexFormat VertexFormatChar = 46;
inline constexpr VertexFormat VertexFormatUShort = 49;
inline constexpr VertexFormat VertexFormatShort = 50;
inline constexpr VertexFormat VertexFormatHalf = 53;
using AttributeFormat = uint32_t;
// Written as a plain zero, equal to VertexFormatInvalid, so the shared numbering holds for the
// invalid value too.
inline constexpr AttributeFormat AttributeFormatInvalid = 0;
// From here on the attribute names are defined through the vertex names, so a changed vertex
// number carries over. A format added to one list needs its alias in the other to keep the two in
// step.
inline constexpr AttributeFormat AttributeFormatUChar2 = VertexFormatUChar2;
inline constexpr AttributeFormat AttributeFormatUChar3 = VertexFormatUChar3;
inline constexpr AttributeFormat AttributeFormatUChar4 = VertexFormatUChar4;
inline constexpr AttributeFormat AttributeFormatChar2 = VertexFormatChar2;
inline constexpr AttributeFormat AttributeFormatChar3 = VertexFormatChar3;
inline constexpr AttributeFormat AttributeFormatChar4 = VertexFormatChar4;
inline constexpr AttributeFormat AttributeFormatUChar2Normalized = VertexFormatUChar2Normalized;
inline constexpr AttributeFormat AttributeFormatUChar3Normalized = VertexFormatUChar3Normalized;
inline constexpr AttributeFormat AttributeFormatUChar4Normalized = VertexFormatUChar4Normalized;
inline constexpr AttributeFormat AttributeFormatChar2Normalized = VertexFormatChar2Normalized;
inline constexpr AttributeFormat AttributeFormatChar3Normalized = VertexFormatChar3Normalized;
inline constexpr AttributeFormat AttributeFormatChar4Normalized = VertexFormatChar4Normalized;
inline constexpr AttributeFormat AttributeFormatUShort2 = VertexFormatUShort2;
inline constexpr AttributeFormat AttributeFormatUShort3 = VertexFormatUShort3;
inline constexpr AttributeFormat AttributeFormatUShort4 = VertexFormatUShort4;
inline constexpr AttributeFormat AttributeFormatShort2 = VertexFormatShort2;
inline constexpr AttributeFormat AttributeFormatShort3 = VertexFormatShort3;
inline constexpr AttributeFormat AttributeFormatShort4 = VertexFormatShort4;
inline constexpr AttributeFormat AttributeFormatUShort2Normalized = VertexFormatUShort2Normalized;
inline constexpr AttributeFormat AttributeFormatUShort3Normalized = VertexFormatUShort3Normalized;
inline constexpr AttributeFormat AttributeFormatUShort4Normalized = VertexFormatUShort4Normalized;
inline constexpr AttributeFormat AttributeFormatShort2Normalized = VertexFormatShort2Normalized;
inline constexpr AttributeFormat AttributeFormatShort3Normalized = VertexFormatShort3Normalized;
inline constexpr AttributeFormat AttributeFormatShort4Normalized = VertexFormatShort4Normalized;
inline constexpr AttributeFormat AttributeFormatHalf2 = VertexFormatHalf2;
inline constexpr AttributeFormat AttributeFormatHalf3 = VertexFormatHalf3;
inline constexpr AttributeFormat AttributeFormatHalf4 = VertexFormatHalf4;
inline constexpr AttributeFormat AttributeFormatFloat = VertexFormatFloat;
inline constexpr AttributeFormat AttributeFormatFloat2 = VertexFormatFloat2;
inline constexpr AttributeFormat AttributeFormatFloat3 = VertexFormatFloat3;
inline constexpr AttributeFormat AttributeFormatFloat4 = VertexFormatFloat4;
inline constexpr AttributeFormat AttributeFormatInt = VertexFormatInt;
inline constexpr AttributeFormat AttributeFormatInt2 = VertexFormatInt2;
inline constexpr AttributeFormat AttributeFormatInt3 = VertexFormatInt3;
inline constexpr AttributeFormat AttributeFormatInt4 = VertexFormatInt4;
inline constexpr AttributeFormat AttributeFormatUInt = VertexFormatUInt;
inline constexpr AttributeFormat AttributeFormatUInt2 = VertexFormatUInt2;
inline constexpr AttributeFormat AttributeFormatUInt3 = VertexFormatUInt3;
inline constexpr AttributeFormat AttributeFormatUInt4 = VertexFormatUInt4;
inline constexpr AttributeFormat AttributeFormatUChar = VertexFormatUChar;
inline constexpr AttributeFormat AttributeFormatChar = VertexFormatChar;
inline constexpr AttributeFormat AttributeFormatUShort = VertexFormatUShort;
inline constexpr AttributeFormat AttributeFormatShort = VertexFormatShort;
inline constexpr AttributeFormat AttributeFormatHalf = VertexFormatHalf;

// Shader data types (function arguments, vertex and stage-input attributes).
using DataType = uint32_t;
// Data types have their own numbering and must not be mixed with vertex formats. Float is 3 here
// and 28 there, while 3 as a vertex format is UChar4, and the compiler accepts either.
inline constexpr DataType DataTypeNone = 0;
inline constexpr DataType DataTypeFloat = 3;
inline constexpr DataType DataTypeFloat2 = 4;
inline constexpr DataType DataTypeFloat3 = 5;
inline constexpr DataType DataTypeFloat4 = 6;
// Matrix names give columns first and then rows. The number is 7 + 3 * (columns - 2) + (rows - 2),
// so Float3x4 is 7 + 3 + 2 = 12.
inline constexpr DataType DataTypeFloat2x2 = 7;
inline constexpr DataType DataTypeFloat2x3 = 8;
inline constexpr DataType DataTypeFloat2x4 = 9;
inline constexpr DataType DataTypeFloat3x2 = 10;
inline constexpr DataType DataTypeFloat3x3 = 11;
inline constexpr DataType DataTypeFloat3x4 = 12;
inline constexpr DataType DataTypeFloat4x2 = 13;
inline constexpr DataType DataTypeFloat4x3 = 14;
inline constexpr DataType DataTypeFloat4x4 = 15;
// The half block mirrors the float block 13 higher, matrices included: Half is 3 + 13 = 16 and
// Half4x4 is 15 + 13 = 28.
inline constexpr DataType DataTypeHalf = 16;
inline constexpr DataType DataTypeHalf2 = 17;
inline constexpr DataType DataTypeHalf3 = 18;
inline constexpr DataType DataTypeHalf4 = 19;
inline constexpr DataType DataTypeHalf2x2 = 20;
inline constexpr DataType DataTypeHalf2x3 = 21;
inline constexpr DataType DataTypeHalf2x4 = 22;
inline constexpr DataType DataTypeHalf3x2 = 23;
inline constexpr DataType DataTypeHalf3x3 = 24;
inline constexpr DataType DataTypeHalf3x4 = 25;
inline constexpr DataType DataTypeHalf4x2 = 26;
inline constexpr DataType DataTypeHalf4x3 = 27;
inline constexpr DataType DataTypeHalf4x4 = 28;
// From here the types come in groups of four, scalar first, so an n-component type is the scalar
// plus n - 1. UShort3 is 41 + 2 = 43.
inline constexpr DataType DataTypeInt = 29;
inline constexpr DataType DataTypeInt2 = 30;
inline constexpr DataType DataTypeInt3 = 31;
inline constexpr DataType DataTypeInt4 = 32;
inline constexpr DataType DataTypeUInt = 33;
inline constexpr DataType DataTypeUInt2 = 34;
inline constexpr DataType DataTypeUInt3 = 35;
inline constexpr DataType DataTypeUInt4 = 36;
inline constexpr DataType DataTypeShort = 37;
inline constexpr DataType DataTypeShort2 = 38;
inline constexpr DataType DataTypeShort3 = 39;
inline constexpr DataType DataTypeShort4 = 40;
inline constexpr DataType DataTypeUShort = 41;
inline constexpr DataType DataTypeUShort2 = 42;
inline constexpr DataType DataTypeUShort3 = 43;
inline constexpr DataType DataTypeUShort4 = 44;
inline constexpr DataType DataTypeChar = 45;
inline constexpr DataType DataTypeChar2 = 46;
inline constexpr DataType DataTypeChar3 = 47;
inline constexpr DataType DataTypeChar4 = 48;
inline constexpr DataType DataTypeUChar = 49;
inline constexpr DataType DataTypeUChar2 = 50;
inline constexpr DataType DataTypeUChar3 = 51;
inline constexpr DataType DataTypeUChar4 = 52;
inline constexpr DataType DataTypeBool = 53;
inline constexpr DataType DataTypeBool2 = 54;
inline constexpr DataType DataTypeBool3 = 55;
inline constexpr DataType DataTypeBool4 = 56;

// Array, cube and multisample forms are separate types rather than flags, so a test for "any 2D
// texture" has to name several values.
enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType1DArray = 1,
    TextureType2D = 2,
    TextureType2DArray = 3,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureTypeCubeArray = 6,
    TextureType3D = 7,
};

// Plain numbers, not bits. In resource options the same number is shifted left by four, which is
// how Private, 2, becomes 32.
enum StorageMode : uint32_t
{
    StorageModeShared = 0,
    StorageModeManaged = 1,
    StorageModePrivate = 2,
    // Memoryless contents exist only while a render pass runs, so there is nothing to load before
    // it or read back after it.
    StorageModeMemoryless = 3,
};

// Bit flags that may be combined: ShaderRead with RenderTarget is 1 | 4 = 5, and 5 & 4 is
// non-zero, so the attachment check accepts it. The result of | is an integer, not a TextureUsage,
// so a combined value needs an integer field or a cast.
enum TextureUsage : uint32_t
{
    TextureUsageShaderRead = 1,
    TextureUsageShaderWrite = 2,
    TextureUsageRenderTarget = 4,
    // The value skips 8, so the flags are not a dense run and cannot be walked by counting.
    TextureUsagePixelFormatView = 16,
};

// Clear is the one load action that makes the kit write to the texture. Load and DontCare both
// leave the stored bytes as they were.
enum LoadAction : uint32_t
{
    LoadActionDontCare = 0,
    LoadActionLoad = 1,
    LoadActionClear = 2,
};

enum StoreAction : uint32_t
{
    // DontCare and Store have the same effect when the kit runs a pass: the texture keeps the
    // bytes in its storage.
    StoreActionDontCare = 0,
    StoreActionStore = 1,
    // Both resolve actions average the samples into the resolve texture and leave the multisampled
    // contents in place. Either one on a multisampled texture without a resolve texture is refused
    // when the encoder is opened.
    StoreActionMultisampleResolve = 2,
    StoreActionStoreAndMultisampleResolve = 3,
    // Marks a store action to be chosen later through the encoder's store-action setters. It has
    // to be replaced before encoding ends, because a pass that runs with it is refused at that
    // attachment.
    StoreActionUnknown = 4,
};

// The numeric order is the life cycle and the code compares with < and >=. A new state must be
// placed so that these comparisons still hold.
enum CommandBufferStatus : uint32_t
{
    CommandBufferStatusNotEnqueued = 0,
    CommandBufferStatusEnqueued = 1,
    CommandBufferStatusCommitted = 2,
    CommandBufferStatusScheduled = 3,
    CommandBufferStatusCompleted = 4,
    // Sits above Completed on purpose of the ordering: a wait for status >= Completed also ends
    // when the buffer has failed.
    CommandBufferStatusError = 5,
};

// Numbering starts at 1, so a zero-initialised field is none of these states.
enum PurgeableState : uint32_t
{
    // Asks for the current state without changing it.
    PurgeableStateKeepCurrent = 1,
    PurgeableStateNonVolatile = 2,
    PurgeableStateVolatile = 3,
    PurgeableStateEmpty = 4,
};

// Pipeline blending.
enum BlendFactor : uint32_t
{
    BlendFactorZero = 0,
    BlendFactorOne = 1,
    // From here to 9 the factors come in pairs, the plain one even and its one-minus form the next
    // odd number: DestinationAlpha is 8 and its complement 9.
    BlendFactorSourceColor = 2,
    BlendFactorOneMinusSourceColor = 3,
    BlendFactorSourceAlpha = 4,
    BlendFactorOneMinusSourceAlpha = 5,
    BlendFactorDestinationColor = 6,
    BlendFactorOneMinusDestinationColor = 7,
    BlendFactorDestinationAlpha = 8,
    BlendFactorOneMinusDestinationAlpha = 9,
    // The colour factor is the smaller of source alpha and one minus destination alpha. With
    // alphas 0.75 and 0.5 it is 0.5.
    BlendFactorSourceAlphaSaturated = 10,
};

enum BlendOperation : uint32_t
{
    BlendOperationAdd = 0,
    // Subtract takes destination from source, and the reverse form takes source from destination.
    BlendOperationSubtract = 1,
    BlendOperationReverseSubtract = 2,
    // Min and Max compare the raw source and destination values, so the blend factors have no
    // effect with them.
    BlendOperationMin = 3,
    BlendOperationMax = 4,
};

// Sampler settings.
enum SamplerMinMagFilter : uint32_t
{
    SamplerMinMagFilterNearest = 0,
    SamplerMinMagFilterLinear = 1,
};

// Numbers are shifted against SamplerMinMagFilter because zero means no mipmapping: Linear is 1
// there and 2 here. Converting one enumeration to the other by cast picks the wrong filter.
enum SamplerMipFilter : uint32_t
{
    SamplerMipFilterNotMipmapped = 0,
    SamplerMipFilterNearest = 1,
    SamplerMipFilterLinear = 2,
};

// Zero is ClampToEdge, so a zero-initialised address mode clamps rather than repeats.
enum SamplerAddressMode : uint32_t
{
    SamplerAddressModeClampToEdge = 0,
    SamplerAddressModeMirrorClampToEdge = 1,
    SamplerAddressModeRepeat = 2,
    SamplerAddressModeMirrorRepeat = 3,
    SamplerAddressModeClampToZero = 4,
};

// Tessellation pipelines.
enum TessellationPartitionMode : uint32_t
{
    TessellationPartitionModePow2 = 0,
    TessellationPartitionModeInteger = 1,
    TessellationPartitionModeFractionalOdd = 2,
    TessellationPartitionModeFractionalEven = 3,
};

// Says how the tessellation factors advance through their buffer as patches and instances are
// drawn.
enum TessellationFactorStepFunction : uint32_t
{
    TessellationFactorStepFunctionConstant = 0,
    TessellationFactorStepFunctionPerPatch = 1,
    TessellationFactorStepFunctionPerInstance = 2,
    TessellationFactorStepFunctionPerPatchAndPerInstance = 3,
};

// Clockwise is zero, so it is what a zero-initialised winding means.
enum Winding : uint32_t
{
    WindingClockwise = 0,
    WindingCounterClockwise = 1,
};

// Resource options: the storage mode sits in bits 4-7.
inline constexpr uint32_t ResourceStorageModeShared = 0;
// StorageModePrivate, 2, shifted into bits 4-7: 2 << 4 = 32. Shared is 0 and so leaves the options
// at zero.
inline constexpr uint32_t ResourceStorageModePrivate = 32;

// Defaults to opaque black. Components are doubles and may lie outside 0 to 1: the 8-bit encodings
// clamp them, while the float encodings keep them as far as the target type allows.
struct ClearColor
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;
};

// A texel position. For 3D textures z picks the depth plane, and for 2D work it stays zero.
struct Origin
{
    uint32_t x = 0, y = 0, z = 0;
};

// The default depth is 0, not 1, so a 2D size must set depth to 1 itself. A copy loop over a depth
// of 0 does nothing, and a texture-to-buffer copy refuses it.
struct Size
{
    uint32_t width = 0, height = 0, depth = 0;
};

struct Region
{
    Origin origin;
    Size size;
    // Fills in z = 0 and depth = 1, so the region is one plane thick. Make2D(8, 4, 16, 2) covers x
    // from 8 to 23 and y from 4 to 5. No bounds are checked here.
    static Region Make2D(uint32_t x, uint32_t y, uint32_t w, uint32_t h) { return {{x, y, 0}, {w, h, 1}}; }
};

// Kept in doubles because viewports may be fractional. The depth range defaults to 0 to 1.
struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

// Whole pixels, unlike the viewport. The default is an empty rectangle, not the full target.
struct ScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// A start and a count, used for binding slots as well as buffer bytes: {2, 3} means 2, 3 and 4.
// Both are 32-bit, so widen them before adding, as the sum can wrap.
struct Range
{
    uint32_t location = 0, length = 0;
};

struct SizeAndAlign
{
    size_t size = 0, align = 0;
};

// What a stand-in device says about itself: its name, the feature sets it supports, its sample
// counts, the system version it runs on (major * 10000 + minor * 100 + patch) and which optional
// methods its protocols have.
struct DeviceProfile
{
    // The defaults in this struct describe one consistent device, so a test that changes one field
    // should consider whether the others still fit.
    std::string name = "Apple A11 GPU";
    std::vector<int> featureSets = {0, 1, 2, 3, 4, 5, 6, 7};
    // A list of accepted counts, not a maximum: 3 is unsupported although it lies below 8.
    std::vector<int> sampleCounts = {1, 2, 4, 8};
    // With the encoding above, 110000 is 11.0.0, and 11.2.5 would be 110205. Versions therefore
    // compare correctly as plain integers while minor and patch stay below 100.
    int systemVersion = 110000;
    // The optional methods default to present, so a profile for a lesser device switches off what
    // it lacks.
    bool hasSetVertexBufferOffset = true;
    bool hasTextureViews = true;
    bool hasSetLabel = true;
    bool hasHeaps = true;
    bool hasSetDepthClipMode = true;
};
} // namespace mtl
