#pragma once
// Registers textures under the names a scene asks for, each a copy of one small test bitmap,
// and gives every one a surface of its own, so that a test can tell which picture a draw used.
// Everything is removed again, surfaces first, when the object goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "assets/texture_registry.h"
#include "support/software_target.h"
#include "support/temporary_folder.h"

class NamedTextures {
 public:
  explicit NamedTextures(std::initializer_list<const char*> textureNames) : names(textureNames.begin(), textureNames.end()) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
    for (const std::string& name : names) {
      std::filesystem::copy_file(std::string(VELMORA_TEST_DATA) + "/resources/tiny24.bmp", name);
      EXPECT_EQ(RegisterTexture(name.c_str(), 0, 0), S_OK) << name;
    }
    std::filesystem::current_path(previous);
  }
  ~NamedTextures() {
    for (const std::string& name : names) RemoveTexture(name.c_str());
  }
  NamedTextures(const NamedTextures&) = delete;
  NamedTextures& operator=(const NamedTextures&) = delete;

  // Surfaces are made on a device of their own: a scene's Activate may make them again on the
  // device it is handed, and a recording device cannot make any.
  void MakeSurfaces() {
    for (const std::string& name : names) {
      EXPECT_EQ(CreateTextureSurface(name.c_str(), target.device), S_OK) << name;
      EXPECT_NE(GetTextureSurface(name.c_str()), nullptr) << name;
    }
  }

  IDirectDrawSurface7* operator[](const char* name) const { return GetTextureSurface(name); }

 private:
  SoftwareTarget target{4, 4};
  TemporaryFolder folder;
  std::vector<std::string> names;
};
