// "Hidden/Internal-MotionVectors": the camera's motion-vector texture, in screen-space units of
// half the viewport (current minus previous normalised device position, times 0.5) in RG.
// Pass 0 ("MotionVectors"): an object's own motion from "_PreviousM" and "_PreviousVP" against its
// current placement under "_NonJitteredVP"; zero with "_ForceNoMotion"; depth-tested against what the
// camera drew, pushed by "_MotionVectorDepthBias". Passes 1 and 2: the camera's motion over a
// full-screen quad, each pixel's world position taken from "_CameraDepthTexture" through the inverse
// projection; pass 2 also writes that depth into the texture's own depth buffer where the level has
// fragment depth (OpenGL ES 3; at OpenGL ES 2 it draws as pass 1).
#include <map>
#include <string>

#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// Each pass names its uniforms with an index and its programs by file name. The names must match
// the GLSL declarations below and the file names must match the keys in BuildMotionVectors, since
// nothing else ties them together. Indices step by 64 for each four-row matrix: in the first pass
// five matrices fill 0 to 319, so _ForceNoMotion starts at 320 and _MotionVectorDepthBias follows
// at 324. A uniform added in the middle shifts all those after it.
const char kMotionVectorsShaderJson[] = R"({
  "name": "Hidden/Internal-MotionVectors",
  "subShaders": [ { "passes": [
    { "tags": { "LIGHTMODE": "MotionVectors" },
      "state": { "zTest": 4, "zWrite": 0, "culling": 2 },
      "variants": [ { "channels": [[0, 0]],
                      "vectors": [ { "name": "_ForceNoMotion", "index": 320, "dimension": 1 },
                                   { "name": "_MotionVectorDepthBias", "index": 324, "dimension": 1 } ],
                      "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                    { "name": "durez_MatrixVP", "index": 64, "rows": 4 },
                                    { "name": "_PreviousM", "index": 128, "rows": 4 },
                                    { "name": "_PreviousVP", "index": 192, "rows": 4 },
                                    { "name": "_NonJitteredVP", "index": 256, "rows": 4 } ],
                      "gles20": "motion-vectors-object-es2.glsl", "gles30": "motion-vectors-object-es3.glsl" } ] },
    { "state": { "zTest": 8, "zWrite": 0, "culling": 0 },
      "variants": [ { "channels": [[0, 0], [4, 4]],
                      "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                    { "name": "durez_MatrixVP", "index": 64, "rows": 4 },
                                    { "name": "durez_CameraToWorld", "index": 128, "rows": 4 },
                                    { "name": "durez_CameraInvProjection", "index": 192, "rows": 4 },
                                    { "name": "_PreviousVP", "index": 256, "rows": 4 },
                                    { "name": "_NonJitteredVP", "index": 320, "rows": 4 } ],
                      "textures": [ { "name": "_CameraDepthTexture", "index": 0, "dimension": 2 } ],
                      "gles20": "motion-vectors-camera-es2.glsl", "gles30": "motion-vectors-camera-es3.glsl" } ] },
    { "state": { "zTest": 8, "zWrite": 1, "culling": 0 },
      "variants": [ { "channels": [[0, 0], [4, 4]],
                      "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                    { "name": "durez_MatrixVP", "index": 64, "rows": 4 },
                                    { "name": "durez_CameraToWorld", "index": 128, "rows": 4 },
                                    { "name": "durez_CameraInvProjection", "index": 192, "rows": 4 },
                                    { "name": "_PreviousVP", "index": 256, "rows": 4 },
                                    { "name": "_NonJitteredVP", "index": 320, "rows": 4 } ],
                      "textures": [ { "name": "_CameraDepthTexture", "index": 0, "dimension": 2 } ],
                      "gles20": "motion-vectors-camera-es2.glsl", "gles30": "motion-vectors-camera-depth-es3.glsl" } ] }
  ] } ]
})";

// Where both levels' object programs meet: the two positions in clip space.
const char kObjectPositions[] = R"(uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp mat4 _PreviousM;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
uniform highp float _MotionVectorDepthBias;
)";

// Takes clip positions, not divided ones, because the division by w has to happen per fragment:
// clip coordinates interpolate correctly across a triangle, while their quotients do not. With
// current x = 2, w = 4 and previous x = 1, w = 4 the result is (0.5 - 0.25) * 0.5 = 0.125. It has
// to be pasted in ahead of any code that calls it.
const char kMotionFromClip[] = R"(
highp vec2 Motion(highp vec4 current, highp vec4 previous)
{
    return (current.xy / current.w - previous.xy / previous.w) * 0.5;
}
)";

// The vertex stage rasterises with durez_MatrixVP but measures with _NonJitteredVP, so an offset
// present only in the former moves the pixels covered and not the motion written. The bias is
// multiplied by w so that it survives the perspective divide unchanged: a bias of 0.001 at w = 10
// adds 0.01 to z, which divides back to 0.001. Wrapping the first literal in std::string is what
// lets + join the pieces, as two character arrays cannot be added.
const std::string kObjectEs2 = std::string(R"(#ifdef VERTEX
attribute highp vec4 _glesVertex;
)") + kObjectPositions + R"(varying highp vec4 vCurrent;
varying highp vec4 vPrevious;
void main()
{
    highp vec4 world = durez_ObjectToWorld * _glesVertex;
    gl_Position = durez_MatrixVP * world;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    vCurrent = _NonJitteredVP * world;
    vPrevious = _PreviousVP * (_PreviousM * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp float _ForceNoMotion;
varying highp vec4 vCurrent;
varying highp vec4 vPrevious;
)" + kMotionFromClip + R"(void main()
{
    highp vec2 motion = _ForceNoMotion > 0.5 ? vec2(0.0) : Motion(vCurrent, vPrevious);
    gl_FragColor = vec4(motion, 0.0, 1.0);
}
#endif
)";

// Same arithmetic as kObjectEs2 in the newer syntax, so a change to one belongs in the other. Each
// stage carries its own #version line, which GLSL ES 3.00 requires before any declaration; new
// uniforms therefore go below it. _ForceNoMotion is a float used as a switch, with 0 keeping the
// computed motion and 1 passing the 0.5 threshold to give zero.
const std::string kObjectEs3 = std::string(R"(#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
)") + kObjectPositions + R"(out highp vec4 vCurrent;
out highp vec4 vPrevious;
void main()
{
    highp vec4 world = durez_ObjectToWorld * in_POSITION0;
    gl_Position = durez_MatrixVP * world;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    vCurrent = _NonJitteredVP * world;
    vPrevious = _PreviousVP * (_PreviousM * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp float _ForceNoMotion;
in highp vec4 vCurrent;
in highp vec4 vPrevious;
layout(location = 0) out mediump vec4 SV_Target0;
)" + kMotionFromClip + R"(void main()
{
    highp vec2 motion = _ForceNoMotion > 0.5 ? vec2(0.0) : Motion(vCurrent, vPrevious);
    SV_Target0 = vec4(motion, 0.0, 1.0);
}
#endif
)";

// Declared for the fragment stage, where the world position is rebuilt per pixel. The sampler is
// marked highp because sampler2D defaults to lowp in GLSL ES, which would coarsen the depth and
// with it the position. CameraMotion negates view z before applying durez_CameraToWorld, so that
// matrix is expected to take the opposite z direction to the one durez_CameraInvProjection yields.
const char kCameraUniforms[] = R"(uniform highp mat4 durez_CameraToWorld;
uniform highp mat4 durez_CameraInvProjection;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
uniform highp sampler2D _CameraDepthTexture;
)";

// The pixel's world position from its depth, then both projections of it.
const char kCameraMotion[] = R"(
highp vec2 CameraMotion(highp vec2 uv, highp float depth)
{
    highp vec4 view = durez_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    view.xyz /= view.w;
    highp vec4 world = durez_CameraToWorld * vec4(view.xy, -view.z, 1.0);
    return Motion(_NonJitteredVP * world, _PreviousVP * world);
}
)";

// The quad's texture coordinates serve twice in the fragment stage: to sample the depth and, as uv
// * 2 - 1, as the device position. They must therefore run from 0 to 1 across the viewport; (0.5,
// 0.5) becomes the centre (0, 0) and (1, 0) becomes the corner (1, -1).
const char kCameraVertexEs2[] = R"(#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec2 vUV;
void main()
{
    vUV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
)";

// vUV must keep the same name and type as the input declared in CameraEs3, or the two stages will
// not link.
const char kCameraVertexEs3[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out highp vec2 vUV;
void main()
{
    vUV = in_TEXCOORD0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
)";

// The order of the pieces matters, since GLSL needs declarations before use: uniforms, then
// Motion, then CameraMotion which calls it, then main. One world point goes through both
// view-projections, so when _NonJitteredVP equals _PreviousVP the result is zero.
const std::string kCameraEs2 = std::string(kCameraVertexEs2) + "#ifdef FRAGMENT\nprecision highp float;\n" +
                               kCameraUniforms + "varying highp vec2 vUV;\n" + kMotionFromClip +
                               kCameraMotion +
                               R"(void main()
{
    gl_FragColor = vec4(CameraMotion(vUV, texture2D(_CameraDepthTexture, vUV).r), 0.0, 1.0);
}
#endif
)";

// Builds the fragment program for either camera pass; writeDepth belongs with the pass whose
// zWrite is 1.
std::string CameraEs3(bool writeDepth)
{
    // The depth is sampled once and kept in a local, so the motion and the optional gl_FragDepth
    // use the same value. Without that assignment the depth written would be the quad's own rather
    // than the scene's. main has no branches, so the single assignment covers every fragment.
    return std::string(kCameraVertexEs3) + "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n" +
           kCameraUniforms + "in highp vec2 vUV;\nlayout(location = 0) out mediump vec4 SV_Target0;\n" +
           kMotionFromClip + kCameraMotion + R"(void main()
{
    highp float depth = texture(_CameraDepthTexture, vUV).r;
    SV_Target0 = vec4(CameraMotion(vUV, depth), 0.0, 1.0);
)" + (writeDepth ? "    gl_FragDepth = depth;\n" : "") +
           "}\n#endif\n";
}

// Serves the program sources from memory through the loader callback, so parsing the description
// reads no shader files from disk here.
bool BuildMotionVectors(DescribedShaderAsset& out, std::string& error, bool checkGlsl)
{
    // One entry for each distinct file name in the JSON. The ES2 camera program is named by two
    // passes but needs just one entry.
    const std::map<std::string, std::string> files = {
        {"motion-vectors-object-es2.glsl", kObjectEs2},
        {"motion-vectors-object-es3.glsl", kObjectEs3},
        {"motion-vectors-camera-es2.glsl", kCameraEs2},
        {"motion-vectors-camera-es3.glsl", CameraEs3(false)},
        {"motion-vectors-camera-depth-es3.glsl", CameraEs3(true)},
    };
    // Captures files by reference, so it may be called only until this function returns.
    const ShaderFileLoader load =
        [&files](const std::string& name, std::string& bytes, std::string& loadError)
    {
        const auto found = files.find(name);
        // Reached when the JSON names a program that has no key above. bytes is left untouched and
        // the message quotes the name, which makes a mismatch between the two lists easy to trace.
        if (found == files.end())
        {
            loadError = "\"" + name + "\" is not a motion-vector program";
            return false;
        }
        bytes = found->second;
        return true;
    };
    // The parser's result, and whatever it puts in out and error, go back to the caller unchanged.
    return ParseShaderDescription(kMotionVectorsShaderJson, load, out, error, checkGlsl);
}
} // namespace

// The externally visible entry point, as the builder itself is confined to the unnamed namespace.
// The program strings are namespace-scope objects built at start-up, so this must not be called
// from another source file's static initialiser, which could run before they exist.
bool BuildInternalMotionVectorsShader(DescribedShaderAsset& out, std::string& error, bool checkGlsl)
{
    return BuildMotionVectors(out, error, checkGlsl);
}
