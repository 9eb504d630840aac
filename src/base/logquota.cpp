/*
 * Counts messages per window of m_windowMs: admit() lets the first m_lines through and counts the
 * rest, tally() only counts, and closeWindow() writes the summary lines and resets.
 */
#include "logquota.h"

#include "globallogger.h"

LogQuota::LogQuota(QString what, int lines, int windowMs, QObject *parent)
    : QObject(parent), m_what(std::move(what)), m_lines(lines), m_windowMs(windowMs), m_window(this)
{
    m_window.setSingleShot(true);
    connect(&m_window, &QTimer::timeout, this, &LogQuota::closeWindow);
}

LogQuota::~LogQuota()
{
    // Counts still pending are written on destruction too.
    closeWindow();
}

bool LogQuota::admit(int count)
{
    // The window opens at the first count after a quiet spell, not on a fixed clock.
    if (!m_window.isActive())
        m_window.start(m_windowMs);
    if (m_logged < m_lines) {
        ++m_logged;
        return true;
    }
    m_unlogged += count;
    return false;
}

void LogQuota::tally(int count)
{
    if (!m_window.isActive())
        m_window.start(m_windowMs);
    m_tallied += count;
}

void LogQuota::closeWindow()
{
    if (m_unlogged > 0)
        logLine(UNQL::LOG_INFO) << m_unlogged << m_what << "in the last" << m_windowMs / 1000
                                << "s not logged one by one";
    if (m_tallied > 0)
        logLine(UNQL::LOG_INFO) << m_tallied << m_what << "in the last" << m_windowMs / 1000 << "s";
    m_logged = 0;
    m_unlogged = 0;
    m_tallied = 0;
    m_window.stop();
}
