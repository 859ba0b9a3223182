/* Prints the child controls of a top-level window for the launcher's tests, one a line as
 * "<class> <text>" in UTF-8, so a test can read what a message box says.
 * Usage: WindowTexts.exe <window caption> */
#include <windows.h>

#include <stdio.h>

static void PrintUtf8(const WCHAR* text)
{
    char bytes[1024];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof(bytes), NULL, NULL);
    if (length > 0)
        fwrite(bytes, 1, (size_t)length - 1, stdout);
}

static BOOL CALLBACK PrintChild(HWND child, LPARAM unused)
{
    (void)unused;
    WCHAR className[64];
    WCHAR text[512];
    GetClassNameW(child, className, 64);
    GetWindowTextW(child, text, 512);
    PrintUtf8(className);
    fputs(" ", stdout);
    PrintUtf8(text);
    fputs("\n", stdout);
    return TRUE;
}

int wmain(int argc, WCHAR** argv)
{
    if (argc != 2) {
        fputs("usage: WindowTexts <window caption>\n", stderr);
        return 2;
    }
    HWND window = FindWindowW(NULL, argv[1]);
    if (!window) {
        fputs("no such window\n", stderr);
        return 1;
    }
    EnumChildWindows(window, PrintChild, 0);
    return 0;
}
