/*
 * Evaluates the tween easing curves in double precision and maps script ease names to curve
 * numbers. easeValue sends a curve number to one of the in, out or in-out helpers and falls back
 * to linear. easeFromName looks a name up in a table indexed by the same numbers. The power curves
 * share one set of helpers parameterised by exponent. Each in-out form runs an in curve over the
 * first half of d and a mirrored out curve over the second.
 */
#include "display/easing.h"

#include <cmath>

namespace velorin {

namespace {

// Single-precision constants in double arithmetic.
constexpr double kHalfPi = 1.5707964f;
constexpr double kPi = 3.1415927f;
constexpr double kTwoPi = 6.2831855f;
constexpr double kBackOvershoot = 1.70158f;
constexpr double kBackInOutFactor = 1.525f;
constexpr double kElasticPeriod = 0.3f;
constexpr double kElasticInOutPeriod = 0.45f;
// Bounce: segment ends at 1, 2 and 2.5 over 2.75 and segment centres at 1.5, 2.25 and 2.625 over 2.75.
constexpr double kBounceEnd1 = 0.36363637f;
constexpr double kBounceEnd2 = 0.72727275f;
constexpr double kBounceEnd3 = 0.90909094f;
constexpr double kBounceMid2 = 0.54545456f;
constexpr double kBounceMid3 = 0.8181818f;
constexpr double kBounceMid4 = 0.95454544f;
constexpr double kBounceScale = 7.5625;

// Multiplies x by itself n - 1 times, so powi(x, 3) is x * x * x; the curves only pass n from 2 to
// 5.
double powi(double x, int n) {
    double r = x;
    for (int i = 1; i < n; ++i) r = r * x;
    return r;
}

// The power curves (quad to quint) differ only in the exponent n.
double powerIn(int n, double t, double b, double c, double d) { return c * powi(t / d, n) + b; }

// Example with n = 3 at half time: v = -0.5 and v³ = -0.125, so the value is b + 0.875c.
double powerOut(int n, double t, double b, double c, double d) {
    const double v = t / d - 1;
    // Even powers approach from above, odd ones from below.
    if (n % 2 == 0) return -c * (powi(v, n) - 1) + b;
    return c * (powi(v, n) + 1) + b;
}

// u runs from 0 to 2 over the play, and the first half is the in curve at half amplitude. For n =
// 2 the second half is a quadratic in u - 1: u = 1 gives b + c/2 and u = 2 gives b + c, so the
// halves join.
double powerInOut(int n, double t, double b, double c, double d) {
    double u = t / (d / 2);
    if (u < 1) return c / 2 * powi(u, n) + b;
    if (n == 2) {
        u = u - 1;
        return -c / 2 * (u * (u - 2) - 1) + b;
    }
    // For the other powers u - 2 runs from -1 to 0; with n = 3, u = 1 gives c/2 · (-1 + 2) = c/2
    // and u = 2 gives c.
    u = u - 2;
    if (n % 2 == 0) return -c / 2 * (powi(u, n) - 2) + b;
    return c / 2 * (powi(u, n) + 2) + b;
}

double expoIn(double t, double b, double c, double d) {
    // The formula alone gives c · 2^-10, about 0.001c, at t = 0, so the start is pinned to b
    // exactly.
    return t == 0 ? b : c * std::pow(2.0, 10 * (t / d - 1)) + b;
}

double expoOut(double t, double b, double c, double d) {
    // The formula alone stops at c · (1 - 2^-10) at t = d, so the end is pinned to b + c.
    return t == d ? b + c : c * (1 - std::pow(2.0, -10 * t / d)) + b;
}

double expoInOut(double t, double b, double c, double d) {
    if (t == 0) return b;
    if (t == d) return b + c;
    const double u = t / (d / 2);
    if (u < 1) return c / 2 * std::pow(2.0, 10 * (u - 1)) + b;
    return c / 2 * (2 - std::pow(2.0, -10 * (u - 1))) + b;
}

double circIn(double t, double b, double c, double d) {
    const double v = t / d;
    // Relies on 0 <= t <= d so that the root's argument stays non-negative.
    return -c * (std::sqrt(1 - v * v) - 1) + b;
}

double circOut(double t, double b, double c, double d) {
    const double v = t / d - 1;
    return c * std::sqrt(1 - v * v) + b;
}

double circInOut(double t, double b, double c, double d) {
    double u = t / (d / 2);
    if (u < 1) return -c / 2 * (std::sqrt(1 - u * u) - 1) + b;
    u = u - 2;
    return c / 2 * (std::sqrt(1 - u * u) + 1) + b;
}

double sineIn(double t, double b, double c, double d) { return -c * std::cos(t / d * kHalfPi) + c + b; }

double sineOut(double t, double b, double c, double d) { return c * std::sin(t / d * kHalfPi) + b; }

double sineInOut(double t, double b, double c, double d) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }

double backIn(double t, double b, double c, double d) {
    const double s = kBackOvershoot;
    const double v = t / d;
    // At v = 1 the factor (s + 1)v - s is 1, giving b + c; for small v it is negative, so the
    // value first dips below b.
    return c * v * v * ((s + 1) * v - s) + b;
}

double backOut(double t, double b, double c, double d) {
    const double s = kBackOvershoot;
    const double v = t / d - 1;
    return c * (v * v * ((s + 1) * v + s) + 1) + b;
}

double backInOut(double t, double b, double c, double d) {
    // The in-out form uses a larger overshoot, the product of the two constants.
    const double s = kBackOvershoot * kBackInOutFactor;
    double u = t / (d / 2);
    if (u < 1) return c / 2 * (u * u * ((s + 1) * u - s)) + b;
    u = u - 2;
    return c / 2 * (u * u * ((s + 1) * u + s) + 2) + b;
}

double elasticIn(double t, double b, double c, double d) {
    if (t == 0) return b;
    if (t / d == 1) return b + c;
    const double p = d * kElasticPeriod;
    const double k = p / 4;
    const double v = t / d - 1;
    return -(c * std::pow(2.0, 10 * v) * std::sin((v * d - k) * kTwoPi / p)) + b;
}

double elasticOut(double t, double b, double c, double d) {
    if (t == 0) return b;
    if (t / d == 1) return b + c;
    // The oscillation period is 0.3 of the duration, with a phase shift of a quarter period. At v
    // = 0 the sine is sin(-π/2) = -1, so the value is -c + c + b = b.
    const double p = d * kElasticPeriod;
    const double k = p / 4;
    const double v = t / d;
    return c * std::pow(2.0, -10 * v) * std::sin((v * d - k) * kTwoPi / p) + c + b;
}

double elasticInOut(double t, double b, double c, double d) {
    if (t == 0) return b;
    const double u = t / (d / 2);
    // u == 2 is the end of the play. Both halves use a longer period than elasticIn and
    // elasticOut, each at half amplitude.
    if (u == 2) return b + c;
    const double p = d * kElasticInOutPeriod;
    const double k = p / 4;
    const double v = u - 1;
    if (u < 1) return -0.5 * (c * std::pow(2.0, 10 * v) * std::sin((v * d - k) * kTwoPi / p)) + b;
    return c * std::pow(2.0, -10 * v) * std::sin((v * d - k) * kTwoPi / p) * 0.5 + c + b;
}

double bounceOut(double t, double b, double c, double d) {
    double r = t / d;
    // Each later segment is a parabola of the same curvature centred on a segment midpoint. At r =
    // kBounceEnd1 this first one reaches 7.5625 · 0.3636² ≈ 1, that is b + c, which is where the
    // second segment starts.
    if (r < kBounceEnd1) return c * (kBounceScale * r * r) + b;
    if (r < kBounceEnd2) {
        r = r - kBounceMid2;
        return c * (kBounceScale * r * r + 0.75) + b;
    }
    if (r < kBounceEnd3) {
        r = r - kBounceMid3;
        return c * (kBounceScale * r * r + 0.9375) + b;
    }
    r = r - kBounceMid4;
    return c * (kBounceScale * r * r + 0.984375) + b;
}

// Mirrors bounceOut in time and value: at t = 0 bounceOut(d) is c, so the result is b.
double bounceIn(double t, double b, double c, double d) { return c - bounceOut(d - t, 0, c, d) + b; }

double bounceInOut(double t, double b, double c, double d) {
    // Each half runs the full curve at double speed over half the change; the second half is
    // offset by c/2.
    if (t < d / 2) return bounceIn(t * 2, 0, c, d) * 0.5 + b;
    return bounceOut(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

// Indexed by curve number, so the order must match the enum; entry 0 pairs with linear.
constexpr std::string_view kEaseNames[EASE_COUNT] = {
    "",
    "easein_quad",
    "easeout_quad",
    "easeinout_quad",
    "easein_cubic",
    "easeout_cubic",
    "easeinout_cubic",
    "easein_quart",
    "easeout_quart",
    "easeinout_quart",
    "easein_quint",
    "easeout_quint",
    "easeinout_quint",
    "easein_expo",
    "easeout_expo",
    "easeinout_expo",
    "easein_circ",
    "easeout_circ",
    "easeinout_circ",
    "easein_sine",
    "easeout_sine",
    "easeinout_sine",
    "easein_back",
    "easeout_back",
    "easeinout_back",
    "easein_elastic",
    "easeout_elastic",
    "easeinout_elastic",
    "easein_bounce",
    "easeout_bounce",
    "easeinout_bounce",
};

}  // namespace

double easeValue(int curve, double t, double b, double c, double d) {
    switch (curve) {
        case EASE_IN_QUAD:
            return powerIn(2, t, b, c, d);
        case EASE_OUT_QUAD:
            // The quadratic out curve is expanded inline; at t/d = 0.5 it gives -c · 0.5 · (-1.5)
            // + b = b + 0.75c.
            return -c * (t / d) * (t / d - 2) + b;
        case EASE_INOUT_QUAD:
            return powerInOut(2, t, b, c, d);
        case EASE_IN_CUBIC:
            return powerIn(3, t, b, c, d);
        case EASE_OUT_CUBIC:
            return powerOut(3, t, b, c, d);
        case EASE_INOUT_CUBIC:
            return powerInOut(3, t, b, c, d);
        case EASE_IN_QUART:
            return powerIn(4, t, b, c, d);
        case EASE_OUT_QUART:
            return powerOut(4, t, b, c, d);
        case EASE_INOUT_QUART:
            return powerInOut(4, t, b, c, d);
        case EASE_IN_QUINT:
            return powerIn(5, t, b, c, d);
        case EASE_OUT_QUINT:
            return powerOut(5, t, b, c, d);
        case EASE_INOUT_QUINT:
            return powerInOut(5, t, b, c, d);
        case EASE_IN_EXPO:
            return expoIn(t, b, c, d);
        case EASE_OUT_EXPO:
            return expoOut(t, b, c, d);
        case EASE_INOUT_EXPO:
            return expoInOut(t, b, c, d);
        case EASE_IN_CIRC:
            return circIn(t, b, c, d);
        case EASE_OUT_CIRC:
            return circOut(t, b, c, d);
        case EASE_INOUT_CIRC:
            return circInOut(t, b, c, d);
        case EASE_IN_SINE:
            return sineIn(t, b, c, d);
        case EASE_OUT_SINE:
            return sineOut(t, b, c, d);
        case EASE_INOUT_SINE:
            return sineInOut(t, b, c, d);
        case EASE_IN_BACK:
            return backIn(t, b, c, d);
        case EASE_OUT_BACK:
            return backOut(t, b, c, d);
        case EASE_INOUT_BACK:
            return backInOut(t, b, c, d);
        case EASE_IN_ELASTIC:
            return elasticIn(t, b, c, d);
        case EASE_OUT_ELASTIC:
            return elasticOut(t, b, c, d);
        case EASE_INOUT_ELASTIC:
            return elasticInOut(t, b, c, d);
        case EASE_IN_BOUNCE:
            return bounceIn(t, b, c, d);
        case EASE_OUT_BOUNCE:
            return bounceOut(t, b, c, d);
        case EASE_INOUT_BOUNCE:
            return bounceInOut(t, b, c, d);
        default:
            // Also the curve for EASE_LINEAR itself.
            return c * t / d + b;
    }
}

int easeFromName(std::string_view name) {
    // Starting at 1 means entry 0 is never compared; an unmatched name, empty or not, yields
    // linear.
    for (int i = 1; i < EASE_COUNT; ++i) {
        if (kEaseNames[i] == name) return i;
    }
    return EASE_LINEAR;
}

}  // namespace velorin
