// The hardware device in the page: WebGL 2 on the page's second canvas (SwiftShader here), the
// page's default where the browser has WebGL 2. Its frames come close to the native hardware
// device's (build/velmora --headless --device hardware, llvmpipe) at the same demo times: the two
// GL drivers round and place edges a little differently, so they are compared by PSNR, not pixel
// for pixel. A context the browser takes away comes back through the program's lost-surface path;
// one that never comes back leaves the page on the software device.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { compareShown, kShownScreen, nativeShot, nextShownFrame, shownLevel, state, usePage } from "./browser_page.mjs";

const session = usePage();
// The two drivers' frames of one moment; a frame with a texture missing or a scene a step off
// falls well below this.
const kLeastPsnr = 30;

let shots;
before(() => { shots = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-web-gl-")); });
after(() => fs.rmSync(shots, { recursive: true, force: true }));

function nativeHardwareShot(shot) {
  const folder = fs.mkdtempSync(path.join(shots, `${shot.time}-`));
  const options = ["--device", "hardware", ...(shot.aspect ? ["--aspect", shot.aspect] : []),
    ...(shot.antialias ? ["--antialias", String(shot.antialias)] : [])];
  return nativeShot(folder, shot, options);
}

const shotAddress = (shot, device = "") => `?ok&sound=none&mode=${shot.mode}${device}` +
  `${shot.aspect ? `&aspect=${shot.aspect}` : ""}${shot.antialias ? `&antialias=${shot.antialias}` : ""}` +
  `&start=${shot.start}&shot=${shot.time}`;

// Nothing the page reports as an error; chromium's notes on its own GL driver are warnings.
const held = (page) => page.waitForFunction(() => document.body.dataset.shot, { timeout: 120000 });

describe("hardware frames", () => {
  // 16-bit targets (the device's dither), 32-bit ones, sprites on the screen, henge's floor and
  // glass in perspective, the 4:3 picture between bars, and multisampling.
  const kShots = [
    { start: 20, time: 20.5, mode: "1024x768x16" },
    { start: 95, time: 95.25, mode: "1280x720x32" },
    { start: 136, time: 137.5, mode: "1024x768x16" },
    { start: 193, time: 195.25, mode: "1024x768x32" },
    { start: 83.5, time: 84, mode: "1920x1080x32", aspect: "4:3" },
    { start: 150, time: 150.5, mode: "1024x768x32", antialias: 4 },
  ];
  for (const shot of kShots) {
    const name = [shot.mode, shot.aspect && `aspect ${shot.aspect}`, shot.antialias && `antialias ${shot.antialias}`];
    test(`at ${shot.time} s in ${name.filter(Boolean).join(", ")} as the native hardware device draws it`, async () => {
      const reference = nativeHardwareShot(shot);
      // The default device where the browser has WebGL 2.
      const { page, problems } = await session.open(shotAddress(shot));
      await held(page);
      const comparison = await compareShown(page, reference);
      console.log(`${shot.time} s ${name.filter(Boolean).join(" ")}: PSNR ${comparison.psnr.toFixed(2)} dB,`,
        `largest difference ${comparison.largest}`);
      assert.equal(comparison.canvas, "screen-gl");
      assert.equal(`${comparison.width}x${comparison.height}`, `${comparison.expectedWidth}x${comparison.expectedHeight}`);
      assert.ok(comparison.shot >= shot.time && comparison.shot < shot.time + 0.01, `held at ${comparison.shot} s`);
      assert.ok(comparison.mean > 8, `mean level ${comparison.mean}`);
      assert.ok(comparison.psnr >= kLeastPsnr, `PSNR ${comparison.psnr.toFixed(2)} dB`);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  // A browser without WebGL 2 offers the software device alone.
  const withoutWebGl2 = () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
    };
  };
  for (const [name, query, beforeLoad] of [
    ["device=software", "&device=software", undefined],
    ["a browser without WebGL 2", "", (opening) => opening.evaluateOnNewDocument(withoutWebGl2)],
  ]) {
    test(`${name}: the software device draws on the 2D canvas, the WebGL one hidden`, async () => {
      const { page, problems } = await session.open(`?ok&sound=none&start=20&shot=20.25${query}`, { beforeLoad });
      await held(page);
      const shown = await page.evaluate(() => ({
        gl: "gl" in document.body.dataset,
        displays: ["screen", "screen-gl"].map((id) => getComputedStyle(document.getElementById(id)).display),
      }));
      assert.deepEqual(shown, { gl: false, displays: ["block", "none"] });
      assert.ok(await shownLevel(page) > 8, "a blank frame");
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

// The page's WebGL context taken away through the extension that can, after the page has shown
// the given number of frames (in the page, on its own timers); with restoring, given back as
// soon as the browser allows. (Not on the software device, which draws on the other canvas.)
function loseContextAfter(frames, restoring) {
  window.events = [];
  if (new URLSearchParams(location.search).get("device") === "software") return;
  const watch = () => {
    if ((window.velmoraPage?.frames ?? 0) < frames) {
      setTimeout(watch, 5);
      return;
    }
    const canvas = document.getElementById("screen-gl");
    const extension = canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
    for (const type of ["webglcontextlost", "webglcontextrestored"])
      canvas.addEventListener(type, () => window.events.push([type, window.velmoraPage.frames]));
    if (restoring) canvas.addEventListener("webglcontextlost", () => setTimeout(() => extension.restoreContext(), 0));
    extension.loseContext();
  };
  watch();
}
const framesShown = (page) => page.evaluate(() => window.velmoraPage.frames);
// The native program shows at a demo time the frame of that time or the one before it.
const nativeTimed = async (frame) => ({ ...(await frame), time: Math.ceil((await frame).time * 1000) / 1000 });

describe("a lost WebGL context", () => {
  // In real time, where the page gives the browser its turn at each frame (a shot run keeps it
  // until the shot). Motions that move a step a frame go their own way at another frame rate, and
  // further while the textures are filled again, so frames are compared with the native device's
  // at their demo times over 32 × 32 squares only (the backdrops, the light, the camera's view),
  // and loosely (the frames here measure 13 to 28 dB): what fails is a frame blank, black or of
  // another scene.
  const kBlock = 32;
  const kLeastBlockPsnr = 11;
  test("comes back: the program fills its textures again and the frames go on", async () => {
    const { page, problems } = await session.open("?ok&sound=none&mode=1024x768x16&start=150",
      { beforeLoad: (opening) => opening.evaluateOnNewDocument(loseContextAfter, 90, true) });
    await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
    const before = await nativeTimed(nextShownFrame(page));
    await page.waitForFunction(() => window.events.length === 2, { timeout: 20000 });
    const [[lost, framesAtLoss], [restored, framesAtRestore]] = await page.evaluate(() => window.events);
    assert.deepEqual([lost, restored], ["webglcontextlost", "webglcontextrestored"]);
    await page.waitForFunction((frames) => window.velmoraPage.frames > frames + 5, { timeout: 20000 }, framesAtRestore);
    const later = await nativeTimed(nextShownFrame(page));
    assert.equal(await page.evaluate(() => "gl" in document.body.dataset), true);
    assert.ok(before.time < 151.5 && later.time > before.time, `frames at ${before.time} s and ${later.time} s`);

    const folder = fs.mkdtempSync(path.join(shots, "restored-"));
    nativeShot(folder, { start: 150, time: later.time, mode: "1024x768x16" }, ["--device", "hardware"]);
    nativeShot(folder, { start: 150, time: before.time, mode: "1024x768x16" }, ["--device", "hardware"]);
    const psnr = async (frame) => {
      const native = fs.readFileSync(path.join(folder, `shot-${frame.time}.png`)).toString("base64");
      const comparison = await compareShown(page, native, { shownPng: frame.png, block: kBlock });
      assert.equal(`${comparison.width}x${comparison.height}`, `${comparison.expectedWidth}x${comparison.expectedHeight}`);
      return comparison.psnr;
    };
    const [beforePsnr, laterPsnr] = [await psnr(before), await psnr(later)];
    console.log(`lost after ${framesAtLoss} frames, back after ${framesAtRestore}: PSNR ${beforePsnr.toFixed(2)} dB`,
      `at ${before.time} s before, ${laterPsnr.toFixed(2)} dB at ${later.time} s after`);
    assert.ok(beforePsnr >= kLeastBlockPsnr, `PSNR ${beforePsnr.toFixed(2)} dB before the loss`);
    assert.ok(laterPsnr >= kLeastBlockPsnr, `PSNR ${laterPsnr.toFixed(2)} dB after the restore`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("that never comes back leaves the page on the software device, at the moment it showed", async () => {
    const { page, problems } = await session.open("?sound=none&window&start=150&ok",
      { beforeLoad: (opening) => opening.evaluateOnNewDocument(loseContextAfter, 30, false) });
    await page.waitForNavigation({ timeout: 30000 });
    const address = new URL(page.url()).searchParams;
    assert.equal(address.get("device"), "software");
    assert.ok(Number(address.get("start")) >= 150, `start=${address.get("start")}`);
    await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
    const before = await framesShown(page);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.ok(await framesShown(page) > before, "no frames on the software device");
    assert.equal(await page.evaluate(() => "gl" in document.body.dataset), false);
    assert.equal(await state(page), "running");
    await page.click(kShownScreen);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
