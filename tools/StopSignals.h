#pragma once

// SIGINT, SIGTERM and SIGHUP (the terminal closed, the connection dropped) ask a tool to end its
// run in order (what it gathered is still written); a SIGHUP ignored already (nohup) stays ignored.
// SIGPIPE and SIGXFSZ are ignored, so that a closed pipe or FIFO and a file size limit fail the
// write with an error the tool reports instead of ending the process unheard.
void InstallStopSignals();

// True once SIGINT, SIGTERM or SIGHUP came.
bool StopRequested();
