// A stand-in for a DOS box process: it only waits until the test ends it.
#include <windows.h>

int main() {
    Sleep(10 * 60 * 1000);
    return 0;
}
