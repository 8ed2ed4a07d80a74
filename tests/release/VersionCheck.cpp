// Reads a file's version resource the way Explorer's properties page does (version.dll) and holds it
// against the release: zephyrun-version-check VERSION GAME_VERSION FILE...
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const char* text) {
    // The length of -1 makes the size include the terminator, so "1.2" gives 4 and a string of 3.
    // A failed conversion gives 0 and ends as an empty string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) {
        // The terminator lands on the string's own closing null, which may be overwritten with a
        // null.
        MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    }
    return wide;
}

std::wstring StringValue(const std::vector<char>& block, const wchar_t* name) {
    // Only this one language and code page table is looked in; a value kept under another one
    // reads as empty, like a missing value.
    std::wstring query = L"\\StringFileInfo\\040904B0\\";
    query += name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == nullptr) {
        return {};
    }
    // For string values the length counts characters with the terminator, which is dropped here so
    // that comparisons with plain strings hold.
    return std::wstring(static_cast<const wchar_t*>(value), length > 0 ? length - 1 : 0);
}

bool Check(const wchar_t* path, const std::wstring& version, const std::wstring& gameVersion,
           unsigned major, unsigned minor, unsigned patch) {
    // Mismatches are gathered here so one run reports them all; only a resource that cannot be
    // read returns early.
    bool ok = true;
    auto fail = [&](const wchar_t* what, const std::wstring& got) {
        std::fwprintf(stderr, L"%ls: %ls is \"%ls\"\n", path, what, got.c_str());
        ok = false;
    };
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        std::fwprintf(stderr, L"%ls: no version resource (error %lu)\n", path, GetLastError());
        return false;
    }
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) {
        std::fwprintf(stderr, L"%ls: version resource unreadable\n", path);
        return false;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    // The pointer received points into the block, which must outlive its use.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) ||
        fixed == nullptr || fixedLength < sizeof *fixed) {
        std::fwprintf(stderr, L"%ls: no fixed version block\n", path);
        return false;
    }
    // Each half holds two 16-bit parts, so 1.2.3 is wanted as 0x00010002 and 0x00030000: the
    // fourth part must be zero, and each part must stay below 65536.
    const DWORD wantMS = (major << 16) | minor;
    const DWORD wantLS = patch << 16;
    if (fixed->dwFileVersionMS != wantMS || fixed->dwFileVersionLS != wantLS ||
        fixed->dwProductVersionMS != wantMS || fixed->dwProductVersionLS != wantLS) {
        std::fwprintf(stderr, L"%ls: fixed versions %lx.%lx / %lx.%lx\n", path, fixed->dwFileVersionMS,
                      fixed->dwFileVersionLS, fixed->dwProductVersionMS, fixed->dwProductVersionLS);
        ok = false;
    }
    if (auto v = StringValue(block, L"FileVersion"); v != version) {
        fail(L"FileVersion", v);
    }
    if (auto v = StringValue(block, L"ProductVersion"); v != version) {
        fail(L"ProductVersion", v);
    }
    if (auto v = StringValue(block, L"ProductName"); v != L"Zephyrun") {
        fail(L"ProductName", v);
    }
    if (auto v = StringValue(block, L"OriginalFilename"); v != L"Zephyrun.dll") {
        fail(L"OriginalFilename", v);
    }
    // The game version must stand as a whole word: "Starfield 1.14.74" not "1.14.745".
    const std::wstring description = StringValue(block, L"FileDescription");
    const std::wstring wanted = L"Starfield " + gameVersion;
    const auto at = description.find(wanted);
    // Stays npos when nothing was found, and the test below then stops before it indexes with it.
    // A text that ends right after the version passes, while a digit or a full stop there fails.
    const auto end = at == std::wstring::npos ? at : at + wanted.size();
    if (at == std::wstring::npos ||
        (end < description.size() && (std::iswdigit(description[end]) || description[end] == L'.'))) {
        fail(L"FileDescription", description);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // At least one file is required, so a run that checked nothing cannot count as a success.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s VERSION GAME_VERSION FILE...\n", argv[0]);
        return 2;
    }
    unsigned major = 0, minor = 0, patch = 0;
    // Text after the third number is let through: "1.2.3-rc" gives 1, 2 and 3 for the fixed block,
    // while the string values must match the whole argument.
    if (std::sscanf(argv[1], "%u.%u.%u", &major, &minor, &patch) != 3) {
        std::fprintf(stderr, "not a version: %s\n", argv[1]);
        return 2;
    }
    const std::wstring version = Widen(argv[1]);
    const std::wstring gameVersion = Widen(argv[2]);
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        const std::wstring path = Widen(argv[i]);
        // Runs before the results are joined, so a bad file does not keep later ones from being
        // checked.
        const bool fileOk = Check(path.c_str(), version, gameVersion, major, minor, patch);
        std::printf("%s: %s\n", argv[i], fileOk ? "version resource as released" : "WRONG");
        ok = ok && fileOk;
    }
    return ok ? 0 : 1;
}
