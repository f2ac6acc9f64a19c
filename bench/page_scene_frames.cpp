/*
 * Runs the scene stretches one after another, timing the advance and drawing of each frame, and
 * sends the page one JSON array at the end. Each stretch gets a display of its own, opened outside
 * the timed part. If one does not open, the run stops with a progress message and no result is
 * sent.
 */
#include "bench/page_scene_frames.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/scene_stretches.h"

EM_JS(void, velmora_web_bench_progress, (const char* line), { velmoraPage.benchProgress(UTF8ToString(line)); });
EM_JS(void, velmora_web_bench_result, (const char* json), { velmoraPage.benchResult(UTF8ToString(json)); });

void RunPageSceneFrames() {
  std::string json = "[";
  for (const SceneStretch& stretch : SceneStretches()) {
    char name[64];
    std::snprintf(name, sizeof name, "SceneFrames/%d/%d", stretch.rosterIndex, stretch.firstTick);
    velmora_web_bench_progress(name);
    // The page's turn before each stretch, so that it shows how far the benchmark is.
    emscripten_sleep(0);
    DemoDisplay loaded;
    if (!loaded.Ready()) {
      velmora_web_bench_progress("the display did not open");
      return;
    }
    DemoApp& demo = loaded.demo;
    float time = BeginStretch(demo, stretch);
    double worst = 0, total = 0;
    for (int frame = 0; frame < stretch.frames; ++frame) {
      const double begin = emscripten_get_now();
      demo.AdvanceScene(time);
      demo.DrawScene();
      const double spent = emscripten_get_now() - begin;
      total += spent;
      worst = std::max(worst, spent);
      // Scene time moves by a sixtieth of a second whatever the frame cost, so a slow machine
      // draws the same sequence.
      time += 1.0f / 60.0f;
    }
    char entry[256];
    // json holds only the bracket before the first entry, so its size of 1 means no comma yet.
    std::snprintf(entry, sizeof entry, "%s{\"name\":\"%s\",\"scene\":%d,\"first_tick\":%d,\"frames\":%d,\"ms_per_frame\":%.3f,\"worst_ms\":%.3f}",
                  json.size() > 1 ? "," : "", name, stretch.rosterIndex, stretch.firstTick, stretch.frames,
                  total / stretch.frames, worst);
    json += entry;
  }
  json += "]";
  velmora_web_bench_result(json.c_str());
}
