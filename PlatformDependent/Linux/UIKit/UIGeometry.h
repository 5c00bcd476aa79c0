#pragma once
// The geometry records of the application layer's views: points, sizes, rectangles in points
// (double precision, as the phone's 64-bit frameworks keep them), edge insets and the 2-D affine
// transform [a b 0; c d 0; tx ty 1] that maps (x, y) to (a x + c y + tx, b x + d y + ty).
// Plain values; any thread.

#include <cmath>

using CGFloat = double;

struct CGPoint
{
    CGFloat x = 0;
    CGFloat y = 0;
};

struct CGSize
{
    CGFloat width = 0;
    CGFloat height = 0;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
};

inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

inline bool operator==(const CGSize& a, const CGSize& b)
{
    return a.width == b.width && a.height == b.height;
}

struct UIEdgeInsets
{
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
};

inline bool operator==(const UIEdgeInsets& a, const UIEdgeInsets& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

struct CGAffineTransform
{
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    const CGFloat cosine = std::cos(angle);
    const CGFloat sine = std::sin(angle);
    return CGAffineTransform{cosine, sine, -sine, cosine, 0, 0};
}

// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,         t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,         t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The inverse; a singular transform comes back unchanged.
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const CGFloat determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0)
        return t;
    CGAffineTransform inverse;
    inverse.a = t.d / determinant;
    inverse.b = -t.b / determinant;
    inverse.c = -t.c / determinant;
    inverse.d = t.a / determinant;
    inverse.tx = (t.c * t.ty - t.d * t.tx) / determinant;
    inverse.ty = (t.b * t.tx - t.a * t.ty) / determinant;
    return inverse;
}
