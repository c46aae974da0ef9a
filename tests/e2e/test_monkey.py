#!/usr/bin/env python3
"""A seeded random walk of user actions: menus by mouse and keys, tool bar
buttons, accelerators, page window buttons, and good and bad texts typed
into whatever dialog is open. After every action the program must be
alive with a clean stderr; every few actions it must also respond and
idle. A failing walk prints its seed and the shortest prefix of its
actions that still fails (found by bisection, bounded in time).

TARVEX_E2E_SEED picks the walk (fixed default, so CI repeats itself);
TARVEX_E2E_STEPS or --steps its length."""

import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_harness as h  # noqa: E402

DEFAULT_SEED = 20240611
CHECK_EVERY = 8

TEXTS = [
    "", "A", "ibm", "  spaced  ", "X" * 120, "Ünïcødé€✓", "日本語", "$(touch /tmp/x);`id`|&><*?'\"\\",
    "%s%n%x", "-1", "0", "1", "1001", "99999999999", "3.5", "/nonexistent/folder/page.quo", "/proc/version",
    "/", "~/page.quo", "../../../../etc/passwd", "page.quo", "a\tb",
]

DIALOG_BUTTONS = {
    "Dialog": ["OK", "Cancel"],
    "About Tarvex": ["OK"],
    "Open": ["Open", "Cancel"],
    "Save As": ["Save", "Cancel"],
}


def plan_action(rng, app):
    """One action that makes sense in what the screen shows now."""
    dialogs = app.dialogs()
    if dialogs:
        top = dialogs[-1]
        buttons = DIALOG_BUTTONS.get(top.name, ["OK", "Yes", "No", "Cancel"])
        return rng.choice([
            ("type", rng.choice(TEXTS)),
            ("type", rng.choice(TEXTS)),
            ("key", "ctrl+a"),
            ("key", "Return"),
            ("key", "Escape"),
            ("button", rng.choice(buttons)),
            ("button", rng.choice(buttons)),
        ])
    page_open = app.title() != "Tarvex"
    menus = h.MENUS_PAGE if page_open else h.MENUS_NO_PAGE
    title, _, items = rng.choice(menus)
    item, letter = rng.choice(items)
    if item == "Exit" and rng.random() < 0.7:
        item, letter = items[0]
    choices = [
        ("menu", title, item, "mouse", letter),
        ("menu", title, item, "key", letter),
        ("toolbar", rng.choice(h.TOOLBAR)),
        ("key", rng.choice(["ctrl+n", "ctrl+o", "ctrl+s", "ctrl+a", "ctrl+d", "ctrl+F6", "ctrl+F4", "Delete",
                            "Down", "Return"])),
    ]
    if page_open:
        choices += [
            ("child", rng.choice(["maximise", "minimise", "close", "restore", "title-double-click", "row"])),
            ("child", rng.choice(["minimise", "row", "title-double-click"])),
            ("maximised-control", rng.randrange(3)),
        ]
    if rng.random() < 0.02:
        choices = [("key", "alt+F4")]
    return rng.choice(choices)


def perform(app, action):
    """Carries out one action; one that does not apply (its target is not
    on screen) does nothing. Raises only when the program failed."""
    kind = action[0]
    app.quiet = True
    try:
        if kind == "type":
            app.type_text(action[1])
        elif kind == "key":
            if action[1] == "alt+F4":
                app.focus_main()
            app.key(action[1])
        elif kind == "button":
            dialogs = app.dialogs()
            if dialogs:
                app.press_button(dialogs[-1], action[1])
        elif kind == "menu":
            _, title, item, by, letter = action
            app.menu_command(title, item, by, letter=letter)
        elif kind == "toolbar":
            app.toolbar(action[1])
        elif kind == "child":
            child = app.active_child(app.settle(0.1, 1))
            if child is None:
                return
            op = action[1]
            if op == "title-double-click":
                app.click(child["x0"] + 40, child["mid"], repeat=2)
            elif op == "row":
                app.click(child["x0"] + 60, child["bottom"] + 30)
            else:
                index = {"close": 0, "maximise": 1, "minimise": 2, "restore": 2}[op]
                if index < len(child["buttons"]):
                    app.click(*child["buttons"][index])
        elif kind == "maximised-control":
            if "[" in app.title():
                app.click(*app.maximized_controls()[action[1]])
        time.sleep(0.15)
        app.park_mouse()
    except h.StepFailure:
        if app.proc.poll() is not None:
            raise
        # The target was not there (a window closed in between, a menu
        # without the item): nothing was done.
        app.dismiss_popups()
    finally:
        app.quiet = False


class Walker:
    def __init__(self, test):
        self.test = test
        self.app = None

    def fresh_app(self):
        if self.app is not None:
            self.app.cleanup()
        self.app = self.test.launch()
        return self.app

    def run(self, actions, rng=None, steps=None, final_check=False):
        """Plays the given actions (or plans `steps` new ones with rng).
        Returns (actions done, index of the failing action or None, error)."""
        app = self.fresh_app()
        done = []
        total = steps if steps is not None else len(actions)
        # Set once the user asked the program to end: a changed page first
        # asks whether to save it, and any later answer may end the run.
        ending = False
        for i in range(total):
            try:
                if app.proc.poll() == 0:
                    app.check_stderr()
                    app = self.fresh_app()
                    ending = False
                action = actions[i] if actions is not None else plan_action(rng, app)
                done.append(action)
                with app.step("#%d %r" % (i, action)):
                    perform(app, action)
                    asked = action == ("key", "alt+F4") or action[1:3] == ("File", "Exit")
                    ending = ending or asked
                    if ending:
                        # Ending is allowed; ending badly is not.
                        if h.poll(lambda: app.proc.poll() is not None, 3 if asked else 1):
                            app.expect_exit()
                            continue
                        ending = bool(app.dialogs())
                    app.check_alive()
                    if (i + 1) % CHECK_EVERY == 0 and not app.dialogs():
                        app.check_healthy()
            except AssertionError as exc:
                return done, i, exc
        if final_check:
            try:
                with app.step("final check"):
                    if app.proc.poll() is None:
                        app.check_alive()
                        if not app.dialogs():
                            app.check_healthy()
                    else:
                        app.expect_exit()
            except AssertionError as exc:
                return done, len(done) - 1, exc
        return done, None, None


class MonkeyTest(h.TarvexTestCase):

    def test_random_walk(self):
        seed = int(os.environ.get("TARVEX_E2E_SEED", DEFAULT_SEED))
        steps = h.CONFIG.steps or int(os.environ.get("TARVEX_E2E_STEPS", 0)) or (100 if h.CONFIG.sanitized else 250)
        h.log("random walk: seed %d, %d actions" % (seed, steps))
        walker = Walker(self)
        started = time.monotonic()
        actions, failed_at, error = walker.run(None, rng=random.Random(seed), steps=steps)
        h.log("walk finished in %.0f s" % (time.monotonic() - started))
        if failed_at is None:
            return
        walker.app.cleanup()
        walker.app = None
        prefix = self.shrink(walker, actions[:failed_at + 1])
        self.fail("random walk with TARVEX_E2E_SEED=%d failed at action #%d: %s\n"
                  "shortest failing prefix found (%d actions):\n  %s"
                  % (seed, failed_at, error, len(prefix), "\n  ".join(repr(a) for a in prefix)))

    def shrink(self, walker, actions):
        """The shortest prefix that still fails, by bisection; the time
        spent is bounded, the best prefix so far is kept."""
        deadline = time.monotonic() + (300 if h.CONFIG.sanitized else 150)

        def fails(prefix):
            if walker.app is not None:
                walker.app.cleanup()
                walker.app = None
            self.display.stop()
            self.display = h.Display()
            self.display.start()
            _, at, err = walker.run(prefix, final_check=True)
            h.log("replay of %d actions: %s" % (len(prefix), "fails: %s" % str(err).split("\n")[0]
                                                  if at is not None else "passes"))
            return at is not None

        best = actions
        # A single action is the commonest cause: try the last one alone.
        if len(actions) > 1 and fails(actions[-1:]):
            return actions[-1:]
        lo, hi = 0, len(actions)   # prefix of lo passes (assumed), of hi fails
        while hi - lo > 1 and time.monotonic() < deadline:
            mid = (lo + hi) // 2
            if fails(actions[:mid]):
                hi = mid
                best = actions[:mid]
            else:
                lo = mid
        return best


if __name__ == "__main__":
    sys.exit(h.main())
