#pragma once
// The scene benchmark in a web page: every stretch the native scene benchmark draws, timed with
// the page's clock, one thread; the page gets the figures as JSON and shows them as a table.

void RunPageSceneFrames();
