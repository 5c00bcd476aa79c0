#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 durez_LightmapST;
uniform highp vec4 durez_DynamicLightmapST;
uniform mediump float _StaticUV1;
out highp vec2 vUV;
void main()
{
    // The texture in its system's lightmap layout: the baked one (first UVs) or the realtime one
    // (second UVs), as the meta pass lays the objects out.
    highp vec2 baked = in_TEXCOORD0.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    highp vec2 realtime = in_TEXCOORD1.xy * durez_DynamicLightmapST.xy + durez_DynamicLightmapST.zw;
    vUV = _StaticUV1 > 0.5 ? baked : realtime;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform highp sampler2D _MainTex;
uniform mediump vec4 _Decode_HDR;
uniform mediump float _ConvertToLinearSpace;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec4 texel = texture(_MainTex, vUV);
    // x below 0: the texels are shown as they are; else x times alpha raised to y times the colour.
    mediump vec3 c = _Decode_HDR.x < 0.0 ? texel.rgb : _Decode_HDR.x * pow(texel.a, _Decode_HDR.y) * texel.rgb;
    // Linear texels (emission, irradiance) shown in a gamma-space frame are converted for it.
    if (_ConvertToLinearSpace > 0.5)
        c = max(1.055 * pow(max(c, vec3(0.0)), vec3(0.416666667)) - 0.055, vec3(0.0));
    SV_Target0 = vec4(c, 1.0);
}
#endif
