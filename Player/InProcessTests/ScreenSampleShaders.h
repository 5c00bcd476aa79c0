#pragma once
// The camera-texture frame tests' shaders: an opaque flat colour whose shadow-caster pass (of the same
// program) draws it into the camera's depth textures, and a transparent quad that samples one of the
// camera's textures at its own screen position and writes a colour made of the sample ("value").
#include <string>

namespace playerframes
{
// "name", with the repository's flat programs (sample-flat-*.glsl, sample-flat.metal) beside it.
inline std::string FlatOpaqueShader(const std::string& name)
{
    const std::string pass = R"("variants": [ { "channels": [[0, 0]],
          "vectors": [ { "name": "_Color", "index": 128, "dimension": 4 } ],
          "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                        { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
          "gles20": "sample-flat-es2.glsl", "gles30": "sample-flat-es3.glsl", "metal": "sample-flat.metal" } ])";
    return R"({
  "name": ")" +
           name + R"(",
  "properties": [ { "name": "_Color", "description": "Colour", "type": "color", "value": [1, 1, 1, 1] } ],
  "subShaders": [ {
    "tags": { "RenderType": "Opaque" },
    "passes": [
      { "name": "FLAT", "state": { "zTest": 4, "zWrite": 1, "culling": 0 },
        )" +
           pass + R"( },
      { "name": "SHADOWCASTER", "tags": { "LightMode": "ShadowCaster" },
        "state": { "zTest": 4, "zWrite": 1, "culling": 0 },
        )" +
           pass + R"( }
    ]
  } ]
})";
}

// Transparent (after the opaque queue and the camera's passes after it): `texture` at the fragment's
// screen position, through the programs "<stem>-es2.glsl" and "<stem>-es3.glsl".
inline std::string ScreenSampleShader(const std::string& name, const std::string& texture,
                                      const std::string& stem)
{
    return R"({
  "name": ")" +
           name + R"(",
  "properties": [],
  "subShaders": [ {
    "tags": { "RenderType": "Transparent", "Queue": "Transparent" },
    "passes": [ {
      "name": "SHOW", "state": { "zTest": 8, "zWrite": 0, "culling": 0 },
      "variants": [ { "channels": [[0, 0]],
        "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                      { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
        "textures": [ { "name": ")" +
           texture + R"(", "index": 0, "dimension": 2 } ],
        "gles20": ")" +
           stem + R"(-es2.glsl", "gles30": ")" + stem + R"(-es3.glsl", "metal": "sample-flat.metal" } ]
    } ]
  } ]
})";
}

// The sampling program at one level. The quad faces the camera, so the clip-space w is the same over
// it and the screen position interpolates linearly.
inline std::string ScreenSampleProgram(bool es3, const std::string& texture, const std::string& colour)
{
    const std::string vertex =
        es3 ? "#version 300 es\nin highp vec4 in_POSITION0;\n" : "attribute vec4 _glesVertex;\n";
    const std::string position = es3 ? "in_POSITION0" : "_glesVertex";
    const std::string varying = es3 ? "out" : "varying";
    std::string text = "#ifdef VERTEX\n" + vertex + R"(uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
)" + varying + R"( highp vec2 vScreen;
void main()
{
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * )" +
                       position + R"();
    vScreen = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
#endif
#ifdef FRAGMENT
)";
    text += es3 ? "#version 300 es\n" : "";
    text += "uniform highp sampler2D " + texture + ";\n";
    text += es3 ? "in highp vec2 vScreen;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
                : "varying highp vec2 vScreen;\n";
    text += "void main()\n{\n    highp vec4 value = " + std::string(es3 ? "texture(" : "texture2D(") +
            texture + ", vScreen);\n    " + (es3 ? "SV_Target0" : "gl_FragColor") + " = " + colour +
            ";\n}\n#endif\n";
    return text;
}
} // namespace playerframes
