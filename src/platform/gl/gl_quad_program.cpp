#include "platform/gl/gl_quad_program.h"

namespace velorin::platform::detail {

// The quad covers a rectangle of target pixels; corners come from the vertex number, so no vertex
// data is kept.
const char* const kQuadVertexSource = R"(#version 330 core
uniform vec4 rect;
uniform vec2 targetSize;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 pixel = mix(rect.xy, rect.zw, corner);
    gl_Position = vec4(pixel / targetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Works in the software renderer's integer terms throughout: the texel a pixel reads, the bilinear
// weights of the fraction in 1/256 steps, the byte sums, the mask ramp, the colour-key comparison and
// the blend of each layer mode (straight colour and alpha on targets with alpha), so that frames
// match the software renderer's.
const char* const kQuadFragmentSource = R"(#version 330 core
uniform sampler2D source;
uniform sampler2D mask;
uniform sampler2D destination;
uniform ivec4 bounds;
uniform ivec2 origin;
uniform ivec2 start;
uniform ivec2 colStep;
uniform ivec2 rowStep;
uniform int flags;
uniform int mode;
uniform int maskLow;
uniform int maskHigh;
uniform float maskStep;
uniform int key;
uniform int opacity;
out vec4 colour;

const int OPAQUE = 1, CARRIES_ALPHA = 2, FILTERED = 4, MASKED = 8, RAMP = 16, COLOR_KEY = 32,
          MASK_ALPHA = 64, TARGET_ALPHA = 128, COPY = 256;
const int NORMAL = 0, ADD = 1, MULTIPLY = 2, SCREEN = 3;

ivec4 texel(ivec2 p) {
    ivec4 v = ivec4(round(texelFetch(source, p, 0) * 255.0));
    if ((flags & OPAQUE) != 0) v.a = 255;
    return v;
}

int level(ivec2 p) {
    vec4 t = texelFetch(mask, p, 0);
    int m = int(round(((flags & MASK_ALPHA) != 0 ? t.a : t.r) * 255.0));
    if ((flags & RAMP) == 0) return m;
    if (m <= maskLow) return 255;
    if (m < maskHigh) return int(clamp(floor(float(maskHigh - m) * maskStep), 0.0, 255.0));
    return 0;
}

int weigh(ivec4 w, int a, int b, int c, int d) {
    return ((a * w.x) >> 8) + ((b * w.y) >> 8) + ((c * w.z) >> 8) + ((d * w.w) >> 8);
}

int sat(int x) { return min(x, 255); }

// The picture's pixel at this target pixel, straight colour and alpha; inside is false where it
// reads nothing.
ivec4 sample(out bool inside) {
    ivec2 f = ivec2(gl_FragCoord.xy) - origin;
    ivec2 fixedP = start + f.x * colStep + f.y * rowStep;
    ivec2 s = fixedP >> 16;
    inside = s.x >= bounds.x && s.x <= bounds.z && s.y >= bounds.y && s.y <= bounds.w;
    if (!inside) return ivec4(0);
    ivec3 rgb;
    int alpha;
    if ((flags & FILTERED) != 0 && s.x + 1 <= bounds.z && s.y + 1 <= bounds.w) {
        int fx = (fixedP.x >> 8) & 255;
        int fy = (fixedP.y >> 8) & 255;
        ivec4 w = ivec4((((255 - fx) * (256 - fy)) >> 8) + 1, ((fx * (256 - fy)) >> 8) + 1,
                        (((255 - fx) * (fy + 1)) >> 8) + 1, ((fx * (fy + 1)) >> 8) + 1);
        ivec4 a = texel(s), b = texel(s + ivec2(1, 0)), c = texel(s + ivec2(0, 1)), d = texel(s + ivec2(1, 1));
        rgb = ivec3(weigh(w, a.r, b.r, c.r, d.r), weigh(w, a.g, b.g, c.g, d.g), weigh(w, a.b, b.b, c.b, d.b)) & 255;
        alpha = (flags & OPAQUE) != 0 ? 255 : weigh(w, a.a, b.a, c.a, d.a) & 255;
        if ((flags & MASKED) != 0) {
            int m = weigh(w, level(s), level(s + ivec2(1, 0)), level(s + ivec2(0, 1)), level(s + ivec2(1, 1)));
            alpha = (alpha * (m + 1)) >> 8;
        }
    } else {
        ivec4 a = texel(s);
        rgb = a.rgb;
        alpha = a.a;
        if ((flags & MASKED) != 0) alpha = (alpha * (level(s) + 1)) >> 8;
    }
    return ivec4(rgb, alpha);
}

// Every result below is the software renderer's arithmetic, byte for byte, from a copy of the
// destination where the result depends on it.
ivec4 destinationPixel() { return ivec4(round(texelFetch(destination, ivec2(gl_FragCoord.xy), 0) * 255.0)); }

// Onto a target without alpha; its fourth byte is left alone.
vec4 ontoOpaque(ivec4 src, bool alphaImage, bool keyed) {
    if (alphaImage && src.a == 0) discard;
    bool withOpacity = opacity < 255;
    if (!withOpacity && (keyed || (mode == NORMAL && !alphaImage))) return vec4(vec3(src.rgb) / 255.0, 1.0);
    ivec4 dst = destinationPixel();
    ivec3 v;
    for (int c = 0; c < 3; ++c) {
        int d = dst[c], s = src[c];
        int t = (mode == NORMAL || keyed) ? s - d : (mode == MULTIPLY ? 255 - s : s);
        if (withOpacity) t = (opacity * t) >> 8;
        if (alphaImage) t = (t * src.a) >> 8;
        if (mode == NORMAL || keyed) {
            v[c] = d + t;
        } else if (mode == ADD) {
            v[c] = sat(d + t);
        } else if (mode == MULTIPLY) {
            v[c] = (d * (255 - t)) >> 8;
        } else {
            v[c] = sat(d + t - ((t * d) >> 8));
        }
    }
    return vec4(vec3(v) / 255.0, 1.0);
}

// Onto a target with alpha: straight colour and alpha composed.
vec4 ontoAlpha(ivec4 src, bool alphaImage, bool keyed) {
    if (opacity == 255 && (keyed || !alphaImage)) {
        if (keyed || mode == NORMAL) return vec4(vec3(src.rgb) / 255.0, 1.0);
        ivec4 dst = destinationPixel();
        int delta = dst.a;
        ivec3 v;
        for (int c = 0; c < 3; ++c) {
            int dc = dst[c], sc = src[c];
            if (mode == ADD) {
                v[c] = ((sat(dc + sc) * delta) >> 8) + ((sc * (255 - delta)) >> 8);
            } else if (mode == MULTIPLY) {
                v[c] = ((((dc * delta) >> 8) * sc) >> 8) + ((sc * (255 - delta)) >> 8);
            } else {
                int p = (dc * delta) >> 8;
                v[c] = sat(p + ((sc * (255 - p)) >> 8));
            }
        }
        return vec4(vec3(v) / 255.0, 1.0);
    }
    ivec4 dst = destinationPixel();
    int delta = dst.a;
    int alpha = !alphaImage ? opacity : (opacity == 255 ? src.a : (opacity * src.a) >> 8);
    int newAlpha = ((delta * (255 - alpha)) >> 8) + alpha;
    if (newAlpha == 0) discard;
    float f = float(newAlpha) / 255.0;
    ivec3 q;
    for (int c = 0; c < 3; ++c) {
        int dc = dst[c], sc = src[c];
        int dp = (dc * delta) >> 8;
        int sp = (alpha * sc) >> 8;
        int n;
        if (mode == ADD) {
            n = ((alpha * ((sat(dc + sc) * delta) >> 8)) >> 8) + (((255 - alpha) * dp) >> 8) + ((sp * (255 - delta)) >> 8);
        } else if (mode == MULTIPLY) {
            n = ((dp * sp) >> 8) + ((dp * (255 - alpha)) >> 8) + ((sp * (255 - delta)) >> 8);
        } else if (mode == SCREEN) {
            n = dp + ((sp * (255 - dp)) >> 8);
        } else {
            n = ((dp * (255 - alpha)) >> 8) + sp;
        }
        q[c] = int(float(n) / f) & 255;
    }
    return vec4(vec3(q) / 255.0, float(newAlpha) / 255.0);
}

void main() {
    bool inside;
    ivec4 src = sample(inside);
    bool keyed = (flags & COLOR_KEY) != 0;
    // The colour key ignores the picture's alpha.
    bool alphaImage = !keyed && (flags & CARRIES_ALPHA) != 0;
    bool targetAlpha = (flags & TARGET_ALPHA) != 0;
    // Where a copy with alpha reads nothing it holds zeros; only a target with alpha is changed by them.
    if (!inside && (keyed || !alphaImage || !targetAlpha || (flags & COPY) != 0)) discard;
    if ((flags & COPY) != 0) {
        colour = vec4(src) / 255.0;
        return;
    }
    if (keyed && ((src.r << 16) | (src.g << 8) | src.b) == key) discard;
    colour = targetAlpha ? ontoAlpha(src, alphaImage, keyed) : ontoOpaque(src, alphaImage, keyed);
}
)";

}  // namespace velorin::platform::detail
