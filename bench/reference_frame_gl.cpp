// The reference frame drawn through OpenGL 1.x on Mesa's llvmpipe, off screen, with its
// fixed-function pipeline, timed by 1, 2, 4, 8 and every thread beside our software device's time
// for the same frame by as many. Both pictures are written as PNG files for comparison.
//
// llvmpipe reads LP_NUM_THREADS once per process, when its screen is made, and every later context
// shares that screen; so the program runs itself once per thread count.

#include <GL/osmesa.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/picture_path.h"
#include "bench/thread_counts.h"
#include "platform/d3d/drawing_threads.h"
#include "platform/ddraw/pixel_format.h"
#include "platform/host/png_file.h"
#include "tools/devicecheck/reference_frame.h"
#include "tools/devicecheck/reference_frame_content.h"

extern char** environ;

namespace {

// Set in the runs the program starts: how many threads draw in that run.
constexpr const char* kRunVariable = "VELMORA_LLVMPIPE_RUN";

// Row-major, row vectors on the left: read column-major, the same floats are the matrix for column
// vectors, which is what glLoadMatrixf takes.
const GLfloat* AsGl(const Matrix4& m) { return &m._11; }

// Our projection maps depth to 0..w and samples pixels at their integer corners; GL clips depth to
// −w..w and samples pixel centres at +0.5. Remap z, and move the picture by half a pixel right and
// down (GL's y points up) so both sample the same points of the scene.
Matrix4 GlProjection(const Matrix4& projection) {
  Matrix4 m = projection;
  for (int row = 0; row < 4; ++row) {
    const float w = m.At(row, 3);
    m.At(row, 0) += w / kReferenceWidth;
    m.At(row, 1) -= w / kReferenceHeight;
    m.At(row, 2) = 2.0f * m.At(row, 2) - w;
  }
  return m;
}

GLuint MakeTexture(std::uint32_t (*texel)(int x, int y)) {
  std::vector<std::uint16_t> texels(static_cast<std::size_t>(kReferenceTextureSize) * kReferenceTextureSize);
  for (int y = 0; y < kReferenceTextureSize; ++y)
    for (int x = 0; x < kReferenceTextureSize; ++x)
      texels[static_cast<std::size_t>(y) * kReferenceTextureSize + x] =
          static_cast<std::uint16_t>(PackArgb(PixelFormat::Rgb565, texel(x, y)));
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5, kReferenceTextureSize, kReferenceTextureSize, 0, GL_RGB,
               GL_UNSIGNED_SHORT_5_6_5, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return name;
}

class LlvmpipeReferenceFrame {
 public:
  LlvmpipeReferenceFrame() = default;
  LlvmpipeReferenceFrame(const LlvmpipeReferenceFrame&) = delete;
  LlvmpipeReferenceFrame& operator=(const LlvmpipeReferenceFrame&) = delete;
  ~LlvmpipeReferenceFrame() {
    if (context) OSMesaDestroyContext(context);
  }

  // Makes the context, its target, the textures and the torus; false when OSMesa cannot.
  bool Create() {
    context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    pixels.assign(static_cast<std::size_t>(kReferenceWidth) * kReferenceHeight * 2, 0);
    if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, kReferenceWidth,
                                       kReferenceHeight)) {
      if (context) OSMesaDestroyContext(context);
      std::printf("llvmpipe: no RGB565 target here; drawing into RGBA instead\n");
      rgb565 = false;
      context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
      pixels.assign(static_cast<std::size_t>(kReferenceWidth) * kReferenceHeight * 4, 0);
      if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kReferenceWidth, kReferenceHeight))
        return false;
    }
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (depthBits != 16) std::printf("llvmpipe: %d-bit depth buffer instead of 16\n", depthBits);

    glViewport(0, 0, kReferenceWidth, kReferenceHeight);
    glDepthRange(0.0, 1.0);
    patternTexture = MakeTexture(PatternTexel);
    checkerTexture = MakeTexture(CheckerTexel);
    BuildReferenceBackdrop(backdrop);
    BuildReferenceTorus(torusVertices, torusIndices);
    view = ReferenceView();
    projection = GlProjection(ReferenceProjection());
    litWorld = LitTorusWorld();
    additiveWorld = AdditiveTorusWorld();

    const MeshVertex* first = torusVertices.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), &first->x);
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), &first->nx);
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), &first->tu);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_NORMALIZE);
    return glGetError() == GL_NO_ERROR;
  }

  // Clears and draws the frame; glFinish is the caller's.
  void Draw() {
    Clear();
    DrawBackdrop();
    DrawLitTorus();
    DrawAdditiveTorus();
  }

  // The picture, top row first, as 8-bit RGB.
  std::vector<std::uint8_t> Rgb() const {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kReferenceWidth) * kReferenceHeight * 3);
    std::vector<std::uint32_t> argb(kReferenceWidth);
    for (int y = 0; y < kReferenceHeight; ++y) {
      // OSMesa keeps the bottom row first.
      const std::size_t row = static_cast<std::size_t>(kReferenceHeight - 1 - y) * kReferenceWidth;
      if (rgb565) {
        UnpackRow(PixelFormat::Rgb565, pixels.data() + row * 2, argb.data(), kReferenceWidth);
      } else {
        for (int x = 0; x < kReferenceWidth; ++x) {
          const std::uint8_t* p = pixels.data() + (row + x) * 4;
          argb[x] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
      }
      std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * kReferenceWidth * 3;
      for (int x = 0; x < kReferenceWidth; ++x) {
        out[x * 3] = static_cast<std::uint8_t>(argb[x] >> 16);
        out[x * 3 + 1] = static_cast<std::uint8_t>(argb[x] >> 8);
        out[x * 3 + 2] = static_cast<std::uint8_t>(argb[x]);
      }
    }
    return rgb;
  }

 private:
  void Clear() {
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  void DrawBackdrop() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glBindTexture(GL_TEXTURE_2D, patternTexture);
    // Screen coordinates, y down, pixels sampled at their integer corners; depth 0..1 as ours. The
    // top row's sample points lie on the strip's edge: our fill rule takes them, llvmpipe's does
    // not, so its top row shows the additive torus over black.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, kReferenceWidth - 0.5, kReferenceHeight - 0.5, -0.5, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_TRIANGLE_STRIP);
    for (const ScreenVertex& v : backdrop) {
      glColor4ub(static_cast<GLubyte>(v.diffuse >> 16), static_cast<GLubyte>(v.diffuse >> 8),
                 static_cast<GLubyte>(v.diffuse), static_cast<GLubyte>(v.diffuse >> 24));
      glTexCoord2f(v.tu, v.tv);
      glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
  }

  void DrawLitTorus() {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(AsGl(projection));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(AsGl(view));
    // The light stands in world space: its position goes through the view alone.
    const GLfloat position[4] = {kReferenceLightPosition.x, kReferenceLightPosition.y, kReferenceLightPosition.z, 1.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat ambient[4] = {((kReferenceAmbient >> 16) & 0xFF) / 255.0f, ((kReferenceAmbient >> 8) & 0xFF) / 255.0f,
                                (kReferenceAmbient & 0xFF) / 255.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMultMatrixf(AsGl(litWorld));
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Both pictures stand the same way up, so windings agree as seen: ours culls the triangles
    // that wind counter-clockwise on screen, its front faces wind clockwise.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glBindTexture(GL_TEXTURE_2D, checkerTexture);
    DrawTorus();
  }

  void DrawAdditiveTorus() {
    glLoadMatrixf(AsGl(view));
    glMultMatrixf(AsGl(additiveWorld));
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, patternTexture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    DrawTorus();
  }

  void DrawTorus() {
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(torusIndices.size()), GL_UNSIGNED_SHORT, torusIndices.data());
  }

  OSMesaContext context = nullptr;
  bool rgb565 = true;
  std::vector<std::uint8_t> pixels;
  GLuint patternTexture = 0, checkerTexture = 0;
  ScreenVertex backdrop[4];
  std::vector<MeshVertex> torusVertices;
  std::vector<WORD> torusIndices;
  Matrix4 view, projection, litWorld, additiveWorld;
};

// Our device's frames that llvmpipe's time is set against: the counters they report and how each
// frame is made (a threaded device adds its own line here).
// Milliseconds per frame: the median of a run of frames, after a few to warm up.
double TimeOurFrame(ReferenceFrame& frame) {
  constexpr int kWarmUp = 5, kFrames = 41;
  for (int i = 0; i < kWarmUp; ++i) frame.Draw();
  std::vector<double> times;
  for (int i = 0; i < kFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    frame.Draw();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + kFrames / 2, times.end());
  return times[kFrames / 2];
}

// Draws our frame and llvmpipe's once and writes both.
bool WritePictures(ReferenceFrame& ours, LlvmpipeReferenceFrame& llvmpipe) {
  const std::string oursPath = PicturePath("reference-frame-ours.png");
  const std::string llvmpipePath = PicturePath("reference-frame-llvmpipe.png");
  llvmpipe.Draw();
  glFinish();
  const std::vector<std::uint8_t> rgb = llvmpipe.Rgb();
  const bool written = SUCCEEDED(ours.Draw()) && SUCCEEDED(WriteSurfacePng(oursPath.c_str(), ours.Target())) &&
                       SUCCEEDED(WritePngFile(llvmpipePath.c_str(), rgb.data(), kReferenceWidth, kReferenceHeight,
                                              kReferenceWidth * 3));
  if (written)
    std::printf("reference frame pictures: %s (ours), %s (llvmpipe)\n", oursPath.c_str(), llvmpipePath.c_str());
  else
    std::fprintf(stderr, "the reference frame pictures could not be written to %s\n", oursPath.c_str());
  return written;
}

void TimeLlvmpipe(benchmark::State& state, LlvmpipeReferenceFrame* frame, double oursMilliseconds) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frame->Draw();
    glFinish();
  }
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const char* threads = std::getenv("LP_NUM_THREADS");
  state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
  state.counters["ours_ms"] = oursMilliseconds;
  state.counters["ratio"] = milliseconds / oursMilliseconds;
}

// One process per thread count: the benchmark under the name of its run.
// Both drawn by `threads` threads.
int RunBenchmarks(int argc, char** argv, int threads) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  SetDrawingThreadCount(threads);
  double ours = 0.0;
  {
    ReferenceFrame frame;
    if (FAILED(frame.Create())) {
      std::fprintf(stderr, "our reference frame could not be set up\n");
      return 1;
    }
    ours = TimeOurFrame(frame);
  }
  SetDrawingThreadCount(1);

  LlvmpipeReferenceFrame llvmpipe;
  if (!llvmpipe.Create()) {
    std::fprintf(stderr, "llvmpipe: the reference frame could not be set up\n");
    return 1;
  }
  if (threads == 1) {
    ReferenceFrame frame;
    if (FAILED(frame.Create()) || !WritePictures(frame, llvmpipe)) return 1;
  }
  benchmark::RegisterBenchmark(("ReferenceFrameLlvmpipe/threads:" + std::to_string(threads)).c_str(), TimeLlvmpipe,
                               &llvmpipe, ours)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* run = std::getenv(kRunVariable)) return RunBenchmarks(argc, argv, std::atoi(run));

  int status = 0;
  for (int threads : BenchmarkThreadCounts()) {
    std::fflush(stdout);
    setenv(kRunVariable, std::to_string(threads).c_str(), 1);
    // Zero threads keeps llvmpipe's rasterizer on the calling thread: one core, as our device.
    setenv("LP_NUM_THREADS", std::to_string(threads == 1 ? 0 : threads).c_str(), 1);
    pid_t child = 0;
    int childStatus = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0 ||
        waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
      status = 1;
  }
  return status;
}
