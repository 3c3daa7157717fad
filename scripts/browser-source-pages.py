#!/usr/bin/env python3
"""Opens and reads overlay pages in a running Chromium, as browser sources
of a streaming program would hold them (for scripts/bench-program.sh).
Talks to the browser over its DevTools protocol (a WebSocket written by
hand here, so nothing beyond python3 is needed).

  browser-source-pages.py open PORT URL...  opens each address in a page of its own
  browser-source-pages.py state PORT        a line per page: its runtime state
                                            ("live" once the desktop welcomed it),
                                            the lines it shows, its address

PORT is the browser's DevTools port (the first line of DevToolsActivePort in
its profile folder)."""
import base64
import json
import os
import socket
import struct
import sys
import urllib.request


def http_json(port, path):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=30) as answer:
        return json.load(answer)


class DevToolsSocket:
    def __init__(self, address):
        host_port, path = address[len("ws://"):].split("/", 1)
        host, port = host_port.rsplit(":", 1)
        self._socket = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self._socket.sendall((f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                              f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                              "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self._buffer = b""
        while b"\r\n\r\n" not in self._buffer:
            self._fill()
        head, self._buffer = self._buffer.split(b"\r\n\r\n", 1)
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status:
            raise OSError(f"DevTools refused the connection: {status.decode(errors='replace')}")
        self._last_id = 0

    def _fill(self):
        chunk = self._socket.recv(65536)
        if not chunk:
            raise OSError("DevTools closed the connection")
        self._buffer += chunk

    def _take(self, count):
        while len(self._buffer) < count:
            self._fill()
        taken, self._buffer = self._buffer[:count], self._buffer[count:]
        return taken

    def _send(self, text):
        payload = text.encode()
        size = len(payload)
        if size < 126:
            head = bytes([0x81, 0x80 | size])
        elif size < 65536:
            head = bytes([0x81, 0x80 | 126]) + struct.pack(">H", size)
        else:
            head = bytes([0x81, 0x80 | 127]) + struct.pack(">Q", size)
        # A client masks what it sends.
        mask = os.urandom(4)
        self._socket.sendall(head + mask + bytes(byte ^ mask[i % 4] for i, byte in enumerate(payload)))

    def _receive(self):
        message = b""
        while True:
            first, second = self._take(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack(">H", self._take(2))[0]
            elif size == 127:
                size = struct.unpack(">Q", self._take(8))[0]
            mask = self._take(4) if second & 0x80 else None
            data = self._take(size)
            if mask:
                data = bytes(byte ^ mask[i % 4] for i, byte in enumerate(data))
            opcode = first & 0x0F
            if opcode == 8:
                raise OSError("DevTools closed the connection")
            if opcode in (9, 10):
                continue
            message += data
            if first & 0x80:
                return json.loads(message)

    def call(self, method, params=None):
        self._last_id += 1
        self._send(json.dumps({"id": self._last_id, "method": method, "params": params or {}}))
        while True:
            answer = self._receive()
            if answer.get("id") == self._last_id:
                if "error" in answer:
                    raise OSError(f"{method}: {answer['error']}")
                return answer["result"]


PAGE_STATE = """JSON.stringify({
  state: document.getElementById('lumora-widget-root')?.getAttribute('data-runtime-state') || 'none',
  lines: document.querySelectorAll('#lumora-test-log > div').length,
  address: location.origin + location.pathname})"""


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("open", "state"):
        sys.exit(__doc__)
    port = sys.argv[2]
    if sys.argv[1] == "open":
        browser = DevToolsSocket(http_json(port, "/json/version")["webSocketDebuggerUrl"])
        for address in sys.argv[3:]:
            print(browser.call("Target.createTarget", {"url": address})["targetId"])
        return
    for page in http_json(port, "/json/list"):
        if page.get("type") != "page" or page.get("url") == "about:blank":
            continue
        answer = DevToolsSocket(page["webSocketDebuggerUrl"]).call(
            "Runtime.evaluate", {"expression": PAGE_STATE, "returnByValue": True})
        value = json.loads(answer["result"].get("value") or "{}")
        print(value.get("state", "none"), value.get("lines", 0), value.get("address", page.get("url")))


if __name__ == "__main__":
    main()
