/*
 * Holds the shader sources for fixed-function drawing and for copying a picture, and builds them
 * into programs. A drawing program joins the shared outputs with the mesh or the screen vertex
 * shader and pairs them with one fragment shader; both vertex shaders send their values through
 * PassOn, and the fragment shader divides the scale out again. Building goes through Link and
 * Compile, which give 0 and a log on failure. It needs a current GL context and leaves the new
 * program in use.
 */
#include "platform/gles/gl_programs.h"

#include <initializer_list>
#include <vector>

namespace {

// Clip coordinates as the fixed-function device gives them (y up, depth from 0 to w) become the
// GL's: the framebuffer's row 0 holds the picture's top row, so y turns over; depth runs from -w
// to w; and pixel centres move half a pixel, since the device samples pixels at whole
// coordinates and the GL at their centres. Colours and the unprojected texture coordinates are
// carried multiplied by w with w beside them, so that the GL's perspective-correct
// interpolation gives the screen-linear values the device interpolates.
const char* const kVertexOutputs = R"(#version 300 es
uniform bool perspective;
out vec4 diffuseW;
out vec3 specularW;
out vec2 texCoordW;
out float colourW;
out float texCoordScale;

void PassOn(float w, vec4 colour, vec3 highlight, vec2 texCoord) {
  diffuseW = colour * w;
  specularW = highlight * w;
  colourW = w;
  float scale = perspective ? 1.0 : w;
  texCoordW = texCoord * scale;
  texCoordScale = scale;
}
)";

const char* const kMeshVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 4) in vec2 texCoord;
uniform mat4 worldViewProjection;
uniform mat4 world;
uniform mat3 normalMatrix;
uniform bool lighting;
uniform bool normalizeNormals;
uniform bool specular;
uniform vec3 baseColour;
uniform float materialAlpha;
uniform float power;
uniform vec3 eye;
uniform int lightCount;
uniform vec4 lightPosition[8];  // w: 1 for a directional light, whose xyz points at it
uniform vec3 lightDiffuse[8];
uniform vec3 lightSpecular[8];
uniform vec3 lightAmbient[8];
uniform vec4 lightReach[8];  // range, then the constant, linear and square attenuation
uniform vec2 pixelOffset;

void main() {
  vec4 clip = worldViewProjection * vec4(position, 1.0);
  vec4 colour = vec4(1.0);
  vec3 highlight = vec3(0.0);
  if (lighting) {
    vec3 at = (world * vec4(position, 1.0)).xyz;
    vec3 n = normalMatrix * normal;
    if (normalizeNormals) {
      float lengthSquared = dot(n, n);
      if (lengthSquared > 0.0) n *= inversesqrt(lengthSquared);
    }
    vec3 lit = baseColour;
    for (int i = 0; i < 8; ++i) {
      if (i >= lightCount) break;
      vec3 toLight = lightPosition[i].xyz;
      float attenuation = 1.0;
      if (lightPosition[i].w == 0.0) {
        toLight = lightPosition[i].xyz - at;
        float distance = length(toLight);
        if (distance > lightReach[i].x) continue;
        float denominator = lightReach[i].y + lightReach[i].z * distance + lightReach[i].w * distance * distance;
        attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
        if (distance > 0.0) toLight /= distance;
      }
      lit += lightAmbient[i] * attenuation;
      float facing = dot(n, toLight);
      if (facing <= 0.0) continue;
      lit += lightDiffuse[i] * (facing * attenuation);
      if (specular) {
        vec3 toEye = eye - at;
        float eyeDistance = length(toEye);
        if (eyeDistance > 0.0) toEye /= eyeDistance;
        vec3 halfway = toEye + toLight;
        float halfLength = length(halfway);
        float cosine = halfLength > 0.0 ? dot(n, halfway) / halfLength : 0.0;
        if (cosine > 0.0) highlight += lightSpecular[i] * (pow(cosine, power) * attenuation);
      }
    }
    colour = vec4(clamp(lit, 0.0, 1.0), clamp(materialAlpha, 0.0, 1.0));
    highlight = clamp(highlight, 0.0, 1.0);
  }
  float w = clip.w;
  PassOn(w, colour, highlight, texCoord);
  gl_Position = vec4(clip.x + w * pixelOffset.x, -clip.y + w * pixelOffset.y, 2.0 * clip.z - w, w);
}
)";

// Takes positions in pixels with the reciprocal of w beside them: 0.5 gives a w of 2, and zero or
// less falls back to 1. On a target 640 wide, x 0 maps to 1/640 - 1, the centre of the first
// pixel. The position is multiplied by w so that the GL's own division restores it. Unlike the
// mesh shader it does not turn y over, since screen y already counts down from the top row. The
// colours arrive with blue first, hence the swizzles.
const char* const kScreenVertexShader = R"(
layout(location = 0) in vec4 positionRhw;
layout(location = 2) in vec4 diffuseBgra;
layout(location = 3) in vec4 specularBgra;
layout(location = 4) in vec2 texCoord;
uniform vec2 targetSize;

void main() {
  float w = positionRhw.w > 0.0 ? 1.0 / positionRhw.w : 1.0;
  vec2 ndc = (positionRhw.xy + 0.5) * 2.0 / targetSize - 1.0;
  PassOn(w, diffuseBgra.zyxw, specularBgra.zyx, texCoord);
  gl_Position = vec4(ndc * w, (2.0 * positionRhw.z - 1.0) * w, w);
}
)";

// Operations: 2 selects argument 1, 3 argument 2, 4 multiplies them. An argument is 1 for the
// texture, 0 for the diffuse colour.
const char* const kFragmentShader = R"(#version 300 es
precision highp float;
precision highp int;
in vec4 diffuseW;
in vec3 specularW;
in vec2 texCoordW;
in float colourW;
in float texCoordScale;
uniform sampler2D sampler;
uniform bool textured;
uniform bool pointSampled;
uniform int colourOp;
uniform int alphaOp;
uniform ivec2 colourArguments;
uniform ivec2 alphaArguments;
uniform bool addSpecular;
uniform int packing;
out vec4 fragment;

const int kDither[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);

// The texel a point-sampling filter takes, from the coordinate rounded to the software device's
// fixed-point steps of 1/65536 texel, so that a coordinate meant to be a whole texel is not
// taken for the one before it.
vec4 PointTexel() {
  ivec2 size = textureSize(sampler, 0);
  ivec2 texel = ivec2(floor(fract(texCoordW / texCoordScale) * vec2(size) + 0.5 / 65536.0));
  return texelFetch(sampler, texel % size, 0);
}

vec4 Argument(int which, vec4 texel, vec4 diffuse) { return which == 1 ? texel : diffuse; }

vec4 Combine(int op, ivec2 arguments, vec4 texel, vec4 diffuse) {
  vec4 first = Argument(arguments.x, texel, diffuse);
  vec4 second = Argument(arguments.y, texel, diffuse);
  if (op == 2) return first;
  if (op == 3) return second;
  return first * second;
}

void main() {
  vec4 diffuse = diffuseW / colourW;
  vec4 texel = !textured ? vec4(1.0) : pointSampled ? PointTexel() : texture(sampler, texCoordW / texCoordScale);
  vec4 colour = vec4(Combine(colourOp, colourArguments, texel, diffuse).rgb,
                     Combine(alphaOp, alphaArguments, texel, diffuse).a);
  if (addSpecular) colour.rgb = min(colour.rgb + specularW / colourW, vec3(1.0));
  if (packing == 0) {
    fragment = colour;
    return;
  }
  ivec3 channel = ivec3(floor(clamp(colour.rgb, 0.0, 1.0) * 255.0 + 0.5));
  if (packing == 2) {
    int threshold = kDither[(int(gl_FragCoord.y) & 3) * 4 + (int(gl_FragCoord.x) & 3)];
    channel = min(channel + ivec3(threshold >> 1, threshold >> 2, threshold >> 1), ivec3(255));
  }
  fragment = vec4(vec3(channel >> ivec3(3, 2, 3)) / vec3(31.0, 63.0, 31.0), colour.a);
}
)";

// Makes one triangle from the vertex number alone, with no vertex buffer. Vertices 0, 1 and 2 give
// corners (0,0), (2,0) and (0,2), so positions (-1,-1), (3,-1) and (-1,3), which cover the whole
// viewport; the visible part has coordinates from 0 to 1.
const char* const kCopyVertexShader = R"(#version 300 es
uniform bool flip;
out vec2 at;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  at = vec2(corner.x, flip ? 1.0 - corner.y : corner.y);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kCopyFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D picture;
in vec2 at;
out vec4 fragment;
void main() { fragment = texture(picture, at); }
)";

// A shader from its source's parts, in order.
GLuint Compile(GLenum kind, std::initializer_list<const char*> parts, std::string* why) {
  const GLuint shader = glCreateShader(kind);
  // The GL joins the parts in order, and null lengths mean each ends at its zero byte. The part
  // with the version line must come first.
  glShaderSource(shader, static_cast<GLsizei>(parts.size()), parts.begin(), nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so the data reads as an empty string when the driver has no log.
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  if (why) *why = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
  glDeleteShader(shader);
  return 0;
}

GLuint Link(std::initializer_list<const char*> vertexParts, const char* fragmentSource, std::string* why) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexParts, why);
  if (!vertex) return 0;
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, {fragmentSource}, why);
  if (!fragment) {
    // The vertex shader has compiled by now and would leak if it were not deleted on this path.
    glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked here and goes when the program is deleted, so this is right
  // whether or not the link succeeded.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  if (why) *why = std::string("shader program: ") + log.data();
  glDeleteProgram(program);
  return 0;
}

}  // namespace

bool BuildDrawingProgram(VertexInput input, DrawingProgram* built, std::string* why) {
  const GLuint program =
      Link({kVertexOutputs, input == VertexInput::Mesh ? kMeshVertexShader : kScreenVertexShader}, kFragmentShader, why);
  // On failure built is left untouched.
  if (!program) return false;
  DrawingUniforms& u = built->uniforms;
  // A uniform the linked program does not have gives -1, which glUniform calls silently ignore. So
  // targetSize in a mesh program, or the lights in a screen program, need no special case.
  auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  u.worldViewProjection = at("worldViewProjection");
  u.world = at("world");
  u.normalMatrix = at("normalMatrix");
  u.lighting = at("lighting");
  u.normalizeNormals = at("normalizeNormals");
  u.specular = at("specular");
  u.baseColour = at("baseColour");
  u.materialAlpha = at("materialAlpha");
  u.power = at("power");
  u.eye = at("eye");
  // The shader stops at eight lights, the size of its arrays, even if the count is larger.
  u.lightCount = at("lightCount");
  u.lightPosition = at("lightPosition");
  u.lightDiffuse = at("lightDiffuse");
  u.lightSpecular = at("lightSpecular");
  u.lightAmbient = at("lightAmbient");
  u.lightReach = at("lightReach");
  // Scaled by w in the shader, so after the division it shifts all vertices by the same distance
  // on screen.
  u.pixelOffset = at("pixelOffset");
  u.targetSize = at("targetSize");
  // When false, texture coordinates are multiplied by w as the colours are, which makes them run
  // linearly across the screen.
  u.perspective = at("perspective");
  u.textured = at("textured");
  // When set, the shader fetches one texel itself and the texture's filter and wrap settings play
  // no part. Rounding can carry a coordinate just below 1 to the texture's full size, and the
  // remainder brings it back to texel 0.
  u.pointSampled = at("pointSampled");
  // Decides red, green and blue, while alphaOp decides alpha alone. Codes other than 2 and 3
  // multiply.
  u.colourOp = at("colourOp");
  u.alphaOp = at("alphaOp");
  u.colourArguments = at("colourArguments");
  u.alphaArguments = at("alphaArguments");
  // The highlight is added after the texture operations and capped at 1, before any packing.
  u.addSpecular = at("addSpecular");
  // 0 writes the colour as computed; other values cut it to 5, 6 and 5 bits, so a red of 198
  // becomes 198 >> 3 = 24, written as 24/31. With 2, a 4 by 4 pattern first adds 0 to 7 to red, so
  // 198 comes out as 24 or 25 depending on the pixel.
  u.packing = at("packing");
  u.sampler = at("sampler");
  // glUniform1i acts on the program in use, so this must come before the sampler is tied to
  // texture unit 0.
  glUseProgram(program);
  glUniform1i(u.sampler, 0);
  built->program = program;
  return true;
}

bool BuildCopyProgram(GLuint* program, GLint* flipUniform, std::string* why) {
  *program = Link({kCopyVertexShader}, kCopyFragmentShader, why);
  // On failure the caller's program is 0 and flipUniform is not written.
  if (!*program) return false;
  glUseProgram(*program);
  glUniform1i(glGetUniformLocation(*program, "picture"), 0);
  *flipUniform = glGetUniformLocation(*program, "flip");
  return true;
}
