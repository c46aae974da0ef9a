#!/usr/bin/env python3
"""What the screen says where nothing but the pixels tell: message boxes,
the About box, the status bar, and pages that refresh without pause."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_harness as h  # noqa: E402


class ScreenTests(h.TarvexTestCase):

    def status_text(self, app):
        main = app.refresh_main()
        sh = app.layout["status_h"]
        return h.line_text(h.ocr(app.display, main.x, main.y + main.h - sh, main.w // 2, sh, level=False))

    def test_help_reports_an_opener_that_fails(self):
        for opener in ("fail", "none"):
            app = self.launch(xdg_open=opener)
            app.menu_command("Help", "Help ...")
            with app.step("with the opener %s, a box says so" % ("failing" if opener == "fail" else "missing")):
                box = app.wait_dialog(lambda w: w.name.lower() == "tarvex", what="message box")
                text = app.dialog_text(box)
                self.assertIn("failedtolaunchhelp", h.norm(text), text)
                self.assertEqual(box.name, "Tarvex", "message box caption")
                app.press_button(box, "OK")
                app.wait_no_dialog()
            with app.step("healthy after the box"):
                app.check_healthy()
            app.cleanup()

    def test_about_box_shows_every_line_whole(self):
        app = self.launch()
        app.menu_command("Help", "About Tarvex...")
        with app.step("About box text"):
            box = app.wait_dialog("About Tarvex")
            text = h.norm(app.dialog_text(box))
            for line in ("Tarvex Version 1.1", "A stock-quote monitor for the desktop",
                         "Quotes come from the quote server you set", "Free software"):
                self.assertIn(h.norm(line), text, "the About box cuts %r short: %r" % (line, text))
            app.press_button(box, "OK")
            app.wait_no_dialog()

    def test_status_bar(self):
        app = self.launch()
        with app.step("the status bar says Ready"):
            if not h.poll(lambda: "Ready" in self.status_text(app), 5, 0.3):
                raise h.StepFailure("status bar reads %r" % self.status_text(app))
        app.cleanup()
        app = self.launch(host="127.0.0.1:%d" % h.free_closed_port())
        app.menu_command("Edit", "Update")
        with app.step("with no server the status bar says so"):
            if not h.poll(lambda: "connecttoserver" in h.norm(self.status_text(app)), 10, 0.3):
                raise h.StepFailure("status bar reads %r" % self.status_text(app))
        with app.step("healthy without a server"):
            app.check_healthy()

    def test_every_refresh_reaches_the_screen(self):
        """With update rate 0 the page refreshes back to back. Each rebuild
        paints the emptied list and then, before the next refresh can start,
        the filled one; a screenshot can catch the emptied list only in the
        moment between those two paints, so nearly every frame shows rows.
        When filled lists failed to reach the screen, most frames were
        empty."""
        app = self.launch(period=0)
        with app.step("the rows show"):
            child = app.wait_active_child()
            # The rows region: below the column headings, left part.
            x, y, w, hh = child["x0"] + 4, child["bottom"] + 22, 200, 80

            def dark(p):
                return sum(p) < 300

            def inked(shot):
                return shot.count(x, y, w, hh, dark, 2)
            if not h.poll(lambda: inked(app.shot()) > 40, 10, 0.1):
                raise h.StepFailure("the page never showed rows")
        with app.step("screenshots over a few seconds show the rows"):
            frames = 30
            blank = 0
            path = None
            for i in range(frames):
                shot = app.shot()
                if inked(shot) < 20:
                    blank += 1
                    if path is None:
                        path = os.path.join(h.CONFIG.artefacts, "%s-blank-frame.png" % app.test_name)
                        subprocess.run(["convert", "ppm:-", path], timeout=30, check=False,
                                       input=b"P6\n%d %d\n255\n" % (shot.w, shot.h) + shot.data)
                time.sleep(0.1)
            print("rate 0: %d of %d screenshots caught the emptied list" % (blank, frames))
            if blank * 2 > frames:
                raise h.StepFailure("%d of %d screenshots show the page without rows (first: %s)"
                                    % (blank, frames, path))
        with app.step("alive and responsive while refreshing continuously"):
            app.check_alive()
            app.check_responsive()


if __name__ == "__main__":
    sys.exit(h.main())
