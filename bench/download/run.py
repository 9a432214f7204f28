#!/usr/bin/env python3
"""Downloads the same files from a local HTTP server with curl and with the
application's downloader (qalmor-download-bench), in the same run, and prints
throughput and peak memory of each, cold (the first download of a fresh
process) and warm (a second download of the same file in the same process).

Usage: bench/download/run.py [--build build] [--sizes 5,20,200] [--rounds 5]
                             [--tool PATH] [--realtime]
       bench/download/run.py --resume 200   (bytes sent to finish a 200 MB book cut at 90 %)

The server is started here on 127.0.0.1 and serves each file with sendfile(),
so that neither client waits on it. Peak memory of the children comes from
GNU time (/usr/bin/time, Debian package "time")."""

import argparse
import http.server
import json
import os
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading


class SendfileHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def do_GET(self):
        path = os.path.join(self.root, os.path.basename(self.path))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", "application/pdf")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as f:
            self.connection.sendfile(f)

    def log_message(self, *args):
        pass


class RangeHandler(http.server.BaseHTTPRequestHandler):
    """Serves files with an ETag, honours Range with If-Range, cuts the first whole
    transfer of a file at `cut_fraction`, and counts the body bytes it sends."""
    protocol_version = "HTTP/1.1"
    root = "."
    cut_fraction = 0.9
    cut_done = set()
    sent = []  # (status, body bytes) per request

    def do_GET(self):
        path = os.path.join(self.root, os.path.basename(self.path))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        size = os.path.getsize(path)
        etag = '"%d-%d"' % (size, int(os.path.getmtime(path)))
        start, status = 0, 200
        rng = self.headers.get("Range", "")
        if rng.startswith("bytes=") and self.headers.get("If-Range", etag) == etag:
            start = int(rng[6:].split("-")[0])
            status = 206
        length = size - start
        cut = status == 200 and path not in RangeHandler.cut_done
        if cut:
            RangeHandler.cut_done.add(path)
            length = int(size * RangeHandler.cut_fraction)
        self.send_response(status)
        self.send_header("Content-Type", "application/pdf")
        self.send_header("ETag", etag)
        self.send_header("Content-Length", str(size - start))
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as f:
            self.connection.sendfile(f, offset=start, count=length)
        RangeHandler.sent.append((status, length))
        if cut:
            self.close_connection = True
            self.connection.shutdown(2)

    def log_message(self, *args):
        pass


def resume_figure(tool, size_mb, tmp):
    """Bytes the server sends to finish a file of size_mb cut at 90 %."""
    served = os.path.join(tmp, "resume-served")
    os.makedirs(served, exist_ok=True)
    name = "book-%d.pdf" % size_mb
    with open(os.path.join(served, name), "wb") as f:
        f.write(b"%PDF-1.7\n")
        chunk = os.urandom(1 << 20)
        for _ in range(size_mb):
            f.write(chunk)
    size = os.path.getsize(os.path.join(served, name))
    RangeHandler.root = served
    server = Server(("127.0.0.1", 0), RangeHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/%s" % (server.server_address[1], name)
    target = os.path.join(tmp, "resumed.pdf")
    proc = subprocess.run([tool, "--resume", url, target], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    server.shutdown()
    if proc.returncode != 0:
        sys.exit("resume failed: %s %s" % (proc.stdout.decode(), proc.stderr.decode()))
    report = json.loads(proc.stdout.decode())
    with open(target, "rb") as a, open(os.path.join(served, name), "rb") as b:
        identical = a.read() == b.read()
    after_cut = sum(n for _, n in RangeHandler.sent[1:])
    remaining = size - int(size * RangeHandler.cut_fraction)
    print("Resume of a %d MB book cut at 90 %%: the server sent %d bytes after the cut (%s), "
          "the remaining 10 %% is %d bytes; goal <= %d (remaining + 1 MiB): %s; file identical: %s."
          % (size_mb, after_cut, ", ".join("%d" % s for s, _ in RangeHandler.sent[1:]), remaining,
             remaining + (1 << 20), "met" if after_cut <= remaining + (1 << 20) else "NOT met",
             "yes" if identical else "NO"))
    os.remove(target)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def run_child(argv, tmp):
    """Runs argv under GNU time; returns (cold transfer seconds, warm transfer
    seconds or None, peak RSS in KiB).
    GNU time is a small C program, so the peak it reports is the child's own
    (a child forked from Python would count Python's pages too)."""
    report = os.path.join(tmp, "time.txt")
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        sys.exit("%s failed: %s" % (argv[0], proc.stderr.decode()))
    with open(report) as f:
        peak_kib = int(f.read().split()[-1])
    # The transfer time each client measures itself, without process start-up.
    out = proc.stdout.decode()
    if out.startswith("{"):
        report = json.loads(out)
        return report["seconds"], report.get("warm_seconds"), peak_kib
    # curl: one time_total line per transfer.
    times = [float(line) for line in out.split()]
    return times[0], times[1] if len(times) > 1 else None, peak_kib


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def rate(size_mb, seconds):
    return size_mb / seconds if seconds else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="5,20,200", help="file sizes in MB")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--tool", help="another build of qalmor-download-bench (an older one "
                        "prints no warm figure)")
    parser.add_argument("--resume", type=int, metavar="MB",
                        help="only the resume figure: bytes sent to finish a book of MB cut at 90 %%")
    parser.add_argument("--realtime", action="store_true",
                        help="run server and clients at real-time priority (chrt -f 50, needs "
                        "root): on a machine busy with other work the figures then show the "
                        "clients rather than the scheduler")
    args = parser.parse_args()
    tool = args.tool or os.path.join(args.build, "bench", "download", "qalmor-download-bench")
    prefix = ["chrt", "-f", "50"] if args.realtime else []
    if args.realtime:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(50))
    if not os.access(tool, os.X_OK):
        sys.exit("build qalmor-download-bench first: cmake --build %s" % args.build)

    if args.resume:
        print("Load average at the start: %s" % load_average())
        with tempfile.TemporaryDirectory() as tmp:
            resume_figure(tool, args.resume, tmp)
        print("Load average at the end: %s" % load_average())
        return

    with tempfile.TemporaryDirectory() as tmp:
        served = os.path.join(tmp, "served")
        out = os.path.join(tmp, "out")
        os.mkdir(served)
        os.mkdir(out)
        SendfileHandler.root = served
        server = Server(("127.0.0.1", 0), SendfileHandler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]

        print("Median of %d rounds; MB/s from each client's own transfer time; load average "
              "%s at the start%s." % (args.rounds, load_average(),
                                      ", real-time priority" if args.realtime else ""))
        print()
        print("| Size | curl cold MB/s | qalmor cold MB/s | cold ratio | curl warm MB/s | "
              "qalmor warm MB/s | warm ratio | curl peak RSS | qalmor peak RSS |")
        print("|---|---|---|---|---|---|---|---|---|")
        for size_mb in [int(s) for s in args.sizes.split(",")]:
            name = "book-%d.pdf" % size_mb
            with open(os.path.join(served, name), "wb") as f:
                chunk = os.urandom(1 << 20)
                for _ in range(size_mb):
                    f.write(chunk)
            url = "http://127.0.0.1:%d/%s" % (port, name)
            size = size_mb * (1 << 20)
            results = {"curl": [], "qalmor": []}
            for round_index in range(args.rounds):
                # Alternate the order so that neither always finds a warm cache.
                order = ("curl", "qalmor") if round_index % 2 == 0 else ("qalmor", "curl")
                for who in order:
                    target = os.path.join(out, who + ".pdf")
                    if who == "curl":
                        # Two transfers in one process: the second reuses the connection, as the
                        # downloader's second download does.
                        second = os.path.join(out, "curl-warm.pdf")
                        argv = ["curl", "-sS", "--fail", "-w", "%{time_total}\n",
                                "-o", target, url, "-o", second, url]
                    else:
                        argv = [tool, url, target]
                    cold, warm, rss = run_child(prefix + argv, tmp)
                    written = [target] + ([second] if who == "curl" else [])
                    for path in written:
                        if os.path.getsize(path) != size:
                            sys.exit("%s wrote %d bytes, expected %d" % (who, os.path.getsize(path), size))
                        os.remove(path)
                    results[who].append((rate(size_mb, cold), rate(size_mb, warm), rss))
            row = {}
            for who in ("curl", "qalmor"):
                row[who] = (statistics.median(c for c, _, _ in results[who]),
                            statistics.median(w for _, w, _ in results[who]),
                            max(m for _, _, m in results[who]))
            (curl_cold, curl_warm, curl_rss), (ours_cold, ours_warm, ours_rss) = row["curl"], row["qalmor"]
            print("| %d MB | %.0f | %.0f | %.2f | %.0f | %.0f | %.2f | %.1f MB | %.1f MB |" % (
                size_mb, curl_cold, ours_cold, ours_cold / curl_cold, curl_warm, ours_warm,
                ours_warm / curl_warm, curl_rss / 1024, ours_rss / 1024))
            os.remove(os.path.join(served, name))
        server.shutdown()
        print()
        print("Load average at the end: %s" % load_average())


if __name__ == "__main__":
    main()
