/*
 * Finishes the mapping of an executable image in place, working from its base address and the
 * headers found there. PrepareLoadedExecutable compares the base the header names with the real
 * one, hands the relocation directory and the difference to Relocate when they differ, and then
 * hands the import directory to BindImports. Both walk their tables by relative address through
 * At, make memory writable as they go, and carry on after a page or a lookup fails, returning
 * false at the end.
 */
#include "platform/module/module_imports.h"

#include <cstdint>

namespace vi::platform {

namespace {

template <typename T> T* At(HMODULE module, DWORD rva) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(module) + rva);
}

bool WriteEntry(ULONG_PTR* entry, ULONG_PTR value) {
    // A slot that already holds the value needs no write, so binding again to the same address
    // leaves the page protection alone.
    if (*entry == value)
        return true;
    DWORD old = 0;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old))
        return false;
    *entry = value;
    VirtualProtect(entry, sizeof *entry, old, &old);
    return true;
}

// Adds delta to every 64-bit (and 32-bit) address the relocation table names.
bool Relocate(HMODULE module, const IMAGE_DATA_DIRECTORY& dir, ULONG_PTR delta) {
    bool ok = true;
    DWORD done = 0;
    while (done + sizeof(IMAGE_BASE_RELOCATION) <= dir.Size) {
        const auto* block = At<const IMAGE_BASE_RELOCATION>(module, dir.VirtualAddress + done);
        // A size of 0 would keep done in place for ever, and a size below the header's would wrap
        // the count below, so the walk stops here.
        if (block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION) || done + block->SizeOfBlock > dir.Size)
            break;
        const auto* entries = reinterpret_cast<const WORD*>(block + 1);
        const DWORD count = (block->SizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / sizeof(WORD);
        uint8_t* page = At<uint8_t>(module, block->VirtualAddress);
        DWORD old = 0;
        // Two pages are opened because an 8-byte address that starts at offset 0xFFF runs into the
        // next one.
        if (!VirtualProtect(page, 0x2000, PAGE_EXECUTE_READWRITE, &old)) {
            ok = false;
        } else {
            for (DWORD i = 0; i < count; ++i) {
                // Entry 0xA123 splits into type 10 (DIR64) and offset 0x123 within the page.
                uint8_t* at = page + (entries[i] & 0xFFF);
                switch (entries[i] >> 12) {
                case IMAGE_REL_BASED_DIR64:
                    *reinterpret_cast<uint64_t*>(at) += delta;
                    break;
                case IMAGE_REL_BASED_HIGHLOW:
                    *reinterpret_cast<uint32_t*>(at) += uint32_t(delta);
                    break;
                default: // IMAGE_REL_BASED_ABSOLUTE pads a block
                    break;
                }
            }
            VirtualProtect(page, 0x2000, old, &old);
        }
        done += block->SizeOfBlock;
    }
    return ok;
}

bool BindImports(HMODULE module, const IMAGE_DATA_DIRECTORY& dir) {
    if (dir.VirtualAddress == 0 || dir.Size == 0)
        return true;
    bool ok = true;
    for (auto* desc = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); desc->Name; ++desc) {
        // The reference taken on the DLL is kept, so the function addresses stored below stay
        // valid.
        HMODULE dll = LoadLibraryA(At<const char>(module, desc->Name));
        if (!dll) {
            ok = false;
            continue;
        }
        // The name table keeps what each entry names; the address table receives the functions.
        const DWORD names = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
        auto* lookup = At<IMAGE_THUNK_DATA>(module, names);
        auto* bound = At<IMAGE_THUNK_DATA>(module, desc->FirstThunk);
        for (; lookup->u1.AddressOfData; ++lookup, ++bound) {
            FARPROC fn = nullptr;
            if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal))
                fn = GetProcAddress(dll, MAKEINTRESOURCEA(IMAGE_ORDINAL(lookup->u1.Ordinal)));
            else
                fn = GetProcAddress(dll,
                                    At<IMAGE_IMPORT_BY_NAME>(module, DWORD(lookup->u1.AddressOfData))->Name);
            if (!fn || !WriteEntry(reinterpret_cast<ULONG_PTR*>(&bound->u1.Function), ULONG_PTR(fn)))
                ok = false;
        }
    }
    return ok;
}

} // namespace

bool PrepareLoadedExecutable(HMODULE module) {
    if (!module)
        return false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    auto* nt = At<IMAGE_NT_HEADERS>(module, DWORD(dos->e_lfanew));
    bool ok = true;
    const ULONG_PTR actual = reinterpret_cast<ULONG_PTR>(module);
    if (nt->OptionalHeader.ImageBase != actual) {
        // The difference is unsigned: an image built for 0x140000000 and loaded at 0x150000000
        // gets 0x10000000, and a lower load address wraps round and still adds up.
        ok = Relocate(module, nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC],
                      actual - ULONG_PTR(nt->OptionalHeader.ImageBase));
        DWORD old = 0;
        if (VirtualProtect(&nt->OptionalHeader.ImageBase, sizeof(ULONGLONG), PAGE_READWRITE, &old)) {
            nt->OptionalHeader.ImageBase = actual; // relocated: a second call changes nothing
            VirtualProtect(&nt->OptionalHeader.ImageBase, sizeof(ULONGLONG), old, &old);
        }
    }
    // BindImports stands first so that the imports are bound even when relocation failed.
    return BindImports(module, nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT]) && ok;
}

} // namespace vi::platform
