/*
 * Provides the arithmetic for layout, hit testing and colours as plain values that are copied
 * freely. Matrix carries Vec2 points from one space to another and its inverse brings them back,
 * after which Rect can test them in local coordinates. Apart from Inverse(), the operations do not
 * check their input, so divisors, corner order and blend factors are up to the caller. Equality
 * compares the floats exactly, with no tolerance.
 */
#pragma once
// Small value types for positions, colours, rectangles and 2D affine transforms.

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    // Component-wise product and quotient.
    constexpr Vec2 Scale(Vec2 o) const { return {x * o.x, y * o.y}; }
    // Every component of o must be non-zero for a finite result.
    constexpr Vec2 Divide(Vec2 o) const { return {x / o.x, y / o.y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
    // t is not clamped: from 0 to 10, t = 1.5 gives 15.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed where a Vec3 is expected, with z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0.0f) : x(v.x), y(v.y), z(z_) {}

    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

// Linear colour channels in 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    static constexpr Color FromRGBA8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        // Divides by 255 so that 0 and 255 map to exactly 0 and 1; 51 becomes 0.2.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    // Replaces alpha instead of multiplying it, so 0.5 on a half-transparent colour stays 0.5.
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr bool operator==(const Color&) const = default;
};

// An axis-aligned rectangle: (x, y) is the corner with the smallest coordinates.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + w; }
    constexpr float yMax() const { return y + h; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + w, y + h}; }
    constexpr Vec2 size() const { return {w, h}; }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    // Edges included, like a hit test on the rectangle's border.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    constexpr bool Overlaps(const Rect& o) const {
        // Shared edges count: x ranges 0..10 and 10..20 overlap when the y ranges do.
        return o.x <= x + w && x <= o.x + o.w && o.y <= y + h && y <= o.y + o.h;
    }
    static constexpr Rect FromMinMax(Vec2 lo, Vec2 hi) {
        // lo must not exceed hi on either axis; otherwise the size is negative and Contains() is
        // false for every point.
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    constexpr bool operator==(const Rect&) const = default;
};

// A 2D affine transform:  x' = a*x + c*y + tx,  y' = b*x + d*y + ty.
struct Matrix {
    // The columns (a, b) and (c, d) are the images of the x and y axes; the default is the
    // identity.
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static constexpr Matrix Identity() { return {}; }
    static constexpr Matrix Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Matrix Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Counter-clockwise by `degrees` (y up).
    static Matrix Rotation(float degrees);
    // Translate * Rotate * Scale: scale first, then rotate, then move.
    static Matrix TRS(Vec2 translation, float degrees, Vec2 scale);

    // (this * o) applies o first, then this.
    constexpr Matrix operator*(const Matrix& o) const {
        // Translate({10, 0}) * Scaling({2, 2}) takes (1, 1) to (12, 2); the other way round the
        // offset is scaled as well and the result is (22, 2).
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // The signed area factor: 6 for a scale of (2, 3), negative when one axis is mirrored, 0 when
    // the plane collapses.
    constexpr float Determinant() const { return a * d - b * c; }
    // False (and *out untouched) when the transform collapses the plane (a zero scale).
    bool Inverse(Matrix* out) const;
    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A direction: no translation.
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The image of the origin, which for a node's matrix is its pivot point.
    constexpr Vec2 Translation() const { return {tx, ty}; }
};

inline constexpr float kPi = 3.14159265358979323846f;

}  // namespace engine
