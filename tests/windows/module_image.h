/*
 * Takes a module handle as the address of the mapped image and reaches the rest by adding header
 * offsets to it. The listing functions follow the export and import directories and copy the names
 * out. HeapAllocFailure walks the same import tables to a single address slot, puts its own
 * function there and writes the saved address back when destroyed. Its limit, saved address and
 * count are shared by all its objects, so one may live at a time: a second on the same module
 * would save the replacement as the original.
 */
#pragma once

// Looks into a loaded module's PE image the way the Windows loader sees it:
// its export names, the DLLs it imports, and a switch that makes its own
// HeapAlloc calls fail, so a test can drive the module's out-of-memory paths
// through a real call.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace plomir::test {

// e_lfanew is the distance from the image base to the NT headers. No signature is checked, so the
// handle must belong to a loaded 64-bit module.
inline const IMAGE_NT_HEADERS64* imageHeaders(HMODULE module) {
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
}

// An RVA counts from the load address: base 0x180000000 with RVA 0x2000 gives 0x180002000. This
// holds for a mapped image, not for file bytes read into a buffer.
template <typename T>
const T* imageAt(HMODULE module, DWORD rva) {
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

inline std::vector<std::string> exportedNames(HMODULE module) {
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& dir = imageHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return names;
    auto* exports = imageAt<IMAGE_EXPORT_DIRECTORY>(module, dir.VirtualAddress);
    // An array of RVAs, so each name takes a second step through imageAt. Functions exported by
    // ordinal alone have no entry here.
    auto* nameRvas = imageAt<DWORD>(module, exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.emplace_back(imageAt<char>(module, nameRvas[i]));
    return names;
}

inline std::vector<std::string> importedModules(HMODULE module) {
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& dir = imageHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return names;
    // The import table carries no count; a descriptor with a zero Name ends it.
    for (auto* entry = imageAt<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); entry->Name != 0; ++entry)
        names.emplace_back(imageAt<char>(module, entry->Name));
    return names;
}

// While alive, the module's imported HeapAlloc refuses every request of at
// least `failFrom` bytes and passes smaller ones on.
class HeapAllocFailure {
public:
    // The limit and the original address are stored before the slot is written, because the module
    // may call the replacement from then on. Without a matching import nothing is changed and
    // active() is false.
    HeapAllocFailure(HMODULE module, SIZE_T failFrom) {
        slot_ = findImportSlot(module, "HeapAlloc");
        if (!slot_) return;
        threshold() = failFrom;
        original() = reinterpret_cast<HeapAllocProc>(*slot_);
        write(reinterpret_cast<ULONGLONG>(&refusingHeapAlloc));
    }
    HeapAllocFailure(const HeapAllocFailure&) = delete;
    HeapAllocFailure& operator=(const HeapAllocFailure&) = delete;
    ~HeapAllocFailure() {
        if (slot_) write(reinterpret_cast<ULONGLONG>(original()));
    }
    bool active() const { return slot_ != nullptr; }
    static int refusals() { return refusalCount(); }

private:
    using HeapAllocProc = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);

    // These values are static because the replacement must be a plain function with HeapAlloc's
    // signature, which has no object to read them from.
    static SIZE_T& threshold() {
        static SIZE_T value = 0;
        return value;
    }
    static HeapAllocProc& original() {
        static HeapAllocProc proc = nullptr;
        return proc;
    }
    // Not reset between objects, so refusals() keeps adding up over the life of the process.
    static int& refusalCount() {
        static int count = 0;
        return count;
    }
    static LPVOID WINAPI refusingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
        // A limit of 0 refuses every request; a limit of 4096 lets 4095 bytes through and refuses
        // 4096.
        if (size >= threshold()) {
            ++refusalCount();
            return nullptr;
        }
        return original()(heap, flags, size);
    }

    static ULONGLONG* findImportSlot(HMODULE module, const char* function) {
        const IMAGE_DATA_DIRECTORY& dir =
            imageHeaders(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (dir.VirtualAddress == 0) return nullptr;
        for (auto* entry = imageAt<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); entry->Name != 0; ++entry) {
            if (_stricmp(imageAt<char>(module, entry->Name), "kernel32.dll") != 0) continue;
            // Two arrays run in parallel: this one still holds the names, while the loader has
            // filled the other with addresses. The entry where the name matches gives the slot to
            // replace.
            auto* names = imageAt<IMAGE_THUNK_DATA64>(module, entry->OriginalFirstThunk);
            auto* slots = const_cast<IMAGE_THUNK_DATA64*>(imageAt<IMAGE_THUNK_DATA64>(module, entry->FirstThunk));
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                // An import by ordinal has no name, and its value must not be taken for an RVA.
                if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
                auto* byName = imageAt<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return &slots->u1.Function;
            }
        }
        return nullptr;
    }

    void write(ULONGLONG value) {
        DWORD old = 0;
        // The import table may be read-only after loading, so the page is opened for the write and
        // then given back its former protection.
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, old, &old);
    }

    ULONGLONG* slot_ = nullptr;
};

}  // namespace plomir::test
