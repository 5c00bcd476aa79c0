#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
uniform highp vec4 _UvTransform;
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    highp vec2 uv = in_POSITION0.xy * 0.5 + 0.5;
    vUV = uv * _UvTransform.xy + _UvTransform.zw;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
// The built-in stack in one pass: each effect the layer ran this frame enabled its keyword and
// left its values. GRAIN: the baked grain lookup tiled over the frame (_GrainParams2: tiling xy,
// offset zw) scaled by strength (_GrainParams1.y) and, through _GrainParams1.x, less in bright
// areas. FINALPASS: this is the frame's last pass; otherwise _LumaInAlpha above 0.5 stores the
// frame's luma in alpha.
uniform lowp sampler2D _MainTex;
uniform mediump float _LumaInAlpha;
#ifdef GRAIN
uniform mediump sampler2D _GrainTexture;
uniform highp vec4 _GrainParams1;
uniform highp vec4 _GrainParams2;
#endif
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 color = texture(_MainTex, vUV);
#ifdef GRAIN
    mediump vec3 grain = texture(_GrainTexture, vUV * _GrainParams2.xy + _GrainParams2.zw).rgb;
    grain = (grain - 0.5) * 2.0;
    mediump float luma = dot(clamp(color.rgb, 0.0, 1.0), vec3(0.2126, 0.7152, 0.0722));
    mediump float response = mix(1.0, 1.0 - sqrt(luma), _GrainParams1.x);
    color.rgb += color.rgb * grain * _GrainParams1.y * response * 0.05;
#endif
#ifdef FINALPASS
    color.rgb = clamp(color.rgb, 0.0, 1.0);
#else
    // For the final pass's edge smoothing, which reads luma from alpha when asked to.
    if (_LumaInAlpha > 0.5)
        color.a = dot(clamp(color.rgb, 0.0, 1.0), vec3(0.299, 0.587, 0.114));
#endif
    SV_Target0 = color;
}
#endif
