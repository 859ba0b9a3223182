#pragma once

// SIGINT and SIGTERM ask a tool to end its run in order (what it gathered is still written); SIGPIPE
// and SIGXFSZ are ignored, so that a closed pipe or FIFO and a file size limit fail the write with
// an error the tool reports instead of ending the process unheard.
void InstallStopSignals();

// True once SIGINT or SIGTERM came.
bool StopRequested();
