// The program's entry: hands over to the application object. Linked as an object into executables that
// have a CWinApp, so that the run time's start-up code finds it.
#include "platform/mfc/win_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow) {
    return AfxWinMain(instance, prevInstance, cmdLine, cmdShow);
}
