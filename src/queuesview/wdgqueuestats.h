// One box of the operator's queues tab: the queue's figures, the user's own
// figures and the pause state of each of the user's accounts in the queue
// (wdgQueueAccount), with the buttons that ask to pause or resume.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class wdgQueueAccount : public QWidget
{
    Q_OBJECT
public:
    explicit wdgQueueAccount(const QString &account, QWidget *parent = nullptr);
    QString account() const { return m_account; }
    bool isPaused() const { return paused; }
    void setPaused(bool paused);

public slots:
    void triggerPause();

signals:
    // Asks for the opposite of the confirmed state.
    void sigPauseChanged(bool pause);

private:
    QString m_account;
    bool paused = false;
    QLabel *lblAccount;
    QLabel *lblStatus;
    QPushButton *btPause;
};

class wdgQueueStats : public QWidget
{
    Q_OBJECT
public:
    wdgQueueStats(int appMode, const QString &queueName, const QString &ownExtension, const QString &queueId,
                  QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString queueId() const { return m_queueId; }
    bool allPaused() const { return m_allPaused; }
    wdgQueueAccount *accountRow(const QString &account) const { return accountRows.value(account); }

    // Makes the box's texts and account rows, styles them and fits the
    // box's width to them: the costly part of making a box, done once before
    // it is first laid out. Until then the box keeps what it is told and
    // shows it once made.
    void prepare();

    void setCurrentCalls(int n);
    void setCompletedCalls(int n);
    void setLostCalls(int n);
    void setMWT(double seconds);
    void setMCT(double seconds);
    void setLastCall(const QDateTime &t);
    void setLocalCompletedCalls(const QString &operatorNum, int n);
    void setPaused(bool paused, const QString &account, const QDateTime &lastChange);
    void setStatus(int status);
    void setlastPauseChange(const QString &text);
    void resetStats();

public slots:
    void updatePauseStatusLastChange();
    void onExtenPauseChangeRequest();
    void onOperatorPauseChangeRequest(bool pause);

signals:
    void sigSetOperatorsPaused(bool paused, const QStringList &accounts, const QString &queueId);
    // The box took another width to fit its texts (another font).
    void sigWidthChanged();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void fitWidth();
    void showFigures();
    void showAccount(const QString &account);
    void showStatus();

    QString m_queueId;
    QString m_queueName;
    bool prepared = false;
    QTimer pauseTimer;
    QDateTime lastPauseChange;
    // What the box shows (kept before its texts are made).
    int currentCalls = 0;
    int completedCalls = 0;
    int lostCalls = -1; // not told yet
    qint64 localCalls = 0;
    QString holdTimeText = QStringLiteral("-");
    QString convTimeText = QStringLiteral("-");
    QString stateTimeText = QStringLiteral("-");
    QString lastCallText = QStringLiteral("-");
    int m_status = -1;        // not told yet
    QStringList accountOrder; // as they came
    QMap<QString, bool> accountPaused;
    bool m_allPaused = false;
    QDateTime lastCall;
    QMap<QString, int> callsPerOperator;
    // The box's parts, made by build().
    QMap<QString, wdgQueueAccount *> accountRows;
    QGroupBox *gbGroup = nullptr;
    QLabel *currentCallsValue = nullptr;
    QLabel *abandonedCallsValue = nullptr;
    QLabel *convTimeValue = nullptr;
    QLabel *holdTimeValue = nullptr;
    QLabel *completedCallsValue = nullptr;
    QLabel *lblPauseStatus = nullptr;
    QLabel *localCompletedCalls = nullptr;
    QLabel *lblStateTime = nullptr;
    QLabel *lblLastCall = nullptr;
    QPushButton *btPause = nullptr;
    QVBoxLayout *accountListLayout = nullptr;
};
