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
// Depth of field, pass 5: the bokeh blur, 3 ring(s) of taps on a disk of radius _DofMaxCoc
// (a fraction of the screen height, _DofAspectReciprocal across). Each tap counts where its own CoC
// reaches the centre; the centre always counts. Alpha keeps the centre's signed CoC.
uniform highp sampler2D _MainTex;
uniform highp float _DofMaxCoc;
uniform highp float _DofAspectReciprocal;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
const int kRings = 3;
void main()
{
    highp vec4 centre = texture(_MainTex, vUV);
    highp float texel = 1.0 / float(textureSize(_MainTex, 0).y);
    highp vec3 sum = centre.rgb;
    highp float weights = 1.0;
    for (int ring = 1; ring <= kRings; ++ring)
    {
        highp float radius = _DofMaxCoc * float(ring) / float(kRings);
        int taps = ring * 6;
        for (int i = 0; i < taps; ++i)
        {
            highp float angle = 6.2831853 * float(i) / float(taps);
            highp vec2 offset = vec2(cos(angle) * _DofAspectReciprocal, sin(angle)) * radius;
            highp vec4 tap = texture(_MainTex, vUV + offset);
            // The tap's blur must reach this far; behind the centre the centre's own blur caps it.
            highp float reach = abs(tap.a);
            if (tap.a > 0.0 && centre.a > 0.0)
                reach = min(reach, abs(centre.a) + radius);
            highp float w = clamp((reach - radius) / (texel * 2.0) + 1.0, 0.0, 1.0);
            sum += tap.rgb * w;
            weights += w;
        }
    }
    SV_Target0 = vec4(sum / weights, centre.a);
}
#endif
