"""The runner's serial line and network port, driven by real clients: gnuplot's
hpgl terminal, Inkscape's Plot extension, pyserial with XON/XOFF, plain
sockets. Each print must draw what --print of the same bytes draws.

    hostline_clients_test.py RUNNER FIRMWARE SAMPLES
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import serial  # Debian: python3-serial

RUNNER, FIRMWARE, SAMPLES = sys.argv[1:4]
del sys.argv[1:4]


# A frame, a closed curve and a peak, in millimetres.
INKSCAPE_DRAWING = """<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="150mm" viewBox="0 0 200 150">
  <path d="M 20 20 L 180 20 L 180 130 L 20 130 Z" fill="none" stroke="black"/>
  <path d="M 100 30 C 150 30 150 120 100 120 C 50 120 50 30 100 30 Z" fill="none" stroke="black"/>
  <path d="M 30 120 L 100 40 L 170 120" fill="none" stroke="black"/>
</svg>
"""


def sample(name):
    with open(os.path.join(SAMPLES, name), "rb") as f:
        return f.read()


class HostLineTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.tty = os.path.join(self.work, "tty")

    def path(self, name):
        return os.path.join(self.work, name)

    def run_runner(self, *args):
        done = subprocess.run([RUNNER, "--firmware", FIRMWARE, *args], capture_output=True, text=True,
                              timeout=300)
        return done.returncode, done.stdout, done.stderr

    def start(self, *args):
        """The runner on a line; gives the process and where it listens."""
        p = subprocess.Popen([RUNNER, "--firmware", FIRMWARE, *args], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        first = p.stdout.readline()
        if not first.startswith("listening on "):
            self.fail(first + p.communicate(timeout=60)[1])
        return p, first[len("listening on "):].strip()

    def finish(self, p):
        out, err = p.communicate(timeout=300)
        return p.returncode, out, err

    def printed(self, data, tag):
        """--print's picture, strokes and final line of these bytes."""
        with open(self.path(tag + ".plt"), "wb") as f:
            f.write(data)
        code, out, err = self.run_runner("--print", self.path(tag + ".plt"), "--png", self.path(tag + ".png"),
                                         "--strokes", self.path(tag + ".csv"))
        self.assertEqual(code, 0, err)
        return self.outputs(tag, out)

    def outputs(self, tag, out):
        final = [l for l in out.splitlines() if l.startswith("FINAL ")]
        with open(self.path(tag + ".png"), "rb") as f:
            png = f.read()
        with open(self.path(tag + ".csv")) as f:
            strokes = f.read()
        return final, png, strokes

    def outputs_args(self, tag):
        return ["--png", self.path(tag + ".png"), "--strokes", self.path(tag + ".csv")]

    def assertSamePrint(self, expected, actual, byte_index=True):
        """The same final state, picture and strokes; with the bytes in more
        than one job, the tails between shift the steps and each job counts
        its own bytes, so only what was drawn is compared."""
        def strokes(csv):
            if byte_index:
                return csv
            rows = [l.split(",") for l in csv.splitlines()]
            keep = [i for i, name in enumerate(rows[0]) if name not in ("step", "host_byte_index")]
            return [[row[i] for i in keep] for row in rows]
        self.assertEqual(expected[0], actual[0], "final state")
        self.assertTrue(strokes(expected[2]) == strokes(actual[2]), "strokes differ")
        self.assertTrue(expected[1] == actual[1], "pictures differ")
        self.assertGreater(expected[2].count("\n"), 10, "something was drawn")

    def line_figures(self, out):
        line = [l for l in out.splitlines() if l.startswith("LINE ")][0]
        return dict(kv.split("=") for kv in line.split()[1:])


class RealClients(HostLineTest):
    def test_gnuplot_hpgl_terminal_on_the_serial_path_draws_what_print_draws(self):
        with open(os.path.join(SAMPLES, "gnuplot_function.gp")) as f:
            script = f.read()
        with open(self.path("file.gp"), "w") as f:
            f.write('set terminal hpgl\nset output "%s"\n%s' % (self.path("gnuplot.plt"), script))
        subprocess.run(["gnuplot", self.path("file.gp")], check=True, timeout=60)
        with open(self.path("gnuplot.plt"), "rb") as f:
            expected = self.printed(f.read(), "file")

        p, where = self.start("--serial", self.tty, *self.outputs_args("line"))
        self.assertEqual(where, self.tty)
        with open(self.path("line.gp"), "w") as f:
            f.write('set terminal hpgl\nset output "%s"\n%s\nset output\n' % (self.tty, script))
        subprocess.run(["gnuplot", self.path("line.gp")], check=True, timeout=120)
        code, out, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertSamePrint(expected, self.outputs("line", out))
        self.assertFalse(os.path.lexists(self.tty), "the link is removed")

    def test_inkscapes_plot_extension_on_the_serial_path_draws_what_its_file_output_draws(self):
        # The extension as Inkscape runs it: its script on an SVG, with the
        # settings of its dialog (serial, XON/XOFF, HPGL); "parallel" writes
        # the same HP-GL into a file.
        extensions = "/usr/share/inkscape/extensions"
        with open(self.path("drawing.svg"), "w") as f:
            f.write(INKSCAPE_DRAWING)
        def plot(*port):
            subprocess.run(["/usr/bin/python3", os.path.join(extensions, "plotter.py"), *port,
                            "--commandLanguage=HPGL", self.path("drawing.svg")],
                           cwd=extensions, check=True, stdout=subprocess.DEVNULL, timeout=120)
        plot("--portType=parallel", "--parallelPort=" + self.path("inkscape.plt"))
        with open(self.path("inkscape.plt"), "rb") as f:
            expected = self.printed(f.read(), "file")
        p, _ = self.start("--serial", self.tty, *self.outputs_args("line"))
        plot("--portType=serial", "--serialPort=" + self.tty, "--serialBaudRate=9600",
             "--serialFlowControl=xonxoff")
        code, out, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertSamePrint(expected, self.outputs("line", out))

    def test_pyserial_with_xonxoff_sends_faster_than_the_firmware_takes_and_loses_nothing(self):
        data = sample("colours.plt") * 2
        expected = self.printed(data, "file")
        p, _ = self.start("--serial", self.tty, *self.outputs_args("line"))
        port = serial.Serial(self.tty, 9600, xonxoff=True, timeout=5)
        port.write(data)  # all at once: the interface's XOFF holds the writer back
        port.flush()
        port.close()
        code, out, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertSamePrint(expected, self.outputs("line", out))
        figures = self.line_figures(out)
        self.assertEqual(int(figures["bytes"]), len(data))
        self.assertGreaterEqual(int(figures["xoff"]), 1)

    def test_a_host_without_flow_control_reads_xoff_as_the_buffer_fills_and_xon_as_it_drains(self):
        data = sample("colours.plt")
        p, _ = self.start("--serial", self.tty, "--png", self.path("line.png"))
        port = serial.Serial(self.tty, 9600, xonxoff=False, timeout=30)
        port.write(data)
        self.assertEqual(port.read(1), b"\x13", "XOFF once the buffer nears full")
        self.assertEqual(port.read(1), b"\x11", "XON once it has drained to half")
        port.close()
        code, out, err = self.finish(p)
        self.assertEqual(code, 0, err)

    def test_device_control_requests_are_answered_exactly_on_both_links(self):
        cases = [  # request, answer
            (b"\x1b.B", b"1024\r"),             # free bytes of the empty buffer
            (b"\x1b.O", b"8\r"),                # status: the buffer is empty
            (b"\x1b.E", b"0\r"),                # no error
            (b"\x1b.A", b"plotter8050,1\r"),    # identification
            (b"\x1b.L", b"1024\r"),             # the buffer's size
            (b"\x1b.Q\x1b.E\x1b.E", b"11\r0\r"),  # an unknown request; reading the error clears it
            (b"\x1b.I;;300:\x1b.E", b"13\r"),   # a character above 255
            (b"\x1b.T1;2;3;4;5;6:\x1b.E", b"14\r"),  # too many parameters
            (b"\x1b.@9!:\x1b.E\x1b.L", b"12\r1024\r"),  # a bad byte: its parameter defaulted
            (b"\x1b.@512:\x1b.L\x1b.B\x1b.@:\x1b.L", b"512\r512\r1024\r"),  # a smaller logical buffer
            (b"\x1b.M;;;10:\x1b.O", b"8\n"),    # another output terminator
            (b"\x1b.M;;;10;13;33:\x1b.E", b"!0\n\r"),  # two terminators and an initiator
            (b"\x1b.M:\x1b.R\x1b.Y\x1b.Z\x1b.J\x1b.K\x1b.B", b"1024\r"),  # accepted, nothing said
            (b"\x1b.@9x\x1b.E", b"12\r"),       # a letter ends the parameters (and goes on as HP-GL)
        ]
        wanted = b"".join(answer for _, answer in cases)
        for link in ("network", "serial"):
            with self.subTest(link=link):
                if link == "network":
                    p, where = self.start("--listen", "0")
                    self.assertRegex(where, r"^127\.0\.0\.1:[0-9]+$")
                    host, port = where.rsplit(":", 1)
                    conn = socket.create_connection((host, int(port)))
                    send, recv, close = conn.sendall, conn.recv, conn.close
                    conn.settimeout(30)
                else:
                    p, _ = self.start("--serial", self.tty)
                    port = serial.Serial(self.tty, 9600, timeout=30)
                    send, recv, close = port.write, port.read, port.close
                got = b""
                for request, answer in cases:
                    send(request)
                    part = b""
                    while len(part) < len(answer):
                        chunk = recv(len(answer) - len(part))
                        if not chunk:
                            break
                        part += chunk
                    got += part
                close()
                code, out, err = self.finish(p)
                self.assertEqual(code, 0, err)
                self.assertEqual(got, wanted)

    def test_a_host_that_leaves_mid_instruction_is_continued_by_the_next_connection(self):
        data = sample("square_star.plt")
        cut = data.index(b",", data.index(b"PD")) + 2  # inside a PD's numbers
        expected = self.printed(data, "file")
        p, where = self.start("--listen", "0", "--connections", "2", *self.outputs_args("line"))
        host, port = where.rsplit(":", 1)
        for part in (data[:cut], data[cut:]):
            conn = socket.create_connection((host, int(port)))
            conn.sendall(part)
            conn.close()
        code, out, err = self.finish(p)
        self.assertEqual(code, 0, err)
        jobs = [l for l in out.splitlines() if l.startswith("JOB ")]
        self.assertEqual(len(jobs), 2, out)
        self.assertIn("%d of %d bytes sent, printed" % (cut, cut), jobs[0])
        self.assertSamePrint(expected, self.outputs("line", out), byte_index=False)

    def test_a_flood_is_held_back_by_the_buffer(self):
        p, where = self.start("--listen", "0", "--steps", "3000000")
        host, port = where.rsplit(":", 1)
        conn = socket.create_connection((host, int(port)))
        sent = [0]
        flood = b"PU100,100;" * 100000

        def send():
            try:
                for _ in range(20):  # 20 MB
                    conn.sendall(flood)
                    sent[0] += len(flood)
            except OSError:
                pass
        sender = threading.Thread(target=send, daemon=True)
        sender.start()
        code, out, err = self.finish(p)
        conn.close()
        sender.join(30)
        self.assertEqual(code, 0, err)
        taken = int(out.split(" of ")[0].split()[-1])
        read = int(self.line_figures(out)["bytes"])
        self.assertLessEqual(read, taken + 1024, "no more read than the buffer holds")
        self.assertLess(sent[0], 20 * len(flood), "the host was held back")


    def test_history_and_saved_states_carry_a_streaming_job(self):
        state = self.path("s.state")
        p, _ = self.start("--serial", self.tty, "-e",
                          "run; save %s; back 50000; forward 50000; load %s; attach" % (state, state))
        with open(self.tty, "wb") as f:
            f.write(sample("square_star.plt"))
        code, out, err = self.finish(p)
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        printed = [l for l in lines if l.startswith("STOP printed ")][0]
        forward = [l for l in lines if l.startswith("STOP forward ")][0]
        self.assertEqual(printed.split(" ", 2)[2], forward.split(" ", 2)[2], "the replay ends where the run did")
        self.assertIn("JOB serial %s, 189 of 189 bytes sent, printed" % self.tty, out)
        # Another session has not got the host's bytes.
        code, out, err = self.run_runner("-e", "load " + state)
        self.assertEqual(code, 1)
        self.assertIn("a host's bytes are kept only in the session that received them", out + err)


class Faults(HostLineTest):
    def test_a_path_that_is_not_ours_is_refused_and_left_alone(self):
        with open(self.tty, "w") as f:
            f.write("keep me")
        os.symlink("/etc/hostname", self.path("link"))
        for path in (self.tty, self.path("link")):
            with self.subTest(path=path):
                code, out, err = self.run_runner("--serial", path)
                self.assertEqual(code, 1)
                self.assertIn(path, err)
        with open(self.tty) as f:
            self.assertEqual(f.read(), "keep me")
        self.assertEqual(os.readlink(self.path("link")), "/etc/hostname")

    def test_a_link_left_to_a_pty_that_is_gone_is_taken_over(self):
        os.symlink("/dev/pts/999999", self.tty)
        p, _ = self.start("--serial", self.tty)
        self.assertTrue(os.readlink(self.tty).startswith("/dev/pts/"))
        self.assertNotEqual(os.readlink(self.tty), "/dev/pts/999999")
        with open(self.tty, "wb") as f:
            f.write(b"IN;")
        code, out, err = self.finish(p)
        self.assertEqual(code, 0, err)
        self.assertFalse(os.path.lexists(self.tty))

    def test_the_link_goes_when_the_runner_is_interrupted_or_terminated(self):
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, -signal.SIGTERM)):
            with self.subTest(signal=sig):
                p, _ = self.start("--serial", self.tty, "--png", self.path("cut.png"))
                self.assertTrue(os.path.islink(self.tty))
                p.send_signal(sig)
                code, out, err = self.finish(p)
                self.assertEqual(code, status, err)
                self.assertFalse(os.path.lexists(self.tty))
                if sig == signal.SIGINT:
                    self.assertTrue(os.path.exists(self.path("cut.png")), "what was drawn is written")

    def test_bad_listen_addresses_are_refused(self):
        for given in ("70000", "host:", "127.0.0.1:x", "no.such.host.invalid:9100"):
            with self.subTest(given=given):
                code, out, err = self.run_runner("--listen", given)
                self.assertEqual(code, 1)
                self.assertIn(given, err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
