#version 300 es
#define DUREZ_X 1
uniform vec4 hlslcc_mtx4x4durez_ObjectToWorld[4];
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
#ifndef DUREZ_RUNTIME_INSTANCING_ARRAY_SIZE
#define DUREZ_RUNTIME_INSTANCING_ARRAY_SIZE 2
#endif
out float HLSLcc_ClipDistances_3;
void main() { gl_Position = hlslcc_mtx4x4durez_ObjectToWorld[0] * in_POSITION0.x; }
#endif
#ifdef FRAGMENT
/* header */
// line
#extension GL_OES_EGL_image_external : require
precision mediump float;
uniform sampler2D hlslcc_zcmpShadowMap;
out vec4 c;
void main() { c = texture(hlslcc_zcmpShadowMap, vec2(0.5)); }
#endif
