/*
 * Draws the renderer's quads into textures through an OpenGL 3.3 core context on one window. start
 * makes the context, loads the GL entry points into Functions, builds the one quad program and
 * keeps its uniform locations in Objects; stop deletes those objects unless the context was lost,
 * then drops the context. Every public call first makes this device's context current
 * (currentDevice skips the switch when it already is) and returns quietly or fails when start has
 * not succeeded. A target is drawn through a framebuffer made on first use for its texture and
 * then cached; present reads or blits a back-buffer texture to the window.
 */
#include "platform/gl/gl_device.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/backend.h"
#include "platform/gl/gl_quad_program.h"

namespace velorin::platform {

namespace {

// The few GL enumerants the device uses (OpenGL 3.3 core).
enum : unsigned {
    kTexture2D = 0x0DE1,
    kRgba8 = 0x8058,
    kR8 = 0x8229,
    kRed = 0x1903,
    kBgra = 0x80E1,
    kUnsignedByte = 0x1401,
    kMinFilter = 0x2801,
    kMagFilter = 0x2800,
    kNearest = 0x2600,
    kWrapS = 0x2802,
    kWrapT = 0x2803,
    kClampToEdge = 0x812F,
    kUnpackAlignment = 0x0CF5,
    kPackAlignment = 0x0D05,
    kUnpackRowLength = 0x0CF2,
    kPackRowLength = 0x0D02,
    kTexture0 = 0x84C0,
    kFramebuffer = 0x8D40,
    kReadFramebuffer = 0x8CA8,
    kDrawFramebuffer = 0x8CA9,
    kColorAttachment0 = 0x8CE0,
    kFramebufferComplete = 0x8CD5,
    kColorBufferBit = 0x4000,
    kBlend = 0x0BE2,
    kDither = 0x0BD0,
    kScissorTest = 0x0C11,
    kVertexShader = 0x8B31,
    kFragmentShader = 0x8B30,
    kCompileStatus = 0x8B81,
    kLinkStatus = 0x8B82,
    kTriangleStrip = 0x0005,
    kNoError = 0,
};

using GLuint = unsigned;
using GLint = int;
using GLenum = unsigned;
using GLsizei = int;

}  // namespace

// Plain function pointers fetched through getGlProcAddress while this device's context is current;
// they stay null until load runs.
struct GlDevice::Functions {
    GLenum (*GetError)();
    void (*GenTextures)(GLsizei, GLuint*);
    void (*DeleteTextures)(GLsizei, const GLuint*);
    void (*BindTexture)(GLenum, GLuint);
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void (*TexParameteri)(GLenum, GLenum, GLint);
    void (*CopyTexSubImage2D)(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
    void (*PixelStorei)(GLenum, GLint);
    void (*ActiveTexture)(GLenum);
    void (*GenFramebuffers)(GLsizei, GLuint*);
    void (*DeleteFramebuffers)(GLsizei, const GLuint*);
    void (*BindFramebuffer)(GLenum, GLuint);
    void (*FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    GLenum (*CheckFramebufferStatus)(GLenum);
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*ClearColor)(float, float, float, float);
    void (*Clear)(unsigned);
    void (*ColorMask)(unsigned char, unsigned char, unsigned char, unsigned char);
    void (*Enable)(GLenum);
    void (*Disable)(GLenum);
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void (*BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, unsigned, GLenum);
    GLuint (*CreateShader)(GLenum);
    void (*ShaderSource)(GLuint, GLsizei, const char* const*, const GLint*);
    void (*CompileShader)(GLuint);
    void (*GetShaderiv)(GLuint, GLenum, GLint*);
    void (*GetShaderInfoLog)(GLuint, GLsizei, GLsizei*, char*);
    GLuint (*CreateProgram)();
    void (*AttachShader)(GLuint, GLuint);
    void (*LinkProgram)(GLuint);
    void (*GetProgramiv)(GLuint, GLenum, GLint*);
    void (*GetProgramInfoLog)(GLuint, GLsizei, GLsizei*, char*);
    void (*DeleteShader)(GLuint);
    void (*DeleteProgram)(GLuint);
    void (*UseProgram)(GLuint);
    GLint (*GetUniformLocation)(GLuint, const char*);
    void (*Uniform1i)(GLint, GLint);
    void (*Uniform1f)(GLint, float);
    void (*Uniform2f)(GLint, float, float);
    void (*Uniform4f)(GLint, float, float, float, float);
    void (*Uniform2i)(GLint, GLint, GLint);
    void (*Uniform4i)(GLint, GLint, GLint, GLint, GLint);
    void (*GenVertexArrays)(GLsizei, GLuint*);
    void (*BindVertexArray)(GLuint);
    void (*DeleteVertexArrays)(GLsizei, const GLuint*);
    void (*DrawArrays)(GLenum, GLint, GLsizei);
    void (*Finish)();
    // Optional: only robust contexts report a reset.
    GLenum (*GetGraphicsResetStatus)();

    // Fails when a required function is missing.
    Outcome load() {
        bool missing = false;
        // Casts the untyped address to the member's own pointer type; a missing required name only
        // sets the flag, so every other entry point is still looked up before load decides.
        const auto get = [&missing](auto& fn, const char* name, bool required = true) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(getGlProcAddress(name));
            if (!fn && required) missing = true;
        };
        get(GetError, "glGetError");
        get(GenTextures, "glGenTextures");
        get(DeleteTextures, "glDeleteTextures");
        get(BindTexture, "glBindTexture");
        get(TexImage2D, "glTexImage2D");
        get(TexParameteri, "glTexParameteri");
        get(CopyTexSubImage2D, "glCopyTexSubImage2D");
        get(PixelStorei, "glPixelStorei");
        get(ActiveTexture, "glActiveTexture");
        get(GenFramebuffers, "glGenFramebuffers");
        get(DeleteFramebuffers, "glDeleteFramebuffers");
        get(BindFramebuffer, "glBindFramebuffer");
        get(FramebufferTexture2D, "glFramebufferTexture2D");
        get(CheckFramebufferStatus, "glCheckFramebufferStatus");
        get(Viewport, "glViewport");
        get(ClearColor, "glClearColor");
        get(Clear, "glClear");
        get(ColorMask, "glColorMask");
        get(Enable, "glEnable");
        get(Disable, "glDisable");
        get(ReadPixels, "glReadPixels");
        get(BlitFramebuffer, "glBlitFramebuffer");
        get(CreateShader, "glCreateShader");
        get(ShaderSource, "glShaderSource");
        get(CompileShader, "glCompileShader");
        get(GetShaderiv, "glGetShaderiv");
        get(GetShaderInfoLog, "glGetShaderInfoLog");
        get(CreateProgram, "glCreateProgram");
        get(AttachShader, "glAttachShader");
        get(LinkProgram, "glLinkProgram");
        get(GetProgramiv, "glGetProgramiv");
        get(GetProgramInfoLog, "glGetProgramInfoLog");
        get(DeleteShader, "glDeleteShader");
        get(DeleteProgram, "glDeleteProgram");
        get(UseProgram, "glUseProgram");
        get(GetUniformLocation, "glGetUniformLocation");
        get(Uniform1i, "glUniform1i");
        get(Uniform1f, "glUniform1f");
        get(Uniform2f, "glUniform2f");
        get(Uniform4f, "glUniform4f");
        get(Uniform2i, "glUniform2i");
        get(Uniform4i, "glUniform4i");
        get(GenVertexArrays, "glGenVertexArrays");
        get(BindVertexArray, "glBindVertexArray");
        get(DeleteVertexArrays, "glDeleteVertexArrays");
        get(DrawArrays, "glDrawArrays");
        get(Finish, "glFinish");
        get(GetGraphicsResetStatus, "glGetGraphicsResetStatus", false);
        // Only the reset-status query may stay null; stop and isLost test it before calling it.
        return Outcome::failureIf(missing);
    }
};

// GL objects of the current context, made only once the entry points have loaded and dropped by
// stop, so every call that touches them checks the pointer first.
struct GlDevice::Objects {
    GLuint program = 0;
    GLuint vertexArray = 0;
    std::map<GLuint, GLuint> framebuffers;  // texture -> its framebuffer
    // Filled by start in the order of these fields; a name the linked program does not use gets
    // location -1, which GL's uniform calls ignore.
    struct Uniforms {
        GLint rect, targetSize, source, mask, destination, bounds, origin, start, colStep, rowStep, flags,
            mode, maskLow, maskHigh, maskStep, key, opacity;
    } u{};
    // The texture draws go to; zero before setTarget and again once that texture is deleted, and
    // draw then does nothing.
    GLuint target = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    // An opaque target keeps its stored alpha: setTarget masks alpha out of every write.
    bool targetOpaque = false;
    // Reused by offscreen presents, so a frame of the same size allocates nothing new.
    std::vector<uint8_t> scratch;
    // A copy of the destination for composing onto targets with alpha, as large as the largest.
    GLuint destination = 0;
    int destinationWidth = 0;
    int destinationHeight = 0;
};

namespace {

// The device whose context is current on this thread (the engine draws on one thread).
const GlDevice* currentDevice = nullptr;

}  // namespace

// Only stores the window and an empty function table; nothing touches GL until start.
GlDevice::GlDevice(HWND window) : window(window), gl(std::make_unique<Functions>()) {}

// Switches contexts only when another device's context was last made current on this thread; a
// failed switch leaves currentDevice as it was.
Outcome GlDevice::makeCurrent() {
    if (!context) return Outcome::failure();
    if (currentDevice == this) return Outcome::success();
    if (makeGlContextCurrent(window, context).failed()) return Outcome::failure();
    currentDevice = this;
    return Outcome::success();
}

// stop copes with a device whose start failed or which was already stopped.
GlDevice::~GlDevice() { stop(); }

// Null when no context can be made, the driver lacks a required function or the program cannot be
// built; start has then released what it made.
std::unique_ptr<GlDevice> GlDevice::create(HWND window) {
    std::unique_ptr<GlDevice> device(new GlDevice(window));
    if (device->start().failed()) return nullptr;
    return device;
}

Outcome GlDevice::start() {
    context = createGlContext(window);
    if (!context) return Outcome::failure();
    // A new context is made current.
    currentDevice = this;
    // Loading needs this context current, since getGlProcAddress answers for the current context.
    if (gl->load().failed()) {
        detail::diagnostic("the GL driver lacks OpenGL 3.3 functions");
        stop();
        return Outcome::failure();
    }
    // Made only after the functions load, so a stop after a load failure finds nothing to delete.
    objects = std::make_unique<Objects>();
    // Returns zero on failure after printing the driver's log (at most 1023 characters) and
    // deleting the shader.
    const auto compile = [this](GLenum kind, const char* text) -> GLuint {
        GLuint shader = gl->CreateShader(kind);
        gl->ShaderSource(shader, 1, &text, nullptr);
        gl->CompileShader(shader);
        GLint ok = 0;
        gl->GetShaderiv(shader, kCompileStatus, &ok);
        if (!ok) {
            // Zero-filled so the message ends even when the driver writes nothing into it.
            char log[1024] = {};
            gl->GetShaderInfoLog(shader, sizeof log, nullptr, log);
            detail::diagnostic(std::string("cannot compile the GL shader: ") + log);
            gl->DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vertex = compile(kVertexShader, detail::kQuadVertexSource);
    const GLuint fragment = compile(kFragmentShader, detail::kQuadFragmentSource);
    if (!vertex || !fragment) {
        if (vertex) gl->DeleteShader(vertex);
        if (fragment) gl->DeleteShader(fragment);
        stop();
        return Outcome::failure();
    }
    GLuint program = gl->CreateProgram();
    gl->AttachShader(program, vertex);
    gl->AttachShader(program, fragment);
    gl->LinkProgram(program);
    // Deleting attached shaders only marks them; GL frees them along with the program.
    gl->DeleteShader(vertex);
    gl->DeleteShader(fragment);
    GLint linked = 0;
    gl->GetProgramiv(program, kLinkStatus, &linked);
    if (!linked) {
        char log[1024] = {};
        gl->GetProgramInfoLog(program, sizeof log, nullptr, log);
        detail::diagnostic(std::string("cannot link the GL program: ") + log);
        gl->DeleteProgram(program);
        stop();
        return Outcome::failure();
    }
    objects->program = program;
    auto& u = objects->u;
    const auto at = [&](const char* name) { return gl->GetUniformLocation(program, name); };
    // Looked up once; the order of the names must match the fields of Uniforms.
    u = {at("rect"),    at("targetSize"), at("source"),   at("mask"),    at("destination"), at("bounds"),
         at("origin"),  at("start"),      at("colStep"),  at("rowStep"), at("flags"),       at("mode"),
         at("maskLow"), at("maskHigh"),   at("maskStep"), at("key"),     at("opacity")};
    gl->UseProgram(program);
    // The sampler uniforms name fixed texture units: source on unit 0, mask on 1, the destination
    // copy on 2, the units draw and copyDestination bind.
    gl->Uniform1i(u.source, 0);
    gl->Uniform1i(u.mask, 1);
    gl->Uniform1i(u.destination, 2);
    // A core context draws only with a vertex array bound; this one is bound here and again in
    // draw.
    gl->GenVertexArrays(1, &objects->vertexArray);
    gl->BindVertexArray(objects->vertexArray);
    gl->Disable(kDither);
    gl->Disable(kScissorTest);
    // Rows of uploads and reads have no padding, so the row-length settings made from a pitch
    // alone set where each row starts.
    gl->PixelStorei(kUnpackAlignment, 1);
    gl->PixelStorei(kPackAlignment, 1);
    // Changes on each successful start, so a value saved earlier differs once the context has been
    // made again.
    ++generation;
    driverLoss = false;
    return Outcome::success();
}

void GlDevice::stop() {
    // A context the driver reset has no objects left to delete.
    driverLoss =
        driverLoss || (context && gl->GetGraphicsResetStatus && gl->GetGraphicsResetStatus() != kNoError);
    // Deletes only what exists, and only when the context can still be made current and was not
    // reset; textures made by createTexture are not deleted here, except the destination copy.
    if (context && objects && !driverLoss && makeCurrent().ok()) {
        for (const auto& [texture, framebuffer] : objects->framebuffers)
            gl->DeleteFramebuffers(1, &framebuffer);
        if (objects->vertexArray) gl->DeleteVertexArrays(1, &objects->vertexArray);
        if (objects->destination) gl->DeleteTextures(1, &objects->destination);
        if (objects->program) gl->DeleteProgram(objects->program);
    }
    // Dropped even when nothing could be deleted, so the next start builds everything afresh.
    objects.reset();
    destroyGlContext(context);
    context = nullptr;
    // Cleared so the next makeCurrent on any device switches contexts instead of trusting a
    // pointer to a dead one.
    if (currentDevice == this) currentDevice = nullptr;
}

// Lost when there is no context, a loss was forced, stop saw a driver reset, or the driver reports
// one now; without the reset query only the first three apply.
bool GlDevice::isLost() const {
    if (!context || forcedLoss || driverLoss) return true;
    return gl->GetGraphicsResetStatus && gl->GetGraphicsResetStatus() != kNoError;
}

// Every texture of the old context goes with it, so the caller must make and upload them again.
Outcome GlDevice::reset() {
    stop();
    forcedLoss = false;
    return start();
}

// Returns zero on any failure, including a width or height of zero or less. A single texture holds
// one byte per pixel (R8); the others are RGBA8 storage fed in BGRA byte order.
GlTexture GlDevice::createTexture(int width, int height, bool single) {
    if (!objects || makeCurrent().failed() || width <= 0 || height <= 0) return 0;
    GLuint texture = 0;
    gl->GenTextures(1, &texture);
    gl->ActiveTexture(kTexture0);
    gl->BindTexture(kTexture2D, texture);
    gl->TexImage2D(kTexture2D, 0, GLint(single ? kR8 : kRgba8), width, height, 0, single ? kRed : kBgra,
                   kUnsignedByte, nullptr);
    // Nearest filtering and edge clamping, so each texel is read exactly as stored.
    gl->TexParameteri(kTexture2D, kMinFilter, GLint(kNearest));
    gl->TexParameteri(kTexture2D, kMagFilter, GLint(kNearest));
    gl->TexParameteri(kTexture2D, kWrapS, GLint(kClampToEdge));
    gl->TexParameteri(kTexture2D, kWrapT, GLint(kClampToEdge));
    // An error such as running out of memory deletes the name instead of returning a texture
    // without storage.
    if (gl->GetError() != kNoError) {
        gl->DeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

// Drops the texture's cached framebuffer and stops drawing to it when it was the target, so draws
// wait for another setTarget.
void GlDevice::deleteTexture(GlTexture texture) {
    if (!objects || makeCurrent().failed() || !texture) return;
    if (auto it = objects->framebuffers.find(texture); it != objects->framebuffers.end()) {
        gl->DeleteFramebuffers(1, &it->second);
        objects->framebuffers.erase(it);
    }
    if (objects->target == texture) objects->target = 0;
    gl->DeleteTextures(1, &texture);
}

void GlDevice::upload(GlTexture texture, int width, int height, bool single, const uint8_t* pixels,
                      int pitch) {
    if (!objects || makeCurrent().failed() || !texture || !pixels) return;
    const int bytes = single ? 1 : 4;
    gl->ActiveTexture(kTexture0);
    gl->BindTexture(kTexture2D, texture);
    // pitch is in bytes and GL wants pixels: a pitch of 1024 gives 256 for a four-byte texture and
    // 1024 for a single one.
    gl->PixelStorei(kUnpackRowLength, pitch / bytes);
    // Specifies the whole texture anew, so width and height may differ from the size it was made
    // with.
    gl->TexImage2D(kTexture2D, 0, GLint(single ? kR8 : kRgba8), width, height, 0, single ? kRed : kBgra,
                   kUnsignedByte, pixels);
    // Back to 0 (rows as wide as the image) so later uploads without a pitch are not misread.
    gl->PixelStorei(kUnpackRowLength, 0);
}

// Made on first use for each texture and cached until the texture or the device goes; zero when
// the texture cannot be a colour attachment, and then nothing is cached. A new one is left bound
// for both reading and drawing, which is why callers bind the target again.
unsigned GlDevice::framebufferOf(GlTexture texture) {
    auto it = objects->framebuffers.find(texture);
    if (it != objects->framebuffers.end()) return it->second;
    GLuint framebuffer = 0;
    gl->GenFramebuffers(1, &framebuffer);
    gl->BindFramebuffer(kFramebuffer, framebuffer);
    gl->FramebufferTexture2D(kFramebuffer, kColorAttachment0, kTexture2D, texture, 0);
    if (gl->CheckFramebufferStatus(kFramebuffer) != kFramebufferComplete) {
        gl->DeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    objects->framebuffers[texture] = framebuffer;
    return framebuffer;
}

Outcome GlDevice::read(GlTexture texture, int width, int height, uint8_t* pixels, int pitch) {
    if (!objects || makeCurrent().failed() || !texture || !pixels) return Outcome::failure();
    // A first read of a texture binds its new framebuffer for drawing as well, hence the rebinding
    // at the end.
    const GLuint framebuffer = framebufferOf(texture);
    if (!framebuffer) return Outcome::failure();
    gl->BindFramebuffer(kReadFramebuffer, framebuffer);
    // The pitch is in bytes at four per pixel; rows come out in GL's order, texture row 0 first.
    gl->PixelStorei(kPackRowLength, pitch / 4);
    gl->ReadPixels(0, 0, width, height, kBgra, kUnsignedByte, pixels);
    gl->PixelStorei(kPackRowLength, 0);
    // The draw target stays bound for drawing.
    if (objects->target) gl->BindFramebuffer(kFramebuffer, framebufferOf(objects->target));
    return Outcome::success();
}

Outcome GlDevice::copyTexture(GlTexture from, GlTexture to, int width, int height) {
    // Copies the width-by-height block at the corner of one texture to the corner of another that
    // is at least that large; the same texture on both sides fails.
    if (!objects || makeCurrent().failed() || !from || !to || from == to) return Outcome::failure();
    const GLuint framebuffer = framebufferOf(from);
    if (!framebuffer) return Outcome::failure();
    gl->BindFramebuffer(kReadFramebuffer, framebuffer);
    gl->ActiveTexture(kTexture0);
    gl->BindTexture(kTexture2D, to);
    gl->CopyTexSubImage2D(kTexture2D, 0, 0, 0, 0, 0, width, height);
    // The draw target stays bound for drawing.
    if (objects->target) gl->BindFramebuffer(kFramebuffer, framebufferOf(objects->target));
    return Outcome::success();
}

Outcome GlDevice::setTarget(GlTexture texture, int width, int height, bool opaque) {
    if (!objects || makeCurrent().failed() || !texture) return Outcome::failure();
    const GLuint framebuffer = framebufferOf(texture);
    if (!framebuffer) return Outcome::failure();
    gl->BindFramebuffer(kFramebuffer, framebuffer);
    gl->Viewport(0, 0, width, height);
    // An opaque target keeps its stored alpha: writes leave the alpha channel alone.
    gl->ColorMask(1, 1, 1, opaque ? 0 : 1);
    objects->target = texture;
    objects->targetWidth = width;
    objects->targetHeight = height;
    objects->targetOpaque = opaque;
    return Outcome::success();
}

void GlDevice::clearTarget(uint32_t bgra) {
    if (!objects || makeCurrent().failed() || !objects->target) return;
    // Takes one byte of the packed BGRA word as 0 to 1: for 0x80FF0000, shift 16 gives red 1.0 and
    // shift 24 gives alpha 128/255.
    const auto channel = [bgra](int shift) { return float((bgra >> shift) & 255) / 255.0f; };
    // Opened so that an opaque target's alpha is cleared to 1 as well, then masked again as
    // setTarget left it.
    gl->ColorMask(1, 1, 1, 1);
    gl->ClearColor(channel(16), channel(8), channel(0), objects->targetOpaque ? 1.0f : channel(24));
    gl->Clear(kColorBufferBit);
    gl->ColorMask(1, 1, 1, objects->targetOpaque ? 0 : 1);
}

void GlDevice::draw(const GlQuad& quad) {
    // Nothing is drawn without a target, a source, or a rectangle of positive width and height.
    if (!objects || makeCurrent().failed() || !objects->target || !quad.source) return;
    if (quad.right <= quad.left || quad.bottom <= quad.top) return;
    const auto& u = objects->u;
    gl->UseProgram(objects->program);
    gl->BindVertexArray(objects->vertexArray);
    gl->Uniform2f(u.targetSize, float(objects->targetWidth), float(objects->targetHeight));
    gl->Uniform4f(u.rect, float(quad.left), float(quad.top), float(quad.right), float(quad.bottom));
    gl->Uniform4i(u.bounds, quad.boundLeft, quad.boundTop, quad.boundRight, quad.boundBottom);
    gl->Uniform2i(u.origin, quad.left, quad.top);
    gl->Uniform2i(u.start, quad.startX, quad.startY);
    gl->Uniform2i(u.colStep, quad.colX, quad.colY);
    gl->Uniform2i(u.rowStep, quad.rowX, quad.rowY);
    // One flag bit for each quad option the program reads; 128 says the target carries alpha.
    int flags = 0;
    if (quad.sourceOpaque) flags |= 1;
    if (quad.carriesAlpha) flags |= 2;
    if (quad.filtered) flags |= 4;
    if (quad.mask) flags |= 8;
    if (quad.mask && quad.maskVague >= 0) flags |= 16;
    if (quad.colorKey) flags |= 32;
    if (quad.maskFromAlpha) flags |= 64;
    if (!objects->targetOpaque) flags |= 128;
    if (quad.copy) flags |= 256;
    gl->Uniform1i(u.flags, flags);
    gl->Uniform1i(u.mode, int(quad.blend));
    if (quad.mask && quad.maskVague >= 0) {
        // Sums in 64 bits and clamped to -1 to 256 so extreme levels cannot overflow an int: level
        // 100 with vague 16 gives low 84, high 116 and step 256 / 32 = 8; a vague of 0 sends step
        // 0.
        const int64_t low = int64_t(quad.maskLevel) - quad.maskVague;
        const int64_t high = int64_t(quad.maskLevel) + quad.maskVague;
        gl->Uniform1i(u.maskLow, int(std::clamp<int64_t>(low, -1, 256)));
        gl->Uniform1i(u.maskHigh, int(std::clamp<int64_t>(high, -1, 256)));
        gl->Uniform1f(u.maskStep, quad.maskVague > 0 ? 256.0f / (2.0f * float(quad.maskVague)) : 0.0f);
    }
    // Only the key's low 24 bits go to the program; its top byte is dropped.
    gl->Uniform1i(u.key, int(quad.key & 0xFFFFFF));
    const int opacity = std::clamp(quad.opacity, 0, 255);
    gl->Uniform1i(u.opacity, opacity);
    // Unit 1 gets the mask, or the source again when there is none, so the mask sampler always
    // names a bound texture.
    gl->ActiveTexture(kTexture0 + 1);
    gl->BindTexture(kTexture2D, quad.mask ? quad.mask : quad.source);
    // What the program writes depends on what lies under the quad unless it replaces it outright: a
    // copy, or a picture without alpha (or keyed) at full opacity in normal mode.
    const bool replaces =
        quad.copy ||
        (opacity == 255 && (quad.colorKey || (quad.blend == GlBlend::Normal && !quad.carriesAlpha)));
    // A quad that blends needs what lies under it copied to unit 2; when it lies wholly outside
    // the target nothing is drawn.
    if (!replaces && copyDestination(quad)) return;
    gl->ActiveTexture(kTexture0);
    gl->BindTexture(kTexture2D, quad.source);
    // Blending is worked out in the program from the destination copy, so GL's own blending stays
    // off.
    gl->Disable(kBlend);
    // Four vertices in a strip make the quad's two triangles.
    gl->DrawArrays(kTriangleStrip, 0, 4);
}

// Leaves unit 2 active with the destination copy bound; true when the quad misses the target,
// telling draw to skip it.
bool GlDevice::copyDestination(const GlQuad& quad) {
    Objects& o = *objects;
    gl->ActiveTexture(kTexture0 + 2);
    // The copy only grows, to the largest width and height seen on each axis: targets of 800x600
    // and then 640x720 leave it 800x720.
    if (!o.destination || o.destinationWidth < o.targetWidth || o.destinationHeight < o.targetHeight) {
        if (o.destination) gl->DeleteTextures(1, &o.destination);
        o.destinationWidth = std::max(o.destinationWidth, o.targetWidth);
        o.destinationHeight = std::max(o.destinationHeight, o.targetHeight);
        gl->GenTextures(1, &o.destination);
        gl->BindTexture(kTexture2D, o.destination);
        gl->TexImage2D(kTexture2D, 0, GLint(kRgba8), o.destinationWidth, o.destinationHeight, 0, kBgra,
                       kUnsignedByte, nullptr);
        gl->TexParameteri(kTexture2D, kMinFilter, GLint(kNearest));
        gl->TexParameteri(kTexture2D, kMagFilter, GLint(kNearest));
    }
    // Binds the copy on unit 2 whether it was just made or kept from before.
    gl->BindTexture(kTexture2D, o.destination);
    // Only the quad's pixels, held to the target.
    const int left = std::max(quad.left, 0), top = std::max(quad.top, 0);
    const int right = std::min(quad.right, o.targetWidth), bottom = std::min(quad.bottom, o.targetHeight);
    if (right <= left || bottom <= top) return true;
    // Reads from the target, which setTarget bound for reading and drawing, into the same position
    // in the copy.
    gl->CopyTexSubImage2D(kTexture2D, 0, left, top, left, top, right - left, bottom - top);
    return false;
}

void GlDevice::present(GlTexture backBuffer, int width, int height) {
    // Does nothing while the device is lost.
    if (!objects || makeCurrent().failed() || !backBuffer || isLost()) return;
    // A headless context has no window framebuffer: the back buffer is read into scratch, its
    // alpha set opaque and handed to presentFrame.
    if (glContextsAreOffscreen()) {
        std::vector<uint8_t>& pixels = objects->scratch;
        pixels.resize(size_t(width) * height * 4);
        if (read(backBuffer, width, height, pixels.data(), width * 4).failed()) return;
        // Byte 3 of each BGRA pixel is its alpha.
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
        presentFrame(window, reinterpret_cast<const uint32_t*>(pixels.data()), width, height, width * 4);
        return;
    }
    const GLuint framebuffer = framebufferOf(backBuffer);
    if (!framebuffer) return;
    RECT client{};
    if (getClientRect(window, client).failed()) return;
    // Puts the picture at the window's top: a 480-row frame in a 600-row window goes to rows 600
    // down to 120, and the cleared black shows below it.
    const int windowHeight = client.bottom - client.top;
    gl->BindFramebuffer(kReadFramebuffer, framebuffer);
    // Framebuffer 0 is the window's own.
    gl->BindFramebuffer(kDrawFramebuffer, 0);
    // Opened so the clear writes alpha too, whatever mask the target left.
    gl->ColorMask(1, 1, 1, 1);
    gl->ClearColor(0, 0, 0, 1);
    gl->Clear(kColorBufferBit);
    // The window's rows run bottom to top: the copy turns the picture over, at the top-left corner.
    gl->BlitFramebuffer(0, 0, width, height, 0, windowHeight, width, windowHeight - height, kColorBufferBit,
                        kNearest);
    swapGlBuffers(window);
    // The blit and the swap changed the framebuffer binding and the colour mask, so the target and
    // its mask are set again.
    if (objects->target) {
        // The target was bound before the swap, in this context: binding it again cannot be refused.
        (void)setTarget(objects->target, objects->targetWidth, objects->targetHeight, objects->targetOpaque);
    }
}

}  // namespace velorin::platform
