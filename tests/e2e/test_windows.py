#!/usr/bin/env python3
"""Page windows inside the main window: their own title-bar buttons,
double-clicks on their title bars, the keys and the Window menu; where new
windows open."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_harness as h  # noqa: E402

MAXIMISED = "Tarvex - [tech.quo]"
NORMAL = "Tarvex - tech.quo"


class WindowTests(h.TarvexTestCase):

    def healthy(self, app, what):
        with app.step("healthy after %s" % what):
            app.check_healthy()

    def wait_title(self, app, expected, what):
        with app.step(what):
            if not h.poll(lambda: app.title() == expected, 5):
                app.check_alive()
                raise h.StepFailure("main title is %r, not %r" % (app.title(), expected))

    def assert_inside(self, app, what):
        """The active page window lies wholly inside the MDI area."""
        with app.step("%s: the new window lies inside the main window" % what):
            child = app.wait_active_child(buttons=3)
            ax, ay, aw, ah = app.area()
            shot = app.shot()
            problems = []
            if child["clipped"] or child["x1"] >= ax + aw - 1:
                problems.append("its right edge (x=%d) is cut off at the area's edge x=%d"
                                % (child["x1"], ax + aw - 1))
            if child["x0"] < ax or child["top"] < ay:
                problems.append("it starts above or left of the area")
            # A minimised window's title bar may end on the area's edge.
            minimised = child["bottom"] >= ay + ah - 2
            if not minimised and app.child_bottom(child, shot) is None:
                problems.append("its bottom edge is below the area's (y=%d)" % (ay + ah - 1))
            if problems:
                raise h.StepFailure("; ".join(problems) + " (title bar %r)" % child)

    def test_new_pages_open_inside_the_area(self):
        app = self.launch()
        for n in range(3):
            app.menu_command("File", "New")
            self.assert_inside(app, "File > New #%d" % (n + 1))
        for n in range(2):
            app.menu_command("Window", "New Window")
            self.assert_inside(app, "Window > New Window #%d" % (n + 1))
        self.healthy(app, "new windows")

    def test_maximise_button_then_restore(self):
        app = self.launch()
        child = app.wait_active_child(buttons=3)
        with app.step("click the page's maximise button"):
            app.click(*child["buttons"][1])
        self.wait_title(app, MAXIMISED, "the main title names the maximised page")
        self.healthy(app, "maximising")
        with app.step("click the restore button in the menu bar"):
            app.click(*app.maximized_controls()[1])
        self.wait_title(app, NORMAL, "restored")
        self.healthy(app, "restoring")

    def test_double_click_on_title_bar_maximises(self):
        app = self.launch()
        child = app.wait_active_child(buttons=3)
        with app.step("double-click the page's title bar"):
            app.click(child["x0"] + 60, child["mid"], repeat=2)
        self.wait_title(app, MAXIMISED, "the main title names the maximised page")
        self.healthy(app, "maximising by double-click")
        with app.step("close the maximised page by the menu bar's close button"):
            app.click(*app.maximized_controls()[0])
        self.wait_title(app, "Tarvex", "closed")
        self.healthy(app, "closing the maximised page")

    def test_minimise_restore_close_by_own_buttons(self):
        app = self.launch()
        child = app.wait_active_child(buttons=3)
        with app.step("click the page's minimise button"):
            app.click(*child["buttons"][2])
            app.park_mouse()
        self.healthy(app, "minimising")
        with app.step("the minimised page sits at the bottom; click its restore button"):
            mini = app.wait_active_child(buttons=3)
            ax, ay, aw, ah = app.area()
            self.assertGreater(mini["top"], ay + ah // 2, "minimised window not at the bottom: %r" % mini)
            app.click(*mini["buttons"][2])
        with app.step("restored to full size"):
            if not h.poll(lambda: (app.active_child(app.settle(0.1, 2)) or {}).get("top", 10 ** 6) < ay + 20, 5):
                raise h.StepFailure("the page did not come back: %r" % app.active_child())
        self.healthy(app, "restoring")
        with app.step("click the page's close button"):
            child = app.wait_active_child(buttons=3)
            app.click(*child["buttons"][0])
        self.wait_title(app, "Tarvex", "the page is closed")
        self.healthy(app, "closing")

    def test_close_button_of_minimised_page_with_added_symbols(self):
        app = self.launch()
        for symbol in ("AAA", "BBB", "CCC"):
            with app.step("add %s" % symbol):
                app.key("ctrl+a")
                app.wait_dialog("Dialog")
                app.type_text(symbol)
                app.key("Return")
                app.wait_no_dialog()
        child = app.wait_active_child(buttons=3)
        with app.step("minimise"):
            app.click(*child["buttons"][2])
        with app.step("close the minimised page by its close button"):
            mini = app.wait_active_child(buttons=3)
            app.click(*mini["buttons"][0])
        with app.step("if asked whether to save: No"):
            # The program may ask about the added symbols; not asking is
            # allowed here, crashing is not.
            box = h.poll(lambda: next((w for w in app.dialogs() if w.name.lower() == "tarvex"), None), 2)
            app.check_alive()
            if box is not None:
                app.press_button(box, "No")
                app.wait_no_dialog()
        self.wait_title(app, "Tarvex", "the page is closed")
        self.healthy(app, "closing a minimised page")

    def test_ctrl_f4_closes_the_active_page(self):
        app = self.launch()
        app.key("ctrl+n")
        self.wait_title(app, "Tarvex - Tarvex1", "Ctrl+N")
        with app.step("Ctrl+F4 closes the active page"):
            app.key("ctrl+F4")
            if not h.poll(lambda: app.title() == NORMAL, 5):
                raise h.StepFailure("title %r" % app.title())
        self.healthy(app, "Ctrl+F4")

    def test_ctrl_f6_activates_the_next_page(self):
        app = self.launch()
        app.key("ctrl+n")
        self.wait_title(app, "Tarvex - Tarvex1", "Ctrl+N")
        with app.step("Ctrl+F6 activates the next page"):
            app.key("ctrl+F6")
            if not h.poll(lambda: app.title() == NORMAL, 5):
                raise h.StepFailure("title still %r" % app.title())
        self.healthy(app, "Ctrl+F6")

    def test_window_menu(self):
        app = self.launch()
        app.menu_command("Window", "New Window", "key")
        with app.step("minimise the second window"):
            child = app.wait_active_child(buttons=3)
            app.click(*child["buttons"][2])
        for item in ("Arrange Icons", "Cascade", "Tile"):
            app.menu_command("Window", item)
            self.healthy(app, "Window > " + item)
        app.menu_command("Window", "Cascade", "key")
        self.assert_inside(app, "Window > Cascade")
        app.menu_command("Window", "Tile", "key")
        self.healthy(app, "Window > Tile")


if __name__ == "__main__":
    sys.exit(h.main())
