#pragma once
// The hardware device's shader programs: one for meshes the GPU transforms and lights, one for
// vertices already on the screen, sharing the fragment stage (texture stage 0, the specular
// sum and the 16-bit targets' packing and dither), and one that copies a picture between
// framebuffers.

#include <string>

#include "platform/gles/gl_api.h"

constexpr int kLightSlots = 8;

// Where each uniform of the drawing programs sits; -1 where the GL dropped an unused one.
struct DrawingUniforms {
  GLint worldViewProjection, world, normalMatrix;
  GLint lighting, normalizeNormals, specular;
  GLint baseColour, materialAlpha, power, eye;
  GLint lightCount, lightPosition, lightDiffuse, lightSpecular, lightAmbient, lightReach;
  GLint pixelOffset, targetSize, perspective;
  GLint textured, pointSampled, colourOp, alphaOp, colourArguments, alphaArguments, addSpecular, packing;
  GLint sampler;
};

struct DrawingProgram {
  GLuint program = 0;
  DrawingUniforms uniforms{};
};

// Attribute locations of both vertex layouts.
enum : GLuint { kPositionAttribute, kNormalAttribute, kDiffuseAttribute, kSpecularAttribute, kTexCoordAttribute };

enum class VertexInput { Mesh, Screen };

// How the fragment stage writes the target: 8 bits a channel, or packed into 5-6-5 with or
// without the software device's ordered dither.
enum class TargetPacking : GLint { Eight = 0, Rgb565 = 1, Rgb565Dithered = 2 };

// Compiles and links; false with the GL's own words in why.
bool BuildDrawingProgram(VertexInput input, DrawingProgram* program, std::string* why);
// A program that draws one texture (unit 0) over the whole viewport with a triangle of
// gl_VertexID alone; its picture's row 0 lands on the framebuffer's row 0 unless flipped.
bool BuildCopyProgram(GLuint* program, GLint* flipUniform, std::string* why);
