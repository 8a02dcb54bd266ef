#!/usr/bin/env python3
"""Waits until the private coturn grants a relay: turn_ready.py PORT SECRET [SECONDS].

coturn writes its start-up lines before its authentication threads run, so a
line in its log does not mean that an Allocate will be answered. This sends
what a call sends (an Allocate, its 401, the Allocate with the service's
time-limited credentials), releases the allocation, and exits 0 once that
worked, or 1 when SECONDS (default 20) passed first.
"""

import base64
import hashlib
import hmac
import os
import socket
import struct
import sys
import time
import zlib

MAGIC = 0x2112A442
ALLOCATE, REFRESH = 0x0003, 0x0004
USERNAME, MESSAGE_INTEGRITY, LIFETIME = 0x0006, 0x0008, 0x000D
REALM, NONCE, REQUESTED_TRANSPORT, FINGERPRINT = 0x0014, 0x0015, 0x0019, 0x8028


def attribute(kind, value):
    return struct.pack("!HH", kind, len(value)) + value + b"\0" * (-len(value) % 4)


def message(kind, attributes, key=None):
    tid = os.urandom(12)
    body = b"".join(attributes)
    if key is not None:
        header = struct.pack("!HHI", kind, len(body) + 24, MAGIC) + tid
        body += attribute(MESSAGE_INTEGRITY, hmac.new(key, header + body, hashlib.sha1).digest())
    header = struct.pack("!HHI", kind, len(body) + 8, MAGIC) + tid
    crc = (zlib.crc32(header + body) ^ 0x5354554E) & 0xFFFFFFFF
    body += attribute(FINGERPRINT, struct.pack("!I", crc))
    return struct.pack("!HHI", kind, len(body), MAGIC) + tid + body, tid


def attributes_of(data):
    found = {}
    length = struct.unpack("!H", data[2:4])[0]
    i = 20
    while i + 4 <= min(len(data), 20 + length):
        kind, size = struct.unpack("!HH", data[i : i + 4])
        found.setdefault(kind, data[i + 4 : i + 4 + size])
        i += 4 + size + (-size % 4)
    return found


def exchange(sock, packet, tid, deadline):
    """Sends packet until its answer comes (resent every 200 ms); returns (type, attributes)."""
    while time.monotonic() < deadline:
        sock.send(packet)
        end = min(deadline, time.monotonic() + 0.2)
        while time.monotonic() < end:
            sock.settimeout(max(0.01, end - time.monotonic()))
            try:
                data = sock.recv(2048)
            except (socket.timeout, ConnectionRefusedError):
                continue
            if len(data) >= 20 and data[8:20] == tid:
                return struct.unpack("!H", data[:2])[0], attributes_of(data)
    return None, {}


def main():
    port, secret = int(sys.argv[1]), sys.argv[2].encode()
    deadline = time.monotonic() + (float(sys.argv[3]) if len(sys.argv) > 3 else 20.0)
    user = ("%d:ready@probe" % (time.time() + 600)).encode()
    password = base64.b64encode(hmac.new(secret, user, hashlib.sha1).digest())
    udp = attribute(REQUESTED_TRANSPORT, bytes([17, 0, 0, 0]))
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.connect(("127.0.0.1", port))
    while time.monotonic() < deadline:
        kind, challenge = exchange(sock, *message(ALLOCATE, [udp]), deadline)
        if kind != 0x0113 or REALM not in challenge or NONCE not in challenge:
            time.sleep(0.1)
            continue
        realm, nonce = challenge[REALM], challenge[NONCE]
        key = hashlib.md5(user + b":" + realm + b":" + password).digest()
        signed = [attribute(USERNAME, user), attribute(REALM, realm), attribute(NONCE, nonce)]
        kind, _ = exchange(sock, *message(ALLOCATE, signed + [udp], key), deadline)
        if kind != 0x0103:
            time.sleep(0.1)
            continue
        exchange(sock, *message(REFRESH, signed + [attribute(LIFETIME, struct.pack("!I", 0))], key),
                 min(deadline, time.monotonic() + 2))
        return 0
    print("turn_ready: no relay granted on port %d in time" % port, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
