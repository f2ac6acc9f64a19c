#pragma once
// The hardware device: the IDirect3DDevice7 that draws on the GPU through OpenGL ES 3. It keeps
// the same state as the software device and turns each draw into GL work: the vertex shader
// transforms and lights, the fragment shader does texture stage 0 and the 16-bit packing, the
// GL blends and tests depth. Its render target lives in a framebuffer of its own; the target
// surface's memory is filled from it only when something reads it there (the device keeps it).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d/state_keeping_device.h"
#include "platform/ddraw/surface.h"
#include "platform/gles/gl_api.h"
#include "platform/gles/gl_programs.h"
#include "platform/gles/gpu_context.h"

class IDirect3D7;
struct Direct3DDeviceEntry;

// What the GL this context offers allows the device to be: its catalogue entry (named after the
// GL's renderer), or nothing with the reason in why when the GL offers less than the device needs.
std::optional<Direct3DDeviceEntry> DescribeHardwareDevice(GpuContext& gpu, std::string* why);

// What the device has sent and asked of the GL, counted from its creation.
struct HardwareDeviceCounters {
  std::uint64_t drawCalls = 0;
  std::uint64_t stateChanges = 0;  // GL state calls: programs, uniforms, bindings, enables, functions
  std::uint64_t vertexBytes = 0;   // vertices and indices sent
  std::uint64_t textureBytes = 0;  // texels sent
  std::uint64_t readBackBytes = 0;
};

class HardwareDevice final : public StateKeepingDevice, public SurfaceKeeper {
 public:
  // Holds a reference to direct3D and to target (and to target's attached depth buffer). gpu
  // must outlive the device.
  static HRESULT Create(IDirect3D7* direct3D, IDirectDrawSurface7* target, GpuContext* gpu,
                        IDirect3DDevice7** device);

  HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) override;
  HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                        DWORD flags) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
                               const WORD* indices, DWORD indexCount, DWORD flags) override;

  // SurfaceKeeper: the render target's pixels are the framebuffer's until read.
  void BringToMemory(Surface& surface) override;
  bool Present(Surface& surface, int screenX, int screenY) override;
  bool Lost(Surface& surface) override;
  void Forget(Surface& surface) override;
  void TextureFilled(Surface& texture) override;

  const HardwareDeviceCounters& Counters() const { return counters; }
  // The device that drew last, for the benchmarks' counts; null when there is none.
  static HardwareDevice* Latest();

 private:
  struct TargetBuffers {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::Unknown, depthFormat = PixelFormat::Unknown;
    int samples = 0;
    GLuint colour = 0, framebuffer = 0;         // what is shown and read: one sample a pixel
    GLuint drawColour = 0, drawFramebuffer = 0;  // multisampled, when antialiased
    GLuint depth = 0;
    std::uint32_t memoryVersion = 0;  // the surface's content version the framebuffer holds
    bool resolved = true;
  };
  struct TextureCopy {
    GLuint texture = 0;
    std::uint32_t version = 0;
    int width = 0, height = 0;
  };
  struct VertexCopy {
    GLuint buffer = 0, layout = 0;
    std::vector<std::uint8_t> bytes;  // what the buffer holds, when it was last compared
    std::size_t sent = 0;             // the buffer's size: a longer draw of the array sends it again
    bool changing = false;            // it differed the last time it was compared
    std::uint32_t usesSinceComparison = 0;
    std::uint64_t lastUse = 0;
  };
  struct GlStates;

  HardwareDevice(IDirect3D7* direct3D, GpuContext* gpu);
  ~HardwareDevice() override;
  bool OpenGl(std::string* why);
  void BindTarget(Surface* target);
  bool PrepareTarget();
  void BringTargetUp(TargetBuffers& buffers);
  void Resolve(TargetBuffers& buffers);
  void DeleteTargetBuffers(TargetBuffers& buffers);
  GLuint TextureFor(Surface* texture);
  void SendPicture(Surface& surface, bool allocate);
  GLuint VertexLayout(VertexCopy& copy, DWORD vertexFormat);
  VertexCopy* SendBytes(const void* data, std::size_t size, GLenum kind, std::unordered_map<const void*, VertexCopy>& cache);
  void ApplyStates(DWORD vertexFormat);
  HRESULT Draw(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertices, DWORD vertexCount,
               const WORD* indices, DWORD indexCount);
  // targetOverwritten: what comes next covers the whole target, so the memory's pixels need
  // not go up first.
  bool Usable(bool targetOverwritten = false);
  // The context was made again after a loss: every GL object is gone and is made anew.
  bool Rebuild();

  GpuContext* gpu;
  bool lostUnreported = false, rebuildNeeded = false;

  TargetBuffers buffers;
  std::unordered_map<Surface*, TextureCopy> textureCopies;
  std::unordered_map<const void*, VertexCopy> vertexCopies, indexCopies;
  DrawingProgram meshProgram, screenProgram;
  GLuint copyProgram = 0;
  GLint copyFlip = -1;
  GLuint samplers[2][2] = {};  // [minify bilinear][magnify bilinear]
  int largestSamples = 0;
  std::unique_ptr<GlStates> gl;
  std::vector<std::uint8_t> scratch;  // rows on their way to or from the GL
  std::vector<WORD> keptIndices;      // a draw's triangles whose indices are all inside its vertices
  std::uint64_t drawNumber = 0;
  HardwareDeviceCounters counters;
};
