// The supervisor panel: the queue and operator tables of the queues' data
// (QueueData), the figures of a period and the operators' pause and
// membership changes. It is built when the supervisor first opens it, shows
// what the data holds at once and follows it from then on.
#pragma once

#include "base/mcticonfig.h"
#include "ctilibtypes.h"
#include "directory/mctiextendetails.h"
#include "operatorcell.h"
#include "queues/queuedata.h"
#include "queues/queuerules.h"
#include "queues/queuestatus.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CtiLib;
class CustomTableWidget;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMovie;
class QTableWidget;
class QTableWidgetItem;
class OperatorCellDelegate;
class PromptService;
class MPClickableLabel;
class dlgPeriod;

class MspMainWidget : public QWidget
{
    Q_OBJECT

public:
    // The window's panel: it shows `data`, the session's queues, whose
    // session the window begins and ends; it asks the PBX through `cti` for
    // the supervisor's changes (pauses, members) and runs the period dialog
    // through `prompts`. All of them outlive the panel.
    MspMainWidget(CtiLib &cti, QueueData &data, PromptService &prompts, QWidget *parent = nullptr);
    // A panel with data of its own (tools, benchmarks), for the session that
    // is running: it follows the queue reports of `cti` and reads
    // `extensions`, the extension records the directory keeps up to date
    // (names, busy lamps, accounts); close() ends its session.
    MspMainWidget(CtiLib &cti, const MctiExtenMap &extensions, const MctiConfig &config, PromptService &prompts,
                  QWidget *parent = nullptr);
    // The same, made ahead of its session: it ignores the client's reports
    // until beginSession().
    MspMainWidget(CtiLib &cti, const MctiExtenMap &extensions, PromptService &prompts, QWidget *parent = nullptr);
    ~MspMainWidget() override;

    // The session of the panel's own data has just started (see
    // QueueData::beginSession()).
    void beginSession(const MctiConfig &config) { queueData.beginSession(config); }

    // The facts a client gives at binding, for a panel without one (tools,
    // benchmarks) or to override them.
    void setSessionFacts(int role, quint32 capabilityWord, const QString &extension)
    {
        queueData.setSessionFacts(role, capabilityWord, extension);
    }
    void setOwnIdentityNames(const QStringList &names) { queueData.setOwnIdentityNames(names); }
    // How long membership events are gathered before one statistics request.
    void setRefreshCoalesceMs(int ms) { queueData.setRefreshCoalesceMs(ms); }

    // Image shown in the panel's header.
    void updateLogoFile(const QString &path);
    QString logoFile() const { return logoPath; }

    // Answer and loss time thresholds, in seconds.
    void updateThresholdLists(const QList<int> &answered, const QList<int> &lost);
    QList<int> answeredThresholds() const { return answeredCallsThresholds; }
    QList<int> lostThresholds() const { return lostCallsThresholds; }

    const QueueData &data() const { return queueData; }
    const QueueRules::QueueModel &model() const { return queueData.model(); }
    QStringList ownIdentityNames() const { return queueData.ownIdentityNames(); }
    QStringList queueNameFilter() const { return queueData.queueNameFilter(); }
    int refreshIntervalSecs() const { return queueData.refreshIntervalSecs(); }
    // Statistics asked for and not yet in: their answer rebuilds the
    // operators table (and closes a form opened from its last row).
    bool statsPending() const { return queueData.statsPending(); }
    QDateTime periodFrom() const { return queueData.periodFrom(); }
    QDateTime periodTo() const { return queueData.periodTo(); }

    QString resolveQueueName(const QString &id) const { return queueData.resolveQueueName(id); }
    QString resolveQueueId(const QString &name) const { return queueData.resolveQueueId(name); }
    QueueStatus getQueueInfo(const QString &name) const { return queueData.queueInfo(name); }
    // The operators-table item of a member's cell (null when the table has
    // none); row and column of the cell even when it is empty.
    QTableWidgetItem *operatorItem(const QString &queueId, const QString &account, int *row = nullptr,
                                   int *column = nullptr) const;
    std::optional<OperatorCell> operatorCell(const QString &queueId, const QString &account) const;

    // Closes and empties the panel; a panel with data of its own ends its
    // session: from then on it neither asks the PBX nor follows its reports.
    bool close();

public slots:
    // The client's reports, handed to the panel's data.
    void refreshQueueStats() { queueData.refreshQueueStats(); }
    void refreshStats() { queueData.refreshStats(); }
    void onQueueStatsRcvd(const QueueStatsList &list) { queueData.onQueueStatsRcvd(list); }
    void setIdentities(const IdentityList &list) { queueData.setIdentities(list); }
    void onQueueEvent(const QueueEvent &event) { queueData.onQueueEvent(event); }
    void onQueueOperatorStatusChanged(const QString &extension) { queueData.onOperatorStatusChanged(extension); }
    void onQueueMemberPauseChanged(const QueueMember &member, bool isPaused)
    {
        queueData.onQueueMemberPauseChanged(member, isPaused);
    }
    void onQueueMemberAdded(const QueueMember &member) { queueData.onQueueMemberAdded(member); }
    void onQueueMemberRemoved(const QueueMember &member) { queueData.onQueueMemberRemoved(member); }
    void requestPeriodicData() { queueData.requestPeriodicData(); }
    void onAllQueuePeriodicStatsRcvd(const QueuePeriodicStatsList &list)
    {
        queueData.onAllQueuePeriodicStatsRcvd(list);
    }
    void onQueuePeriodicStatsRcvd(const QueuePeriodicStats &stats) { queueData.onQueuePeriodicStatsRcvd(stats); }
    void onAllOperatorPeriodicStatsRcvd(const QueueOperatorPeriodicStatsList &list)
    {
        queueData.onAllOperatorPeriodicStatsRcvd(list);
    }
    void onOperatorPeriodicStatsRcvd(const QueueOperatorPeriodicStats &stats)
    {
        queueData.onOperatorPeriodicStatsRcvd(stats);
    }

    // The tables.
    void refreshQueuesView();
    void refreshOperatorsView();
    void updateTotalCallsCount();
    void onOperatorPausedRequest(const QString &opNum, const QString &queueId, bool pause);
    void ops_cxtMenu(const QPoint &point);
    void addQueueMember();
    void removeQueueMember();
    void onPeriodChanged(int index);
    void openChangePeriodDialog();
    void onUpdateDateTime();
    void adjustTbOperatorColumns();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    MspMainWidget(CtiLib &cti, std::unique_ptr<QueueData> ownData, QueueData *sharedData, PromptService &prompts,
                  QWidget *parent);
    void setupGuiLayout();
    void followData();
    void showTables();
    void hoverOperatorCell(const QModelIndex &index);
    void updateVisibleOperatorCells();
    void resetTables();
    void clearOperatorTable();
    void updateDisplayedQueueCallsCountAndLht(const QueueStatus &q);
    void updateDisplayedOperatorsNum(const QueueStatus &q);
    void showFigures(const QueueStatus &q);
    void showPeriod();
    void showLoading(bool loading);
    void showCountsSoon(const QString &queueId);
    void showMember(const QString &queueId, const QString &account);
    void showOperatorStatus(const QString &extension);
    void resetOperatorFigures();
    void addOperatorInfoWdg(const QueueUserStatus &member, const QString &queueId);
    void removeOperatorInfoWdg(const QString &queueId, const QString &account);
    void changeOperatorCell(QTableWidgetItem *item, const std::function<void(OperatorCell &)> &change);
    void changeBlfStatusOnItem(QTableWidgetItem *item, int state, QTableWidget *table);
    int rowOfAccount(const QString &account) const;
    // Whether requests may go to the PBX: the data's session runs and the
    // client is logged in.
    bool connected() const { return queueData.connected(); }
    QTableWidgetItem *queueCell(int row, const QueueStatus &q, bool bold = false);

    CtiLib &ctiLib;
    // The data of a panel of its own (null for the window's panel).
    std::unique_ptr<QueueData> ownedData;
    QueueData &queueData;
    PromptService &prompts;
    QString logoPath;
    QList<int> answeredCallsThresholds;
    QList<int> lostCallsThresholds;

    QHash<QString, int> accountRows; // row of each account at the last rebuild (checked before use)
    // Operator counts changed by membership events, shown together a moment
    // later: a burst of events paints the queue table a few times, not once
    // per event.
    QTimer countsDisplayTimer;
    QSet<QString> countsToShow;
    QTimer clockTimer;
    QAction *addMemberAction = nullptr;
    QAction *removeMemberAction = nullptr;
    QPointer<QMenu> contextMenu;
    QIcon stateIcons[5];
    QPixmap donePixmap;
    QMovie *ringingMovie = nullptr;
    QMovie *loaderMovie = nullptr;
    OperatorCellDelegate *cellDelegate = nullptr;
    QPersistentModelIndex hoveredCell; // the cell shown by a wdgOperatorInfo

    QLabel *lblLogo = nullptr;
    QLabel *lblClock = nullptr;
    QLabel *lblTotCall = nullptr;
    QLabel *lblLoading = nullptr;
    QLabel *lblLoadingProgress = nullptr;
    QComboBox *cbTimeRange = nullptr;
    MPClickableLabel *lblFromPeriod = nullptr;
    MPClickableLabel *lblToPeriod = nullptr;
    dlgPeriod *periodDialog = nullptr;
    CustomTableWidget *tbQueues = nullptr;
    QTableWidget *tbOperators = nullptr;
    QLabel *lblBottomStatus = nullptr;
};
