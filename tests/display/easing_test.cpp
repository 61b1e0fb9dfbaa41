/*
 * Checks easeValue(curve, t, b, c, d) against double-precision reference curves of the progress x
 * = t / d, expecting b + c * unit(x). Each curve number is tried at the start, the quarters and
 * the end of a rising and a falling play. Further tests check that the expo and elastic curves hit
 * their ends exactly, that unknown numbers act as linear, and that easeFromName matches names
 * exactly and falls back to EASE_LINEAR.
 */
#include "display/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace velorin {
namespace {

// Each curve written independently of the engine's form: as a function of the progress x = t / d
// from 0 to 1, with the textbook constants in double precision. The engine's single-precision
// constants move values by well under 1e-5 of the distance.
using Unit = std::function<double(double)>;

constexpr double kPi = 3.14159265358979323846;

double bounceOutUnit(double x) {
    const double n = 7.5625;
    const double e = 2.75;
    if (x < 1 / e) return n * x * x;
    if (x < 2 / e) return n * (x - 1.5 / e) * (x - 1.5 / e) + 0.75;
    if (x < 2.5 / e) return n * (x - 2.25 / e) * (x - 2.25 / e) + 0.9375;
    return n * (x - 2.625 / e) * (x - 2.625 / e) + 0.984375;
}

Unit powerIn(int n) {
    return [n](double x) { return std::pow(x, n); };
}
Unit powerOut(int n) {
    return [n](double x) { return 1 - std::pow(1 - x, n); };
}
// Both halves meet at the midpoint. For n = 2 and x = 0.5, the first half gives 2 * 0.25 = 0.5 and
// the second gives 1 - 1 / 2 = 0.5.
Unit powerInOut(int n) {
    return [n](double x) {
        return x < 0.5 ? std::pow(2, n - 1) * std::pow(x, n) : 1 - std::pow(2 - 2 * x, n) / 2;
    };
}

// number is what easeValue takes, and name is what easeFromName must turn into that number.
struct Curve {
    int number;
    const char* name;
    Unit unit;
};

const Curve kCurves[] = {
    {0, "linear", [](double x) { return x; }},
    {1, "easein_quad", powerIn(2)},
    {2, "easeout_quad", powerOut(2)},
    {3, "easeinout_quad", powerInOut(2)},
    {4, "easein_cubic", powerIn(3)},
    {5, "easeout_cubic", powerOut(3)},
    {6, "easeinout_cubic", powerInOut(3)},
    {7, "easein_quart", powerIn(4)},
    {8, "easeout_quart", powerOut(4)},
    {9, "easeinout_quart", powerInOut(4)},
    {10, "easein_quint", powerIn(5)},
    {11, "easeout_quint", powerOut(5)},
    {12, "easeinout_quint", powerInOut(5)},
    {13, "easein_expo", [](double x) { return x == 0 ? 0 : std::pow(2, 10 * x - 10); }},
    {14, "easeout_expo", [](double x) { return x == 1 ? 1 : 1 - std::pow(2, -10 * x); }},
    {15, "easeinout_expo",
     [](double x) {
         // Pinned because the formula alone gives 2^-10, not 0, at x = 0, and likewise misses 1 at
         // x = 1.
         if (x == 0 || x == 1) return x;
         return x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2;
     }},
    {16, "easein_circ", [](double x) { return 1 - std::sqrt(1 - x * x); }},
    {17, "easeout_circ", [](double x) { return std::sqrt(1 - (x - 1) * (x - 1)); }},
    {18, "easeinout_circ",
     [](double x) {
         return x < 0.5 ? (1 - std::sqrt(1 - 4 * x * x)) / 2
                        : (std::sqrt(1 - (2 - 2 * x) * (2 - 2 * x)) + 1) / 2;
     }},
    {19, "easein_sine", [](double x) { return 1 - std::cos(x * kPi / 2); }},
    {20, "easeout_sine", [](double x) { return std::sin(x * kPi / 2); }},
    {21, "easeinout_sine", [](double x) { return (1 - std::cos(kPi * x)) / 2; }},
    {22, "easein_back",
     [](double x) {
         const double s = 1.70158;
         return (s + 1) * x * x * x - s * x * x;
     }},
    {23, "easeout_back",
     [](double x) {
         const double s = 1.70158;
         return 1 + (s + 1) * std::pow(x - 1, 3) + s * std::pow(x - 1, 2);
     }},
    {24, "easeinout_back",
     [](double x) {
         // The in-out curve uses a larger constant than the in and out curves.
         const double s = 1.70158 * 1.525;
         if (x < 0.5) return std::pow(2 * x, 2) * ((s + 1) * 2 * x - s) / 2;
         return (std::pow(2 * x - 2, 2) * ((s + 1) * (2 * x - 2) + s) + 2) / 2;
     }},
    {25, "easein_elastic",
     [](double x) {
         // Pinned like the expo curves: the formula alone does not hit 0 and 1 exactly.
         if (x == 0 || x == 1) return x;
         return -std::pow(2, 10 * x - 10) * std::sin((10 * x - 10.75) * (2 * kPi / 3));
     }},
    {26, "easeout_elastic",
     [](double x) {
         if (x == 0 || x == 1) return x;
         return std::pow(2, -10 * x) * std::sin((10 * x - 0.75) * (2 * kPi / 3)) + 1;
     }},
    {27, "easeinout_elastic",
     [](double x) {
         if (x == 0 || x == 1) return x;
         const double k = 2 * kPi / 4.5;
         if (x < 0.5) return -(std::pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * k)) / 2;
         return std::pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * k) / 2 + 1;
     }},
    {28, "easein_bounce", [](double x) { return 1 - bounceOutUnit(1 - x); }},
    {29, "easeout_bounce", bounceOutUnit},
    {30, "easeinout_bounce",
     [](double x) {
         return x < 0.5 ? (1 - bounceOutUnit(1 - 2 * x)) / 2 : (1 + bounceOutUnit(2 * x - 1)) / 2;
     }},
};

// The start, the end, the midpoint (where every in-out curve changes branch) and a point inside
// each half, for a rising and a falling play.
TEST(Easing, EveryCurveMatchesItsDefinition) {
    struct Play {
        double b, c, d;
    };
    // b is the start, c the change and d the duration. The second play falls, so negative changes
    // are covered.
    const Play plays[] = {{-20, 1000, 800}, {300, -250, 1000}};
    const double fractions[] = {0, 0.25, 0.5, 0.75, 1};
    for (const Curve& curve : kCurves) {
        for (const Play& play : plays) {
            for (double f : fractions) {
                const double t = f * play.d;
                const double expected = play.b + play.c * curve.unit(f);
                // The tolerance scales with |c|, so both plays allow the same fraction of their
                // distance.
                EXPECT_NEAR(easeValue(curve.number, t, play.b, play.c, play.d), expected,
                            1e-5 * std::fabs(play.c))
                    << curve.name << " t=" << t << " b=" << play.b << " c=" << play.c;
            }
        }
    }
}

// The curves that pin their ends do so exactly, so a finished play never shows an off-by-one.
TEST(Easing, PinnedEndsAreExact) {
    for (int curve : {13, 14, 15, 25, 26, 27}) {
        // t = 0 must give b = 7 exactly, and t = d must give b + c = 107 exactly.
        EXPECT_EQ(easeValue(curve, 0, 7, 100, 300), 7) << curve;
        EXPECT_EQ(easeValue(curve, 300, 7, 100, 300), 107) << curve;
    }
}

TEST(Easing, NumbersOutsideTheTableAreLinear) {
    for (int curve : {-1, 31, 1000}) {
        // Linear fallback: 10 + 100 * 250 / 1000 = 35.
        EXPECT_DOUBLE_EQ(easeValue(curve, 250, 10, 100, 1000), 35) << curve;
    }
}

TEST(Easing, NamesGiveTheirNumbers) {
    for (const Curve& curve : kCurves) {
        // "linear" is checked below with the names that fall back to EASE_LINEAR.
        if (curve.number == 0) continue;
        EXPECT_EQ(easeFromName(curve.name), curve.number) << curve.name;
    }
    // Matching is exact: an empty name, upper case, a trailing space or a prefix all fall back to
    // linear.
    for (const char* other : {"", "linear", "EASEIN_QUAD", "easein_quad ", "easein"}) {
        EXPECT_EQ(easeFromName(other), EASE_LINEAR) << other;
    }
}

}  // namespace
}  // namespace velorin
