#ifdef VERTEX
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    vUV = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#define LUT_HDR 1
// Bakes the colour-grading strip: 32 slices of 32 x 32 side by side (1024 x 32); texel (x, y) is the
// input colour (x mod 32, y, x / 32) / 31, red across a slice, green up, blue by slice. The chain:
// white balance in LMS, colour filter, channel mixer, lift / gamma / gain, hue shift with the
// hue-vs-hue curve, saturation (scaled by the hue-, sat- and lum-vs-sat curves) and contrast; LDR adds
// brightness and the red, green, blue and master curves and clamps to 0..1; HDR reads its inputs as
// log-encoded, grades in linear light (contrast in log space) and ends with the tonemapper.
// Curves: row 0 of _Curves holds hue-vs-hue, hue-vs-sat, sat-vs-sat and lum-vs-sat (0.5 neutral),
// row 1 red, green, blue and master; sample i is the curve at i / 128.
uniform highp vec4 _Lut2DParams;
uniform highp vec4 _ColorBalance;
uniform highp vec4 _ColorFilter;
uniform highp vec4 _HueSatCon;
uniform highp vec4 _MixerRed;
uniform highp vec4 _MixerGreen;
uniform highp vec4 _MixerBlue;
uniform highp vec4 _Lift;
uniform highp vec4 _InvGamma;
uniform highp vec4 _Gain;
uniform highp sampler2D _Curves;
#if defined(LUT_LDR) || defined(LUT_USER)
uniform highp float _Brightness;
#endif
#ifdef LUT_USER
uniform highp sampler2D _MainTex;
uniform highp vec4 _UserLut2DParams;
#endif
#ifdef TONEMAPPING_PARAMETRIC
uniform highp vec4 _ToneCurve;
uniform highp vec4 _ToeSegmentA;
uniform highp vec4 _ToeSegmentB;
uniform highp vec4 _MidSegmentA;
uniform highp vec4 _MidSegmentB;
uniform highp vec4 _ShoulderSegmentA;
uniform highp vec4 _ShoulderSegmentB;
#endif
varying highp vec2 vUV;

const highp vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);

highp float CurveAt(highp float t, highp float row, int channel)
{
    highp vec4 s = texture2D(_Curves, vec2((clamp(t, 0.0, 1.0) * 128.0 + 0.5) / 128.0, row));
    return channel == 0 ? s.r : (channel == 1 ? s.g : (channel == 2 ? s.b : s.a));
}

highp float LinearToLogC(highp float x)
{
    return x > 0.011361 ? 0.244161 * log2(5.555556 * x + 0.047996) * 0.30102999566 + 0.386036
                        : 5.301883 * x + 0.092819;
}
highp float LogCToLinear(highp float x)
{
    return x > 0.1530537 ? (exp2((x - 0.386036) / 0.244161 * 3.32192809489) - 0.047996) / 5.555556
                         : (x - 0.092819) / 5.301883;
}

highp vec3 RgbToHsv(highp vec3 c)
{
    highp float hi = max(c.r, max(c.g, c.b));
    highp float lo = min(c.r, min(c.g, c.b));
    highp float d = hi - lo;
    highp float h = 0.0;
    if (d > 1e-6)
    {
        if (hi == c.r)
            h = (c.g - c.b) / d;
        else if (hi == c.g)
            h = 2.0 + (c.b - c.r) / d;
        else
            h = 4.0 + (c.r - c.g) / d;
        h = fract(h / 6.0 + 1.0);
    }
    return vec3(h, hi > 1e-6 ? d / hi : 0.0, hi);
}
highp vec3 HsvToRgb(highp vec3 c)
{
    highp vec3 k = clamp(abs(fract(c.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return c.z * mix(vec3(1.0), k, c.y);
}

highp vec3 Grade(highp vec3 c, bool hdr)
{
    // White balance in LMS.
    highp mat3 toLms = mat3(0.390405, 0.0708416, 0.0231082, 0.549941, 0.963172, 0.128021, 0.00892632, 0.00135775,
                            0.936245);
    highp mat3 fromLms = mat3(2.85847, -0.210182, -0.041812, -1.62879, 1.1582, -0.118169, -0.024891, 0.000324281,
                              1.06867);
    c = fromLms * ((toLms * c) * _ColorBalance.rgb);
    c *= _ColorFilter.rgb;
    c = vec3(dot(c, _MixerRed.rgb), dot(c, _MixerGreen.rgb), dot(c, _MixerBlue.rgb));
    // Lift, gamma, gain.
    c = c * _Gain.rgb + _Lift.rgb;
    c = sign(c) * pow(abs(c), _InvGamma.rgb);
    if (!hdr)
        c = clamp(c, 0.0, 1.0);
    // Hue, then saturation, then contrast.
    highp vec3 hsv = RgbToHsv(max(c, 0.0));
    highp float hue = fract(hsv.x + _HueSatCon.x + CurveAt(hsv.x, 0.25, 0) - 0.5 + 1.0);
    c = HsvToRgb(vec3(hue, hsv.y, hsv.z));
    highp float luma = dot(c, kLuma);
    highp float sat = _HueSatCon.y * CurveAt(hue, 0.25, 1) * 2.0 * CurveAt(hsv.y, 0.25, 2) * 2.0 *
                      CurveAt(clamp(luma, 0.0, 1.0), 0.25, 3) * 2.0;
    c = luma + sat * (c - luma);
    if (hdr)
    {
        highp float mid = LinearToLogC(0.18);
        highp vec3 l = vec3(LinearToLogC(c.r), LinearToLogC(c.g), LinearToLogC(c.b));
        l = (l - mid) * _HueSatCon.z + mid;
        c = vec3(LogCToLinear(l.r), LogCToLinear(l.g), LogCToLinear(l.b));
    }
    else
    {
        c = (c - 0.5) * _HueSatCon.z + 0.5;
    }
    return c;
}

#if defined(LUT_LDR) || defined(LUT_USER)
highp vec3 LdrCurves(highp vec3 c)
{
    c = clamp(c * _Brightness, 0.0, 1.0);
    c = vec3(CurveAt(c.r, 0.75, 3), CurveAt(c.g, 0.75, 3), CurveAt(c.b, 0.75, 3));
    c = vec3(CurveAt(c.r, 0.75, 0), CurveAt(c.g, 0.75, 1), CurveAt(c.b, 0.75, 2));
    return clamp(c, 0.0, 1.0);
}
#endif

#ifdef LUT_USER
highp vec3 StripLookup(highp vec3 uvw, highp vec3 p)
{
    uvw.z *= p.z;
    highp float shift = floor(uvw.z);
    highp vec2 uv = uvw.xy * p.z * p.xy + p.xy * 0.5;
    uv.x += shift * p.y;
    return mix(texture2D(_MainTex, uv).rgb, texture2D(_MainTex, uv + vec2(p.y, 0.0)).rgb, uvw.z - shift);
}
#endif

#if defined(TONEMAPPING_PARAMETRIC) || defined(TONEMAPPING_PRESET2)
highp float Segment(highp vec4 a, highp vec4 b, highp float x)
{
    highp float u = (x - a.x) * a.z;
    highp float v = u > 0.0 ? exp(b.x + b.y * log(u)) : 0.0;
    return v * a.w + a.y;
}
highp float Filmic(highp float x, highp vec4 range, highp vec4 ta, highp vec4 tb, highp vec4 ma, highp vec4 mb,
                   highp vec4 sa, highp vec4 sb)
{
    highp float n = x * range.x;
    if (n < range.y)
        return Segment(ta, tb, n);
    if (n < range.z)
        return Segment(ma, mb, n);
    return Segment(sa, sb, n);
}
#endif

#ifdef TONEMAPPING_PRESET2
// The filmic curve of (toe 0.5, 0.5; shoulder 0.5, 2, 0.5; gamma 1), built as the engine builds it.
void SolveSegment(highp float x, highp float y, highp float slope, out highp float lnA, out highp float e)
{
    if (x <= 0.0)
    {
        e = 0.0;
        lnA = log(y);
        return;
    }
    e = slope * x / y;
    lnA = log(y) - e * log(x);
}
highp vec3 Preset2(highp vec3 c)
{
    highp float ts = 0.5, tl = 0.5, ss = 0.5, sl = 2.0, sa = 0.5, g = 1.0;
    highp float x0 = pow(tl, 2.2) * 0.5;
    highp float y0 = (1.0 - ts) * x0;
    highp float r = 1.0 - y0;
    highp float e = (1.0 - ss) * r;
    highp float x1 = x0 + e;
    highp float y1 = y0 + e;
    highp float w = x0 + r + (exp(sl * 0.6931472) - 1.0);
    highp float ox = w * 2.0 * sa * sl;
    highp float oy = 0.5 * sa * sl;
    x0 /= w;
    x1 /= w;
    ox /= w;
    highp float m = (x1 - x0) == 0.0 ? 1.0 : (y1 - y0) / (x1 - x0);
    highp float b = y0 - m * x0;
    highp vec4 ma = vec4(-(b / m), 0.0, 1.0, 1.0);
    highp vec4 mb = vec4(g * log(m), g, 0.0, 0.0);
    highp float toeSlope = g * m * pow(m * x0 + b, g - 1.0);
    highp float shoulderSlope = g * m * pow(m * x1 + b, g - 1.0);
    highp float y0g = max(0.00001, pow(y0, g));
    highp float y1g = max(0.00001, pow(y1, g));
    highp float oyg = pow(1.0 + oy, g) - 1.0;
    highp float lnA;
    highp float ex;
    SolveSegment(x0, y0g, toeSlope, lnA, ex);
    highp vec4 ta = vec4(0.0, 0.0, 1.0, 1.0);
    highp vec4 tb = vec4(lnA, ex, 0.0, 0.0);
    SolveSegment((1.0 + ox) - x1, (1.0 + oyg) - y1g, shoulderSlope, lnA, ex);
    highp vec4 sa4 = vec4(1.0 + ox, 1.0 + oyg, -1.0, -1.0);
    highp vec4 sb = vec4(lnA, ex, 0.0, 0.0);
    highp float k = 1.0 / Segment(sa4, sb, 1.0);
    ta.yw *= k;
    ma.yw *= k;
    sa4.yw *= k;
    highp vec4 range = vec4(1.0 / w, x0, x1, 0.0);
    return vec3(Filmic(c.r, range, ta, tb, ma, mb, sa4, sb), Filmic(c.g, range, ta, tb, ma, mb, sa4, sb),
                Filmic(c.b, range, ta, tb, ma, mb, sa4, sb));
}
#endif

void main()
{
    // The texel's input colour.
    highp float side = _Lut2DParams.x;
    highp float px = floor((vUV.x - _Lut2DParams.y) * side * side + 0.5);
    highp float py = floor((vUV.y - _Lut2DParams.z) * side + 0.5);
    highp float slice = floor((px + 0.5) / side);
    highp vec3 coord = vec3(px - slice * side, py, slice) * (_Lut2DParams.w / side);
#ifdef LUT_HDR
    highp vec3 c = vec3(LogCToLinear(coord.r), LogCToLinear(coord.g), LogCToLinear(coord.b));
    c = Grade(c, true);
#if defined(TONEMAPPING_PRESET1)
    c = max(c, 0.0);
    c = c / (1.0 + c);
#elif defined(TONEMAPPING_PRESET2)
    c = Preset2(max(c, 0.0));
#elif defined(TONEMAPPING_PARAMETRIC)
    c = max(c, 0.0);
    c = vec3(Filmic(c.r, _ToneCurve, _ToeSegmentA, _ToeSegmentB, _MidSegmentA, _MidSegmentB, _ShoulderSegmentA,
                    _ShoulderSegmentB),
             Filmic(c.g, _ToneCurve, _ToeSegmentA, _ToeSegmentB, _MidSegmentA, _MidSegmentB, _ShoulderSegmentA,
                    _ShoulderSegmentB),
             Filmic(c.b, _ToneCurve, _ToeSegmentA, _ToeSegmentB, _MidSegmentA, _MidSegmentB, _ShoulderSegmentA,
                    _ShoulderSegmentB));
#endif
    c = max(c, 0.0);
#else
    highp vec3 c = coord;
#ifdef LUT_USER
    c = mix(c, StripLookup(c, _UserLut2DParams.xyz), _UserLut2DParams.w);
#endif
    c = LdrCurves(Grade(c, false));
#endif
    gl_FragColor = (vec4(c, 1.0));
}
#endif
