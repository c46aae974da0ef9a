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

    def start_again(self, app, args, how):
        """Runs a second tarvex with args; it must end at once with status 0."""
        with app.step("a second tarvex %s ends at once with status 0" % how):
            second = subprocess.Popen([h.CONFIG.tarvex] + args, env=app.env,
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

    def test_second_start_hands_page_over(self):
        app = self.launch()
        self.start_again(app, [os.path.join(app.home, "energy.quo")], "with energy.quo")
        with app.step("the page opens in the first program"):
            if not h.poll(lambda: app.title() == "Tarvex - energy.quo", 10):
                raise h.StepFailure("title is %r" % app.title())
            self.assertEqual(len([w for w in app.windows() if not w.override]), 1, "a second main window")
        with app.step("healthy after the hand-over"):
            app.check_healthy()
        self.start_again(app, [], "without a page")
        with app.step("a new empty page opens in the first program"):
            if not h.poll(lambda: app.title() == "Tarvex - Tarvex1", 10):
                raise h.StepFailure("title is %r" % app.title())
            self.assertEqual(len([w for w in app.windows() if not w.override]), 1, "a second main window")
        app.menu_command("File", "Exit")
        self.exits_cleanly(app, "File > Exit after the hand-over")


    def test_exit_with_a_changed_page_asks_first(self):
        app = self.launch()
        page = os.path.join(app.home, "tech.quo")
        with open(page, "rb") as f:
            saved = f.read()
        with app.step("Add Symbol marks the page"):
            app.add_symbol("ibm")
            if not h.poll(lambda: app.title() == "Tarvex - tech.quo*", 10):
                raise h.StepFailure("title is %r" % app.title())
        for answer in ("Cancel", "No"):
            with app.step("File > Exit asks whether to save; %s" % answer):
                app.menu_command("File", "Exit", "mouse")
                box = app.wait_dialog(lambda w: w.name == "Tarvex", what="the save question")
                text = app.dialog_text(box)
                self.assertIn("save changes", text.lower())
                app.press_button(box, answer)
            if answer == "Cancel":
                with app.step("Cancel keeps the program and the page"):
                    app.wait_no_dialog()
                    app.check_alive()
                    self.assertEqual(app.title(), "Tarvex - tech.quo*")
        self.exits_cleanly(app, "No")
        with open(page, "rb") as f:
            self.assertEqual(f.read(), saved, "No left the file as it was")

if __name__ == "__main__":
    sys.exit(h.main())
