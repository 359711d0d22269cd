// The page around the game (jetstack.js): the loading bar while the files arrive, audio started by the first tap,
// audio held while the page is hidden. The game itself hears touches, the mouse and the page's visibility through
// SDL (a hidden page pauses it and saves), and keeps its saves in IndexedDB.
"use strict";

(function () {
  var loading = document.getElementById("loading");
  var fill = document.getElementById("loading-fill");
  var text = document.getElementById("loading-text");

  function show(message, fraction) {
    if (message !== undefined) text.textContent = message;
    if (fraction !== undefined) fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + "%";
  }

  function fail(message) {
    loading.classList.remove("done");
    loading.classList.add("failed");
    show(message);
  }

  // Browsers keep audio silent until a gesture: every audio context the game makes is resumed on the first tap,
  // click or key, and held while the page is hidden.
  var contexts = [];
  ["AudioContext", "webkitAudioContext"].forEach(function (name) {
    var Base = window[name];
    if (!Base) return;
    var Recorded = function (options) {
      var context = new Base(options);
      contexts.push(context);
      return context;
    };
    Recorded.prototype = Base.prototype;
    window[name] = Recorded;
  });
  var gestured = false;
  function resumeAudio() {
    gestured = true;
    contexts.forEach(function (context) {
      if (context.state === "suspended") context.resume();
    });
  }
  ["touchstart", "touchend", "mousedown", "keydown"].forEach(function (type) {
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  });
  document.addEventListener("visibilitychange", function () {
    contexts.forEach(function (context) {
      if (document.hidden && context.state === "running") context.suspend();
      else if (!document.hidden && gestured && context.state === "suspended") context.resume();
    });
  });

  var dependencies = 0;
  window.Module = {
    canvas: document.getElementById("canvas"),
    // "Downloading data... (loaded/total)" while the preloaded files arrive, then "" once the game runs.
    setStatus: function (status) {
      var progress = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(status || "");
      if (progress) show("Loading… " + Math.round(progress[1] / 1024) + " of " + Math.round(progress[2] / 1024) + " KB",
                         progress[1] / progress[2]);
      else if (status) show(status);
    },
    monitorRunDependencies: function (left) {
      dependencies = Math.max(dependencies, left);
      if (left > 0) show(undefined, (dependencies - left) / dependencies);
      else show("Starting…", 1);
    },
    // The program is compiled and its files are in; main runs next.
    onRuntimeInitialized: function () {
      window.jetstackRuntimeMs = performance.now();
    },
    // The game's first frame is on the canvas (app/WebMain.cpp).
    onFirstFrame: function () {
      window.jetstackFirstFrameMs = performance.now();
      loading.classList.add("done");
    },
    onAbort: function (what) {
      fail("The game stopped: " + what);
    },
    print: function (line) {
      console.log(line);
    },
    printErr: function (line) {
      console.error(line);
    },
  };

  if (typeof WebAssembly !== "object") fail("This browser cannot run the game (no WebAssembly).");
  else if (!document.createElement("canvas").getContext("webgl2")) fail("This browser cannot run the game (no WebGL2).");
  else show("Loading…", 0);
})();
