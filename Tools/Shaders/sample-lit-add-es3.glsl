#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
out highp vec3 vWorldPos;
#ifdef SHADOWS_SCREEN
out highp vec4 vScreenPos;
#endif
out mediump vec3 vNormal;
void main()
{
    highp vec4 world = durez_ObjectToWorld * in_POSITION0;
    vWorldPos = world.xyz;
    vNormal = normalize((vec4(in_NORMAL0, 0.0) * durez_WorldToObject).xyz);
    gl_Position = durez_MatrixVP * world;
#ifdef SHADOWS_SCREEN
    vScreenPos = vec4((gl_Position.xy + gl_Position.w) * 0.5, 0.0, gl_Position.w);
#endif
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec3 _WorldSpaceCameraPos;
uniform mediump vec4 _LightColor0;
uniform highp mat4 durez_WorldToLight;
uniform lowp vec4 _Color;
uniform lowp vec4 _SpecColor;
uniform mediump float _Shininess;
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#else
uniform lowp sampler2D _LightTexture0;
#endif
uniform lowp sampler2D _LightTextureB0;
in highp vec3 vWorldPos;
#ifdef SHADOWS_SCREEN
in highp vec4 vScreenPos;
#endif
in mediump vec3 vNormal;
layout(location = 0) out mediump vec4 SV_Target0;
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform highp vec4 _LightShadowData;
#endif
#ifdef SHADOWS_SOFT
uniform highp vec4 _ShadowOffsets0;
uniform highp vec4 _ShadowOffsets1;
uniform highp vec4 _ShadowOffsets2;
uniform highp vec4 _ShadowOffsets3;
#endif
#if defined(SHADOWS_SCREEN)
uniform lowp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) && defined(SHADOWS_PACKED_DEPTH)
// Without depth textures the map is 8-bit colour holding the casters' depth in its four channels.
uniform highp mat4 durez_WorldToShadow0;
uniform highp sampler2D _ShadowMapTexture;
mediump float SamplePackedShadow(highp vec3 coord)
{
    highp vec4 channels = texture(_ShadowMapTexture, coord.xy);
    highp float depth = dot(channels, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    return step(coord.z, depth);
}
#elif defined(SHADOWS_DEPTH)
// A depth map with comparison sampling: 1 where the point is nearer the light than the stored depth.
uniform highp mat4 durez_WorldToShadow0;
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
// A depth cube map with comparison sampling, the faces' depth from the light's projection values.
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightProjectionParams;
uniform highp samplerCubeShadow _ShadowMapTexture;
#endif
// How much of the light reaches this point: 1 unshadowed, 1 - strength fully shadowed.
mediump float ShadowAttenuation()
{
#if defined(SHADOWS_SCREEN)
    // The screen-space mask holds the attenuation of the pixel.
    return texture(_ShadowMapTexture, vScreenPos.xy / vScreenPos.w).r;
#elif defined(SHADOWS_DEPTH)
    highp vec4 coord = durez_WorldToShadow0 * vec4(vWorldPos, 1.0);
    coord.xyz /= coord.w;
#if defined(SHADOWS_PACKED_DEPTH) && defined(SHADOWS_SOFT)
    mediump float lit = 0.25 * (SamplePackedShadow(coord.xyz + _ShadowOffsets0.xyz) +
                                SamplePackedShadow(coord.xyz + _ShadowOffsets1.xyz) +
                                SamplePackedShadow(coord.xyz + _ShadowOffsets2.xyz) +
                                SamplePackedShadow(coord.xyz + _ShadowOffsets3.xyz));
#elif defined(SHADOWS_PACKED_DEPTH)
    mediump float lit = SamplePackedShadow(coord.xyz);
#elif defined(SHADOWS_SOFT)
    mediump float lit = 0.25 * (texture(_ShadowMapTexture, coord.xyz + _ShadowOffsets0.xyz) +
                                texture(_ShadowMapTexture, coord.xyz + _ShadowOffsets1.xyz) +
                                texture(_ShadowMapTexture, coord.xyz + _ShadowOffsets2.xyz) +
                                texture(_ShadowMapTexture, coord.xyz + _ShadowOffsets3.xyz));
#else
    mediump float lit = texture(_ShadowMapTexture, coord.xyz);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
#elif defined(SHADOWS_CUBE)
    highp vec3 toPoint = vWorldPos - _LightPositionRange.xyz;
    highp vec3 a = abs(toPoint);
    // The depth the face's projection gives at the point's distance along the face's axis.
    highp float axis = max(max(a.x, a.y), a.z);
    highp float depth = -_LightProjectionParams.x + _LightProjectionParams.y / max(axis, 0.000001);
#ifdef SHADOWS_SOFT
    mediump float lit = 0.25 * (texture(_ShadowMapTexture, vec4(toPoint + _ShadowOffsets0.xyz * axis, depth)) +
                                texture(_ShadowMapTexture, vec4(toPoint + _ShadowOffsets1.xyz * axis, depth)) +
                                texture(_ShadowMapTexture, vec4(toPoint + _ShadowOffsets2.xyz * axis, depth)) +
                                texture(_ShadowMapTexture, vec4(toPoint + _ShadowOffsets3.xyz * axis, depth)));
#else
    mediump float lit = texture(_ShadowMapTexture, vec4(toPoint, depth));
#endif
    return mix(_LightShadowData.x, 1.0, lit);
#else
    return 1.0;
#endif
}
// The light's falloff and cookie at this point; the attenuation texture is read at the squared
// distance over the squared reach.
mediump float Attenuation()
{
    highp vec4 lightCoord = durez_WorldToLight * vec4(vWorldPos, 1.0);
#if defined(POINT)
    return texture(_LightTexture0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r;
#elif defined(SPOT)
    highp float inFront = step(0.0, lightCoord.z);
    highp vec2 cookieUV = lightCoord.xy / max(lightCoord.w, 0.000001) + 0.5;
    return inFront * texture(_LightTexture0, cookieUV).a *
           texture(_LightTextureB0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r;
#elif defined(POINT_COOKIE)
    return texture(_LightTextureB0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r *
           texture(_LightTexture0, lightCoord.xyz).a;
#elif defined(DIRECTIONAL_COOKIE)
    return texture(_LightTexture0, lightCoord.xy).a;
#else
    return 1.0;
#endif
}
void main()
{
    mediump vec3 n = normalize(vNormal);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz + vec3(0.0, 0.0, 0.000001));
#else
    mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz - vWorldPos);
#endif
    mediump vec3 v = normalize(_WorldSpaceCameraPos - vWorldPos);
    mediump float ndotl = max(0.0, dot(n, l));
    mediump float highlight = pow(max(0.0, dot(n, normalize(l + v))), _Shininess * 128.0);
    mediump vec3 light = _LightColor0.rgb * (Attenuation() * ShadowAttenuation());
    SV_Target0 = vec4(light * (_Color.rgb * ndotl + _SpecColor.rgb * highlight * step(0.0001, ndotl)), 0.0);
}
#endif
