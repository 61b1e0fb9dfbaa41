#pragma once
// The GLSL sources of the GL device's one program (gl_device.h): a quad over target pixels whose
// fragments sample the picture, apply opacity, mask and colour key, and blend in the layer's mode.
namespace velorin::platform::detail {

extern const char* const kQuadVertexSource;
extern const char* const kQuadFragmentSource;

}  // namespace velorin::platform::detail
