#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
varying highp vec3 vWorldPos;
#ifdef SHADOWS_SCREEN
varying highp vec4 vScreenPos;
#endif
varying mediump vec3 vNormal;
void main()
{
    highp vec4 world = durez_ObjectToWorld * _glesVertex;
    vWorldPos = world.xyz;
    vNormal = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);
    gl_Position = durez_MatrixVP * world;
#ifdef SHADOWS_SCREEN
    vScreenPos = vec4((gl_Position.xy + gl_Position.w) * 0.5, 0.0, gl_Position.w);
#endif
}
#endif
#ifdef FRAGMENT
#if defined(SHADOWS_DEPTH) && !defined(SHADOWS_PACKED_DEPTH) && defined(GL_EXT_shadow_samplers)
#extension GL_EXT_shadow_samplers : enable
#endif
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
varying highp vec3 vWorldPos;
#ifdef SHADOWS_SCREEN
varying highp vec4 vScreenPos;
#endif
varying mediump vec3 vNormal;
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
#elif defined(SHADOWS_DEPTH)
uniform highp mat4 durez_WorldToShadow0;
#if defined(SHADOWS_PACKED_DEPTH)
// Without depth textures the map is 8-bit colour holding the casters' depth in its four channels.
uniform highp sampler2D _ShadowMapTexture;
mediump float SampleShadow(highp vec3 coord)
{
    highp vec4 channels = texture2D(_ShadowMapTexture, coord.xy);
    highp float depth = dot(channels, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    return step(coord.z, depth);
}
#elif defined(GL_EXT_shadow_samplers)
// With comparison sampling the map is a shadow-map texture: 1 where the point is nearer the light.
uniform lowp sampler2DShadow _ShadowMapTexture;
mediump float SampleShadow(highp vec3 coord)
{
    return shadow2DEXT(_ShadowMapTexture, coord);
}
#else
// Otherwise it is a plain depth texture, compared here.
uniform highp sampler2D _ShadowMapTexture;
mediump float SampleShadow(highp vec3 coord)
{
    return step(coord.z, texture2D(_ShadowMapTexture, coord.xy).r);
}
#endif
#elif defined(SHADOWS_CUBE)
// Without cube depth maps the faces hold the distance to the light over its range in a float
// colour channel.
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightProjectionParams;
uniform highp samplerCube _ShadowMapTexture;
mediump float SampleShadow(highp vec3 toPoint, highp float distance)
{
    return step(distance, textureCube(_ShadowMapTexture, toPoint).r);
}
#endif
// How much of the light reaches this point: 1 unshadowed, 1 - strength fully shadowed.
mediump float ShadowAttenuation()
{
#if defined(SHADOWS_SCREEN)
    // The screen-space mask holds the attenuation of the pixel.
    return texture2D(_ShadowMapTexture, vScreenPos.xy / vScreenPos.w).r;
#elif defined(SHADOWS_DEPTH)
    highp vec4 coord = durez_WorldToShadow0 * vec4(vWorldPos, 1.0);
    coord.xyz /= coord.w;
#ifdef SHADOWS_SOFT
    mediump float lit = 0.25 * (SampleShadow(coord.xyz + _ShadowOffsets0.xyz) +
                                SampleShadow(coord.xyz + _ShadowOffsets1.xyz) +
                                SampleShadow(coord.xyz + _ShadowOffsets2.xyz) +
                                SampleShadow(coord.xyz + _ShadowOffsets3.xyz));
#else
    mediump float lit = SampleShadow(coord.xyz);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
#elif defined(SHADOWS_CUBE)
    highp vec3 toPoint = vWorldPos - _LightPositionRange.xyz;
    // The stored distance is compared a little short of the point's (the projection values' w).
    highp float distance = length(toPoint) * _LightPositionRange.w * _LightProjectionParams.w;
    highp float axis = length(toPoint);
#ifdef SHADOWS_SOFT
    mediump float lit = 0.25 * (SampleShadow(toPoint + _ShadowOffsets0.xyz * axis, distance) +
                                SampleShadow(toPoint + _ShadowOffsets1.xyz * axis, distance) +
                                SampleShadow(toPoint + _ShadowOffsets2.xyz * axis, distance) +
                                SampleShadow(toPoint + _ShadowOffsets3.xyz * axis, distance));
#else
    mediump float lit = SampleShadow(toPoint, distance);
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
    return texture2D(_LightTexture0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r;
#elif defined(SPOT)
    highp float inFront = step(0.0, lightCoord.z);
    highp vec2 cookieUV = lightCoord.xy / max(lightCoord.w, 0.000001) + 0.5;
    return inFront * texture2D(_LightTexture0, cookieUV).a *
           texture2D(_LightTextureB0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r;
#elif defined(POINT_COOKIE)
    return texture2D(_LightTextureB0, vec2(dot(lightCoord.xyz, lightCoord.xyz))).r *
           textureCube(_LightTexture0, lightCoord.xyz).a;
#elif defined(DIRECTIONAL_COOKIE)
    return texture2D(_LightTexture0, lightCoord.xy).a;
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
    gl_FragColor = vec4(light * (_Color.rgb * ndotl + _SpecColor.rgb * highlight * step(0.0001, ndotl)), 0.0);
}
#endif
