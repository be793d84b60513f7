/*
 * Starts the program. It warms fonts up, sets the application's identity and claims the single
 * instance for the program folder, exiting when another instance takes the files or does not
 * answer. It then clears leftover loopbacks on a side thread, builds the windows and shows the
 * main window centred. Start options run from the event loop after the show, and the side thread
 * is joined once the loop ends.
 */
#include "UnitMain.h"
#include "monitor_loopback.h"
#include "Unit_common.h"
#include "font_warm_up.h"
#include "program_start.h"
#include "program_windows.h"
#include "single_instance.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

int main(int argc, char** argv)
{
    // Made before QApplication so that fontconfig is read while the rest of the start runs; it is
    // joined when main returns.
    const FontWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Chorvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Chorvane"));
    QApplication::setApplicationVersion(QStringLiteral(CHORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("chorvane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("chorvane"), QIcon(QStringLiteral(":/chorvane.svg"))));
    const StartOptions options = ParseStartOptions(QApplication::arguments());

    // One program per program folder: a later start hands its files to the running one.
    const std::string programFolder = TfrmCommon::ProgramFolderFor(
        QCoreApplication::applicationDirPath().toStdString(), Environment("XDG_DATA_HOME"), Environment("HOME"));
    SingleInstance instance(QString::fromStdString(programFolder));
    switch (instance.Claim(options.files)) {
    case SingleInstance::Start::HandedOver:
        return 0;
    // Another instance holds the folder but did not answer; exit 1 without opening a second
    // window.
    case SingleInstance::Start::NoAnswer:
        std::fprintf(stderr, "Chorvane is already running, but %s.\n", qPrintable(instance.error()));
        return 1;
    // The claim failed, so later starts cannot find this instance; it still runs, with a warning.
    case SingleInstance::Start::Alone:
        std::fprintf(stderr, "Chorvane: %s; a second start will not find this one.\n", qPrintable(instance.error()));
        break;
    case SingleInstance::Start::First:
        break;
    }
    // "Hear my voice" loopbacks left loaded by a run that did not end cleanly go now, off
    // the UI thread.
    std::thread leftovers([] { (void)voice_mix::MonitorLoopback::UnloadLeftovers(); });

    // Built only after the claim, so a start that hands over its files never makes windows.
    ProgramWindows windows;
    // Centred on the desktop at start.
    TfrmMain& frmMain = windows.frmMain();
    // With no primary screen the window keeps its position. Example: an available area of
    // 1920x1080 at the origin has centre (959,539); an 800x600 window has rect centre (399,299),
    // so it moves to (560,240).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frmMain.move(screen->availableGeometry().center() - frmMain.rect().center());
    QObject::connect(&instance, &SingleInstance::activationRequested, &frmMain, [&frmMain](const QStringList& files) {
        BringToFront(frmMain, files);
        std::fprintf(stderr, "Chorvane: another start brought the window to the front.\n");
    });
    frmMain.show();
    // A zero-delay single shot runs the start options once the event loop is running, after the
    // window is shown.
    QTimer::singleShot(0, &frmMain, [&frmMain, &options] { ApplyStartOptions(frmMain, options); });
    const int code = QApplication::exec();
    // Joined before the std::thread is destroyed, since destroying a joinable thread calls
    // std::terminate.
    leftovers.join();
    return code;
}
