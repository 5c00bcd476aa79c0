#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
// x: the depth bias in clip units, z: the normal offset in world units.
uniform highp vec4 durez_LightShadowBias;
#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
#endif
varying highp vec3 vWorldPos;
void main()
{
    highp vec4 world = durez_ObjectToWorld * _glesVertex;
    highp vec3 n = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);
    // Casters move inwards along their normal so that lit faces do not shadow themselves.
    world.xyz -= n * durez_LightShadowBias.z;
    vWorldPos = world.xyz;
#ifdef SHADOWS_CUBE
    // A point light's bias is a distance: the caster moves away from the light along the ray from
    // it. Its faces' depth is not linear in the distance, so a shift in clip space would push far
    // casters much further than near ones and lift the shadows off their casters. The distance a
    // colour face stores stays the caster's own (vWorldPos); its receivers compare a little short.
    highp vec3 fromLight = world.xyz - _LightPositionRange.xyz;
    highp float reach = length(fromLight);
    if (reach > 0.0)
        world.xyz += fromLight * (durez_LightShadowBias.x / reach);
    gl_Position = durez_MatrixVP * world;
#else
    highp vec4 clip = durez_MatrixVP * world;
    // The depth bias pushes the caster away from the light. It stays linear in clip space: a
    // vertex clamped at the far plane would pull the whole triangle's depth towards the light.
    clip.z += durez_LightShadowBias.x * clip.w;
    gl_Position = clip;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
#endif
varying highp vec3 vWorldPos;
void main()
{
#ifdef SHADOWS_CUBE
    // A cube map without depth comparison keeps the distance to the light over its range.
    gl_FragColor = vec4(length(vWorldPos - _LightPositionRange.xyz) * _LightPositionRange.w);
#elif defined(SHADOWS_PACKED_DEPTH)
    // Without depth textures the map is 8-bit colour: the depth goes into its four channels, eight
    // bits each, the most significant in red. Depth 1 would wrap to 0, so it stays just below.
    highp float depth = min(gl_FragCoord.z, 0.99999994);
    highp vec4 channels = fract(depth * vec4(1.0, 255.0, 65025.0, 16581375.0));
    channels -= channels.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    gl_FragColor = channels;
#else
    gl_FragColor = vec4(0.0);
#endif
}
#endif
