// Wine gives every Windows program its prefix's own LOCALAPPDATA, whatever a
// test's registration set, so all test programs would share one journal
// folder and an undo in one could take back another's command. XDG_STATE_HOME,
// which Wine hands on as it is, names each registration's own folder.

#include <QByteArray>
#include <QtGlobal>

namespace {

const bool ownJournalFolder = [] {
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/'))
        qputenv("LOCALAPPDATA", "Z:" + state);  // Wine's drive for the Unix root
    return true;
}();

}  // namespace
