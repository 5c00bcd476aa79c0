#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
attribute highp vec4 _glesMultiTexCoord1;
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
varying mediump vec3 vIndirect;
varying highp vec2 vLightmapUV;
varying highp vec4 vScreen;
// Second-order spherical harmonics of the world normal.
mediump vec3 ShadeSH(mediump vec3 n)
{
    mediump vec4 n1 = vec4(n, 1.0);
    mediump vec3 l1 = vec3(dot(durez_SHAr, n1), dot(durez_SHAg, n1), dot(durez_SHAb, n1));
    mediump vec4 n2 = n.xyzz * n.yzzx;
    mediump vec3 l2 = vec3(dot(durez_SHBr, n2), dot(durez_SHBg, n2), dot(durez_SHBb, n2));
    return max(l1 + l2 + durez_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
}
// The harmonics hold linear light; the light buffer holds gamma-space light, as the forward passes light.
mediump vec3 LinearToGamma(mediump vec3 c)
{
    return max(1.055 * pow(c, vec3(0.416666667)) - 0.055, vec3(0.0));
}
void main()
{
    mediump vec3 normal = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);
#ifdef LIGHTMAP_ON
    vLightmapUV = _glesMultiTexCoord1.xy * durez_LightmapST.xy + durez_LightmapST.zw;
    vIndirect = vec3(0.0);
#else
    vLightmapUV = vec2(0.0);
    vIndirect = LinearToGamma(ShadeSH(normal));
#endif
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
    // The light buffer covers the camera's viewport as the position does.
    vScreen = vec4((gl_Position.xy + gl_Position.w) * 0.5, 0.0, gl_Position.w);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump sampler2D _LightBuffer;
uniform lowp sampler2D durez_Lightmap;
varying mediump vec3 vIndirect;
varying highp vec2 vLightmapUV;
varying highp vec4 vScreen;
// The light buffer holds the diffuse light in RGB and the highlight times the light's luminance in
// A: an LDR buffer as exp2(-light), an HDR one (DUREZ_HDR_ON) as the sum of the lights itself. The
// highlight takes the light's colour back from the diffuse light's hue.
void main()
{
    mediump vec4 light = texture2D(_LightBuffer, vScreen.xy / vScreen.w);
#ifndef DUREZ_HDR_ON
    light = -log2(max(light, vec4(0.000001)));
#endif
    mediump vec3 indirect = vIndirect;
#ifdef LIGHTMAP_ON
    indirect += 2.0 * texture2D(durez_Lightmap, vLightmapUV).rgb;
#endif
    mediump float luminance = dot(light.rgb, vec3(0.22, 0.707, 0.071));
    mediump vec3 hue = luminance > 0.0001 ? light.rgb / luminance : vec3(1.0);
    mediump vec3 color = _Color.rgb * (indirect + light.rgb) + _SpecColor.rgb * hue * light.a;
    gl_FragColor = vec4(color, _Color.a);
}
#endif
