/*
 * Follows embedded resources on their way to the loaders: they are looked up by type and name or
 * number, copied into a fresh temporary file, read from there by the mesh or spline loader, and
 * the file is then deleted. Each test that writes files first makes a TemporaryFolder, which the
 * temporary path then points to, so a listing of that folder shows what was left behind. A missing
 * resource or an unwritable folder ends the program, so those cases run as death tests in a child
 * process.
 */
#include "assets/resource_staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "assets/camera_spline.h"
#include "platform/win32/files.h"
#include "platform/win32/resources.h"
#include "support/temporary_folder.h"

namespace {

// A file that can't be opened reads as an empty string, just like an empty one, so compare the
// result with text that isn't empty.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Death tests match standard error; the messages go to standard output.
void WithOutputOnStderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(EmbeddedResources, NamesMatchInAnyCaseAndNumbersExactly) {
  const HMODULE module = GetModuleHandleA(nullptr);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);

  // The size of 13 counts the 12 characters and the line feed, with no closing zero byte.
  for (const char* name : {"hello", "HELLO", "hElLo"}) {
    const HRSRC resource = FindResourceA(module, name, RT_RCDATA);
    ASSERT_NE(resource, nullptr) << name;
    EXPECT_EQ(SizeofResource(module, resource), 13u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(module, resource)), "hello, world\n", 13), 0);
  }
  EXPECT_NE(FindResourceA(module, "devil.BMP", RT_BITMAP), nullptr);
  EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(144), RT_BITMAP), nullptr);

  EXPECT_EQ(FindResourceA(module, "Hello", RT_BITMAP), nullptr);  // right name, wrong type
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(145), RT_BITMAP), nullptr);
  // Win32 can read "#144" as the number 144, but this lookup is expected to take it as a plain
  // name and find nothing.
  EXPECT_EQ(FindResourceA(module, "#144", RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(module, "Hell", RT_RCDATA), nullptr);
  EXPECT_EQ(SizeofResource(module, nullptr), 0u);
}

TEST(TemporaryFiles, AreNewUnpredictableAndPrivate) {
  TemporaryFolder folder;
  char folderPath[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, folderPath), 0u);
  EXPECT_EQ(std::string(folderPath), folder.path + "/");

  char first[MAX_PATH], second[MAX_PATH];
  // Passing 0 as the unique number makes the call pick a name and create the file itself, which is
  // why stat finds it below.
  ASSERT_NE(GetTempFileNameA(folderPath, "mesh", 0, first), 0u);
  ASSERT_NE(GetTempFileNameA(folderPath, "mesh", 0, second), 0u);
  EXPECT_STRNE(first, second);
  const std::string name = std::string(first).substr(folder.path.size() + 1);
  // Only the first three characters of the prefix "mesh" go into the name.
  EXPECT_EQ(name.substr(0, 3), "mes");
  EXPECT_EQ(name.substr(name.size() - 4), ".TMP");

  // The file must already belong to its owner alone while it is still empty, before any data is
  // written to it.
  struct stat info {};
  ASSERT_EQ(stat(first, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
}

TEST(TemporaryFiles, ALinkAtThePathIsNeverFollowed) {
  TemporaryFolder folder;
  const std::string victim = folder.path + "/victim";
  const std::string link = folder.path + "/link.TMP";
  std::ofstream(victim) << "keep me";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

  // CREATE_ALWAYS empties a file that exists, so opening through the link would wipe the victim's
  // text. The call has to fail instead.
  EXPECT_EQ(CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadWhole(victim), "keep me");
}

TEST(StageResource, CopiesTheResourceIntoAFileOfItsOwn) {
  TemporaryFolder folder;
  char path[MAX_PATH];
  StageResource("HELLO", "mesh", (folder.path + "/").c_str(), path, "missing\n", "unwritable\n");
  EXPECT_EQ(ReadWhole(path), "hello, world\n");
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(std::string(path).rfind(folder.path + "/mes", 0), 0u);
  // A staged file belongs to the caller, who has to delete it after use.
  EXPECT_TRUE(DeleteFileA(path));
}

TEST(StageResourceDeathTest, MissingOrEmptyResourcesEndTheProgramWithAFailure) {
  TemporaryFolder folder;
  const std::string folderPath = folder.path + "/";
  // An empty resource is treated like a missing one, with the same message and exit code 1.
  for (const char* name : {"NoSuchMesh", "EMPTY"}) {
    EXPECT_EXIT(
        {
          WithOutputOnStderr();
          char path[MAX_PATH];
          StageResource(name, "mesh", folderPath.c_str(), path, "Error: Can't get the sound resource\n",
                        "Error: Can't write sound data.dat\n");
        },
        ::testing::ExitedWithCode(1), "Error: Can't get the sound resource")
        << name;
  }
  // Neither failure may leave a temporary file behind.
  EXPECT_TRUE(folder.Files().empty());
}

TEST(StageResourceDeathTest, AnUnwritableFolderEndsTheProgramWithAFailure) {
  // HELLO is a resource that exists, so the exit can only come from the file that can't be created
  // in this folder.
  EXPECT_EXIT(
      {
        WithOutputOnStderr();
        char path[MAX_PATH];
        StageResource("HELLO", "mesh", "/nonexistent/velmora/", path, "Error: Can't get the sound resource\n",
                      "Error: Can't write sound data.dat\n");
      },
      ::testing::ExitedWithCode(1), "Error: Can't write sound data.dat");
}

TEST(LoadMeshResource, LoadsThroughATemporaryFileThatIsThenGone) {
  TemporaryFolder folder;
  MeshFile cube;
  EXPECT_EQ(LoadMeshResource("cube", cube), S_OK);
  EXPECT_NE(cube.root, nullptr);
  EXPECT_TRUE(folder.Files().empty());
}

TEST(LoadMeshResource, PassesOnTheLoadersFailure) {
  TemporaryFolder folder;
  MeshFile broken;
  // A failing HRESULT is negative, so this accepts whichever error the loader reports.
  EXPECT_LT(LoadMeshResource("BrokenMesh", broken), 0);
  EXPECT_EQ(broken.root, nullptr);
  // The temporary file has to go on the failing path as well, not just after a successful load.
  EXPECT_TRUE(folder.Files().empty());
}

TEST(LoadSplineTriple, ReadsThreeTracksAndLeavesNoFilesBehind) {
  TemporaryFolder folder;
  CameraSpline position, target, up;
  EXPECT_EQ(LoadSplineTriple("Pos4", "target4", "UPVEC4", position, target, up), S_OK);
  EXPECT_EQ(position.count, 5);
  EXPECT_EQ(position.keys[2].value.x, -110.0f);
  EXPECT_EQ(target.count, 5);
  EXPECT_EQ(up.count, 0);  // the stored up track is too short to loop: left empty
  EXPECT_TRUE(folder.Files().empty());
}

TEST(LoadSplineTripleDeathTest, AMissingTrackEndsTheProgramWithAFailure) {
  TemporaryFolder folder;
  // POS4 and UPVEC4 exist, so TARGET7 is the track that ends the program. The message is expected
  // to speak of Pos01 all the same.
  EXPECT_EXIT(
      {
        WithOutputOnStderr();
        CameraSpline position;
        CameraSpline target;
        CameraSpline up;
        LoadSplineTriple("POS4", "TARGET7", "UPVEC4", position, target, up);
      },
      ::testing::ExitedWithCode(1), "Error: Can't get the Pos01 resource");
}

}  // namespace
