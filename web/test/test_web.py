#!/usr/bin/python3
"""The browser build played by touch in headless Chromium at a phone's viewport (./build.sh test-web).

Serves build/web/ on 127.0.0.1 and checks, in order: the main screen appears; a touch on the start button starts a
race; drags turn the player's racer (read back through the page's Module._jetstack_state()); the race ends in a
result screen (the page's test mode lets the game's autopilot finish it); a touch on continue after a win starts
the next level; a reload starts at the level reached. It records the time to the first frame, frames per second,
the time each frame takes inside the program and on the page's main thread, and the gzipped download, and saves a
screenshot of the main screen and of a mid-race frame for review by eye. Results go to build/web-test/.
"""

import argparse
import functools
import gzip
import http.server
import json
import os
import sys
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

VIEWPORT = {"width": 412, "height": 915, "deviceScaleFactor": 2, "mobile": True}
DOWNLOAD_LIMIT = 3 * 1024 * 1024  # bytes, gzipped
FIRST_FRAME_GOAL = 1.5  # s after navigation
RACE_LIMIT = 120  # s of real time for one race
HIDE_PAGE = """(() => {
  Object.defineProperty(document, "hidden", {configurable: true, get: () => true});
  Object.defineProperty(document, "visibilityState", {configurable: true, get: () => "hidden"});
  document.dispatchEvent(new Event("visibilitychange"));
})()"""
SHOW_PAGE = """(() => {
  delete document.hidden;
  delete document.visibilityState;
  document.dispatchEvent(new Event("visibilitychange"));
})()"""
# SDL keeps its audio context in Module.SDL2 (none: the game opened no audio device).
AUDIO_STATE = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"
PAGE_FILES = ["index.html", "jetstack-page.js", "jetstack-page.css", "jetstack.js", "jetstack.wasm", "jetstack.data"]


class Failure(Exception):
    pass


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".data": "application/octet-stream"}

    def log_message(self, format, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)  # a free port
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def download_size(folder):
    sizes = {}
    for name in PAGE_FILES:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            raise Failure(f"{path}: missing (run ./build.sh web)")
        with open(path, "rb") as file:
            sizes[name] = len(gzip.compress(file.read(), 9))
    return sizes


class Game:
    def __init__(self, page):
        self.page = page

    def state(self):
        try:
            text = self.page.evaluate(
                "typeof Module != 'undefined' && Module.calledRun ? Module.UTF8ToString(Module._jetstack_state()) : ''")
        except cdp.BrowserError as error:
            # While the page reloads there is no page to ask.
            if "navigated" in str(error) or "context" in str(error):
                return None
            raise
        return json.loads(text) if text else None

    def wait(self, what, condition, timeout):
        deadline = time.monotonic() + timeout
        state = None
        while time.monotonic() < deadline:
            self.check_page()
            state = self.state()
            if state is not None and condition(state):
                return state
            time.sleep(0.05)
        raise Failure(f"{what}: not within {timeout} s; the game's state: {json.dumps(state)}")

    def check_page(self):
        self.page.pump()
        if self.page.exceptions:
            raise Failure("the page threw: " + "; ".join(map(str, self.page.exceptions)))

    def css_point(self, state, point, what):
        """A UI point (framebuffer pixels from the bottom left) as CSS pixels of the page."""
        if point is None:
            raise Failure(f"{what}: the game reports no such button")
        rect = self.page.evaluate(
            "(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        width, height = state["pixels"]
        return rect[0] + point[0] * rect[2] / width, rect[1] + (height - point[1]) * rect[3] / height

    def tap_button(self, state, name, what):
        x, y = self.css_point(state, state["buttons"][name], what)
        self.page.tap(x, y)

    def drag(self, dx, steps=12, mouse=False):
        """A finger (or the mouse) pressed in the middle of the canvas and moved sideways by dx CSS pixels; the
        racer's heading while it is still down."""
        rect = self.page.evaluate(
            "(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        x0, y0 = rect[0] + rect[2] / 2, rect[1] + rect[3] * 0.6
        press, move, lift = (("mousePressed", "mouseMoved", "mouseReleased") if mouse else
                             ("touchStart", "touchMove", "touchEnd"))
        send = self.page.mouse if mouse else self.page.touch
        send(press, x0, y0)
        for i in range(1, steps + 1):
            time.sleep(0.03)
            send(move, x0 + dx * i / steps, y0)
        time.sleep(0.3)  # the racer turns towards the heading asked for
        heading = self.state()["player"]["heading"]
        send(lift, x0 + dx, y0)
        return heading


def turn(a, b):
    """Degrees from heading a to heading b, in -180..180."""
    return (b - a + 180.0) % 360.0 - 180.0


def run(site, out, chromium):
    os.makedirs(out, exist_ok=True)
    figures = {}
    sizes = download_size(site)
    figures["downloadGzipBytes"] = sum(sizes.values())
    figures["downloadGzipFiles"] = sizes
    if figures["downloadGzipBytes"] > DOWNLOAD_LIMIT:
        raise Failure(f"the download is {figures['downloadGzipBytes']} bytes gzipped, more than {DOWNLOAD_LIMIT}: {sizes}")

    server = serve(site)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    page = cdp.Page(chromium)
    try:
        page.send("Emulation.setDeviceMetricsOverride", **VIEWPORT)
        page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.send("Performance.enable")
        game = Game(page)

        # The main screen appears.
        page.send("Page.navigate", url=url)
        state = game.wait("the first frame", lambda s: s["frames"] > 0, 60)
        figures["firstFrameSeconds"] = round(page.evaluate("window.jetstackFirstFrameMs") / 1000.0, 3)
        # Where that time went: the files' arrival, the program's start, then the game's (scene, level, GL) up to
        # its first frame.
        figures["firstFrameParts"] = page.evaluate("""(() => {
          const end = name => Math.max(0, ...performance.getEntriesByType("resource")
              .filter(e => e.name.endsWith(name)).map(e => e.responseEnd));
          return {wasmArrivedMs: Math.round(end("jetstack.wasm")), dataArrivedMs: Math.round(end("jetstack.data")),
                  runtimeReadyMs: Math.round(window.jetstackRuntimeMs || 0),
                  firstFrameMs: Math.round(window.jetstackFirstFrameMs)};
        })()""")
        state = game.wait("the main screen", lambda s: s["screen"] == "main" and s["frames"] > 30, 30)
        if not state["persistent"]:
            raise Failure("the page has no persistent storage (IndexedDB) in headless Chromium")
        if state["pixels"] != [VIEWPORT["width"] * 2, VIEWPORT["height"] * 2]:
            raise Failure(f"the canvas draws {state['pixels']} pixels, not the viewport at pixel ratio 2")
        start_level = state["level"]
        page.screenshot(os.path.join(out, "main-screen.png"))
        print(f"test-web: main screen at level {start_level}, first frame {figures['firstFrameSeconds']} s after navigation")

        # The game stands still while the page is hidden and goes on when it shows again (SDL hears the page's
        # visibilitychange; the document's own state is overridden for it, as headless pages stay visible).
        page.evaluate(HIDE_PAGE)
        time.sleep(0.3)
        hidden_from = game.state()["frames"]
        time.sleep(0.6)
        hidden_to = game.state()["frames"]
        page.evaluate(SHOW_PAGE)
        if hidden_to != hidden_from:
            raise Failure(f"the game drew {hidden_to - hidden_from} frames while the page was hidden")
        game.wait("frames again once the page shows", lambda s: s["frames"] > hidden_to + 10, 10)
        print("test-web: the game paused while the page was hidden and went on when it showed")

        # A touch on the start button starts a race, and starts the audio the page held back until a gesture;
        # drags turn the player.
        audio_before = page.evaluate(AUDIO_STATE)
        game.tap_button(state, "start", "the start button")
        state = game.wait("a race after the touch on start", lambda s: s["screen"] == "ingame" and s["running"], 10)
        time.sleep(0.5)
        audio_after = page.evaluate(AUDIO_STATE)
        figures["audioBeforeAndAfterFirstTap"] = [audio_before, audio_after]
        if audio_after != "running":
            raise Failure(f"the game's audio is '{audio_after}' after the first tap (it was '{audio_before}' before)")
        print(f"test-web: the game's audio went from '{audio_before}' to '{audio_after}' with the first tap")
        before = game.state()["player"]["heading"]
        right = game.drag(+120)
        time.sleep(0.2)
        left = game.drag(-120)
        turned_right, turned_left = turn(before, right), turn(right, left)
        figures["dragTurnDegrees"] = [round(turned_right, 1), round(turned_left, 1)]
        if abs(turned_right) < 5 or abs(turned_left) < 5 or (turned_right > 0) == (turned_left > 0):
            raise Failure(f"the drags did not turn the racer both ways: heading {before:.1f} -> {right:.1f} (drag right) "
                          f"-> {left:.1f} (drag left)")
        print(f"test-web: drags turned the racer {turned_right:+.1f} and {turned_left:+.1f} degrees")
        # The mouse steers as a finger does.
        time.sleep(0.2)
        by_mouse = turn(left, game.drag(+120, mouse=True))
        figures["mouseDragTurnDegrees"] = round(by_mouse, 1)
        if abs(by_mouse) < 5 or (by_mouse > 0) != (turned_right > 0):
            raise Failure(f"a mouse drag to the right turned the racer {by_mouse:+.1f} degrees, where a finger's turned "
                          f"it {turned_right:+.1f}")
        print(f"test-web: a mouse drag turned the racer {by_mouse:+.1f} degrees")

        # The autopilot finishes the race (and a second one after a loss); frames are timed meanwhile.
        page.evaluate("Module._jetstack_set_autopilot(1)")
        won = False
        race_level = state["level"]
        for attempt in range(3):
            if attempt > 0:
                state = game.wait("the main screen after a lost race", lambda s: s["screen"] == "main", 15)
                game.tap_button(state, "start", "the start button")
                state = game.wait("a race after the touch on start", lambda s: s["screen"] == "ingame" and s["running"],
                                  10)
                race_level = state["level"]
            time.sleep(2.0)
            if attempt == 0 or "fps" not in figures:
                page.screenshot(os.path.join(out, "mid-race.png"))
                sample_start = (time.monotonic(), game.state(), page.send("Performance.getMetrics")["metrics"])
                time.sleep(4.0)
                sample_end = (time.monotonic(), game.state(), page.send("Performance.getMetrics")["metrics"])
                if sample_end[1]["running"]:
                    frames = sample_end[1]["frames"] - sample_start[1]["frames"]
                    seconds = sample_end[0] - sample_start[0]
                    task = lambda metrics: next(m["value"] for m in metrics if m["name"] == "TaskDuration")
                    figures["fps"] = round(frames / seconds, 1)
                    figures["frameMsInProgram"] = round((sample_end[1]["cpuMs"] - sample_start[1]["cpuMs"]) / frames, 2)
                    figures["frameMsMainThread"] = round(
                        (task(sample_end[2]) - task(sample_start[2])) * 1000.0 / frames, 2)
            state = game.wait("a result screen at the race's end", lambda s: s["screen"] in ("win", "lose"), RACE_LIMIT)
            print(f"test-web: race {attempt + 1} at level {race_level} ended: {state['screen']}")
            if state["screen"] == "win":
                won = True
                break
            game.tap_button(state, "loseContinue", "the lose screen's continue button")
        if not won:
            raise Failure("the autopilot lost three races in a row at level " + str(state["level"]))
        page.evaluate("Module._jetstack_set_autopilot(0)")

        # A touch on continue starts the next level (a win moves the level on at once).
        won_level = race_level
        time.sleep(1.0)
        state = game.state()
        game.tap_button(state, "winContinue", "the win screen's continue button")
        state = game.wait("the next level after the touch on continue",
                          lambda s: s["screen"] == "main" and s["level"] == won_level + 1, 15)
        print(f"test-web: continue after the win: level {state['level']} on the {state['screen']} screen")
        time.sleep(1.0)  # the save reaches IndexedDB

        # A reload starts at the level reached.
        page.send("Page.reload", ignoreCache=False)
        state = game.wait("the main screen after the reload", lambda s: s["screen"] == "main" and s["frames"] > 10, 60)
        if state["level"] != won_level + 1:
            raise Failure(f"after the reload the game is at level {state['level']}, not {won_level + 1} as saved")
        print(f"test-web: after the reload the game starts at level {state['level']}")
        game.check_page()

        # A browser without IndexedDB: the game plays unsaved and says so once.
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  source="Object.defineProperty(window, 'indexedDB', {value: undefined});")
        seen = len(page.console)
        page.send("Page.reload", ignoreCache=False)
        state = game.wait("the main screen without IndexedDB", lambda s: s["screen"] == "main" and s["frames"] > 10, 60)
        game.tap_button(state, "start", "the start button")
        game.wait("a race without IndexedDB", lambda s: s["screen"] == "ingame" and s["running"], 10)
        said = [text for _, text in page.console[seen:] if "no persistent storage" in text]
        if state["persistent"] or len(said) != 1:
            raise Failure(f"without IndexedDB the game should play unsaved and say so once; persistent: "
                          f"{state['persistent']}, said {len(said)} time(s): {said}")
        print(f"test-web: without IndexedDB the game plays, unsaved, and said: {said[0]}")
        figures["console"] = [f"{kind}: {text}" for kind, text in page.console][-20:]
    finally:
        with open(os.path.join(out, "console.txt"), "w") as file:
            file.writelines(f"{kind}: {text}\n" for kind, text in page.console)
        page.close()
        server.shutdown()
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default="build/web", help="the folder ./build.sh web built")
    parser.add_argument("--out", default="build/web-test", help="where screenshots and figures go")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    options = parser.parse_args()
    try:
        figures = run(options.site, options.out, options.chromium)
    except (Failure, cdp.BrowserError) as error:
        print(f"test-web: FAILED: {error}", file=sys.stderr)
        console = os.path.join(options.out, "console.txt")
        if os.path.exists(console):
            lines = open(console).read().splitlines()
            if lines:
                print(f"test-web: the page's console (last lines of {console}):", file=sys.stderr)
                for line in lines[-15:]:
                    print("  " + line, file=sys.stderr)
        print("0 passed, 1 failed")
        return 1
    with open(os.path.join(options.out, "figures.json"), "w") as file:
        json.dump(figures, file, indent=2)
    print(f"test-web: first frame {figures['firstFrameSeconds']} s after navigation (goal {FIRST_FRAME_GOAL} s); "
          f"{figures.get('fps', '?')} fps; {figures.get('frameMsInProgram', '?')} ms per frame in the program, "
          f"{figures.get('frameMsMainThread', '?')} ms on the page's main thread; download "
          f"{figures['downloadGzipBytes'] / 1048576:.2f} MB gzipped (limit 3 MB)")
    if figures["firstFrameSeconds"] > FIRST_FRAME_GOAL:
        print(f"test-web: note: the first frame came later than the {FIRST_FRAME_GOAL} s goal")
    print(f"test-web: screenshots in {options.out}/main-screen.png and {options.out}/mid-race.png")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
