#include "desktop/SetupApp.h"

// The one application object, constructed before the program's entry.
static CsetupApp theApp;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Whatever start-up returns, there is no main window and so no message loop to run.
    theApp.InitInstance();
    return 0;
}
