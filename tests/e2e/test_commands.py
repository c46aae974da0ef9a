#!/usr/bin/env python3
"""Every command of both menu states, by mouse and by keyboard; the tool
bar buttons; the accelerators; each dialog's OK and Cancel."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_harness as h  # noqa: E402


def toggle_bar(app, title, item, by, bar):
    """View > Toolbar / Status Bar: the bar's pixels change, and change
    back with the second toggle."""
    main = app.refresh_main()
    if bar == "toolbar":
        top, bottom = app.layout["toolbar"]
    else:
        top, bottom = main.y + main.h - app.layout["status_h"], main.y + main.h - 1
    before = app.settle().region_hash(main.x, top, main.w, bottom - top + 1)
    app.menu_command(title, item, by)
    with app.step("the %s toggles" % bar):
        changed = h.poll(lambda: app.shot().region_hash(main.x, top, main.w, bottom - top + 1) != before, 3)
        if not changed:
            raise h.StepFailure("View > %s changed nothing on screen" % item)
        if bar == "toolbar":
            app.toolbar_visible = not app.toolbar_visible
        else:
            app.statusbar_visible = not app.statusbar_visible


class CommandTests(h.TarvexTestCase):

    def healthy(self, app, what):
        with app.step("healthy after %s" % what):
            app.check_healthy()

    def run_dialog(self, app, name, close_with, by):
        """Waits for a dialog and closes it by its button (mouse) or key."""
        win = app.wait_dialog(name)
        if by == "mouse":
            app.press_button(win, close_with)
        else:
            app.key("Return" if close_with in ("OK", "Open", "Save") else "Escape")
        with app.step("%r closes" % name):
            app.wait_no_dialog()
        return win

    def close_page(self, app, by):
        app.menu_command("File", "Close", by)
        with app.step("page closed"):
            if not h.poll(lambda: app.title() == "Tarvex", 5):
                raise h.StepFailure("title is %r after File > Close" % app.title())

    def test_menus_without_a_page(self):
        app = self.launch()
        self.close_page(app, "mouse")
        self.healthy(app, "closing the only page")
        with app.step("the menu bar has File, View, Setup and Help only"):
            titles = sorted(app.menu_titles())
            self.assertEqual(titles, ["File", "Help", "Setup", "View"])
        for by in ("mouse", "key"):
            app.menu_command("File", "Open...", by)
            self.run_dialog(app, "Open", "Cancel", by)
            self.healthy(app, "File > Open... cancelled")
            app.menu_command("File", "New", by)
            with app.step("File > New opens a page"):
                if not h.poll(lambda: app.title().startswith("Tarvex - "), 5):
                    raise h.StepFailure("no new page: title %r" % app.title())
            self.close_page(app, by)
            for title, item, bar in (("View", "Toolbar", "toolbar"), ("View", "Status Bar", "status")):
                toggle_bar(app, title, item, by, bar)
                self.healthy(app, "View > " + item)
            app.menu_command("Setup", "Update Rate ...", by)
            self.run_dialog(app, "Dialog", "Cancel" if by == "mouse" else "OK", by)
            self.healthy(app, "Setup > Update Rate")
            app.menu_command("Help", "About Tarvex...", by)
            self.run_dialog(app, "About Tarvex", "OK", by)
            self.healthy(app, "Help > About")
            app.menu_command("Help", "Help ...", by)
            with app.step("the manual goes to the desktop's opener"):
                if not h.poll(lambda: os.path.exists(app.xdg_log), 5):
                    raise h.StepFailure("xdg-open was not called; windows: %r" % app.dialogs())
                with open(app.xdg_log) as f:
                    self.assertIn("index.html", f.read())
                os.unlink(app.xdg_log)
                time.sleep(0.3)
                self.assertEqual(app.dialogs(), [])
            self.healthy(app, "Help > Help")

    def test_menus_with_a_page(self):
        app = self.launch()
        for by in ("mouse", "key"):
            app.menu_command("File", "New", by)
            with app.step("File > New opens a second page"):
                if not h.poll(lambda: app.title().startswith("Tarvex - Tarvex"), 5):
                    raise h.StepFailure("title %r" % app.title())
            self.healthy(app, "File > New")
            app.menu_command("File", "Close", by)
            with app.step("File > Close closes the new page, tech.quo is active again"):
                if not h.poll(lambda: "tech.quo" in app.title(), 5):
                    raise h.StepFailure("title %r" % app.title())
            self.healthy(app, "File > Close")
            app.menu_command("File", "Open...", by)
            self.run_dialog(app, "Open", "Cancel", by)
            self.healthy(app, "File > Open... cancelled")
            app.menu_command("File", "Save", by)
            with app.step("File > Save of a named page asks nothing"):
                time.sleep(0.5)
                self.assertEqual(app.dialogs(), [])
            self.healthy(app, "File > Save")
            app.menu_command("File", "Save As...", by)
            self.run_dialog(app, "Save As", "Cancel", by)
            self.healthy(app, "File > Save As... cancelled")

            app.menu_command("Edit", "Add...", by)
            win = app.wait_dialog("Dialog")
            app.type_text("ZQX")
            if by == "mouse":
                app.press_button(win, "OK")
            else:
                app.key("Return")
            app.wait_no_dialog()
            self.healthy(app, "Edit > Add...")
            with app.step("select the first row"):
                child = app.wait_active_child()
                app.click(child["x0"] + 60, child["bottom"] + 30)
            app.menu_command("Edit", "Delete", by)
            self.healthy(app, "Edit > Delete")
            app.menu_command("Edit", "Update", by)
            self.healthy(app, "Edit > Update")

            for item, bar in (("Toolbar", "toolbar"), ("Status Bar", "status")):
                toggle_bar(app, "View", item, by, bar)
                self.healthy(app, "View > " + item)
            app.menu_command("Setup", "Update Rate ...", by)
            self.run_dialog(app, "Dialog", "Cancel", by)
            self.healthy(app, "Setup > Update Rate ...")

            app.menu_command("Window", "New Window", by)
            with app.step("Window > New Window shows the page twice"):
                def second_window():
                    child = app.active_child(app.settle(0.1, 2))
                    if child is None:
                        return None
                    # The colon reads as anything.
                    return re.search(r"quo.?2$", h.norm(app.child_title(child))) is not None
                if not h.poll(second_window, 5, 0.2):
                    raise h.StepFailure("no active window titled tech.quo:2")
            self.healthy(app, "Window > New Window")
            for item in ("Cascade", "Tile", "Arrange Icons"):
                app.menu_command("Window", item, by)
                self.healthy(app, "Window > " + item)
            with app.step("close the second window by its close button"):
                app.dismiss_popups()
                child = app.wait_active_child(buttons=3)
                app.click(*child["buttons"][0])
                if not h.poll(lambda: not second_window(), 5, 0.2):
                    raise h.StepFailure("tech.quo:2 is still there")

            app.menu_command("Help", "About Tarvex...", by)
            self.run_dialog(app, "About Tarvex", "OK", by)
            self.healthy(app, "Help > About Tarvex...")
            app.menu_command("Help", "Help ...", by)
            with app.step("the manual goes to the desktop's opener"):
                if not h.poll(lambda: os.path.exists(app.xdg_log), 5):
                    raise h.StepFailure("xdg-open was not called")
                os.unlink(app.xdg_log)
            self.healthy(app, "Help > Help ...")

        with app.step("the recent file entry opens its page"):
            popup = app.open_menu("File")
            lines = [t for t, _ in app.menu_lines(popup)]
            app.key("Escape")
            self.assertTrue(any("tech.quo" in t for t in lines), lines)
            app.menu_command("File", "tech.quo", "key", letter="1")
            self.healthy(app, "opening a recent file")

    def test_toolbar_buttons(self):
        app = self.launch()
        app.toolbar("New")
        with app.step("New opens a page"):
            if not h.poll(lambda: app.title().startswith("Tarvex - Tarvex"), 5):
                raise h.StepFailure("title %r" % app.title())
        self.healthy(app, "New")
        app.toolbar("Open")
        self.run_dialog(app, "Open", "Cancel", "mouse")
        self.healthy(app, "Open")
        app.toolbar("Save")
        # The new page has no name yet: Save asks for one.
        self.run_dialog(app, "Save As", "Cancel", "mouse")
        self.healthy(app, "Save")
        app.toolbar("Add Symbol")
        win = app.wait_dialog("Dialog")
        app.type_text("TBAR")
        app.press_button(win, "OK")
        app.wait_no_dialog()
        self.healthy(app, "Add Symbol")
        app.toolbar("Update Quotes")
        self.healthy(app, "Update Quotes")

        def tbar_rows():
            return [w for w in h.ocr(app.display, *app.area()) if "TBAR" in w.text]
        with app.step("the added symbol's row is shown"):
            words = h.poll(tbar_rows, 5, 0.3)
            if not words:
                raise h.StepFailure("TBAR is not in the list")
            app.click(*words[0].center)
        app.toolbar("Delete Symbol")
        with app.step("Delete Symbol empties the page"):
            if not h.poll(lambda: not tbar_rows(), 5, 0.3):
                raise h.StepFailure("TBAR is still listed")
        self.healthy(app, "Delete Symbol")

    def test_accelerators(self):
        app = self.launch()
        with app.step("Ctrl+N opens a page"):
            app.key("ctrl+n")
            if not h.poll(lambda: app.title().startswith("Tarvex - Tarvex"), 5):
                raise h.StepFailure("title %r" % app.title())
        self.healthy(app, "Ctrl+N")
        with app.step("Ctrl+O shows the Open dialog"):
            app.key("ctrl+o")
            self.run_dialog(app, "Open", "Cancel", "key")
        self.healthy(app, "Ctrl+O")
        with app.step("Ctrl+S on a page without a name asks for one"):
            app.key("ctrl+s")
            self.run_dialog(app, "Save As", "Cancel", "key")
        with app.step("back to tech.quo"):
            app.menu_command("File", "Close")
            if not h.poll(lambda: "tech.quo" in app.title(), 5):
                raise h.StepFailure("title %r" % app.title())
        with app.step("Ctrl+S saves a named page without asking"):
            app.key("ctrl+s")
            time.sleep(0.5)
            self.assertEqual(app.dialogs(), [])
        with app.step("Ctrl+A shows the Add Symbol dialog"):
            app.key("ctrl+a")
            self.run_dialog(app, "Dialog", "Cancel", "key")
        self.healthy(app, "Ctrl+A")
        with app.step("Ctrl+D does nothing"):
            child = app.wait_active_child()
            app.click(child["x0"] + 60, child["bottom"] + 30)
            app.park_mouse()
            region = (child["x0"], child["bottom"], child["x1"] - child["x0"], 120)
            before = app.settle().region_hash(*region)
            app.key("ctrl+d")
            time.sleep(1.0)
            self.assertEqual(app.dialogs(), [])
            self.assertEqual(app.settle().region_hash(*region), before, "Ctrl+D changed the page")
        self.healthy(app, "Ctrl+D")

    def test_dialogs_ok_and_cancel(self):
        app = self.launch()
        # Add Symbol: Cancel keeps the page, OK adds the symbol.
        with app.step("Add Symbol, Cancel"):
            child = app.wait_active_child()
            region = (child["x0"], child["bottom"], child["x1"] - child["x0"], 140)
            app.add_symbol("CANCELLED", "Cancel")
            time.sleep(0.5)
            text = " ".join(w.text for w in h.ocr(app.display, *region))
            self.assertNotIn("CANCELLED", text)
        with app.step("Add Symbol, OK"):
            app.add_symbol("okay")
            found = h.poll(lambda: "OKAY" in " ".join(w.text for w in h.ocr(app.display, *region)), 5, 0.3)
            if not found:
                raise h.StepFailure("the added symbol (upper-cased) is not listed")
        self.healthy(app, "Add Symbol")
        # Update Rate: a bad value is refused with a box, then Cancel.
        with app.step("Update Rate refuses text"):
            app.menu_command("Setup", "Update Rate ...")
            win = app.wait_dialog("Dialog")
            app.key("ctrl+a")
            app.type_text("soon")
            app.press_button(win, "OK")
            box = app.wait_dialog(lambda w: w.name.lower() == "tarvex", what="message box")
            text = app.dialog_text(box)
            self.assertIn("integer", text.lower())
            self.assertEqual(box.name, "Tarvex", "message box caption")
            app.press_button(box, "OK")
            h.poll(lambda: len(app.dialogs()) == 1, 5)
            app.press_button(win, "Cancel")
            app.wait_no_dialog()
        self.healthy(app, "Update Rate refused")
        with app.step("Update Rate takes 5"):
            app.menu_command("Setup", "Update Rate ...")
            win = app.wait_dialog("Dialog")
            app.key("ctrl+a")
            app.type_text("5")
            app.press_button(win, "OK")
            app.wait_no_dialog()
        self.healthy(app, "Update Rate 5")
        with app.step("About box OK"):
            app.menu_command("Help", "About Tarvex...")
            win = app.wait_dialog("About Tarvex")
            app.press_button(win, "OK")
            app.wait_no_dialog()
        with app.step("Save As into a folder that does not exist"):
            app.menu_command("File", "Save As...")
            win = app.wait_dialog("Save As")
            app.key("ctrl+a")
            app.type_text("/nonexistent/folder/x.quo")
            app.key("Return")
            # Either the dialog itself or the program tells; nothing crashes.
            time.sleep(1.0)
            for _ in range(6):
                wins = app.dialogs()
                if not wins:
                    break
                app.key("Escape")
                time.sleep(0.4)
            app.wait_no_dialog()
        self.healthy(app, "Save As refused")
        with app.step("Save As to a new name renames the page"):
            self.name_in_file_dialog(app, "Save As...", "Save As", "renamed.quo")
            self.assertTrue(os.path.exists(os.path.join(app.home, "renamed.quo")))
        with app.step("Open a page by name"):
            self.name_in_file_dialog(app, "Open...", "Open", "energy.quo")
        self.healthy(app, "Open")

    @staticmethod
    def name_in_file_dialog(app, item, caption, name):
        """File > item, the file's name typed into the dialog, Enter; the
        page then carries that name."""
        app.menu_command("File", item)
        app.wait_dialog(caption)
        app.key("ctrl+a")
        app.type_text(os.path.join(app.home, name))
        app.key("Return")
        app.wait_no_dialog()
        if not h.poll(lambda: name in app.title(), 5):
            raise h.StepFailure("title %r" % app.title())


if __name__ == "__main__":
    sys.exit(h.main())
