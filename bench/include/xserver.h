// The X server a benchmark's windows run on, as a user's do: the one DISPLAY
// names, else an Xvfb of the run's own. QT_QPA_PLATFORM set by the caller
// names another platform outright (`offscreen` has no window system to map a
// window on, so its figures are not those a user waits for).
#pragma once

#include <QProcess>
#include <QString>

namespace benchx
{

// An Xvfb of this run's own, on a display number it picks itself.
class PrivateXServer
{
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;
    ~PrivateXServer()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(3000))
                server.kill();
            server.waitForFinished(3000);
        }
    }
    // The display (":N"), empty when Xvfb is missing or does not start.
    QString start()
    {
        // -displayfd 1: the server writes its display number to our pipe once
        // it accepts connections.
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(5000))
            return QString();
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        return ok ? QStringLiteral(":%1").arg(display) : QString();
    }

private:
    QProcess server;
};

// The platform and display the benchmark's windows run on.
struct Display {
    QString platform;
    QString display; // empty unless the platform is xcb

    // "xcb on :N", or the platform's name.
    QString shown() const { return display.isEmpty() ? platform : platform + QStringLiteral(" on ") + display; }
    // Sets them in `env` for a child process.
    void applyTo(QProcessEnvironment &env) const
    {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
    }
};

// QT_QPA_PLATFORM when the caller set it, else xcb on DISPLAY, else xcb on
// `xvfb` once started, else offscreen.
inline Display chooseDisplay(PrivateXServer *xvfb)
{
    Display d;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        d.platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        d.platform = QStringLiteral("xcb");
    } else {
        d.display = xvfb->start();
        d.platform = d.display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb");
    }
    if (d.platform == QLatin1String("xcb") && d.display.isEmpty())
        d.display = qEnvironmentVariable("DISPLAY");
    return d;
}

} // namespace benchx
