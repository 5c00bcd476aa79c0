#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
uniform mediump vec4 durez_SHAr;
uniform mediump vec4 durez_SHAg;
uniform mediump vec4 durez_SHAb;
uniform mediump vec4 durez_SHBr;
uniform mediump vec4 durez_SHBg;
uniform mediump vec4 durez_SHBb;
uniform mediump vec4 durez_SHC;
uniform highp vec4 durez_LightmapST;
out mediump vec3 vNormal;
out mediump vec3 vIndirect;
out highp vec2 vLightmapUV;
// Second-order spherical harmonics of the world normal.
mediump vec3 ShadeSH(mediump vec3 n)
{
    mediump vec4 n1 = vec4(n, 1.0);
    mediump vec3 l1 = vec3(dot(durez_SHAr, n1), dot(durez_SHAg, n1), dot(durez_SHAb, n1));
    mediump vec4 n2 = n.xyzz * n.yzzx;
    mediump vec3 l2 = vec3(dot(durez_SHBr, n2), dot(durez_SHBg, n2), dot(durez_SHBb, n2));
    return max(l1 + l2 + durez_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
}
// The harmonics hold linear light; the G-buffer holds gamma-space colours, as the forward passes write.
mediump vec3 LinearToGamma(mediump vec3 c)
{
    return max(1.055 * pow(c, vec3(0.416666667)) - 0.055, vec3(0.0));
}
void main()
{
    highp vec4 world = durez_ObjectToWorld * in_POSITION0;
    vNormal = normalize((vec4(in_NORMAL0, 0.0) * durez_WorldToObject).xyz);
#ifdef LIGHTMAP_ON
    vLightmapUV = in_TEXCOORD1 * durez_LightmapST.xy + durez_LightmapST.zw;
    vIndirect = vec3(0.0);
#else
    vLightmapUV = vec2(0.0);
    vIndirect = LinearToGamma(ShadeSH(vNormal));
#endif
    gl_Position = durez_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
uniform lowp sampler2D durez_Lightmap;
in mediump vec3 vNormal;
in mediump vec3 vIndirect;
in highp vec2 vLightmapUV;
// The G-buffer: albedo, highlight colour and shininess, the world normal, and the light buffer
// started with the object's indirect light (exp2-encoded: the lights multiply into it; an HDR buffer,
// DUREZ_HDR_ON, holds it as it is and the lights add to it).
layout(location = 0) out mediump vec4 SV_Target0;
layout(location = 1) out mediump vec4 SV_Target1;
layout(location = 2) out mediump vec4 SV_Target2;
layout(location = 3) out mediump vec4 SV_Target3;
void main()
{
    mediump vec3 indirect = vIndirect;
#ifdef LIGHTMAP_ON
    indirect += 2.0 * texture(durez_Lightmap, vLightmapUV).rgb;
#endif
    SV_Target0 = vec4(_Color.rgb, 1.0);
    SV_Target1 = vec4(_SpecColor.rgb, _Shininess);
    SV_Target2 = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0);
#ifdef DUREZ_HDR_ON
    SV_Target3 = vec4(_Color.rgb * indirect, 1.0);
#else
    SV_Target3 = exp2(-vec4(_Color.rgb * indirect, 0.0));
#endif
}
#endif
