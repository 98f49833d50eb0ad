// A program for the tests of the Wine test helpers, writing to its standard output:
//   hold MS    writes "pid N", then keeps running, and its output open, for MS ms;
//   leave MS   starts a copy of itself that inherits the output and holds it MS ms, writes
//              "child N" and ends at once with exit code 3;
//   write N    writes N bytes and ends with exit code 7.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Put(const std::string& s) {
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), DWORD(s.size()), &n, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    unsigned long value = std::strtoul(argv[2], nullptr, 10);
    if (std::strcmp(argv[1], "hold") == 0) {
        Put("pid " + std::to_string(GetCurrentProcessId()) + "\n");
        Sleep(value);
        return 0;
    }
    if (std::strcmp(argv[1], "leave") == 0) {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string cmd = "\"" + std::string(self) + "\" hold " + argv[2];
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 4;
        Put("child " + std::to_string(pi.dwProcessId) + "\n");
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return 3;
    }
    if (std::strcmp(argv[1], "write") == 0) {
        std::string block(value, 'x');
        for (size_t i = 0; i < block.size(); i += 100) block[i] = char('0' + i / 100 % 10);
        Put(block);
        return 7;
    }
    return 2;
}
