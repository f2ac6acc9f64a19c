// The demo's pace in the page, in real time: once the demo runs, each animation frame of the
// browser's display shows a new frame (60 a second on a 60 Hz display), and a display refreshing
// faster still gets 60 a second, not more, so that every per-frame motion keeps the demo's speed.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { usePage } from "./browser_page.mjs";

const kAddress = "?ok&sound=none&window&start=150";
// The page's default where the browser has WebGL 2, and the 2D canvas's.
const kDevices = ["hardware", "software"];
const kAnimationFrames = 300;

// Counts, over the given number of animation frames, the frames the program put on either canvas
// and the animation frames that brought none.
function countFrames(page, animationFrames) {
  return page.evaluate((wanted) => new Promise((resolve) => {
    const shown = () => window.velmoraPage.frames;
    let seen = -1, empty = 0, last = 0, first = 0, from = 0;
    const tick = (time) => {
      if (seen === -1) first = time;
      else if (shown() === last) ++empty;
      last = shown();
      if (++seen < wanted) {
        requestAnimationFrame(tick);
        return;
      }
      resolve({ animationFrames: seen, presented: shown() - from, empty, seconds: (time - first) / 1000 });
    };
    // Counting starts at an animation frame, so every one counted is a whole refresh.
    requestAnimationFrame((time) => { from = last = shown(); tick(time); });
  }), animationFrames);
}

// A display refreshing faster than the browser's: animation frames come from a timer, each with
// the time of the refresh it falls in; as on a display, a refresh the page is too busy for is lost.
function refreshAt(hz) {
  const interval = 1000 / hz;
  let waiting = [];
  window.requestAnimationFrame = (callback) => waiting.push(callback);
  const first = performance.now();
  let last = -1;
  const refresh = () => {
    const count = Math.floor((performance.now() - first) / interval);
    if (count > last) {
      last = count;
      const callbacks = waiting;
      waiting = [];
      for (const callback of callbacks) callback(first + count * interval);
    }
    setTimeout(refresh, Math.max(0, first + (last + 1) * interval - performance.now()));
  };
  refresh();
}

async function runningDemo(session, device, options) {
  const { page, problems } = await session.open(`${kAddress}&device=${device}`, options);
  await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
  // Past the first frames, whose drawing takes the longest.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return { page, problems };
}

describe("the page's pace", () => {
  const session = usePage();
  for (const device of kDevices) {
    test(`a new frame at every animation frame of a 60 Hz display, ${device} device`, async () => {
      const { page, problems } = await runningDemo(session, device);
      const seen = await countFrames(page, kAnimationFrames);
      const rate = seen.animationFrames / seen.seconds;
      console.log(`${seen.presented} frames in ${seen.animationFrames} animation frames (${rate.toFixed(1)} a second),`,
        `${seen.empty} without a new frame`);
      assert.ok(rate > 55 && rate < 65, `the browser ran ${rate.toFixed(1)} animation frames a second, not 60`);
      assert.ok(seen.empty <= 5, `${seen.empty} of ${seen.animationFrames} animation frames brought no new frame`);
      assert.ok(seen.presented >= seen.animationFrames - 5 && seen.presented <= seen.animationFrames + 1,
        `${seen.presented} frames in ${seen.animationFrames} animation frames`);
      assert.deepEqual(problems, []);
      await page.close();
    });

    // Faster displays with the software device only: here WebGL is SwiftShader, which draws on
    // the processor beside the page and the timer that plays the display, and on a small or busy
    // machine holds both back (the display itself then runs slow), which a GPU does not.
    for (const hz of device === "software" ? [120, 144] : []) {
      test(`60 frames a second on a ${hz} Hz display, ${device} device`, async () => {
        const { page, problems } = await runningDemo(session, device,
          { beforeLoad: (opening) => opening.evaluateOnNewDocument(refreshAt, hz) });
        const seen = await countFrames(page, Math.round(kAnimationFrames * hz / 60));
        const rate = seen.animationFrames / seen.seconds, shown = seen.presented / seen.seconds;
        console.log(`${seen.presented} frames in ${seen.animationFrames} refreshes (${rate.toFixed(1)} a second),`,
          `${shown.toFixed(1)} frames a second`);
        assert.ok(Math.abs(rate - hz) < hz / 10, `the display ran ${rate.toFixed(1)} refreshes a second, not ${hz}`);
        assert.ok(Math.abs(seen.presented - 60 * seen.seconds) <= 5,
          `${seen.presented} frames in ${seen.seconds.toFixed(2)} s`);
        assert.deepEqual(problems, []);
        await page.close();
      });
    }
  }
});
