// The web page (build-web/site) in Debian's chromium, driven by puppeteer-core: it loads cleanly,
// shows at given demo times the frames the native program shows (build/velmora, headless), plays
// its music from where the demo starts, refuses a wrong address with a message and the form, and
// ends on Escape or Alt+X.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { compareShown, nativeShot, root, state, usePage } from "./browser_page.mjs";

const session = usePage();
const open = (query) => session.open(query);

describe("the page", () => {
  test("loads without errors and shows the setup form from the dialog", async () => {
    const { page, problems } = await open("");
    // The page opens on its front; Settings shows the form once the program has filled it.
    await page.click("#settings");
    await page.waitForSelector("#setup:not([hidden]) #setup-ok:not([disabled])", { timeout: 60000 });
    const form = await page.evaluate(() => ({
      modes: [...document.querySelectorAll("#setup-mode option")].map((option) => option.textContent),
      mode: document.querySelector("#setup-mode").selectedOptions[0]?.textContent,
      outputs: document.querySelectorAll("#setup-output option").length,
      system: [...document.querySelectorAll("#setup-system li")].map((line) => line.textContent),
      processors: navigator.hardwareConcurrency,
      deviceMemory: navigator.deviceMemory,
    }));
    assert.ok(form.modes.length > 1, `modes: ${form.modes}`);
    assert.ok(form.modes.some((mode) => /1024 x 768 x 16/.test(mode)), `modes: ${form.modes}`);
    assert.equal(form.outputs, 4);
    // The system lines say what the browser tells: no processor maker, name or clock, but how many
    // processors there are, its own name, and the device's memory where it tells that.
    const major = /\/(\d+)\./.exec(await session.browser.version())[1];
    const physical = form.deviceMemory ? `Total physical memory: ${form.deviceMemory * 1024} MB ` : null;
    const lines = form.system.join(" | ");
    assert.ok(form.system.includes(`Logical processors: ${form.processors}`), lines);
    assert.ok(form.system.includes(`Running in: Chromium ${major}`), lines);
    assert.ok(physical ? form.system.includes(physical) : /physical memory: [1-9]\d* MB/.test(lines), lines);
    assert.ok(form.system.some((line) => /^Total virtual memory: [1-9]\d* MB$/.test(line)), lines);
    assert.ok(!form.system.some((line) => /^CPU|: $| 0 Mhz/.test(line)), lines);
    assert.deepEqual(problems, []);
    await page.close();
  });

  // A 16:10 window on a screen of twice the pixels: both sizes in device pixels among the modes.
  test("offers the screen's own size and the window's among the usual modes", async () => {
    const { page, problems } = await session.open("?mode=2880x1800x32", {
      beforeLoad: (page) => page.setViewport({ width: 1440, height: 900, deviceScaleFactor: 2 }),
    });
    await page.click("#settings");
    await page.waitForSelector("#setup:not([hidden]) #setup-ok:not([disabled])", { timeout: 60000 });
    const modes = await page.$$eval("#setup-mode option", (options) => options.map((option) => option.textContent));
    // The address may ask for it: it is a size the page offers.
    const refused = await page.$eval("#problem", (element) => !element.hidden);
    assert.ok(modes.includes("2880 x 1800 x 16") && modes.includes("2880 x 1800 x 32"), `modes: ${modes}`);
    assert.ok(modes.includes("3840 x 2160 x 32") && modes.includes("2560 x 1080 x 32"), `modes: ${modes}`);
    assert.equal(new Set(modes).size, modes.length, `modes: ${modes}`);
    assert.equal(refused, false);
    assert.deepEqual(problems, []);
    await page.close();
  });

  // Every frame before a start is computed, so a start is taken only as late as a page reaches
  // at once; the latest shows the demo from there on the page's clock.
  test("opens at the latest start it takes, 600 s, plays on from there and links to it", async () => {
    const { page, problems } = await open("?ok&window&sound=none&start=600");
    await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
    const first = await page.evaluate(() => performance.now() / 1000 - window.velmoraPage.demoOrigin);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const later = await page.evaluate(() => performance.now() / 1000 - window.velmoraPage.demoOrigin);
    assert.ok(first >= 600 && first < 602, `the canvas showed ${first} s first`);
    assert.ok(later > first + 0.5, `the demo went from ${first} s to ${later} s`);
    // A link to a moment past it opens at the latest start, not at one the page would refuse.
    await session.browser.defaultBrowserContext().overridePermissions(new URL(page.url()).origin,
      ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
    await page.keyboard.press("KeyL");
    await page.waitForSelector("#notice:not([hidden])");
    const copied = new URL(await page.evaluate(() => navigator.clipboard.readText()));
    assert.equal(copied.searchParams.get("start"), "600");
    assert.deepEqual(problems, []);
    await page.close();
  });

  // Each wrong address names what is wrong, by the key the visitor typed (start=, not the option
  // the page makes of it), and offers the form.
  const kRefusals = [
    ["?start=abc", "start= wants a number of seconds, not 'abc'"],
    ["?ok&start=-5", "start= wants a number of seconds, not '-5'"],
    ["?ok&start=99999", "start= takes at most 600 seconds, not '99999'"],
    ["?ok&mode=1024x768", "mode= wants WIDTHxHEIGHTxBITS"],
    // The setup dialog's modes have 16 or 32 bits, at the sizes a headless run offers.
    ["?ok&mode=1920x1080x24", "mode= wants WIDTHxHEIGHTxBITS with 16 or 32 bits, e.g. 1024x768x16, not '1920x1080x24'"],
    ["?ok&mode=1000x700x16", "mode= wants a size the setup dialog offers here (640x480, 800x600, 1024x768, "],
    ["?ok&sound=loud", "sound= wants dsound, winmm, a3d or none, not 'loud'"],
    ["?ok&rate=96000", "rate= wants one of the setup dialog's rates, 48000, 44100, 22050, 11025 or 8000 Hz, not '96000'"],
    ["?ok&speed=2", "unknown option 'speed='"],
    ["?ok=yes", "ok= takes no value, not 'yes'"],
    ["?ok&start=30&shot=20", "shot= must not be before start="],
    ["?ok&shot=soon", "shot= wants a demo time in seconds, not 'soon'"],
  ];
  for (const [query, expected] of kRefusals) {
    test(`refuses ${query}`, async () => {
      const { page } = await open(query);
      await page.waitForSelector("#problem:not([hidden])");
      const line = await page.$eval("#problem", (element) => element.textContent);
      assert.ok(line.includes(expected), line);
      await page.waitForSelector("#setup:not([hidden])");
      await page.close();
    });
  }
});

describe("frames", () => {
  let shots;
  before(() => { shots = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-web-shots-")); });
  after(() => fs.rmSync(shots, { recursive: true, force: true }));

  // Demo time, start and mode of each shot; the native program draws the same on its virtual clock
  // with the software device, pixel for pixel with the kernels the page has (the portable ones).
  const kShots = [
    { start: 20, time: 20.5, mode: "1024x768x16" },
    { start: 150, time: 150.5, mode: "1024x768x16" },
    { start: 95, time: 95.25, mode: "1280x720x32" },
    // Sprites drawn flat on the screen, whose texture rows the kernels blend along, and henge's
    // floor and glass in perspective.
    { start: 136, time: 137.5, mode: "1024x768x16" },
    { start: 193, time: 195.25, mode: "1024x768x16" },
    // The address's aspect= reaches the program as --aspect does: the 4:3 picture between bars,
    // and stretched over the mode.
    { start: 83.5, time: 84, mode: "1920x1080x32", aspect: "4:3" },
    { start: 83.5, time: 84, mode: "1920x1080x32", aspect: "stretch" },
  ];
  for (const shot of kShots) {
    const aspect = shot.aspect ? ["--aspect", shot.aspect] : [];
    test(`at ${shot.time} s in ${[shot.mode, ...aspect].join(" ")} as the native program draws it`, async () => {
      const folder = path.join(shots, `${shot.time}-${shot.mode}-${shot.aspect ?? "wide"}`.replace(":", "-"));
      fs.mkdirSync(folder);
      const reference = nativeShot(folder, shot, aspect, { VELMORA_KERNELS: "portable" });

      const address = `?ok&sound=none&device=software&mode=${shot.mode}${shot.aspect ? `&aspect=${shot.aspect}` : ""}`;
      const { page, problems } = await open(`${address}&start=${shot.start}&shot=${shot.time}`);
      await page.waitForFunction(() => document.body.dataset.shot, { timeout: 120000 });
      const comparison = await compareShown(page, reference);
      assert.equal(`${comparison.width}x${comparison.height}`, `${comparison.expectedWidth}x${comparison.expectedHeight}`);
      assert.ok(comparison.shot >= shot.time && comparison.shot < shot.time + 0.01, `held at ${comparison.shot} s`);
      // A frame of the demo, not a blank one.
      assert.ok(comparison.mean > 8, `mean level ${comparison.mean}`);
      assert.equal(comparison.canvas, "screen");
      assert.equal(comparison.largest, 0, `a channel differs by ${comparison.largest}`);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe("music", () => {
  test("plays from the start the address asks for, at its volume, and moves on with the demo", async () => {
    const { page, problems } = await open("?ok&window&start=150&volume=128");
    // The worklet may report a moment of the song's beginning, rendered before it took the start.
    await page.waitForFunction(() => window.velmoraMusic.playing && window.velmoraMusic.position >= 150, { timeout: 60000 })
      .catch(() => {});
    const first = await page.evaluate(() => window.velmoraMusic.position);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const later = await page.evaluate(() => ({
      position: window.velmoraMusic.position, context: window.velmoraMusic.player.context.state,
      gain: window.velmoraMusic.player.gain.gain.value,
    }));
    assert.equal(later.context, "running");
    assert.ok(Math.abs(later.gain - 128 / 255) < 1e-3, `gain ${later.gain}`);
    assert.ok(first >= 150 && first < 153, `the music began at ${first} s`);
    assert.ok(later.position > first + 0.5, `the music went from ${first} s to ${later.position} s`);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("keys", () => {
  for (const keys of [["Escape"], ["Alt", "KeyX"]]) {
    test(`${keys.join("+")} ends the demo and offers to play again`, async () => {
      const { page, problems } = await open("?ok&window&sound=none&start=30");
      await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
      for (const key of keys) await page.keyboard.down(key);
      for (const key of [...keys].reverse()) await page.keyboard.up(key);
      await page.waitForFunction(() => document.body.dataset.state === "ended", { timeout: 20000 });
      assert.equal(await state(page), "ended");
      await page.waitForSelector("#play-again:not([hidden]), #ended:not([hidden])");
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe("benchmark", () => {
  test("?bench times the native benchmark's scene stretches and shows them as a table and as JSON", async () => {
    const native = execFileSync(path.join(root, "build/bench/velmora-bench-scene-frames"), ["--benchmark_list_tests"],
      { encoding: "utf8" }).trim().split("\n").map((line) => {
      const [, name, frames] = /^(.*)\/iterations:(\d+)$/.exec(line);
      return { name, frames: Number(frames) };
    });
    const { page, problems } = await open("?bench");
    await page.waitForFunction(() => document.getElementById("bench-result").textContent, { timeout: 600000 });
    const result = JSON.parse(await page.evaluate(() => document.getElementById("bench-result").textContent));
    assert.deepEqual(result.map(({ name, frames }) => ({ name, frames })), native);
    for (const row of result) {
      assert.ok(row.ms_per_frame > 0 && row.worst_ms >= row.ms_per_frame, `${row.name}: ${JSON.stringify(row)}`);
    }
    const table = await page.$$eval("#bench-table tr", (rows) => rows.map((row) => row.firstChild.textContent));
    assert.deepEqual(table, native.map(({ name }) => name));
    assert.equal(await state(page), "bench");
    assert.deepEqual(problems, []);
    await page.close();
  });
});
