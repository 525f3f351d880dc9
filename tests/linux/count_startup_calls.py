"""Counts, in one run of a program, the calls of each start-up function its ELF file names.

gdb -batch -nx -x count_startup_calls.py --args COMMAND...

COMMAND may reach the program through other programs that exec it (env, chroot): the count starts
once the process runs the file named by COUNT_PROGRAM (a path this gdb can read). The functions are
the program's DT_INIT (crti's _init) and each of its DT_INIT_ARRAY (its constructors), which the C
library runs before main. Writes to the file named by COUNT_REPORT one line "call OFFSET COUNT" for
each function (OFFSET from the load address), then "exit STATUS", or "stopped SIGNAL" when the
program stopped on a signal instead.
"""

import os
import struct

import gdb

PT_DYNAMIC = 2
DT_NULL, DT_INIT, DT_INIT_ARRAY, DT_INIT_ARRAYSZ = 0, 12, 25, 27
AT_ENTRY = 9


def elf_facts(path):
    """The entry point and the dynamic section's entries of a 64-bit little-endian ELF file."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise gdb.GdbError(f"{path}: not a 64-bit little-endian ELF file")
    entry, header_offset = struct.unpack_from("<QQ", data, 24)
    header_size, header_count = struct.unpack_from("<HH", data, 54)
    dynamic = {}
    for index in range(header_count):
        at = header_offset + index * header_size
        kind, _, offset, _, _, size = struct.unpack_from("<IIQQQQ", data, at)
        if kind != PT_DYNAMIC:
            continue
        for at in range(offset, offset + size, 16):
            tag, value = struct.unpack_from("<qQ", data, at)
            if tag == DT_NULL:
                break
            dynamic[tag] = value
    return entry, dynamic


def load_address(pid, entry):
    """Where the program starts in the process's memory: its entry point there, less the file's."""
    with open(f"/proc/{pid}/auxv", "rb") as auxv:
        for kind, value in struct.iter_unpack("<QQ", auxv.read()):
            if kind == AT_ENTRY:
                return value - entry
    raise gdb.GdbError(f"process {pid} has no entry point in its auxiliary vector")


class CallCounter(gdb.Breakpoint):
    def __init__(self, address):
        super().__init__(f"*{address:#x}", internal=True)
        self.calls = 0

    def stop(self):
        self.calls += 1
        return False


def identity(path):
    facts = os.stat(path)
    return facts.st_dev, facts.st_ino


def main():
    program = os.environ["COUNT_PROGRAM"]
    entry, dynamic = elf_facts(program)
    if DT_INIT_ARRAY not in dynamic:
        raise gdb.GdbError(f"{program} has no constructor table")
    for setting in ("confirm off", "pagination off", "startup-with-shell off", "auto-load off"):
        gdb.execute(f"set {setting}")
    gdb.execute("catch exec")
    gdb.execute("run")
    inferior = gdb.selected_inferior()
    while inferior.pid != 0 and identity(f"/proc/{inferior.pid}/exe") != identity(program):
        gdb.execute("continue")
    if inferior.pid == 0:
        raise gdb.GdbError(f"{program} was never started")
    gdb.execute("delete")
    # The libraries as the process sees them, in a chroot too.
    gdb.execute(f"set sysroot /proc/{inferior.pid}/root")
    base = load_address(inferior.pid, entry)
    # At the entry point the loader has relocated the table, and no constructor has run yet.
    gdb.Breakpoint(f"*{base + entry:#x}", temporary=True)
    gdb.execute("continue")
    size = dynamic.get(DT_INIT_ARRAYSZ, 0)
    table = bytes(inferior.read_memory(base + dynamic[DT_INIT_ARRAY], size))
    functions = [base + dynamic[DT_INIT]] if DT_INIT in dynamic else []
    functions += struct.unpack(f"<{size // 8}Q", table)
    counters = [CallCounter(address) for address in functions]
    gdb.execute("continue")
    with open(os.environ["COUNT_REPORT"], "w") as report:
        for address, counter in zip(functions, counters):
            print(f"call {address - base:#x} {counter.calls}", file=report)
        if inferior.pid != 0:
            print(f"stopped {gdb.parse_and_eval('$_siginfo.si_signo')}", file=report)
        else:
            print(f"exit {int(gdb.parse_and_eval('$_exitcode'))}", file=report)


main()
