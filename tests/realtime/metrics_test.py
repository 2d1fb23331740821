"""The room server's /metrics page under load, read by Prometheus's own text-format parser.

Usage: metrics_test.py ZORVANES_REALTIME ZORVANES_LOADGEN
Checks that every family parses with its type, that the figures follow the load (peers while
clients are connected, messages and relays growing), and that scrapers that never send a
request hold neither the page nor the server.
"""
import os
import secrets
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from prometheus_client.parser import text_string_to_metric_families

EXPECTED = {
    "zorvanes_realtime_peers": "gauge",
    "zorvanes_realtime_rooms": "gauge",
    "zorvanes_realtime_messages_received": "counter",
    "zorvanes_realtime_received_bytes": "counter",
    "zorvanes_realtime_messages_sent": "counter",
    "zorvanes_realtime_streams_relayed": "counter",
    "zorvanes_realtime_refusals": "counter",
    "zorvanes_realtime_refused": "counter",
    "zorvanes_realtime_stored_bytes": "gauge",
    "zorvanes_realtime_datagrams": "counter",
    "zorvanes_realtime_datagrams_filtered": "counter",
    "process_cpu_seconds": "counter",
    "process_resident_memory_bytes": "gauge",
}


def fail(message):
    print("metrics_test: " + message, file=sys.stderr)
    sys.exit(1)


def scrape(port):
    with urllib.request.urlopen("http://127.0.0.1:%d/metrics" % port, timeout=5) as reply:
        if reply.status != 200:
            fail("/metrics answered %d" % reply.status)
        if not reply.headers.get("Content-Type", "").startswith("text/plain; version=0.0.4"):
            fail("/metrics has content type %r" % reply.headers.get("Content-Type"))
        text = reply.read().decode()
    families = {f.name: f for f in text_string_to_metric_families(text)}
    for name, kind in EXPECTED.items():
        if name not in families:
            fail("no family %s in:\n%s" % (name, text))
        if families[name].type != kind:
            fail("%s is a %s, not a %s" % (name, families[name].type, kind))
    return families


def value(families, name, **labels):
    for sample in families[name].samples:
        if all(sample.labels.get(k) == v for k, v in labels.items()):
            return sample.value
    fail("no sample of %s with %s" % (name, labels))


def main():
    server_exe, loadgen_exe = sys.argv[1], sys.argv[2]
    load = None
    work = tempfile.mkdtemp(prefix="zv-metrics-")
    key_file = os.path.join(work, "test.key")
    with open(key_file, "w") as f:
        f.write(secrets.token_hex(32) + "\n")
    server = subprocess.Popen([server_exe, "--listen", "127.0.0.1:0", "--metrics-listen", "127.0.0.1:0",
                               "--server-key-file", key_file, "--game-version", "zv-loadgen", "--run-for", "60"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        listening = server.stdout.readline().split()
        metrics_line = server.stdout.readline().split()
        if not listening or listening[0] != "listening" or metrics_line[:3] != ["metrics", "on", "port"]:
            fail("unexpected start lines %r %r" % (listening, metrics_line))
        address, port = listening[1], int(metrics_line[3])

        idle = scrape(port)
        if value(idle, "zorvanes_realtime_peers") != 0:
            fail("peers before any client: %s" % value(idle, "zorvanes_realtime_peers"))

        # Silent connections beyond the endpoint's limit: the page still answers (a loop that
        # waited on them would let the scrape's own time-out fail the test).
        silent = [socket.create_connection(("127.0.0.1", port)) for _ in range(24)]
        started = time.monotonic()
        scrape(port)
        waited = time.monotonic() - started
        for s in silent:
            s.close()

        load = subprocess.Popen([loadgen_exe, "--server", address, "--server-key-file", key_file,
                                 "--clients", "32", "--room-size", "4",
                                 "--warmup", "1", "--seconds", "3"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        peak = 0
        busy = None
        deadline = time.monotonic() + 30
        while load.poll() is None and time.monotonic() < deadline:
            busy = scrape(port)
            peak = max(peak, value(busy, "zorvanes_realtime_peers"))
            time.sleep(0.3)
        load.wait(timeout=30)
        after = scrape(port)

        if peak < 32:
            fail("peers seen during the load: at most %d of 32" % peak)
        for name in ("zorvanes_realtime_messages_received", "zorvanes_realtime_streams_relayed",
                     "zorvanes_realtime_datagrams", "zorvanes_realtime_messages_sent"):
            if not value(after, name) > value(idle, name):
                fail("%s did not grow under load (%s then %s)" % (name, value(idle, name), value(after, name)))
        if value(busy, "zorvanes_realtime_rooms") < 8:
            fail("rooms during the load: %s of 8" % value(busy, "zorvanes_realtime_rooms"))
        print("metrics_test: peak %d peers, %d messages received, %d relayed, scrape beside 24 silent "
              "connections %.3f s" % (peak, value(after, "zorvanes_realtime_messages_received"),
                                      value(after, "zorvanes_realtime_streams_relayed"), waited))
    finally:
        # A load that did not finish in time must not outlive the test.
        if load is not None and load.poll() is None:
            load.kill()
            load.wait(timeout=10)
        server.terminate()
        server.wait(timeout=10)
        os.remove(key_file)
        os.rmdir(work)


if __name__ == "__main__":
    main()
