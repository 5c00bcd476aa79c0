#pragma once
// The built-in textures: white, black, red, grey and flat-normal defaults, a default texture of
// every dimension, the lookup textures (light attenuation, halo, random rotations, dithered LOD
// cross-fade masks, the specular lobe) and the textures behind the device's built-in texture
// parameters ("white", "bump", "_DitherMaskLOD" ...). All of them are made at run time, once, by
// the graphics start-up (InitializeBuiltinTextures); none is read from data.
//
// The default table holds, per texture dimension 0..6, the texture a pass binds when a property
// finds no usable texture, and beside it the binding made from it (an eighth binding of the 2D
// default carries the alternative flag). The bindings are made under one property name,
// kDefaultTextureBindingsName, a shader property name registered when it is first asked for, so
// that diagnostics can tell a default binding from one a material or a global set.
//
// Ownership: the textures are engine objects (hidden, not saved); this unit keeps their instance
// IDs, so a texture destroyed with the other objects at shutdown reads as none here.
// Threads: main thread.

#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Texture;
class Texture2D;
class Cubemap;

// Every built-in texture, in the order they are made.
enum class BuiltinTexture : int32_t
{
    NormalMap,
    White,
    Black,
    RandomRotation,
    Red,
    Grey,
    GrayscaleRamp,
    Halo,
    Attenuation,
    BlackCube,
    Default2D,
    Default3D,
    Default2DArray,
    DefaultCubeArray,
    DefaultCube,
    DitherMask2D,
    DitherMask3D,
    NHxRoughness,
    Count,
};

inline constexpr int kDefaultTextureDimensionCount = 7;
// Hide flags of the textures the creation helpers make, and of the others.
inline constexpr uint32_t kBuiltinTextureHideFlags = 125;
inline constexpr uint32_t kBuiltinSolidTextureHideFlags = 61;

// Makes everything once (later calls do nothing until a reset), fills the default table and binds
// the built-in texture parameters on the current device.
void InitializeBuiltinTextures();
// Forgets every texture (nothing is destroyed) and empties the default table; the next
// InitializeBuiltinTextures makes them again, equal to the first ones (a graphics start-up after a
// shutdown).
void ResetBuiltinTextures();
// The graphics shutdown: destroys the textures that still exist, then resets.
void DestroyBuiltinTextures();

// The texture, or null before creation, without device support for its kind, or once destroyed.
Texture* GetBuiltinTexture(BuiltinTexture which);
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Cubemap* GetBlackCubeTexture();
Texture2D* GetHaloTexture();
Texture2D* GetAttenuationTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();

// The default binding of a dimension (0..6; others answer the empty binding, texture ID 0 and
// dimension 1); secondary asks for the 2D default's alternative binding.
const ShaderTextureBinding& GetDefaultTextureBinding(int dimension, bool secondary);
// The property name the default bindings are made under.
inline constexpr char kDefaultTextureBindingsName[] = "default TexEnvs";
// The registered name of the current default bindings: kDefaultTextureBindingsName's ID in the
// name registry that exists now, once the table is filled; uninitialised (-1) without a registry,
// before the table is filled and after a reset, when the bindings are empty.
FastPropertyName GetDefaultTextureBindingsName();
// The texture ID of the dimension's default texture, 0 when none.
TextureID GetDefaultTextureIDForDimension(int dimension);

// Binds the built-in texture parameters (white, black, bump, lightmaps, dither masks ...) on the
// current device and marks its built-in values changed; nothing without a device.
void BindBuiltinTextureParameters();

// The attenuation texture's storage format for a capabilities value: -1 chooses R16 when the
// device samples 16-bit red, else R8; other values are taken as they are.
int32_t ChooseAttenuationTextureFormat(int32_t capsFormat);
// Texel x of `width` of the attenuation texture in one of its storage formats (R16, RHalf,
// RGBAHalf, R8, Alpha8): the light falloff at x / width, 0 for the last texel.
void WriteAttenuationTexel(TextureFormat format, int x, int width, uint8_t* pixel);
