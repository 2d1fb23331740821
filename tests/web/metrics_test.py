"""The web backend's /metrics page, read by Prometheus's own text-format parser: every answer
is counted under its endpoint and status, and timed, refusals included.

Usage: metrics_test.py ZORVANES_WEB
"""
import os
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

from prometheus_client.parser import text_string_to_metric_families


def fail(message):
    print("web metrics_test: " + message, file=sys.stderr)
    sys.exit(1)


def get(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as reply:
            return reply.status, reply.read().decode(), reply.headers
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode(), e.headers


def families(base):
    status, text, headers = get(base + "/metrics")
    if status != 200 or not headers.get("Content-Type", "").startswith("text/plain; version=0.0.4"):
        fail("/metrics answered %d with %r" % (status, headers.get("Content-Type")))
    return {f.name: f for f in text_string_to_metric_families(text)}


def sample(fams, family, name, **labels):
    for s in fams[family].samples:
        if s.name == name and all(s.labels.get(k) == v for k, v in labels.items()):
            return s.value
    return 0


def main():
    work = tempfile.mkdtemp(prefix="zv-web-metrics-")
    server = subprocess.Popen([sys.argv[1], "--listen", "127.0.0.1:0", "--db", "sqlite:" + work + "/web.db",
                               "--pwhash-cost", "min"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline().split()
        if line[:2] != ["listening", "on"]:
            fail("unexpected start line %r" % line)
        base = line[2]
        services = base + "/Zorvanes/WebServices/"
        for _ in range(3):
            get(services + "CurrentVersion.php?Platform=Android")
        get(services + "UserDetails.php")            # no UserID: the endpoint's own text
        get(services + "UserDetails.php?UserID=5")   # no session: 403
        get(services + "NoSuchFile.php")             # 404
        get(base + "/healthz")

        fams = families(base)
        for name, kind in {"zorvanes_web_requests": "counter", "zorvanes_web_request_duration_seconds": "histogram",
                           "zorvanes_web_open_connections": "gauge", "zorvanes_web_queued_requests": "gauge"}.items():
            if name not in fams or fams[name].type != kind:
                fail("family %s missing or not a %s" % (name, kind))
        expected = [("CurrentVersion.php", "200", 3), ("UserDetails.php", "200", 1), ("UserDetails.php", "403", 1),
                    ("other", "404", 1)]
        for endpoint, code, n in expected:
            got = sample(fams, "zorvanes_web_requests", "zorvanes_web_requests_total", endpoint=endpoint, code=code)
            if got != n:
                fail("%s %s counted %s times, not %d" % (endpoint, code, got, n))
        # The histogram saw every request the counter saw, and its buckets only grow.
        for endpoint in ("CurrentVersion.php", "UserDetails.php"):
            count = sample(fams, "zorvanes_web_request_duration_seconds", "zorvanes_web_request_duration_seconds_count",
                           endpoint=endpoint)
            total = sum(s.value for s in fams["zorvanes_web_requests"].samples if s.labels.get("endpoint") == endpoint)
            if count != total:
                fail("%s: %s timed, %s counted" % (endpoint, count, total))
            buckets = [s.value for s in fams["zorvanes_web_request_duration_seconds"].samples
                       if s.name.endswith("_bucket") and s.labels.get("endpoint") == endpoint]
            if buckets != sorted(buckets) or buckets[-1] != count:
                fail("%s: buckets %r do not add up to %s" % (endpoint, buckets, count))
        lanes = {s.labels["lane"] for s in fams["zorvanes_web_queued_requests"].samples}
        if lanes != {"reads", "changes", "logins", "signups"}:
            fail("lanes %r" % lanes)
        print("web metrics_test: %d families, CurrentVersion counted 3, refusals by status counted" % len(fams))
    finally:
        server.terminate()
        server.wait(timeout=10)
        for f in os.listdir(work):
            os.remove(os.path.join(work, f))
        os.rmdir(work)


if __name__ == "__main__":
    main()
