/* Stand-in for a program the wizard starts (the dgVoodoo set-up program, Glidos) in builds
 * without the makers' files. It records its start: beside itself it writes
 * "<its file name>.started" with its working folder and command line, then ends.
 * No C runtime: it is padded to the size of the program it stands for. */
#include <windows.h>

static char path[MAX_PATH + 16];
static char folder[MAX_PATH + 1];

void __cdecl Start(void) {
    const char* line = GetCommandLineA();
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    HANDLE h;
    DWORD written;
    if (n == 0 || n >= MAX_PATH) ExitProcess(1);
    lstrcatA(path, ".started");
    GetCurrentDirectoryA(MAX_PATH, folder);
    h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) ExitProcess(2);
    WriteFile(h, "folder=", 7, &written, NULL);
    WriteFile(h, folder, (DWORD)lstrlenA(folder), &written, NULL);
    WriteFile(h, "\r\ncommand=", 10, &written, NULL);
    WriteFile(h, line, (DWORD)lstrlenA(line), &written, NULL);
    WriteFile(h, "\r\n", 2, &written, NULL);
    CloseHandle(h);
    ExitProcess(0);
}
