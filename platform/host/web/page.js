// The page around the program: the address's choices as its command line, the canvas it draws
// into, its keys, the setup form, the music worklet and the page's font for its text.
import { ChiptuneJsPlayer } from "./chiptune3/chiptune3.js";

const $ = (id) => document.getElementById(id);
const canvas = $("screen");
const context = canvas.getContext("2d", { alpha: false });

function setState(state) { document.body.dataset.state = state; }
function status(text) { $("status").textContent = text; $("status").hidden = !text; }

// ?ok&start=150&mode=1280x720x32 becomes --ok --start 150 --mode 1280x720x32.
const kFlags = new Set(["ok", "window", "bench"]);
function commandLine(search) {
  const args = [];
  for (const [key, value] of new URLSearchParams(search)) {
    if (kFlags.has(key) && (value === "" || value === "1")) args.push(`--${key}`);
    else args.push(`--${key}`, value);
  }
  return args;
}

const keys = [];
let frames = 0;
let image = null;
let view = null;

const page = {
  present(heap, address, width, height) {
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
    if (frames++ === 0) { setState("running"); status(""); }
  },
  nextKey(heap32, flagsIndex) {
    if (keys.length === 0) return 0;
    const [code, flags] = keys.shift();
    heap32[flagsIndex] = flags;
    return code;
  },
  fullScreen(wanted) {
    if (wanted && !document.fullscreenElement) $("stage").requestFullscreen?.().catch(() => {});
    if (!wanted && document.fullscreenElement) document.exitFullscreen().catch(() => {});
  },
  message(caption, text) {
    const item = document.createElement("li");
    item.textContent = caption ? `${caption}: ${text}` : text;
    $("messages").append(item);
  },
  refused(problem) {
    $("problem").textContent = `This address asks for something Velmora cannot do: ${problem}.`;
    $("problem").hidden = false;
  },
  ended(exitCode) {
    page.exitCode = exitCode;
    if (document.body.dataset.state === "bench") return;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    music.state(false, 0);
    setState("ended");
    status("");
    $("setup").hidden = true;
    $("ended").hidden = false;
  },
  // Demo time now = the page's clock less this origin (seconds).
  demoClock(seconds) { page.demoOrigin = performance.now() / 1000 - seconds; },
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

  // The setup form, filled from the dialog's controls.
  form: { answer: 0, choices: [0, 0, 0, 0] },
  formItem(kind, text, selected) {
    if (kind === 3) {
      const line = document.createElement("li");
      line.textContent = text;
      $("setup-system").append(line);
      return;
    }
    const list = $(["setup-mode", "setup-output", "setup-volume"][kind]);
    list.append(new Option(text, String(list.length), selected, selected));
  },
  showForm(window) {
    $("setup-window").checked = window;
    page.form.answer = 0;
    $("setup").hidden = false;
    setState("setup");
    status("");
    $("setup-ok").focus();
  },
  formAnswer(heap32, index) {
    if (page.form.answer === 1) heap32.set(page.form.choices, index);
    return page.form.answer;
  },
};

function closeForm(answer) {
  const form = page.form;
  form.choices = [$("setup-mode").selectedIndex, $("setup-output").selectedIndex, $("setup-volume").selectedIndex,
    $("setup-window").checked ? 1 : 0];
  form.answer = answer;
  $("setup").hidden = true;
  status(answer === 1 ? "Loading…" : "");
  setState(answer === 1 ? "starting" : "cancelled");
}
$("setup").addEventListener("submit", (event) => {
  event.preventDefault();
  // This click is what lets the page start its sound and take the whole screen.
  music.resume();
  if (!$("setup-window").checked) page.fullScreen(true);
  closeForm(1);
});
$("setup-cancel").addEventListener("click", () => closeForm(2));
$("full-screen").addEventListener("click", () => { music.resume(); page.fullScreen(true); });
$("play-again").addEventListener("click", () => location.reload());

function keyFlags(event, down) { return (down ? 1 : 0) | (event.altKey ? 2 : 0) | (event.repeat ? 4 : 0); }
for (const [type, down] of [["keydown", true], ["keyup", false]]) {
  window.addEventListener(type, (event) => {
    if (document.body.dataset.state !== "running") return;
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
  state(playing, volume) {
    music.playing = playing;
    music.volume = volume;
    if (!music.player) return;
    music.player.setVol(volume / 255);
    music.when(() => (music.playing ? music.player.unpause() : music.player.pause()));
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

async function start() {
  const args = commandLine(location.search);
  const [song] = await Promise.all([
    fetchBytes("Traumati.xm").catch(() => null),
    document.fonts.load(`16px ${kFamily}`),
    new Promise((resolve, reject) => {
      window.Module = {
        print: (line) => console.log(line),
        printErr: (line) => { console.warn(line); page.message("", line); },
        onRuntimeInitialized: resolve,
        onAbort: reject,
      };
      const script = document.createElement("script");
      script.src = "velmora.js";
      script.onerror = () => reject(new Error("velmora.js did not load"));
      document.body.append(script);
    }),
  ]);
  if (song) window.Module.FS.writeFile("Traumati.xm", song);
  if (args.includes("--bench")) status("Benchmark starting…");
  music.start();
  setState("starting");
  window.Module.callMain(args);
}

start().catch((error) => {
  status("");
  page.refused(String(error.message || error));
});
