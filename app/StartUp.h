#pragma once

// What the process sets up before anything else, shared by main and the
// test helpers that must behave as the program does.

namespace korvane {

// A write past a file-size limit (ulimit -f) then fails with EFBIG, and the
// save puts the file back, instead of SIGXFSZ killing the program half-way
// through a header. A standard stream closed at the start is held by a
// descriptor that refuses writes, so no file opened later takes its number.
void PrepareProcess();

}  // namespace korvane
