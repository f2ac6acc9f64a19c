// The page as a visitor meets it (build-web/site in Debian's chromium): the front with its title,
// Play and Settings while the program arrives, the progress of that download however the server
// sends it, Play starting the demo, the card at the end in view, the controls a tap on the picture
// shows on a phone, the volume sliders reaching the music, the link to the moment shown, and the
// compressed copies of the site's files.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import zlib from "node:zlib";

import { kShownScreen, nextShownFrame, shownLevel, site, state, usePage } from "./browser_page.mjs";

const session = usePage();
const programBytes = () => fs.statSync(path.join(site, "velmora.wasm")).size;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const kPhoneUpright = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const kPhoneAcross = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const kDesktop = { width: 1024, height: 768 };

async function openAt(query, { viewport = kDesktop, beforeLoad } = {}) {
  return session.open(query, { beforeLoad: async (page) => {
    await page.setViewport(viewport);
    await beforeLoad?.(page);
  } });
}

// Whether an element is shown, and its box.
const seen = (page, selector) => page.$eval(selector, (element) => {
  const box = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  return { shown: box.width > 0 && box.height > 0 && style.visibility !== "hidden",
    left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height,
    viewportWidth: innerWidth, viewportHeight: innerHeight };
});
const inView = (box) => box.shown && box.left >= 0 && box.top >= 0 && box.right <= box.viewportWidth &&
  box.bottom <= box.viewportHeight;

async function press(page, selector, viewport) {
  if (viewport.hasTouch) await page.tap(selector);
  else await page.click(selector);
}

// From the front to the demo on screen, the address's start reached.
async function playFromFront(page, viewport = kDesktop) {
  await page.waitForFunction(() => "ready" in document.body.dataset, { timeout: 60000 });
  await press(page, "#play", viewport);
  await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
}

describe("the front", () => {
  test("a frame of the demo, its title, Play focused, and the program and the music arrived before Play", async () => {
    const asked = new Set();
    const { page, problems } = await openAt("", { beforeLoad: (page) => {
      page.on("request", (request) => asked.add(new URL(request.url()).pathname));
    } });
    await page.waitForFunction(() => "ready" in document.body.dataset && window.velmoraMusic.ready, { timeout: 60000 });
    for (const file of ["/velmora.wasm", "/velmora.js", "/Traumati.xm", "/chiptune3/chiptune3.js"])
      assert.ok(asked.has(file), `${file} not asked for: ${[...asked]}`);
    const front = await page.evaluate(() => {
      const picture = document.getElementById("front-picture");
      const bar = document.getElementById("progress");
      return { title: document.getElementById("front-title").textContent.trim(), focused: document.activeElement.id,
        picture: picture.complete ? [picture.naturalWidth, picture.naturalHeight] : null,
        bar: [bar.value, bar.max], form: document.getElementById("setup").hidden,
        canvas: [document.getElementById("screen").getAttribute("role"), document.getElementById("screen").ariaLabel] };
    });
    assert.equal(front.title, "Velmora");
    assert.equal(front.focused, "play");
    assert.deepEqual(front.picture, [1024, 768]);
    assert.deepEqual(front.bar, [1, 1]);
    assert.equal(front.form, true);
    assert.equal(front.canvas[0], "img");
    assert.match(front.canvas[1], /Velmora/);
    for (const selector of ["#front-title", "#play", "#settings"]) assert.ok(inView(await seen(page, selector)), selector);
    assert.equal(await state(page), "front");
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("Settings opens the form made from the dialog, its volume a slider at the dialog's 255", async () => {
    const { page, problems } = await openAt("");
    await page.click("#settings");
    await page.waitForSelector("#setup:not([hidden])");
    await page.waitForFunction(() => !document.getElementById("setup-ok").disabled, { timeout: 60000 });
    const form = await page.evaluate(() => ({
      modes: document.querySelectorAll("#setup-mode option").length,
      volume: [document.getElementById("setup-volume").value, document.getElementById("setup-volume").max],
      system: document.querySelectorAll("#setup-system li").length,
    }));
    assert.ok(form.modes > 1, `${form.modes} modes`);
    assert.deepEqual(form.volume, ["255", "255"]);
    assert.ok(form.system > 0);
    assert.ok(inView(await seen(page, "#setup-ok")));
    assert.equal(await state(page), "setup");
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("an address that plays at once skips the front", async () => {
    const { page, problems } = await openAt("?ok&window&sound=none&start=20");
    assert.equal((await seen(page, "#play")).shown, false);
    await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
    assert.equal((await seen(page, "#front")).shown, false);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("a program that cannot be fetched is named, and Play is not offered", async () => {
    const { page } = await openAt("", { beforeLoad: async (page) => {
      await page.setRequestInterception(true);
      page.on("request", (request) => (request.url().endsWith("/velmora.wasm")
        ? request.respond({ status: 404, body: "" }) : request.continue()));
    } });
    await page.waitForSelector("#problem:not([hidden])");
    assert.equal(await page.$eval("#problem", (element) => element.textContent),
      "Velmora could not be loaded: velmora.wasm: 404 Not Found.");
    assert.ok(inView(await seen(page, "#problem")));
    assert.equal(await page.$eval("#play", (button) => button.disabled), true);
    await page.close();
  });

  test("Play starts the demo, its music playing", async () => {
    const { page, problems } = await openAt("?start=150");
    await playFromFront(page);
    await page.waitForFunction(() => window.velmoraMusic.playing, { timeout: 20000 });
    await pause(1000);
    const shown = { mean: await shownLevel(page, (await nextShownFrame(page)).png), music: await page.evaluate(() => window.velmoraMusic.player.context.state) };
    assert.ok(shown.mean > 8, `mean level ${shown.mean}`);
    assert.equal(shown.music, "running");
    assert.equal((await seen(page, "#front")).shown, false);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("the program's download", () => {
  // How the server sends the program, whether the page carries its size, and whether the bar is
  // measured against the program's size or is a bar without an end.
  const kServers = { plain: session, chunked: usePage({ serving: { lengths: false } }),
    compressed: usePage({ serving: { precompressed: true } }) };
  const kDownloads = [
    { name: "with Content-Length", server: "plain", sized: true, measured: true },
    { name: "in chunks, against the size the page carries", server: "chunked", sized: true, measured: true },
    { name: "in chunks, from a page without its size", server: "chunked", sized: false, measured: false },
    { name: "compressed, against the size the page carries", server: "compressed", sized: true, measured: true },
    // A compressed body's Content-Length is the compressed size: never the measure.
    { name: "compressed, from a page without its size", server: "compressed", sized: false, measured: false },
  ];
  for (const download of kDownloads) {
    test(`${download.name}: the bar reaches its end`, async () => {
      const encodings = new Set();
      const { page, problems } = await kServers[download.server].open("", { beforeLoad: async (page) => {
        page.on("response", (response) => {
          if (response.url().endsWith("/velmora.wasm")) encodings.add(response.headers()["content-encoding"] ?? "none");
        });
        // Every text the progress shows, every end the bar had, and whether it was ever without one.
        await page.evaluateOnNewDocument(() => {
          window.progressSeen = { texts: [], ends: new Set(), endless: false };
          new MutationObserver(() => {
            const bar = document.getElementById("progress"), text = document.getElementById("progress-text");
            if (!bar || !text) return;
            if (window.progressSeen.texts.at(-1) !== text.textContent) window.progressSeen.texts.push(text.textContent);
            if (/^Loading: \d/.test(text.textContent) && !bar.hasAttribute("value")) window.progressSeen.endless = true;
            window.progressSeen.ends.add(bar.max);
          }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
        });
        if (!download.sized) {
          await page.setRequestInterception(true);
          page.on("request", (request) => {
            if (new URL(request.url()).pathname !== "/") return request.continue();
            const html = fs.readFileSync(path.join(site, "index.html"), "utf8")
              .replace(/<meta name="velmora-program-bytes"[^>]*>/, "");
            return request.respond({ status: 200, contentType: "text/html", body: html });
          });
        }
      } });
      await page.waitForFunction(() => "ready" in document.body.dataset, { timeout: 60000 });
      const seenProgress = await page.evaluate(() => ({ ...window.progressSeen, ends: [...window.progressSeen.ends],
        bar: [document.getElementById("progress").value, document.getElementById("progress").max] }));
      assert.deepEqual(seenProgress.bar, [1, 1]);
      const arriving = seenProgress.texts.filter((text) => text.startsWith("Loading: "));
      assert.ok(arriving.length > 0, `texts: ${seenProgress.texts}`);
      if (download.measured) {
        const megabytes = (programBytes() / 1e6).toFixed(1);
        assert.ok(arriving.every((text) => text.endsWith(`of ${megabytes} MB`)), `texts: ${arriving}`);
        assert.ok(seenProgress.ends.includes(programBytes()), `ends: ${seenProgress.ends}`);
        assert.equal(seenProgress.endless, false);
      } else {
        assert.ok(arriving.every((text) => !text.includes(" of ")), `texts: ${arriving}`);
        assert.equal(seenProgress.endless, true);
      }
      if (download.server === "compressed") assert.ok(encodings.has("gzip") || encodings.has("br"), [...encodings].join());
      else assert.deepEqual([...encodings], ["none"]);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe("the end", () => {
  // Each way out leaves full screen and puts the card in view, Play again focused.
  const kEndings = [
    { how: "Escape", keys: ["Escape"], says: /^You ended the demo at 2:3\d\.$/ },
    { how: "Alt+X", keys: ["Alt", "KeyX"], says: /^You ended the demo at 2:3\d\.$/ },
    { how: "the End control", control: true, says: /^You ended the demo at 2:3\d\.$/ },
    { how: "Cancel", cancel: true, says: /^Setup was cancelled/ },
    // The answer waits for the program's dialog, which then ends the program as Cancel does.
    { how: "Cancel before the program has arrived", cancel: true, early: true, says: /^Setup was cancelled/ },
  ];
  for (const ending of kEndings) {
    test(`after ${ending.how} the card is in view with Play again focused`, async () => {
      let heldProgram = null;
      const { page, problems } = await openAt("?start=150", { beforeLoad: async (page) => {
        if (!ending.early) return;
        await page.setRequestInterception(true);
        page.on("request", (request) => {
          if (request.url().endsWith("/velmora.wasm")) heldProgram = request;
          else request.continue();
        });
      } });
      if (ending.early) {
        await page.click("#settings");
        assert.equal(await page.$eval("#setup-ok", (button) => button.disabled), true);
        await page.click("#setup-cancel");
        assert.ok(heldProgram, "the program was asked for");
        await heldProgram.continue();
      } else if (ending.cancel) {
        await page.click("#settings");
        await page.waitForFunction(() => !document.getElementById("setup-ok").disabled, { timeout: 60000 });
        await page.click("#setup-cancel");
      } else {
        await playFromFront(page);
        assert.ok(await page.evaluate(() => document.fullscreenElement !== null), "Play takes the whole screen");
        if (ending.control) {
          await page.click(kShownScreen);
          await page.click("#control-end");
        } else {
          for (const key of ending.keys) await page.keyboard.down(key);
          for (const key of [...ending.keys].reverse()) await page.keyboard.up(key);
        }
      }
      await page.waitForFunction(() => document.body.dataset.state === "ended", { timeout: 20000 });
      await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
      const card = await seen(page, "#ended");
      assert.ok(inView(card), JSON.stringify(card));
      assert.ok(inView(await seen(page, "#play-again")));
      assert.equal(await page.evaluate(() => document.activeElement.id), "play-again");
      assert.match(await page.$eval("#ended-text", (element) => element.textContent), ending.says);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe("on a phone", () => {
  for (const [name, viewport] of [["upright", kPhoneUpright], ["across", kPhoneAcross]]) {
    test(`held ${name}: the front and the form fit, and a tap on the picture shows controls a finger can hit, for a while`, async () => {
      const { page, problems } = await openAt("?start=150&sound=none", { viewport });
      await page.waitForFunction(() => "ready" in document.body.dataset, { timeout: 60000 });
      for (const selector of ["#front-title", "#play", "#settings"]) assert.ok(inView(await seen(page, selector)), selector);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), "nothing wider than the phone");
      await page.tap("#settings");
      for (const selector of ["#setup-mode", "#setup-volume", "#setup-ok", "#setup-cancel"]) {
        const box = await seen(page, selector);
        assert.ok(inView(box), `${selector}: ${JSON.stringify(box)}`);
        assert.ok(box.height >= 44, `${selector} is ${box.height} high`);
      }
      await page.tap("#setup-ok");
      await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
      assert.equal((await seen(page, "#controls")).shown, false);
      await page.tap(kShownScreen);
      await page.waitForSelector("#controls:not([hidden])");
      for (const control of ["#control-end", "#control-full-screen", "#control-volume", "#control-link"]) {
        const box = await seen(page, control);
        assert.ok(inView(box), `${control}: ${JSON.stringify(box)}`);
        assert.ok(box.width >= 44 && box.height >= 44, `${control} is ${box.width} × ${box.height}`);
      }
      // Shown for a few seconds of real time, then out of the picture's way.
      await pause(2000);
      assert.equal((await seen(page, "#controls")).shown, true);
      await page.waitForSelector("#controls[hidden]", { timeout: 4000 });
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe("volume", () => {
  // The form's slider reaches the music through the program, as the dialog's list did; the
  // controls' slider sets the music's gain at once, over what the form chose.
  const kVolumes = [
    { form: 100, gain: 100 },
    { form: 0, gain: 0 },
    { controls: 64, gain: 64 },
    { form: 100, controls: 200, gain: 200 },
  ];
  const setSlider = (page, selector, volume) => page.$eval(selector, (slider, value) => {
    slider.value = String(value);
    slider.dispatchEvent(new Event("input", { bubbles: true }));
  }, volume);
  for (const { form, controls, gain } of kVolumes) {
    const name = [form !== undefined && `${form} in the form`, controls !== undefined && `${controls} with the controls`]
      .filter(Boolean).join(", then ");
    test(`${name}: the music's gain is ${gain}/255`, async () => {
      const { page, problems } = await openAt("?start=150");
      if (form !== undefined) {
        await page.click("#settings");
        await page.waitForFunction(() => !document.getElementById("setup-ok").disabled, { timeout: 60000 });
        await setSlider(page, "#setup-volume", form);
        assert.equal(await page.$eval("#setup-volume-value", (element) => element.textContent), String(form));
        await page.click("#setup-ok");
        await page.waitForFunction(() => document.body.dataset.state === "running", { timeout: 60000 });
      } else {
        await playFromFront(page);
      }
      await page.waitForFunction(() => window.velmoraMusic.playing, { timeout: 20000 });
      if (controls !== undefined) {
        await page.click(kShownScreen);
        assert.equal(await page.$eval("#control-volume", (slider) => slider.value), String(form ?? 255));
        await setSlider(page, "#control-volume", controls);
      }
      const heard = await page.evaluate(() => window.velmoraMusic.player.gain.gain.value);
      assert.ok(Math.abs(heard - gain / 255) < 1e-3, `gain ${heard}`);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe("a link to the moment", () => {
  for (const how of ["L", "the Copy link control"]) {
    test(`${how} puts the address of the moment shown on the clipboard`, async () => {
      const query = "?start=150&mode=1280x720x32&sound=none";
      const { page, problems } = await openAt(query);
      await session.browser.defaultBrowserContext().overridePermissions(new URL(page.url()).origin,
        ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
      await playFromFront(page);
      const running = Date.now();
      await pause(2500);
      if (how === "L") {
        await page.keyboard.press("KeyL");
      } else {
        await page.click(kShownScreen);
        await page.click("#control-link");
      }
      await page.waitForSelector("#notice:not([hidden])");
      const copied = new URL(await page.evaluate(() => navigator.clipboard.readText()));
      const elapsed = (Date.now() - running) / 1000;
      const start = Number(copied.searchParams.get("start"));
      assert.ok(start >= 151 && start <= 150 + elapsed, `start=${start} after ${elapsed} s from 150`);
      assert.equal(copied.searchParams.get("mode"), "1280x720x32");
      assert.equal(copied.searchParams.has("ok"), false);
      assert.match(await page.$eval("#notice", (element) => element.textContent), /^Link to 2:3\d copied$/);
      assert.equal(await state(page), "running");
      assert.deepEqual(problems, []);
      await page.close();

      // Whoever opens it meets the front, and Play takes the address's choices.
      const opened = await openAt(copied.search);
      await playFromFront(opened.page);
      assert.deepEqual(await opened.page.$eval(kShownScreen, (screen) => [screen.width, screen.height]), [1280, 720]);
      assert.deepEqual(opened.problems, []);
      await opened.page.close();
    });
  }
});

describe("compressed copies", () => {
  const kCompressible = /\.(html|js|css|wasm|xm|ttf)$/;
  for (const [suffix, decompress] of [[".gz", zlib.gunzipSync], [".br", zlib.brotliDecompressSync]]) {
    test(`every file a visit fetches has a ${suffix} copy that decompresses to it`, () => {
      const files = fs.readdirSync(site, { recursive: true }).filter((name) => kCompressible.test(name));
      assert.ok(files.includes("velmora.wasm") && files.includes(path.join("chiptune3", "libopenmpt.worklet.js")),
        `files: ${files}`);
      for (const name of files) {
        const copy = path.join(site, name + suffix);
        assert.ok(fs.existsSync(copy), `no ${name}${suffix}`);
        assert.ok(decompress(fs.readFileSync(copy)).equals(fs.readFileSync(path.join(site, name))), `${name}${suffix}`);
      }
    });
  }
});
