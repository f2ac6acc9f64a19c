// The page around the program: its front with Play and the download's progress, the address's
// choices as its command line, the canvases it draws into (2D for the software device's frames,
// WebGL 2 for the hardware device's), its keys, the setup form, the controls a
// tap on the picture shows, the card at its end, the music worklet and the page's font for its text.
import { ChiptuneJsPlayer } from "./chiptune3/chiptune3.js";

const $ = (id) => document.getElementById(id);
const canvas = $("screen");
const context = canvas.getContext("2d", { alpha: false });
// The program makes its own WebGL context on this one.
const glCanvas = $("screen-gl");
// How long a lost WebGL context may stay away before the page goes on without it.
const kRestoreWaitMs = 5000;

function setState(state) { document.body.dataset.state = state; }
const stateIs = (state) => document.body.dataset.state === state;
function status(text) { $("status").textContent = text; $("status").hidden = !text; }

// ?ok&start=150&mode=1280x720x32 becomes --ok --start 150 --mode 1280x720x32.
const kFlags = new Set(["ok", "window", "bench"]);
const isFlag = (key, value) => kFlags.has(key) && (value === "" || value === "1");
function commandLine(search) {
  const args = [];
  for (const [key, value] of new URLSearchParams(search)) {
    if (isFlag(key, value)) args.push(`--${key}`);
    else args.push(`--${key}`, value);
  }
  return args;
}
const args = commandLine(location.search);
// ?ok and ?bench start at once; every other address opens on the front, whose Play is the click
// that lets the browser play sound and take the whole screen.
const opensOnFront = !args.includes("--ok") && !args.includes("--bench");

function minutesAndSeconds(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

// The address of the moment shown: the same choices, from this second on, opening on the front.
function momentAddress(seconds) {
  const kept = [];
  for (const [key, value] of new URLSearchParams(location.search)) {
    if (key === "start" || key === "ok" || key === "shot") continue;
    kept.push(isFlag(key, value) ? key : `${encodeURIComponent(key)}=${encodeURIComponent(value)}`);
  }
  // Past the latest start the program takes, the link opens at that one.
  kept.push(`start=${Math.min(page.latestStart ?? Infinity, Math.max(0, Math.floor(seconds)))}`);
  return `${location.origin}${location.pathname}?${kept.join("&")}`;
}

let noticeTimer = 0;
function notice(text) {
  $("notice").textContent = text;
  $("notice").hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { $("notice").hidden = true; }, 3000);
}

// The download of the program, shown as it arrives: against the server's Content-Length when the
// body comes as it is stored, else against the size the page was built with (a compressed body's
// length is the compressed one), and as a bar without an end when neither is known.
const kProgramBytes = Number(document.querySelector('meta[name="velmora-program-bytes"]')?.content) || 0;
const progress = {
  total: 0,
  received: 0,
  begin(total) {
    progress.total = total > 0 ? total : 0;
    if (progress.total) $("progress").max = progress.total;
    progress.show(0);
  },
  show(received) {
    progress.received = received;
    const megabytes = (bytes) => (bytes / 1e6).toFixed(1);
    if (progress.total) {
      $("progress").value = Math.min(received, progress.total);
      $("progress-text").textContent = `Loading: ${megabytes(received)} of ${megabytes(progress.total)} MB`;
    } else {
      $("progress").removeAttribute("value");
      $("progress-text").textContent = `Loading: ${megabytes(received)} MB`;
    }
  },
  arrived() {
    $("progress").max = 1;
    $("progress").value = 1;
    $("progress-text").textContent = "Starting…";
  },
  ready() { $("progress-text").textContent = "Ready"; document.body.dataset.ready = ""; },
};

function countedDownload(response) {
  const encoded = (response.headers.get("Content-Encoding") ?? "identity") !== "identity";
  progress.begin((!encoded && Number(response.headers.get("Content-Length"))) || kProgramBytes);
  const reader = response.body.getReader();
  let received = 0;
  const body = new ReadableStream({
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) {
        progress.arrived();
        controller.close();
        return;
      }
      received += value.byteLength;
      progress.show(received);
      controller.enqueue(value);
    },
  });
  return new Response(body, { headers: { "Content-Type": "application/wasm" } });
}

const keys = [];
let image = null;
let view = null;
// How the run came to its end, for the card: "end", "key" or "cancel", and the demo time of a key.
const ending = { how: "end", at: 0 };

const page = {
  frames: 0,  // shown on either canvas
  frameShown() {
    if (page.frames++ === 0) {
      setState("running");
      document.body.dataset.shown = "";
      status("");
    }
  },
  present(heap, address, width, height) {
    delete document.body.dataset.gl;
    if (canvas.width !== width || canvas.height !== height || !image) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
    }
    // One view of the frame's bytes, made again only when memory grows or the frame moves.
    const length = width * height * 4;
    if (!view || view.buffer !== heap.buffer || view.byteOffset !== address || view.length !== length)
      view = new Uint8Array(heap.buffer, address, length);
    image.data.set(view);
    context.putImageData(image, 0, 0);
    page.frameShown();
  },
  // The hardware device's frame (of that demo time) is on glCanvas, which the program sized to it.
  glFrame(width, height, seconds) {
    // Written once, not at every frame: setting the attribute again restyles the page.
    if (!("gl" in document.body.dataset)) document.body.dataset.gl = "";
    page.frameShown();
  },
  // The WebGL context is gone for good: the page starts again on the software device, at the
  // moment it was showing.
  glGone() {
    if (page.leaving) return;
    page.leaving = true;
    const address = new URLSearchParams(location.search);
    address.set("device", "software");
    const seconds = page.demoSeconds();
    if (seconds !== null && !address.has("shot"))
      address.set("start", String(Math.min(page.latestStart ?? Infinity, Math.max(0, Math.floor(seconds)))));
    if (!address.has("ok")) address.set("ok", "");
    location.replace(`${location.pathname}?${address}`);
  },
  nextKey(heap32, flagsIndex) {
    if (keys.length === 0) return 0;
    const [code, flags] = keys.shift();
    heap32[flagsIndex] = flags;
    return code;
  },
  fullScreen(wanted) {
    // In full screen the browser keeps Escape for itself unless the page locks it; locked, Escape
    // ends the demo as it does in a window, and holding it still leaves full screen.
    if (wanted && !document.fullscreenElement)
      $("stage").requestFullscreen?.().then(() => navigator.keyboard?.lock?.(["Escape"])).catch(() => {});
    if (!wanted && document.fullscreenElement) document.exitFullscreen().catch(() => {});
  },
  message(caption, text) {
    const item = document.createElement("li");
    item.textContent = caption ? `${caption}: ${text}` : text;
    $("messages").append(item);
  },
  refused(problem) {
    page.problem = problem;
    $("problem").textContent = `This address asks for something Velmora cannot do: ${problem}.`;
    $("problem").hidden = false;
  },
  failed(problem) {
    status("");
    $("problem").textContent = `Velmora could not be loaded: ${problem}.`;
    $("problem").hidden = false;
    $("play").disabled = true;
    $("progress-text").textContent = "";
  },
  ended(exitCode) {
    page.exitCode = exitCode;
    if (stateIs("bench")) return;
    page.fullScreen(false);
    music.state(false, music.programVolume);
    hideControls();
    $("notice").hidden = true;
    setState("ended");
    status("");
    $("setup").hidden = true;
    $("ended-text").textContent = exitCode !== 0 ? `Velmora stopped with exit code ${exitCode}.`
      : ending.how === "cancel" ? "Setup was cancelled: the demo did not start."
      : ending.how === "key" && ending.at !== null ? `You ended the demo at ${minutesAndSeconds(ending.at)}.`
      : ending.how === "key" ? "You ended the demo."
      : "The demo has ended.";
    $("ended").hidden = false;
    $("play-again").focus();
  },
  // Demo time now = the page's clock less this origin (seconds).
  demoOrigin: null,
  demoClock(seconds) { page.demoOrigin = performance.now() / 1000 - seconds; },
  // null before the demo's clock runs (the loading screen, or a run on the virtual clock).
  demoSeconds() { return page.demoOrigin === null ? null : performance.now() / 1000 - page.demoOrigin; },
  shotTaken(seconds) { page.shot = seconds; document.body.dataset.shot = String(seconds); },
  benchProgress(line) { status(`Benchmark: ${line}`); },
  benchResult(json) {
    const rows = JSON.parse(json);
    for (const row of rows) {
      const line = document.createElement("tr");
      for (const cell of [row.name, row.frames, row.ms_per_frame.toFixed(2), row.worst_ms.toFixed(2)]) {
        const item = document.createElement("td");
        item.textContent = cell;
        line.append(item);
      }
      $("bench-table").append(line);
    }
    $("bench-result").textContent = json;
    $("bench").hidden = false;
    setState("bench");
    status("");
  },

  // The setup form, filled from the dialog's controls. The program waits at its dialog from the
  // moment it has loaded; the form is shown when the visitor asks for Settings (or the address was
  // wrong), and answered with OK at once when Play was pressed.
  form: { answer: 0, choices: [0, 0, 0, 0], ready: false, volumes: 0 },
  playPressed: 0,  // the answer Play or OK gave before the program's dialog came
  formItem(kind, text, selected) {
    if (kind === 3) {
      const line = document.createElement("li");
      line.textContent = text;
      $("setup-system").append(line);
      return;
    }
    if (kind === 2) {
      // The dialog's volume list holds "0" to "255", its position the volume: one slider.
      const volume = $("setup-volume");
      volume.max = String(page.form.volumes++);
      if (selected) showFormVolume(page.form.volumes - 1);
      return;
    }
    const list = $(["setup-mode", "setup-output"][kind]);
    list.append(new Option(text, String(list.length), selected, selected));
  },
  showForm(window) {
    $("setup-window").checked = window;
    page.form.ready = true;
    $("setup-choices").disabled = false;
    $("setup-ok").disabled = false;
    progress.ready();
    // Cancelled before the program came: the answer is waiting for it.
    if (page.form.answer !== 0) return;
    if (page.playPressed) closeForm(page.playPressed);
    else if (!opensOnFront || page.problem) openForm();
    else if (stateIs("setup")) $("setup-mode").focus();
  },
  formAnswer(heap32, index) {
    if (page.form.answer === kAnswerOk) heap32.set(page.form.choices, index);
    return page.form.answer;
  },
};

function showFormVolume(volume) {
  $("setup-volume").value = String(volume);
  $("setup-volume-value").textContent = String(volume);
}

function openForm() {
  $("setup").hidden = false;
  $("setup-ok").disabled = !page.form.ready;
  setState("setup");
  status("");
  (page.form.ready ? $("setup-ok") : $("setup-cancel")).focus();
}

// The form's answers to the program: OK with the form's choices, Cancel, and Play from the front,
// which is OK with the address's choices (mode=, window, sound=, volume= ...) as ?ok takes them.
const kAnswerOk = 1, kAnswerCancel = 2, kAnswerPlay = 3;

function closeForm(answer) {
  const form = page.form;
  form.choices = [$("setup-mode").selectedIndex, $("setup-output").selectedIndex, Number($("setup-volume").value),
    $("setup-window").checked ? 1 : 0];
  form.answer = answer;
  if (answer === kAnswerCancel) ending.how = "cancel";
  $("setup").hidden = true;
  if (answer !== kAnswerCancel) $("progress-text").textContent = "Starting…";
  setState(answer === kAnswerCancel ? "cancelled" : "starting");
}

// Play and OK are the click that lets the page start its sound and take the whole screen.
function play(answer) {
  music.resume();
  const windowed = answer === kAnswerOk ? $("setup-window").checked : args.includes("--window");
  if (!windowed) page.fullScreen(true);
  $("play").disabled = true;
  $("play").textContent = "Starting…";
  page.playPressed = answer;
  if (page.form.ready) closeForm(answer);
  else setState("starting");
}
$("play").addEventListener("click", () => play(kAnswerPlay));
$("settings").addEventListener("click", () => { music.resume(); openForm(); });
$("setup").addEventListener("submit", (event) => {
  event.preventDefault();
  if (page.form.ready) play(kAnswerOk);
});
$("setup-cancel").addEventListener("click", () => closeForm(kAnswerCancel));
$("setup-volume").addEventListener("input", () => showFormVolume($("setup-volume").value));
$("play-again").addEventListener("click", () => location.reload());

// The controls a tap on the picture shows for a while: end, full screen, volume, a link to the moment.
const kControlsShownMs = 4000;
let controlsTimer = 0;
function showControls() {
  if (!stateIs("running")) return;
  if ($("controls").hidden) $("control-volume").value = String(music.volume);
  $("controls").hidden = false;
  clearTimeout(controlsTimer);
  controlsTimer = setTimeout(hideControls, kControlsShownMs);
}
function hideControls() {
  clearTimeout(controlsTimer);
  $("controls").hidden = true;
}
for (const screen of [canvas, glCanvas])
  screen.addEventListener("click", () => ($("controls").hidden ? showControls() : hideControls()));

// The program hears of a lost context and of its return through emscripten; the page only gives
// up on one that stays away while the hardware device draws with it.
let restoreTimer = 0;
glCanvas.addEventListener("webglcontextlost", () => {
  clearTimeout(restoreTimer);
  if (!("gl" in document.body.dataset)) return;
  restoreTimer = setTimeout(() => page.glGone(), kRestoreWaitMs);
});
glCanvas.addEventListener("webglcontextrestored", () => clearTimeout(restoreTimer));
for (const type of ["pointerdown", "input", "focusin"]) $("controls").addEventListener(type, showControls);

// The demo's own keys: Escape, and X with Alt.
const kEscape = 27;
const endsDemo = (event) => event.keyCode === kEscape || (event.altKey && event.keyCode === 88);
function endDemo() {
  if (!stateIs("running")) return;
  ending.how = "key";
  ending.at = page.demoSeconds();
  keys.push([kEscape, 1], [kEscape, 0]);
}
$("control-end").addEventListener("click", endDemo);
$("control-full-screen").addEventListener("click", () => page.fullScreen(!document.fullscreenElement));
document.addEventListener("fullscreenchange", () => {
  $("control-full-screen").textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
});
$("control-volume").addEventListener("input", () => music.setVolume(Number($("control-volume").value)));

function copyMomentLink() {
  const seconds = page.demoSeconds() ?? 0;
  const address = momentAddress(seconds);
  const copied = navigator.clipboard?.writeText(address) ?? Promise.reject(new Error("no clipboard"));
  copied.then(() => notice(`Link to ${minutesAndSeconds(seconds)} copied`), () => notice(address));
}
$("control-link").addEventListener("click", copyMomentLink);

function keyFlags(event, down) { return (down ? 1 : 0) | (event.altKey ? 2 : 0) | (event.repeat ? 4 : 0); }
for (const [type, down] of [["keydown", true], ["keyup", false]]) {
  window.addEventListener(type, (event) => {
    if (!stateIs("running")) return;
    // L is the page's: the program has no use for it.
    if (event.code === "KeyL" && !event.altKey && !event.ctrlKey && !event.metaKey) {
      if (down && !event.repeat) copyMomentLink();
      return;
    }
    if (down && !event.repeat && endsDemo(event)) {
      ending.how = "key";
      ending.at = page.demoSeconds();
    }
    keys.push([event.keyCode, keyFlags(event, down)]);
    // Alt+X belongs to the demo, not to the browser's menus.
    if (event.altKey) event.preventDefault();
  });
}
for (const type of ["pointerdown", "keydown"]) window.addEventListener(type, () => music.resume());

// The music: libopenmpt in chiptune3's audio worklet. The worklet loads on its own time; what is
// asked of it before then waits.
const music = {
  player: null,
  ready: false,
  waiting: [],
  song: null,
  playing: false,
  volume: 255,
  position: 0,
  available() { return typeof AudioContext !== "undefined" && typeof AudioWorkletNode !== "undefined"; },
  start() {
    if (!music.available()) return;
    music.player = new ChiptuneJsPlayer({ repeatCount: -1 });
    music.player.onInitialized(() => {
      music.ready = true;
      for (const step of music.waiting.splice(0)) step();
    });
    music.player.onProgress((progress) => { music.position = progress.pos; });
    music.player.onError((error) => page.message("Music", `the player failed (${error.type})`));
  },
  when(step) { if (music.ready) step(); else music.waiting.push(step); },
  resume() { if (music.player && music.player.context.state === "suspended") music.player.context.resume(); },
  load(buffer) { music.song = buffer; return music.player !== null; },
  unload() { music.when(() => music.player.stop()); },
  restart(interpolationTaps) {
    music.when(() => {
      const player = music.player;
      player.postMsg("config", { ...player.config, interpolationFilter: interpolationTaps });
      player.play(music.song);
      player.setPos(0);
      if (!music.playing) player.pause();
    });
  },
  seek(seconds) { music.when(() => music.player.setPos(seconds)); },
  // The program's master volume, followed until it changes again once the page's slider set another.
  programVolume: 255,
  state(playing, volume) {
    music.playing = playing;
    if (volume !== music.programVolume) {
      music.programVolume = volume;
      music.volume = volume;
    }
    if (!music.player) return;
    music.player.setVol(music.volume / 255);
    music.when(() => (music.playing ? music.player.unpause() : music.player.pause()));
  },
  setVolume(volume) {
    music.volume = volume;
    music.player?.setVol(volume / 255);
  },
};

// Text for the program's GDI: the page's font drawing, coverage read back from a scratch canvas.
const scratch = document.createElement("canvas");
const pen = scratch.getContext("2d", { willReadFrequently: true });
const kFamily = "\"Liberation Sans\", Arial, sans-serif";
const text = {
  fonts: [null],
  last: null,
  font(face, cell, bold, heap32, ascentIndex) {
    const weight = bold ? "bold " : "";
    let em = -cell;
    if (cell > 0) {
      // A cell height covers ascent and descent; the em is smaller by the face's own ratio.
      pen.font = `${weight}100px ${kFamily}`;
      const metrics = pen.measureText("Hg");
      em = Math.max(1, Math.round(cell / ((metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) / 100)));
    }
    const css = `${weight}${em}px ${kFamily}`;
    pen.font = css;
    heap32[ascentIndex] = Math.round(pen.measureText("Hg").fontBoundingBoxAscent);
    text.fonts.push(css);
    return text.fonts.length - 1;
  },
  box(font, line, heap32, boxIndex) {
    pen.font = text.fonts[font];
    const metrics = pen.measureText(line);
    const left = Math.floor(-metrics.actualBoundingBoxLeft) - 1;
    const top = -Math.ceil(metrics.actualBoundingBoxAscent) - 1;
    const width = Math.ceil(metrics.actualBoundingBoxRight) + 1 - left;
    const height = Math.ceil(metrics.actualBoundingBoxDescent) + 1 - top;
    text.last = { left, top, width, height };
    heap32.set([left, top, width, height], boxIndex);
  },
  coverage(font, line, heap, address) {
    const { left, top, width, height } = text.last;
    if (scratch.width < width || scratch.height < height) {
      scratch.width = Math.max(scratch.width, width);
      scratch.height = Math.max(scratch.height, height);
    }
    pen.clearRect(0, 0, width, height);
    pen.font = text.fonts[font];
    pen.textBaseline = "alphabetic";
    pen.fillStyle = "#fff";
    pen.fillText(line, -left, -top);
    const pixels = pen.getImageData(0, 0, width, height).data;
    for (let i = 0; i < width * height; ++i) heap[address + i] = pixels[i * 4 + 3];
  },
};

window.velmoraPage = page;
window.velmoraMusic = music;
window.velmoraText = text;

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The program, compiled while it arrives; its runtime starts once it has.
function loadProgram() {
  const download = fetch("velmora.wasm").then((response) => {
    if (!response.ok) throw new Error(`velmora.wasm: ${response.status} ${response.statusText}`);
    return countedDownload(response);
  });
  return new Promise((resolve, reject) => {
    window.Module = {
      print: (line) => console.log(line),
      printErr: (line) => { console.warn(line); page.message("", line); },
      instantiateWasm(imports, receive) {
        download.then((response) => WebAssembly.instantiateStreaming(response, imports))
          .then(({ instance, module }) => receive(instance, module), reject);
        return {};
      },
      onRuntimeInitialized: resolve,
      onAbort: reject,
    };
    const script = document.createElement("script");
    script.src = "velmora.js";
    script.onerror = () => reject(new Error("velmora.js did not load"));
    document.body.append(script);
  });
}

// Everything is fetched while the visitor is on the front: the program, the music and its player.
async function start() {
  setState(opensOnFront ? "front" : "starting");
  document.body.toggleAttribute("data-front", opensOnFront);
  if (opensOnFront) $("play").focus();
  else if (args.includes("--bench")) status("Benchmark starting…");
  music.start();
  const [song] = await Promise.all([
    fetchBytes("Traumati.xm").catch(() => null),
    document.fonts.load(`16px ${kFamily}`),
    loadProgram(),
  ]);
  if (song) window.Module.FS.writeFile("Traumati.xm", song);
  window.Module.callMain(args);
}

start().catch((error) => page.failed(String(error.message || error)));
