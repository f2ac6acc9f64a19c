// What every test file of the page shares: the site served on a port of its own, Debian's
// chromium driven by puppeteer-core, and pages opened at an address with their console's errors kept.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
// VELMORA_SITE and VELMORA_PROGRAM point the tests at builds in other folders.
export const site = path.resolve(process.env.VELMORA_SITE ?? path.join(root, "build-web/site"));
export const program = path.resolve(process.env.VELMORA_PROGRAM ?? path.join(root, "build/velmora"));
export const puppeteer = createRequire(path.join(root, "build-web/package.json"))("puppeteer-core");

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
  ".png": "image/png", ".webp": "image/webp", ".ttf": "font/ttf", ".xm": "application/octet-stream" };

// Files go out as common static servers send them: with their length (lengths: false sends them in
// chunks without it) and, with precompressed, as their .br or .gz copy where the browser accepts
// that encoding (nginx's gzip_static, Caddy's precompressed).
export function serve(folder, { lengths = true, precompressed = false } = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://page").pathname);
    const file = path.join(folder, name === "/" ? "index.html" : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const headers = { "Content-Type": kTypes[path.extname(file)] ?? "application/octet-stream" };
    let sent = file;
    const accepted = precompressed ? (request.headers["accept-encoding"] ?? "").split(/\s*,\s*/) : [];
    for (const [encoding, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
      if (accepted.includes(encoding) && fs.existsSync(file + suffix)) {
        sent = file + suffix;
        headers["Content-Encoding"] = encoding;
        break;
      }
    }
    if (lengths) headers["Content-Length"] = fs.statSync(sent).size;
    response.writeHead(200, headers);
    fs.createReadStream(sent).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Serves the site and starts chromium before the file's tests, and stops both after them.
// The returned object's open(query) gives { page, problems } once the page is at that address.
// serving takes serve()'s options.
export function usePage({ args = [], serving = {} } = {}) {
  const session = { browser: null, address: null };
  let server;
  before(async () => {
    assert.ok(fs.existsSync(path.join(site, "velmora.wasm")), `no page in ${site}: build it with ./run web`);
    server = await serve(site, serving);
    session.address = `http://127.0.0.1:${server.address().port}/`;
    session.browser = await puppeteer.launch({
      executablePath: "/usr/bin/chromium",
      headless: true,
      // WebGL 2 on SwiftShader where there is no GPU, asked for as chromium wants it to be.
      args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--window-size=1024,800",
        "--enable-unsafe-swiftshader", ...args],
    });
  });
  after(async () => {
    await session.browser?.close();
    server?.close();
  });
  session.open = async (query, { beforeLoad } = {}) => {
    const page = await session.browser.newPage();
    const problems = [];
    page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
    page.on("pageerror", (error) => problems.push(error.message));
    page.on("requestfailed", (request) => problems.push(`${request.url()} failed`));
    if (beforeLoad) await beforeLoad(page);
    await page.goto(session.address + query);
    return { page, problems };
  };
  return session;
}

export const state = (page) => page.evaluate(() => document.body.dataset.state);

// The canvas the page shows: the software device's 2D one, or the hardware device's WebGL one.
export const kShownScreen = "body:not([data-gl]) #screen, body[data-gl] #screen-gl";

// A picture (an image or a canvas of either kind) as its colour channels, each block × block
// square's averaged; run in the page.
function readPicture(source, block) {
  const scratch = document.createElement("canvas");
  scratch.width = source.width;
  scratch.height = source.height;
  const pen = scratch.getContext("2d");
  pen.drawImage(source, 0, 0);
  const pixels = pen.getImageData(0, 0, source.width, source.height).data;
  const across = Math.floor(source.width / block), down = Math.floor(source.height / block);
  const channels = new Float64Array(across * down * 3);
  for (let y = 0; y < down * block; ++y)
    for (let x = 0; x < across * block; ++x)
      for (let c = 0; c < 3; ++c)
        channels[(Math.floor(y / block) * across + Math.floor(x / block)) * 3 + c] += pixels[(y * source.width + x) * 4 + c];
  return channels.map((sum) => sum / (block * block));
}
const withReadPicture = (page) => page.evaluate(`window.readPicture = ${readPicture}`);

// The next frame either device shows, as a PNG (base64) with its demo time (the page's clock's on
// the 2D canvas), read as soon as it is on the canvas: the WebGL canvas keeps a frame only until
// the browser has shown it, except in a shot run.
export const nextShownFrame = (page) => page.evaluate(() => new Promise((resolve) => {
  const page = window.velmoraPage, { glFrame, present } = page;
  const take = (canvas, seconds) => {
    Object.assign(page, { glFrame, present });
    resolve({ png: document.getElementById(canvas).toDataURL("image/png").split(",")[1], time: seconds });
  };
  page.glFrame = (width, height, seconds) => {
    glFrame(width, height, seconds);
    take("screen-gl", seconds);
  };
  page.present = (...frame) => {
    present(...frame);
    take("screen", page.demoSeconds());
  };
}));

// The mean level of the colour channels of the shown canvas, or of a picture of it (PNG, base64).
export async function shownLevel(page, png = null) {
  await withReadPicture(page);
  return page.evaluate(async (selector, png) => {
    let source = document.querySelector(selector);
    if (png) {
      source = new Image();
      source.src = `data:image/png;base64,${png}`;
      await source.decode();
    }
    const channels = window.readPicture(source, 1);
    return channels.reduce((sum, value) => sum + value, 0) / channels.length;
  }, kShownScreen, png);
}

// The shown canvas (or a picture taken of it before: shownPng) against a picture (PNG, base64) of
// the same size, over the colour channels: the largest difference, the mean level of the picture,
// the PSNR in dB (Infinity when equal), which canvas it was and the demo time the page holds. With
// block, each picture's block × block squares are averaged first: what a frame shows, without
// its details.
export async function compareShown(page, png, { shownPng = null, block = 1 } = {}) {
  await withReadPicture(page);
  const result = await page.evaluate(async (png, shownPng, block, selector) => {
    const decoded = async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      return image;
    };
    const image = await decoded(png);
    const screen = document.querySelector(selector);
    const shownPicture = shownPng ? await decoded(shownPng) : screen;
    const expected = window.readPicture(image, block), shown = window.readPicture(shownPicture, block);
    let largest = 0, sum = 0, squares = 0;
    for (let i = 0; i < expected.length; ++i) {
      const difference = Math.abs(expected[i] - shown[i]);
      largest = Math.max(largest, difference);
      squares += difference * difference;
      sum += expected[i];
    }
    return { width: shownPicture.width, height: shownPicture.height, expectedWidth: image.width,
      expectedHeight: image.height, canvas: screen.id, largest, mean: sum / expected.length,
      meanSquare: squares / expected.length, shot: Number(document.body.dataset.shot) };
  }, png, shownPng, block, kShownScreen);
  return { ...result, psnr: 10 * Math.log10((255 * 255) / result.meanSquare) };
}

// The native program's frame at a demo time (shot: { start, time, mode }), headless on its virtual
// clock with the given options, written in folder: the PNG as base64.
export function nativeShot(folder, shot, options = [], env = {}) {
  execFileSync(program, ["--headless", "--ok", "--sound", "none", "--mode", shot.mode, ...options, "--start",
    String(shot.start), "--until", String(shot.time + 0.5), "--shots", String(shot.time), "--out", folder],
    { cwd: folder, stdio: "inherit", env: { ...process.env, ...env } });
  return fs.readFileSync(path.join(folder, `shot-${shot.time}.png`)).toString("base64");
}
