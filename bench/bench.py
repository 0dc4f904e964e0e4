#!/usr/bin/python3
"""The updater's benchmarks; bench/run builds the product and starts this.

Every figure is measured side by side with its baseline in the same run
(this machine is shared and noisy: ratios hold where absolute times do not).
Each benchmark does a warm-up, then RUNS measurements, and reports the
median. One line per figure on standard output:

    <name>: <value> (target <target>) PASS|FAIL

followed by indented details. The exit status is 1 when a figure misses its
target.
"""

import argparse
import datetime
import filecmp
import os
import re
import secrets
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FTP_SERVER = os.path.join(ROOT, "tests", "support", "ftp_server", "ftp_server.py")
BASELINE = os.path.join(ROOT, "bench", "baseline_update")
SERVER_PYTHON = "/usr/bin/python3"  # Debian's, with pyftpdlib

KIB = 1024
MIB = 1024 * KIB
GIB = 1024 * MIB

# Release files are newer than the program folder's, so every one is
# selected; both sides use the local time zone, as mkrelease requires.
NEW_TIME = datetime.datetime(2026, 6, 1, 12, 0, 0).timestamp()
OLD_TIME = datetime.datetime(2025, 6, 1, 12, 0, 0).timestamp()
CLIENT_VERSION = "6.1.0.25"


class Figure:
    """One reported figure: a value against an upper bound."""

    def __init__(self, name, value, limit, unit="", digits=2, extra_ok=True, note=""):
        self.name = name
        self.value = value
        self.limit = limit
        self.unit = unit
        self.digits = digits
        self.ok = value <= limit and extra_ok
        self.note = note

    def line(self):
        value = "%.*f%s" % (self.digits, self.value, self.unit)
        target = "<= %g%s%s" % (self.limit, self.unit, self.note)
        return "%s: %s (target %s) %s" % (self.name, value, target, "PASS" if self.ok else "FAIL")


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.prefix = os.path.abspath(args.prefix)
        self.runs = args.runs
        self.work = os.path.join(self.build, "bench-work")
        self.cache = os.path.join(self.work, "cache")
        self.updater = os.path.join(self.prefix, "bin", "updater")
        self.mkrelease = os.path.join(self.prefix, "bin", "mkrelease")
        self.make_pe = os.path.join(self.build, "tests", "support", "pe_fixture", "make-pe")
        self.startup_probe = os.path.join(self.build, "startup_probe")
        self.checksum_file = os.path.join(self.build, "checksum_file")
        self.details = []
        os.makedirs(self.cache, exist_ok=True)
        # A fresh random account for every run of the bench.
        self.user = "bench"
        self.password = secrets.token_hex(8)

    def detail(self, text):
        self.details.append(text)
        print("  " + text, flush=True)

    # ---- processes -------------------------------------------------------

    @staticmethod
    def timed(command, env=None, cwd=None, stdout=None, stderr=None):
        """Runs a command to its end: (wall seconds, CPU seconds, peak RSS in
        KiB, exit status)."""
        start = time.monotonic()
        process = subprocess.Popen(command, env=env, cwd=cwd, stdout=stdout or subprocess.DEVNULL,
                                   stderr=stderr or subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, process.returncode

    @staticmethod
    def quiet_env():
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("UPDATER_") and not k.lower().endswith("_proxy")}
        env["LC_ALL"] = "C.UTF-8"
        return env

    # ---- data ------------------------------------------------------------

    @staticmethod
    def write_random(path, size, mtime):
        with open(path, "wb") as out:
            left = size
            while left > 0:
                piece = min(left, 8 * MIB)
                out.write(os.urandom(piece))
                left -= piece
        os.utime(path, (mtime, mtime))

    def release(self, label, files, signed=False):
        """A published release in the cache: files is a list of (name, size).
        Returns (source folder, FTP home). Made again when mkrelease changed.
        A signed release is signed with the bench's key (signing_key)."""
        folder = os.path.join(self.cache, label + ("-signed" if signed else ""))
        source = os.path.join(folder, "source")
        home = os.path.join(folder, "home")
        stamp = os.path.join(folder, "stamp")
        key = "%s %d %s %s" % (label, os.stat(self.mkrelease).st_mtime_ns, files, signed)
        if os.path.exists(stamp) and open(stamp).read() == key:
            return source, home
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(source)
        for name, size in files:
            self.write_random(os.path.join(source, name), size, NEW_TIME)
        command = [self.mkrelease]
        if signed:
            command += ["--key", self.signing_key()[0]]
        published = subprocess.run(command + [source, home], capture_output=True, text=True)
        if published.returncode != 0:
            sys.exit("bench: mkrelease failed: " + published.stderr.strip()[-2000:])
        with open(stamp, "w") as out:
            out.write(key)
        return source, home

    def signing_key(self):
        """The bench's signing key, made once: (private key file, public key)."""
        private = os.path.join(self.cache, "bench-key.pem")
        public = os.path.join(self.cache, "bench-key.pub")
        if not os.path.exists(public):
            for path in (private, public):
                if os.path.exists(path):
                    os.remove(path)
            made = subprocess.run([self.mkrelease, "keygen", private], capture_output=True, text=True, check=True)
            with open(public, "w") as out:
                out.write(made.stdout.strip())
        return private, open(public).read().strip()

    def program_template(self, label, files, server, signed=False):
        """A program folder holding an older client and, for each (name,
        size), an older file of that name; the updater is copied in. A signed
        one trusts the bench's key."""
        folder = os.path.join(self.work, "template-" + label)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        subprocess.run([self.make_pe, os.path.join(folder, "klient.exe"), CLIENT_VERSION], check=True,
                       stdout=subprocess.DEVNULL)
        os.utime(os.path.join(folder, "klient.exe"), (OLD_TIME, OLD_TIME))
        for name, size in files:
            self.write_random(os.path.join(folder, name), size, OLD_TIME)
        shutil.copy2(self.updater, os.path.join(folder, "updater"))
        self.write_settings(folder, server, signed)
        return folder

    def write_settings(self, folder, server, signed=False):
        path = os.path.join(folder, "updater.ini")
        with open(path, "w") as out:
            out.write("[connection]\nhost = 127.0.0.1\nport = %d\nuser = %s\npassword = %s\ntimeout = 30\n"
                      % (server.port if server else 9, self.user, self.password))
            if server is not None and server.certificate:
                out.write("scheme = https\ncafile = %s\n" % server.certificate)
            if signed:
                out.write("[security]\npublic_keys = %s\n" % self.signing_key()[1])
        os.chmod(path, 0o600)

    @staticmethod
    def fresh_copy(template, folder):
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run(["cp", "-a", template, folder], check=True)
        # Earlier runs' writes must not be flushed during the next timing.
        subprocess.run(["sync"], check=True)

    # ---- the updater -------------------------------------------------------

    def run_updater(self, folder):
        out = open(os.path.join(self.work, "updater.out"), "w")
        err = open(os.path.join(self.work, "updater.err"), "w")
        with out, err:
            result = self.timed([os.path.join(folder, "updater"), "--unattended"], env=self.quiet_env(),
                                stdout=out, stderr=err)
        if result[3] != 0:
            sys.exit("bench: the updater failed (exit %d): %s %s" % (
                result[3], open(out.name).read().strip(), open(err.name).read().strip()[-2000:]))
        return result

    # ---- figures -----------------------------------------------------------

    def checksum(self):
        source, _ = self.release("one-1GiB", [("BIG.BIN", GIB)])
        path = os.path.join(source, "BIG.BIN")
        expected = subprocess.run([self.mkrelease, "--checksum", path], check=True, capture_output=True,
                                  text=True).stdout.strip()
        cat = ["cat", path]  # timed() sends standard output to /dev/null
        ours = [self.checksum_file, path]
        ran = subprocess.run(ours, check=True, capture_output=True, text=True)
        got = ran.stdout.strip()
        if got != expected:
            sys.exit("bench: checksum_file says %s, mkrelease %s" % (got, expected))
        # The widest kernel the processor has, unless UPDATER_CHECKSUM_KERNEL
        # (passed on to checksum_file) names another.
        kernel = ran.stderr.strip().replace("kernel: ", "") or "?"
        ratio = self.checksum_against_cat(ours, cat, kernel, None)
        # Every other kernel this processor runs, for the record.
        for other in ("portable", "avx2", "avx512"):
            env = dict(os.environ, UPDATER_CHECKSUM_KERNEL=other)
            if other == kernel or subprocess.run(ours, env=env, capture_output=True).returncode != 0:
                continue
            self.checksum_against_cat(ours, cat, other, env)
        return Figure("checksum of 1 GiB / cat (%s)" % kernel, ratio, 1.0)

    def checksum_against_cat(self, ours, cat, kernel, env):
        ratios, ours_times, cat_times = [], [], []
        for run in range(self.runs + 1):
            cat_time = self.timed(cat)[0]
            our_time = self.timed(ours, env=env)[0]
            if run == 0:
                continue  # warm-up
            ratios.append(our_time / cat_time)
            ours_times.append(our_time)
            cat_times.append(cat_time)
        # What the kernel sums from the processor's cache, against what cat
        # reads from the page cache: far above it, the page cache is the limit.
        speed = float(subprocess.run([ours[0], "--speed"], env=env, check=True, capture_output=True,
                                     text=True).stdout)
        self.detail("checksum %.3f s, cat %.3f s, ratio %.2f (medians of %d), kernel %s; "
                    "from the cache the kernel sums %.1f GB/s, cat reads the file at %.1f GB/s" % (
                        statistics.median(ours_times), statistics.median(cat_times), statistics.median(ratios),
                        self.runs, kernel, speed / 1e9, GIB / statistics.median(cat_times) / 1e9))
        return statistics.median(ratios)

    def certificate(self):
        """The bench's web server certificate for 127.0.0.1, made once:
        (certificate file, key file)."""
        cert = os.path.join(self.cache, "web-server.crt")
        key = os.path.join(self.cache, "web-server.key")
        if not (os.path.exists(cert) and os.path.exists(key)):
            subprocess.run([SERVER_PYTHON, FTP_SERVER, "--make-cert", cert, key], check=True,
                           stdout=subprocess.DEVNULL)
        return cert, key

    def whole_update(self, count, size, size_label, limit, signed=False, https=False, flush_share=None):
        """The updater against the baseline script; with flush_share, the
        flushes may also take at most that share of the updater's run."""
        names = ["FILE%03d.DAT" % i for i in range(count)]
        source, home = self.release("%dx%s" % (count, size_label), [(n, size) for n in names], signed)
        login_log = os.path.join(self.work, "logins")
        tls = self.certificate() if https else None
        with FtpServer(home, self.user, self.password, login_log=None if https else login_log,
                       https=tls) as server:
            template = self.program_template("%dx%s" % (count, size_label), [(n, size) for n in names], server,
                                             signed)
            names_file = os.path.join(self.work, "names")
            with open(names_file, "w") as out:
                out.write("".join(n + "\n" for n in names))
            program = os.path.join(self.work, "program")
            baseline = os.path.join(self.work, "baseline")
            curl_config = os.path.join(self.work, "curl.conf")
            with open(curl_config, "w") as out:
                out.write('user = "%s:%s"\n' % (self.user, self.password))
                if https:
                    out.write('cacert = "%s"\n' % tls[0])
                for n in names:
                    out.write('url = "%s://127.0.0.1:%d/qv_1/%s.zip"\noutput = "%s/staging/%s.zip"\n'
                              % ("https" if https else "ftp", server.port, n.lower(), baseline, n))
            os.chmod(curl_config, 0o600)

            ratios, ours, theirs, logins = [], [], [], set()
            for run in range(self.runs + 1):
                self.fresh_copy(template, program)
                logins_before = server.logins()
                our_time = self.run_updater(program)[0]
                updater_logins = server.logins() - logins_before

                self.fresh_copy(template, baseline)
                logins_before = server.logins()
                with open(os.path.join(self.work, "baseline.err"), "w") as err:
                    result = self.timed([BASELINE, curl_config, baseline, names_file], stderr=err)
                if result[3] != 0:
                    sys.exit("bench: the baseline script failed: " + open(err.name).read().strip()[-2000:])
                baseline_logins = server.logins() - logins_before
                logins.add(updater_logins)
                if run == 0:
                    # The warm-up checks that both did the whole work.
                    for folder in (program, baseline):
                        self.check_installed(folder, source, names)
                    if not https:
                        self.detail("logins per run: updater %d, baseline %d" % (updater_logins, baseline_logins))
                    continue
                ratios.append(our_time / result[0])
                ours.append(our_time)
                theirs.append(result[0])
            flushes, flush_seconds = self.flush_cost(template, program)
        kind = "signed" if signed else "durable"
        if https:
            kind += ", HTTPS"
        self.detail("update of %d x %s, %s: updater %.2f s, baseline %.2f s (medians of %d)" % (
            count, size_label, kind, statistics.median(ours), statistics.median(theirs), self.runs))
        share = flush_seconds / statistics.median(ours)
        self.detail("the flushes that make it durable: %d calls, %.3f s, %.0f %% of the updater's run "
                    "(strace -T, one more run)" % (flushes, flush_seconds, 100 * share))
        name = "update of %d x %s, %s / baseline" % (count, size_label, kind)
        ok, note = True, ""
        if not https:
            # A web server has no logins to count.
            ok, note = logins == {1}, "; one login per run"
        if flush_share is not None:
            ok = ok and share <= flush_share
            note += "; flushes <= %.0f %% of it" % (100 * flush_share)
        return Figure(name, statistics.median(ratios), limit, extra_ok=ok, note=note)

    def flush_cost(self, template, program):
        """Runs the update once more under strace and adds up the time spent in
        the calls that put data on disk."""
        strace = shutil.which("strace")
        if strace is None:
            return 0, 0.0
        self.fresh_copy(template, program)
        trace = os.path.join(self.work, "flush.trace")
        with open(os.devnull, "w") as quiet:
            subprocess.run([strace, "-f", "-qq", "-T", "-o", trace, "-e", "trace=fsync,fdatasync,syncfs,sync",
                            os.path.join(program, "updater"), "--unattended"], env=self.quiet_env(),
                           stdout=quiet, stderr=quiet, check=True)
        calls, seconds = 0, 0.0
        for line in open(trace):
            match = re.search(r"<([0-9.]+)>\s*$", line)
            if match:
                calls += 1
                seconds += float(match.group(1))
        return calls, seconds

    @staticmethod
    def check_installed(folder, source, names):
        for n in names:
            if not filecmp.cmp(os.path.join(folder, n), os.path.join(source, n), shallow=False):
                sys.exit("bench: %s in %s is not the new version" % (n, folder))
            if not os.path.exists(os.path.join(folder, "backup", n)):
                sys.exit("bench: %s has no backup in %s" % (n, folder))

    def quiet_wait(self):
        # The server sends at most RATE bytes a second, in bursts; this file
        # takes it about ten seconds.
        size, rate = 1000 * 1000, 80 * 1000
        _, home = self.release("throttled", [("SLOW.BIN", size)])
        shares, walls = [], []
        with FtpServer(home, self.user, self.password, throttle=rate) as server:
            template = self.program_template("throttled", [], server)
            program = os.path.join(self.work, "program")
            for run in range(self.runs + 1):
                self.fresh_copy(template, program)
                wall, cpu = self.transfer_cpu(program, "SLOW.BIN")
                if run == 0:
                    continue
                shares.append(100.0 * cpu / wall)
                walls.append(wall)
        self.detail("throttled transfer: %.1f s (median of %d)" % (statistics.median(walls), self.runs))
        return Figure("CPU share while a throttled transfer runs", statistics.median(shares), 2.0, unit=" %")

    def transfer_cpu(self, folder, name):
        """Runs the updater and measures the transfer of `name` alone: from the
        progress line that announces its download to the next progress line.
        Returns (wall seconds, CPU seconds of the updater in between)."""
        process = subprocess.Popen([os.path.join(folder, "updater"), "--unattended"], env=self.quiet_env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        start = end = None
        for line in process.stderr:
            if not line.startswith("progress: "):
                continue
            now = (time.monotonic(), cpu_seconds(process.pid))
            if start is None and line.strip() == "progress: Pobieram plik " + name:
                start = now
            elif start is not None and end is None:
                end = now
        if process.wait() != 0 or start is None or end is None:
            sys.exit("bench: the throttled update failed (exit %d)" % process.returncode)
        return end[0] - start[0], end[1] - start[1]

    # ---- a broken download continued -------------------------------------

    def resumed(self):
        """A 64 MiB archive whose data connection the server closes at half:
        what the server sends after the drop, against one whole fetch of the
        same archive (the baseline, without a drop, in the same run)."""
        size = 64 * MIB
        name = "RESUME.BIN"
        _, home = self.release("resume-64MiB", [(name, size)])
        archive = "%s.zip" % name.lower()
        program = os.path.join(self.work, "program")
        again, totals, wholes = [], [], []
        for run in range(self.runs + 1):
            sent = {}
            for label, cut in (("whole", None), ("cut", size // 2)):
                log = os.path.join(self.work, "transfers-" + label)
                with FtpServer(home, self.user, self.password, cut_at=cut, transfer_log=log) as server:
                    template = self.program_template("resume", [(name, MIB)], server)
                    self.fresh_copy(template, program)
                    self.run_updater(program)
                # Read once the server has ended: every line is written.
                sent[label] = server.files_sent(archive)
            whole = sum(bytes_sent for _, bytes_sent in sent["whole"])
            if len(sent["whole"]) != 1 or len(sent["cut"]) < 2:
                sys.exit("bench: expected one whole fetch and a cut one continued, got %s" % sent)
            after_drop = sum(bytes_sent for _, bytes_sent in sent["cut"][1:])
            if run == 0:
                self.detail("fetches of the cut archive (offset, bytes): %s" % sent["cut"])
                continue
            again.append(after_drop / whole)
            totals.append(sum(bytes_sent for _, bytes_sent in sent["cut"]) / whole)
            wholes.append(whole)
        self.detail("archive %.1f MiB; after the drop the server sent %.3f of it again, %.3f in all "
                    "(medians of %d)" % (statistics.median(wholes) / MIB, statistics.median(again),
                                         statistics.median(totals), self.runs))
        return Figure("64 MiB archive dropped at half: fetched again / its size", statistics.median(again), 0.55)

    def memory(self):
        peaks = {}
        for label, size in (("1GiB", GIB), ("1MiB", MIB)):
            _, home = self.release("one-" + label, [("BIG.BIN" if size == GIB else "SMALL.BIN", size)])
            with FtpServer(home, self.user, self.password) as server:
                template = self.program_template("rss-" + label, [], server)
                program = os.path.join(self.work, "program")
                values = []
                for run in range(self.runs + 1):
                    self.fresh_copy(template, program)
                    values.append(self.run_updater(program)[2])
                peaks[label] = statistics.median(values[1:])
        big, small = peaks["1GiB"] / 1024.0, peaks["1MiB"] / 1024.0
        self.detail("peak RSS: 1 GiB update %.1f MiB, 1 MiB update %.1f MiB (medians of %d)" % (
            big, small, self.runs))
        return Figure("peak RSS of a 1 GiB update / a 1 MiB update", big / small, 1.2,
                      extra_ok=max(big, small) < 64, note="; both < 64 MiB")

    def startup(self):
        folder = os.path.join(self.work, "startup")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        subprocess.run([self.make_pe, os.path.join(folder, "klient.exe"), CLIENT_VERSION], check=True,
                       stdout=subprocess.DEVNULL)
        probe = os.path.join(folder, "startup_probe")
        shutil.copy2(self.startup_probe, probe)
        self.write_settings(folder, None)
        env = self.quiet_env()
        env["QT_QPA_PLATFORM"] = "offscreen"
        times = []
        for run in range(2 * self.runs + 1):
            start = time.monotonic_ns()
            done = subprocess.run([probe], env=env, capture_output=True, text=True)
            if done.returncode != 0 or not done.stdout.strip():
                sys.exit("bench: the start-up probe failed: %s" % done.stderr.strip())
            if run > 0:
                times.append((int(done.stdout.split()[0]) - start) / 1e6)
        self.detail("start-up: fastest %.0f ms, slowest %.0f ms of %d" % (min(times), max(times), len(times)))
        return Figure("start-up to the window shown (offscreen)", statistics.median(times), 150, unit=" ms",
                      digits=0)


def cpu_seconds(pid):
    """The CPU time all threads of a running process have used so far."""
    total = 0
    task_folder = "/proc/%d/task" % pid
    for task in os.listdir(task_folder):
        with open(os.path.join(task_folder, task, "schedstat")) as stat:
            total += int(stat.read().split()[0])
    return total / 1e9


class FtpServer:
    """The test FTP server on a free loopback port, for one home folder; with
    https = (certificate, key) the test web server over HTTPS instead."""

    def __init__(self, home, user, password, throttle=0, login_log=None, https=None, cut_at=None,
                 transfer_log=None):
        self.home = home
        self.user = user
        self.password = password
        self.throttle = throttle
        self.login_log = login_log
        self.https = https
        self.certificate = https[0] if https else None
        self.cut_at = cut_at
        self.transfer_log = transfer_log
        self.process = None
        self.port = None

    def __enter__(self):
        command = [SERVER_PYTHON, FTP_SERVER, "--home", self.home, "--user", self.user, "--password",
                   self.password, "--port", "0"]
        if self.https:
            command += ["--https", "--tls", self.https[0], self.https[1]]
        if self.throttle:
            command += ["--throttle", str(self.throttle)]
        if self.login_log:
            open(self.login_log, "w").close()
            command += ["--login-log", self.login_log]
        if self.cut_at is not None:
            command += ["--cut-at", str(self.cut_at)]
        if self.transfer_log:
            open(self.transfer_log, "w").close()
            command += ["--transfer-log", self.transfer_log]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.strip():
            self.process.kill()
            sys.exit("bench: the FTP server did not start")
        self.port = int(line)
        return self

    def logins(self):
        if not self.login_log:
            return 0
        with open(self.login_log) as log:
            return sum(1 for _ in log)

    def files_sent(self, name):
        """(restart offset, bytes sent) of every fetch of `name` so far."""
        fetches = []
        with open(self.transfer_log) as log:
            for line in log:
                path, rest, sent, _ = line.split()
                if path.endswith("/" + name):
                    fetches.append((int(rest), int(sent)))
        return fetches

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


FIGURES = ["checksum", "update-2MiB", "update-2MiB-signed", "update-2MiB-https", "update-4KiB", "quiet", "memory",
           "startup", "resume"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the bench build folder")
    parser.add_argument("--prefix", required=True, help="where the product is installed")
    parser.add_argument("--runs", type=int, default=5, help="measured runs after the warm-up (at least 5)")
    parser.add_argument("--only", action="append", choices=FIGURES, help="run only these benchmarks")
    parser.add_argument("--record", metavar="FILE", help="write the figures to FILE (Markdown)")
    args = parser.parse_args()
    if args.runs < 5:
        parser.error("--runs must be at least 5")
    bench = Bench(args)
    chosen = args.only or FIGURES
    actions = {
        "checksum": bench.checksum,
        "update-2MiB": lambda: bench.whole_update(100, 2 * MIB, "2 MiB", 0.6, flush_share=0.2),
        "update-2MiB-signed": lambda: bench.whole_update(100, 2 * MIB, "2 MiB", 1.1, signed=True),
        "update-2MiB-https": lambda: bench.whole_update(100, 2 * MIB, "2 MiB", 1.1, https=True),
        "update-4KiB": lambda: bench.whole_update(100, 4 * KIB, "4 KiB", 1.2),
        "quiet": bench.quiet_wait,
        "memory": bench.memory,
        "startup": bench.startup,
        "resume": bench.resumed,
    }
    figures = []
    started = time.monotonic()
    for name in FIGURES:
        if name in chosen:
            figure = actions[name]()
            figures.append(figure)
            print(figure.line(), flush=True)
    elapsed = time.monotonic() - started
    print("(%d figures in %.0f s)" % (len(figures), elapsed))
    if args.record:
        record(args.record, figures, bench.details, args.runs)
    return 0 if all(f.ok for f in figures) else 1


def record(path, figures, details, runs):
    model = ""
    for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
        if line.startswith("Model name"):
            model = line.split(":", 1)[1].strip()
    with open(path, "w") as out:
        out.write("# Benchmark results\n\n")
        out.write("Run `bench/run` (about four minutes on two cores; `bench/run --help` for options). It builds\n"
                  "the product in `build/bench` (Release), installs it under `build/bench/prefix` and measures\n"
                  "the installed `updater` and `mkrelease` against baselines in the same run. These figures\n"
                  "were written by `bench/run --record`.\n\n")
        out.write("- Date: %s\n" % datetime.date.today().isoformat())
        nproc = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
        flags = set()
        for line in open("/proc/cpuinfo"):
            if line.startswith("flags"):
                flags = set(line.split(":", 1)[1].split())
                break
        vectors = ", ".join(name for flag, name in (("avx2", "AVX2"), ("avx512bw", "AVX-512BW")) if flag in flags)
        out.write("- Machine: %s CPUs (`nproc`), %s (%s)\n" % (nproc, model, vectors or "no AVX2"))
        out.write("- Runs: a warm-up, then %d measured runs per figure; medians\n\n" % runs)
        out.write("```\n")
        for figure in figures:
            out.write(figure.line() + "\n")
        out.write("```\n\nDetails:\n\n")
        for text in details:
            out.write("- %s\n" % text)


if __name__ == "__main__":
    sys.exit(main())
