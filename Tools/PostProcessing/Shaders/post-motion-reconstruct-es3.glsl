#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
// Motion blur, pass 5: the source gathered along its tile neighbourhood's longest velocity, 2 x
// _LoopCount taps across it. A tap counts where its own velocity reaches back to this pixel or where
// it lies nearer than this pixel; a pixel whose neighbourhood moves less than half a pixel is the
// source itself.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _MotionVelocity;
uniform highp sampler2D _MotionNeighborMax;
uniform highp float _MaxBlurRadius;
uniform highp float _LoopCount;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec4 source = texture(_MainTex, vUV);
    highp vec2 v = texture(_MotionNeighborMax, vUV).rg;
    highp float reach = length(v);
    if (reach < 0.5)
    {
        SV_Target0 = source;
        return;
    }
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp float depth = texture(_MotionVelocity, vUV).b;
    int count = int(_LoopCount + 0.5);
    highp vec3 sum = source.rgb;
    highp float weights = 1.0;
    for (int i = 0; i < 128; ++i)
    {
        if (i >= count * 2)
            break;
        highp float t = (float(i) + 0.5) / float(count) - 1.0;
        highp vec2 uv = vUV + v * t * 0.5 * texel;
        highp vec3 tap = texture(_MotionVelocity, uv).rgb;
        highp float own = length((tap.rg * 2.0 - 1.0) * _MaxBlurRadius);
        highp float distance = abs(t) * reach * 0.5;
        highp float w = clamp(own - distance + 1.0, 0.0, 1.0);
        if (tap.b < depth)
            w = max(w, clamp(reach * 0.5 - distance + 1.0, 0.0, 1.0));
        sum += texture(_MainTex, uv).rgb * w;
        weights += w;
    }
    SV_Target0 = vec4(sum / weights, source.a);
}
#endif
