/*
 * Runs the benchmarks linked into the program inside one QApplication and hands their results to a
 * reporter that knows which pairs to set side by side. The environment is settled first, since the
 * platform is read when the application object is made and the state folder has to be in place
 * before any benchmark writes. The command line then passes through two readers in turn, Qt and
 * the benchmark library, and whatever neither takes ends the run with status 1. Only after that is
 * the table of pairs built and the run started.
 */
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

// Window benchmarks need an application object; without a display they run
// on the offscreen platform, as the tests do.
int main(int argc, char* argv[])
{
    // True for an unset variable and for one set to nothing, so a caller's own choice such as xcb
    // stays in force and offscreen fills in only when there is none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes argc by reference and removes the options Qt knows, such as -platform, so the
    // benchmark library does not meet them below. Has to outlive every widget the benchmarks make;
    // they pump events themselves, so exec() is not called.
    QApplication app(argc, argv);
    // The journal of writes the apply and --set benchmarks record into: a
    // folder of the run's own, never the user's.
    QTemporaryDir state;
    // Set before the run so that the benchmarks and any process they start inherit it. The folder
    // is deleted with its contents when main returns, on the early return too.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));

    // Takes out the --benchmark_ flags it knows and lowers argc to match, so it has to come before
    // the check for leftovers.
    benchmark::Initialize(&argc, argv);
    // Anything still there besides the program name is printed as an error. With
    // --benchmark_filter=BM_MainWindow argc is back to 1 and the run goes on; a misspelt flag
    // leaves it at 2 and nothing is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // In each row the first benchmark name is the left side of the label's slash and the second
    // the right side, so swapping them would turn the ratio over. The names are plain strings:
    // renaming a benchmark or its size suffix compiles without complaint and has to be repeated
    // here. One benchmark may serve several rows, as BM_ReadHeaderFile/384B does in four, three
    // times on the left and once on the right.
    SummaryReporter reporter({
        {"ReadHeaderFile / open+lock+pread+close, 384 B file", "BM_ReadHeaderFile/384B", "BM_RawOpenLockPreadClose/384B", 1.5},
        {"ReadHeaderFile / open+lock+pread+close, 4 GiB file", "BM_ReadHeaderFile/4GiB", "BM_RawOpenLockPreadClose/4GiB", 1.5},
        {"ReadHeaderFile / open+pread+close without the lock, 384 B file", "BM_ReadHeaderFile/384B", "BM_RawOpenPreadClose/384B", 0},
        {"ReadHeaderFile, 4 GiB / 384 B file", "BM_ReadHeaderFile/4GiB", "BM_ReadHeaderFile/384B", 1.05},
        {"ReadHeaderFile / bare pread, 384 B file", "BM_ReadHeaderFile/384B", "BM_RawPread/384B", 0},
        {"WriteHeaderFile / open+pwrite+fdatasync+close, 384 B file", "BM_WriteHeaderFile/384B", "BM_RawOpenPwriteSyncClose/384B", 1.5},
        {"WriteHeaderFile / open+pwrite+fdatasync+close, 4 GiB file", "BM_WriteHeaderFile/4GiB", "BM_RawOpenPwriteSyncClose/4GiB", 1.5},
        {"WriteHeaderFile / open+lock+pread+pwrite+fdatasync+close, 384 B file", "BM_WriteHeaderFile/384B", "BM_RawOpenLockPreadPwriteSyncClose/384B", 0},
        {"WriteHeaderFile / open+lock+pread+pwrite+fdatasync+close, 4 GiB file", "BM_WriteHeaderFile/4GiB", "BM_RawOpenLockPreadPwriteSyncClose/4GiB", 0},
        {"WriteHeaderFile, 4 GiB / 384 B file", "BM_WriteHeaderFile/4GiB", "BM_WriteHeaderFile/384B", 1.05},
        {"WriteHeaderFile / bare pwrite+fdatasync, 384 B file", "BM_WriteHeaderFile/384B", "BM_RawPwriteSync/384B", 0},
        {"WriteHeaderFile / open+pwrite+close without flush, 384 B file", "BM_WriteHeaderFile/384B", "BM_RawOpenPwriteClose/384B", 0},
        {"ApplyToFile on 1,000 files / open+lock+pread+pwrite+fdatasync+close, 6 KiB files", "BM_ApplyToFile/1000x6KiB", "BM_RawApplyLoop/1000x6KiB", 1.1},
        {"ApplyToFile on 1,000 files / the same raw loop, 1 GiB sparse files", "BM_ApplyToFile/1000x1GiB", "BM_RawApplyLoop/1000x1GiB", 1.1},
        {"ApplyToFile with the journal on 1,000 files / the raw loop, 6 KiB files", "BM_ApplyToFileJournaled/1000x6KiB", "BM_RawApplyLoop/1000x6KiB", 1.2},
        {"ApplyToFile with the journal on 1,000 files / the raw loop, 1 GiB sparse files", "BM_ApplyToFileJournaled/1000x1GiB", "BM_RawApplyLoop/1000x1GiB", 1.2},
        {"ApplyToFile with the journal / without it, 6 KiB files", "BM_ApplyToFileJournaled/1000x6KiB", "BM_ApplyToFile/1000x6KiB", 0},
        {"Taking 1,000 files back from the journal / the raw loop, 6 KiB files", "BM_TakeBack/1000x6KiB", "BM_RawApplyLoop/1000x6KiB", 1.2},
        {"Taking 1,000 files back from the journal / the raw loop, 1 GiB sparse files", "BM_TakeBack/1000x1GiB", "BM_RawApplyLoop/1000x1GiB", 1.2},
        {"ApplyToFile with the journal / the raw loop, 6 KiB files on tmpfs (no flush cost)", "BM_ApplyToFileJournaled/1000x6KiB_tmpfs", "BM_RawApplyLoop/1000x6KiB_tmpfs", 0},
        {"The command's run (distinct names, worker thread, journal) / the raw loop, 6 KiB files", "BM_ApplyCommandRun/1000x6KiB", "BM_RawApplyLoop/1000x6KiB", 1.1},
        {"The command's run (distinct names, worker thread, journal) / the raw loop, 1 GiB sparse files", "BM_ApplyCommandRun/1000x1GiB", "BM_RawApplyLoop/1000x1GiB", 1.2},
        {"ApplyToFile on 1,000 files / the same raw loop, 6 KiB files on tmpfs (no flush cost)", "BM_ApplyToFile/1000x6KiB_tmpfs", "BM_RawApplyLoop/1000x6KiB_tmpfs", 0},
        {"The command's run / the raw loop, 6 KiB files on tmpfs (no flush cost)", "BM_ApplyCommandRun/1000x6KiB_tmpfs", "BM_RawApplyLoop/1000x6KiB_tmpfs", 1.5},
        {"The command's run / the raw loop, 10,000 files of 6 KiB", "BM_ApplyCommandRun/10000x6KiB", "BM_RawApplyLoop/10000x6KiB", 1.1},
        {"The command's run / the raw loop, 10,000 files of 6 KiB on tmpfs (no flush cost)", "BM_ApplyCommandRun/10000x6KiB_tmpfs", "BM_RawApplyLoop/10000x6KiB_tmpfs", 1.5},
        {"korvane --set Spred=N on 1,000 files, the whole process / the raw loop, 6 KiB files", "BM_SetCommand/1000x6KiB", "BM_RawApplyLoop/1000x6KiB", 1.1},
        {"korvane --set Spred=N on 1,000 files / the raw loop, 6 KiB files on tmpfs (no flush cost)", "BM_SetCommand/1000x6KiB_tmpfs", "BM_RawApplyLoop/1000x6KiB_tmpfs", 0},
        {"korvane --set Spred=N on 10,000 files, the whole process / the raw loop, 6 KiB files", "BM_SetCommand/10000x6KiB", "BM_RawApplyLoop/10000x6KiB", 1.1},
        {"korvane --set Spred=N on 10,000 files / the raw loop, 6 KiB files on tmpfs (no flush cost)", "BM_SetCommand/10000x6KiB_tmpfs", "BM_RawApplyLoop/10000x6KiB_tmpfs", 1.5},
        {"korvane --set-from PRESET on 10,000 files / the raw loop, 6 KiB files", "BM_ReferenceCommand/set_from_preset_10000", "BM_ReferenceRawLoop/names_10000", 1.2},
        {"korvane --set-from FILE --fields conditions on 10,000 files / the raw loop", "BM_ReferenceCommand/set_from_file_10000", "BM_ReferenceRawLoop/names_10000", 1.2},
        {"korvane -r --set on 10 folders of 1,000 files / the raw loop after readdir", "BM_ReferenceCommand/recursive_set_10000", "BM_ReferenceRawLoop/walk_10000", 1.2},
        {"korvane --set-from PRESET on 10,000 files / the raw loop, tmpfs (no flush cost)", "BM_ReferenceCommand/set_from_preset_10000_tmpfs", "BM_ReferenceRawLoop/names_10000_tmpfs", 0},
        {"korvane -r --set / the raw loop after readdir, tmpfs (no flush cost)", "BM_ReferenceCommand/recursive_set_10000_tmpfs", "BM_ReferenceRawLoop/walk_10000_tmpfs", 0},
        {"korvane -r --set / --set-from PRESET with the 10,000 names, tmpfs: what the walk adds", "BM_ReferenceCommand/recursive_set_10000_tmpfs", "BM_ReferenceCommand/set_from_preset_10000_tmpfs", 0},
        {"korvane --show FILE / a bare Qt Core program printing a line, start to first output", "BM_FirstOutput/show/manual_time", "BM_FirstOutput/bare_core/manual_time", 1.5},
        {"MainWindow / empty QMainWindow with a menu bar, construction and first show", "BM_MainWindow", "BM_EmptyMainWindowWithMenuBar", 1.3},
        {"MainWindow / the same count of plain widgets, construction and first show", "BM_MainWindow", "BM_PlainWidgetsLikeTheEditor", 0},
    });
    // The BENCHMARK macros register their functions before main starts, so a new one needs no call
    // here. The reporter passed in takes the place of the library's console output; it stays owned
    // by main and has to live until this returns.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Releases the library's global state, so it follows the last use of the library.
    benchmark::Shutdown();
    // The status is 0 whatever the ratios came to; a script that wants a verdict has to read the
    // output.
    return 0;
}
