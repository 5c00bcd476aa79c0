#ifdef VERTEX
#version 310 es
// Mesh particles drawn instanced: each instance is one particle's record in the instance buffer,
// 14 words (a 3 x 4 transform by columns, the RGBA8 colour, the sheet frame), read from the first
// record of this draw on.
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
layout(std430, binding = 0) readonly buffer durez_ParticleInstanceData
{
    highp uint durez_ParticleInstanceWords[];
};
uniform highp float durez_BaseInstanceID;
uniform highp vec4 durez_ParticleUVShiftData;
uniform highp float durez_ParticleUseMeshColors;
uniform highp mat4 durez_MatrixVP;
uniform lowp vec4 _TintColor;
out lowp vec4 vColor;
out highp vec2 vUV;
const int kRecordWords = 14;
highp vec3 Column(int base, int column)
{
    int at = base + 3 * column;
    return vec3(uintBitsToFloat(durez_ParticleInstanceWords[at]), uintBitsToFloat(durez_ParticleInstanceWords[at + 1]),
                uintBitsToFloat(durez_ParticleInstanceWords[at + 2]));
}
void main()
{
    int base = (int(durez_BaseInstanceID) + gl_InstanceID) * kRecordWords;
    highp vec3 world = Column(base, 0) * in_POSITION0.x + Column(base, 1) * in_POSITION0.y +
                       Column(base, 2) * in_POSITION0.z + Column(base, 3);
    lowp vec4 particleColor = unpackUnorm4x8(durez_ParticleInstanceWords[base + 12]);
    lowp vec4 meshColor = durez_ParticleUseMeshColors > 0.5 ? in_COLOR0 : vec4(1.0);
    vColor = particleColor * meshColor * _TintColor;
    highp vec2 uv = in_TEXCOORD0.xy;
    if (durez_ParticleUVShiftData.x > 0.5)
    {
        // The sheet frame: columns left to right, rows from the top.
        highp float frame = floor(uintBitsToFloat(durez_ParticleInstanceWords[base + 13]));
        highp float row = floor(frame / durez_ParticleUVShiftData.y);
        highp float column = frame - row * durez_ParticleUVShiftData.y;
        uv = vec2((uv.x + column) * durez_ParticleUVShiftData.z,
                  uv.y * durez_ParticleUVShiftData.w + 1.0 - durez_ParticleUVShiftData.w -
                      row * durez_ParticleUVShiftData.w);
    }
    vUV = uv;
    gl_Position = durez_MatrixVP * vec4(world, 1.0);
}
#endif
#ifdef FRAGMENT
#version 310 es
uniform lowp sampler2D _MainTex;
in lowp vec4 vColor;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = texture(_MainTex, vUV) * vColor; }
#endif
