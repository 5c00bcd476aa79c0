/*
 * Reference() decodes the input to linear values, gathers every output pixel through two tables
 * from RefWeights, one per axis, then undoes the alpha weighting and encodes again. The tables
 * name virtual input indices that may lie outside the image; RefEdge maps them to a real pixel, or
 * to none, only when a sample is read. Weights therefore don't depend on the edge rule. The
 * functions share no state, and results stay unrounded.
 */
#pragma once
// A direct double-precision resampler used as the yardstick for ImageResample: the full 2D sum of
// normalised kernel weights over every input pixel the kernels reach, with the edge rules, sRGB
// coding and alpha weighting written out plainly. Slow by design; shared by the tests and the
// benchmark.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace resample_reference
{
// x is a distance and s the relative pixel size, which only the box (1) reads; RefWeights keeps s
// at 1 or below. The others are triangle (2), cubic B-spline (3), Catmull-Rom (4) and Mitchell
// (5).
inline double RefKernel(int filter, double x, double s)
{
    x = std::fabs(x);
    auto mitchell = [](double t) {
        if (t < 1)
            return (21 * t * t * t - 36 * t * t + 16) / 18;
        if (t < 2)
            return (-7 * t * t * t + 36 * t * t - 60 * t + 32) / 18;
        return 0.0;
    };
    switch (filter)
    {
    case 1:
        // A unit box blurred by a pixel of width s. With s = 0.5 it is 1 up to 0.25, 0 from 0.75
        // on, and 0.5 at distance 0.5.
        if (x >= s / 2 + 0.5)
            return 0;
        if (x <= 0.5 - s / 2)
            return 1;
        return (s / 2 + 0.5 - x) / s;
    case 2: return x <= 1 ? 1 - x : 0;
    case 3: return x < 1 ? (3 * x * x * x - 6 * x * x + 4) / 6 : x < 2 ? (-x * x * x + 6 * x * x - 12 * x + 8) / 6 : 0;
    case 4: return x < 1 ? 1 - x * x * (2.5 - 1.5 * x) : x < 2 ? 2 - x * (x * (0.5 * x - 2.5) + 4) : 0;
    case 5: return mitchell(x);
    // Lifting Mitchell by 2/27 over its width of 4 adds 8/27 to an area of 1, so 27/35 brings the
    // area back to 1.
    default: return x < 2 ? (mitchell(x) + 2.0 / 27) * 27 / 35 : 0;
    }
}

inline int RefEdge(int p, int n, int edge)
{
    if (p >= 0 && p < n)
        return p;
    if (edge == 1)
        return p < 0 ? 0 : n - 1;
    if (edge == 2)
        return p < 0 ? (-p < n ? -p : n - 1) : (p < 2 * n ? 2 * n - p - 1 : 0);
    // The remainder of a negative p is negative in C++, hence the added n: for n = 4, -1 becomes
    // 3.
    if (edge == 3)
        return ((p % n) + n) % n;
    return -1;
}

// Weights of every output pixel over virtual input indices, normalised to sum 1.
inline std::vector<std::vector<std::pair<int, double>>> RefWeights(int in, int out, int filter)
{
    const double s = double(out) / in;
    const bool enlarge = s > 1;
    if (filter == 0)
        filter = enlarge ? 4 : 5;
    std::vector<std::vector<std::pair<int, double>>> result{size_t(out)};
    for (int i = 0; i < out; ++i)
    {
        double sum = 0;
        // The kernels reach at most 2 output pixels when shrinking, which is no more than 2 * in
        // input pixels, so this window covers them all.
        for (int j = -3 * in - 8; j < 4 * in + 8; ++j)
        {
            // Enlarging measures in input pixels, shrinking in output pixels. Halving puts input 0
            // at 0.25 and output 0 at 0.5, a distance of 0.25.
            const double w = enlarge ? RefKernel(filter, (i + 0.5) / s - (j + 0.5), 1 / s)
                                     : RefKernel(filter, (j + 0.5) * s - (i + 0.5), s) * s;
            if (w != 0)
                result[size_t(i)].push_back({j, w}), sum += w;
        }
        // The sum includes indices outside the image, so samples that read as zero there darken
        // the border.
        for (auto& p : result[size_t(i)])
            p.second /= sum;
    }
    return result;
}

// Tests fill this by position, so field order matters. An alpha of -1 means no alpha channel; flag
// bit 0 turns alpha weighting off, and bit 1 makes alpha follow the sRGB coding too.
struct Params
{
    int inW, inH, outW, outH, filter, edge, type, channels, alpha, flags, srgb;
};

inline double ToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double ToSRGB(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// The reference result as doubles in the output's element scale (0..255 for 8-bit, raw floats).
inline std::vector<double> Reference(const Params& p, const std::vector<double>& input)
{
    const int c = p.channels;
    int flags = p.flags;
    if (p.alpha < 0)
        flags |= 3;
    auto coded = [&](int ch) { return p.srgb && (ch != p.alpha || (flags & 2)); };
    // Decode to premultiplied linear values.
    std::vector<double> decoded(input.size());
    for (size_t px = 0; px < input.size() / size_t(c); ++px)
    {
        double* d = &decoded[px * size_t(c)];
        for (int ch = 0; ch < c; ++ch)
        {
            double v = input[px * size_t(c) + size_t(ch)];
            if (p.type == 0)
                v /= 255;
            d[ch] = coded(ch) ? ToLinear(v) : v;
        }
        if (!(flags & 1))
        {
            // The tiny alpha lets a fully transparent pixel's colour survive the multiply here and
            // the divide later; type 3 goes without it.
            if (p.type != 3)
                d[p.alpha] += std::ldexp(1.0, -80);
            for (int ch = 0; ch < c; ++ch)
                if (ch != p.alpha)
                    d[ch] *= d[p.alpha];
        }
    }
    const auto hw = RefWeights(p.inW, p.outW, p.filter);
    const auto vw = RefWeights(p.inH, p.outH, p.filter);
    auto at = [&](int x, int y, int ch) {
        const int rx = RefEdge(x, p.inW, p.edge), ry = RefEdge(y, p.inH, p.edge);
        if (rx < 0 || ry < 0)
            return 0.0;
        return decoded[(size_t(ry) * size_t(p.inW) + size_t(rx)) * size_t(c) + size_t(ch)];
    };
    std::vector<double> out(size_t(p.outW) * size_t(p.outH) * size_t(c));
    for (int oy = 0; oy < p.outH; ++oy)
        for (int ox = 0; ox < p.outW; ++ox)
        {
            // Room for eight channels, so p.channels must not exceed 8.
            double v[8] = {};
            for (auto [y, wy] : vw[size_t(oy)])
                for (auto [x, wx] : hw[size_t(ox)])
                    for (int ch = 0; ch < c; ++ch)
                        v[ch] += wx * wy * at(x, y, ch);
            const double alpha = v[std::max(p.alpha, 0)];
            for (int ch = 0; ch < c; ++ch)
            {
                double e = v[ch];
                if (!(flags & 1) && ch != p.alpha)
                    e = alpha != 0 ? e / alpha : 0;
                if (p.type == 0)
                {
                    e = std::clamp(e, 0.0, 1.0);
                    // The lower bound encodes to about 0.4 of 255, which still rounds to 0.
                    if (coded(ch))
                        e = ToSRGB(std::clamp(e, std::ldexp(1.0, -13), 1 - std::ldexp(1.0, -24)));
                    e *= 255;
                }
                else if (coded(ch))
                    e = ToSRGB(e);
                out[(size_t(oy) * size_t(p.outW) + size_t(ox)) * size_t(c) + size_t(ch)] = e;
            }
        }
    return out;
}

}  // namespace resample_reference
