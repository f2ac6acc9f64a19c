/*
 * Hands WinMain and the page's scene benchmark to RunWebHost.
 */
#include "app/velmora_main.h"
#include "bench/page_scene_frames.h"
#include "platform/host/web_run.h"

int main(int argc, char** argv) { return RunWebHost(argc, argv, WinMain, RunPageSceneFrames); }
