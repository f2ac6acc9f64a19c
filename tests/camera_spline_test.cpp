/*
 * Checks the loading and evaluation of looping camera tracks. Each fixture test writes track text
 * to a temporary file, reads it with ReadSplineFile and samples the curve with EvaluateSpline. The
 * text holds a key count and a duration, then a time and three coordinates for each key, separated
 * by any whitespace. A successful load also solves second derivatives and appends a closing key at
 * the duration, while a failed load leaves an empty spline that evaluates to zero.
 */
#include "assets/camera_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>

namespace {

// The eye track of the asteroid flight, as stored: CR LF line ends and tabs.
const char kPos4Track[] =
    "5\r\n4.001\r\n"
    "0\t180\t21\t-150\r\n"
    "1\t175\t-22\t160\r\n"
    "2\t-110\t21\t160\r\n"
    "3\t190\t93\t-155\r\n"
    "4\t180\t21\t-150\r\n";

class SplineFileTest : public ::testing::Test {
 protected:
  // The test's name and a counter keep the paths apart, both between tests and within one. Binary
  // mode preserves the CR LF line ends, and the temporary stream closes the file before the path
  // is returned.
  std::string WriteTrack(const std::string& text) {
    const std::string path = ::testing::TempDir() + "velmora_track_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(fileCount++) + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  CameraSpline LoadTrack(const std::string& text) {
    CameraSpline spline;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_EQ(ReadSplineFile(spline, WriteTrack(text).c_str()), S_OK);
    return spline;
  }

  int fileCount = 0;
};

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 At(const CameraSpline& spline, float t) {
  // The far-off start value makes a comparison fail if EvaluateSpline leaves the point unwritten.
  Vec3 point(1e9f, 1e9f, 1e9f);
  EvaluateSpline(spline, t, point);
  return point;
}

TEST_F(SplineFileTest, ReadsTheStoredLayoutAndClosesTheLoop) {
  const CameraSpline spline = LoadTrack(kPos4Track);
  ASSERT_EQ(spline.count, 5);
  // count covers the keys in the file; the closing key is stored as one more and is not counted.
  ASSERT_EQ(spline.keys.size(), 6u);
  EXPECT_FLOAT_EQ(spline.duration, 4.001f);
  EXPECT_EQ(spline.keys[2].value.x, -110.0f);
  EXPECT_EQ(spline.keys[3].time, 3.0f);

  const SplineKey& closing = spline.keys[5];
  EXPECT_FLOAT_EQ(closing.time, 4.001f);
  EXPECT_EQ(closing.value.z, -150.0f);
  EXPECT_EQ(closing.secondDerivative.y, spline.keys[0].secondDerivative.y);
  // The track bends in x at key 1 (180, 175, -110), so a zero here would mean the derivatives were
  // not solved.
  EXPECT_NE(spline.keys[1].secondDerivative.x, 0.0f);
}

TEST_F(SplineFileTest, PassesThroughItsKeysAndWraps) {
  const CameraSpline spline = LoadTrack(kPos4Track);
  for (int k = 0; k < 5; ++k) ExpectNear(At(spline, static_cast<float>(k)), spline.keys[k].value, 1e-4f);

  ExpectNear(At(spline, spline.duration), spline.keys[0].value, 1e-4f);
  const Vec3 half = At(spline, 0.5f * spline.duration);
  ExpectNear(At(spline, 2.5f * spline.duration), half, 1e-2f);
  // The time is about 4002, where neighbouring floats are some 0.00024 apart. Wrapped back to
  // about 1, it keeps that error, hence the wide tolerance.
  ExpectNear(At(spline, 1000.0f * spline.duration + 1.0f), spline.keys[1].value, 0.5f);

  // Between the last key and the loop's end both ends hold the same point: the camera rests.
  ExpectNear(At(spline, 4.0005f), spline.keys[0].value, 1e-2f);
}

TEST_F(SplineFileTest, NegativeTimesExtrapolateTheFirstSegment) {
  const CameraSpline spline = LoadTrack(kPos4Track);
  const Vec3 before = At(spline, -1.0f);
  // Wrapped, t = -1 would sit near the last segment's (190, 93, -155); extrapolated, the
  // first segment's line 2·key0 − key1 is (185, 64, -460) plus the curvature at key 0.
  const Vec3 d0 = spline.keys[0].secondDerivative;
  // With weights a = 1 - t = 2 and b = t = -1, the curvature factors are (8 - 2) / 6 = 1 for key 0
  // and (-1 + 1) / 6 = 0 for key 1, so d0 enters unscaled and key 1's derivative drops out.
  ExpectNear(before, Vec3(185 + d0.x, 64 + d0.y, -460 + d0.z), 1e-2f);
}

TEST_F(SplineFileTest, FollowsACircleSmoothly) {
  std::string track = "9 8.001\n";
  for (int k = 0; k <= 8; ++k) {
    // k % 8 makes key 8 repeat key 0 exactly, which closes the loop.
    const double angle = 2 * std::numbers::pi * (k % 8) / 8;
    track += std::to_string(k) + " " + std::to_string(100 * std::cos(angle)) + " " +
             std::to_string(100 * std::sin(angle)) + " 0\n";
  }
  const CameraSpline spline = LoadTrack(track);
  // Halfway between keys a straight line would cut the circle at radius 92.4. (Near the loop's
  // end the repeated last key bends the curve a little: the stored tracks are made that way.)
  for (float t = 2.5f; t < 6.0f; t += 1.0f) {
    const Vec3 p = At(spline, t);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 100.0f, 1.0f) << "t = " << t;
  }
}

TEST_F(SplineFileTest, LoadingAgainReplacesTheTrack) {
  CameraSpline spline = LoadTrack(kPos4Track);
  // This track has a different length, so keys left over from the first load would show in the
  // sizes below. Key 2 is (3, 3, 3).
  ASSERT_EQ(ReadSplineFile(spline, WriteTrack("6 5.001 0 1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 5 5 5 5 1 1 1").c_str()),
            S_OK);
  EXPECT_EQ(spline.count, 6);
  EXPECT_EQ(spline.keys.size(), 7u);
  ExpectNear(At(spline, 2.0f), Vec3(3, 3, 3), 1e-4f);
}

TEST_F(SplineFileTest, RejectsTracksItCannotLoopAndStaysEmpty) {
  struct Case {
    const char* what;
    const char* text;
  };
  const Case cases[] = {
      {"four keys", "4 3.001 0 1 1 1 1 2 2 2 2 3 3 3 3 1 1 1"},
      {"zero duration", "5 0 0 1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 1 1 1"},
      {"negative duration", "5 -4 0 1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 1 1 1"},
      {"word for a number", "5 4.001 0 1 1 1 1 2 2 2 2 three 3 3 3 4 4 4 4 1 1 1"},
      {"fewer keys than counted", "6 5.001 0 1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 1 1 1"},
      {"huge count", "2000000000 4.001 0 1 1 1"},
      {"empty file", ""},
      {"no duration", "5"},
  };
  for (const Case& c : cases) {
    // Each case starts from a loaded spline, so the checks prove that a failed read clears the old
    // track.
    CameraSpline spline = LoadTrack(kPos4Track);
    EXPECT_EQ(ReadSplineFile(spline, WriteTrack(c.text).c_str()), E_FAIL) << c.what;
    EXPECT_EQ(spline.count, 0) << c.what;
    EXPECT_TRUE(spline.keys.empty()) << c.what;
    // A tolerance of 0 demands exact zeros from the empty spline.
    ExpectNear(At(spline, 1.0f), Vec3(0, 0, 0), 0.0f);
  }
}

TEST(SplineTrack, MissingFileLeavesTheSplineEmpty) {
  CameraSpline spline;
  EXPECT_EQ(ReadSplineFile(spline, "/nonexistent/velmora/track.txt"), E_FAIL);
  EXPECT_EQ(spline.count, 0);
  Vec3 point(5, 5, 5);
  EvaluateSpline(spline, 0.5f, point);
  ExpectNear(point, Vec3(0, 0, 0), 0.0f);
}

}  // namespace
