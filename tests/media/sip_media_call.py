#!/usr/bin/env python3
"""Two telvana-sip user agents with media call each other through a private
Kamailio on free loopback ports: each hears the other's tone, DTMF digits
arrive, hold silences the held direction and resume restores it.

usage: sip_media_call.py TELVANA_SIP KAMAILIO_CTL RUN_DIR"""
import re
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def levels(lines):
    out = []
    for line in lines:
        m = re.match(r"media level (-?[\d.]+) dB (\d+) Hz", line)
        if m:
            out.append((float(m.group(1)), float(m.group(2))))
    return out


def loud(lines, hz):
    return [l for l in levels(lines) if l[0] > -35.0 and abs(l[1] - hz) <= 25.0]


def main():
    tool, ctl, run = sys.argv[1:4]
    wss, tcp, sipp = free_port(), free_port(), free_port()
    subprocess.run(["bash", ctl, "start", run, str(wss), str(tcp), str(sipp)], check=True, timeout=30)
    try:
        common = ["--server", f"tcp://127.0.0.1:{tcp}", "--domain", "localhost", "--media-address", "127.0.0.1",
                  "--step-timeout", "15000"]
        bob = subprocess.Popen([tool, *common, "--user", "bob", "--password", "bobpw", "--tone", "1000",
                                "--auto-answer", "200", "await-incoming", "await=CONFIRMED", "await=ENDED", "quit"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        time.sleep(1.5)
        alice = subprocess.run([tool, *common, "--user", "alice", "--password", "alicepw", "--tone", "440",
                                "await-registered", "call=bob@localhost", "await=CONFIRMED", "wait=2500",
                                "dtmf=1#*", "wait=1500", "hold", "wait=3000", "unhold", "wait=2500", "hangup",
                                "wait=300", "quit"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        bob_out, _ = bob.communicate(timeout=30)
    finally:
        subprocess.run(["bash", ctl, "stop", run], timeout=30)

    a = alice.stdout.splitlines()
    b = bob_out.splitlines()
    print("--- alice\n" + alice.stdout + "--- bob\n" + bob_out)
    failures = []
    if not loud(a, 1000):
        failures.append("alice never heard bob's 1000 Hz tone")
    if not loud(b, 440):
        failures.append("bob never heard alice's 440 Hz tone")
    digits = "".join(l.split()[-1] for l in b if l.startswith("media dtmf "))
    if digits != "1#*":
        failures.append(f"bob received DTMF {digits!r}, not '1#*'")
    try:
        held = a.index("call 1 OUTGOING HOLD local")
        resumed = a.index("call 1 OUTGOING UNHOLD local")
        if len(loud(a[held:resumed], 1000)) > 1:
            failures.append("alice still heard bob while bob was held")
        if not loud(a[resumed:], 1000):
            failures.append("alice did not hear bob again after resume")
    except ValueError:
        failures.append("hold/unhold were not both reported")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
