#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 durez_LightmapST;
uniform highp vec4 durez_DynamicLightmapST;
uniform highp vec4 durez_MetaVertexControl;
void main()
{
    // The object laid out in its lightmap UV space: the baked layout (first lightmap UVs) or the
    // realtime one (second UVs), placed by the object's scale-offset in the system.
    highp vec2 baked = in_TEXCOORD0.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    highp vec2 realtime = in_TEXCOORD1.xy * durez_DynamicLightmapST.xy + durez_DynamicLightmapST.zw;
    highp vec2 uv = durez_MetaVertexControl.x > 0.0 ? baked : realtime;
    gl_Position = durez_MatrixVP * vec4(uv, in_POSITION0.z * 1.0e-4, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp vec4 _Color;
uniform mediump vec4 _EmissionColor;
uniform mediump vec4 durez_MetaFragmentControl;
uniform mediump float durez_OneOverOutputBoost;
uniform mediump float durez_MaxOutputValue;
uniform mediump float durez_UseLinearSpace;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    if (durez_MetaFragmentControl.x > 0.0)
    {
        mediump vec3 albedo = clamp(pow(_Color.rgb, vec3(durez_OneOverOutputBoost)), 0.0, durez_MaxOutputValue);
        SV_Target0 = vec4(albedo, 1.0);
    }
    else
    {
        // Emission goes out linear: a gamma-space colour is converted first.
        mediump vec3 emission = durez_UseLinearSpace > 0.5 ? _EmissionColor.rgb : _EmissionColor.rgb * _EmissionColor.rgb;
        SV_Target0 = vec4(emission * durez_MetaFragmentControl.y, 1.0);
    }
}
#endif
