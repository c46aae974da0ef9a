#!/usr/bin/env python3
"""Medians, ratios and goals from one `make bench` run.

Reads the JSON that Google Benchmark wrote for each benchmark program and
the program measurement, and prints the tables BENCHMARKS.md quotes. Each
ratio divides two medians of the same run. Parsing and showing are compared
on CPU time (one thread, least disturbed by other work on a shared
machine); refreshing on wall time, since it is mostly waiting.
"""
import json
import os
import re
import sys


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
        out[name] = {"cpu": b["cpu_time"] * scale, "real": b["real_time"] * scale,
                     "counters": {k: v for k, v in b.items() if k.startswith("paints")}}
    return out, data.get("context", {})


def counters(path):
    """Median of every counter per benchmark, from the median aggregates."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    skip = {"name", "run_name", "run_type", "aggregate_name", "aggregate_unit", "family_index",
            "per_family_instance_index", "repetitions", "threads", "iterations", "real_time",
            "cpu_time", "time_unit", "repetition_index"}
    for b in data["benchmarks"]:
        name = b["run_name"].split("/iterations:")[0]
        if b.get("error_occurred"):
            out.setdefault(name, {})["error"] = b.get("error_message", "error")
            continue
        if b.get("aggregate_name") != "median":
            continue
        out.setdefault(name, {}).update({k: v for k, v in b.items() if k not in skip})
    return out


def verdict(ok):
    return "met" if ok else "NOT met"


def parse_report(m):
    print("1. Parsing (CPU time, median, microseconds)")
    shapes = ["realistic", "tiny_cells", "long_preamble"]
    print(f"{'reply (64000 bytes)':<16}{'ParsePage':>11}{'front-cut':>11}{'libxml2 tree':>14}{'libxml2 SAX':>13}"
          f"{'x front-cut':>13}{'x tree':>9}{'x SAX':>8}")
    r = {}
    for s in shapes:
        p = m[f"ParsePage/{s}/64000"]["cpu"]
        f = m[f"FrontCut/{s}/64000"]["cpu"]
        t = m[f"LibXml2Tree/{s}/64000"]["cpu"]
        x = m[f"LibXml2Sax/{s}/64000"]["cpu"]
        r[s] = (f / p, t / p, x / p)
        print(f"{s:<16}{p:>11.1f}{f:>11.1f}{t:>14.1f}{x:>13.1f}{f / p:>12.1f}x{t / p:>8.1f}x{x / p:>7.1f}x")
    print("\nParsePage by reply size (ns per byte; flat = linear)")
    print(f"{'reply':<16}" + "".join(f"{n:>9}" for n in (8000, 16000, 32000, 64000)))
    lin = {}
    for s in shapes:
        per = [m[f"ParsePage/{s}/{n}"]["cpu"] * 1000 / n for n in (8000, 16000, 32000, 64000)]
        # Linear or better: the cost per byte must not grow with the size
        # (a table after a long preamble costs the same at every size, so
        # its cost per byte falls).
        lin[s] = per[-1] / per[0]
        print(f"{s:<16}" + "".join(f"{v:>9.2f}" for v in per))
    print("FrontCut by reply size, tiny cells (ns per byte)")
    per = [m[f"FrontCut/tiny_cells/{n}"]["cpu"] * 1000 / n for n in (8000, 16000, 32000, 64000)]
    print(f"{'tiny_cells':<16}" + "".join(f"{v:>9.2f}" for v in per))
    print("\nGoals:")
    print(f"  linear in the reply's size (ns/byte at 64000 at most 1.5x that at 8000): "
          f"{verdict(all(v <= 1.5 for v in lin.values()))} ({', '.join(f'{k} {v:.2f}x' for k, v in lin.items())})")
    print(f"  >= 20x faster than libxml2 on the realistic reply: {verdict(r['realistic'][1] >= 20)} "
          f"({r['realistic'][1]:.1f}x the tree reader; {r['realistic'][2]:.1f}x the SAX reader)")
    print(f"  >= 100x faster than front-cutting on the worst case: {verdict(r['tiny_cells'][0] >= 100)} "
          f"({r['tiny_cells'][0]:.1f}x)")


def view_report(m):
    print("\n2. Showing (CPU time, median, microseconds; each pass ends painted)")
    print(f"{'lines':>6}{'OnUpdate':>11}{'direct':>10}{'direct+empty paint':>20}{'ratio':>8}{'ratio (like-for-like)':>23}"
          f"{'paints':>8}{'direct paints':>15}")
    ok = True
    per_line = {}
    for n in (10, 300, 3000):
        o = m[f"OnUpdate/{n}"]
        d = m[f"DirectFill/{n}"]
        e = m[f"DirectFillPaintEmptied/{n}"]
        per_line[n] = o["cpu"] / n
        ok = ok and o["cpu"] <= 1.25 * d["cpu"]
        print(f"{n:>6}{o['cpu']:>11.0f}{d['cpu']:>10.0f}{e['cpu']:>20.0f}{o['cpu'] / d['cpu']:>7.2f}x"
              f"{o['cpu'] / e['cpu']:>22.2f}x{o['counters'].get('paints_per_pass', 0):>8.0f}"
              f"{d['counters'].get('paints_per_pass', 0):>15.0f}")
    print("\nGoals:")
    print(f"  at most 1.25x the direct fill: {verdict(ok)}")
    growth = per_line[3000] / per_line[300]
    print(f"  no quadratic step: {verdict(growth < 2)} (time per line at 3000 lines / at 300 lines = {growth:.2f})")


def refresh_report(m, text):
    print("\n3. Refreshing (wall time, median, microseconds; CPU time of this process beside it)")
    u = m["UpdateQuotes/50/real_time"]
    b = m["BareFetch/50/real_time"]
    print(f"UpdateQuotes {u['real']:.0f} (CPU {u['cpu']:.0f}); bare libcurl {b['real']:.0f} (CPU {b['cpu']:.0f}); "
          f"ratio {u['real'] / b['real']:.2f}x wall, {u['cpu'] / b['cpu']:.2f}x CPU")
    conn = re.search(r"^connections: .*$", text, re.M)
    if conn:
        print(conn.group(0))
    print("\nGoals:")
    print(f"  at most 1.3x the bare fetch: {verdict(u['real'] <= 1.3 * b['real'])}")
    c = re.search(r"UpdateQuotes (\d+) requests over (\d+) TCP", text)
    if c:
        print(f"  one TCP connection for the whole series: {verdict(int(c.group(2)) == 1)}"
              f" ({c.group(1)} requests, {c.group(2)} connections)")


def pooled_latency(text):
    """p50 and p99 over every request of every repetition, per case."""
    out = {}
    for m in re.finditer(r"^pooled (\S+): (\d+) requests, p50 ([\d.]+) ms, p99 ([\d.]+) ms", text, re.M):
        out[m.group(1)] = {"n": int(m.group(2)), "p50": float(m.group(3)), "p99": float(m.group(4))}
    return out


def server_report(c, pooled):
    print("\n5. The quote server under load, nginx beside it (medians)")
    targets = [t for t in ("server", "nginx", "old") if f"Latency/{t}/quiet" in c]
    for t in targets:
        for case in ("quiet", "held"):
            if f"Latency/{t}/{case}" not in c:
                continue
            m = c[f"Latency/{t}/{case}"]
            if "error" in m:
                print(f"latency {t:<7}{case:<6} {m['error']}")
                continue
            extra = ""
            if case == "held":
                extra = (f"; held {m.get('held', 0):.0f}, taken {m.get('held_taken', 0):.0f}, "
                         f"ended by the server {m.get('held_ended', 0):.0f}, over {m.get('held_s', 0):.2f} s")
            print(f"latency {t:<7}{case:<6} p50 {m.get('p50_ms', 0):.3f} ms  p99 {m.get('p99_ms', 0):.3f} ms  "
                  f"answered {m.get('answered', 0):.0f}, failed {m.get('failed', 0):.0f}{extra}")
    for name, v in pooled.items():
        print(f"pooled {name:<22} p50 {v['p50']:.3f} ms  p99 {v['p99']:.3f} ms  over {v['n']} requests")
    for t in [t for t in targets if f"Throughput/{t}/50" in c]:
        m = c[f"Throughput/{t}/50"]
        print(f"throughput {t:<7} libcurl {m.get('requests_per_s', 0):.0f} requests/s, "
              f"server CPU {m.get('server_cpu_us_per_request', 0):.1f} us/request, "
              f"clients never answered {m.get('silent_clients', 0):.0f}, failed {m.get('failed', 0):.0f}")
        a = c.get(f"ThroughputAb/{t}/50", {})
        if a:
            print(f"{'':<18}ab {a.get('requests_per_s', 0):.0f} requests/s, "
                  f"server CPU {a.get('server_cpu_us_per_request', 0):.1f} us/request")
    for t in [t for t in targets if f"Memory/{t}/idle1000" in c]:
        m = c[f"Memory/{t}/idle1000"]
        print(f"memory {t:<7} RSS fresh {m.get('rss_base_mb', 0):.1f} MB, 1000 idle {m.get('rss_idle_mb', 0):.1f} MB "
              f"(taken {m.get('idle_taken', 0):.0f}), 1000 kept alive {m.get('rss_kept_mb', 0):.1f} MB "
              f"(answered {m.get('kept_answered', 0):.0f})")
    s, n = (lambda t: c.get(f"Latency/server/{t}", {}))("held"), c.get("Latency/nginx/held", {})
    q = c.get("Latency/server/quiet", {})
    st, nt = c.get("Throughput/server/50", {}), c.get("Throughput/nginx/50", {})
    sa, na = c.get("ThroughputAb/server/50", {}), c.get("ThroughputAb/nginx/50", {})
    sm, nm = c.get("Memory/server/idle1000", {}), c.get("Memory/nginx/idle1000", {})
    ps, pn = pooled.get("Latency/server/held", {}), pooled.get("Latency/nginx/held", {})
    print("\nRatios server / nginx: "
          f"p99 held {ps.get('p99', 0) / max(pn.get('p99', 0), 1e-9):.2f}x "
          f"(medians of the repetitions {s.get('p99_ms', 0) / max(n.get('p99_ms', 0), 1e-9):.2f}x), "
          f"requests/s {st.get('requests_per_s', 0) / max(nt.get('requests_per_s', 0), 1e-9):.2f}x "
          f"(ab {sa.get('requests_per_s', 0) / max(na.get('requests_per_s', 0), 1e-9):.2f}x), "
          f"RSS with 1000 idle {sm.get('rss_idle_mb', 0) / max(nm.get('rss_idle_mb', 0), 1e-9):.2f}x")
    print("\nGoals (p99 over every request of the run; median of the repetitions' p99 in brackets):")
    p99 = pooled.get("Latency/server/held", {}).get("p99", float("inf"))
    p99q = pooled.get("Latency/server/quiet", {}).get("p99", 0)
    print(f"  p99 with held connections at most 20 ms: {verdict(p99 <= 20)} ({p99:.3f} ms; {s.get('p99_ms', 0):.3f} ms)")
    print(f"  p99 with held connections at most 2x without: {verdict(p99 <= 2 * p99q)} "
          f"({p99 / max(p99q, 1e-9):.2f}x; {s.get('p99_ms', 0) / max(q.get('p99_ms', 0), 1e-9):.2f}x)")
    print(f"  the held connections all taken and still open at the end: "
          f"{verdict(s.get('held_taken', 0) == s.get('held', -1) and s.get('held_ended', 1) == 0)}")
    o, oa = c.get("Throughput/old/50"), c.get("ThroughputAb/old/50")
    if o and oa:
        ok = st.get("requests_per_s", 0) >= o["requests_per_s"] and sa.get("requests_per_s", 0) >= oa["requests_per_s"]
        print(f"  requests/s not below the earlier engine: {verdict(ok)} "
              f"(libcurl {st.get('requests_per_s', 0) / o['requests_per_s']:.2f}x, "
              f"ab {sa.get('requests_per_s', 0) / oa['requests_per_s']:.2f}x, same run)")
    else:
        print("  requests/s not below the earlier engine: compare with its figure in BENCHMARKS.md "
              f"({st.get('requests_per_s', 0):.0f} requests/s with libcurl, "
              f"{sa.get('requests_per_s', 0):.0f} with ab now)")
    rss = max(sm.get("rss_idle_mb", 0), sm.get("rss_kept_mb", 0))
    print(f"  RSS with 1000 idle connections at most 30 MB: {verdict(0 < rss <= 30)} ({rss:.1f} MB)")


def main():
    out = sys.argv[1]
    context = None
    parse, context = medians(os.path.join(out, "parse.json"))
    view, _ = medians(os.path.join(out, "view.json"))
    refresh, _ = medians(os.path.join(out, "refresh.json"))
    print(f"Machine: {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
          f"load average at start {', '.join(f'{x:.2f}' for x in context.get('load_avg', []))}")
    parse_report(parse)
    view_report(view)
    with open(os.path.join(out, "refresh.txt")) as f:
        refresh_report(refresh, f.read())
    print("\n4. The program")
    with open(os.path.join(out, "program.txt")) as f:
        print(f.read().rstrip())
    with open(os.path.join(out, "server.txt")) as f:
        server_report(counters(os.path.join(out, "server.json")), pooled_latency(f.read()))


if __name__ == "__main__":
    main()
