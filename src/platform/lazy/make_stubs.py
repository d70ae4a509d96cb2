#!/usr/bin/env python3
"""Writes a C++ source that stands in for a shared library: one x86-64 trampoline per function
the library exports. The first call into any of them loads the library with dlopen (once, from
any thread) and looks the function up with dlsym; later calls jump straight to it. The program
links this source instead of the library, so the library is not loaded before it is used.

Usage: make_stubs.py <library.so> <id> <output.cpp> [prefix]

prefix: only the functions whose (mangled) names start with it, for a module of our own that
also exports pieces of the C++ libraries it uses.

Only functions can be reached this way: a program that uses one of the library's variables
fails to link (undefined reference), which is the sign to keep that library linked.
"""

import struct
import sys

SHT_DYNSYM, SHT_DYNAMIC = 11, 6
DT_SONAME = 14
STT_FUNC, STT_GNU_IFUNC = 2, 10
STB_GLOBAL, STB_WEAK = 1, 2
STV_DEFAULT = 0


def c_string(blob, offset):
    end = blob.index(b"\0", offset)
    return blob[offset:end].decode()


def read_library(path):
    """The library's SONAME and the names of the functions it exports, sorted."""
    with open(path, "rb") as f:
        elf = f.read()
    if elf[:4] != b"\x7fELF" or elf[4] != 2 or elf[5] != 1:
        sys.exit(f"{path}: not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", elf, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", elf, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", elf, shoff + i * shentsize) for i in range(shnum)]

    def contents(s):
        return elf[s[4]:s[4] + s[5]]

    soname, names = None, set()
    for s in sections:
        if s[1] == SHT_DYNAMIC:
            strings = contents(sections[s[6]])
            data = contents(s)
            for at in range(0, len(data), 16):
                tag, value = struct.unpack_from("<qQ", data, at)
                if tag == DT_SONAME:
                    soname = c_string(strings, value)
        elif s[1] == SHT_DYNSYM:
            strings = contents(sections[s[6]])
            data = contents(s)
            for at in range(0, len(data), 24):
                name, info, other, shndx, _, _ = struct.unpack_from("<IBBHQQ", data, at)
                kind, bind = info & 0xF, info >> 4
                if (shndx != 0 and kind in (STT_FUNC, STT_GNU_IFUNC)
                        and bind in (STB_GLOBAL, STB_WEAK) and (other & 3) == STV_DEFAULT):
                    names.add(c_string(strings, name))
    if soname is None:
        sys.exit(f"{path}: no SONAME to load it by")
    names.discard("")
    for reserved in ("_init", "_fini"):
        names.discard(reserved)
    return soname, sorted(names)


# The shared part, entered with the function's index in %r11d: keeps every register a call
# may pass arguments in (and %al, the vector count of a variadic call), asks the resolver for
# the address, puts the registers back and jumps there, as if the caller had called it. With
# unwind information, so debuggers and sanitizers see the caller behind the first call.
COMMON = """\
.Lresolve_common:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax
    subq $136, %rsp
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    movl %r11d, %edi
    call {resolver}
    movq %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    addq $136, %rsp
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    popq %rbp
    .cfi_def_cfa %rsp, 8
    jmpq *%r11
    .cfi_endproc
"""


def write_stubs(soname, names, ident, out):
    resolver = f"qm_lazy_resolve_{ident}"
    slots = f"qm_lazy_slots_{ident}"
    lines = []
    lines.append(f"// Made by make_stubs.py from {soname}: do not edit.")
    lines.append('#include "platform/lazy/LazyLibrary.h"')
    lines.append("")
    lines.append("namespace {")
    lines.append("const char* const kNames[] = {")
    lines.extend(f'    "{n}",' for n in names)
    lines.append("};")
    lines.append(f'platform::lazy::Library gLibrary{{"{soname}", kNames, {len(names)}}};')
    lines.append("} // namespace")
    lines.append("")
    lines.append(f"extern \"C\" void* {slots}[];")
    lines.append(f"extern \"C\" void* {resolver}(unsigned index);")
    lines.append(f"extern \"C\" void* {resolver}(unsigned index)")
    lines.append("{")
    lines.append(f"    return platform::lazy::resolve(gLibrary, index, {slots});")
    lines.append("}")
    lines.append("")
    # In sections of their own, so the compiler's output around the block is left as it was.
    asm = [".pushsection .text"]
    for i, n in enumerate(names):
        asm += [f".globl {n}", f".hidden {n}", f".type {n}, @function", f"{n}:",
                f"    jmpq *{slots}+{8 * i}(%rip)", f".size {n}, .-{n}"]
    asm += [f".Lresolve_{i}:\n    movl ${i}, %r11d\n    jmp .Lresolve_common" for i in range(len(names))]
    asm.append(COMMON.format(resolver=f"{resolver}@PLT"))
    asm += [".popsection", ".pushsection .data", ".balign 8", f".globl {slots}",
            f".hidden {slots}", f"{slots}:"]
    asm += [f"    .quad .Lresolve_{i}" for i in range(len(names))]
    asm.append(".popsection")
    lines.append('asm(R"(')
    lines.extend(asm)
    lines.append(')");')
    text = "\n".join(lines) + "\n"
    try:
        with open(out) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out, "w") as f:
        f.write(text)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    library, ident, out = sys.argv[1:4]
    soname, names = read_library(library)
    if len(sys.argv) == 5:
        names = [n for n in names if n.startswith(sys.argv[4])]
    if not names:
        sys.exit(f"{library}: exports no function")
    write_stubs(soname, names, ident, out)


if __name__ == "__main__":
    main()
