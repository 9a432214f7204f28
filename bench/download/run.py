#!/usr/bin/env python3
"""Downloads the same files from a local HTTP server with curl and with the
application's downloader (qalmor-download-bench), in the same run, and prints
throughput and peak memory of each.

Usage: bench/download/run.py [--build build] [--sizes 20,200] [--rounds 3]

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
import time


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


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def run_child(argv, tmp):
    """Runs argv under GNU time; returns (transfer seconds, wall seconds, peak
    RSS in KiB).
    GNU time is a small C program, so the peak it reports is the child's own
    (a child forked from Python would count Python's pages too)."""
    report = os.path.join(tmp, "time.txt")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("%s failed: %s" % (argv[0], proc.stderr.decode()))
    with open(report) as f:
        peak_kib = int(f.read().split()[-1])
    # The transfer time each client measures itself, without process start-up.
    out = proc.stdout.decode()
    if out.startswith("{"):
        seconds = json.loads(out)["seconds"]
    else:
        seconds = float(out.strip())
    return seconds, wall, peak_kib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="20,200", help="file sizes in MB")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    tool = os.path.join(args.build, "bench", "download", "qalmor-download-bench")
    if not os.access(tool, os.X_OK):
        sys.exit("build qalmor-download-bench first: cmake --build %s" % args.build)

    with tempfile.TemporaryDirectory() as tmp:
        served = os.path.join(tmp, "served")
        out = os.path.join(tmp, "out")
        os.mkdir(served)
        os.mkdir(out)
        SendfileHandler.root = served
        server = Server(("127.0.0.1", 0), SendfileHandler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]

        print("Median of %d rounds; MB/s from each client's own transfer time." % args.rounds)
        print()
        print("| Size | curl MB/s | qalmor MB/s | ratio | curl peak RSS | qalmor peak RSS |")
        print("|---|---|---|---|---|---|")
        for size_mb in [int(s) for s in args.sizes.split(",")]:
            name = "book-%d.pdf" % size_mb
            with open(os.path.join(served, name), "wb") as f:
                chunk = os.urandom(1 << 20)
                for _ in range(size_mb):
                    f.write(chunk)
            url = "http://127.0.0.1:%d/%s" % (port, name)
            size = size_mb * (1 << 20)
            results = {"curl": [], "qalmor": []}
            for _ in range(args.rounds):
                # Alternate the order so that neither always finds a warm cache.
                for who in ("curl", "qalmor"):
                    target = os.path.join(out, who + ".pdf")
                    if who == "curl":
                        argv = ["curl", "-sS", "--fail", "-o", target, "-w", "%{time_total}", url]
                    else:
                        argv = [tool, url, target]
                    seconds, wall, rss = run_child(argv, tmp)
                    if os.path.getsize(target) != size:
                        sys.exit("%s wrote %d bytes, expected %d" % (who, os.path.getsize(target), size))
                    os.remove(target)
                    results[who].append((size / (1 << 20) / seconds, rss, wall))
            curl_rate = statistics.median(r for r, _, _ in results["curl"])
            ours_rate = statistics.median(r for r, _, _ in results["qalmor"])
            curl_rss = max(m for _, m, _ in results["curl"])
            ours_rss = max(m for _, m, _ in results["qalmor"])
            print("| %d MB | %.0f | %.0f | %.2f | %.1f MB | %.1f MB |" % (
                size_mb, curl_rate, ours_rate, ours_rate / curl_rate, curl_rss / 1024, ours_rss / 1024))
            os.remove(os.path.join(served, name))
        server.shutdown()


if __name__ == "__main__":
    main()
