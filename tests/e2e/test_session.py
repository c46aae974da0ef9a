#!/usr/bin/env python3
"""Ending the program every way a person does, and a second start that
hands its page to the running program."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_harness as h  # noqa: E402


class SessionTests(h.TarvexTestCase):

    def exits_cleanly(self, app, how):
        with app.step("%s ends the program with status 0" % how):
            app.expect_exit()

    def test_exit_by_mouse(self):
        for close_first in (False, True):
            app = self.launch()
            if close_first:
                app.menu_command("File", "Close")
                with app.step("no page open"):
                    if not h.poll(lambda: app.title() == "Tarvex", 5):
                        raise h.StepFailure("title %r" % app.title())
            app.menu_command("File", "Exit", "mouse")
            self.exits_cleanly(app, "File > Exit (mouse, %s)" % ("no page" if close_first else "a page open"))

    def test_exit_by_keys(self):
        app = self.launch()
        app.menu_command("File", "Exit", "key")
        self.exits_cleanly(app, "Alt+F, X")

    def test_exit_after_work(self):
        app = self.launch()
        app.key("ctrl+n")
        app.menu_command("Window", "Tile")
        app.menu_command("Edit", "Update")
        app.menu_command("File", "Exit", "mouse")
        self.exits_cleanly(app, "File > Exit after opening and tiling pages")

    def test_window_manager_close_key(self):
        app = self.launch()
        with app.step("Alt+F4 to the window manager"):
            app.focus_main()
            app.key("alt+F4")
        self.exits_cleanly(app, "Alt+F4")

    def test_window_manager_close_button(self):
        app = self.launch()
        with app.step("click the close button of the window manager's frame"):
            main = app.refresh_main()
            extents = app.display.run(["xprop", "-id", str(main.id), "_NET_FRAME_EXTENTS"])
            left, right, top, bottom = [int(v) for v in extents.split("=")[1].split(",")]
            # openbox puts close rightmost in the title, a few px in.
            app.click(main.x + main.w + right - 8, main.y - top // 2)
        self.exits_cleanly(app, "the frame's close button")

    def test_second_start_hands_page_over(self):
        app = self.launch()
        with app.step("a second tarvex with energy.quo ends at once with status 0"):
            second = subprocess.Popen([h.CONFIG.tarvex, os.path.join(app.home, "energy.quo")], env=app.env,
                                      cwd=app.home, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            app.others.append(second)
            try:
                _, err = second.communicate(timeout=20 * h.scale())
            except subprocess.TimeoutExpired:
                raise h.StepFailure("the second start did not end")
            if second.returncode != 0:
                raise h.StepFailure("the second start exited with %d: %s" % (second.returncode, err[-500:]))
            if h.BAD_STDERR.search(err.decode(errors="replace")):
                raise h.StepFailure("the second start reported a memory error: %s" % err[-500:])
        with app.step("the page opens in the first program"):
            if not h.poll(lambda: app.title() == "Tarvex - energy.quo", 10):
                raise h.StepFailure("title is %r" % app.title())
            self.assertEqual(len([w for w in app.windows() if not w.override]), 1, "a second main window")
        with app.step("healthy after the hand-over"):
            app.check_healthy()
        app.menu_command("File", "Exit")
        self.exits_cleanly(app, "File > Exit after the hand-over")


if __name__ == "__main__":
    sys.exit(h.main())
