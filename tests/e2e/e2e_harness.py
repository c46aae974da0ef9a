"""Shared pieces of the end-to-end suite.

The real tarvex runs on a private X server (Xvfb) under a real window
manager (openbox), against the companion quote server on a free loopback
port, with a private HOME and private XDG folders. The suite drives it as a
person does: xdotool moves the mouse to coordinates worked out from window
geometry, screenshots and OCR, and presses keys. Everything here uses the
Python standard library and the command-line X tools only.

Every wait is a bounded poll. Every step runs inside App.step(), which on
failure keeps a screenshot and the program's stderr in the artefacts folder
and names the step in the assertion message.
"""

import argparse
import contextlib
import hashlib
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# ---------------------------------------------------------------------------
# Configuration from the command line (CTest passes the built programs).

CONFIG = argparse.Namespace(tarvex=None, server=None, artefacts=None, sanitized=False, steps=None, seed=None)


def main(argv=None):
    """Parse the suite's own options, then hand the rest to unittest."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--tarvex", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--artefacts", default=None)
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs carry AddressSanitizer: allow more time")
    parser.add_argument("--steps", type=int, default=None, help="random walk length")
    args, rest = parser.parse_known_args(argv if argv is not None else sys.argv[1:])
    for key, value in vars(args).items():
        setattr(CONFIG, key, value)
    if CONFIG.artefacts is None:
        CONFIG.artefacts = os.path.join(tempfile.gettempdir(), "tarvex-e2e-artefacts")
    # Only this run's failures stay behind.
    shutil.rmtree(CONFIG.artefacts, ignore_errors=True)
    os.makedirs(CONFIG.artefacts, exist_ok=True)
    missing = [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
    if missing:
        sys.stderr.write("e2e: missing tools %s (tools/install-deps.sh installs them)\n" % " ".join(missing))
        return 1
    program = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "convert", "tesseract")


def scale():
    """Time factor: sanitized programs start and paint several times slower."""
    return 4.0 if CONFIG.sanitized else 1.0


def log(msg):
    sys.stdout.write("[%8.3f] %s\n" % (time.monotonic() % 100000, msg))
    sys.stdout.flush()


def poll(predicate, timeout, interval=0.05, what=None):
    """Calls predicate until it returns something truthy; returns it, or
    None when timeout (seconds, scaled for sanitized builds) ran out."""
    deadline = time.monotonic() + timeout * scale()
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


class StepFailure(AssertionError):
    pass


# ---------------------------------------------------------------------------
# X server, window manager, quote server.

class Display:
    """A private Xvfb with openbox on it."""

    WIDTH, HEIGHT = 1280, 1024

    def __init__(self):
        self.xvfb = None
        self.wm = None
        self.number = None
        self.env = None

    def start(self):
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % (self.WIDTH, self.HEIGHT),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(wfd)
        data = b""
        deadline = time.monotonic() + 20
        while not data.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([rfd], [], [], 0.2)
            if ready:
                chunk = os.read(rfd, 64)
                if not chunk:
                    break
                data += chunk
        os.close(rfd)
        if not data.strip():
            self.stop()
            raise RuntimeError("Xvfb did not report a display number")
        self.number = int(data.strip())
        self.env = dict(os.environ)
        self.env["DISPLAY"] = ":%d" % self.number
        for var in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(var, None)
        wm_home = tempfile.mkdtemp(prefix="tarvex-e2e-wm.")
        wm_env = dict(self.env, HOME=wm_home, XDG_CONFIG_HOME=wm_home, XDG_CACHE_HOME=wm_home)
        self.wm_home = wm_home
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=wm_env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        ok = poll(lambda: "window id #" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                    check=False), 20)
        if not ok:
            self.stop()
            raise RuntimeError("openbox did not come up on :%d" % self.number)
        log("X display :%d with openbox" % self.number)

    def run(self, cmd, check=True, timeout=20):
        result = subprocess.run(cmd, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=timeout * scale())
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(cmd), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", errors="replace")

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if getattr(self, "wm_home", None):
            shutil.rmtree(self.wm_home, ignore_errors=True)


class QuoteServer:
    def __init__(self):
        self.proc = None
        self.port = None

    def start(self):
        self.proc = subprocess.Popen([CONFIG.server, "--port", "0", "--seed", "7"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 20 * scale())
        line = self.proc.stdout.readline().decode() if ready else ""
        match = re.match(r"listening on ([\d.]+):(\d+)", line)
        if not match:
            self.stop()
            raise RuntimeError("quote server did not start: %r" % line)
        self.port = int(match.group(2))
        log("quote server on port %d" % self.port)

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def free_closed_port():
    """A loopback port nothing listens on (for the connection failure)."""
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ---------------------------------------------------------------------------
# Screenshots and OCR.

class Shot:
    """A screenshot of the whole screen, 8-bit RGB."""

    def __init__(self, width, height, data):
        self.w, self.h, self.data = width, height, data

    @classmethod
    def grab(cls, display):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=display.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout
        # P6 <w> <h> <max> <bytes>
        fields = raw.split(maxsplit=4)
        if len(fields) < 5 or fields[0] != b"P6":
            raise RuntimeError("screenshot failed")
        width, height = int(fields[1]), int(fields[2])
        data = fields[4]
        return cls(width, height, data[len(data) - width * height * 3:])

    def px(self, x, y):
        if not (0 <= x < self.w and 0 <= y < self.h):
            return (0, 0, 0)
        i = (y * self.w + x) * 3
        d = self.data
        return d[i], d[i + 1], d[i + 2]

    def row_find(self, y, x0, x1, colour):
        """x of every pixel of exactly this colour in row y between x0 and x1."""
        needle = bytes(colour)
        start = (y * self.w + max(x0, 0)) * 3
        end = (y * self.w + min(x1, self.w)) * 3
        found = []
        i = self.data.find(needle, start, end)
        while i >= 0:
            if (i - y * self.w * 3) % 3 == 0:
                found.append((i - y * self.w * 3) // 3)
                i = self.data.find(needle, i + 3, end)
            else:
                i = self.data.find(needle, i + 1, end)
        return found

    def region_hash(self, x, y, w, h):
        digest = hashlib.sha1()
        for row in range(max(y, 0), min(y + h, self.h)):
            start = (row * self.w + max(x, 0)) * 3
            digest.update(self.data[start:start + max(0, min(w, self.w - x)) * 3])
        return digest.hexdigest()

    def count(self, x, y, w, h, predicate, step=1):
        n = 0
        for row in range(max(y, 0), min(y + h, self.h), step):
            for col in range(max(x, 0), min(x + w, self.w), step):
                if predicate(self.px(col, row)):
                    n += 1
        return n


class Word:
    def __init__(self, text, x, y, w, h, line, conf):
        self.text, self.x, self.y, self.w, self.h, self.line, self.conf = text, x, y, w, h, line, conf

    @property
    def center(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    def __repr__(self):
        return "%r@%d,%d" % (self.text, self.x, self.y)


def norm(text):
    return re.sub(r"[^a-z0-9]", "", text.lower())


def ocr(display, x, y, w, h, psm=6, zoom=3, level=True, negate=False):
    """Words on screen in a rectangle, with their boxes in screen coordinates."""
    if w <= 2 or h <= 2:
        return []
    with tempfile.TemporaryDirectory(prefix="tarvex-ocr.") as tmp:
        png = os.path.join(tmp, "crop.png")
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        "-colorspace", "Gray", "-resize", "%d%%" % (zoom * 100)]
                       + (["-negate"] if negate else []) + [png],
                       env=display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        if level:
            # Greyed-out items are light grey on light grey: stretch them dark.
            subprocess.run(["convert", png, "-level", "0%,75%", png], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        # One thread: OpenMP's spinning workers crawl on a loaded machine.
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        out = subprocess.run(["tesseract", png, "-", "--psm", str(psm), "tsv"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=60, env=env).stdout.decode("utf-8", errors="replace")
    words = []
    for line in out.splitlines()[1:]:
        f = line.split("\t")
        if len(f) < 12 or not f[11].strip():
            continue
        try:
            left, top, width, height, conf = int(f[6]), int(f[7]), int(f[8]), int(f[9]), float(f[10])
        except ValueError:
            continue
        words.append(Word(f[11].strip(), x + left // zoom, y + top // zoom, max(1, width // zoom),
                          max(1, height // zoom), (int(f[2]), int(f[3]), int(f[4])), conf))
    return words


def ocr_lines(words):
    """Words grouped into text lines, top to bottom."""
    lines = {}
    for word in words:
        lines.setdefault(word.line, []).append(word)
    result = [sorted(ws, key=lambda w: w.x) for ws in lines.values()]
    result.sort(key=lambda ws: ws[0].y)
    return result


def line_text(words):
    return " ".join(w.text for w in words)


# ---------------------------------------------------------------------------
# Windows.

class Win:
    def __init__(self, wid, name, x, y, w, h, override):
        self.id, self.name, self.x, self.y, self.w, self.h, self.override = wid, name, x, y, w, h, override

    def __repr__(self):
        return "<%s %r %dx%d+%d+%d%s>" % (self.id, self.name, self.w, self.h, self.x, self.y,
                                          " popup" if self.override else "")

    kind = ""

    @property
    def is_menu(self):
        # Tooltips are override-redirect windows too. Qt does not always
        # set a menu type on a popup it shows again, so only the tooltip
        # type tells them apart.
        return self.override and "TOOLTIP" not in self.kind and self.w >= 20 and self.h >= 15


def window_info(display, wid):
    out = display.run(["xwininfo", "-id", str(wid)], check=False)
    if "Absolute upper-left X" not in out:
        return None
    values = {}
    for key, pattern in (("x", r"Absolute upper-left X:\s+(-?\d+)"), ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                         ("w", r"Width:\s+(\d+)"), ("h", r"Height:\s+(\d+)")):
        values[key] = int(re.search(pattern, out).group(1))
    override = bool(re.search(r"Override Redirect State:\s+yes", out))
    if "Map State: IsViewable" not in out:
        return None
    kind = ""
    if override:
        kind = display.run(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], check=False)
    name = display.run(["xdotool", "getwindowname", str(wid)], check=False).rstrip("\n")
    win = Win(wid, name, values["x"], values["y"], values["w"], values["h"], override)
    win.kind = kind
    return win


# ---------------------------------------------------------------------------
# The program.

# Words on stderr that mean memory went wrong, or a sanitizer spoke.
BAD_STDERR = re.compile(r"malloc|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error"
                        r"|double free|corrupted|free\(\): invalid|heap-use-after-free|SUMMARY: "
                        r"|Segmentation fault|stack smashing", re.IGNORECASE)

# Menus as the program shows them: title, its mnemonic, and the items with
# theirs. The recent-file entries are handled apart.
MENUS_NO_PAGE = [
    ("File", "f", [("New", "n"), ("Open...", "o"), ("Exit", "x")]),
    ("View", "v", [("Toolbar", "t"), ("Status Bar", "s")]),
    ("Setup", "s", [("Update Rate ...", "u")]),
    ("Help", "h", [("Help ...", "h"), ("About Tarvex...", "a")]),
]
MENUS_PAGE = [
    ("File", "f", [("New", "n"), ("Open...", "o"), ("Close", "c"), ("Save", "s"), ("Save As...", "a"),
                   ("Exit", "x")]),
    ("Edit", "e", [("Add...", "a"), ("Delete", "d"), ("Update", "u")]),
    ("View", "v", [("Toolbar", "t"), ("Status Bar", "s")]),
    ("Setup", "s", [("Update Rate ...", "u")]),
    ("Window", "w", [("New Window", "n"), ("Cascade", "c"), ("Tile", "t"), ("Arrange Icons", "a")]),
    ("Help", "h", [("Help ...", "h"), ("About Tarvex...", "a")]),
]
TOOLBAR = ["New", "Open", "Save", "Update Quotes", "Add Symbol", "Delete Symbol"]

# Colours of the Fusion style Qt draws with: the active MDI child's title
# bar has a dark blue outline around a blue gradient; the MDI area's
# background is a flat grey.
ACTIVE_TITLE_OUTLINE = (27, 78, 110)
MDI_BACKGROUND = (159, 159, 159)


def _blue(p):
    r, g, b = p
    return b >= 150 and b - r >= 90


class App:
    """One run of tarvex in its own sandbox."""

    _counter = 0

    def __init__(self, display, server_port, test_name, period=10, pages=("tech.quo",), host=None,
                 xdg_open="ok", extra_env=None):
        App._counter += 1
        self.display = display
        self.test_name = re.sub(r"[^A-Za-z0-9_.-]+", "_", test_name)
        self.root = tempfile.mkdtemp(prefix="tarvex-e2e.")
        for sub in ("home", "config", "data", "cache", "state", "runtime", "bin"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        os.chmod(os.path.join(self.root, "runtime"), 0o700)
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        host = host or "127.0.0.1:%d" % server_port
        with open(os.path.join(self.config, "tarvex.ini"), "w") as f:
            f.write("[Server]\nHost=%s\n[Update]\nPeriod=%d\n" % (host, period))
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
        for name in os.listdir(examples):
            if name.endswith(".quo"):
                shutil.copy(os.path.join(examples, name), os.path.join(self.home, name))
        self.pages = [os.path.join(self.home, p) for p in pages]
        self.xdg_log = os.path.join(self.root, "xdg-open.log")
        bindir = os.path.join(self.root, "bin")
        # Never a real browser: the opener is a stand-in that logs its call.
        if xdg_open in ("ok", "fail"):
            with open(os.path.join(bindir, "xdg-open"), "w") as f:
                f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\nexit %d\n"
                        % (self.xdg_log, 0 if xdg_open == "ok" else 3))
            os.chmod(os.path.join(bindir, "xdg-open"), 0o755)
        env = dict(display.env)
        for var in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                    "no_proxy", "NO_PROXY", "ftp_proxy", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                    "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"):
            env.pop(var, None)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_STATE_HOME": os.path.join(self.root, "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "XDG_DATA_DIRS": os.path.join(self.root, "data") + ":/usr/share",
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "0",
            "LC_ALL": "C.UTF-8",
        })
        # With no opener at all the PATH holds nothing but the empty folder.
        env["PATH"] = bindir if xdg_open == "none" else bindir + ":" + env.get("PATH", "/usr/bin:/bin")
        if not CONFIG.sanitized:
            env["MALLOC_PERTURB_"] = "165"
        else:
            supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "asan.supp")
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "suppressions=" + supp]))
        env.update(extra_env or {})
        self.env = env
        self.proc = None
        self.main = None
        self.stderr_path = os.path.join(self.root, "stderr.txt")
        self.stderr_seen = 0
        self.toolbar_visible = True
        self.statusbar_visible = True
        self.layout = None
        self._menubar_cache = {}
        self._menu_cache = {}
        self._button_cache = {}
        self.steps_done = 0
        self.current_step = None
        # While set, a failing step raises as it is, without artefacts: the
        # caller expects some misses (the random walk's targets).
        self.quiet = False
        self.others = []

    # -- lifetime -----------------------------------------------------------

    def start(self, *extra_args, expect_page=True):
        args = [CONFIG.tarvex] + list(extra_args or self.pages)
        self._stderr_file = open(self.stderr_path, "ab")
        self.proc = subprocess.Popen(args, env=self.env, cwd=self.home, stdout=subprocess.DEVNULL,
                                     stderr=self._stderr_file, start_new_session=True)
        log("started tarvex pid %d: %s" % (self.proc.pid, " ".join(args[1:])))
        with self.step("program starts and shows its main window"):
            main = poll(self._find_main, 30, 0.1)
            if main is None:
                self.check_alive()
                raise StepFailure("no main window appeared")
            self.main = main
            if expect_page:
                if not poll(lambda: "-" in self.title(), 20):
                    raise StepFailure("the page never showed in the title: %r" % self.title())
            self.settle()
            self.calibrate()
        return self

    def _find_main(self):
        if self.proc.poll() is not None:
            self.check_alive()
        for win in self.windows():
            if not win.override and win.name.startswith("Tarvex") and win.w >= 400:
                return win
        return None

    def stop(self):
        for other in self.others:
            if other.poll() is None:
                other.kill()
                other.wait()
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        if getattr(self, "_stderr_file", None):
            self._stderr_file.close()

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    # -- failure reporting ------------------------------------------------------

    @contextlib.contextmanager
    def step(self, name):
        """One user-visible step. A failure inside names the step, keeps a
        screenshot of the screen as it was and the tail of stderr."""
        outer = self.current_step
        self.current_step = name if outer is None else outer + " / " + name
        self.steps_done += 1
        if outer is None:
            log("step: %s" % name)
        try:
            yield
        except Exception as exc:  # noqa: BLE001 - every failure becomes a named step failure
            if getattr(exc, "_tarvex_reported", False) or self.quiet:
                raise
            raise self._fail(exc) from exc
        finally:
            self.current_step = outer

    def _fail(self, exc):
        stamp = "%s-%03d" % (self.test_name, self.steps_done)
        png = os.path.join(CONFIG.artefacts, stamp + ".png")
        try:
            subprocess.run(["import", "-window", "root", png], env=self.display.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except Exception:  # noqa: BLE001 - the X server may be gone too
            png = "(no screenshot)"
        err = self.read_stderr()
        err_path = os.path.join(CONFIG.artefacts, stamp + ".stderr.txt")
        with open(err_path, "w") as f:
            f.write(err)
        tail = "\n".join(err.splitlines()[-25:])
        msg = ("step %r failed: %s\n  screenshot: %s\n  stderr: %s\n  stderr tail:\n%s"
               % (self.current_step, exc, png, err_path, tail))
        failure = StepFailure(msg)
        failure._tarvex_reported = True
        return failure

    # -- process checks ---------------------------------------------------------

    def read_stderr(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode("utf-8", errors="replace")
        except OSError:
            return ""

    def check_stderr(self):
        text = self.read_stderr()
        fresh = text[self.stderr_seen:]
        match = BAD_STDERR.search(fresh)
        if match:
            line = fresh[max(0, fresh.rfind("\n", 0, match.start()) + 1):].split("\n", 1)[0]
            raise StepFailure("stderr reports a memory error: %r" % line)
        self.stderr_seen = len(text)

    def check_alive(self):
        code = self.proc.poll()
        if code is not None:
            how = "killed by signal %d" % -code if code < 0 else "exited with status %d" % code
            raise StepFailure("tarvex is gone: %s" % how)
        self.check_stderr()

    def expect_exit(self, timeout=15):
        """The program must end by itself with status 0 and a clean stderr."""
        try:
            code = self.proc.wait(timeout * scale())
        except subprocess.TimeoutExpired:
            raise StepFailure("tarvex did not exit within %ds" % (timeout * scale()))
        if code != 0:
            how = "killed by signal %d" % -code if code < 0 else "status %d" % code
            raise StepFailure("tarvex exited abnormally: %s" % how)
        self.check_stderr()

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def idle_cpu(self, seconds=1.0):
        """Share of one core the program used over the given time."""
        hz = os.sysconf("SC_CLK_TCK")
        t0, c0 = time.monotonic(), self.cpu_ticks()
        time.sleep(seconds)
        t1, c1 = time.monotonic(), self.cpu_ticks()
        return (c1 - c0) / hz / (t1 - t0)

    def check_idle(self):
        """Quiet when nobody does anything: little CPU, and a title that
        is not being rewritten over and over."""
        limit = 0.2
        for attempt in range(3):
            spy = subprocess.Popen(["xprop", "-spy", "-id", str(self.main.id), "WM_NAME"], env=self.display.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            load = self.idle_cpu(1.0)
            spy.kill()
            out = spy.communicate()[0].decode(errors="replace")
            # The first line is the value when the spy started.
            changes = max(0, len(out.splitlines()) - 1)
            if load < limit and changes <= 2:
                return
            # A refresh may have been under way; only a lasting load counts.
            time.sleep(0.3)
        if changes > 2:
            values = sorted(set(out.splitlines()))
            raise StepFailure("the main title is rewritten endlessly (%d times in 1 s): %s"
                              % (changes, "; ".join(values[:4])))
        raise StepFailure("busy while idle: %.0f%% of a core" % (load * 100))

    def check_responsive(self):
        """A menu opens on a click and closes on Escape."""
        self.dismiss_popups()
        title = "Help"
        for attempt in range(2):
            try:
                popup = self.open_menu(title, by="mouse", timeout=4)
            except StepFailure:
                popup = None
            if popup is not None:
                self.key("Escape")
                if poll(lambda: not self.popups(), 4):
                    return
            self.key("Escape")
            time.sleep(0.3)
        raise StepFailure("unresponsive: the %s menu does not open" % title)

    def check_healthy(self, responsive=True):
        self.check_alive()
        self.check_idle()
        if responsive:
            self.check_responsive()
        self.check_alive()

    def settle(self, quiet=0.15, timeout=3):
        """Waits until the screen stops changing (bounded)."""
        last = None
        stable_since = time.monotonic()
        deadline = time.monotonic() + timeout * scale()
        while time.monotonic() < deadline:
            shot = self.shot()
            digest = hashlib.sha1(shot.data).digest()
            if digest != last:
                last = digest
                stable_since = time.monotonic()
            elif time.monotonic() - stable_since >= quiet:
                return shot
            time.sleep(0.05)
        return self.shot()

    # -- X queries ---------------------------------------------------------------

    def windows(self, pid=None):
        pid = pid or self.proc.pid
        out = self.display.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        wins = []
        for wid in out.split():
            info = window_info(self.display, wid)
            if info is not None:
                wins.append(info)
        return wins

    def popups(self):
        return [w for w in self.windows() if w.is_menu]

    def dialogs(self):
        """Visible top-level windows of the program other than the main one."""
        main_id = self.main.id if self.main else None
        return [w for w in self.windows() if not w.override and w.id != main_id]

    def wait_dialog(self, name=None, timeout=10, what=None):
        def find():
            for w in self.dialogs():
                if name is None or w.name == name or (callable(name) and name(w)):
                    return w
            return None
        win = poll(find, timeout)
        if win is None:
            self.check_alive()
            raise StepFailure("no window %s appeared (open: %r)" % (what or repr(name), self.dialogs()))
        self.settle(0.1, 2)
        return win

    def wait_no_dialog(self, timeout=10):
        if not poll(lambda: not self.dialogs(), timeout):
            raise StepFailure("a window stayed open: %r" % self.dialogs())

    def title(self):
        return self.display.run(["xdotool", "getwindowname", str(self.main.id)], check=False).rstrip("\n")

    def refresh_main(self):
        info = window_info(self.display, self.main.id)
        if info is not None:
            self.main = info
        return self.main

    def shot(self):
        return Shot.grab(self.display)

    # -- input -------------------------------------------------------------------

    def key(self, *keys):
        self.display.run(["xdotool", "key", "--delay", "40"] + list(keys))

    def type_text(self, text):
        if text:
            self.display.run(["xdotool", "type", "--delay", "4", "--", text], timeout=60)

    def move(self, x, y):
        # Not --sync: it waits for motion, and there is none when the
        # pointer is already there.
        self.display.run(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.05)

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        self.display.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "90", str(button)])

    def park_mouse(self):
        """Away from every widget, so no hover highlight or tooltip shows."""
        self.move(2, Display.HEIGHT - 2)

    def focus_main(self):
        self.display.run(["xdotool", "windowactivate", "--sync", str(self.main.id)], check=False)

    def dismiss_popups(self):
        for _ in range(4):
            if not self.popups():
                return
            self.key("Escape")
            poll(lambda: not self.popups(), 1)

    # -- layout of the main window --------------------------------------------

    def calibrate(self):
        """Finds the menu bar, tool bar and MDI area from the pixels while
        both bars show and the area's right edge is free."""
        self.park_mouse()
        main = self.refresh_main()
        shot = self.settle()
        col = main.x + main.w - 12
        menubar_colour = shot.px(col, main.y + 3)
        y = main.y + 3
        while y < main.y + 60 and shot.px(col, y) == menubar_colour:
            y += 1
        menubar_h = y - main.y
        rows = [yy for yy in range(main.y + menubar_h, main.y + main.h) if shot.px(col, yy) == MDI_BACKGROUND]
        if menubar_h < 12 or not rows:
            raise StepFailure("cannot make out the main window's layout (menu bar %d px)" % menubar_h)
        area_top, area_bottom = rows[0], rows[-1]
        self.layout = {
            "menubar_h": menubar_h,
            "toolbar": (main.y + menubar_h, area_top - 1),
            "area_top_off": area_top - main.y,
            "area_bottom_off": area_bottom - main.y,
            "status_h": main.y + main.h - 1 - area_bottom,
        }
        log("layout: %r" % self.layout)

    def area(self):
        """The MDI area as (x, y, w, h) on screen."""
        main = self.main
        top = main.y + self.layout["area_top_off"]
        bottom = main.y + self.layout["area_bottom_off"]
        if not self.toolbar_visible:
            top = main.y + self.layout["menubar_h"]
        if not self.statusbar_visible:
            bottom = main.y + main.h - 1
        return (main.x, top, main.w, bottom - top + 1)

    # -- menus -------------------------------------------------------------------

    def menu_titles(self):
        """Title -> click point in the menu bar (OCR, cached on the pixels)."""
        self.park_mouse()
        main = self.refresh_main()
        h = self.layout["menubar_h"]
        shot = self.shot()
        digest = shot.region_hash(main.x, main.y, main.w, h)
        if digest not in self._menubar_cache:
            words = ocr(self.display, main.x, main.y, main.w, h)
            found = {}
            for word in words:
                for title in ("File", "Edit", "View", "Setup", "Window", "Help"):
                    if norm(word.text) == norm(title) and title not in found:
                        found[title] = (word.center[0], main.y + h // 2)
            self._menubar_cache[digest] = found
        return self._menubar_cache[digest]

    def open_menu(self, title, by="mouse", timeout=4):
        """Opens a menu of the menu bar; returns its popup window."""
        self.dismiss_popups()
        before = {w.id for w in self.popups()}
        if by == "mouse":
            titles = self.menu_titles()
            if title not in titles:
                raise StepFailure("menu %r is not in the menu bar (found %r)" % (title, sorted(titles)))
            self.click(*titles[title])
        else:
            letter = {m[0]: m[1] for m in MENUS_PAGE}[title]
            self.key("alt+" + letter)
        popup = poll(lambda: next((w for w in self.popups() if w.id not in before), None), timeout)
        if popup is None:
            self.check_alive()
            raise StepFailure("the %s menu did not open (%s)" % (title, by))
        time.sleep(0.1)
        return popup

    def menu_lines(self, popup):
        """The popup's item lines as OCR'd, cached on the popup's pixels."""
        shot = self.shot()
        digest = (popup.w, popup.h, shot.region_hash(popup.x, popup.y, popup.w, popup.h))
        if digest not in self._menu_cache:
            self._menu_cache[digest] = [(line_text(ws), ws) for ws in
                                        ocr_lines(ocr(self.display, popup.x, popup.y, popup.w, popup.h))]
        return self._menu_cache[digest]

    def menu_command(self, title, item, by="mouse", letter=None):
        """Chooses title > item, by mouse (clicks on both) or keyboard
        (Alt+letter, then the item's letter)."""
        with self.step("%s > %s (%s)" % (title, item, by)):
            popup = self.open_menu(title, by=by)
            if by == "mouse":
                hit = self.find_menu_item(popup, item)
                if hit is not None:
                    self.click(*hit)
                else:
                    lines = [t for t, _ in self.menu_lines(popup)]
                    self.key("Escape")
                    raise StepFailure("no item %r in the %s menu: %r" % (item, title, lines))
            else:
                if letter is None:
                    menus = dict((m[0], dict(m[2])) for m in MENUS_PAGE)
                    letter = menus[title][item]
                self.key(letter)
            if not poll(lambda: popup.id not in {w.id for w in self.popups()}, 4):
                raise StepFailure("the %s menu stayed open after choosing %s" % (title, item))

    def find_menu_item(self, popup, item):
        """Click point of an item: the first line that reads as the label
        from some word on (a check mark may stand before it, a shortcut
        after it)."""
        target = norm(item)
        for text, words in self.menu_lines(popup):
            for i in range(min(2, len(words))):
                if norm(" ".join(w.text for w in words[i:])).startswith(target):
                    return words[i].center
        return None

    # -- toolbar ----------------------------------------------------------------

    def toolbar_buttons(self):
        """Centres of the six tool bar buttons, from the icons' pixels."""
        top, bottom = self.layout["toolbar"]
        main = self.refresh_main()
        self.park_mouse()
        shot = self.shot()
        mid = (top + bottom) // 2
        background = shot.px(main.x + main.w - 12, mid)
        cols = []
        for x in range(main.x, main.x + main.w // 2):
            inked = any(abs(sum(shot.px(x, y)) - sum(background)) > 60 for y in range(mid - 7, mid + 8))
            cols.append(inked)
        clusters = []
        start = None
        for i, inked in enumerate(cols + [False]):
            if inked and start is None:
                start = i
            elif not inked and start is not None:
                if i - start >= 8:
                    clusters.append(main.x + (start + i) // 2)
                start = None
        # Icons with gaps inside could split; merge pieces closer than 6 px.
        merged = []
        for c in clusters:
            if merged and c - merged[-1] < 12:
                merged[-1] = (merged[-1] + c) // 2
            else:
                merged.append(c)
        if len(merged) != len(TOOLBAR):
            raise StepFailure("found %d tool bar buttons, not %d" % (len(merged), len(TOOLBAR)))
        return {name: (x, mid) for name, x in zip(TOOLBAR, merged)}

    def toolbar(self, name):
        with self.step("tool bar: %s" % name):
            if "toolbar" not in self._button_cache:
                self._button_cache["toolbar"] = self.toolbar_buttons()
            self.click(*self._button_cache["toolbar"][name])
            self.park_mouse()

    # -- dialogs -----------------------------------------------------------------

    def dialog_button(self, win, label):
        """Where a push button with this label is in a dialog (OCR, cached
        on the dialog's caption and size). A default button's focus frame
        garbles the word now and then, so several readings are tried, and
        a near miss is taken when it sits where buttons sit."""
        key = (win.name, win.w, win.h, label)
        if key not in self._button_cache:
            target = norm(label)
            seen = []
            for psm, level, zoom in ((6, True, 3), (11, True, 3), (6, False, 3), (11, False, 4), (12, False, 2)):
                words = ocr(self.display, win.x, win.y, win.w, win.h, psm=psm, zoom=zoom, level=level)
                seen.append(words)
                exact = [w for w in words if norm(w.text) == target]
                near = [w for w in words if target in norm(w.text) and len(norm(w.text)) <= len(target) + 3
                        and (w.x > win.x + win.w * 0.55 or w.y > win.y + win.h * 0.6)]
                pick = exact or near
                if pick:
                    word = max(pick, key=lambda w: (w.x + w.y))
                    self._button_cache[key] = (word.center[0] - win.x, word.center[1] - win.y)
                    break
            else:
                raise StepFailure("no %r button in %r: %r" % (label, win.name, seen))
        dx, dy = self._button_cache[key]
        return (win.x + dx, win.y + dy)

    def press_button(self, win, label):
        with self.step("button %s in %r" % (label, win.name)):
            self.click(*self.dialog_button(win, label))

    def add_symbol(self, text, button="OK"):
        """Ctrl+A, the symbol typed into the Add Symbol dialog, then button."""
        self.key("ctrl+a")
        win = self.wait_dialog("Dialog")
        self.type_text(text)
        self.press_button(win, button)
        self.wait_no_dialog()

    def dialog_text(self, win):
        return " ".join(w.text for w in ocr(self.display, win.x, win.y, win.w, win.h))

    # -- MDI children ------------------------------------------------------------

    def active_child(self, shot=None):
        """The active page window's title bar: dict with x0, x1, top,
        bottom and the buttons' centres (right to left), or None."""
        shot = shot or self.shot()
        main = self.main
        y_from = main.y + self.layout["menubar_h"]
        y_to = main.y + main.h - 1
        for y in range(y_from, y_to):
            xs = shot.row_find(y, main.x, main.x + main.w, ACTIVE_TITLE_OUTLINE)
            if len(xs) < 60:
                continue
            # The outline's top edge: a long run with blue right below.
            x0, x1 = xs[0], xs[-1]
            below = shot.count(x0 + 10, y + 3, max(1, x1 - x0 - 20), 1, _blue, 2)
            if below < (x1 - x0 - 20) // 4:
                continue
            # Its side edges widen below the rounded corners. A window that
            # runs off the area has no right edge: its blue meets the border.
            edge_row = y + 6
            side = shot.row_find(edge_row, main.x, main.x + main.w, ACTIVE_TITLE_OUTLINE)
            side = [x for x in side if x0 - 6 <= x <= x1 + 6]
            left = min(side) if side else x0
            right = max(side) if side and max(side) >= x1 else x1
            clipped = not side or max(side) < x1
            bottom = y + 1
            while bottom < y_to and bottom - y < 40:
                row = shot.row_find(bottom, left + 4, right - 4, ACTIVE_TITLE_OUTLINE)
                if len(row) > (right - left) // 2:
                    break
                bottom += 1
            mid = (y + bottom) // 2
            # The buttons are boxes outlined in the same dark blue, packed
            # at the right end: pairs of outline pixels, right to left.
            edges = [x for x in shot.row_find(mid, left + 2, right - 1, ACTIVE_TITLE_OUTLINE)]
            buttons = []
            while len(edges) >= 2 and len(buttons) < 3:
                b, a = edges.pop(), edges.pop()
                if not 8 <= b - a <= 30:
                    break
                buttons.append(((a + b) // 2, mid))
            return {"x0": left, "x1": right, "top": y, "bottom": bottom, "buttons": buttons, "clipped": clipped,
                    "mid": mid}
        return None

    def child_title(self, child):
        """The active page window's caption, read off its title bar
        (between the icon and the buttons; white on blue, so inverted)."""
        x0 = child["x0"] + 26
        x1 = (child["buttons"][-1][0] - 12) if child["buttons"] else child["x1"] - 4
        return line_text(ocr(self.display, x0, child["top"] + 3, max(4, x1 - x0),
                             child["bottom"] - child["top"] - 4, psm=7, level=False, negate=True))

    def child_bottom(self, child, shot):
        """Lowest row of the active child's frame, following its left
        border down; None when the border runs off the area."""
        x = child["x0"]
        colour = shot.px(x, child["bottom"] + 4)
        y = child["bottom"] + 4
        area_bottom = self.area()[1] + self.area()[3] - 1
        while y <= area_bottom and shot.px(x, y) == colour:
            y += 1
        if y > area_bottom:
            return None
        return y - 1

    def wait_active_child(self, timeout=5, buttons=0):
        self.park_mouse()
        child = poll(lambda: self.active_child(self.settle(0.1, 2)), timeout)
        if child is None:
            self.check_alive()
            raise StepFailure("no active page window with a title bar is visible")
        if len(child["buttons"]) < buttons:
            raise StepFailure("the active page window's title-bar buttons are not visible (%r)" % child)
        return child

    def maximized_controls(self):
        """The maximised child's minimise/restore/close buttons at the
        right end of the menu bar, right to left: the dark glyphs there,
        grouped into the three buttons."""
        main = self.refresh_main()
        self.park_mouse()
        shot = self.shot()
        h = self.layout["menubar_h"]
        dark = [any(sum(shot.px(x, y)) < 450 for y in range(main.y + 2, main.y + h - 2))
                for x in range(main.x + main.w - 90, main.x + main.w)]
        groups = []
        for i, on in enumerate(dark):
            x = main.x + main.w - 90 + i
            if on:
                if groups and x - groups[-1][1] <= 2:
                    groups[-1][1] = x
                else:
                    groups.append([x, x])
        buttons = [((a + b) // 2, main.y + h // 2) for a, b in reversed(groups)][:3]
        if len(buttons) < 3:
            raise StepFailure("no window buttons at the right of the menu bar")
        return buttons


class TarvexTestCase(unittest.TestCase):
    """Base: one quote server per class; per test a fresh X server and
    window manager (a program that floods the window manager must not
    spoil the next test), and self.launch() for programs that are
    cleaned up afterwards."""

    apps = None

    @classmethod
    def setUpClass(cls):
        cls.server = QuoteServer()
        cls.server.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.apps = []
        self.display = Display()
        self.display.start()

    def tearDown(self):
        for app in self.apps:
            app.cleanup()
        self.display.stop()

    def launch(self, *args, **kwargs):
        expect_page = kwargs.pop("expect_page", True)
        start_args = kwargs.pop("args", ())
        app = App(self.display, self.server.port, self.id().split(".", 1)[-1], **kwargs)
        self.apps.append(app)
        app.start(*start_args, expect_page=expect_page)
        return app
