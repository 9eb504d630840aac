/*
 * Turns the main window's state into text and numbers without touching widgets: the tray icon and
 * tool tip, the title's suffixes, the large-font sizes by screen width and the support mail link.
 * Suffixes are fetched through the same translation context when they are added and when they are
 * removed, so a translated suffix is still found for removal.
 */
#include "windowrules.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace WindowRules
{
namespace
{

// The title's and tool tip's texts: lupdate files them under the context
// the lookup uses.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(WindowRules)
};

// When off, every occurrence is removed. When on, the suffix is appended only if it appears
// nowhere in the text, so repeated calls leave one copy.
QString withSuffix(QString text, const QString &suffix, bool on)
{
    if (!on)
        return text.remove(suffix, Qt::CaseSensitive);
    if (!text.contains(suffix, Qt::CaseSensitive))
        text += suffix;
    return text;
}

} // namespace

QString toolTipWithSuffixes(QString toolTip, const TrayState &state)
{
    toolTip = withSuffix(toolTip, Text::tr(" - Inoltro attivo"), state.forward);
    toolTip = withSuffix(toolTip, Text::tr(" - DND attivo"), state.dnd);
    const QString paused = Text::tr(" - In pausa");
    const QString partly = Text::tr(" - Parz. In pausa");
    // While one pause state holds, the other's suffix is left as it is.
    if (state.allQueuesPaused) {
        toolTip = withSuffix(toolTip, paused, true);
    } else if (state.someQueuesPaused) {
        toolTip = withSuffix(toolTip, partly, true);
    } else {
        toolTip.remove(partly, Qt::CaseSensitive);
        toolTip.remove(paused, Qt::CaseSensitive);
    }
    return toolTip;
}

TrayLook trayLook(const QString &currentToolTip, const TrayState &state, const QString &titleText)
{
    TrayLook look;
    look.toolTip = toolTipWithSuffixes(currentToolTip, state);
    // Checks run in priority order. DND, all queues paused and forward keep the suffixed tool tip;
    // only the connection states below replace it with titleText.
    if (state.dnd) {
        look.icon = TrayIcon::Dnd;
    } else if (state.allQueuesPaused) {
        look.icon = TrayIcon::Paused;
    } else if (state.forward) {
        look.icon = TrayIcon::Forward;
    } else if (state.mode == MSETTINGS::AppModeSoftphone) {
        // In softphone mode, a missing engine while CTI is connected reads as unregistered rather
        // than disconnected.
        if (!state.engineExists && state.ctiConnected) {
            look.toolTip = Text::tr("%1 - Phone non registrato").arg(titleText);
            look.icon = TrayIcon::Unregistered;
        } else if (!state.engineExists) {
            look.toolTip = Text::tr("%1 - disconnesso").arg(titleText);
            look.icon = TrayIcon::DisconnectedSoftphone;
        } else if (state.sipRegistered) {
            look.toolTip = Text::tr("%1 - Phone registrato").arg(titleText);
            look.icon = TrayIcon::Registered;
        } else {
            look.toolTip = Text::tr("%1 - Phone non registrato").arg(titleText);
            look.icon = TrayIcon::Unregistered;
        }
    } else if (state.ctiConnected) {
        look.toolTip = Text::tr("%1 - connesso").arg(titleText);
        look.icon = TrayIcon::Registered;
    } else {
        look.toolTip = Text::tr("%1 - disconnesso").arg(titleText);
        look.icon = TrayIcon::Disconnected;
    }
    return look;
}

QString windowTitle(const QString &currentTitle, bool forward, const QString &forwardTarget, bool dnd)
{
    // Everything from the first " - " on is taken as a suffix, including one in the base title.
    // Example: "App - 100 - DND attivo" with forward on to "200" and DND off gives "App - 200".
    const int cut = currentTitle.indexOf(QLatin1String(" - "));
    QString title = cut < 0 ? currentTitle : currentTitle.left(cut);
    if (forward)
        title += QLatin1String(" - ") + forwardTarget;
    if (dnd)
        title += Text::tr(" - DND attivo");
    return title;
}

ViewMetrics largeFontMetrics(int screenWidth)
{
    ViewMetrics m;
    // Thresholds are inclusive: a 1400-wide screen gets 26pt and 24pt, and anything below 1280
    // gets the smallest sizes.
    if (screenWidth >= 1600) {
        m.largeFont = QStringLiteral("34pt");
        m.smallFont = QStringLiteral("26pt");
        m.rowHeight = 55;
        m.numberHeight = 90;
    } else if (screenWidth >= 1400) {
        m.largeFont = QStringLiteral("26pt");
        m.smallFont = QStringLiteral("24pt");
        m.rowHeight = 42;
        m.numberHeight = 65;
    } else if (screenWidth >= 1280) {
        m.largeFont = QStringLiteral("24pt");
        m.smallFont = QStringLiteral("20pt");
        m.rowHeight = 40;
        m.numberHeight = 60;
    } else {
        m.largeFont = QStringLiteral("18pt");
        m.smallFont = QStringLiteral("14pt");
        m.rowHeight = 40;
        m.numberHeight = 55;
    }
    // Search boxes take the row height here, unlike the normal view's 25.
    m.searchHeight = m.rowHeight;
    return m;
}

ViewMetrics normalMetrics()
{
    // The struct's defaults, whose font strings are empty.
    return ViewMetrics();
}

QString fillLargeFontSheet(QString sheet, const ViewMetrics &metrics)
{
    // Every occurrence of each placeholder is replaced, %F first.
    return sheet.replace(QLatin1String("%F"), metrics.largeFont).replace(QLatin1String("%S"), metrics.smallFont);
}

QUrl supportMailUrl(const QString &address, const QString &productName, const QString &logPath)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // Values are encoded whole: an '&', '=' or '#' in the product name or
    // the path stays inside its own value.
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), encoded(QStringLiteral("Invio log %1").arg(productName)));
    query.addQueryItem(QStringLiteral("body"), encoded(QStringLiteral("Log in allegato")));
    // The path is wrapped in double quotes, and the quotes are percent-encoded with it.
    query.addQueryItem(QStringLiteral("attachment"), encoded(QStringLiteral("\"%1\"").arg(logPath)));
    url.setQuery(query);
    return url;
}

} // namespace WindowRules
