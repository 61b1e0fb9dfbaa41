#pragma once
// The easing curves of the tweens. Each gives the value at time t of a play that starts at b, moves
// by c and lasts d (all in double precision); the constants are the single-precision values the
// curves have always used, so eased values truncate to the same integers.
#include <string_view>

namespace velorin {

// Curve numbers, as scripts name them in "ease" (easeFromName).
enum : int {
    EASE_LINEAR = 0,
    EASE_IN_QUAD,
    EASE_OUT_QUAD,
    EASE_INOUT_QUAD,
    EASE_IN_CUBIC,
    EASE_OUT_CUBIC,
    EASE_INOUT_CUBIC,
    EASE_IN_QUART,
    EASE_OUT_QUART,
    EASE_INOUT_QUART,
    EASE_IN_QUINT,
    EASE_OUT_QUINT,
    EASE_INOUT_QUINT,
    EASE_IN_EXPO,
    EASE_OUT_EXPO,
    EASE_INOUT_EXPO,
    EASE_IN_CIRC,
    EASE_OUT_CIRC,
    EASE_INOUT_CIRC,
    EASE_IN_SINE,
    EASE_OUT_SINE,
    EASE_INOUT_SINE,
    EASE_IN_BACK,
    EASE_OUT_BACK,
    EASE_INOUT_BACK,
    EASE_IN_ELASTIC,
    EASE_OUT_ELASTIC,
    EASE_INOUT_ELASTIC,
    EASE_IN_BOUNCE,
    EASE_OUT_BOUNCE,
    EASE_INOUT_BOUNCE,
    EASE_COUNT
};

// The value of curve `curve` at time t (0 <= t <= d, d > 0); a number outside 1 to 30 is linear.
double easeValue(int curve, double t, double b, double c, double d);

// The curve number of a script's ease name ("easein_quad" ... "easeinout_bounce"); any other text is
// linear (0).
int easeFromName(std::string_view name);

}  // namespace velorin
