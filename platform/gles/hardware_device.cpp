/*
 * Implements a Direct3D 7 device on OpenGL ES 3, rendering into framebuffers of its own. Draw and
 * Clear go through Usable, which restores a lost context, sizes the buffers and sends up surface
 * memory that is newer. ApplyStates then turns the kept Direct3D state into GL calls, skipping
 * those GlStates records as made. Arrays and textures live in GPU copies, refreshed when content
 * or version changes. Finished pictures leave through Present, or through BringToMemory when the
 * surface's memory needs them. Code that touches the GL behind GlStates must reset the matching
 * entry, or a later draw skips a call it needs.
 */
#include "platform/gles/hardware_device.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/d3d/direct3d.h"
#include "platform/d3d/picture_quality.h"
#include "platform/d3d/pipeline_choices.h"
#include "platform/d3d/software_device.h"
#include "platform/d3d/vertex_processing.h"
#include "platform/ddraw/display_drivers.h"
#include "platform/host/host.h"
#include "render/vertex_types.h"

namespace {

// Vertex and index arrays the device keeps on the GPU; the one used longest ago makes room.
constexpr std::size_t kKeptArrays = 512;

// A plain pointer that owns nothing: Usable sets it once the context is current, and the
// destructor clears it if it still names the dying device.
HardwareDevice*& LatestDevice() {
  static HardwareDevice* latest = nullptr;
  return latest;
}

// The factors pair up one to one by name; a value outside the cases falls through to GL_ONE.
GLenum BlendFactor(D3DBLEND blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

// An unlisted value falls back to GL_LEQUAL, the counterpart of Direct3D's own default depth
// comparison.
GLenum DepthFunction(D3DCMPFUNC compare) {
  switch (compare) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    case D3DCMP_ALWAYS: return GL_ALWAYS;
  }
  return GL_LEQUAL;
}

// The framebuffer's row 0 is the picture's top row, so window coordinates run as the surface's
// (y down), and a triangle the device calls clockwise has the GL's positive area: its front face.
GLenum CulledFace(CullMode cull) { return cull == CullMode::Clockwise ? GL_FRONT : GL_BACK; }

// The code the fragment stage's argument uniforms take: 1 for the texture, 0 for whatever else the
// stage names.
GLint ArgumentCode(StageArgument argument) { return argument == StageArgument::Texture ? 1 : 0; }

// Walks the indexed extension list, as ES 3 hands names out one at a time, and compares whole
// names, so a name that merely begins alike does not match.
bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

// Drains the GL's error flags; true when there was none.
bool NoGlError() {
  bool clean = true;
  // The GL may hold several flags and each call clears one, so one call is not enough. The bound
  // of 16 keeps a context that goes on reporting errors from hanging the loop.
  for (int i = 0; i < 16; ++i) {
    if (glGetError() == GL_NO_ERROR) break;
    clean = false;
  }
  return clean;
}

// Unpacks one row to 0xAARRGGBB words in argb, then writes bytes in the order GL_RGBA expects. For
// example 0x80FF4020 becomes FF, 40, 20, 80. The caller supplies room for width words in argb and
// 4 * width bytes in rgba, and the two must not overlap.
void ToRgba(PixelFormat format, const std::uint8_t* source, int width, std::uint32_t* argb, std::uint8_t* rgba) {
  UnpackRow(format, source, argb, width);
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = argb[x];
    rgba[4 * x] = static_cast<std::uint8_t>(p >> 16);
    rgba[4 * x + 1] = static_cast<std::uint8_t>(p >> 8);
    rgba[4 * x + 2] = static_cast<std::uint8_t>(p);
    rgba[4 * x + 3] = static_cast<std::uint8_t>(p >> 24);
  }
}

}  // namespace

// The GL states the device last set, so that a draw changes only what differs.
struct HardwareDevice::GlStates {
  // ~0u stands for a binding that is not known, so the next comparison fails and the GL call is
  // made.
  GLuint program = ~0u, texture = ~0u, sampler = ~0u, layout = ~0u, framebuffer = ~0u;
  // Switches hold 0 or 1 once known; -1 equals neither, which forces the first call.
  int blend = -1, depthTest = -1, cull = -1, depthMask = -1, alphaWritten = -1;
  GLenum source = 0, destination = 0, depthFunction = 0, culledFace = 0;
  GLint viewport[4] = {-1, -1, -1, -1}, scissor[4] = {-1, -1, -1, -1};
  float depthRange[2] = {-1.0f, -1.0f};
  // The uniforms each program was last given, by the state version they came from.
  std::uint64_t meshStateVersion = ~0ull, screenStateVersion = ~0ull;
  // Index 0 is the mesh program, 1 the screen program. Each holds the combined code ApplyStates
  // builds from packing, texturing and point sampling, not the packing alone.
  GLint packing[2] = {-1, -1};

  // Someone else drew with the context: the bindings and switches may be anything, while the
  // programs keep their uniforms.
  void ForgetBindings() {
    // Uniforms are part of a program object and outlive any change of binding, so their three
    // records are carried over; the other entries return to their starting values.
    GlStates fresh;
    fresh.meshStateVersion = meshStateVersion;
    fresh.screenStateVersion = screenStateVersion;
    std::copy(packing, packing + 2, fresh.packing);
    *this = fresh;
  }
};

// Checks that the context can carry the device and describes it, without creating one. It leaves
// the context current, and on refusal returns an empty optional with the reason in why, which may
// be null.
std::optional<Direct3DDeviceEntry> DescribeHardwareDevice(GpuContext& gpu, std::string* why) {
  auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return std::optional<Direct3DDeviceEntry>();
  };
  if (!gpu.MakeCurrent()) return refuse("the OpenGL ES context cannot be made current");
  // A GL that does not know GL_MAJOR_VERSION leaves major at 0, so it is refused by the version
  // test below.
  GLint major = 0, textureUnits = 0, largestTexture = 0, largestRenderbuffer = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &textureUnits);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largestRenderbuffer);
  if (major < 3) return refuse("the GL is older than OpenGL ES 3.0");
  if (textureUnits < 1) return refuse("the GL has no texture unit for fragments");
  if (largestTexture < 1024 || largestRenderbuffer < 1024) return refuse("the GL's largest texture is too small");
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Starts from the software device's description, so what that one offers is offered here too,
  // with the hardware flags added. The texture limit is capped at 4096: a GL that allows 16384
  // reports 4096, one that allows 2048 reports 2048.
  D3DDEVICEDESC7 description = SoftwareDeviceDescription();
  description.dwDevCaps |= D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  description.dwMaxTextureWidth = description.dwMaxTextureHeight =
      static_cast<DWORD>(std::min(largestTexture, 4096));
  description.deviceGUID = IID_IDirect3DTnLHalDevice;
  // Clears the flags the queries may have raised, so that later checks do not blame them on other
  // calls.
  NoGlError();
  return Direct3DDeviceEntry{"OpenGL ES 3 device of the Velmora platform", renderer && *renderer ? renderer : "OpenGL ES",
                             description};
}

// Builds the device in a fixed order: OpenGl first, since PrepareTarget needs the sample limit it
// reads; then BindTarget, since the state reset asks whether there is a depth buffer; then the
// framebuffers. *device stays null on each failure after the first check, and the device becomes
// the texture keeper only once nothing more can fail.
HRESULT HardwareDevice::Create(IDirect3D7* direct3D, IDirectDrawSurface7* target, GpuContext* gpu,
                               IDirect3DDevice7** device) {
  if (!device) return DDERR_INVALIDPARAMS;
  *device = nullptr;
  auto* surface = dynamic_cast<Surface*>(target);
  if (!direct3D || !surface || !gpu) return DDERR_INVALIDPARAMS;
  if (!CanRenderTo(surface)) return DDERR_INVALIDCAPS;
  auto* created = new (std::nothrow) HardwareDevice(direct3D, gpu);
  if (!created) return DDERR_OUTOFMEMORY;
  std::string why;
  if (!created->OpenGl(&why)) {
    // No target is bound at this point, which is why the destructor tests target before using it.
    created->Release();
    return D3DERR_INVALIDDEVICE;
  }
  created->BindTarget(surface);
  ResetDeviceState(created->state, created->depth != nullptr, surface->Width(), surface->Height());
  if (!created->PrepareTarget()) {
    created->Release();
    return DDERR_OUTOFVIDEOMEMORY;
  }
  Surface::SetTextureKeeper(created);
  *device = created;
  return S_OK;
}

// The base class gets the software device's description, and the same two capability flags and
// device identifier are then set here as in DescribeHardwareDevice. No GL call is made yet; OpenGl
// does that, where failure can be reported.
HardwareDevice::HardwareDevice(IDirect3D7* direct3D, GpuContext* gpu)
    : StateKeepingDevice(direct3D, SoftwareDeviceDescription()), gpu(gpu), gl(std::make_unique<GlStates>()) {
  caps.dwDevCaps |= D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps.deviceGUID = IID_IDirect3DTnLHalDevice;
}

// Creates the objects that do not depend on the target: programs, samplers and fixed
// pixel-transfer settings. Create runs it once and Rebuild runs it again on a new context, so it
// must not count on anything left from before. why must not be null.
bool HardwareDevice::OpenGl(std::string* why) {
  if (!gpu->MakeCurrent()) {
    *why = "the OpenGL ES context cannot be made current";
    return false;
  }
  // Drops errors raised before this point, so the check at the end speaks for this setup alone.
  NoGlError();
  if (!BuildDrawingProgram(VertexInput::Mesh, &meshProgram, why) ||
      !BuildDrawingProgram(VertexInput::Screen, &screenProgram, why) ||
      !BuildCopyProgram(&copyProgram, &copyFlip, why))
    return false;
  // The four names fill the 2 by 2 array in memory order: the first index is the minifying filter,
  // the second the magnifying one, with 1 for linear.
  glGenSamplers(4, &samplers[0][0]);
  for (int minify = 0; minify < 2; ++minify)
    for (int magnify = 0; magnify < 2; ++magnify) {
      const GLuint sampler = samplers[minify][magnify];
      // These minifying filters use no mip levels, so a texture with only level 0, which is all
      // SendPicture fills, is complete and can be sampled.
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minify ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magnify ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
  // The scenes keep their filters at one sample (MAXANISOTROPY 1, the GL's own default); the
  // viewer may ask for more on the filters that minify.
  if (ChosenAnisotropy() > 1 && HasGlExtension("GL_EXT_texture_filter_anisotropic")) {
    float largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    // samplers[1] is the pair that minifies linearly. The viewer's choice is held to what the GL
    // allows: 16 asked for with a limit of 8 gives 8.
    for (const GLuint sampler : samplers[1])
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(static_cast<float>(ChosenAnisotropy()), largest));
  }
  glGetIntegerv(GL_MAX_SAMPLES, &largestSamples);
  // GL dithering is on by default and would add its own pattern to 5-6-5 targets, on top of the
  // one the fragment stage applies.
  glDisable(GL_DITHER);
  // Rows are then taken with no padding of their own. With the default alignment of 4, a 5-6-5 row
  // of 5 pixels would be stepped over as 12 bytes instead of 10.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!NoGlError()) {
    *why = "the GL reported an error while the device was set up";
    return false;
  }
  return true;
}

// Surfaces keep a pointer to this device, so they are told to drop it whether or not the context
// can still be made current. GL objects are deleted only when it can; names that are still 0 are
// ignored by the glDelete calls, which lets a half-built device be destroyed too.
HardwareDevice::~HardwareDevice() {
  if (LatestDevice() == this) LatestDevice() = nullptr;
  if (Surface::TextureKeeper() == this) Surface::SetTextureKeeper(nullptr);
  if (target) target->ReleaseKeeper(this);
  for (auto& [surface, copy] : textureCopies) surface->ReleaseKeeper(this);
  if (gpu->MakeCurrent()) {
    DeleteTargetBuffers(buffers);
    for (auto& [surface, copy] : textureCopies) glDeleteTextures(1, &copy.texture);
    for (auto* cache : {&vertexCopies, &indexCopies})
      for (auto& [data, copy] : *cache) {
        glDeleteBuffers(1, &copy.buffer);
        // Index copies never get a layout, so only vertex copies reach the delete.
        if (copy.layout) glDeleteVertexArrays(1, &copy.layout);
      }
    glDeleteSamplers(4, &samplers[0][0]);
    glDeleteProgram(meshProgram.program);
    glDeleteProgram(screenProgram.program);
    glDeleteProgram(copyProgram);
  }
}

void HardwareDevice::BindTarget(Surface* newTarget) {
  // The old target must be told while target still points to it, before HoldTarget replaces it.
  // Binding the same surface again skips this.
  if (target && target != newTarget) target->ReleaseKeeper(this);
  HoldTarget(newTarget);
  target->SetKeeper(this);
}

// Deletes the buffers and resets the record to its empty state, so PrepareTarget sees framebuffer
// 0 and builds anew. Names of 0 are ignored by the GL, so an empty record may be passed.
void HardwareDevice::DeleteTargetBuffers(TargetBuffers& old) {
  glDeleteFramebuffers(1, &old.framebuffer);
  glDeleteFramebuffers(1, &old.drawFramebuffer);
  glDeleteTextures(1, &old.colour);
  glDeleteRenderbuffers(1, &old.drawColour);
  glDeleteRenderbuffers(1, &old.depth);
  old = TargetBuffers{};
  // Deleting a bound object unbinds it, and the GL may hand the same name out again, so an old
  // record could match a new object by chance.
  gl->framebuffer = ~0u;
  gl->texture = ~0u;
}

// Makes the framebuffers for the target as it is now (size, format, depth buffer, samples);
// what they already are is kept.
bool HardwareDevice::PrepareTarget() {
  // The viewer's choice is held to the GL's limit, and 1 or less is stored as 0, meaning no
  // multisampling. A choice of 8 on a GL that allows 4 gives 4.
  const int samples = std::min(ChosenAntialiasSamples(), largestSamples);
  const PixelFormat depthFormat = depth ? depth->Format() : PixelFormat::Unknown;
  const int width = target->Width(), height = target->Height();
  // Usable calls this before each draw and clear, so the unchanged case must stay this cheap. A
  // new setting that shapes the buffers has to join this comparison, or a change to it goes
  // unnoticed.
  if (buffers.framebuffer && buffers.width == width && buffers.height == height &&
      buffers.format == target->Format() && buffers.depthFormat == depthFormat &&
      buffers.samples == (samples > 1 ? samples : 0))
    return true;
  DeleteTargetBuffers(buffers);
  buffers.width = width;
  buffers.height = height;
  buffers.format = target->Format();
  buffers.depthFormat = depthFormat;
  buffers.samples = samples > 1 ? samples : 0;
  const GLenum colourFormat = buffers.format == PixelFormat::Rgb565 ? GL_RGB565 : GL_RGBA8;
  const GLenum depthStorage = depthFormat == PixelFormat::Depth16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;

  glGenTextures(1, &buffers.colour);
  glBindTexture(GL_TEXTURE_2D, buffers.colour);
  gl->texture = ~0u;
  // The storage is immutable with a single level, so later uploads may only replace its pixels;
  // BringTargetUp therefore asks SendPicture not to allocate.
  glTexStorage2D(GL_TEXTURE_2D, 1, colourFormat, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &buffers.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, buffers.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffers.colour, 0);
  if (depth) {
    glGenRenderbuffers(1, &buffers.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers.depth);
    // The depth buffer needs the same sample count as the colour it is attached with, or the
    // framebuffer is incomplete.
    if (buffers.samples)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, buffers.samples, depthStorage, width, height);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, depthStorage, width, height);
  }
  bool complete = true;
  if (buffers.samples) {
    glGenRenderbuffers(1, &buffers.drawColour);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers.drawColour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, buffers.samples, colourFormat, width, height);
    // With multisampling there are two framebuffers: this one, with the texture alone, is checked
    // before the binding moves to the one that is drawn into.
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenFramebuffers(1, &buffers.drawFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, buffers.drawFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers.drawColour);
  } else {
    buffers.drawFramebuffer = 0;
  }
  // Attaches to whichever framebuffer is bound now: the multisampled one if there is one, else the
  // one with the texture. That is the one the draws go to, so the depth belongs there.
  if (depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers.depth);
  complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl->framebuffer = ~0u;
  if (!NoGlError() || !complete) {
    // Empties the record on failure, so the next call tries again instead of taking the half-made
    // buffers for good ones.
    DeleteTargetBuffers(buffers);
    return false;
  }
  // Room for BringToMemory, which reads the picture in after the first width * 8 bytes. At 640 by
  // 480 that is 5120 + 1228800 bytes. SendPicture shares the buffer but only ever enlarges it, so
  // this much stays available.
  scratch.resize(static_cast<std::size_t>(width) * 8 + static_cast<std::size_t>(width) * height * 4);
  // Whatever the surface holds in memory is what the framebuffer starts with.
  buffers.memoryVersion = 0;
  return true;
}

// The surface's memory was written since the framebuffer last matched it: send it up.
void HardwareDevice::BringTargetUp(TargetBuffers& b) {
  glBindTexture(GL_TEXTURE_2D, b.colour);
  gl->texture = ~0u;
  SendPicture(*target, false);
  if (b.samples) {
    // A multisampled framebuffer cannot be blitted into; the picture is drawn over it instead.
    glBindFramebuffer(GL_FRAMEBUFFER, b.drawFramebuffer);
    glViewport(0, 0, b.width, b.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(copyProgram);
    glUniform1i(copyFlip, 0);
    // A bound sampler object overrides the texture's own settings; without one, the clamped
    // filters set in PrepareTarget apply.
    glBindSampler(0, 0);
    // The triangle comes from gl_VertexID alone, so no vertex array is needed, and a layout left
    // bound would bring its enabled attributes along.
    glBindVertexArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The calls above went past the records, so the next ApplyStates must set its states again.
    gl->ForgetBindings();
  }
  b.memoryVersion = target->ContentVersion();
  // The upload already put the same picture into the single-sample texture, so there is nothing to
  // resolve until the next draw.
  b.resolved = true;
}

// Turns the multisampled colour into the single-sample texture that ShowFramebuffer and
// glReadPixels work from. The resolved flag saves repeating it when nothing was drawn in between;
// Draw and colour clears take it back. Both rectangles are the same because ES 3 does not scale
// while resolving.
void HardwareDevice::Resolve(TargetBuffers& b) {
  if (b.resolved || !b.samples) {
    b.resolved = true;
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, b.drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, b.framebuffer);
  glBlitFramebuffer(0, 0, b.width, b.height, 0, 0, b.width, b.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl->framebuffer = ~0u;
  b.resolved = true;
}

// Reports true for as long as the context is lost, and once more for a loss that Usable noticed
// but nobody has asked about yet. Reading the answer clears it, so a loss that is over is not
// reported twice.
bool HardwareDevice::Lost(Surface&) {
  if (gpu->Lost()) lostUnreported = rebuildNeeded = true;
  const bool report = lostUnreported;
  lostUnreported = false;
  return report;
}

// Called once the context has been remade. The old names died with the old context and could now
// belong to other objects, so they are forgotten, not deleted. Entries in textureCopies stay,
// since their surfaces still have this device as keeper, but their contents are blanked so that
// TextureFor makes and fills them again.
bool HardwareDevice::Rebuild() {
  meshProgram = screenProgram = DrawingProgram{};
  copyProgram = 0;
  std::fill(&samplers[0][0], &samplers[0][0] + 4, 0u);
  buffers = TargetBuffers{};
  for (auto& [surface, copy] : textureCopies) copy = TextureCopy{};
  vertexCopies.clear();
  indexCopies.clear();
  *gl = GlStates{};
  std::string why;
  // On failure rebuildNeeded stays set, so the next Usable tries again.
  if (!OpenGl(&why)) return false;
  rebuildNeeded = false;
  return true;
}

// Whether the device can draw now; while its context is lost it draws nothing, and reports the
// loss at the next Flip.
bool HardwareDevice::Usable(bool targetOverwritten) {
  if (gpu->Lost()) {
    lostUnreported = rebuildNeeded = true;
    return false;
  }
  // The order matters: the context must exist again and be current before Rebuild can create
  // objects in it.
  if (rebuildNeeded && !(gpu->Remake() && gpu->MakeCurrent() && Rebuild())) return false;
  if (!gpu->MakeCurrent()) return false;
  LatestDevice() = this;
  if (!PrepareTarget()) return false;
  // While the picture is drawn elsewhere the framebuffer holds the newest version, and sending
  // memory up would wipe out what was drawn. Otherwise differing versions mean the memory was
  // written since. A caller about to overwrite the whole target only has the version noted, which
  // saves the upload.
  if (!target->IsDrawnElsewhere() && buffers.memoryVersion != target->ContentVersion()) {
    if (targetOverwritten)
      buffers.memoryVersion = target->ContentVersion();
    else
      BringTargetUp(buffers);
  }
  // Draws go to the multisampled framebuffer when there is one; the other receives its picture in
  // Resolve.
  const GLuint drawTo = buffers.samples ? buffers.drawFramebuffer : buffers.framebuffer;
  if (gl->framebuffer != drawTo) {
    glBindFramebuffer(GL_FRAMEBUFFER, drawTo);
    gl->framebuffer = drawTo;
    ++counters.stateChanges;
  }
  return true;
}

// Copies the framebuffer's picture into the surface's memory, converting to the surface's format.
// It does nothing for a surface that is not the target or when the context is gone, which leaves
// the memory as it was.
void HardwareDevice::BringToMemory(Surface& surface) {
  if (&surface != target || gpu->Lost() || rebuildNeeded || !gpu->MakeCurrent()) return;
  Resolve(buffers);
  glBindFramebuffer(GL_FRAMEBUFFER, buffers.framebuffer);
  gl->framebuffer = ~0u;
  const int width = buffers.width, height = buffers.height;
  std::uint8_t* rgba = scratch.data() + static_cast<std::size_t>(width) * 8;
  // GL_RGBA with GL_UNSIGNED_BYTE is the pair ES allows for reading any normalised colour format,
  // 5-6-5 included, so one read serves all targets.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  counters.readBackBytes += static_cast<std::uint64_t>(width) * height * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = rgba + static_cast<std::size_t>(y) * width * 4;
    std::uint8_t* row = surface.Row(y);
    if (buffers.format == PixelFormat::Rgb565) {
      auto* pixels = reinterpret_cast<std::uint16_t*>(row);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = from + 4 * x;
        // Adding 127 before dividing by 255 rounds to the nearest step, so a 5-6-5 value widened
        // by the GL comes back unchanged. Red 16 is read as 132, and (132 * 31 + 127) / 255 is 16
        // again; plain truncation of smaller results could lose a step.
        pixels[x] = static_cast<std::uint16_t>(((p[0] * 31 + 127) / 255) << 11 | ((p[1] * 63 + 127) / 255) << 5 |
                                               ((p[2] * 31 + 127) / 255));
      }
    } else {
      // Only Argb8888 stores the alpha that was read; other 32-bit formats get 0 in the top byte.
      const std::uint32_t alpha = buffers.format == PixelFormat::Argb8888 ? 0xFFu : 0u;
      auto* pixels = reinterpret_cast<std::uint32_t*>(row);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = from + 4 * x;
        pixels[x] = (alpha & p[3]) << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      }
    }
  }
  // Memory and framebuffer now agree, so Usable will not send the same picture back up.
  buffers.memoryVersion = surface.ContentVersion();
}

// Returns false if the surface is not the target, the context is unusable or the host has no
// screen of its own. The picture must be resolved first, as the host is given the single-sample
// framebuffer.
bool HardwareDevice::Present(Surface& surface, int, int) {
  if (&surface != target || gpu->Lost() || rebuildNeeded || !gpu->MakeCurrent()) return false;
  Resolve(buffers);
  const bool shown = gpu->ShowFramebuffer(buffers.framebuffer, buffers.width, buffers.height);
  // The host drew with the same context, so bindings and switches are no longer known.
  gl->ForgetBindings();
  return shown;
}

// Drops the GPU copy of a texture whose surface the device must no longer refer to. The entry is
// erased even when the context cannot be made current, because the map is keyed by the surface's
// address.
void HardwareDevice::Forget(Surface& surface) {
  if (&surface == target) return;  // the device holds a reference to its target
  auto found = textureCopies.find(&surface);
  if (found == textureCopies.end()) return;
  if (gpu->MakeCurrent()) glDeleteTextures(1, &found->second.texture);
  gl->texture = ~0u;
  textureCopies.erase(found);
}

// Moves drawing to another surface. The old target's picture is first brought to memory, because
// the framebuffers are about to serve the new one.
HRESULT HardwareDevice::SetRenderTarget(IDirectDrawSurface7* newTarget, DWORD) {
  auto* surface = dynamic_cast<Surface*>(newTarget);
  if (!surface) return DDERR_INVALIDPARAMS;
  if (!CanRenderTo(surface)) return DDERR_INVALIDCAPS;
  if (surface != target && target->IsDrawnElsewhere()) target->BringToMemory();
  const bool sameSurface = surface == target;
  BindTarget(surface);
  // If both surfaces have the same size and formats, PrepareTarget keeps the buffers, which still
  // show the old surface's picture. Resetting the version makes the next Usable replace it.
  if (!sameSurface) buffers.memoryVersion = 0;
  if (gpu->MakeCurrent() && !PrepareTarget()) return DDERR_OUTOFVIDEOMEMORY;
  FitViewportToTarget();
  return S_OK;
}

// Clears the viewport, or the parts of the given rectangles inside it. Asking for depth without a
// depth buffer gives an error code, yet the colour is still cleared if that was asked for too. The
// same code is returned when drawing is not possible.
HRESULT HardwareDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
  if (rectCount != 0 && !rects) return DDERR_INVALIDPARAMS;
  const bool clearTarget = (flags & D3DCLEAR_TARGET) != 0;
  const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0 && depth;
  const HRESULT result = (flags & D3DCLEAR_ZBUFFER) && !depth ? D3DERR_ZBUFFER_NOTPRESENT : S_OK;
  if (!CurrentHost().FramesSeen() || !(clearTarget || clearDepth)) return result;
  const D3DVIEWPORT7& viewport = state.viewport;
  const RECT bounds{static_cast<LONG>(viewport.dwX), static_cast<LONG>(viewport.dwY),
                    static_cast<LONG>(viewport.dwX + viewport.dwWidth), static_cast<LONG>(viewport.dwY + viewport.dwHeight)};
  // A clear of the whole target needs none of what the memory holds sent up first.
  const bool wholeTarget = clearTarget && rectCount == 0 && bounds.left == 0 && bounds.top == 0 &&
                           bounds.right == target->Width() && bounds.bottom == target->Height();
  if (!Usable(wholeTarget)) return result;
  // The target's own colour, as its format holds it.
  const std::uint32_t argb = UnpackArgb(target->Format(), PackArgb(target->Format(), color));
  glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
               (argb >> 24) / 255.0f);
  // A depth that is NaN or infinite clears to the far plane; others are held to 0 to 1, so 1.5
  // becomes 1 and -0.2 becomes 0.
  glClearDepthf(std::isfinite(z) ? std::clamp(z, 0.0f, 1.0f) : 1.0f);
  // A target without alpha reads as opaque to blending, as the software device reads it: its
  // framebuffer's alpha is cleared to one and never drawn.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl->alphaWritten = 1;
  // glClear obeys the depth mask, so a mask left off by the last draw would make the depth clear
  // do nothing.
  if (clearDepth && gl->depthMask != 1) {
    glDepthMask(GL_TRUE);
    gl->depthMask = 1;
  }
  // glClear ignores the GL's viewport, so the scissor is what confines it.
  glEnable(GL_SCISSOR_TEST);
  const GLbitfield mask = (clearTarget ? GL_COLOR_BUFFER_BIT : 0) | (clearDepth ? GL_DEPTH_BUFFER_BIT : 0);
  // With no rectangles the loop runs once, over the whole viewport.
  const DWORD count = rectCount ? rectCount : 1;
  for (DWORD i = 0; i < count; ++i) {
    RECT area = bounds;
    if (rectCount) {
      area.left = std::max(area.left, rects[i].x1);
      area.top = std::max(area.top, rects[i].y1);
      area.right = std::min(area.right, rects[i].x2);
      area.bottom = std::min(area.bottom, rects[i].y2);
      // A rectangle outside the viewport gives an inverted area, and glScissor rejects negative
      // sizes. A viewport from 0 to 640 and a rectangle from 700 to 800 give left 700 and right
      // 640.
      if (area.left >= area.right || area.top >= area.bottom) continue;
    }
    glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    glClear(mask);
  }
  // One changed entry is enough to make ApplyStates send its own scissor again.
  gl->scissor[0] = -1;
  counters.stateChanges += 4;
  // A clear of depth alone leaves the colour, and so the surface's memory, up to date.
  if (clearTarget) {
    buffers.resolved = false;
    target->DrawnElsewhere();
  }
  return result;
}

// Returns the GL texture for a surface, uploading only when the surface's content version differs
// from the one last sent. The first request also makes this device the surface's keeper, which is
// how it hears through Forget that the entry must go. After an upload the texture is left bound
// and recorded so.
GLuint HardwareDevice::TextureFor(Surface* texture) {
  auto [entry, added] = textureCopies.try_emplace(texture);
  TextureCopy& copy = entry->second;
  if (added) texture->SetKeeper(this);
  if (!copy.texture) glGenTextures(1, &copy.texture);
  if (copy.version == texture->ContentVersion()) return copy.texture;
  glBindTexture(GL_TEXTURE_2D, copy.texture);
  gl->texture = copy.texture;
  // Storage of the right size is reused; a new or resized surface gets fresh storage.
  const bool sized = copy.width == texture->Width() && copy.height == texture->Height();
  SendPicture(*texture, !sized);
  copy.width = texture->Width();
  copy.height = texture->Height();
  copy.version = texture->ContentVersion();
  return copy.texture;
}

// The surface's pixels into the texture bound now, in one go: into a 5-6-5 target as they lie
// in memory, and as 8-bit RGBA otherwise, widened as the software device widens them (the GL's
// own widening of 5-6-5 texels rounds differently).
void HardwareDevice::SendPicture(Surface& surface, bool allocate) {
  const int width = surface.Width(), height = surface.Height();
  const bool packed565 = &surface == target && surface.Format() == PixelFormat::Rgb565;
  if (allocate) {
    glTexImage2D(GL_TEXTURE_2D, 0, packed565 ? GL_RGB565 : GL_RGBA8, width, height, 0, packed565 ? GL_RGB : GL_RGBA,
                 packed565 ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE, nullptr);
  }
  if (packed565) {
    // The row length is given in pixels, hence the pitch halved at two bytes each: a 1280-byte
    // pitch is 640 pixels. It goes back to 0 afterwards, as the RGBA path sends rows without gaps.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface.Pitch() / 2);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, surface.Row(0));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    counters.textureBytes += static_cast<std::uint64_t>(width) * height * 2;
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  // One row more than the picture: row 0 is working space for the unpacked words and the RGBA rows
  // follow it. A picture 256 by 256 needs 1024 * 257 bytes.
  const std::size_t needed = rowBytes * (static_cast<std::size_t>(height) + 1);
  if (scratch.size() < needed) scratch.resize(needed);
  auto* argb = reinterpret_cast<std::uint32_t*>(scratch.data());
  for (int y = 0; y < height; ++y) ToRgba(surface.Format(), surface.Row(y), width, argb, scratch.data() + rowBytes * (y + 1));
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data() + rowBytes);
  counters.textureBytes += rowBytes * height;
}

// Uploads a texture as soon as its pixels are in, so that the draw that first uses it finds the
// version unchanged and only binds it. When the context is unusable nothing is lost: TextureFor
// catches up at the next draw.
void HardwareDevice::TextureFilled(Surface& texture) {
  if (gpu->Lost() || rebuildNeeded || !gpu->MakeCurrent()) return;
  TextureFor(&texture);
}

// The GPU's copy of an array the program draws from, sent again only when it changed.
HardwareDevice::VertexCopy* HardwareDevice::SendBytes(const void* data, std::size_t size, GLenum kind,
                                                      std::unordered_map<const void*, VertexCopy>& cache) {
  auto found = cache.find(data);
  // Room is made only for an array not yet held. The search is linear, but runs only when a new
  // array meets a full cache.
  if (found == cache.end() && cache.size() >= kKeptArrays) {
    auto oldest = std::min_element(cache.begin(), cache.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    glDeleteBuffers(1, &oldest->second.buffer);
    if (oldest->second.layout) glDeleteVertexArrays(1, &oldest->second.layout);
    // Deleting the bound layout unbinds it, and its name may be reused, so the record must not
    // keep it.
    if (gl->layout == oldest->second.layout) gl->layout = ~0u;
    cache.erase(oldest);
  }
  if (found == cache.end()) found = cache.try_emplace(data).first;
  VertexCopy& copy = found->second;
  copy.lastUse = drawNumber;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!copy.buffer) glGenBuffers(1, &copy.buffer);
  if (kind == GL_ARRAY_BUFFER) {
    glBindBuffer(GL_ARRAY_BUFFER, copy.buffer);
  } else {
    // The index buffer binding belongs to the vertex layout bound now.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, copy.buffer);
  }
  // Covers a new entry, where nothing was sent yet, and an array longer than last time; comparing
  // would read past the bytes kept. It also keeps copy.bytes at least as long as copy.sent, which
  // the comparison below relies on.
  if (copy.sent < size) {
    copy.bytes.assign(bytes, bytes + size);
    glBufferData(kind, static_cast<GLsizeiptr>(size), bytes, GL_DYNAMIC_DRAW);
    copy.sent = size;
    counters.vertexBytes += size;
    return &copy;
  }
  // An array the program changed goes up whole, in fresh storage, so that the GPU never waits
  // for draws still reading the old one: the scenes that change theirs change all of it. One
  // that changed the last time is sent without comparing, and compared again now and then, so
  // that the arrays a scene changes every frame cost no more than sending them.
  constexpr std::uint32_t kUsesBetweenComparisons = 32;
  if (copy.changing && ++copy.usesSinceComparison < kUsesBetweenComparisons) {
    glBufferData(kind, static_cast<GLsizeiptr>(size), bytes, GL_DYNAMIC_DRAW);
    copy.sent = size;
    counters.vertexBytes += size;
    // Uses 1 to 30 after a change send without keeping the bytes. Use 31 also keeps them, so that
    // use 32 compares with the array as it was one use earlier, not 32 uses ago.
    if (copy.usesSinceComparison + 1 == kUsesBetweenComparisons) std::memcpy(copy.bytes.data(), bytes, size);
    return &copy;
  }
  copy.usesSinceComparison = 0;
  // An array found unchanged leaves the changing state and is compared at each use from then on,
  // which costs a read of memory but no upload.
  copy.changing = std::memcmp(bytes, copy.bytes.data(), size) != 0;
  if (copy.changing) {
    std::memcpy(copy.bytes.data(), bytes, size);
    glBufferData(kind, static_cast<GLsizeiptr>(size), bytes, GL_DYNAMIC_DRAW);
    copy.sent = size;
    counters.vertexBytes += size;
  }
  return &copy;
}

// Records in a vertex array object where each attribute lies in the buffer. The attribute pointers
// name the buffer object, not its storage, so the layout stays valid when SendBytes gives the
// buffer fresh storage.
GLuint HardwareDevice::VertexLayout(VertexCopy& copy, DWORD vertexFormat) {
  if (copy.layout) return copy.layout;
  glGenVertexArrays(1, &copy.layout);
  glBindVertexArray(copy.layout);
  glBindBuffer(GL_ARRAY_BUFFER, copy.buffer);
  const bool mesh = vertexFormat == MESH_VERTEX_FORMAT;
  const GLsizei stride = mesh ? sizeof(MeshVertex) : sizeof(ScreenVertex);
  auto attribute = [stride](GLuint location, GLint size, GLenum type, std::size_t offset) {
    glEnableVertexAttribArray(location);
    // Byte attributes are normalised, so 255 reaches the shader as 1.0. The last argument is an
    // offset into the bound buffer, passed as a pointer because the GL's signature wants one.
    glVertexAttribPointer(location, size, type, type == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<void*>(offset));
  };
  if (mesh) {
    attribute(kPositionAttribute, 3, GL_FLOAT, offsetof(MeshVertex, x));
    attribute(kNormalAttribute, 3, GL_FLOAT, offsetof(MeshVertex, nx));
    attribute(kTexCoordAttribute, 2, GL_FLOAT, offsetof(MeshVertex, tu));
  } else {
    attribute(kPositionAttribute, 4, GL_FLOAT, offsetof(ScreenVertex, x));
    attribute(kDiffuseAttribute, 4, GL_UNSIGNED_BYTE, offsetof(ScreenVertex, diffuse));
    attribute(kSpecularAttribute, 4, GL_UNSIGNED_BYTE, offsetof(ScreenVertex, specular));
    attribute(kTexCoordAttribute, 2, GL_FLOAT, offsetof(ScreenVertex, tu));
  }
  gl->layout = copy.layout;
  return copy.layout;
}

// Brings the GL in line with the device's state for one draw. Usable must have run first, since
// the context has to be current and the target prepared.
void HardwareDevice::ApplyStates(DWORD vertexFormat) {
  const bool mesh = vertexFormat == MESH_VERTEX_FORMAT;
  const PipelineChoices choices = ReadPipelineChoices(state, depth != nullptr);
  GlStates& g = *gl;
  // Updates a record and counts the change; when it returns true the caller must make the matching
  // GL call, or record and GL drift apart.
  auto changed = [this](auto& shadow, auto value) {
    if (shadow == value) return false;
    shadow = value;
    ++counters.stateChanges;
    return true;
  };

  const DrawingProgram& program = mesh ? meshProgram : screenProgram;
  // glUniform calls act on the program in use, so this has to come before the uniforms below.
  if (changed(g.program, program.program)) glUseProgram(program.program);
  const DrawingUniforms& u = program.uniforms;
  std::uint64_t& programVersion = mesh ? g.meshStateVersion : g.screenStateVersion;
  // Each program remembers its own version. If the state goes from 7 to 8 and a mesh is drawn,
  // only the mesh program gets 8; the screen program catches up at its own next draw.
  if (programVersion != state.version) {
    programVersion = state.version;
    counters.stateChanges += 1;
    if (mesh) {
      VertexSetup setup;
      PrepareVertexSetup(state, &setup);
      // The matrix is sent without transposing: the GL reads Direct3D's rows as columns, which
      // turns its row-vector product into the column-vector product of GLSL.
      glUniformMatrix4fv(u.worldViewProjection, 1, GL_FALSE, &setup.worldViewProjection._11);
      glUniformMatrix4fv(u.world, 1, GL_FALSE, &setup.world._11);
      glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, &setup.normalMatrix[0][0]);
      glUniform1i(u.lighting, setup.lighting);
      glUniform1i(u.normalizeNormals, setup.normalize);
      glUniform1i(u.specular, setup.specular);
      glUniform3f(u.baseColour, setup.baseColour.r, setup.baseColour.g, setup.baseColour.b);
      glUniform1f(u.materialAlpha, setup.alpha);
      glUniform1f(u.power, setup.power);
      glUniform3f(u.eye, setup.eye.x, setup.eye.y, setup.eye.z);
      glUniform1i(u.lightCount, setup.lightCount);
      // All slots are sent, with the unused ones zero. The arrays have kLightSlots rows, so the
      // loop relies on lightCount not going beyond 8.
      float position[kLightSlots][4] = {}, diffuse[kLightSlots][3] = {}, specular[kLightSlots][3] = {},
            ambient[kLightSlots][3] = {}, reach[kLightSlots][4] = {};
      for (int i = 0; i < setup.lightCount; ++i) {
        const PointLight& light = setup.lights[i];
        position[i][0] = light.position.x;
        position[i][1] = light.position.y;
        position[i][2] = light.position.z;
        position[i][3] = light.directional ? 1.0f : 0.0f;
        const D3DCOLORVALUE* colours[3] = {&light.diffuse, &light.specular, &light.ambient};
        float (*into[3])[3] = {diffuse, specular, ambient};
        for (int c = 0; c < 3; ++c) {
          into[c][i][0] = colours[c]->r;
          into[c][i][1] = colours[c]->g;
          into[c][i][2] = colours[c]->b;
        }
        reach[i][0] = light.range;
        reach[i][1] = light.attenuation0;
        reach[i][2] = light.attenuation1;
        reach[i][3] = light.attenuation2;
      }
      glUniform4fv(u.lightPosition, kLightSlots, &position[0][0]);
      glUniform3fv(u.lightDiffuse, kLightSlots, &diffuse[0][0]);
      glUniform3fv(u.lightSpecular, kLightSlots, &specular[0][0]);
      glUniform3fv(u.lightAmbient, kLightSlots, &ambient[0][0]);
      glUniform4fv(u.lightReach, kLightSlots, &reach[0][0]);
      // Half a pixel in clip units: a viewport 640 wide spans 2 units, so a pixel is 2/640 and
      // half of it 1/640.
      glUniform2f(u.pixelOffset, 1.0f / static_cast<float>(state.viewport.dwWidth),
                  1.0f / static_cast<float>(state.viewport.dwHeight));
    } else {
      glUniform2f(u.targetSize, static_cast<float>(target->Width()), static_cast<float>(target->Height()));
    }
    glUniform1i(u.perspective, choices.perspective);
    const CombineState& combine = choices.combine;
    glUniform1i(u.colourOp, static_cast<GLint>(combine.colourOp));
    glUniform1i(u.alphaOp, static_cast<GLint>(combine.alphaOp));
    glUniform2i(u.colourArguments, ArgumentCode(combine.colourArg1), ArgumentCode(combine.colourArg2));
    glUniform2i(u.alphaArguments, ArgumentCode(combine.alphaArg1), ArgumentCode(combine.alphaArg2));
    glUniform1i(u.addSpecular, combine.addSpecular);
  }
  const bool textured = choices.textureUsed && textures[0];
  const TargetPacking packing = target->Format() != PixelFormat::Rgb565 ? TargetPacking::Eight
                                : choices.dither                       ? TargetPacking::Rgb565Dithered
                                                                       : TargetPacking::Rgb565;
  GLint& programPacking = g.packing[mesh ? 0 : 1];
  const bool pointSampled = textured && !choices.bilinearMinify && !choices.bilinearMagnify;
  // Joins the three values into one number so that one comparison covers them: bits 0 and 1 hold
  // the packing, 4 means textured, 8 point sampled. A dithered, textured, point-sampled draw gives
  // 2 + 4 + 8 = 14. They are kept apart from the state version because the bound texture and the
  // target's format enter into them.
  const GLint packingCode = static_cast<GLint>(packing) | (textured ? 4 : 0) | (pointSampled ? 8 : 0);
  if (changed(programPacking, packingCode)) {
    glUniform1i(u.packing, static_cast<GLint>(packing));
    glUniform1i(u.textured, textured);
    glUniform1i(u.pointSampled, pointSampled);
  }
  if (textured) {
    const GLuint texture = TextureFor(textures[0]);
    // If TextureFor has just uploaded, the texture is already bound and recorded, and this makes
    // no call.
    if (changed(g.texture, texture)) glBindTexture(GL_TEXTURE_2D, texture);
    const GLuint sampler = samplers[choices.bilinearMinify ? 1 : 0][choices.bilinearMagnify ? 1 : 0];
    if (changed(g.sampler, sampler)) glBindSampler(0, sampler);
  }

  const D3DVIEWPORT7& v = state.viewport;
  // Meshes are mapped by the device's viewport. Screen vertices carry target coordinates, so they
  // get the whole target; the scissor below still confines both kinds to the device's viewport.
  const GLint viewport[4] = {mesh ? static_cast<GLint>(v.dwX) : 0, mesh ? static_cast<GLint>(v.dwY) : 0,
                             mesh ? static_cast<GLint>(v.dwWidth) : target->Width(),
                             mesh ? static_cast<GLint>(v.dwHeight) : target->Height()};
  if (!std::equal(viewport, viewport + 4, g.viewport)) {
    std::copy(viewport, viewport + 4, g.viewport);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    ++counters.stateChanges;
  }
  const GLint scissor[4] = {static_cast<GLint>(v.dwX), static_cast<GLint>(v.dwY), static_cast<GLint>(v.dwWidth),
                            static_cast<GLint>(v.dwHeight)};
  if (!std::equal(scissor, scissor + 4, g.scissor)) {
    std::copy(scissor, scissor + 4, g.scissor);
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    ++counters.stateChanges;
  }
  // Vertices already on the screen carry their final depth.
  const float depthRange[2] = {mesh ? v.dvMinZ : 0.0f, mesh ? v.dvMaxZ : 1.0f};
  if (depthRange[0] != g.depthRange[0] || depthRange[1] != g.depthRange[1]) {
    g.depthRange[0] = depthRange[0];
    g.depthRange[1] = depthRange[1];
    glDepthRangef(depthRange[0], depthRange[1]);
    ++counters.stateChanges;
  }

  const bool depthUsed = choices.depthTest || choices.depthWrite;
  if (changed(g.depthTest, depthUsed ? 1 : 0)) depthUsed ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  if (depthUsed) {
    // The GL writes depth only while its depth test is on, so writing without testing is done as a
    // test that always passes.
    const GLenum function = choices.depthTest ? DepthFunction(choices.depthCompare) : GL_ALWAYS;
    if (changed(g.depthFunction, function)) glDepthFunc(function);
  }
  if (changed(g.depthMask, choices.depthWrite ? 1 : 0)) glDepthMask(choices.depthWrite ? GL_TRUE : GL_FALSE);

  // Source one with destination zero just replaces the pixel, so blending is switched off for it.
  const bool blend = choices.blend && !(choices.source == D3DBLEND_ONE && choices.destination == D3DBLEND_ZERO);
  if (changed(g.blend, blend ? 1 : 0)) blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  if (blend) {
    const GLenum source = BlendFactor(choices.source), destination = BlendFactor(choices.destination);
    if (g.source != source || g.destination != destination) {
      g.source = source;
      g.destination = destination;
      glBlendFunc(source, destination);
      ++counters.stateChanges;
    }
  }

  const bool alphaKept = target->Format() == PixelFormat::Argb8888;
  // For targets without alpha the mask protects the ones that Clear put in the framebuffer's
  // alpha, which destination-alpha blending reads.
  if (changed(g.alphaWritten, alphaKept ? 1 : 0)) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, alphaKept ? GL_TRUE : GL_FALSE);

  const bool cull = choices.cull != CullMode::None;
  if (changed(g.cull, cull ? 1 : 0)) cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
  if (cull && changed(g.culledFace, CulledFace(choices.cull))) glCullFace(CulledFace(choices.cull));
}

// The common path of both draw calls. Bad arguments give an error, while a draw that would show
// nothing, or cannot happen because the context is lost, returns S_OK.
HRESULT HardwareDevice::Draw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                             const WORD* indices, DWORD indexCount) {
  if (vertexFormat != MESH_VERTEX_FORMAT && vertexFormat != SCREEN_VERTEX_FORMAT) return D3DERR_INVALIDVERTEXFORMAT;
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
    return D3DERR_INVALIDPRIMITIVETYPE;
  if (!vertices && vertexCount) return DDERR_INVALIDPARAMS;
  const DWORD count = indices ? indexCount : vertexCount;
  if (count < 3 || vertexCount == 0 || !CurrentHost().FramesSeen()) return S_OK;
  GLenum mode = type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : type == D3DPT_TRIANGLEFAN ? GL_TRIANGLE_FAN : GL_TRIANGLES;
  WORD largest = 0;
  // Without indices the loop does not run and largest stays 0, so the filtering below is skipped.
  for (DWORD i = 0; indices && i < indexCount; ++i) largest = std::max(largest, indices[i]);
  if (indices && largest >= vertexCount) {
    // An index past the vertices given would read outside them: its triangles are dropped, as
    // the software device drops them, and the rest drawn as a list in their own winding.
    keptIndices.clear();
    auto keep = [&](WORD a, WORD b, WORD c) {
      if (a < vertexCount && b < vertexCount && c < vertexCount) keptIndices.insert(keptIndices.end(), {a, b, c});
    };
    // A list steps by whole triangles, strips and fans by one index. Odd strip triangles swap
    // their first two indices to keep the winding: 0, 1, 2, 3 becomes 0, 1, 2 and 2, 1, 3. With 4
    // vertices, the list 0, 1, 2, 2, 1, 9 keeps only its first triangle.
    for (DWORD i = 0; i + 2 < indexCount; i += type == D3DPT_TRIANGLELIST ? 3 : 1) {
      if (type == D3DPT_TRIANGLEFAN)
        keep(indices[0], indices[i + 1], indices[i + 2]);
      else if (type == D3DPT_TRIANGLESTRIP && (i & 1))
        keep(indices[i + 1], indices[i], indices[i + 2]);
      else
        keep(indices[i], indices[i + 1], indices[i + 2]);
    }
    if (keptIndices.empty()) return S_OK;
    indices = keptIndices.data();
    indexCount = static_cast<DWORD>(keptIndices.size());
    mode = GL_TRIANGLES;
  }
  if (!Usable()) return S_OK;
  // Marks the arrays used from here on as the newest, which is what SendBytes goes by when it
  // makes room.
  ++drawNumber;
  ApplyStates(vertexFormat);
  const std::size_t stride = vertexFormat == MESH_VERTEX_FORMAT ? sizeof(MeshVertex) : sizeof(ScreenVertex);
  VertexCopy* vertexCopy = SendBytes(vertices, stride * vertexCount, GL_ARRAY_BUFFER, vertexCopies);
  const GLuint layout = VertexLayout(*vertexCopy, vertexFormat);
  // The layout must be bound before the indices are sent, because the index buffer binding is
  // stored in it.
  if (gl->layout != layout) {
    glBindVertexArray(layout);
    gl->layout = layout;
    ++counters.stateChanges;
  }
  if (indices) {
    SendBytes(indices, sizeof(WORD) * indexCount, GL_ELEMENT_ARRAY_BUFFER, indexCopies);
    // The null pointer is an offset of 0 into the index buffer SendBytes has just bound.
    glDrawElements(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
  }
  ++counters.drawCalls;
  buffers.resolved = false;
  // From now on the framebuffer is newer than the surface's memory, which stops Usable from
  // sending the old memory over it.
  target->DrawnElsewhere();
  return S_OK;
}

HRESULT HardwareDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                      DWORD vertexCount, DWORD) {
  return Draw(type, vertexFormat, vertices, vertexCount, nullptr, 0);
}

HRESULT HardwareDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices,
                                             DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD) {
  // Draw takes null indices to mean a draw without them, so they are refused here instead of
  // drawing the vertices in order.
  if (!indices) return DDERR_INVALIDPARAMS;
  return Draw(type, vertexFormat, vertices, vertexCount, indices, indexCount);
}

// The device that last got as far as a current context in Usable; null before that or once that
// device is destroyed, so callers must check.
HardwareDevice* HardwareDevice::Latest() { return LatestDevice(); }
