"""The built program as a screen reader meets it: through AT-SPI, on its own Xvfb, in a private D-Bus
session with its own accessibility bus and registry.

Driven from the keyboard alone, as a blind user would: a name, Tab to Start, sixty answers with the
arrow keys and Enter, the result, the eight poles and the reset; then the diagnostic panel. On each
screen it reads the whole tree and checks that no shown object lacks a name, that no name repeats an
object name of the program, and what the focused control says. On the questions, the focused answer
must carry the answer as its name and the question as its description, and each new question must reach
the listener as a focus event on that answer, also when the same answer keeps the keyboard focus: a
screen reader presents a focus change, while Qt 6.4's name and description change events lack the text.

Usage: screen_reader_test.py <velundra executable> <a11y_object_names executable> <questionbank.cpp>
Exit codes: 0 pass, 1 failure, 77 skip: the packages are missing or the accessibility bus does not start.
With CI=true, where tools/velundra.sh has installed the packages, a run that cannot happen fails instead:
CTest does not show what a skipped test prints.
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
BUS_FAILED = 3  # from the inner run: the session or accessibility bus did not come up
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
CI = os.environ.get("CI") == "true"
WAIT = 20  # seconds for any one condition; the run goes on as soon as it holds

START_CAPTION = "Тест по соционике:  определение типа личности."
RESTART_TEXT = "Старт - запустить тест ещё раз."
GREETING = "VELUNDRA 1.03 beta 4 "
ACCESS_NAME = "gray walnut"
COLUMNS = [("R", "рациональный"), ("S", "сенсорный"), ("e", "этический"), ("E", "экстраверт"),
           ("s", "статик"), ("q", "квестим"), ("c", "конструктивист"), ("p", "позитивист")]


def say(text):
    print(text, flush=True)


def banner(lines):
    bar = "#" * 72
    say("\n".join([bar] + ["## " + line for line in lines] + [bar]))


def cannot_run(reason):
    if CI:
        banner(["FAILED IN CI: the screen-reader test could not run.", reason])
        sys.exit(1)
    say("SKIP: " + reason)
    sys.exit(SKIP)


class Failure(Exception):
    pass


class BusFailure(Exception):
    pass


# ---------------------------------------------------------------------------------------------------
# The outer run: prerequisites, then the inner run in a private session bus.

def outer(args):
    missing = [tool for tool in ("Xvfb", "xdotool", "dbus-run-session", "dbus-send") if not shutil.which(tool)]
    if not os.access(LAUNCHER, os.X_OK):
        missing.append(LAUNCHER)
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("the Python module pyatspi")
    if missing:
        cannot_run("not installed: " + ", ".join(missing) + " (packages at-spi2-core, python3-pyatspi, dbus, xvfb, "
                   "xdotool; tools/velundra.sh test installs them)")

    work = tempfile.mkdtemp(prefix="velundra-a11y.")
    marker = os.path.join(work, "inner-started")
    env = dict(os.environ, VELUNDRA_A11Y_WORK=work)
    try:
        inner_run = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner",
                                    *args], env=env, stdin=subprocess.DEVNULL)
        started = os.path.exists(marker)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if not started:
        cannot_run(f"dbus-run-session could not start a session bus (exit code {inner_run.returncode})")
    if inner_run.returncode == BUS_FAILED:
        cannot_run("the accessibility bus did not start (see above)")
    return inner_run.returncode


# ---------------------------------------------------------------------------------------------------
# Processes of the inner run.

def now():
    return time.monotonic()


def start_xvfb(work):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "xvfb.out"), "w"))
    os.close(write_end)
    display = b""
    deadline = now() + WAIT
    while not display.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - now()))
        chunk = os.read(read_end, 64) if ready else b""
        if not chunk:
            raise Failure("Xvfb gave no display: " + open(os.path.join(work, "xvfb.out")).read())
        display += chunk
    os.close(read_end)
    return xvfb, ":" + display.decode().strip()


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def dbus_call(destination, path, method, *args):
    return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + destination, path, method, *args],
                          capture_output=True, text=True, timeout=10).stdout


def a11y_bus_address():
    # Asked only once the launcher owns the name: asking earlier would start a second launcher.
    if "boolean true" not in dbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"):
        return None
    found = re.search(r'string "([^"]+)"', dbus_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"))
    return found.group(1) if found else None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30).stdout.strip()


# ---------------------------------------------------------------------------------------------------
# Reading the tree.

class Reader:
    def __init__(self, pyatspi, glib, app, object_names):
        self.pyatspi = pyatspi
        self.glib = glib
        self.context = glib.MainContext.default()
        self.app = app
        self.object_names = object_names
        self.events = []
        self.values_by_reference = 0
        self.frame = None
        pyatspi.Registry.registerEventListener(self.on_event, "object:property-change:accessible-name",
                                               "object:property-change:accessible-description",
                                               "object:state-changed:focused", "focus")

    def on_event(self, event):
        if event.host_application != self.app:
            return
        value = event.any_data
        if event.type.startswith("object:property-change:") and not isinstance(value, str):
            self.values_by_reference += 1  # Qt 6.4 sends the changed object, not its new text
            value = None
        self.events.append((event.type, event.source, event.detail1, value))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def wait(self, what, condition):
        def pumped():
            self.pump()
            return condition()
        return wait_plain(what, pumped)

    def children(self, obj):
        return [c for c in (obj.getChildAtIndex(i) for i in range(obj.childCount)) if c is not None]

    def showing(self, obj):
        return obj.getState().contains(self.pyatspi.STATE_SHOWING)

    def state(self, obj, state):
        return obj.getState().contains(state)

    def settled(self, read):
        """read() once the tree holds still. An object can vanish while it is read: the program replaces
        the focused control's object so that a screen reader announces what changed on it. A reader
        then meets an object path that is gone, and reads the tree again."""
        for attempt in range(10):
            try:
                return read()
            except self.glib.GError as error:
                if "No such object path" not in str(error) or attempt == 9:
                    raise
                time.sleep(0.1)
                self.pump()

    def all_objects(self):
        def read():
            found = []

            def walk(obj, depth):
                found.append((obj, depth))
                for child in self.children(obj):
                    walk(child, depth + 1)

            walk(self.frame, 0)
            return found

        return self.settled(read)

    def control(self, role, name=None):
        for child in self.children(self.frame):
            if child.getRoleName() == role and (name is None or child.name == name):
                return child
        raise Failure(f"no {role} {name or ''} in the window")

    def focused(self):
        focused = [o for o, _ in self.all_objects() if self.state(o, self.pyatspi.STATE_FOCUSED)]
        return focused[0] if len(focused) == 1 else None

    def text_of(self, obj):
        text = obj.queryText()
        return text.getText(0, text.characterCount)

    def take_events(self):
        self.pump()
        events, self.events = self.events, []
        return events


def describe(reader, obj):
    name = obj.name
    text = f'[{obj.getRoleName()}] "{name}"'
    if obj.description:
        text += f' desc "{obj.description}"'
    flags = [label for state, label in ((reader.pyatspi.STATE_FOCUSED, "focused"),
                                        (reader.pyatspi.STATE_CHECKED, "checked")) if reader.state(obj, state)]
    if flags:
        text += " (" + ", ".join(flags) + ")"
    return text


def check_screen(reader, title, dump=True):
    """The checks of every screen, and a short dump of what it shows."""
    return reader.settled(lambda: read_screen(reader, title, dump))


def read_screen(reader, title, dump):
    objects = reader.all_objects()
    shown = [(o, d) for o, d in objects if reader.showing(o)]
    unnamed = [describe(reader, o) for o, _ in shown if not o.name]
    leaked = [describe(reader, o) for o, _ in objects if o.name in reader.object_names]
    lines = [f"== {title}: {len(shown)} of {len(objects)} objects shown, {len(unnamed)} shown without a name, "
             f"{len(leaked)} named by an object name"]
    boxes = [o for o, d in shown if o.getRoleName() == "check box"]
    items = [o for o, d in shown if o.getRoleName() == "list item"]
    type_labels = [o for o, d in shown if o.getRoleName() == "label"][-16:]
    for obj, depth in shown:
        if depth > 1 or obj.getRoleName() in ("check box", "list item") or obj in type_labels:
            continue
        line = "  " * depth + describe(reader, obj)
        if obj.getRoleName() == "text" and obj.name != "Ваше имя:":
            line += f' text "{reader.text_of(obj)[:60]}"'
        lines.append(line)
        if obj.getRoleName() == "label" and obj.name.startswith("Отладочная информация"):
            lines.append("  16 type labels: " + ", ".join(describe(reader, label) for label in type_labels))
    if boxes:
        lines.append(f'  {len(boxes)} check boxes, e.g. {describe(reader, boxes[0])}, {describe(reader, boxes[-1])}')
    if items:
        lines.append(f"  {len(items)} list items shown, e.g. {describe(reader, items[0])}")
    if dump:
        say("\n".join(lines))
    if unnamed:
        raise Failure(f"{title}: shown without a name: " + "; ".join(unnamed))
    if leaked:
        raise Failure(f"{title}: named by an object name: " + "; ".join(leaked))
    focus = reader.focused()
    if focus is None or not reader.showing(focus):
        raise Failure(f"{title}: no single shown control has the focus")
    return focus


def expect(what, actual, wanted):
    if actual != wanted:
        raise Failure(f"{what}: {actual!r}, expected {wanted!r}")


# ---------------------------------------------------------------------------------------------------
# The run.

def load_questions(path):
    rows = re.findall(r'^\s*\{"(.*?)", "(.*?)", (-?\d+), "(.*?)", (-?\d+)\},', open(path, encoding="utf-8").read(),
                      re.MULTILINE)
    if len(rows) != 60:
        raise Failure(f"{path}: {len(rows)} questions read, expected 60")
    return [None] + [(q, a1, a2) for q, a1, _, a2, _ in rows]


def run(reader, key, questions, window):
    pyatspi = reader.pyatspi
    frame = reader.frame
    memo = reader.control("text", None)  # the first text is the memo
    name_field = reader.control("text", "Ваше имя:")
    progress = reader.control("progress bar")
    group = reader.control("panel")
    result_button = reader.control("push button", "результат")

    def answers():
        # Read anew each time: an answer that keeps the focus is published as a new object.
        return [o for o in reader.children(frame) if o.getRoleName() == "radio button"]

    def focus_event_on(obj):
        return any(kind == "object:state-changed:focused" and detail == 1 and source == obj
                   for kind, source, detail, _ in reader.events)

    # Start screen: the focus in the name field.
    reader.wait("focus in the name field", lambda: reader.state(name_field, pyatspi.STATE_FOCUSED))
    focus = check_screen(reader, "start screen")
    expect("focused control", focus, name_field)
    expect("memo's name", memo.name, "Начальный экран")
    expect("memo's text", reader.text_of(memo), GREETING)
    expect("progress bar's name", progress.name, "тест не начат")

    key("type", "--delay", "40", "Anna")
    reader.wait("the typed name", lambda: reader.text_of(name_field) == "Anna")
    key("key", "Tab")
    start = reader.control("push button", "Старт")
    reader.wait("focus on Start", lambda: reader.state(start, pyatspi.STATE_FOCUSED))
    reader.take_events()
    key("key", "Return")

    kept = 0  # questions on which the same answer as before kept the keyboard focus
    previous_index = None
    for n in range(1, 61):
        question, first, second = questions[n]
        # An unanswered question comes up with its second answer; on 1 and 60 the first is then chosen.
        expected = second

        def on_question():
            focus = next((a for a in answers() if reader.state(a, pyatspi.STATE_FOCUSED)), None)
            return (focus is not None and focus.name == expected and focus.description == question
                    and progress.name == f"вопрос {n} из 60" and focus)

        focus = reader.wait(f"question {n} on the focused answer", on_question)
        if not reader.state(focus, pyatspi.STATE_CHECKED):
            raise Failure(f"question {n}: the focused answer is not checked")
        for answer in answers():
            expect(f"question {n}: description of {answer.name!r}", answer.description, question)
        expect(f"question {n}: the answers", [a.name for a in answers()], [first, second])
        expect(f"question {n}: the frame's name", group.name, question)
        expect(f"question {n}: the window's name", frame.name, f"{START_CAPTION} ({n}/60)")
        index = [a.name for a in answers()].index(expected)
        kept += index == previous_index

        # The new question reaches a screen reader as a focus event on the answer that now carries it,
        # also when the same answer keeps the keyboard focus.
        try:
            reader.wait(f"focus event that announces question {n}", lambda: focus_event_on(focus))
        except Failure:
            say("events received: " + "; ".join(f"{k} {d} on {describe(reader, s)}: {v!r}"
                                                 for k, s, d, v in reader.events))
            raise
        if n in (1, 2, 60):  # the other questions differ only in the texts checked above
            check_screen(reader, f"question {n} ({'the same answer kept the focus' if index == previous_index else 'the focus moved'})")
        reader.take_events()

        if n in (1, 60):
            key("key", "Up")
            expected = first
            focus = reader.wait(f"the first answer of question {n} focused", on_question)
            index = 0
            if n == 1:
                check_screen(reader, "question 1, first answer chosen with the arrow key")
            reader.take_events()
        previous_index = index
        key("key", "Return")
    say(f"on {kept} of 60 questions the same answer kept the keyboard focus; each question was announced "
        "by a focus event on the answer that carries it")
    if reader.values_by_reference:
        say(f"note: {reader.values_by_reference} name or description change events carried the changed object "
            "instead of its new text (Qt before 6.5)")

    # The result screen: the focus moves to Next, which tells what the memo shows.
    caption = reader.wait("result caption", lambda: frame.name.startswith("Результат теста - вы ") and frame.name)
    result_type = caption[len("Результат теста - вы "):]
    focus = check_screen(reader, "result screen")
    expect("memo's name", memo.name, caption)
    lines = reader.text_of(memo).split("\n")
    if len(lines) != 2 or not all(line.endswith(".") for line in lines):
        raise Failure(f"result lines: {lines!r}")
    expect("focused control", focus.name, "Дальше")
    # Next carries what the memo shows, which is no Tab stop: the result and its two lines.
    shown = (caption[0].lower() + caption[1:]).replace(" - ", " — ")
    expect("Next's description", focus.description, f"Показано: {shown}. {lines[0]} {lines[1]}")
    reader.wait("focus event on Next", lambda: focus_event_on(focus))
    reader.take_events()

    # The eight poles: Next keeps the focus and is announced again with the pole its memo describes.
    previous = caption
    for stage in range(1, 9):
        key("key", "Return")
        title = reader.wait(f"pole {stage}", lambda: frame.name != previous and frame.name)
        wanted = f"Описание полюса «{title}»"
        reader.wait(f"pole {stage} in the memo's name", lambda: memo.name == wanted)
        focus = check_screen(reader, f"pole {stage}", dump=stage in (1, 8))
        expect("focused control", focus.name, "Дальше")
        text = " ".join(reader.text_of(memo).split())
        if not text:
            raise Failure(f"pole {stage}: empty memo")
        # The whole description; one that begins in lower case goes on from the title.
        if text[0].islower():
            text = f"{title}: {text}"
        expect("Next's description", focus.description, f"Показано: описание полюса «{title}». {text}")
        reader.wait(f"focus event that announces pole {stage}", lambda: focus_event_on(focus))
        reader.take_events()
        previous = title

    # The reset.
    key("key", "Return")
    reader.wait("start screen after the reset", lambda: frame.name == START_CAPTION)
    reader.wait("focus in the name field", lambda: reader.state(name_field, pyatspi.STATE_FOCUSED))
    check_screen(reader, "start screen after the reset")
    expect("memo's name", memo.name, "Начальный экран")
    expect("memo's text", reader.text_of(memo), RESTART_TEXT)
    expect("progress bar's name", progress.name, "тест не начат")
    if not reader.showing(result_button):
        raise Failure("the result button is not shown after the reset")

    # The diagnostic panel: each grid box by its column and its row's type.
    key("key", "ctrl+a")
    key("type", "--delay", "40", ACCESS_NAME)
    reader.wait("the access name typed", lambda: reader.text_of(name_field) == ACCESS_NAME)
    xdotool("mousemove", "--window", window, "552", "144", "click", "3")
    labels = [o for o in reader.children(frame) if o.getRoleName() == "label"][-16:]
    reader.wait("type names in the panel", lambda: labels[0].name == "Дон Кихот")
    check_screen(reader, "diagnostic panel opened")
    types = [label.name for label in labels]
    boxes = sorted(o.name for o in reader.children(frame) if o.getRoleName() == "check box")
    expect("names of the grid's boxes", boxes, sorted(f"{letter}, {meaning}: {t}" for letter, meaning in COLUMNS
                                                      for t in types))
    found = [label.name for label in labels if label.description == "Тип, определённый тестом"]
    expect("the type labels described as the result", found, [result_type])


def inner(program, names_helper, bank_path):
    work = os.environ["VELUNDRA_A11Y_WORK"]
    open(os.path.join(work, "inner-started"), "w").close()
    xvfb = launcher = app_process = None
    try:
        for folder in ("app", "out", "config", "home", "runtime"):
            os.makedirs(os.path.join(work, folder), mode=0o700)
        # The bus sockets go into a folder of this run, not into the user's.
        os.environ["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
        xvfb, display = start_xvfb(work)
        os.environ["DISPLAY"] = display
        say(f"Xvfb on {display}")

        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                                    stderr=open(os.path.join(work, "launcher.out"), "w"))
        deadline = now() + WAIT
        address = None
        while address is None:
            if launcher.poll() is not None or now() > deadline:
                say("at-spi-bus-launcher: " + open(os.path.join(work, "launcher.out")).read())
                raise BusFailure("the AT-SPI bus launcher gave no bus address")
            address = a11y_bus_address()
            if address is None:
                time.sleep(0.05)
        say(f"AT-SPI bus at {address}")

        import pyatspi
        from gi.repository import GLib
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            desktop.childCount
        except Exception as error:
            raise BusFailure(f"the AT-SPI registry does not answer: {error}")

        object_names = set(subprocess.run([names_helper], capture_output=True, text=True, check=True,
                                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout.splitlines())
        if not {"Form1", "Memo1", "RadioGroup1", "RadioButton1", "CheckBox128"} <= object_names:
            raise Failure(f"the object names are incomplete: {sorted(object_names)[:10]}")
        questions = load_questions(bank_path)

        shutil.copy(program, os.path.join(work, "app", "velundra"))
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=os.path.join(work, "home"))
        env.pop("SESSION_MANAGER", None)
        program_out = os.path.join(work, "program.out")
        app_process = subprocess.Popen([os.path.join(work, "app", "velundra")], cwd=os.path.join(work, "out"),
                                       env=env, stdout=open(program_out, "w"), stderr=subprocess.STDOUT)
        try:
            reader = None

            def registered():
                if app_process.poll() is not None:
                    raise Failure("the program ended at start-up")
                for app in reader_desktop_apps(pyatspi):
                    if app.name == "Velundra" and app.get_process_id() == app_process.pid and app.childCount:
                        return app
                return None

            app = wait_plain("the program on the AT-SPI desktop", registered)
            reader = Reader(pyatspi, GLib, app, object_names)
            reader.frame = reader.wait("the main window", lambda: next(
                (c for c in reader.children(app) if c.name == START_CAPTION), None))
            expect("role of the main window", reader.frame.getRoleName(), "frame")

            window = wait_plain("the X window", lambda: next(
                (w for w in xdotool("search", "--onlyvisible", "--pid", str(app_process.pid)).split()
                 if xdotool("getwindowname", w) == START_CAPTION), None))
            # No window manager: the keyboard goes to the window that holds the X input focus.
            xdotool("windowfocus", "--sync", window)

            run(reader, lambda *args: xdotool(*args), questions, window)
        except Exception:
            say("program output:\n" + open(program_out).read())
            raise
        say("PASS: every screen read through AT-SPI")
        return 0
    except BusFailure as error:
        say(f"BUS: {error}")
        return BUS_FAILED
    except Failure as error:
        say(f"FAIL: {error}")
        return 1
    finally:
        stop(app_process)
        stop(launcher)
        stop(xvfb)


def reader_desktop_apps(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    return [a for a in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)) if a is not None]


def wait_plain(what, condition):
    deadline = now() + WAIT
    while True:
        value = condition()
        if value:
            return value
        if now() > deadline:
            raise Failure(f"no {what} within {WAIT} s")
        time.sleep(0.05)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--inner":
        sys.exit(inner(*sys.argv[2:5]))
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(outer(sys.argv[1:]))
