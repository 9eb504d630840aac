// The settings dialog with long lists:
//
// 1. 10,000 identities from the PBX in desk-phone mode: the list is handed
//    to the settings and the dialog opens on its account list, as after the
//    "Selezione account" prompt.
// 2. An mcti.ini holding 50,000 automatic actions: the dialog opens on the
//    page of the automatic actions.
//
// Each is timed from the request until the list has been painted, while a
// probe ticking every 2 ms measures the longest turn of the event loop (the
// GUI thread's processor time between two ticks; the wall-clock gap is
// printed beside it), and the growth of the resident memory is read once
// the dialog is shown and again after it has been closed and destroyed.
//
// Targets, each the median of 3 rounds: open within 500 ms, no turn of the
// event loop of 100 ms or more, at most 40 MB more resident memory while
// open and at most 16 MB kept after the dialog has gone.
#include "framework/promptservice.h"
#include "guistall.h"
#include "procmemory.h"
#include "settings/msettings.h"
#include "settingsview/msettingsdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{

const int Identities = 10000;
const int Actions = 50000;
const int Rounds = 3;
const double OpenTargetMs = 500;
const double TurnTargetMs = 100;
const double OpenMemoryTargetMb = 40;
const double KeptMemoryTargetMb = 16;

IdentityList identities(int count, int round)
{
    IdentityList list;
    for (int n = 1; n <= count; ++n) {
        IdentityEntry id;
        id.identifier = QStringLiteral("demo-%1-%2").arg(round).arg(n, 5, 10, QLatin1Char('0'));
        id.type = QStringLiteral("SIP");
        id.sipUsername = id.identifier;
        if (n % 2) {
            id.phoneIp = QStringLiteral("10.0.%1.%2").arg(n / 250 % 250).arg(n % 250 + 1);
            id.phoneUserAgent = QStringLiteral("snomD785/10.1.54.13");
        }
        id.phoneVendor = QStringLiteral("snom");
        id.phoneModel = QStringLiteral("D785");
        id.phoneMac = QStringLiteral("00:04:13:00:%1:%2")
                          .arg(n / 256 % 256, 2, 16, QLatin1Char('0'))
                          .arg(n % 256, 2, 16, QLatin1Char('0'));
        id.note = QStringLiteral("Postazione %1").arg(n);
        list << id;
    }
    return list;
}

// Resident memory in MB, after the freed heap has been handed back.
double residentMb()
{
    malloc_trim(0);
    return benchmem::statusValue("VmRSS") / 1024.0;
}

// Sets `painted` when `widget` paints.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) : watched(widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == watched && e->type() == QEvent::Paint)
            painted = true;
        return false;
    }

private:
    QWidget *watched;
};

struct Figures {
    std::vector<double> openMs, workMs, wallMs, openMb, keptMb;
};

// One round: `open` asks for the dialog (synchronously, as the program
// does); the round ends when `view`'s viewport has painted.
bool round(Figures &f, int number, const char *what, const std::function<MSettingsDialog *()> &make,
           const std::function<QAbstractItemView *(MSettingsDialog &)> &open)
{
    const double before = residentMb();
    std::unique_ptr<MSettingsDialog> dialog(make());
    const double made = residentMb();
    benchgui::StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    QAbstractItemView *view = open(*dialog);
    PaintWatch watch(view->viewport());
    dialog->show();
    const bool painted = benchgui::waitUntil([&] { return watch.painted; }, 60000);
    const double openMs = clock.nsecsElapsed() / 1e6;
    benchgui::waitUntil([] { return false; }, 100);
    probe.stop();
    const double openMb = residentMb() - made;
    dialog->hide();
    dialog.reset();
    benchgui::waitUntil([] { return false; }, 100);
    const double keptMb = residentMb() - before;
    std::printf("round %d, %s: open in %.1f ms, longest turn of the event loop %.1f ms of work (%.1f ms wall), "
                "%+.1f MB resident while open, %+.1f MB kept\n",
                number, what, openMs, probe.worstWorkMs(), probe.worstMs(), openMb, keptMb);
    f.openMs.push_back(openMs);
    f.workMs.push_back(probe.worstWorkMs());
    f.wallMs.push_back(probe.worstMs());
    f.openMb.push_back(openMb);
    f.keptMb.push_back(keptMb);
    return painted;
}

bool check(const Figures &f, const char *what)
{
    bool ok = true;
    const auto one = [&](const char *figure, const std::vector<double> &values, double target, const char *unit) {
        const double m = benchgui::median(values);
        std::printf("%s, %s: %.1f %s (target <= %.0f)\n", what, figure, m, unit, target);
        if (m > target) {
            std::printf("MISS: %s, %s\n", what, figure);
            ok = false;
        }
    };
    one("open", f.openMs, OpenTargetMs, "ms");
    one("longest turn of the event loop", f.workMs, TurnTargetMs, "ms");
    one("resident memory while open", f.openMb, OpenMemoryTargetMb, "MB");
    one("resident memory kept", f.keptMb, KeptMemoryTargetMb, "MB");
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchgui::dropPlatformNotes();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    MSETTINGS::setSettingsDirPath(dir.path());
    bool ok = true;

    // 1. The account list: the list reaches the settings, then the dialog
    // opens on it (the prompt before it is left out).
    {
        std::vector<IdentityList> lists;
        for (int r = 0; r < Rounds; ++r)
            lists.push_back(identities(Identities, r));
        Figures f;
        bool painted = true;
        for (int r = 0; r < Rounds; ++r) {
            painted = round(
                          f, r + 1, "10000 identities",
                          [] {
                              auto *d = new MSettingsDialog(MctiConfig(), nullptr, prompts());
                              d->updateAppMode(MSETTINGS::AppModeDeskPhone);
                              return d;
                          },
                          [&](MSettingsDialog &d) -> QAbstractItemView * {
                              d.setAccountList(lists[size_t(r)]);
                              d.openOnAccountList();
                              return d.findChild<QListWidget *>(QStringLiteral("lstAccounts"));
                          }) &&
                      painted;
        }
        if (!painted)
            std::printf("MISS: the account list was not painted\n");
        ok = check(f, "settings dialog on 10000 identities") && painted && ok;
    }

    // 2. The automatic actions: the settings file holds them at start; the
    // dialog opens on their page.
    {
        QFile ini(MSETTINGS::getSettingsConfigFile());
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        ini.write("[CTI]\nAppMode=1\n\n[ACTIONS]\n");
        for (int n = 1; n <= Actions; ++n)
            ini.write(QStringLiteral("%1\\event=%2\n%1\\actionType=%3\n%1\\actionText=http://crm.example.com/"
                                     "?id=%1&n=<callernum>\n")
                          .arg(n)
                          .arg(n % 3)
                          .arg(n % 2)
                          .toUtf8());
        ini.close();
        Figures f;
        bool painted = true;
        for (int r = 0; r < Rounds; ++r) {
            painted = round(
                          f, r + 1, "50000 automatic actions",
                          [] {
                              QElapsedTimer read;
                              read.start();
                              auto *d = new MSettingsDialog(MctiConfig(), nullptr, prompts());
                              d->init();
                              std::printf("settings file with %d actions read in %lld ms\n",
                                          int(d->store()->actions().size()), static_cast<long long>(read.elapsed()));
                              return d;
                          },
                          [](MSettingsDialog &d) -> QAbstractItemView * {
                              d.ensureFormBuilt();
                              auto *tabs = d.findChild<QTabWidget *>(QStringLiteral("tabMctiSettings"));
                              tabs->setCurrentWidget(d.findChild<QWidget *>(QStringLiteral("tabActions")));
                              return d.findChild<QTableView *>(QStringLiteral("tbEventsAction"));
                          }) &&
                      painted;
        }
        if (!painted)
            std::printf("MISS: the action table was not painted\n");
        ok = check(f, "settings dialog on 50000 automatic actions") && painted && ok;
    }
    return ok ? 0 : 1;
}
