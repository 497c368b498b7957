#!/usr/bin/python3
"""A pointer for a Wayland compositor without one: a virtual pointer
(wlr-virtual-pointer-unstable-v1, which sway offers) driven from the
command line, over the Wayland wire protocol itself.

    wl_pointer.py WIDTH HEIGHT STEP...

WIDTH and HEIGHT are the size of the output layout; each STEP is one of
"move X Y" (the pointer to X,Y), "glide X Y" (there in small steps),
"press", "release" and "wait SECONDS". The pointer lives until the last
step is done, so that a drag begun by "press" goes on to its "release".
"""
import os
import select
import socket
import struct
import sys
import time

BTN_LEFT = 0x110


class Wire:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""
        self.globals = {}

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, target, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", target, ((8 + len(payload)) << 16) | opcode) + payload)

    @staticmethod
    def string(text):
        raw = text.encode() + b"\0"
        return struct.pack("<I", len(raw)) + raw + b"\0" * (-len(raw) % 4)

    def events(self, timeout):
        """Reads what has come, for at most `timeout` seconds; yields
        (sender, opcode, payload) for each whole message."""
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if ready:
            data = self.sock.recv(65536)
            if not data:
                raise SystemExit("wl_pointer: the compositor hung up")
            self.buffer += data
        while len(self.buffer) >= 8:
            sender, word = struct.unpack("<II", self.buffer[:8])
            size = word >> 16
            if len(self.buffer) < size:
                break
            yield sender, word & 0xFFFF, self.buffer[8:size]
            self.buffer = self.buffer[size:]

    def roundtrip(self, registry):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        end = time.time() + 10
        while time.time() < end:
            for sender, opcode, payload in self.events(0.1):
                if sender == 1 and opcode == 0:
                    raise SystemExit("wl_pointer: protocol error %r" % payload)
                if sender == registry and opcode == 0:  # wl_registry.global
                    name, length = struct.unpack("<II", payload[:8])
                    interface = payload[8:8 + length - 1].decode()
                    version = struct.unpack("<I", payload[8 + length + (-length % 4):][:4])[0]
                    self.globals[interface] = (name, version)
                if sender == callback and opcode == 0:
                    return
        raise SystemExit("wl_pointer: no answer from the compositor")

    def bind(self, registry, interface, version):
        name, offered = self.globals[interface]
        new = self.new_id()
        self.send(registry, 0, struct.pack("<I", name) + self.string(interface) +
                  struct.pack("<II", min(version, offered), new))
        return new


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    steps = sys.argv[3:]
    wire = Wire()
    registry = wire.new_id()
    wire.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    wire.roundtrip(registry)
    if "zwlr_virtual_pointer_manager_v1" not in wire.globals:
        raise SystemExit("wl_pointer: the compositor offers no virtual pointer")
    seat = wire.bind(registry, "wl_seat", 1)
    manager = wire.bind(registry, "zwlr_virtual_pointer_manager_v1", 1)
    pointer = wire.new_id()
    wire.send(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer
    wire.roundtrip(registry)
    start = time.monotonic()

    def now():
        return int((time.monotonic() - start) * 1000) & 0xFFFFFFFF

    def move(x, y):
        wire.send(pointer, 1, struct.pack("<IIIII", now(), x, y, width, height))  # motion_absolute
        wire.send(pointer, 4)  # frame

    def pause(seconds):
        end = time.time() + seconds
        while time.time() < end:
            for _ in wire.events(min(0.05, max(0.0, end - time.time()))):
                pass

    x = y = 0
    i = 0
    while i < len(steps):
        step = steps[i]
        if step in ("move", "glide"):
            tx, ty = int(steps[i + 1]), int(steps[i + 2])
            i += 3
            count = 20 if step == "glide" else 1
            for k in range(1, count + 1):
                move(x + (tx - x) * k // count, y + (ty - y) * k // count)
                pause(0.03)
            x, y = tx, ty
        elif step in ("press", "release"):
            wire.send(pointer, 2, struct.pack("<III", now(), BTN_LEFT, 1 if step == "press" else 0))
            wire.send(pointer, 4)
            i += 1
        elif step == "wait":
            pause(float(steps[i + 1]))
            i += 2
        else:
            raise SystemExit("wl_pointer: unknown step %r" % step)
        pause(0.05)
    wire.roundtrip(registry)


if __name__ == "__main__":
    main()
