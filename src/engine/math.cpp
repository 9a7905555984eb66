/*
 * Builds rotation and translate-rotate-scale matrices from angles in degrees, and inverts
 * matrices.
 */
#include "engine/math.h"

namespace engine {

Matrix Matrix::Rotation(float degrees) {
    float r = degrees * kPi / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {c, s, -s, c, 0.0f, 0.0f};
}

Matrix Matrix::TRS(Vec2 t, float degrees, Vec2 scale) {
    if (degrees == 0.0f) return {scale.x, 0.0f, 0.0f, scale.y, t.x, t.y};
    float r = degrees * kPi / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {c * scale.x, s * scale.x, -s * scale.y, c * scale.y, t.x, t.y};
}

bool Matrix::Inverse(Matrix* out) const {
    float det = Determinant();
    // A uniform scale of 1e-7 gives a determinant of about 1e-14 and counts as collapsed; the test
    // also keeps the divisions below away from zero.
    if (std::fabs(det) < 1e-12f) return false;
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    *out = {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    return true;
}

}  // namespace engine
