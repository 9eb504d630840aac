// The call handling of a main window without the window: the phones'
// reports, the call model, the call port, the call controller, the line view
// on widgets of its own and the automatic actions, made and joined in the
// window's order. A test may hand in a port of its own (a fake that records
// the commands); otherwise the real one drives the phones and the CTI client.
#pragma once

#include "calls/automaticactionrunner.h"
#include "calls/callcontroller.h"
#include "calls/callmodel.h"
#include "calls/phoneevents.h"
#include "callsview/callcontrol.h"
#include "callsview/calllines.h"
#include "nullwindowparts.h"
#include "widgets/balloonboard.h"
#include "widgets/customlineedit.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <memory>

struct CallStack {
    // `store`, `session`, `cti`, `phones`, `directory`, `queues` and a given
    // `port` outlive the stack.
    CallStack(MSETTINGS::AppMode mode, MSettingsStore &store, const PbxSession &session, CtiLib &cti,
              const CallPhones &phones, const CallDirectory &directory, CallModel::Queues &queues,
              CallPort *port = nullptr)
    {
        stack = new QStackedWidget(&window);
        stack->setObjectName(QStringLiteral("vLineLayout"));
        field = new CustomLineEdit(&window);
        CallLines::Widgets lineWidgets;
        lineWidgets.edtCallerNumber = field;
        lineWidgets.btnStartAudioCall = new QPushButton(&window);
        for (int i = 0; i < 4; ++i)
            lineWidgets.lineButtons << new QPushButton(&window);
        lineWidgets.vLineLayout = stack;
        lineWidgets.lineParent = &window;
        lineWidgets.balloons = &board;
        CallControl::Widgets portWidgets;
        portWidgets.edtCallerNumber = field;
        portWidgets.window = &window;

        events.reset(new PhoneEvents(mode, phones));
        model.reset(new CallModel(mode, store, session, cti, phones, *events, directory, queues));
        realPort.reset(new CallControl(portWidgets, mode, cti, phones, store, noWindow));
        controller.reset(new CallController(*model, port ? *port : *realPort, *events, directory, session));
        lines.reset(new CallLines(lineWidgets, *model, *controller, *events, store, session, phones, noWindow));
        actions.reset(new AutomaticActionRunner(*model, store));
    }

    NoWindow noWindow;
    QWidget window;
    QStackedWidget *stack = nullptr;
    CustomLineEdit *field = nullptr;
    BalloonBoard board;
    std::unique_ptr<PhoneEvents> events;
    std::unique_ptr<CallModel> model;
    std::unique_ptr<CallControl> realPort;
    std::unique_ptr<CallController> controller;
    std::unique_ptr<CallLines> lines;
    std::unique_ptr<AutomaticActionRunner> actions;
};
