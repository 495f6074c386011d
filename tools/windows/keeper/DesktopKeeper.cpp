// Keeps a Wine prefix's desktop up for as long as a test run goes on.
//
// Wine ends the desktop process (explorer) and the prefix's other helper
// processes as soon as the last ordinary process of the prefix ends, so a
// test run of one process per suite started a new desktop for every suite,
// and a suite starting while the last one's desktop was still going down
// could fail to start at all. This program is an ordinary process that lives
// through the whole run: it brings the desktop up, says "ready" on stdout and
// then waits until its stdin reaches its end, which tools/windows/wine-session.sh
// holds open for as long as the run takes.

#include <windows.h>

int main()
{
    // Asking for the desktop window starts the desktop process now, from a
    // process whose output goes nowhere, instead of from the first test,
    // whose output pipes the desktop would then hold open.
    GetDesktopWindow();

    DWORD written = 0;
    WriteFile (GetStdHandle (STD_OUTPUT_HANDLE), "ready\n", 6, &written, nullptr);

    const HANDLE input = GetStdHandle (STD_INPUT_HANDLE);
    char buffer[256];
    DWORD read = 0;
    while (ReadFile (input, buffer, sizeof (buffer), &read, nullptr) && read > 0)
    {
    }
    return 0;
}
