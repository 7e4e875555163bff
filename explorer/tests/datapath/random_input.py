#!/usr/bin/python3
"""Random real input for Korvane on an X11 display (Xvfb, the xcb plugin).

Starts Korvane (BIN/korvane) against the test server, and for as long as
asked sends it real input through the XTEST extension: clicks, keys,
menu items, statements in the query dialog, file dialogs and message
boxes answered, window-manager closes. Each step's action is drawn from a
seeded random generator only, never from what is on the screen, so a seed
replays the same actions; an action whose window is absent is a no-op.
Most steps take the next of a round of feature steps (every feature once
a round, in an order drawn from the generator; each reaches its feature
from whatever state Korvane is in), the others a weighted random action.

Faults (the run stops at the first, or with --keep-going notes it,
restarts Korvane and goes on):
  - Korvane dies by a signal or ends with a status other than 0 (an end
    with status 0, by Exit or by closing the main window, is restarted);
  - its output holds a sanitizer or heap report;
  - it does not answer _NET_WM_PING for 30 s;
  - a file other than a complete CSV is left in the save folder or the
    home folder while Korvane is idle, or a saved CSV of a fixture table
    does not hold its rows;
  - a fixture table's checksum differs at the end.

  random_input.py --bin DIR --out DIR --port PORT --user U --password P
                  [--seconds N] [--seed N] [--keep-going]
DISPLAY, HOME and the XDG folders come from the environment; the checksums
are read with the account of KORVANE_TEST_USER / KORVANE_TEST_PASSWORD.
"""

import argparse
import collections
import csv
import ctypes
import io
import os
import random
import re
import select
import signal
import subprocess
import sys
import time

from Xlib import X, XK, display as xdisplay, error as xerror
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

csv.field_size_limit(sys.maxsize)
PING_LIMIT = 30.0  # seconds without an answer to _NET_WM_PING: a fault
FAULT_RE = re.compile(
    rb"AddressSanitizer|LeakSanitizer|ThreadSanitizer|MemorySanitizer|UndefinedBehaviorSanitizer"
    rb"|runtime error:|heap-use-after-free|heap-buffer-overflow|stack-buffer-overflow|use-after-poison"
    rb"|double free|malloc\(\)|free\(\):|realloc\(\):|munmap_chunk|corrupted|Segmentation fault"
    rb"|Aborted|stack smashing|terminate called|pure virtual method|ASSERT failure|ASSERT:"
    rb"|^==[0-9]+==ERROR", re.M)

# Window titles.
MAIN, LOGIN, QUERY, POPUP, SAVE = "Project1", "Login", "Send Quey", "Form1", "Save as CSV"
BOXES = ("Korvane", "OK", "Don't work ...", "FSsss!Nu merge ...")

# The statements typed into the query dialog, by kind.
STATEMENTS = {
    "good": [
        "SELECT * FROM kv_random.people",
        "SELECT 1",
        "SELECT NULL AS n, 'NULL' AS t, '' AS e",
        "SHOW TABLES FROM kv_random",
        "USE kv_random",
        "SELECT COUNT(*) FROM kv_random.big",
        "SELECT * FROM kv_random.`odd ``quoted`` name`",
        "SELECT * FROM kv_random.empty_t",
        "INSERT INTO kv_scratch.notes (note) VALUES ('random input')",
        "DELETE FROM kv_scratch.notes",
        "CREATE TABLE IF NOT EXISTS kv_scratch.extra (a INT)",
        "DROP TABLE IF EXISTS kv_scratch.extra",
        "SELECT * FROM kv_scratch.notes",
        "",
    ],
    "refused": [
        "SELEC 1",
        "SELECT * FROM kv_random.no_such_table",
        "DROP TABLE kv_random.big",
        "UPDATE kv_random.people SET p_name = 'x'",
        "INSERT INTO kv_random.big VALUES (1, 'x')",
        "DELETE FROM kv_random.wide",
        "SELECT 'unterminated",
    ],
    "slow": ["SELECT SLEEP(3)", "SELECT SLEEP(1), 'slept' AS s"],
    # Statements that run until Cancel stops them: the server working, or
    # half of the rows in when row 100,000 sleeps.
    "cancel": ["SELECT SLEEP(20)", "SELECT seq, SLEEP(IF(seq = 100000, 20, 0)) FROM kv_random.seq_1_to_200000"],
    "large": [
        "SELECT * FROM kv_random.big",
        "SELECT REPEAT('x', 2000000) AS big_value",
        "SELECT * FROM kv_random.wide",
        "SELECT b.*, b.big_label AS again FROM kv_random.big b",
    ],
}

KEYS = ["ctrl+f", "F3", "shift+F3", "F5", "ctrl+c", "ctrl+q", "Escape", "Return", "Tab", "shift+Tab",
        "Up", "Down", "Left", "Right", "Home", "End", "Next", "Prior", "space", "Menu", "shift+F10",
        "a", "n", "r", "x", "1", "alt+l", "alt+q", "Delete", "BackSpace"]
NEEDLES = ["row", "NULL", "label 1999", "x", "zz", "Z", "o", "7", "label", "no such thing"]
LETTERS = "abcnrxz01 "
# Conditions typed into the filter row's boxes: each form, some that do
# not read for a column (marked, not applied).
FILTERS = ["<100", ">=5", "1..50", "row", "NULL", "NOT NULL", "LIKE %1%", "=label 1999", "<abc", "=\"open",
           "0x00", "2020-01-01..2030-01-01", "<>x", "Z", "!=0", "=\" a \""]

# The actions and their weights: macro actions that reach a feature, and
# plain input.
ACTIONS = [
    ("logon", 9), ("table", 10), ("tree_click", 3), ("header", 5), ("find", 5), ("filter", 5),
    ("grid_menu", 16), ("grid_menu_keys", 4), ("tree_menu", 3), ("refresh_f5", 3),
    ("query", 11), ("bar_menu", 4), ("disconnect", 2), ("exit", 1), ("wm_close", 3),
    ("viewer", 3), ("file_dialog", 2), ("answer_box", 8), ("click", 6), ("double_click", 2),
    ("right_click", 2), ("key", 7), ("type", 2), ("select", 4), ("copy_as", 3), ("structure", 3), ("fit", 3),
]

# The features every run of a minute should reach, listed with their
# counts at the end.
FEATURES = [
    "logon: accepted", "logon: refused or warned (FSsss!Nu merge ...)", "table: tree walked or clicked",
    "header sort", "find", "filter row: typed", "menu: grid item clicked: copy", "menu: grid item clicked: copy_names",
    "menu: grid item clicked: view", "menu: grid item clicked: find", "menu: grid item clicked: filter",
    "menu: grid item clicked: filter_value", "menu: grid item clicked: exclude_value", "menu: grid item clicked: save",
    "menu: Save as CSV…", "file dialog: path typed", "file dialog: cancelled", "csv checked (a fixture table)",
    "query sent: good", "query sent: refused", "query sent: slow", "query sent: large", "query cancelled",
    "tree: F5",
    "tree menu: Refresh", "disconnect", "exit chosen", "window-manager close: Project1",
    "window-manager close: other window", "viewer: window shown", "restart after status 0",
    "selection: extended and copied", "menu: Copy as", "tree menu: Show structure", "tree menu: Show CREATE TABLE",
    "fit: header edge", "fit: Fit columns",
]

# The share of the steps that take the next feature of the round.
FEATURE_SHARE = 0.7

# The logon after a restart: by the mouse, the right password, the answer
# box answered.
AFTER_RESTART = [0.5, 0.5, 0.0, 0.0, 0.5, 0.9, 0.0, 0.5, 0.5, 0.5]

# Offsets of the items of the grid's context menu from its top (items of
# 22 pixels, a separator of 2 after the third, Copy as, which opens a
# submenu of four forms), and of the last one, Save as CSV…, from its
# bottom (negative): items that come between them (the View submenu after
# Exclude this value, not clicked) move neither.
GRID_MENU_ITEMS = [("copy", 11), ("copy_names", 33), ("copy_as", 55), ("view", 79), ("find", 101), ("save", -11),
                   ("filter", 123), ("filter_value", 145), ("exclude_value", 167)]
GRID_ITEM = {name: i for i, (name, _) in enumerate(GRID_MENU_ITEMS)}
# The items down from the top, as Down reaches them from no item.
GRID_MENU_DOWN = ["copy", "copy_names", "copy_as", "view", "find", "filter", "filter_value", "exclude_value"]
COPY_AS_FORMS = ["CSV", "SQL INSERT", "Markdown", "JSON"]
# Which item an action picks: the save more often than the others (Copy
# as has an action of its own).
GRID_MENU_PICK = [0, 0, 1, 1, 3, 3, 4, 4, 5, 5, 5, 5, 6, 7, 7, 8, 8]


class Fault(Exception):
    pass


class Ended(Exception):
    """Korvane ended (with status 0) during an action."""


class Session:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        self.saves = os.path.join(self.out, "saves")
        os.makedirs(self.saves, exist_ok=True)
        self.home = os.environ["HOME"]
        self.klog_path = os.path.join(self.out, "korvane.log")
        self.alog_path = os.path.join(self.out, "actions.log")
        self.alog = open(self.alog_path, "w", buffering=1)
        self.klog_offset = 0
        self.proc = None
        self.starts = 0
        self.restarts = 0
        self.faults = []
        self.counts = collections.Counter()
        self.reached = collections.Counter()
        self.step = 0
        self.stray_seen = {}
        self.withheld = False
        self.need_logon = True  # a run starts with a logon
        self.logged_on = False  # as far as the driver saw
        self.ping_serial = 0
        self.t0 = time.monotonic()
        self.d = xdisplay.Display()
        self.d.set_error_handler(lambda *a: None)  # a window that went away meanwhile
        self.root = self.d.screen().root
        # Qt sends its answer to _NET_WM_PING to the root window for the structure events.
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
        atom = lambda n: self.d.intern_atom(n)
        self.A = {n: atom(n) for n in (
            "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING", "_NET_WM_PID", "_NET_WM_NAME",
            "UTF8_STRING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_STATE", "_NET_WM_STATE_MODAL")}
        self.tables = {}  # CSV header -> rows, for the fixture's tables
        self.filter_used = False  # since the start of this run of Korvane
        self.checksums_before = None

    # --- logging -------------------------------------------------------------
    def log(self, text):
        self.alog.write("%7.2f %s\n" % (time.monotonic() - self.t0, text))

    def say(self, text):
        print(text, flush=True)

    # --- the server ----------------------------------------------------------
    def sql(self, statement):
        cmd = ["mariadb", "--no-defaults", "-h127.0.0.1", "-P%d" % self.args.port,
               "-u" + os.environ["KORVANE_TEST_USER"], "-p" + os.environ["KORVANE_TEST_PASSWORD"],
               "-N", "-B", "-e", statement]
        return subprocess.run(cmd, check=True, capture_output=True, timeout=120).stdout.decode()

    def fixture_tables(self):
        names = self.sql("SELECT table_name FROM information_schema.tables WHERE table_schema = '%s'"
                         % self.args.database).split("\n")
        return sorted(n for n in names if n)

    def checksums(self):
        result = {}
        for t in self.fixture_tables():
            q = "`%s`.`%s`" % (self.args.database, t.replace("`", "``"))
            line = self.sql("CHECKSUM TABLE %s EXTENDED" % q).strip()
            result[t] = line.rsplit("\t", 1)[-1]
        return result

    def learn_tables(self):
        """The header line of each fixture table's CSV and its row count."""
        for t in self.fixture_tables():
            cols = self.sql("SELECT column_name FROM information_schema.columns WHERE table_schema = '%s' "
                            "AND table_name = '%s' ORDER BY ordinal_position"
                            % (self.args.database, t.replace("'", "''"))).rstrip("\n").split("\n")
            rows = int(self.sql("SELECT COUNT(*) FROM `%s`.`%s`" % (self.args.database, t.replace("`", "``"))))
            self.tables[tuple(cols)] = (t, rows)

    # --- Korvane -------------------------------------------------------------
    def start(self):
        cfg = os.path.join(os.environ.get("XDG_CONFIG_HOME", os.path.join(self.home, ".config")), "Korvane")
        os.makedirs(cfg, exist_ok=True)
        with open(os.path.join(cfg, "Korvane.ini"), "w") as f:
            f.write("[Settings]\nViewMode=3\nMainLeft=0\nMainTop=0\nMainWidth=12000\nMainHeight=9000\n")
        env = dict(os.environ)
        env.update(QT_QPA_PLATFORM="xcb", MYSQL_TCP_PORT=str(self.args.port),
                   KORVANE_DEFAULT_LOGON_PASSWORD=self.args.password,
                   ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":fast_unwind_on_malloc=0")
        with open(self.klog_path, "ab") as f:
            f.write(b"=== random_input: start %d at step %d\n" % (self.starts + 1, self.step))
        klog = open(self.klog_path, "ab")
        libc = ctypes.CDLL(None, use_errno=True)
        # Korvane dies with the driver, whatever ends it (PR_SET_PDEATHSIG). A
        # binary that is being rebuilt cannot be started for a moment.
        for attempt in range(20):
            try:
                self.proc = subprocess.Popen([os.path.join(self.args.bin, "korvane")], env=env, stdout=klog,
                                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                             preexec_fn=lambda: libc.prctl(1, signal.SIGKILL))
                break
            except OSError as e:
                if attempt == 19:
                    raise
                self.log("start: %s; again in a second" % e)
                time.sleep(1)
        klog.close()
        self.starts += 1
        self.filter_used = False
        self.logged_on = False
        self.log("start %d: pid %d" % (self.starts, self.proc.pid))
        end = time.monotonic() + PING_LIMIT
        while time.monotonic() < end:
            self.check_process()
            if self.find(MAIN):
                return
            time.sleep(0.1)
        raise Fault("the main window did not appear within %d s of the start" % PING_LIMIT)

    def check_output(self):
        with open(self.klog_path, "rb") as f:
            f.seek(self.klog_offset)
            new = f.read()
        m = FAULT_RE.search(new)
        if m:
            line = new[max(0, new.rfind(b"\n", 0, m.start()) + 1):].split(b"\n", 1)[0]
            raise Fault("Korvane's output holds a fault report: %s" % line.decode(errors="replace"))
        self.klog_offset += len(new)

    def check_process(self):
        """Raises Ended when Korvane ended with status 0, Fault otherwise."""
        if self.proc is None or self.proc.poll() is None:
            return
        rc = self.proc.returncode
        try:
            self.check_output()
            said = ""
        except Fault as f:
            if rc == 0:
                raise
            said = "; " + str(f)
        if rc < 0:
            raise Fault("Korvane died by signal %d (%s)%s" % (-rc, signal.Signals(-rc).name, said))
        if rc != 0:
            raise Fault("Korvane ended with status %d%s" % (rc, said))
        raise Ended()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    # --- windows -------------------------------------------------------------
    def prop(self, w, name, kind=X.AnyPropertyType):
        try:
            p = w.get_full_property(self.A[name], kind)
        except xerror.XError:
            return None
        return p.value if p else None

    def windows(self):
        """Korvane's visible top-level windows: (window, title, kind), bottom first;
        kind is 'menu' (a pop-up menu or a combo box's list), 'tip' or 'window'."""
        if self.proc is None or self.proc.poll() is not None:
            return []
        out = []
        try:
            children = self.root.query_tree().children
        except xerror.XError:
            return []
        for w in children:
            try:
                attrs = w.get_attributes()
                if attrs.map_state != X.IsViewable:
                    continue
                pid = self.prop(w, "_NET_WM_PID")
                if not pid or pid[0] != self.proc.pid:
                    continue
                name = self.prop(w, "_NET_WM_NAME", self.A["UTF8_STRING"])
                title = name.decode("utf-8", "replace") if isinstance(name, bytes) else (w.get_wm_name() or "")
                # Qt's pop-ups bypass the window manager (override-redirect);
                # their window types are not always set.
                kind = "window"
                if attrs.override_redirect:
                    types = self.prop(w, "_NET_WM_WINDOW_TYPE") or []
                    kind = "tip" if self.A["_NET_WM_WINDOW_TYPE_TOOLTIP"] in types else "menu"
                out.append((w, title, kind))
            except xerror.XError:
                continue
        return out

    def find(self, title):
        for w, t, k in reversed(self.windows()):
            if k == "window" and t == title:
                return w
        return None

    def menus(self):
        return [w for w, t, k in self.windows() if k == "menu"]

    def wait_for(self, what, seconds=5.0):
        """Waits for a window with that title (or a menu: what=None); None when none came."""
        end = time.monotonic() + seconds
        while True:
            self.check_process()
            w = self.menus()[-1:] if what is None else [self.find(what)]
            if w and w[0] is not None:
                return w[0]
            if time.monotonic() >= end:
                return None
            time.sleep(0.05)

    def wait_gone(self, title, seconds):
        end = time.monotonic() + seconds
        while self.find(title) is not None and time.monotonic() < end:
            self.check_process()
            time.sleep(0.1)

    def settle(self):
        """Waits until a fill or a save that the last input started is over: Korvane has answered a
        ping (it read the input), no progress pop-up shows, and it answers again."""
        self.ping()
        time.sleep(0.2)
        self.wait_gone(POPUP, 120)
        self.ping()

    def geometry(self, w):
        try:
            g = w.get_geometry()
            c = self.root.translate_coords(w, 0, 0)
            return c.x, c.y, g.width, g.height
        except xerror.XError:
            return None

    # --- input ---------------------------------------------------------------
    def flush(self):
        self.d.sync()

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))
        self.flush()

    def click_at(self, x, y, button=1, count=1):
        self.move(x, y)
        time.sleep(0.02)
        for i in range(count):
            xtest.fake_input(self.d, X.ButtonPress, button)
            xtest.fake_input(self.d, X.ButtonRelease, button)
            self.flush()
            time.sleep(0.05)

    def click(self, w, x, y, button=1, count=1):
        """A click at (x, y) inside window w; False when w is gone."""
        g = self.geometry(w)
        if g is None:
            return False
        self.click_at(g[0] + x, g[1] + y, button, count)
        return True

    def focus(self, w):
        """As a window manager does on a click: w is raised, then the modal windows and the
        progress pop-up above it, and w gets the keyboard focus. (The cell viewers, which also
        belong to the main window, are left below it: a window manager would place them beside it;
        here they would cover the grid.)"""
        self.withheld = self.blocked(w)
        try:
            if w.get_attributes().override_redirect:
                return  # a pop-up: it has the input already
            w.configure(stack_mode=X.Above)
            for o, t, k in self.windows():
                if k == "window" and o.id != w.id and (t == POPUP or self.modal(o)):
                    o.configure(stack_mode=X.Above)
            w.set_input_focus(X.RevertToParent, X.CurrentTime)
            self.flush()
        except xerror.XError:
            pass

    def modal(self, w):
        return self.A["_NET_WM_STATE_MODAL"] in (self.prop(w, "_NET_WM_STATE") or [])

    def blocked(self, target):
        """True when a modal window other than the target is shown: input to the target is withheld."""
        return any(k == "window" and o.id != target.id and self.modal(o) for o, t, k in self.windows())

    def reach(self, feature):
        """Counts a feature reached, apart when a modal window withheld the input from the window
        last focused."""
        self.reached[feature + (" (withheld: a modal window)" if self.withheld else "")] += 1

    def press(self, sym, mods=()):
        """The key of keysym sym, with the modifier keys mods held; Shift added when the keysym is the
        key's shifted one. An unmapped keysym is passed over."""
        code = self.d.keysym_to_keycode(sym)
        if not code:
            return
        mod_syms = [{"ctrl": XK.XK_Control_L, "shift": XK.XK_Shift_L, "alt": XK.XK_Alt_L}[m] for m in mods]
        if self.d.keycode_to_keysym(code, 0) != sym and XK.XK_Shift_L not in mod_syms:
            mod_syms.append(XK.XK_Shift_L)
        mod_codes = [self.d.keysym_to_keycode(m) for m in mod_syms]
        # Each event on its own, a few milliseconds apart, as typed: the
        # server stamps them with distinct times (events of one instant
        # are taken for a key's auto-repeat).
        events = ([(X.KeyPress, m) for m in mod_codes] + [(X.KeyPress, code), (X.KeyRelease, code)]
                  + [(X.KeyRelease, m) for m in reversed(mod_codes)])
        for kind, c in events:
            xtest.fake_input(self.d, kind, c)
            self.flush()
            time.sleep(0.002)
        time.sleep(0.005)

    def key(self, combo):
        """A key by its keysym name with modifiers: 'ctrl+shift+F3', 'Return', 'a'."""
        *mods, name = combo.split("+")
        self.press(XK.string_to_keysym(name) or (ord(name) if len(name) == 1 else 0), mods)

    def keys(self, *combos):
        for c in combos:
            self.key(c)

    def type(self, text):
        """ASCII text; the keysym of a printable ASCII character is its code."""
        for ch in text:
            if " " <= ch <= "~":
                self.press(ord(ch))

    def client_message(self, w, data):
        ev = xevent.ClientMessage(window=w, client_type=self.A["WM_PROTOCOLS"], data=(32, data))
        try:
            w.send_event(ev, event_mask=0)
            self.flush()
        except xerror.XError:
            pass

    def wm_close(self, w):
        self.client_message(w, [self.A["WM_DELETE_WINDOW"], X.CurrentTime, 0, 0, 0])

    def ping(self):
        """Waits until Korvane answers _NET_WM_PING (sent to its main window, else to another of its
        windows; again every 5 s, in case the window went before it answered); Fault after PING_LIMIT
        seconds. Returns the seconds waited."""
        start = time.monotonic()
        self.ping_serial += 1
        serial = self.ping_serial
        sent = None
        while True:
            self.check_process()
            now = time.monotonic()
            if now - start > PING_LIMIT:
                raise Fault("no answer to _NET_WM_PING for %d s" % PING_LIMIT)
            if sent is None or now - sent > 5:
                ws = [w for w, t, k in self.windows() if k == "window"]
                w = self.find(MAIN) or (ws[-1] if ws else None)
                if w is None:  # between a close and the end, or at a start
                    time.sleep(0.1)
                    continue
                sent = now
                self.client_message(w, [self.A["_NET_WM_PING"], serial, w.id, 0, 0])
            while self.d.pending_events():
                ev = self.d.next_event()
                if (ev.type == X.ClientMessage and ev.client_type == self.A["WM_PROTOCOLS"]
                        and ev.data[1][0] == self.A["_NET_WM_PING"] and ev.data[1][1] == serial):
                    return time.monotonic() - start
            select.select([self.d.fileno()], [], [], 0.1)

    # --- checks --------------------------------------------------------------
    def check_files(self):
        """While Korvane is idle: only complete CSV files in the save folder and at the top of the home
        folder. A stray file counts once it is seen at two checks a second apart."""
        if self.find(POPUP) is not None:
            return
        now = time.monotonic()
        seen = set()
        for folder in (self.saves, self.home):
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if not os.path.isfile(path):
                    continue
                if name.endswith(".csv"):
                    if folder == self.saves:
                        self.check_csv(path)
                    continue
                seen.add(path)
                first = self.stray_seen.setdefault(path, now)
                if now - first >= 1.0:
                    raise Fault("a file that is not a complete CSV is left behind: %s" % path)
        self.stray_seen = {p: t for p, t in self.stray_seen.items() if p in seen}

    def check_csv(self, path):
        """A saved CSV: ends with CRLF; a fixture table's (told by its header) holds all its rows. Removed
        once checked."""
        with open(path, "rb") as f:
            data = f.read()
        if not data.endswith(b"\r\n"):
            raise Fault("the saved file %s does not end with CRLF (%d bytes): half-written" % (path, len(data)))
        records = list(csv.reader(io.StringIO(data.decode("utf-8", "replace"), newline="")))
        header = tuple(records[0]) if records else ()
        table = self.tables.get(header)
        # Once a filter may have narrowed the grid (this run of Korvane used
        # the filter row or a quick filter), a table's file holds at most
        # its rows, each of all its columns.
        if table and (len(records) - 1 > table[1] if self.filter_used else len(records) - 1 != table[1]):
            raise Fault("the saved file %s holds %d rows of table %s, not %s%d"
                        % (path, len(records) - 1, table[0], "at most " if self.filter_used else "", table[1]))
        if table and any(len(r) != len(header) for r in records[1:]):
            raise Fault("the saved file %s has a record without all %d columns" % (path, len(header)))
        self.log("  saved file %s: %d records%s, header %s" % (
            os.path.basename(path), len(records), " (table %s, all rows)" % table[0] if table else "",
            ",".join(header)[:80]))
        self.reached["csv checked" + (" (a fixture table)" if table else "")] += 1
        os.remove(path)

    # --- actions -------------------------------------------------------------
    def main_window(self):
        w = self.find(MAIN)
        if w is None:
            raise NoOp("no main window")
        return w

    def scaled(self, w, x, y):
        g = self.geometry(w)
        if g is None:
            raise NoOp("window gone")
        return x * g[2] / 800.0, y * g[3] / 600.0

    def grid_point(self, w, fx, fy):
        x, y = self.scaled(w, 182 + fx * 590, 62 + fy * 505)
        return x, y

    def tree_point(self, w, fx, fy):
        return self.scaled(w, 5 + fx * 165, 44 + fy * 525)

    def close_menus(self):
        """Escape while a menu is open (a click on a disabled item leaves it open; the next click
        elsewhere would only close it)."""
        for _ in range(3):
            if not self.menus():
                return
            self.key("Escape")
            time.sleep(0.1)

    def open_bar_menu(self, which, by_keys):
        """Opens the main window's menu Logon (0) or Querys (1); returns the menu. By the keys (Alt, then
        Right to Querys, then Down) the menu opens with its first item current."""
        w = self.main_window()
        self.close_menus()
        self.focus(w)
        if by_keys:
            self.keys("Alt_L", *(["Right"] * which), "Down")
        else:
            x, y = self.scaled(w, (20, 75)[which], 0)
            self.click(w, x, 10)
        m = self.wait_for(None, 1)
        if m is None:
            raise NoOp("the menu did not open")
        return m

    def menu_item(self, m, index, count, by_keys, first_current=False):
        """Chooses item index of a menu of count items without separators (each 22 pixels high)."""
        if by_keys:
            self.keys(*(["Down"] * (index + (0 if first_current else 1))), "Return")
            return
        g = self.geometry(m)
        if g is None:
            raise NoOp("the menu went away")
        self.click(m, g[2] // 2, (g[3] - 22 * count) // 2 + 22 * index + 11)

    def answer_boxes(self, key, seconds=0.3):
        """Answers the message boxes that show within a moment."""
        answered = 0
        end = time.monotonic() + seconds
        while answered < 4:
            box = None
            for title in BOXES:
                box = box or self.find(title)
            if box is None:
                if time.monotonic() >= end:
                    break
                time.sleep(0.05)
                continue
            self.focus(box)
            self.key(key)
            self.reached["message box answered"] += 1
            answered += 1
            time.sleep(0.2)
        return answered

    def act_logon(self, p, n):
        """Logon > Connect (unless the logon dialog is open), the user and a password typed into their
        boxes (the right one mostly), Connect pressed; the answer box answered, and after a refusal
        the dialog cancelled or left."""
        dlg = self.find(LOGIN)
        if dlg is None:
            m = self.open_bar_menu(0, p[0] < 0.3)
            self.menu_item(m, 0, 3, p[1] < 0.3 or p[0] < 0.3, p[0] < 0.3)
            dlg = self.wait_for(LOGIN, 3)
            if dlg is None:
                return "no logon dialog"
        self.focus(dlg)
        right = p[2] < 0.85
        # The dialog's boxes and buttons (312 x 114 pixels): user, password; Connect, Cancel.
        self.click(dlg, 195, 40)
        self.key("ctrl+a")
        self.type(self.args.user)
        self.click(dlg, 195, 65)
        self.key("ctrl+a")
        self.type(self.args.password if right else "wrong-" + str(n % 100))
        if p[6] < 0.4:
            self.click(dlg, 130, 95)
        elif p[6] < 0.7:
            self.key("alt+c")
        else:
            self.keys("Tab", "space")
        self.reach("logon: typed, %s password" % ("right" if right else "wrong"))
        end = time.monotonic() + (1 if self.withheld else 8)
        while time.monotonic() < end:
            self.check_process()
            if self.find("OK"):
                self.reached["logon: accepted"] += 1
                self.logged_on = True
                if p[3] < 0.9:
                    self.answer_boxes("Return")
                    self.settle()  # the tree is read after the box
                return "accepted"
            for title in BOXES:
                if title != "OK" and self.find(title):
                    self.reached["logon: refused or warned (%s)" % title] += 1
                    if p[3] < 0.9:
                        self.answer_boxes("Escape" if p[4] < 0.5 else "Return")
                    if p[5] < 0.6 and self.find(LOGIN):
                        self.focus(self.find(LOGIN))
                        if p[5] < 0.3:
                            self.key("alt+e")
                        else:
                            self.click(self.find(LOGIN), 260, 95)
                        self.reached["logon: cancelled"] += 1
                    return "refused or warned: %s" % title
            time.sleep(0.05)
        return "no answer box"

    def act_table(self, p, n, db=None, table=None):
        """A table opened from the tree: mostly by the keys (a click on the root's row, then Home, '+'
        and '-' to open the chosen database alone, Down to a table), else by a click on a row."""
        w = self.main_window()
        self.close_menus()
        self.focus(w)
        if p[0] < 0.75:
            x, y = self.tree_point(w, 0.15, 0)
            self.click(w, x, y)
            # The databases: information_schema, kv_random, kv_scratch.
            if db is None:
                db = [0, 1, 1, 1, 1, 2, 2][n % 7]
                table = 1 + (n >> 3) % (7 if db == 1 else 3)
            walk = ["Home", "plus", "Down"] + ["minus", "Down"] * db + ["plus"] + ["Down"] * table
            self.keys(*walk)
            how = "keys to database %d: %s" % (db, " ".join(walk))
        else:
            x, y = self.tree_point(w, 0.3 + 0.4 * p[1], (14 * (n % 12)) / 525.0)
            self.click(w, x, y)
            how = "row %d" % (n % 12)
        self.reach("table: tree walked or clicked")
        self.settle()
        return how

    def act_tree_click(self, p, n):
        w = self.main_window()
        self.focus(w)
        x, y = self.tree_point(w, p[0], p[1])
        self.click(w, x, y, count=2 if p[2] < 0.3 else 1)
        return "at %d,%d" % (x, y)

    def prepare_grid(self, p, n):
        """Before an action on the grid, now and then: the modal box answered and a table opened
        first, as a user does before working with a result."""
        if p[8] < 0.5 and any(self.modal(w) for w, t, k in self.windows() if k == "window"):
            self.answer_boxes("Return")
        if p[9] < 0.5:
            self.act_table([0.0, 0.5], n >> 7)

    def act_header(self, p, n):
        self.prepare_grid(p, n)
        w = self.main_window()
        x, _ = self.grid_point(w, p[0] * 0.6, 0)
        _, y = self.scaled(w, 0, 48)
        self.focus(w)
        for _ in range(1 + n % 3):
            self.click(w, x, y)
            time.sleep(0.1)
        self.reach("header sort")
        self.settle()
        return "x=%d, %d clicks" % (x, 1 + n % 3)

    def act_find(self, p, n):
        self.prepare_grid(p, n)
        w = self.main_window()
        self.focus(w)
        x, y = self.grid_point(w, p[0] * 0.5, p[1] * 0.3)
        self.click(w, x, y)
        self.key("ctrl+f")
        time.sleep(0.2)
        needle = NEEDLES[n % len(NEEDLES)]
        self.type(needle)
        for i in range(1 + (n >> 4) % 4):
            self.key(["Return", "F3", "shift+F3", "Return"][(n >> (6 + i)) % 4])
            time.sleep(0.1)
        if p[2] < 0.6:
            self.key("Escape")
        self.reach("find")
        return "needle %r" % needle

    def act_filter(self, p, n):
        """Ctrl+Shift+F at a cell, a condition typed, maybe a second one after Tab; applied by Enter or the
        pause; now and then closed by Escape."""
        self.prepare_grid(p, n)
        w = self.main_window()
        self.focus(w)
        x, y = self.grid_point(w, p[0] * 0.6, p[1] * 0.3)
        self.click(w, x, y)
        self.key("ctrl+shift+f")
        time.sleep(0.2)
        self.filter_used = True
        first = FILTERS[n % len(FILTERS)]
        self.type(first)
        typed = [first]
        if p[2] < 0.4:
            self.key("Tab" if p[3] < 0.6 else "shift+Tab")
            second = FILTERS[(n >> 8) % len(FILTERS)]
            self.key("ctrl+a")
            self.type(second)
            typed.append(second)
        if p[4] < 0.5:
            self.key("Return")
        else:
            time.sleep(0.5)  # the pause after typing
        self.reach("filter row: typed")
        if p[5] < 0.3:
            self.key("Escape")
            self.reach("filter row: closed by Escape")
        self.settle()
        return "filter %s" % " then ".join(repr(t) for t in typed)

    def grid_menu(self, p, n, by_keys_open):
        self.prepare_grid(p, n)
        w = self.main_window()
        self.close_menus()
        self.focus(w)
        x, y = self.grid_point(w, p[0] * 0.6, p[1])
        if by_keys_open:
            self.click(w, x, y)
            self.key("Menu" if p[2] < 0.5 else "shift+F10")
        else:
            self.click(w, x, y, button=3)
        m = self.wait_for(None, 1)
        if m is None:
            raise NoOp("no context menu")
        return m

    def after_grid_item(self, item, p, n, before):
        if item != "save" and self.wait_for(SAVE, 0.3) is not None:
            item = "save (reached instead: the items before it were disabled)"
        if item.startswith("save"):
            dlg = self.wait_for(SAVE, 3)
            if dlg is None:
                if os.environ.get("KORVANE_RANDOM_SHOTS"):
                    subprocess.run(["import", "-window", "root", os.path.join(self.out, "nosave-%d.png" % self.step)])
                return "no file dialog"
            self.reached["menu: Save as CSV…"] += 1
            if p[4] < 0.85:
                return self.answer_file_dialog(dlg, p[5], n)
            return "file dialog left open"
        if item == "view":
            return "viewer" + self.wait_viewer(before)
        return ""

    def answer_file_dialog(self, dlg, pp, n):
        self.focus(dlg)
        if pp < 0.75:
            path = os.path.join(self.saves, "s%05d-%d.csv" % (self.step, n % 1000))
            self.key("ctrl+a")
            self.type(path)
            self.key("Return")
            self.reached["file dialog: path typed"] += 1
            self.wait_gone(SAVE, 10)
            self.settle()
            return "saved to %s" % os.path.basename(path)
        if pp < 0.9:
            self.key("Escape")
        else:
            g = self.geometry(dlg)
            if g:  # the dialog's Cancel button: bottom right
                self.click(dlg, g[2] - 50, g[3] - 20)
        self.reached["file dialog: cancelled"] += 1
        return "cancelled"

    def wait_viewer(self, before):
        """Waits a moment for a cell viewer more than before."""
        end = time.monotonic() + 2
        while time.monotonic() < end:
            self.check_process()
            if len(self.viewers()) > before:
                self.reached["viewer: window shown"] += 1
                return " shown"
            time.sleep(0.05)
        return " not shown"

    def act_grid_menu(self, p, n, i=None):
        before = len(self.viewers())
        m = self.grid_menu(p, n, False)
        if i is None:
            i = GRID_MENU_PICK[n % len(GRID_MENU_PICK)]
        item, offset = GRID_MENU_ITEMS[i]
        g = self.geometry(m)
        if g is None:
            return "menu gone"
        if p[3] < 0.1:
            self.key("Escape")
            return "menu closed"
        self.click(m, g[2] // 2, offset if offset > 0 else g[3] + offset)
        time.sleep(0.1)
        if m.id in [o.id for o in self.menus()]:  # a disabled item: the menu stays
            self.key("Escape")
            self.reached["menu: grid item disabled"] += 1
            return item + " disabled"
        self.reached["menu: grid item clicked: " + item] += 1
        if item.startswith(("filter", "exclude")):
            self.filter_used = True
        return item + " " + self.after_grid_item(item, p, n, before)

    def act_grid_menu_keys(self, p, n):
        before = len(self.viewers())
        m = self.grid_menu(p, n, p[3] < 0.5)
        i = GRID_MENU_PICK[n % len(GRID_MENU_PICK)]
        # Disabled items are passed over by the keys: the item reached
        # depends on the grid; by Up from the last it is the save.
        if GRID_MENU_ITEMS[i][0] == "save":
            self.keys("Up", "Return")
        else:
            self.keys(*(["Down"] * (GRID_MENU_DOWN.index(GRID_MENU_ITEMS[i][0]) + 1)), "Return")
        self.reached["menu: grid item by keys"] += 1
        item = GRID_MENU_ITEMS[i][0]
        if item.startswith(("filter", "exclude")):
            self.filter_used = True
        return "keys for " + item + " " + self.after_grid_item(item, p, n, before)

    def act_tree_menu(self, p, n):
        w = self.main_window()
        self.close_menus()
        self.focus(w)
        x, y = self.tree_point(w, p[0], p[1])
        self.click(w, x, y, button=3)
        m = self.wait_for(None, 1)
        if m is None:
            return "no menu"
        if p[2] < 0.5:
            g = self.geometry(m)
            if g:
                self.click(m, g[2] // 2, 11)  # the first item
        elif p[2] < 0.9:
            self.keys("Down", "Return")
        else:
            self.key("Escape")
            return "menu closed"
        self.reached["tree menu: Refresh"] += 1
        return "refresh"

    def shift_click(self, w, x, y, mod):
        """A click with a modifier key held: 'shift' or 'ctrl'."""
        code = self.d.keysym_to_keycode({"shift": XK.XK_Shift_L, "ctrl": XK.XK_Control_L}[mod])
        xtest.fake_input(self.d, X.KeyPress, code)
        self.flush()
        time.sleep(0.01)
        self.click(w, x, y)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.flush()
        time.sleep(0.01)

    def act_select(self, p, n):
        """Many rows selected (a click, then Shift+click, Shift+arrows, Ctrl+click or Ctrl+A), then
        mostly Ctrl+C."""
        self.prepare_grid(p, n)
        w = self.main_window()
        self.close_menus()
        self.focus(w)
        self.click(w, *self.grid_point(w, p[0] * 0.4, p[1] * 0.5))
        how = ["shift+click", "shift+arrows", "ctrl+click", "ctrl+a"][n % 4]
        if how == "shift+click":
            self.shift_click(w, *self.grid_point(w, p[0] * 0.4, p[2]), "shift")
        elif how == "shift+arrows":
            self.keys(*(["shift+Down"] * (1 + (n >> 2) % 6) + ["shift+Up"] * ((n >> 5) % 3)))
        elif how == "ctrl+click":
            for k in range(1 + (n >> 2) % 3):
                self.shift_click(w, *self.grid_point(w, p[0] * 0.4, (p[2] + 0.2 * k) % 1.0), "ctrl")
        else:
            self.key("ctrl+a")
        if p[3] < 0.8:
            self.key("ctrl+c")
        self.reach("selection: extended and copied")
        self.settle()
        return how

    def act_copy_as(self, p, n):
        """The grid's context menu by the keys: Copy as, its submenu opened with Right, a form."""
        form = (n >> 3) % len(COPY_AS_FORMS)
        self.grid_menu(p, n, True)
        self.keys(*(["Down"] * (GRID_ITEM["copy_as"] + 1)), "Right", *(["Down"] * form), "Return")
        self.close_menus()  # the menus stay when Copy as was disabled (no selection)
        self.reached["menu: Copy as"] += 1
        self.settle()
        return "copy as " + COPY_AS_FORMS[form]

    def act_structure(self, p, n):
        """A table opened from the tree by the keys, then the tree's context menu by the Menu key:
        Show structure or Show CREATE TABLE (the last items; Up from no item is the last)."""
        self.act_table([0.0, 0.5], n >> 4)
        create = p[0] < 0.5
        self.key("Menu")
        if self.wait_for(None, 1) is None:
            return "no tree menu"
        self.keys(*(["Up"] if create else ["Up", "Up"]), "Return")
        self.reach("tree menu: Show CREATE TABLE" if create else "tree menu: Show structure")
        self.settle()
        return "show create table" if create else "show structure"

    def act_fit(self, p, n):
        """A double-click near a header's edge (the columns start an eighth of the grid wide), or the
        header's context menu with Fit columns."""
        self.prepare_grid(p, n)
        w = self.main_window()
        self.close_menus()
        self.focus(w)
        _, y = self.scaled(w, 0, 48)
        if p[1] < 0.6:
            x, _ = self.scaled(w, 178 + 75 * (1 + n % 6) + (n >> 4) % 7 - 3, 0)
            self.click(w, x, y, count=2)
            self.reach("fit: header edge")
            self.settle()
            return "double-click at x=%d" % x
        x, _ = self.grid_point(w, p[0] * 0.6, 0)
        self.click(w, x, y, button=3)
        m = self.wait_for(None, 1)
        if m is None:
            return "no header menu"
        self.keys("Down", "Return")
        self.reach("fit: Fit columns")
        self.settle()
        return "fit columns"

    def act_refresh_f5(self, p, n):
        w = self.main_window()
        self.focus(w)
        x, y = self.tree_point(w, p[0], p[1])
        self.click(w, x, y)
        self.key("F5")
        self.reach("tree: F5")
        return "F5"

    def act_query(self, p, n, kind=None):
        kinds = ["good", "good", "refused", "slow", "large", "cancel"]
        kind = kind or kinds[n % len(kinds)]
        statement = STATEMENTS[kind][(n >> 3) % len(STATEMENTS[kind])]
        dlg = self.find(QUERY)
        if dlg is None:
            if p[0] < 0.6:
                w = self.main_window()
                self.focus(w)
                self.key("ctrl+q")
            else:
                m = self.open_bar_menu(1, p[1] < 0.3)
                self.menu_item(m, 0, 1, p[2] < 0.5 or p[1] < 0.3, p[1] < 0.3)
            dlg = self.wait_for(QUERY, 3)
            if dlg is None:
                return "no query dialog"
        self.focus(dlg)
        if p[3] < 0.15:  # from the history
            g = self.geometry(dlg)
            if g:
                self.click(dlg, g[2] // 2, int(g[3] * 0.52))
                self.keys("Down", "Return")
            how = "history"
        else:
            g = self.geometry(dlg)
            if g:
                self.click(dlg, g[2] // 2, 12)  # the statement box
            self.key("ctrl+a")
            self.type(statement)
            if p[4] < 0.7:
                self.key("Return")
            elif g:
                self.click(dlg, g[2] - 47, g[3] - 20)  # Send
            how = kind
        self.reach("query sent: " + how)
        if how == "cancel":
            return self.cancel_wait_box(p, n, statement)
        # The answer: the dialog goes (a result) or a box shows, within
        # moments (a slow statement takes 3 s); a fill takes its time.
        end = time.monotonic() + (0.5 if self.withheld else 6)
        while time.monotonic() < end:
            self.check_process()
            if any(self.find(t) for t in BOXES) or self.find(QUERY) is None:
                break
            time.sleep(0.1)
        self.settle()
        if p[5] < 0.8:
            self.answer_boxes("Return" if p[6] < 0.7 else "Escape")
        return "%s: %s" % (how, statement)

    def cancel_wait_box(self, p, n, statement):
        """The box that shows while the server works (titled Korvane, after half a second): Cancel
        by Escape, its button or a window-manager close; it must go within 2 s (a second for the
        stop, and some), and the refusal that follows is answered."""
        end = time.monotonic() + 3
        box = None
        while box is None and time.monotonic() < end:
            self.check_process()
            box = self.find("Korvane")
            time.sleep(0.05)
        if box is None:
            return "cancel: no box for %s" % statement
        self.reach("wait box shown")
        self.focus(box)
        g = self.geometry(box)
        way = ("Escape", "button", "window-manager close")[n % 3]
        if way == "Escape" or not g:
            self.key("Escape")
        elif way == "button":
            self.click(box, g[2] - 50, g[3] - 25)
        else:
            self.wm_close(box)
        end = time.monotonic() + 2
        while time.monotonic() < end and any(w == box for w, t, k in self.windows()):
            time.sleep(0.05)
        if any(w == box for w, t, k in self.windows()):
            if way != "button":
                raise Fault("the box with Cancel stayed 2 s after %s" % way)
            self.key("Escape")  # the click missed the button
            way = "Escape after a missed click"
        else:
            self.reach("query cancelled")
        self.reached["query cancelled by " + way] += 1
        self.settle()
        self.answer_boxes("Return")
        return "cancel (%s): %s" % (way, statement)

    def act_bar_menu(self, p, n):
        which = n % 2
        m = self.open_bar_menu(which, p[0] < 0.3)
        count = (3, 1)[which]
        index = (n >> 1) % count
        if p[1] < 0.15:
            self.key("Escape")
            return "closed"
        self.menu_item(m, index, count, p[2] < 0.4 or p[0] < 0.3, p[0] < 0.3)
        item = (("Connect", "Disconnect", "Exit"), ("Send Query",))[which][index]
        self.logged_on &= item != "Disconnect"
        self.reached["menu bar: " + item] += 1
        return item

    def act_disconnect(self, p, n):
        m = self.open_bar_menu(0, p[0] < 0.3)
        self.menu_item(m, 1, 3, p[1] < 0.3 or p[0] < 0.3, p[0] < 0.3)
        self.reached["disconnect"] += 1
        self.logged_on = False
        if p[2] < 0.8:
            self.answer_boxes("Return", 0.5)
        return "disconnect"

    def act_exit(self, p, n):
        m = self.open_bar_menu(0, p[0] < 0.3)
        self.menu_item(m, 2, 3, p[1] < 0.3 or p[0] < 0.3, p[0] < 0.3)
        self.reached["exit chosen"] += 1
        end = time.monotonic() + 3
        while time.monotonic() < end:
            self.check_process()
            q = self.find("Korvane")
            if q is not None:
                self.focus(q)
                yes = p[2] < 0.75
                self.key("Return" if yes else "Escape")
                self.reached["exit question: " + ("yes" if yes else "no")] += 1
                return "question answered " + ("yes" if yes else "no")
            time.sleep(0.05)
        return "no question"

    def act_wm_close(self, p, n, main=None):
        ws = [(w, t) for w, t, k in self.windows() if k == "window" and (main is None or (t == MAIN) == main)]
        if not ws:
            raise NoOp("no window")
        w, t = ws[n % len(ws)]
        self.wm_close(w)
        self.reached["window-manager close: " + (MAIN if t == MAIN else "other window")] += 1
        if t != MAIN:
            self.reached["window-manager close of: " + (t if t in (LOGIN, QUERY, POPUP, SAVE) + BOXES
                                                        else "a viewer")] += 1
        if t == MAIN and p[0] < 0.7:
            time.sleep(0.3)
            q = self.find("Korvane")
            if q is not None:
                self.focus(q)
                self.key("Return")
        return "close %r" % t

    def viewers(self):
        return [(v, t) for v, t, k in self.windows() if k == "window" and t not in (MAIN, LOGIN, QUERY, POPUP, SAVE) + BOXES]

    def act_viewer(self, p, n):
        self.prepare_grid(p, n)
        w = self.main_window()
        self.focus(w)
        # In the first two columns: every table has them.
        x, y = self.grid_point(w, p[0] * 0.28, p[1] * 0.1)
        before = len(self.viewers())
        self.click(w, x, y, count=2)
        self.reach("viewer: double click on a cell")
        self.wait_viewer(before)
        shown = self.viewers()
        if shown and p[2] < 0.4:
            v, t = shown[-1]
            self.focus(v)
            self.keys("ctrl+a", "ctrl+c", "Escape")
            self.reached["viewer: copied from, closed by Escape"] += 1
        return "double click at %d,%d" % (x, y)

    def act_file_dialog(self, p, n):
        dlg = self.find(SAVE)
        if dlg is None:
            raise NoOp("no file dialog")
        return self.answer_file_dialog(dlg, p[0], n)

    def act_answer_box(self, p, n):
        """Answers a dialog or a box: mostly the topmost modal one, else any but the main window."""
        ws = [(w, t) for w, t, k in self.windows() if k == "window" and t != MAIN]
        if not ws:
            raise NoOp("no dialog")
        modal = [(w, t) for w, t in ws if self.modal(w)]
        w, t = modal[-1] if modal and p[0] < 0.8 else ws[n % len(ws)]
        self.focus(w)
        g = self.geometry(w)
        if p[1] < 0.4:
            self.key("Return")
            how = "Return"
        elif p[1] < 0.7:
            self.key("Escape")
            how = "Escape"
        elif g:
            bx = g[2] - 20 - int(p[2] * min(g[2] - 20, 200))
            self.click(w, bx, g[3] - 18)
            how = "click at the buttons"
        else:
            how = "gone"
        self.reached["dialog or box answered: " + how] += 1
        return "%r: %s" % (t, how)

    def pick_window(self, n, menus=True):
        ws = [(w, t) for w, t, k in self.windows() if k == "window" or (menus and k == "menu")]
        if not ws:
            raise NoOp("no window")
        return ws[n % len(ws)]

    def act_click(self, p, n, button=1, count=1):
        w, t = self.pick_window(n)
        g = self.geometry(w)
        if g is None:
            raise NoOp("window gone")
        x, y = int(p[0] * g[2]), int(p[1] * g[3])
        self.focus(w)
        self.click(w, x, y, button=button, count=count)
        return "%r at %d,%d" % (t, x, y)

    def act_double_click(self, p, n):
        return self.act_click(p, n, count=2)

    def act_right_click(self, p, n):
        r = self.act_click(p, n, button=3)
        if p[2] < 0.7 and self.wait_for(None, 0.5):
            self.key("Escape" if p[3] < 0.5 else "Down")
        return r

    def act_key(self, p, n):
        combo = KEYS[n % len(KEYS)]
        if p[0] < 0.5:
            w, t = self.pick_window(n >> 5, menus=False)
            self.focus(w)
        else:
            t = "(focus as it is)"
        self.key(combo)
        self.reached["key " + combo] += 1
        return "%s to %r" % (combo, t)

    def act_type(self, p, n):
        text = "".join(LETTERS[(n >> (3 * i)) % len(LETTERS)] for i in range(1 + n % 6))
        self.type(text)
        return "typed %r" % text

    # --- feature steps ---------------------------------------------------------
    # Each reaches one feature from any state it can: the modal box answered
    # first, a table opened before an action on the grid, a logon after a
    # disconnect. The run takes them in rounds, each round every one once in
    # an order drawn from the generator.
    def answer_modal(self):
        """A menu left open is closed, the modal windows answered: a file dialog cancelled, a box
        with Return."""
        self.close_menus()
        for _ in range(4):
            modal = [(w, t) for w, t, k in self.windows() if k == "window" and self.modal(w)]
            if not modal:
                return
            w, t = modal[-1]
            if t == SAVE:
                self.answer_file_dialog(w, 0.8, 0)
            else:
                self.focus(w)
                self.key("Return")
                self.reached["message box answered"] += 1
            time.sleep(0.2)

    def ensure_logon(self):
        """Logged on first, unless the driver saw a logon accepted and no disconnect since (Korvane's
        tree stays as it was after a disconnect: the driver keeps its own belief)."""
        self.answer_modal()
        if not self.logged_on:
            self.log("       not logged on: %s" % self.act_logon(AFTER_RESTART, 0))
            self.answer_modal()

    def small_table(self, n):
        """A table of kv_random opened from the tree, the 200,000 rows one time in seven."""
        self.ensure_logon()
        self.act_table([0.0, 0.5], n, db=1, table=[3, 4, 6, 7, 2, 5, 1][n % 7])

    def with_p(self, p, **forced):
        q = list(p)
        for i, v in forced.items():
            q[int(i[1:])] = v
        return q

    def feat_logon_right(self, p, n):
        self.answer_modal()
        self.act_disconnect(self.with_p(p, p2=0.0), n)
        self.answer_modal()
        return self.act_logon(self.with_p(p, p2=0.0, p3=0.0), n)

    def feat_logon_wrong(self, p, n):
        self.answer_modal()
        self.act_disconnect(self.with_p(p, p2=0.0), n)
        self.answer_modal()
        first = self.act_logon(self.with_p(p, p2=0.95, p3=0.0, p5=0.9), n)
        self.answer_modal()
        return first + "; then " + self.act_logon(self.with_p(p, p2=0.0, p3=0.0), n)

    def feat_table(self, p, n):
        self.ensure_logon()
        return self.act_table(self.with_p(p, p9=0.9), n)

    def feat_header(self, p, n):
        self.small_table(n >> 9)
        return self.act_header(self.with_p(p, p9=0.9), n)

    def feat_find(self, p, n):
        self.small_table(n >> 9)
        return self.act_find(self.with_p(p, p9=0.9), n)

    def grid_item(self, p, n, i, **forced):
        self.small_table(n >> 9)
        return self.act_grid_menu(self.with_p(p, p3=0.5, p9=0.9, **forced), n, i)

    def grid_item_on_row(self, p, n, i):
        """The item of the context menu of a row that a click selected first (Copy needs a
        selection)."""
        self.small_table(n >> 9)
        w = self.main_window()
        q = self.with_p(p, p0=p[0] * 0.45, p1=0.0, p3=0.5, p9=0.9)
        self.focus(w)
        self.click(w, *self.grid_point(w, q[0] * 0.6, q[1]))
        return self.act_grid_menu(q, n, i)

    def feat_copy(self, p, n):
        return self.grid_item_on_row(p, n, 0)

    def feat_copy_names(self, p, n):
        return self.grid_item_on_row(p, n, 1)

    def feat_view_value(self, p, n):
        return self.grid_item_on_row(p, n, GRID_ITEM["view"])

    def feat_find_item(self, p, n):
        return self.grid_item(p, n, GRID_ITEM["find"])

    def feat_filter_row(self, p, n):
        self.small_table(n >> 9)
        return self.act_filter(self.with_p(p, p9=0.9), n)

    def feat_filter_item(self, p, n):
        return self.grid_item(p, n, GRID_ITEM["filter"])

    def feat_filter_value(self, p, n):
        return self.grid_item_on_row(p, n, GRID_ITEM["filter_value"])

    def feat_exclude_value(self, p, n):
        return self.grid_item_on_row(p, n, GRID_ITEM["exclude_value"])

    def feat_save_path(self, p, n):
        return self.grid_item(p, n, GRID_ITEM["save"], p4=0.0, p5=0.0)

    def feat_save_cancel(self, p, n):
        return self.grid_item(p, n, GRID_ITEM["save"], p4=0.0, p5=0.8)

    def feat_query_good(self, p, n):
        self.ensure_logon()
        return self.act_query(self.with_p(p, p3=0.5), n, "good")

    def feat_query_refused(self, p, n):
        self.ensure_logon()
        return self.act_query(self.with_p(p, p3=0.5), n, "refused")

    def feat_query_slow(self, p, n):
        self.ensure_logon()
        return self.act_query(self.with_p(p, p3=0.5), n, "slow")

    def feat_query_cancel(self, p, n):
        self.ensure_logon()
        return self.act_query(self.with_p(p, p3=0.5), n, "cancel")

    def feat_query_large(self, p, n):
        self.ensure_logon()
        return self.act_query(self.with_p(p, p3=0.5), n, "large")

    def feat_refresh_f5(self, p, n):
        self.ensure_logon()
        return self.act_refresh_f5(p, n)

    def feat_refresh_menu(self, p, n):
        self.ensure_logon()
        return self.act_tree_menu(self.with_p(p, p2=0.3 + 0.6 * p[2]), n)

    def feat_disconnect(self, p, n):
        self.ensure_logon()
        return self.act_disconnect(self.with_p(p, p2=0.0), n)

    def feat_exit(self, p, n):
        self.ensure_logon()
        return self.act_exit(self.with_p(p, p2=0.0), n)

    def feat_wm_close_main(self, p, n):
        self.answer_modal()
        return self.act_wm_close(self.with_p(p, p0=0.0), n, main=True)

    def feat_wm_close_other(self, p, n):
        if not [t for w, t, k in self.windows() if k == "window" and t != MAIN]:
            w = self.main_window()
            self.focus(w)
            self.key("ctrl+q")
            self.wait_for(QUERY, 2)
        return self.act_wm_close(p, n, main=False)

    def feat_select(self, p, n):
        self.small_table(n >> 9)
        return self.act_select(self.with_p(p, p3=0.0, p9=0.9), n)

    def feat_copy_as(self, p, n):
        self.small_table(n >> 9)
        w = self.main_window()
        self.focus(w)
        self.click(w, *self.grid_point(w, p[0] * 0.3, 0.0))
        return self.act_copy_as(self.with_p(p, p9=0.9), n)

    def feat_structure(self, p, n):
        self.ensure_logon()
        return self.act_structure(self.with_p(p, p0=0.9), n)

    def feat_create_table(self, p, n):
        self.ensure_logon()
        return self.act_structure(self.with_p(p, p0=0.1), n)

    def feat_fit_edge(self, p, n):
        self.small_table(n >> 9)
        return self.act_fit(self.with_p(p, p1=0.0, p9=0.9), n)

    def feat_fit_columns(self, p, n):
        self.small_table(n >> 9)
        return self.act_fit(self.with_p(p, p1=0.9, p9=0.9), n)

    def feat_viewer(self, p, n):
        self.small_table(n >> 9)
        return self.act_viewer(self.with_p(p, p1=0.0, p9=0.9), n)

    # --- the run -------------------------------------------------------------
    def run(self):
        args = self.args
        self.learn_tables()
        self.checksums_before = self.checksums()
        self.log("checksums before: %s" % self.checksums_before)
        rng = random.Random(args.seed)
        names = [a for a, _ in ACTIONS]
        weights = [w for _, w in ACTIONS]
        features = sorted(a[5:] for a in dir(self) if a.startswith("feat_"))
        round_left = []
        end = self.t0 + args.seconds
        self.start()
        while time.monotonic() < end:
            self.step += 1
            # Every draw of a step comes first, the same whatever the screen
            # shows: a feature step (the next of the round) or a random
            # action, and the action's parameters.
            if not round_left:
                round_left = features[:]
                rng.shuffle(round_left)
            feature_step = rng.random() < FEATURE_SHARE
            kind = rng.choices(names, weights)[0]
            p = [rng.random() for _ in range(10)]
            n = rng.getrandbits(32)
            if feature_step:
                kind = "feature " + round_left.pop()
            choice = "%s n=%d p=%s" % (kind, n, ",".join("%.3f" % v for v in p))
            self.counts[kind] += 1
            try:
                began = time.monotonic()
                if self.need_logon:
                    # At the start and after a restart Korvane is logged on first, as its user would.
                    self.need_logon = False
                    self.log("       logon after the start: %s" % self.act_logon(AFTER_RESTART, 0))
                if feature_step:
                    outcome = getattr(self, "feat_" + kind[8:])(p, n)
                else:
                    outcome = getattr(self, "act_" + kind)(p, n)
                self.reached["action done: " + kind] += 1
                acted = time.monotonic()
                time.sleep(0.02 + 0.2 * p[7])
                answered = self.ping()
                self.check_output()
                self.check_files()
                self.log("%6d %s -> %s [%.2f s, ping %.2f s]" % (self.step, choice, outcome, acted - began, answered))
                if os.environ.get("KORVANE_RANDOM_SHOTS") and " no " in " " + outcome:
                    subprocess.run(["import", "-window", "root", os.path.join(self.out, "no-%d.png" % self.step)])
            except NoOp as e:
                self.reached["no-op: " + kind] += 1
                shown = ", ".join("%s%s" % (t or "?", "" if k == "window" else "(%s)" % k) for _, t, k in self.windows())
                self.log("%6d %s -> no-op (%s; shown: %s)" % (self.step, choice, e, shown))
                if os.environ.get("KORVANE_RANDOM_SHOTS"):
                    subprocess.run(["import", "-window", "root", os.path.join(self.out, "noop-%d.png" % self.step)])
                try:
                    self.ping()
                except Ended:
                    self.ended()
                except Fault as f:
                    self.fault(str(f))
            except Ended:
                self.log("%6d %s -> Korvane ended with status 0" % (self.step, choice))
                self.ended()
            except Fault as f:
                self.log("%6d %s -> FAULT: %s" % (self.step, choice, f))
                self.fault(str(f))
        self.finish()

    def ended(self):
        self.check_output()
        self.restarts += 1
        self.reached["restart after status 0"] += 1
        self.start()
        self.need_logon = True

    def fault(self, why):
        self.faults.append(why)
        self.report(why)
        if not self.args.keep_going:
            raise SystemExit(1)
        self.stop()
        self.klog_offset = os.path.getsize(self.klog_path)
        self.stray_seen = {}
        for folder in (self.saves,):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
        self.start()
        self.need_logon = True

    def report(self, why):
        self.say("FAULT: %s" % why)
        shot = os.path.join(self.out, "fault-%d.png" % len(self.faults))
        if subprocess.run(["import", "-window", "root", shot], capture_output=True).returncode == 0:
            self.say("screen: %s" % shot)
        self.say("seed: %d, step %d, %.1f s into the run" % (self.args.seed, self.step, time.monotonic() - self.t0))
        self.alog.flush()
        with open(self.alog_path) as f:
            tail = f.readlines()[-15:]
        self.say("last actions (%s):\n%s" % (self.alog_path, "".join("  " + l for l in tail).rstrip()))
        with open(self.klog_path, "rb") as f:
            f.seek(max(0, os.path.getsize(self.klog_path) - 4000))
            text = f.read().decode(errors="replace").splitlines()[-40:]
        self.say("tail of Korvane's output (%s):\n%s" % (self.klog_path, "\n".join("  " + l for l in text)))

    def finish(self):
        """At the end: Korvane still answers, the files are complete; then its windows are closed as a
        window manager closes them, the main window last, and it must end with status 0 (a sanitized
        build reports its leaks then); the fixture's checksums are as at the start."""
        try:
            self.ping()
            self.check_output()
            for _ in range(2):
                time.sleep(1.1)
                self.check_files()
            self.log("end: closing Korvane's windows")
            for _ in range(40):
                ws = self.windows()
                if any(k == "menu" for _, _, k in ws):
                    self.key("Escape")
                else:
                    others = [w for w, t, k in ws if k == "window" and t != MAIN]
                    q = self.find("Korvane")
                    if q is not None:
                        self.focus(q)
                        self.key("Return")
                    elif others:
                        self.wm_close(others[-1])
                    elif self.find(MAIN) is not None:
                        self.wm_close(self.find(MAIN))
                time.sleep(0.5)
                self.check_process()
            self.say("note: Korvane did not end when its windows were closed; killed")
            self.log("end: Korvane did not end when its windows were closed; killed")
        except Ended:
            self.log("end: Korvane ended with status 0")
        except Fault as f:
            self.log("end -> FAULT: %s" % f)
            self.faults.append(str(f))
            self.report(str(f))
        self.stop()
        after = self.checksums()
        self.log("checksums after: %s" % after)
        if after != self.checksums_before:
            changed = [t for t in self.checksums_before if after.get(t) != self.checksums_before[t]]
            self.faults.append("fixture tables changed: %s" % changed)
            self.say("FAULT: fixture tables changed: %s (seed %d)" % (changed, self.args.seed))

    def figures(self):
        minutes = (time.monotonic() - self.t0) / 60.0
        self.say("\nactions chosen (%d):" % self.step)
        for name in [a for a, _ in ACTIONS] + sorted(k for k in self.counts if k.startswith("feature ")):
            self.say("  %-16s %5d chosen, %5d done, %5d no-op" % (
                name, self.counts[name], self.reached["action done: " + name], self.reached["no-op: " + name]))
        self.say("features reached:")
        for key in FEATURES:
            self.say("  %-56s %5d%s" % (key, self.reached[key], "" if self.reached[key] else "   <- not reached"))
        self.say("other counts:")
        for key in sorted(k for k in self.reached if not k.startswith(("action done", "no-op")) and k not in FEATURES):
            self.say("  %-56s %5d" % (key, self.reached[key]))
        self.say("seed %d: %d actions, %d restarts, %d faults, %.1f minutes; actions in %s, Korvane's output in %s"
                 % (self.args.seed, self.step, self.restarts, len(self.faults), minutes, self.alog_path,
                    self.klog_path))


class NoOp(Exception):
    pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", required=True)
    ap.add_argument("--out", required=True, help="folder for the action log, Korvane's output, the saves")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--database", default="kv_random")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--keep-going", action="store_true", help="note a fault, restart Korvane and go on")
    args = ap.parse_args()
    if args.seed is None and os.environ.get("KORVANE_RANDOM_SEED"):
        args.seed = int(os.environ["KORVANE_RANDOM_SEED"])
    if args.seed is None:
        args.seed = int.from_bytes(os.urandom(4), "big")
    print("random input: seed %d, %.0f s, Korvane from %s" % (args.seed, args.seconds, args.bin), flush=True)
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(143))
    s = Session(args)
    print("action log: %s" % s.alog_path, flush=True)
    try:
        s.run()
    finally:
        s.stop()
        s.figures()
    sys.exit(1 if s.faults else 0)


if __name__ == "__main__":
    main()
