#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
// x: the depth bias in clip units, z: the normal offset in world units.
uniform highp vec4 durez_LightShadowBias;
out highp vec3 vWorldPos;
void main()
{
    highp vec4 world = durez_ObjectToWorld * in_POSITION0;
    highp vec3 n = normalize((vec4(in_NORMAL0, 0.0) * durez_WorldToObject).xyz);
    // Casters move inwards along their normal so that lit faces do not shadow themselves.
    world.xyz -= n * durez_LightShadowBias.z;
    vWorldPos = world.xyz;
    highp vec4 clip = durez_MatrixVP * world;
    // The depth bias pushes the caster away from the light. It stays linear in clip space: a
    // vertex clamped at the far plane would pull the whole triangle's depth towards the light.
    clip.z += durez_LightShadowBias.x * clip.w;
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
#endif
in highp vec3 vWorldPos;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
#ifdef SHADOWS_CUBE
    // A cube map without depth comparison keeps the distance to the light over its range.
    SV_Target0 = vec4(length(vWorldPos - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    SV_Target0 = vec4(0.0);
#endif
}
#endif
