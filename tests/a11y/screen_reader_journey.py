#!/usr/bin/python3
"""A user of a screen reader logs on, says a line and reads it back, through the accessibility tree
only: a real vesperserv, a real vchat on its own X display, the AT-SPI bus and pyatspi, as a screen
reader would use them. Run under dbus-run-session; arguments: the vchat and vesperserv programs."""

import os
import re
import subprocess
import sys
import tempfile
import time

import dbus
import pyatspi
from gi.repository import GLib

WAIT_S = 30


def wait_for(what, find, seconds=WAIT_S):
    """Polls find() until it gives something; fails the journey on time-out."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        # The bus's news (a program that joined, a window that opened) reaches pyatspi's cache
        # only while its main loop turns.
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        try:
            found = find()
        except Exception:  # an object that went away while it was read: look again
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail(f"time-out waiting for {what}")


def fail(message):
    print("FAILED:", message, file=sys.stderr)
    if APP:
        dump(APP)
    sys.exit(1)


def dump(node, depth=0):
    try:
        print("  " * depth + f"[{node.getRoleName()}] {node.name!r} {node.description!r}", file=sys.stderr)
        for i in range(node.childCount):
            dump(node.getChildAtIndex(i), depth + 1)
    except Exception:
        pass


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(root, role, name=None, shown=True):
    """The first object of that role (and name) under root, depth first."""
    def match(node):
        return (node.getRole() == role and (name is None or node.name == name)
                and (not shown or showing(node)))
    return pyatspi.findDescendant(root, match)


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def type_into(field, text):
    field.queryEditableText().setTextContents(text)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def free_display():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[w], stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def start_server(program, data):
    server = subprocess.Popen([program, "--port", "0", "--ycht-port", "off", "--messenger-port", "off",
                               "--web-port", "off", "--ivovu-port", "off", "--data-dir", data],
                              stderr=subprocess.PIPE, text=True)
    for line in server.stderr:
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if m:
            return server, m.group(1)
    fail("vesperserv did not say its port")


APP = None


def main():
    global APP
    vchat_program, server_program = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="a11y-journey-")
    children = []
    try:
        xvfb, display = free_display()
        children.append(xvfb)
        os.environ["DISPLAY"] = display
        bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        children.append(bus)
        # The program joins the accessibility bus at start-up only: the bus is up first.
        session = dbus.SessionBus()
        wait_for("the accessibility bus", lambda: session.name_has_owner("org.a11y.Bus"))
        # The registry of programs is up before the program joins it.
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount
        server, port = start_server(server_program, os.path.join(work, "data"))
        children.append(server)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        vchat = subprocess.Popen([vchat_program, "--profile", os.path.join(work, "profile")], env=env)
        children.append(vchat)

        APP = wait_for("the program on the accessibility bus", lambda: next(
            (a for a in desktop if a is not None and a.name == "VesperVovu"), None))

        # The first start greets; its OK closes the greeting.
        welcome = wait_for("the greeting", lambda: find(APP, pyatspi.ROLE_ALERT))
        press(find(welcome, pyatspi.ROLE_PUSH_BUTTON, "OK"))

        logon = wait_for("the logon dialog", lambda: find(APP, pyatspi.ROLE_DIALOG, "VesperVovu - Log On"))
        type_into(wait_for("the User field", lambda: find(logon, pyatspi.ROLE_TEXT, "User:")), "ann")
        type_into(find(logon, pyatspi.ROLE_TEXT, "Port:"), port)
        type_into(find(logon, pyatspi.ROLE_TEXT, "Start room:"), "Lobby:1")
        press(find(logon, pyatspi.ROLE_PUSH_BUTTON, "Log On"))

        chat = wait_for("the chat window in the room",
                        lambda: find(APP, pyatspi.ROLE_FRAME, "VesperVovu - ann - Lobby:1"))
        view = find(chat, pyatspi.ROLE_LABEL, "Chat") or find(chat, pyatspi.ROLE_TEXT, "Chat")
        if not view:
            fail("the chat view has no name a screen reader can find")

        # The line is typed into the named input box and sent with Enter, as a keyboard user does.
        message = find(chat, pyatspi.ROLE_TEXT, "Message")
        if not message:
            fail("the input box has no name a screen reader can find")
        line = "hello from a screen reader"
        type_into(message, line)
        message.queryComponent().grabFocus()
        wait_for("the input box to take the focus", lambda: message.getState().contains(pyatspi.STATE_FOCUSED))
        pyatspi.Registry.generateKeyboardEvent(36, None, pyatspi.KEY_PRESSRELEASE)  # Return

        # The view's last line, read through the tree, is the line said.
        def last_line():
            lines = [l for l in text_of(view).splitlines() if l.strip()]
            return lines[-1] if lines else ""
        said = wait_for("the line in the view", lambda: line in last_line() and last_line())
        if not said.startswith("ann"):
            fail(f"the last line does not say who spoke: {said!r}")
        if text_of(message):
            fail("the input box still holds the line after it was sent")
        print("read back:", said)

        # The new line is announced as a notification, as a live region would be.
        notice = wait_for("the announcement of the line", lambda: next(
            (n for n in [find(chat, pyatspi.ROLE_NOTIFICATION, shown=False)] if n and line in n.name), None))
        print("announced:", notice.name)
    finally:
        for child in reversed(children):
            child.terminate()
        for child in children:
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()


if __name__ == "__main__":
    main()
