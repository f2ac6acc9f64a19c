// What every test file of the page shares: the site served on a port of its own, Debian's
// chromium driven by puppeteer-core, and pages opened at an address with their console's errors kept.
import assert from "node:assert/strict";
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
      args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--window-size=1024,800", ...args],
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
