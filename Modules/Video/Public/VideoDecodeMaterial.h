#pragma once
// The video decode material: a hidden material over the shader "Hidden/VideoDecode", made on first
// use under the video label, and its passes. Seven decode passes turn decoded planes (YUV, planar or
// semi-planar, with or without split alpha) or platform RGBA frames into a render texture; the
// composite pass "Composite_RGBA_TO_RGBA" draws a video texture as a quad (camera planes, render
// textures, cube faces) with an opacity and a 3D layout.
//
// Pass names are looked up ignoring case; a missing shader, material or pass is logged at each
// lookup and leaves the pass index -1, and draws with it draw nothing. The module's shutdown
// destroys the material and resets the table, so a later use builds it again.
//
// Threads: main thread (the draws record device commands).

#include <cstdint>

class Material;
class RenderTexture;
class Texture;

enum VideoDecodePass : int32_t
{
    kVideoPassYCbCrToRGB1 = 0,
    kVideoPassYCbCrAToRGBAFull = 1,
    kVideoPassYCbCrAToRGBA = 2,
    kVideoPassFlipRGBAToRGBA = 3,
    kVideoPassFlipRGBASplitToRGBA = 4,
    kVideoPassFlipSemiPlanarToRGB1 = 5,
    kVideoPassFlipSemiPlanarAToRGBA = 6,
    kVideoDecodePassCount = 7,
};

inline constexpr const char* kVideoDecodeShaderName = "Hidden/VideoDecode";
inline constexpr const char* kVideoCompositePassName = "Composite_RGBA_TO_RGBA";
extern const char* const kVideoDecodePassNames[kVideoDecodePassCount];

struct VideoDecodePassRecord
{
    int32_t passIndex = -1;
    Material* material = nullptr;
};

// The material, made on first use (null, logged, when the shader or its compiled form is missing, or
// when the material has no shader, as after a script set it to null).
Material* GetVideoDecodeMaterial();
// Whether the decode material exists with its shader (outputs and the platform playback ask before
// choosing GPU work).
bool IsVideoDecodeMaterialAvailable();
// The index of the pass of that name in the material's shader, ignoring case; -1 (logged) when none.
int32_t FindVideoDecodePass(Material& material, const char* name);
// The decode pass table's entry (filled on first use) and the composite pass's.
const VideoDecodePassRecord& GetVideoDecodePass(VideoDecodePass pass);
const VideoDecodePassRecord& GetVideoCompositePass();
// Destroys the material and clears the table (the module's shutdown; tests).
void ReleaseVideoDecodeMaterial();

// The pass for decoded YUV frames of the media type.
VideoDecodePass ChooseVideoDecodePass(bool semiPlanar, bool splitAlpha, int32_t mediaType);

// Converts source (and the extra planes) into destination with the decode pass; the previously
// active render texture is made active again. False, drawing nothing, for a missing pass or material.
bool VideoDecodeBlit(VideoDecodePass pass, Texture* source, RenderTexture* destination, Texture* second,
                     Texture* third);

// The source rectangle a 3D layout draws (the left or upper half) and the right eye's offset to the
// other half: layout 1 (side by side) s1 = s0 + (s1 - s0) / 2, offset ((s1 - s0) / 2, 0); layout 2
// (over-under) t0 = t0 + (t1 - t0) / 2, offset (0, -(t1 - t0) / 2); others unchanged, offset 0.
struct VideoCompositeSource
{
    float s0, t0, s1, t1;
    float offset[4];
};
VideoCompositeSource VideoCompositeSourceForLayout(int32_t layout, float s0, float t0, float s1, float t1);

// One quad of texture over the destination rectangle (x0, y0)-(x1, y1) at depth, sampling the source
// rectangle adjusted for the layout, with the opacity; the corners pair (x0, y0) with (s0, t0),
// (x0, y1) with (s0, t1), (x1, y1) with (s1, t1) and (x1, y0) with (s1, t0). Draws into the active
// target under the device's current matrices. False, drawing nothing, without the composite pass.
bool VideoCompositeDraw(Texture& texture, float x0, float y0, float x1, float y1, float depth, float s0,
                        float t0, float s1, float t1, float alpha, int32_t layout);
