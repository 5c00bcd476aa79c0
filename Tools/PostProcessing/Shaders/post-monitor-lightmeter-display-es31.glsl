#ifdef VERTEX
#version 310 es
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 310 es
// The auto-exposure histogram (128 counters over log2 luminance) as bars, the largest full height:
// _ScaleOffsetRes = (scale, offset, 1 / width, 1 / height). With AUTO_EXPOSURE the range the
// exposure adapts within (_Params.zw, as luminances) is tinted and the filtered part of the
// pixels (_Params.xy, fractions) marked by two lines; with COLOR_GRADING_HDR the grading lookup's
// response to grey is drawn as a curve.
layout(std430, binding = 0) readonly buffer _HistogramBuffer { uint bins[]; };
uniform highp vec4 _ScaleOffsetRes;
uniform highp vec4 _Params;
uniform mediump sampler3D _GradingLut3d;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    uint largest = 1u;
    highp float total = 0.0;
    for (uint i = 0u; i < 128u; ++i)
    {
        largest = max(largest, bins[i]);
        total += float(bins[i]);
    }
    uint bin = min(uint(vUV.x * 128.0), 127u);
    highp float height = float(bins[bin]) / float(largest);
    mediump vec4 color = vUV.y <= height ? vec4(0.8, 0.8, 0.8, 1.0) : vec4(0.0, 0.0, 0.0, 0.6);
#ifdef AUTO_EXPOSURE
    // x of a luminance: its log2 through the histogram's scale and offset.
    highp float low = log2(_Params.z) * _ScaleOffsetRes.x + _ScaleOffsetRes.y;
    highp float high = log2(_Params.w) * _ScaleOffsetRes.x + _ScaleOffsetRes.y;
    if (vUV.x >= low && vUV.x <= high)
        color.rgb = mix(color.rgb, vec3(0.3, 0.6, 1.0), 0.35);
    highp float below = 0.0;
    for (uint i = 0u; i < bin; ++i)
        below += float(bins[i]);
    highp float fraction = total > 0.0 ? below / total : 0.0;
    highp float step = total > 0.0 ? float(bins[bin]) / total : 0.0;
    if ((fraction <= _Params.x && fraction + step > _Params.x) || (fraction <= _Params.y && fraction + step > _Params.y))
        color = vec4(1.0, 0.8, 0.2, 1.0);
#endif
#ifdef COLOR_GRADING_HDR
    highp float graded = texture(_GradingLut3d, vec3(vUV.x)).g;
    if (abs(graded - vUV.y) < 2.0 * _ScaleOffsetRes.w)
        color = vec4(1.0, 0.3, 0.3, 1.0);
#endif
    SV_Target0 = color;
}
#endif
