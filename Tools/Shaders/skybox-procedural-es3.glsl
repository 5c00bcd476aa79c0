#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out highp vec3 v_Dir;
void main()
{
    v_Dir = in_POSITION0.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform mediump vec4 _SkyTint;
uniform mediump vec4 _GroundColor;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
uniform highp float _Exposure;
uniform highp float _SunSize;
uniform highp float _AtmosphereThickness;
in highp vec3 v_Dir;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    vec3 d = normalize(v_Dir);
    // The haze thickens towards the horizon; a thicker atmosphere carries it further up.
    float height = clamp(d.y, 0.0, 1.0);
    float haze = pow(1.0 - height, 2.0 + 6.0 / max(_AtmosphereThickness, 0.05));
    vec3 zenith = _SkyTint.rgb * 0.55;
    vec3 horizon = mix(_SkyTint.rgb, vec3(1.0), 0.6);
    vec3 sky = mix(zenith, horizon, haze);
    // The ground darkens away from the horizon; the two meet over a narrow band.
    vec3 ground = _GroundColor.rgb * (0.6 + 0.4 * clamp(1.0 + d.y * 4.0, 0.0, 1.0));
    float above = smoothstep(-0.01, 0.01, d.y);
    vec3 color = mix(ground, sky, above);
    // The sun disc, towards the light, in the light colour.
    float reach = length(_WorldSpaceLightPos0.xyz);
    if (reach > 0.0)
    {
        float facing = dot(d, _WorldSpaceLightPos0.xyz / reach);
        float edge = cos(clamp(_SunSize, 0.0, 1.0) * 0.25);
        color += _LightColor0.rgb * smoothstep(edge, mix(edge, 1.0, 0.3), facing) * above;
    }
    SV_Target0 = vec4(color * _Exposure, 1.0);
}
#endif
